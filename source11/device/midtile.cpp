/*
 * Carries lookups by cell position through the middle of the tile tree. A point outside the tile
 * climbs to the parent; a point inside selects a child slot from its offset and the child size,
 * and the request goes down. tileAt, cellCreate, writeConfig and connectFromConfig make missing
 * tiles on the way, while cellAt, computeConfig and markUsed leave the gaps. The 16 slots own
 * their children until takeChild hands one out; the parent is not owned.
 */
#include "device/midtile.h"

#include "device/hightile.h"
#include "device/lowtile.h"
#include "foundation/util.h"

namespace tw {

MidTile::MidTile(const Point& origin, Level level, NewTile* parent)
    : NewTile(origin, level), parent_(parent) {
  if (level != Level::LEVEL1 && level != Level::LEVEL2) TW_FATAL();
}

MidTile::~MidTile() {
  for (NewTile*& c : children_) {
    delete c;
    c = nullptr;
  }
  parent_ = nullptr;
}

bool MidTile::release(int mode) {
  bool all = true;
  for (NewTile*& c : children_) {
    if (c == nullptr) continue;
    if (!c->release(mode)) {
      all = false;
    } else if (mode == 0) {
      // Detaching ends in this tile's takeChild, which clears the very slot that c refers to, so
      // the pointer has to be kept in gone for the delete. A child that refused stays, but its own
      // agreeing children may already have been deleted by the nested call.
      NewTile* gone = c->detachFromParent();
      delete gone;
    }
  }
  return all;
}

// The slot is found again from the two origins: a 4 x 4 tile at (20, 8) under a parent at (16, 0)
// is child (1, 2).
NewTile* MidTile::detachFromParent() {
  int size = parent_->childSize();
  return parent_->takeChild(scaleByChildSize(x() - parent_->x(), size),
                            scaleByChildSize(y() - parent_->y(), size));
}

std::unique_ptr<Iterator> MidTile::muxIterator() { return top()->muxIterator(); }

NewTile* MidTile::childAt(int i, int j) {
  if (i < 0 || i > 3 || j < 0 || j > 3) TW_FATAL();
  return child(i, j);
}

// Makes the child only if the slot is empty, so repeated calls return the same tile. This tile
// owns the new child.
NewTile* MidTile::childCreate(int i, int j) {
  if (i < 0 || i > 3 || j < 0 || j > 3) TW_FATAL();
  NewTile*& c = child(i, j);
  if (c == nullptr) {
    if (level() == Level::LEVEL1)
      c = new LowTile(Point(x() + i, y() + j), this);
    else
      c = new MidTile(Point(x() + 4 * i, y() + 4 * j), Level::LEVEL1, this);
  }
  return c;
}

// Ownership passes to the caller. Clearing the slot keeps the destructor from deleting the child a
// second time; an empty slot gives null.
NewTile* MidTile::takeChild(int i, int j) {
  if (i < 0 || i > 3 || j < 0 || j > 3) TW_FATAL();
  NewTile* c = child(i, j);
  child(i, j) = nullptr;
  return c;
}

bool MidTile::isInside(const Point& p) const {
  return p.x >= x() && p.x <= maxX() && p.y >= y() && p.y <= maxY();
}

int MidTile::maxX() const { return x() + (level() == Level::LEVEL1 ? 3 : 15); }
int MidTile::maxY() const { return y() + (level() == Level::LEVEL1 ? 3 : 15); }

// The tile of a level that contains the point: this one at its own level, a child below
// it, the parent for a point outside or a higher level.
NewTile* MidTile::tileAt(const Point& p, Level level) {
  // Climbing ends at the first tile that contains the point and is high enough, and the search
  // then comes down again, making missing tiles.
  if (!isInside(p) || level > this->level()) return parent_->tileAt(p, level);
  if (level == this->level()) return this;
  int size = childSize();
  return childCreate(scaleByChildSize(p.x - x(), size), scaleByChildSize(p.y - y(), size))
      ->tileAt(p, level);
}

LowTile* MidTile::cellCreate(const Point& p) {
  if (!isInside(p)) return parent_->cellCreate(p);
  int size = childSize();
  return childCreate(scaleByChildSize(p.x - x(), size), scaleByChildSize(p.y - y(), size))
      ->cellCreateDown(p);
}

// The caller guarantees that p lies inside; otherwise childCreate reports a fatal error. In a 16 x
// 16 tile at (16, 0), the point (22, 9) goes through block (1, 2) at (20, 8) to its cell (2, 1).
LowTile* MidTile::cellCreateDown(const Point& p) {
  NewTile* block = this;
  if (level() == Level::LEVEL2)
    block = childCreate(scaleByChildSize(p.x - x(), 4), scaleByChildSize(p.y - y(), 4));
  return static_cast<LowTile*>(block->childCreate(p.x - block->x(), p.y - block->y()));
}

LowTile* MidTile::cellAt(const Point& p, int& skip) {
  skip = 1;
  if (!isInside(p)) {
    // The parent's skip is dropped, so a scan that left this tile advances one cell at a time.
    int ignored;
    return parent_->cellAt(p, ignored);
  }
  int size = childSize();
  int i = scaleByChildSize(p.x - x(), size);
  NewTile* c = child(i, scaleByChildSize(p.y - y(), size));
  if (c == nullptr) {
    // With a child size of 4 and p 6 cells from the tile's left edge, i is 1 and skip is 2 * 4 - 6
    // = 2, the first column of the next child.
    skip = (i + 1) * size - (p.x - x());
    return nullptr;
  }
  return c->cellAtDown(p, skip);
}

LowTile* MidTile::cellAtDown(const Point& p, int& skip) {
  skip = 1;
  if (level() == Level::LEVEL2) {
    int i = scaleByChildSize(p.x - x(), 4);
    int j = scaleByChildSize(p.y - y(), 4);
    if (child(i, j) == nullptr) {
      while (i < 4 && child(i, j) == nullptr) ++i;
      // From offset 6, with children 1 and 2 missing and 3 present, i stops at 3 and skip is 12 -
      // 6 = 6. With none left in the row it is 16 - 6 = 10, just past the tile.
      skip = 4 * i - (p.x - x());
      return nullptr;
    }
    return child(i, j)->cellAtDown(p, skip);
  }
  int c = p.x - x();
  int r = p.y - y();
  if (child(c, r) != nullptr) return static_cast<LowTile*>(child(c, r));
  int first = c;
  while (c < 4 && child(c, r) == nullptr) ++c;
  skip = c - first;
  return nullptr;
}

HighTile* MidTile::top() { return parent_->top(); }

int MidTile::transfer(TransferContext&) { TW_FATAL(); }

bool MidTile::deleteObjectAt(const PhCoord& coord) { return top()->deleteObjectAt(coord); }

// ---- Configurable ------------------------------------------------------------------------

bool MidTile::computeConfig() {
  bool all = true;
  // A missing child counts as agreement, since it has nothing to compute.
  for (NewTile* c : children_)
    if (c != nullptr && !c->computeConfig()) all = false;
  return all;
}

void MidTile::writeConfig() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) childCreate(i, j)->writeConfig();
}

