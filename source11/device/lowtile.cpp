/*
 * Stores one cell's function unit and multiplexers, creating them when first asked for, and turns
 * the cell's position into configuration addresses. A multiplexer coordinate passes through slotOf
 * to an index in a lazily allocated array, where null means absent; muxCreate fills a slot, while
 * muxAt and the iterator only look. Requests for another point climb to the parent, and deletions
 * of other kinds of object go to the top tile. Reading back a configuration first fills the slots
 * through completeMuxIterator, whereas computing one visits just what exists.
 */
#include "device/lowtile.h"

#include "device/cfgaddr.h"
#include "device/hightile.h"
#include "device/magicmux.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phobject.h"
#include "device/routmxcd.h"
#include "foundation/util.h"

namespace tw {

const Point oneCellMargin(1, 1);

namespace {

// Walks the multiplexers of a cell that exist, by slot.
class CellMuxIterator : public Iterator {
public:
  // The slot count is fixed here, but slots are read from the tile at each step, so a multiplexer
  // made in a later slot during the walk is still met. A cell without an array gives null for each
  // slot and the walk ends at once.
  explicit CellMuxIterator(LowTile* tile) : tile_(tile), count_(tile->muxCount()) {}

  Thing* first() override {
    position_ = 0;
    if (PhMux* mux = tile_->muxInSlot(0)) return mux;
    return next();
  }
  // The position is that of the last multiplexer returned. With slots 4 and 9 filled out of 10,
  // first() finds slot 0 empty and comes here to return 4; the next calls return 9 and then null,
  // with the position back at 0.
  Thing* next() override {
    while (++position_ < count_)
      if (PhMux* mux = tile_->muxInSlot(position_)) return mux;
    position_ = 0;
    return nullptr;
  }
  Thing* prev() override {
    while (--position_ >= 0)
      if (PhMux* mux = tile_->muxInSlot(position_)) return mux;
    position_ = 0;
    return nullptr;
  }
  Thing* last() override { return tile_->muxInSlot(count_ - 1); }
  bool contains(const Thing*) override { return false; }

private:
  LowTile* tile_;
  int position_ = 0;
  int count_;
};

}  // namespace

int LowTile::slotCount(int x, int y) { return cellMuxSlotCount(x, y); }

// The slot count follows from the position alone and stays fixed, while the array itself waits for
// the first muxCreate.
LowTile::LowTile(const Point& origin, NewTile* parent)
    : NewTile(origin, Level::LEVEL0), parent_(parent), muxCount_(slotCount(origin.x, origin.y)) {}

// Objects that refuse release(0) are deleted anyway, so a refusal does not outlive the cell.
// Called from a destructor, release resolves to this class's own version.
LowTile::~LowTile() {
  release(0);
  if (muxes_ != nullptr) {
    for (int slot = muxCount_ - 1; slot >= 0; --slot) delete muxes_[slot];
    delete[] muxes_;
    muxes_ = nullptr;
  }
  delete fu_;
  fu_ = nullptr;
}

// Two results are tracked: all is the answer to the caller, allGone tells whether the array may be
// freed. A multiplexer that agrees in a nonzero mode leaves all true but stays in its slot, so the
// array must remain.
bool LowTile::release(int mode) {
  bool all = true;
  if (fu_ != nullptr) {
    if (!fu_->release(mode)) {
      all = false;
    } else if (mode == 0) {
      delete fu_;
      fu_ = nullptr;
    }
  }
  if (muxes_ != nullptr) {
    bool allGone = true;
    for (int slot = muxCount_ - 1; slot >= 0; --slot) {
      // A reference to the slot, so that clearing it after the delete changes the array and leaves
      // no dangling pointer.
      PhMux*& mux = muxes_[slot];
      if (mux == nullptr) continue;
      if (!mux->release(mode)) {
        all = false;
        allGone = false;
      } else if (mode == 0) {
        delete mux;
        mux = nullptr;
      } else {
        allGone = false;
      }
    }
    // Reached with nothing but null slots, which can also happen in a nonzero mode when the array
    // was already empty.
    if (allGone) {
      delete[] muxes_;
      muxes_ = nullptr;
    }
  }
  return all;
}

PhObject* LowTile::fuCreate() {
  if (fu_ == nullptr) fu_ = static_cast<PhObject*>(PfuCoord(origin()).makePhysical(this));
  return fu_;
}

// Every multiplexer the cell has: the three input multiplexers, the magic multiplexer, and
// per direction either the level-0 multiplexer or, at the far end of a 4-cell block, the
// output, far and near multiplexers with one routing multiplexer per level that ends here
// (the chip-length level has none in the cells). The clock chain runs through the north
// ends of 4-cell blocks and the clear chain through the south ends of 16-cell blocks; the
// chip's top and bottom rows have their own entries at the edge instead.
void LowTile::createAllMuxes() {
  Point p = origin();
  for (int i = 0; i < 3; ++i) muxCreate(PfuMuxCoord(p, i));
  muxCreate(MagicMuxCoord(p));
  for (Direction d : {Direction(Direction::NORTH), Direction(Direction::SOUTH),
                      Direction(Direction::EAST), Direction(Direction::WEST)}) {
    Level top = wireEndLevel(d);
    // A wire end at the chip edge is treated like the end of a 16-cell block, so the cell gets the
    // level-1 and level-2 multiplexers.
    if (top == Level::LEVEL3) top = Level::LEVEL2;
    if (top > Level::LEVEL0) {
      muxCreate(OutMuxCoord(p, d));
      muxCreate(FarMuxCoord(p, d));
      muxCreate(NearMuxCoord(p, d));
      // With top at level 1 the loop makes one routing multiplexer, with top at level 2 two;
      // together with the output, far and near ones the direction has four or five.
      for (int level = Level::LEVEL1; level <= top; ++level)
        muxCreate(RouteMuxCoord(p, Level(level), d));
    } else {
      muxCreate(RouteMuxCoord(p, Level::LEVEL0, d));
    }
  }
  // The unclamped level is asked again, because level 3 marks the top row, which gets no clock
  // multiplexer; levels 1 and 2 do.
  Level north = wireEndLevel(Direction::NORTH);
  if (north > Level::LEVEL0 && north != Level::LEVEL3)
    muxCreate(RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK));
  // The clear chain needs the end of a 16-cell block, so level 1 is excluded as well and level 2
  // remains.
  Level south = wireEndLevel(Direction::SOUTH);
  if (south > Level::LEVEL1 && south != Level::LEVEL3)
    muxCreate(RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR));
}

