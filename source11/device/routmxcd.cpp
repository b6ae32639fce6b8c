#include "device/routmxcd.h"

#include <istream>
#include <ostream>

#include "device/die.h"
#include "device/edgemxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(RouteMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");
static_assert(sizeof(FarMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");
static_assert(sizeof(NearMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");
static_assert(sizeof(OutMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

bool isRoutingDirection(Direction d) {
  switch (d) {
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::EAST:
    case Direction::WEST:
    case Direction::N_CLOCK:
    case Direction::S_CLEAR: return true;
  }
  return false;
}

namespace {

// Sizes of the direction groups of a cell's multiplexer table. A group has one slot unless
// the cell lies at the far end of a 4-cell block in that direction; at the end of a
// 16-cell block the group also holds the level-2 multiplexer (and, for NORTH and SOUTH, the
// clock or the clear multiplexer).
int northGroupSize(int y) { return (y + 1) % 16 == 0 ? 6 : (y + 1) % 4 == 0 ? 5 : 1; }
int southGroupSize(int y) { return y % 16 == 0 ? 6 : y % 4 == 0 ? 4 : 1; }
int eastGroupSize(int x) { return (x + 1) % 16 == 0 ? 5 : (x + 1) % 4 == 0 ? 4 : 1; }
int westGroupSize(int x) { return x % 16 == 0 ? 5 : x % 4 == 0 ? 4 : 1; }

// Slots 0-2 hold the X1-X3 input multiplexers and slot 3 the magic multiplexer; the four
// direction groups follow in the order NORTH, SOUTH, EAST, WEST.
constexpr int kFirstGroupSlot = 4;

}  // namespace

int cellMuxSlotCount(int x, int y) {
  return kFirstGroupSlot + northGroupSize(y) + southGroupSize(y) + eastGroupSize(x) +
         westGroupSize(x);
}

// ---- RouteMuxCoord -----------------------------------------------------------------------

RouteMuxCoord::RouteMuxCoord(const Point& p, Level level, Direction d) : MuxCoord(p) {
  level_ = static_cast<int16_t>(level.value());
  direction_ = static_cast<int16_t>(d.value());
}

int RouteMuxCoord::position() const {
  if (!isRoutingDirection(direction())) TW_FATAL();
  return positionAlongEdge(point(), direction());
}

bool RouteMuxCoord::isSameKind(const PhCoord& other) const {
  return other.isRouteMux() || (level() > Level::LEVEL0 && other.isEdgeMux());
}

bool RouteMuxCoord::equals(const PhCoord& other) const {
  return other.isRouteMux() && other.direction() == direction() && other.level() == level() &&
         other.point() == point();
}

std::ostream& RouteMuxCoord::writeFields(std::ostream& out) const {
  return out << level() << ' ' << blockOrigin(point(), level()) << ' ' << level() << ' '
             << direction() << ' ' << position();
}

std::ostream& RouteMuxCoord::writeTagged(std::ostream& out) const {
  return out << "ROUTEMUX " << point() << ' ' << direction() << ' ' << level();
}

bool RouteMuxCoord::readPointAndDirection(std::istream& in) {
  int x = 0, y = 0;
  Direction d;
  bool ok = readCoordInteger(in, x) && readCoordInteger(in, y);
  if (ok) setPoint(Point(x, y));
  ok = ok && readCoordDirection(in, d);
  setDirection(d);
  return ok && isRoutingDirection(d);
}

bool RouteMuxCoord::readTagged(std::istream& in) {
  if (!readPointAndDirection(in)) return false;
  int level = 0;
  if (!readInteger(in, level)) return false;
  setLevel(Level(level));
  return level <= Level::LEVEL3;
}

bool RouteMuxCoord::isAlignedForLevel(Level level) const {
  int len = Die::wireLength(level);
  if (len == 1) return true;
  if (!isRoutingDirection(direction())) TW_FATAL();
  return isOnBlockEdge(len, point(), direction());
}

void RouteMuxCoord::stepByLevel(Level level) {
  int len = Die::wireLength(level);
  switch (direction()) {
    case Direction::NORTH:
    case Direction::N_CLOCK: b_ = static_cast<int16_t>(b_ + len); return;
    case Direction::SOUTH:
    case Direction::S_CLEAR: b_ = static_cast<int16_t>(b_ - len); return;
    case Direction::EAST: a_ = static_cast<int16_t>(a_ + len); return;
  }
  a_ = static_cast<int16_t>(a_ - len);
}

Level RouteMuxCoord::raiseLevel() {
  Level previous = level();
  setLevel(Level(previous + 1));
  return previous;
}

CoordPtr RouteMuxCoord::otherEndAt(Level edgeLevel) const {
  if (isOnChipEdge()) {
    Point p = point();
    switch (direction()) {
      case Direction::NORTH:
        return CoordPtr(
            new EdgeMuxCoord(EdgeMuxCoord::fromDirection(edgeLevel, Direction::SOUTH, p.x)));
      case Direction::SOUTH:
        return CoordPtr(
            new EdgeMuxCoord(EdgeMuxCoord::fromDirection(edgeLevel, Direction::NORTH, p.x)));
      case Direction::EAST:
        return CoordPtr(
            new EdgeMuxCoord(EdgeMuxCoord::fromDirection(edgeLevel, Direction::WEST, p.y)));
      default:
        return CoordPtr(
            new EdgeMuxCoord(EdgeMuxCoord::fromDirection(edgeLevel, Direction::EAST, p.y)));
    }
  }
  CoordPtr end = clone();
  end->stepByLevel(Level::LEVEL0);
  end->setDirection(direction().opposite());
  return end;
}

CoordPtr RouteMuxCoord::otherEnd() const { return otherEndAt(level()); }

// Moves the coordinate with placement or routing transferred between layouts. Inside the
// die the move must keep the multiplexer on the edge of a block of its level (the offset
// along its direction a multiple of the level length); a place just outside the die is the
// chip-edge multiplexer there; a neighbour multiplexer that lands on a 4-cell block edge
// becomes the output multiplexer as a driver and the near multiplexer as a driven end. A
// driving clock or clear multiplexer moved out of step with its chain is replaced by the
// chain's multiplexer that serves the new place.
CoordPtr RouteMuxCoord::translated(const Point& offset, bool asDriver, bool& ok) const {
  ok = false;
  int n = Die::cellsPerSide();
  Point p = point() + offset;
  Direction d = direction();
  Level lv = level();
  CoordPtr c = clone();
  c->setPoint(p);
  auto edge = [](Level level, Direction dir, int position) {
    return CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(level, dir, position)));
  };

  if (asDriver && d == Direction::N_CLOCK) {
    if (p.y < -1 || p.y > n - 1) return c;
    if (!isLevelMultiple(offset.y, Level::LEVEL1)) {
      p.y = p.y - p.y % 4 - 1;
      ok = true;
      if (p.y == -1) return edge(Level::LEVEL1, Direction::N_CLOCK, p.x);
      return CoordPtr(new RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK));
    }
  } else if (asDriver && d == Direction::S_CLEAR) {
    if (p.y < 0 || p.y > n) return c;
    if (!isLevelMultiple(offset.y, Level::LEVEL2)) {
      p.y = p.y + 16 - p.y % 16;
      ok = true;
      if (p.y == n) return edge(Level::LEVEL2, Direction::S_CLEAR, p.x);
      return CoordPtr(new RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR));
    }
  }

  auto blockEdgeKind = [&]() {
    if (asDriver) return CoordPtr(new OutMuxCoord(p, d));
    return CoordPtr(new NearMuxCoord(p, d));
  };
  auto inRange = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  bool neighbour = lv == Level::LEVEL0;
  switch (d) {
    case Direction::NORTH:
      if (!isLevelMultiple(offset.y, lv) || !inRange(p.x, 0, n - 1) || !inRange(p.y, -1, n - 1))
        return c;
      ok = true;
      if (p.y == -1) return edge(lv, d, p.x);
      if (neighbour && p.y % 4 == 3) return blockEdgeKind();
      return c;
    case Direction::SOUTH:
      if (!isLevelMultiple(offset.y, lv) || !inRange(p.x, 0, n - 1) || !inRange(p.y, 0, n))
        return c;
      ok = true;
      if (p.y == n) return edge(lv, d, p.x);
      if (neighbour && p.y % 4 == 0) return blockEdgeKind();
      return c;
    case Direction::EAST:
      if (!isLevelMultiple(offset.x, lv) || !inRange(p.x, -1, n - 1) || !inRange(p.y, 0, n - 1))
        return c;
      ok = true;
      if (p.x == -1) return edge(lv, d, p.y);
      if (neighbour && p.x % 4 == 3) return blockEdgeKind();
      return c;
    case Direction::WEST:
      if (!isLevelMultiple(offset.x, lv) || !inRange(p.x, 0, n) || !inRange(p.y, 0, n - 1))
        return c;
      ok = true;
      if (p.x == n) return edge(lv, d, p.y);
      if (neighbour && p.x % 4 == 0) return blockEdgeKind();
      return c;
    case Direction::N_CLOCK:
      if (!isLevelMultiple(offset.y, lv) || !inRange(p.x, 0, n - 1) || !inRange(p.y, -1, n - 2))
        return c;
      ok = true;
      if (p.y == -1) return edge(lv, d, p.x);
      return c;
    case Direction::S_CLEAR:
      if (!isLevelMultiple(offset.y, lv) || !inRange(p.x, 0, n - 1) || !inRange(p.y, 1, n))
        return c;
      ok = true;
      if (p.y == n) return edge(lv, d, p.x);
      return c;
  }
  TW_FATAL();
}

int RouteMuxCoord::slotInGroup(int offset) const {
  int x = this->x();
  int y = this->y();
  int north = northGroupSize(y);
  int south = southGroupSize(y);
  int east = eastGroupSize(x);
  int start, size;
  switch (direction()) {
    case Direction::NORTH:
    case Direction::N_CLOCK: start = kFirstGroupSlot; size = north; break;
    case Direction::SOUTH:
    case Direction::S_CLEAR: start = kFirstGroupSlot + north; size = south; break;
    case Direction::EAST: start = kFirstGroupSlot + north + south; size = east; break;
    case Direction::WEST:
      start = kFirstGroupSlot + north + south + east;
      size = westGroupSize(x);
      break;
    default: return -1;
  }
  // A member that the group does not have here would take a slot of the next group.
  if (offset < 0 || offset >= size) return -1;
  return start + offset;
}

// Members of a direction group by offset: 0 the level-0 route or near multiplexer, 1 the
// far, 2 the output, 3 the level-1 multiplexer; then NORTH has the clock multiplexer at 4
// and level 2 at 5, SOUTH level 2 at 4 and the clear multiplexer at 5, EAST and WEST level
// 2 at 4.
int RouteMuxCoord::groupOffset() const {
  Direction d = direction();
  if (d == Direction::N_CLOCK) return 4;
  if (d == Direction::S_CLEAR) return 5;
  switch (level()) {
    case Level::LEVEL0: return 0;
    case Level::LEVEL1: return 3;
    case Level::LEVEL2: return d == Direction::NORTH ? 5 : 4;
  }
  return -1;
}

bool RouteMuxCoord::hasTileSlot() const { return slotInGroup(groupOffset()) >= 0; }

bool RouteMuxCoord::isOnChipEdge() const { return facesChipEdge(Die::cellsPerSide() - 1); }

void RouteMuxCoord::tileSlot(int& group, int& index) const {
  group = 0;
  index = slotInGroup(groupOffset());
  if (index < 0) TW_FATAL();
}

// ---- FarMuxCoord -------------------------------------------------------------------------

std::ostream& FarMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 1 " << direction() << ' ' << position();
}

std::ostream& FarMuxCoord::writeTagged(std::ostream& out) const {
  return out << "FARMUX " << point() << ' ' << direction();
}

// A far multiplexer stays one inside the die when its block moves by whole blocks along
// its direction; just outside the die it becomes the neighbour-level edge multiplexer.
CoordPtr FarMuxCoord::translated(const Point& offset, bool, bool& ok) const {
  ok = false;
  int n = Die::cellsPerSide();
  Point p = point() + offset;
  CoordPtr c = clone();
  c->setPoint(p);
  Direction d = direction();
  if (isOnDie(p)) {
    switch (d) {
      case Direction::NORTH:
      case Direction::SOUTH: ok = offset.y % 4 == 0; return c;
      case Direction::EAST:
      case Direction::WEST: ok = offset.x % 4 == 0; return c;
    }
    TW_FATAL();
  }
  if (p.x < -1 || p.x > n || p.y < -1 || p.y > n) return c;
  bool onSideX = p.x >= 0 && p.x <= n - 1;
  bool onSideY = p.y >= 0 && p.y <= n - 1;
  auto edge = [&](int position) {
    ok = true;
    return CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(Level::LEVEL0, d, position)));
  };
  switch (d) {
    case Direction::NORTH: return p.y == -1 && onSideX ? edge(p.x) : std::move(c);
    case Direction::SOUTH: return p.y == n && onSideX ? edge(p.x) : std::move(c);
    case Direction::EAST: return p.x == -1 && onSideY ? edge(p.y) : std::move(c);
    case Direction::WEST: return p.x == n && onSideY ? edge(p.y) : std::move(c);
  }
  TW_FATAL();
}

