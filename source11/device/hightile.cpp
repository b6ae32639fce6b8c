/*
 * Resolves coordinates and configuration addresses to the objects and bytes of one chip. A cell
 * point is divided by 16 to pick a child tile, which carries the request further down; side
 * positions, global signals and edge multiplexers become indexes into flat arrays whose sizes are
 * fixed at construction. The create methods fill empty slots and raise a flag per array, while
 * cellAt, siteAt and muxAt leave missing objects missing; the site iterators read arrays and flags
 * through siteArray. Configuration words are split into bytes, and each byte is classified by its
 * address and sent to a cell, the edge bytes kept here or the control registers. The record of
 * written words is shared by the mark and test methods and restarted by resetWrittenAddresses.
 */
#include "device/hightile.h"

#include "design/phlay.h"
#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/lowtile.h"
#include "device/midtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/phpad.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr int kSides = 4;
constexpr int kEdgeMuxColumns = 5;
constexpr int kEdgeBytes = 3;
// Must equal the length of the globals_ array in the header, because the range checks and
// siteArray use this constant and not the array itself.
constexpr int kGlobalLines = 11;

}  // namespace

// ---- the site iterators ------------------------------------------------------------------

// Yields the entries of one site array of the top tile in array order; an array that has
// never held an entry is not walked.
class TileSiteIterator : public Iterator {
public:
  // Nothing is fetched from the tile yet: until first() or reset() runs, remaining_ is 0 and
  // next() answers null.
  TileSiteIterator(HighTile* tile, HighTile::SiteArray which) : tile_(tile), which_(which) {}

  Thing* first() override {
    reset();
    return mayHaveEntries_ ? next() : nullptr;
  }
  Thing* next() override {
    // Empty slots are stepped over, so null means the end of the array. An entry deleted and
    // nulled ahead of the cursor during a walk is simply skipped.
    while (remaining_ > 0) {
      PhConn* entry = *cursor_++;
      --remaining_;
      if (entry != nullptr) return entry;
    }
    return nullptr;
  }
  Thing* last() override { return nullptr; }
  Thing* prev() override { return nullptr; }
  bool contains(const Thing*) override { return false; }

  virtual void reset() {
    int count = 0;
    // Array, length and flag are fetched anew at each restart, so entries created since the last
    // walk are seen.
    cursor_ = tile_->siteArray(which_, count, mayHaveEntries_);
    total_ = count;
    remaining_ = total_;
  }

private:
  HighTile* tile_;
  HighTile::SiteArray which_;
  // Points into the tile's own array and owns nothing. It must not outlive the tile.
  PhConn** cursor_ = nullptr;
  bool mayHaveEntries_ = false;
  int total_ = 0;
  int remaining_ = 0;
};

namespace {

// The function units of the existing cells.
class FuCellIterator : public Iterator {
public:
  explicit FuCellIterator(HighTile* tile) : cells_(tile) {}

  Thing* first() override { return skipForward(cells_.firstCell()); }
  Thing* next() override { return skipForward(cells_.nextCell()); }
  Thing* last() override { return skipBackward(cells_.lastCell()); }
  Thing* prev() override { return skipBackward(cells_.prevCell()); }
  bool contains(const Thing*) override { return false; }

private:
  // Moves on from the given cell until one has a function unit. Null comes back only when the
  // cells have run out, so a cell without a unit never ends the walk early.
  Thing* skipForward(LowTile* cell) {
    while (cell != nullptr && cell->fu() == nullptr) cell = cells_.nextCell();
    return cell != nullptr ? cell->fu() : nullptr;
  }
  Thing* skipBackward(LowTile* cell) {
    while (cell != nullptr && cell->fu() == nullptr) cell = cells_.prevCell();
    return cell != nullptr ? cell->fu() : nullptr;
  }

  CellIterator cells_;
};

// Every mapping site: the global lines, the I/O blocks, the pads, the function units.
class SiteIterator : public Iterator {
public:
  // The four walks are only set up here; each is started by its own first() when its phase begins.
  explicit SiteIterator(HighTile* tile)
      : globals_(tile, HighTile::SiteArray::Globals),
        iobs_(tile, HighTile::SiteArray::Iobs),
        pads_(tile, HighTile::SiteArray::Pads),
        fus_(tile) {}