// The walk has a lasting effect: the multiplexers made here stay in the cell, and later plain
// iterators meet them too.
std::unique_ptr<Iterator> LowTile::completeMuxIterator() {
  createAllMuxes();
  return muxIterator();
}

std::unique_ptr<Iterator> LowTile::muxIterator() {
  return std::make_unique<CellMuxIterator>(this);
}

// The edge bytes of a cell's 4 x 4 tile: the north and south ones are addressed in mode 2
// by column, byte and block row; the east and west ones in mode 1 by block column and row,
// one byte each; the clock chain's second stage is the byte 3 of the north edge, shared by
// two neighbouring columns.
bool LowTile::edgeConfigAddress(Direction d, int k, uint32_t& address) const {
  // Starts from zero because the setters below fill separate fields. On a false result the north
  // and south cases still fill the address, while the east and west case returns with it zero, so
  // callers must go by the result.
  address = 0;
  bool ok = k <= 3;
  int x = this->x();
  int y = this->y();
  switch (d) {
    case Direction::NORTH:
    case Direction::SOUTH:
      if (wireEndLevel(d) == Level::LEVEL0) ok = false;
      if (d == Direction::SOUTH && k > 2) ok = false;
      setAddressMode(address, 2);
      setAddressColumn(address, static_cast<uint32_t>(x));
      setAddressColumnOffset(address, static_cast<uint32_t>(k));
      // The row is split into a position within the block and a block number: the north end of the
      // cell at y = 7 gives low 3 and high 1, the south end at y = 4 gives low 0 and high 1.
      setAddressRowLow(address, d == Direction::NORTH ? 3 : 0);
      setAddressRowHigh(address, static_cast<uint32_t>(y / 4));
      return ok;
    case Direction::EAST:
    case Direction::WEST:
      if (wireEndLevel(d) == Level::LEVEL0 || k >= 2) return false;
      setAddressMode(address, 1);
      // The same split across columns: the east end at x = 7 gives low 3 and high 1, with the row
      // kept whole.
      setAddressColumnLow(address, d == Direction::EAST ? 3 : 0);
      setAddressColumnHigh(address, static_cast<uint32_t>(x / 4));
      setAddressRow(address, static_cast<uint32_t>(y));
      return ok;
    case Direction::N_CLOCK: {
      setAddressMode(address, 2);
      uint32_t column = static_cast<uint32_t>(x);
      // Each pair of columns shares the outer column of its half block: x = 4 and 5 give 4, x = 6
      // and 7 give 7. This case does not test whether the cell is a north end; writeConfig asks
      // for it only after that test.
      column = (column & 3u) <= 1 ? column & ~3u : column | 3u;
      setAddressColumn(address, column);
      setAddressColumnOffset(address, 3);
      setAddressRowLow(address, 3);
      setAddressRowHigh(address, static_cast<uint32_t>(y / 4));
      return ok;
    }
  }
  return false;
}