Level FarMuxCoord::raiseLevel() { TW_FATAL(); }

// ---- NearMuxCoord ------------------------------------------------------------------------

std::ostream& NearMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 0 " << direction() << ' ' << position();
}

std::ostream& NearMuxCoord::writeTagged(std::ostream& out) const {
  return out << "NEARMUX " << point() << ' ' << direction();
}

// Inside the die a near multiplexer stays one when its block moves by whole blocks along
// its direction; otherwise the moved cell is no longer at a block end and holds a plain
// neighbour-level multiplexer.
CoordPtr NearMuxCoord::translated(const Point& offset, bool, bool& ok) const {
  Point p = point() + offset;
  CoordPtr c = clone();
  c->setPoint(p);
  if (!isOnDie(p)) {
    ok = false;
    return c;
  }
  ok = true;
  int along;
  switch (direction()) {
    case Direction::NORTH:
    case Direction::SOUTH: along = offset.y; break;
    case Direction::EAST:
    case Direction::WEST: along = offset.x; break;
    default: TW_FATAL();
  }
  if (along % 4 == 0) return c;
  return CoordPtr(new RouteMuxCoord(p, Level::LEVEL0, direction()));
}

Level NearMuxCoord::raiseLevel() { TW_FATAL(); }

// ---- OutMuxCoord -------------------------------------------------------------------------