  Thing* first() override {
    phase_ = kGlobals;
    Thing* site = globals_.first();
    return site != nullptr ? site : advance();
  }
  // Continues the present phase and, when that is exhausted, falls through to the first site of a
  // later one. The caller therefore sees one unbroken sequence.
  Thing* next() override {
    Thing* site = nullptr;
    switch (phase_) {
      case kGlobals: site = globals_.next(); break;
      case kIobs: site = iobs_.next(); break;
      case kPads: site = pads_.next(); break;
      case kFus: site = fus_.next(); break;
      default: TW_FATAL();
    }
    return site != nullptr ? site : advance();
  }
  Thing* last() override { return nullptr; }
  Thing* prev() override { return nullptr; }
  bool contains(const Thing*) override { return false; }

private:
  // The values only name the phases. The order of the walk is fixed by the transitions in
  // advance().
  enum Phase { kGlobals = 0, kIobs = 2, kPads = 3, kFus = 4 };

  // The first site of the phases after the present one.
  Thing* advance() {
    Thing* site = nullptr;
    // Runs past empty phases: with no global lines and no I/O blocks but one pad, it goes from
    // kGlobals to kIobs, gets null, goes to kPads and returns the pad. It stops at kFus even with
    // null, which is the end of the whole walk.
    while (site == nullptr && phase_ != kFus) {
      switch (phase_) {
        case kGlobals: phase_ = kIobs; site = iobs_.first(); break;
        case kIobs: phase_ = kPads; site = pads_.first(); break;
        case kPads: phase_ = kFus; site = fus_.first(); break;
        default: TW_FATAL();
      }
    }
    return site;
  }

  int phase_ = kGlobals;
  TileSiteIterator globals_;
  TileSiteIterator iobs_;
  TileSiteIterator pads_;
  FuCellIterator fus_;
};

}  // namespace

// ---- construction ------------------------------------------------------------------------

HighTile::HighTile(Layout* layout) : HighTile(layout, Die::size(), Die::cellsPerSide()) {}

// Takes the dimensions from the given tile and not from Die, so the new tile matches that chip's
// size even if the current die differs. No child, site or edge byte is copied.
HighTile::HighTile(const HighTile& chip)
    : HighTile(nullptr, chip.tilesPerSide_, chip.cellsPerSide_) {}

HighTile::HighTile(Layout* layout, int tilesPerSide, int cellsPerSide)
    : NewTile(Point(0, 0), Level::LEVEL3),
      layout_(layout),
      tilesPerSide_(tilesPerSide),
      cellsPerSide_(cellsPerSide) {
  // These sizes are the bounds that the index helpers check against. With 2 tiles and 32 cells per
  // side there are 4 children, 4 x 32 x 5 = 640 edge multiplexer slots, 128 slots each for I/O
  // blocks and pads, and 4 x 32 x 3 = 384 edge bytes.
  int n = cellsPerSide_;
  children_.assign(static_cast<std::size_t>(tilesPerSide_ * tilesPerSide_), nullptr);
  edgeMuxes_.assign(static_cast<std::size_t>(kSides * n * kEdgeMuxColumns), nullptr);
  iobs_.assign(static_cast<std::size_t>(kSides * n), nullptr);
  pads_.assign(static_cast<std::size_t>(kSides * n), nullptr);
  edgeBytes_.assign(static_cast<std::size_t>(kSides * n * kEdgeBytes), 0);
  edgeUsedBytes_.assign(static_cast<std::size_t>(kSides * n * kEdgeBytes), 0);
}

HighTile::~HighTile() {
  for (MidTile*& c : children_) {
    delete c;
    c = nullptr;
  }
  for (PhConn*& g : globals_) {
    delete g;
    g = nullptr;
  }
  for (PhConn*& m : edgeMuxes_) {
    delete m;
    m = nullptr;
  }
  // One loop serves both arrays because the constructor gives them the same length.
  for (std::size_t i = 0; i < iobs_.size(); ++i) {
    delete iobs_[i];
    iobs_[i] = nullptr;
    delete pads_[i];
    pads_[i] = nullptr;
  }
  objectList_.clear();
}

void HighTile::mustOverride() { TW_FATAL(); }
NewTile* HighTile::detachFromParent() { TW_FATAL(); }