// ---- the tile tree -----------------------------------------------------------------------

NewTile* LowTile::detachFromParent() {
  // The parent finds its child by offset from its own origin: a cell at (13, 6) under a parent at
  // (12, 4) is taken as (1, 2).
  return parent_->takeChild(x() - parent_->x(), y() - parent_->y());
}

NewTile* LowTile::tileAt(const Point& p, Level level) {
  if (level == Level::LEVEL0 && p == origin()) return this;
  return parent_->tileAt(p, level);
}

LowTile* LowTile::cellCreate(const Point& p) {
  if (p == origin()) return this;
  return parent_->cellCreate(p);
}

// The parent's skip distance is discarded, so a search started from a cell reports a step of 1
// whatever was found.
LowTile* LowTile::cellAt(const Point& p, int& skip) {
  skip = 1;
  if (p == origin()) return this;
  int ignored;
  return parent_->cellAt(p, ignored);
}

// The end of a downward search: the point is not compared, since the tiles above have already
// chosen this cell.
LowTile* LowTile::cellAtDown(const Point&, int& skip) {
  skip = 1;
  return this;
}

int LowTile::childSize() const { TW_FATAL(); }

// Guards the array index: the coordinate must name this very cell and a slot it has. Asking a cell
// that ends no block for an output multiplexer is therefore fatal rather than a read of a
// neighbouring slot.
int LowTile::slotOf(const PhCoord& coord) const {
  int group, slot;
  coord.tileSlot(group, slot);
  if (slot < 0 || slot >= muxCount_ || coord.point() != origin()) TW_FATAL();
  return slot;
}

PhMux* LowTile::muxCreate(const PhCoord& coord) {
  int slot = slotOf(coord);
  // The trailing parentheses set the new slots to null, which the other methods rely on to mean
  // absent.
  if (muxes_ == nullptr) muxes_ = new PhMux*[muxCount_]();
  PhMux*& mux = muxes_[slot];
  if (mux == nullptr) mux = static_cast<PhMux*>(coord.makePhysical(this));
  return mux;
}

// The slot is checked even when no array exists, so a coordinate of another cell is fatal in a
// lookup too.
PhMux* LowTile::muxAt(const PhCoord& coord) {
  int slot = slotOf(coord);
  return muxes_ != nullptr ? muxes_[slot] : nullptr;
}

// ---- AObject -----------------------------------------------------------------------------

HighTile* LowTile::top() { return parent_->top(); }

bool LowTile::deleteObjectAt(const PhCoord& coord) {
  bool cellKind = coord.isPfu() || coord.isTileMux();
  if (cellKind && coord.point() != origin()) {
    // Nothing is made to be deleted: a missing cell holds nothing.
    LowTile* cell = cellAt(coord.point());
    // Matches the answers for an existing cell: deleting a missing multiplexer succeeds, deleting
    // a missing function unit does not.
    if (cell == nullptr) return !coord.isPfu();
    // The found cell has the coordinate's point, so the call is not passed on a second time.
    return cell->deleteObjectAt(coord);
  }
  if (coord.isPfu()) {
    if (fu_ == nullptr) return false;
    delete fu_;
    fu_ = nullptr;
    return true;
  }
  if (coord.isTileMux()) {
    int slot = slotOf(coord);
    if (muxes_ != nullptr && muxes_[slot] != nullptr) {
      delete muxes_[slot];
      muxes_[slot] = nullptr;
    }
    return true;
  }
  return top()->deleteObjectAt(coord);
}

// ---- Configurable ------------------------------------------------------------------------

