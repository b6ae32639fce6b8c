/*
 * Finds or makes the resource behind a coordinate or configuration address, starting from
 * whichever tile the caller holds. Cell multiplexers and function units go through their cell,
 * chip-edge multiplexers and other sites through the top tile. The byte accessors split an address
 * into column, row and offset, choose the owner by the kind of address and create it when missing,
 * so even a read can grow the tree. The iterator at the end keeps a point and asks the tile for
 * the cell there, moving on until one exists.
 */
#include "device/newtile.h"

#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "foundation/util.h"

namespace tw {

int scaleByChildSize(int value, int size) {
  // A right shift floors; the bias makes negative values truncate towards zero as the
  // division does.
  switch (size) {
    case 1: return value;
    // For -5 the bias gives -2, which shifts to -1, the same as -5 / 4; shifting -5 directly would
    // give -2.
    case 4: return (value < 0 ? value + 3 : value) >> 2;
    case 16: return (value < 0 ? value + 15 : value) >> 4;
  }
  return value / size;
}

NewTile::NewTile(const Point& origin, Level level)
    : level_(static_cast<int16_t>(level.value())), x_(origin.x), y_(origin.y) {}

NewTile::~NewTile() = default;

void NewTile::mustOverride() { detachFromParent(); }

CellIterator NewTile::cellIterator() { return CellIterator(this); }

LowTile* NewTile::cellAt(const Point& p) {
  int skip;
  return cellAt(p, skip);
}

int NewTile::childSize() const {
  switch (level()) {
    case Level::LEVEL1: return 1;
    case Level::LEVEL2: return 4;
    case Level::LEVEL3: return 16;
  }
  TW_FATAL();
}

// A wire of level L leaving a cell towards d ends there when the cell lies on the edge of
// its L block facing d; the chip-length level's block is the die.
Level NewTile::wireEndLevel(Direction d) const {
  bool towardsHigh;   // NORTH and EAST end at the last cell of a block, SOUTH and WEST at the first
  int position;
  switch (d) {
    case Direction::NORTH: towardsHigh = true; position = y_; break;
    case Direction::SOUTH: towardsHigh = false; position = y_; break;
    case Direction::EAST: towardsHigh = true; position = x_; break;
    case Direction::WEST: towardsHigh = false; position = x_; break;
    case Direction::N_CLOCK: return Level::LEVEL1;
    default: TW_FATAL();
  }
  // Levels are tried from the highest down, so the first match is the answer. With a wire length
  // of 4, column 7 leaves remainder 3 and ends an EAST wire, while a WEST wire needs remainder 0,
  // as at column 4.
  for (int level = Level::LEVEL3; level > Level::LEVEL0; --level) {
    int len = Die::wireLength(Level(level));
    int rem = position % len;
    if (towardsHigh ? rem == len - 1 : rem == 0) return Level(level);
  }
  return Level::LEVEL0;
}

// ---- AObject -----------------------------------------------------------------------------

PhConn* NewTile::objectCreate(const PhCoord& coord) {
  return coord.isMux() ? muxObjectCreate(coord) : siteCreate(coord);
}

PhConn* NewTile::muxObjectCreate(const PhCoord& coord) {
  if (coord.isTileMux()) return cellCreate(coord.point())->muxCreate(coord);
  return top()->muxCreate(coord);
}

PhObject* NewTile::siteCreate(const PhCoord& coord) {
  if (coord.isPfu()) return cellCreate(coord.point())->fuCreate();
  return top()->siteCreate(coord);
}

PhObject* NewTile::siteAt(const PhCoord& coord) {
  if (coord.isPfu()) {
    // A missing cell means a missing function unit, so the query answers null where siteCreate
    // would build both.
    LowTile* cell = cellAt(coord.point());
    return cell != nullptr ? cell->fu() : nullptr;
  }
  return top()->siteAt(coord);
}

PhConn* NewTile::objectAt(const PhCoord& coord) { return top()->objectAt(coord); }

LayoutBlock* NewTile::layoutBlock() { return top()->layoutBlock(); }
Layout* NewTile::layout() { return top()->layout(); }

// ---- Configurable ------------------------------------------------------------------------

// The byte at a configuration address lives with the resource that owns it: a cell's
// function unit, the edge bytes of a cell's 4 x 4 tile (the clock chain's second stage in
// the cell's field 4), or an I/O block at the first or last block of a side.
uint8_t NewTile::configByte(int index) {
  uint32_t a = static_cast<uint32_t>(index);
  int column = static_cast<int>(addressColumn(a));
  int row = static_cast<int>(addressRow(a));
  int offset = static_cast<int>(addressColumnOffset(a));
  if (isCellAddress(a)) return siteCreate(PfuCoord(Point(column, row)))->configByte(offset);
  if (isMuxConfigAddress(a)) {
    LowTile* cell = cellCreate(Point(column, row));
    Direction d = muxAddressDirection(a);
    // The last argument is the position along the edge: a NORTH or SOUTH edge runs along x and
    // takes the column, an EAST or WEST edge takes the row.
    switch (d) {
      case Direction::NORTH:
      case Direction::SOUTH: return cell->childByte(offset, d, column);
      case Direction::EAST:
      case Direction::WEST: return cell->childByte(offset, d, row);
      // The clock chain has a single byte per cell here, so the offset of the address is not used.
      case Direction::N_CLOCK: return cell->configByte(4);
    }
    TW_FATAL();
  }
  if (isIobEdgeAddress(a))
    return siteCreate(IobCoord(iobAddressSide(a), iobAddressIndex(a)))->configByte(offset);
  TW_FATAL();
}

// The choice of owner must stay the same as in configByte, case by case, or a byte would be read
// back from a different resource than the one it was written to.
void NewTile::setConfigByte(int index, uint8_t value) {
  uint32_t a = static_cast<uint32_t>(index);
  int column = static_cast<int>(addressColumn(a));
  int row = static_cast<int>(addressRow(a));
  int offset = static_cast<int>(addressColumnOffset(a));
  if (isCellAddress(a)) {
    siteCreate(PfuCoord(Point(column, row)))->setConfigByte(offset, value);
    return;
  }
  if (isMuxConfigAddress(a)) {
    LowTile* cell = cellCreate(Point(column, row));
    Direction d = muxAddressDirection(a);
    switch (d) {
      case Direction::NORTH:
      case Direction::SOUTH: cell->setChildByte(offset, value, d, column); return;
      case Direction::EAST:
      case Direction::WEST: cell->setChildByte(offset, value, d, row); return;
      case Direction::N_CLOCK: cell->setConfigByte(4, value); return;
    }
    TW_FATAL();
  }
  if (isIobEdgeAddress(a)) {
    siteCreate(IobCoord(iobAddressSide(a), iobAddressIndex(a)))->setConfigByte(offset, value);
    return;
  }
  TW_FATAL();
}

// ---- CellIterator ------------------------------------------------------------------------

Thing* CellIterator::first() { return firstCell(); }
Thing* CellIterator::last() { return lastCell(); }
Thing* CellIterator::next() { return nextCell(); }
Thing* CellIterator::prev() { return prevCell(); }

// The search moves the iterator itself: it ends on the item found or past the last cell, so a walk
// in progress loses its place.
bool CellIterator::contains(const Thing* item) {
  for (LowTile* cell = firstCell(); cell != nullptr; cell = nextCell())
    if (cell == item) return true;
  return false;
}

LowTile* CellIterator::firstCell() {
  x_ = 0;
  y_ = 0;
  return scanForward();
}

LowTile* CellIterator::nextCell() {
  int n = tile_->top()->cellsPerSide();
  // Null before first or last has set a position, and again once the walk has passed the top row.
  if (x_ == kUndefinedCoord || y_ >= n) return nullptr;
  if (++x_ >= n) {
    x_ = 0;
    ++y_;
  }
  return scanForward();
}

LowTile* CellIterator::scanForward() {
  int n = tile_->top()->cellsPerSide();
  while (y_ < n) {
    while (x_ < n) {
      int skip = 1;
      if (LowTile* cell = tile_->cellAt(Point(x_, y_), skip)) return cell;
      // An absent run is passed in one step, for example from x 0 to x 16 for a skip of 16. The
      // minimum of 1 keeps the loop advancing whatever cellAt reports.
      x_ += skip < 1 ? 1 : skip;
    }
    x_ = 0;
    ++y_;
  }
  return nullptr;
}

LowTile* CellIterator::lastCell() {
  int n = tile_->top()->cellsPerSide();
  x_ = n - 1;
  y_ = n - 1;
  // The corner is tested here because prevCell steps before it looks.
  if (LowTile* cell = tile_->cellAt(Point(x_, y_))) return cell;
  return prevCell();
}

// Goes back one cell at a time, without skipping runs. After a forward walk has ended at x 0 of
// row n, the first step wraps to column n - 1 of row n - 1, so the walk can be reversed from its
// end.
LowTile* CellIterator::prevCell() {
  int n = tile_->top()->cellsPerSide();
  if (x_ == kUndefinedCoord) return nullptr;
  for (;;) {
    if (--x_ < 0) {
      x_ = n - 1;
      --y_;
    }
    if (y_ < 0) return nullptr;
    if (LowTile* cell = tile_->cellAt(Point(x_, y_))) return cell;
  }
}

}  // namespace tw