bool HighTile::release(int mode) {
  // Collects the answers without stopping at the first refusal, so one object that stays does not
  // keep the others from being asked.
  bool all = true;
  for (int i = 0; i < tilesPerSide_; ++i) {
    for (int j = 0; j < tilesPerSide_; ++j) {
      NewTile* c = childAt(i, j);
      if (c == nullptr) continue;
      if (!c->release(mode)) {
        all = false;
      } else if (mode == 0) {
        // takeChild empties the slot before the tile is deleted, so the tree never holds a pointer
        // to a deleted child. A child that refuses stays in its slot.
        delete takeChild(i, j);
      }
    }
  }
  // The sites leave through their own coordinate (removeFromSite), as every resource does.
  auto releaseAll = [&](std::vector<PhConn*>& sites) {
    for (PhConn*& site : sites) {
      if (site == nullptr) continue;
      if (!site->release(mode)) all = false;
      else if (mode == 0) site->removeFromSite();
    }
  };
  releaseAll(iobs_);
  releaseAll(pads_);
  for (PhConn* g : globals_) {
    if (g == nullptr) continue;
    if (!g->release(mode)) all = false;
    else if (mode == 0) g->removeFromSite();
  }
  releaseAll(edgeMuxes_);
  // The count goes to zero in every mode, and also when something refused.
  destinationListCount_ = 0;
  return all;
}

// ---- the tile tree -----------------------------------------------------------------------

std::unique_ptr<Iterator> HighTile::muxIterator() {
  return newTileSiteIterator(SiteArray::EdgeMuxes);
}

NewTile* HighTile::childAt(int i, int j) {
  if (i < 0 || i >= tilesPerSide_ || j < 0 || j >= tilesPerSide_) TW_FATAL();
  return children_[static_cast<std::size_t>(i * tilesPerSide_ + j)];
}

NewTile* HighTile::childCreate(int i, int j) {
  if (i < 0 || i >= tilesPerSide_ || j < 0 || j >= tilesPerSide_) TW_FATAL();
  MidTile*& c = children_[static_cast<std::size_t>(i * tilesPerSide_ + j)];
  // The slot is reached by reference, so the new tile lands in the tree at once and the destructor
  // will delete it. Child (2, 1) gets its origin at cell (32, 16).
  if (c == nullptr) c = new MidTile(Point(16 * i, 16 * j), Level::LEVEL2, this);
  return c;
}

// Hands ownership to the caller: the slot is cleared, so the destructor will not delete the tile.
// The answer is null when there was no child.
NewTile* HighTile::takeChild(int i, int j) {
  if (i < 0 || i >= tilesPerSide_ || j < 0 || j >= tilesPerSide_) TW_FATAL();
  MidTile*& c = children_[static_cast<std::size_t>(i * tilesPerSide_ + j)];
  MidTile* taken = c;
  c = nullptr;
  return taken;
}

bool HighTile::containsPoint(const Point& p) const {
  return p.x >= 0 && p.x <= maxX() && p.y >= 0 && p.y <= maxY();
}

NewTile* HighTile::tileAt(const Point& p, Level level) {
  if (!containsPoint(p)) TW_FATAL();
  if (level == Level::LEVEL3) return this;
  // Makes the child when it is missing, so asking for a tile below the top can change the tree.
  // Point (35, 20) goes to child (2, 1). Use cellAt for a lookup that creates nothing.
  return childCreate(p.x / 16, p.y / 16)->tileAt(p, level);
}

LowTile* HighTile::cellCreate(const Point& p) {
  if (!containsPoint(p)) TW_FATAL();
  return childCreate(p.x / 16, p.y / 16)->cellCreateDown(p);
}

// Besides the cell, this tells a caller scanning along x how many columns it may advance before
// another cell can turn up.
LowTile* HighTile::cellAt(const Point& p, int& skip) {
  skip = 1;
  if (!containsPoint(p)) {
    // Left of the die in a valid row, the skip leads straight to column 0: x = -5 gives 5.
    // Anywhere else off the die it stays 1.
    if (p.y >= 0 && p.y < cellsPerSide_ && p.x < 0) skip = -p.x;
    return nullptr;
  }
  NewTile* c = children_[static_cast<std::size_t>((p.x / 16) * tilesPerSide_ + p.y / 16)];
  if (c == nullptr) {
    // With the whole child missing, the skip leads to the first column of the next one: x = 21
    // gives 16 x 2 - 21 = 11, and 21 + 11 = 32.
    skip = 16 * (p.x / 16 + 1) - p.x;
    return nullptr;
  }
  return c->cellAtDown(p, skip);
}