void MidTile::connectFromConfig() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) childCreate(i, j)->connectFromConfig();
}

int MidTile::edgeIndex(int index, int direction, int coordinate) const {
  int row, position;
  switch (direction) {
    case Direction::NORTH:
    case Direction::N_CLOCK: row = 0; position = coordinate - x(); break;
    case Direction::SOUTH:
    case Direction::S_CLEAR: row = 1; position = coordinate - x(); break;
    case Direction::EAST: row = 2; position = coordinate - y(); break;
    case Direction::WEST: row = 3; position = coordinate - y(); break;
    default: TW_FATAL();
  }
  if (index < 0 || index > 2 || position < 0 || position > 3) TW_FATAL();
  // Three bytes lie together for each position, four positions for each side. EAST, position 1,
  // index 2 gives (1 + 8) * 3 + 2 = 29; the largest result is 47, the last element of the arrays.
  return (position + 4 * row) * 3 + index;
}

void MidTile::setChildByte(int index, uint8_t value, int direction, int coordinate) {
  edgeBytes_[edgeIndex(index, direction, coordinate)] = value;
}

uint8_t MidTile::childByte(int index, int direction, int coordinate) {
  return edgeBytes_[edgeIndex(index, direction, coordinate)];
}

void MidTile::setChildUsedByte(int index, uint8_t value, int direction, int coordinate) {
  edgeUsedBytes_[edgeIndex(index, direction, coordinate)] = value;
}

uint8_t MidTile::childUsedByte(int index, int direction, int coordinate) {
  return edgeUsedBytes_[edgeIndex(index, direction, coordinate)];
}

// Missing children are not made, unlike in writeConfig.
void MidTile::markUsed(bool used) {
  for (uint8_t& b : edgeUsedBytes_) b = used ? 0xFF : 0;
  for (NewTile* c : children_)
    if (c != nullptr) c->markUsed(used);
}

}  // namespace tw