std::ostream& OutMuxCoord::writeFields(std::ostream& out) const {
  return out << "1 " << blockOrigin(point(), Level::LEVEL1) << " 0 " << direction() << ' '
             << position();
}

std::ostream& OutMuxCoord::writeTagged(std::ostream& out) const {
  return out << "OUTMUX " << point() << ' ' << direction();
}

// An output multiplexer moved off its block edge is a plain neighbour-level multiplexer;
// moved by whole blocks to just outside the die it is the neighbour-level edge multiplexer.
CoordPtr OutMuxCoord::translated(const Point& offset, bool, bool& ok) const {
  ok = false;
  int n = Die::cellsPerSide();
  Point p = point() + offset;
  CoordPtr c = clone();
  c->setPoint(p);
  Direction d = direction();
  int along, position;
  bool leaves;
  switch (d) {
    case Direction::NORTH: along = offset.y; position = p.x; leaves = p.y == -1; break;
    case Direction::SOUTH: along = offset.y; position = p.x; leaves = p.y == n; break;
    case Direction::EAST: along = offset.x; position = p.y; leaves = p.x == -1; break;
    case Direction::WEST: along = offset.x; position = p.y; leaves = p.x == n; break;
    default: TW_FATAL();
  }
  if (p.x < -1 || p.x > n || p.y < -1 || p.y > n || position < 0 || position > n - 1)
    return c;
  ok = true;
  if (along % 4 != 0) return CoordPtr(new RouteMuxCoord(p, Level::LEVEL0, d));
  if (leaves)
    return CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(Level::LEVEL0, d, position)));
  return c;
}

Level OutMuxCoord::raiseLevel() { TW_FATAL(); }

}  // namespace tw