int HighTile::edgeMuxIndex(const PhCoord& coord) const {
  int group, index;
  coord.tileSlot(group, index);
  int position = coord.position();
  if (position < 0 || position >= cellsPerSide_ || group < 0 || group >= kSides || index < 0 ||
      index >= kEdgeMuxColumns)
    TW_FATAL();
  // With 32 cells per side, group 2, position 7 and index 4 give (2 x 32 + 7) x 5 + 4 = 359. The
  // range checks above keep the result inside the table.
  return (group * cellsPerSide_ + position) * kEdgeMuxColumns + index;
}

PhMux* HighTile::muxCreate(const PhCoord& coord) {
  if (!coord.isEdgeMux()) TW_FATAL();
  PhConn*& entry = edgeMuxes_[static_cast<std::size_t>(edgeMuxIndex(coord))];
  if (entry == nullptr) {
    entry = coord.makePhysical(this);
    // Raised with the first entry, as the iterator does not walk an array whose flag is down. An
    // entry put in the table without it could stay invisible to the walk.
    hasEdgeMuxes_ = true;
  }
  return static_cast<PhMux*>(entry);
}

PhMux* HighTile::muxAt(const PhCoord& coord) {
  if (!coord.isEdgeMux()) TW_FATAL();
  // This test has to come before the index is computed, since edgeMuxIndex is fatal for a position
  // off the die while a lookup there should just answer null.
  if (coord.isOffChip()) return nullptr;
  return static_cast<PhMux*>(edgeMuxes_[static_cast<std::size_t>(edgeMuxIndex(coord))]);
}

// ---- AObject -----------------------------------------------------------------------------

LayoutBlock* HighTile::layoutBlock() { return layout_ != nullptr ? layout_->block() : nullptr; }

int HighTile::sitePlace(Side side, int position) const {
  if (side < 0 || side >= kSides || position < 0 || position >= cellsPerSide_) TW_FATAL();
  // The common index of I/O blocks and pads, and the base of the edge byte index. With 32 cells
  // per side, side 1 and position 5 give 37.
  return side * cellsPerSide_ + position;
}

PhObject* HighTile::siteCreate(const PhCoord& coord) {
  // Function units live in cells, so the cell, and its child tile if needed, is made first. A
  // point off the die is fatal in cellCreate.
  if (coord.isPfu()) return cellCreate(coord.point())->fuCreate();
  // The branches below only choose a slot and its flag; creation is then the same for the three
  // kinds and happens only in an empty slot, so a second call returns the same object.
  PhConn** entry = nullptr;
  bool* flag = nullptr;
  if (coord.isIob()) {
    entry = &iobs_[static_cast<std::size_t>(sitePlace(coord.side(), coord.position()))];
    flag = &hasIobs_;
  } else if (coord.isPad()) {
    entry = &pads_[static_cast<std::size_t>(sitePlace(coord.side(), coord.position()))];
    flag = &hasPads_;
  } else if (coord.isGlobal()) {
    int signal = coord.globalSignal();
    if (signal < 0 || signal >= kGlobalLines) TW_FATAL();
    entry = &globals_[signal];
    flag = &hasGlobals_;
  } else {
    TW_FATAL();
  }
  if (*entry == nullptr) {
    *entry = coord.makePhysical(this);
    *flag = true;
  }
  return static_cast<PhObject*>(*entry);
}

// The lookup twin of siteCreate: it makes nothing, and an I/O block, pad or global line outside
// the chip answers null instead of being fatal. A coordinate of another kind is still fatal.
PhObject* HighTile::siteAt(const PhCoord& coord) {
  if (coord.isPfu()) {
    LowTile* cell = cellAt(coord.point());
    return cell != nullptr ? cell->fu() : nullptr;
  }
  if (coord.isIob() || coord.isPad()) {
    if (coord.isOffChip()) return nullptr;
    std::vector<PhConn*>& sites = coord.isIob() ? iobs_ : pads_;
    return static_cast<PhObject*>(
        sites[static_cast<std::size_t>(sitePlace(coord.side(), coord.position()))]);
  }
  if (coord.isGlobal()) {
    int signal = coord.globalSignal();
    if (signal < 0 || signal >= kGlobalLines) return nullptr;
    return static_cast<PhObject*>(globals_[signal]);
  }
  TW_FATAL();
}