bool LowTile::computeConfig() {
  bool all = true;
  if (muxes_ != nullptr)
    for (int slot = 0; slot < muxCount_; ++slot)
      if (muxes_[slot] != nullptr && !muxes_[slot]->computeConfig()) all = false;
  if (fu_ != nullptr && !fu_->computeConfig()) all = false;
  return all;
}

void LowTile::writeConfig() {
  HighTile* chip = top();
  uint32_t mask = busWordMask();
  auto emit = [&](Direction d, int k) {
    uint32_t a;
    edgeConfigAddress(d, k, a);
    // Rounds the byte address down to the start of its bus word: with a mask of 3, address 6
    // becomes 4. Several edge bytes may fall in one word, which is then written again with the
    // chip's current contents.
    a &= ~mask;
    chip->writeConfigWord(a, chip->configWord(a));
  };
  for (Direction d : {Direction(Direction::NORTH), Direction(Direction::SOUTH),
                      Direction(Direction::EAST), Direction(Direction::WEST)}) {
    // Cells that end no block in this direction own no edge bytes there; skipping them keeps the
    // address result valid, so emit need not test it.
    if (wireEndLevel(d) == Level::LEVEL0) continue;
    int bytes = d.isNorthSouth() ? 3 : 1;
    for (int k = 0; k < bytes; ++k) emit(d, k);
    if (d == Direction::NORTH) emit(Direction::N_CLOCK, 0);
  }
  // Uses fuCreate so that a cell without a function unit still writes those words; the unit made
  // for this stays in the cell.
  fuCreate()->writeConfig();
}

void LowTile::connectFromConfig() {
  std::unique_ptr<Iterator> it = completeMuxIterator();
  for (Thing* mux = it->first(); mux != nullptr; mux = it->next())
    static_cast<PhMux*>(mux)->connectFromConfig();
  fuCreate()->connectFromConfig();
}

void LowTile::setChildByte(int index, uint8_t value, int group, int position) {
  parent_->setChildByte(index, value, group, position);
}

uint8_t LowTile::childByte(int index, int group, int position) {
  return parent_->childByte(index, group, position);
}

void LowTile::setChildUsedByte(int index, uint8_t value, int group, int position) {
  parent_->setChildUsedByte(index, value, group, position);
}

uint8_t LowTile::childUsedByte(int index, int group, int position) {
  return parent_->childUsedByte(index, group, position);
}

void LowTile::setConfigByte(int index, uint8_t value) {
  switch (index) {
    case 0:
    case 1:
    case 2: configBytes_[index] = value; return;
    // Each of the two fields in byte 3 keeps the other's bits: from 0x05, setting field 3 to 1
    // gives 0x15, and then setting field 4 to 0x0A gives 0x1A.
    case 3: configBytes_[3] = static_cast<uint8_t>((configBytes_[3] & 0x0F) | ((value & 1) << 4)); return;
    case 4: configBytes_[3] = static_cast<uint8_t>((configBytes_[3] & 0xF0) | (value & 0x0F)); return;
  }
  TW_FATAL();
}

uint8_t LowTile::configByte(int index) {
  switch (index) {
    case 0:
    case 1:
    case 2: return configBytes_[index];
    case 3: return static_cast<uint8_t>(configBytes_[3] >> 4);
    case 4: return static_cast<uint8_t>(configBytes_[3] & 0x0F);
  }
  TW_FATAL();
}

void LowTile::setUsedByte(int index, uint8_t value) {
  switch (index) {
    case 0:
    case 1:
    case 2: usedBytes_[index] = value; return;
    case 3: return;
    // The high nibble is forced on, so a value of 0 is stored as 0xF0 and read back that way by
    // usedByte.
    case 4: usedBytes_[3] = static_cast<uint8_t>(value | 0xF0); return;
  }
  TW_FATAL();
}

uint8_t LowTile::usedByte(int index) {
  switch (index) {
    case 0:
    case 1:
    case 2: return usedBytes_[index];
    case 3: return 0;
    case 4: return usedBytes_[3];
  }
  TW_FATAL();
}

// Field 3 is left out because it stores no mark. Clearing sets fields 0 to 2 to 0 but leaves field
// 4 at 0xF0, so unused cannot be tested there by comparing with 0; marking gives 0xFF in all four.
void LowTile::markUsed(bool used) {
  for (int i = 0; i < 3; ++i) setUsedByte(i, used ? 0xFF : 0);
  setUsedByte(4, used ? 0x0F : 0);
}

}  // namespace tw