bool HighTile::deleteObjectAt(const PhCoord& coord) {
  if (coord.isPfu() || (coord.isMux() && coord.isTileMux())) {
    LowTile* cell = cellAt(coord.point());
    // With no cell there is nothing to delete: that counts as success for a tile multiplexer but
    // as failure for a function unit.
    if (cell == nullptr) return !coord.isPfu();
    return cell->deleteObjectAt(coord);
  }
  PhConn** entry = nullptr;
  if (coord.isIob() || coord.isPad()) {
    std::vector<PhConn*>& sites = coord.isIob() ? iobs_ : pads_;
    entry = &sites[static_cast<std::size_t>(sitePlace(coord.side(), coord.position()))];
  } else if (coord.isGlobal()) {
    int signal = coord.globalSignal();
    if (signal < 0 || signal >= kGlobalLines) TW_FATAL();
    entry = &globals_[signal];
  } else if (coord.isEdgeMux()) {
    entry = &edgeMuxes_[static_cast<std::size_t>(edgeMuxIndex(coord))];
  } else {
    TW_FATAL();
  }
  // An empty slot is fine, since deleting null does nothing, and the answer is true either way.
  // The array's flag stays up, which costs the iterator a walk over empty slots but hides no
  // entry.
  delete *entry;
  *entry = nullptr;
  return true;
}

PhConn* HighTile::objectAt(const PhCoord& coord) {
  if (coord.isTileMux()) {
    LowTile* cell = cellAt(coord.point());
    return cell != nullptr ? cell->muxAt(coord) : nullptr;
  }
  if (coord.isEdgeMux()) return muxAt(coord);
  return siteAt(coord);
}

bool HighTile::isValidCoord(const PhCoord& coord) const {
  // Unlike the create methods, this answers false for a place off the chip, so callers can use it
  // to test a coordinate before asking for the object.
  if (coord.isPfu()) return containsPoint(coord.point());
  if (!coord.isIob() && !coord.isPad()) return true;
  int position = coord.position();
  if (position < 0) return false;
  switch (coord.side()) {
    case Side::BOTTOM:
    case Side::TOP: return position <= maxX();
    case Side::LEFT:
    case Side::RIGHT: return position <= maxY();
  }
  return true;
}

// ---- iterators ---------------------------------------------------------------------------

PhConn** HighTile::siteArray(SiteArray which, int& count, bool& mayHaveEntries) {
  switch (which) {
    case SiteArray::Globals:
      count = kGlobalLines;
      mayHaveEntries = hasGlobals_;
      return globals_;
    case SiteArray::Iobs:
      count = static_cast<int>(iobs_.size());
      mayHaveEntries = hasIobs_;
      return iobs_.data();
    case SiteArray::Pads:
      count = static_cast<int>(pads_.size());
      mayHaveEntries = hasPads_;
      return pads_.data();
    case SiteArray::EdgeMuxes:
      count = static_cast<int>(edgeMuxes_.size());
      mayHaveEntries = hasEdgeMuxes_;
      return edgeMuxes_.data();
  }
  TW_FATAL();
}

std::unique_ptr<Iterator> HighTile::newTileSiteIterator(SiteArray which) {
  return std::make_unique<TileSiteIterator>(this, which);
}

std::unique_ptr<Iterator> HighTile::newGlobalIterator() {
  return newTileSiteIterator(SiteArray::Globals);
}
std::unique_ptr<Iterator> HighTile::newIobIterator() { return newTileSiteIterator(SiteArray::Iobs); }
std::unique_ptr<Iterator> HighTile::newPadIterator() { return newTileSiteIterator(SiteArray::Pads); }
std::unique_ptr<Iterator> HighTile::newEdgeMuxIterator() {
  return newTileSiteIterator(SiteArray::EdgeMuxes);
}
std::unique_ptr<Iterator> HighTile::newSiteIterator() {
  return std::make_unique<SiteIterator>(this);
}

// ---- configuration access ----------------------------------------------------------------

namespace {

// A byte that no resource owns inside a bus word that holds bytes of I/O blocks or of
// 4 x 4 tile edges: a wider bus reads it as 0 and writes nothing to it.
bool isIobWordAddress(uint32_t a) {
  if (isInBetweenAddress(a)) return true;
  // Clears the byte position within the word, then tests each byte of it. On a four-byte bus the
  // mask is 3, so an address ending in 6 leads to tests of the bytes ending in 4 to 7.
  uint32_t base = a & ~busWordMask();
  for (uint32_t i = 0; i <= busWordMask(); ++i)
    if (isIobEdgeAddress(base + i)) return true;
  return false;
}

}  // namespace

bool HighTile::addressCell(uint32_t a, Point& cell) const {
  cell = Point(static_cast<int>(addressColumn(a)), static_cast<int>(addressRow(a)));
  return containsPoint(cell);
}

bool HighTile::holdsConfigAddress(uint32_t a) const {
  Point cell;
  // Applies the same limits as configByteAt and setConfigByteAt: outside the clock kind, a cell's
  // 4 x 4 tile has edge bytes only at offsets 0 to 2.
  if (isMuxConfigAddress(a))
    return addressCell(a, cell) &&
           (muxAddressDirection(a) == Direction::N_CLOCK || addressColumnOffset(a) < 3);
  if (isCellAddress(a)) return addressCell(a, cell);
  if (isIobEdgeAddress(a)) return iobAddressIndex(a) < cellsPerSide_;
  // The subtraction is unsigned, so an address below the first control register wraps to a huge
  // number and fails the test too. One comparison thus checks both ends of the 64-byte range.
  return isControlAddress(a) && a - controlRegisterAddress(ControlEntry::DeviceConfig) < 64;
}

int HighTile::edgeByteIndex(int index, int side, int position) const {
  if (index < 0 || index >= kEdgeBytes) TW_FATAL();
  // The three bytes of a position lie side by side: with 32 cells per side, side 1, position 5 and
  // index 2 give (32 + 5) x 3 + 2 = 113.
  return sitePlace(Side(side), position) * kEdgeBytes + index;
}

void HighTile::setChildByte(int index, uint8_t value, int side, int position) {
  edgeBytes_[static_cast<std::size_t>(edgeByteIndex(index, side, position))] = value;
}

uint8_t HighTile::childByte(int index, int side, int position) {
  return edgeBytes_[static_cast<std::size_t>(edgeByteIndex(index, side, position))];
}

void HighTile::setChildUsedByte(int index, uint8_t value, int side, int position) {
  edgeUsedBytes_[static_cast<std::size_t>(edgeByteIndex(index, side, position))] = value;
}

uint8_t HighTile::childUsedByte(int index, int side, int position) {
  return edgeUsedBytes_[static_cast<std::size_t>(edgeByteIndex(index, side, position))];
}

// The address kinds in order: the edge bytes of a cell's 4 x 4 tile, a cell's fields, the
// chip-edge bytes of an I/O block, the control registers, and the ownerless bytes of a word
// that holds I/O-block bytes. Nothing is made to be read: a missing cell reads 0, with the
// used mark 0xFF.
uint8_t HighTile::configByteAt(uint32_t a, bool used) {
  Point p;
  int offset = static_cast<int>(addressColumnOffset(a));
  if (isMuxConfigAddress(a)) {
    Direction d = muxAddressDirection(a);
    // The place is checked before the cell is looked up. An offset above 2 names no edge byte, so
    // it is answered like a missing cell.
    if (!addressCell(a, p) || (d != Direction::N_CLOCK && offset > 2)) return used ? 0xFF : 0;
    LowTile* cell = cellAt(p);
    if (cell == nullptr) return used ? 0xFF : 0;
    // The last argument is the cell's coordinate along the edge: x for the north and south edges,
    // y for the east and west ones. setConfigByteAt must use the same choice, or a byte would be
    // read back from another place.
    switch (d) {
      case Direction::NORTH:
      case Direction::SOUTH:
        return used ? cell->childUsedByte(offset, d, p.x) : cell->childByte(offset, d, p.x);
      case Direction::EAST:
      case Direction::WEST:
        return used ? cell->childUsedByte(offset, d, p.y) : cell->childByte(offset, d, p.y);
      case Direction::N_CLOCK: return used ? cell->usedByte(4) : cell->configByte(4);
    }
    TW_FATAL();
  }
  if (isCellAddress(a)) {
    // Tested before the cell is looked up, so a register byte has the used mark 0 even where no
    // cell exists, and not the 0xFF of an absent cell.
    if (used && isCellRegisterAddress(a)) return 0;
    LowTile* cell = addressCell(a, p) ? cellAt(p) : nullptr;
    if (cell == nullptr) return used ? 0xFF : 0;
    return used ? cell->usedByte(offset) : cell->configByte(offset);
  }
  if (isIobEdgeAddress(a)) {
    int position = iobAddressIndex(a);
    // Checked here because childByte and childUsedByte end in sitePlace, which is fatal for a
    // position off the die.
    if (position >= cellsPerSide_) return used ? 0xFF : 0;
    Side side = iobAddressSide(a);
    return used ? childUsedByte(offset, side, position) : childByte(offset, side, position);
  }
  if (isControlAddress(a)) return used ? 0 : controlRegisterByte(a);
  if (isIobWordAddress(a)) return 0;
  // Reached only by an address that fits none of the kinds, which is treated as a caller's error
  // and not as an empty byte.
  TW_FATAL();
}

void HighTile::setConfigByteAt(uint32_t a, uint8_t value) {
  Point p;
  int offset = static_cast<int>(addressColumnOffset(a));
  if (isMuxConfigAddress(a)) {
    Direction d = muxAddressDirection(a);
    if (!addressCell(a, p) || (d != Direction::N_CLOCK && offset > 2)) return;
    // Unlike reading, writing makes the cell, even when the value is 0. Loading configuration data
    // therefore fills the tree with each cell it addresses.
    LowTile* cell = cellCreate(p);
    switch (d) {
      case Direction::NORTH:
      case Direction::SOUTH: cell->setChildByte(offset, value, d, p.x); return;
      case Direction::EAST:
      case Direction::WEST: cell->setChildByte(offset, value, d, p.y); return;
      case Direction::N_CLOCK:
        // The second stages of the clock chain live in the cells of columns 4k and 4k + 3.
        if ((p.x & 3) != 0 && (p.x & 3) != 3) TW_FATAL();
        cell->setConfigByte(4, value);
        return;
    }
    TW_FATAL();
  }
  if (isCellAddress(a)) {
    if (addressCell(a, p)) cellCreate(p)->setConfigByte(offset, value);
    return;
  }
  if (isIobEdgeAddress(a)) {
    int position = iobAddressIndex(a);
    if (position < cellsPerSide_) setChildByte(offset, value, iobAddressSide(a), position);
    return;
  }
  if (isControlAddress(a)) {
    setControlRegisterByte(a, value);
    return;
  }
  // Lets setConfigWord write a whole word that also covers ownerless bytes: their values are
  // dropped, where the fatal report below would otherwise stop the write.
  if (isIobWordAddress(a)) return;
  TW_FATAL();
}

uint32_t HighTile::configWord(uint32_t a) {
  uint32_t word = 0;
  int bytes = busWidthBytes();
  // The byte at the lowest address goes into the lowest bits: 0x34 followed by 0x12 on a two-byte
  // bus gives 0x1234. setConfigWord splits a word in the same order.
  for (int i = 0; i < bytes; ++i) word |= uint32_t(configByteAt(a + uint32_t(i), false)) << (8 * i);
  return word;
}

void HighTile::setConfigWord(uint32_t a, uint32_t word) {
  int bytes = busWidthBytes();
  for (int i = 0; i < bytes; ++i)
    setConfigByteAt(a + uint32_t(i), static_cast<uint8_t>(word >> (8 * i)));
}

// A word that holds a byte of the clock chain's second stages answers that byte's marks
// alone: its other bytes lie between the edges of a 4 x 4 tile and belong to nothing.
uint32_t HighTile::usedWord(uint32_t a) {
  int bytes = busWidthBytes();
  auto isClockChain = [](uint32_t b) {
    return isMuxConfigAddress(b) && muxAddressDirection(b) == Direction::N_CLOCK;
  };
  // Needs a pass of its own, because whether the first byte counts can depend on a later one. If
  // only the fourth byte of a word is of the clock kind, the first three are left out and stay 0
  // in the result.
  bool clockChain = false;
  for (int i = 0; i < bytes; ++i) clockChain = clockChain || isClockChain(a + uint32_t(i));
  uint32_t word = 0;
  for (int i = 0; i < bytes; ++i) {
    if (clockChain && !isClockChain(a + uint32_t(i))) continue;
    word |= uint32_t(configByteAt(a + uint32_t(i), true)) << (8 * i);
  }
  return word;
}

// ---- written addresses -------------------------------------------------------------------

BitArray& HighTile::writtenAddresses() {
  // Made on first use, with one bit for each address below the control registers. The size is
  // fixed then, and only resetWrittenAddresses adapts it to another device size.
  if (!writtenAddresses_)
    writtenAddresses_ =
        std::make_unique<BitArray>(controlRegisterAddress(ControlEntry::DeviceConfig));
  return *writtenAddresses_;
}

void HighTile::resetWrittenAddresses() {
  // The control-register address follows the device size: a tile that outlives a size
  // change starts a fresh record.
  uint32_t size = controlRegisterAddress(ControlEntry::DeviceConfig);
  // A record of the wrong size has to go before the call below, which would otherwise clear and
  // keep it.
  if (writtenAddresses_ && writtenAddresses_->size() != size) writtenAddresses_.reset();
  writtenAddresses().clear();
  rewriteAllowed_ = false;
}

bool HighTile::wasAddressWritten(uint32_t a) {
  // Control and cell register addresses answer false whatever has been marked, so they never count
  // as already written.
  if (isControlAddress(a) || isCellRegisterAddress(a)) return false;
  BitArray& bits = writtenAddresses();
  // Marks and tests both cover the whole bus word, so writing any byte of a word makes its other
  // bytes count as written. The size check in the loop guards BitArray, which tests no bounds
  // itself, when a word reaches past the end of the record.
  uint32_t base = a & ~busWordMask();
  for (uint32_t i = 0; i <= busWordMask(); ++i)
    if (base + i < bits.size() && bits.test(base + i)) return true;
  return false;
}

void HighTile::markAddressWritten(uint32_t a, bool written) {
  // Control registers lie beyond the last bit of the record, so there is nothing to set for them.
  if (isControlAddress(a)) return;
  BitArray& bits = writtenAddresses();
  uint32_t base = a & ~busWordMask();
  for (uint32_t i = 0; i <= busWordMask(); ++i)
    if (base + i < bits.size()) bits.set(base + i, written);
}

// ---- the configuration of the chip -------------------------------------------------------

bool HighTile::computeConfig() {
  // A failure is remembered but does not end the pass, so the remaining objects still compute
  // their configuration. Pads and global lines are not asked.
  bool all = true;
  for (PhConn* iob : iobs_)
    if (iob != nullptr && !iob->computeConfig()) all = false;
  for (MidTile* c : children_)
    if (c != nullptr && !c->computeConfig()) all = false;
  for (PhConn* mux : edgeMuxes_)
    if (mux != nullptr && !mux->computeConfig()) all = false;
  return all;
}

// On a bus wider than a byte a word may span rows (cells) or positions (I/O blocks) that
// do not exist yet: they are made first, so that the word's owner at the word address
// writes it.
void HighTile::writeConfig() {
  uint32_t mask = busWordMask();
  // On a one-byte bus the mask is 0, each address is a word of its own, and nothing needs to be
  // made beforehand.
  if (mask != 0) {
    CellIterator cells = cellIterator();
    // Clearing the low bits of the row gives the cell at the start of the word: on a four-byte
    // bus, a cell in row 6 calls for the one in row 4 of the same column.
    for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
      if (cell->y() & static_cast<int>(mask))
        cellCreate(Point(cell->x(), cell->y() & ~static_cast<int>(mask)));
    for (Side side : {Side(Side::LEFT), Side(Side::RIGHT)}) {
      for (int position = 0; position < cellsPerSide_; ++position) {
        PhConn* iob = iobs_[static_cast<std::size_t>(sitePlace(side, position))];
        uint32_t a;
        // The block's own configuration address decides whether it sits inside a word. If so, the
        // block at the rounded position is made: 7 becomes 4 with a mask of 3. A block that gives
        // no address is passed over.
        if (iob != nullptr && iob->configAddress(0, a) && (a & mask) != 0)
          siteCreate(IobCoord(side, position & ~static_cast<int>(mask)));
      }
    }
  }
  // A fresh walk, started after the preparation, so that the cells made above are written as well.
  CellIterator cells = cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
    cell->writeConfig();
  for (PhConn* iob : iobs_)
    if (iob != nullptr) iob->writeConfig();
}

void HighTile::connectFromConfig() {
  // Makes all children and then all I/O blocks before asking each to connect, because the
  // configuration may describe connections where no object exists yet. Afterwards the arrays of
  // children and I/O blocks have no empty slots.
  for (int i = 0; i < tilesPerSide_; ++i)
    for (int j = 0; j < tilesPerSide_; ++j) childCreate(i, j)->connectFromConfig();
  for (int side = Side::BOTTOM; side <= Side::RIGHT; ++side)
    for (int position = 0; position < cellsPerSide_; ++position)
      siteCreate(IobCoord(Side(side), position))->connectFromConfig();
}

void HighTile::markUsed(bool used) {
  // Sets the marks of the chip-edge bytes here and passes the request to existing children only. A
  // missing cell keeps reading as 0xFF through configByteAt, also after the marks are cleared.
  for (uint8_t& b : edgeUsedBytes_) b = used ? 0xFF : 0;
  for (MidTile* c : children_)
    if (c != nullptr) c->markUsed(used);
}

}  // namespace tw
