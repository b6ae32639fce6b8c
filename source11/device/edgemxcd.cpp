/*
 * Places chip-edge multiplexers on the grid, reads and writes their text form, and finds the
 * multiplexers they correspond to inside the die. With n cells per side, cells run from 0 to n - 1
 * and the edge multiplexers sit on the lines -1 and n just outside. Side and direction are two
 * stored fields that must agree, so the code derives one from the other through entrySideOf or
 * inwardFrom. The longest path is translated, which moves a coordinate by an offset and decides
 * which kind of multiplexer it becomes.
 */
#include "device/edgemxcd.h"

#include <istream>
#include <ostream>

#include "device/die.h"
#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(EdgeMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

CoordPtr EdgeCoord::relativeTo(const Point&) const { TW_FATAL(); }

Side entrySideOf(Direction d) {
  switch (d.compassDirection()) {
    case Direction::NORTH: return Side::BOTTOM;
    case Direction::SOUTH: return Side::TOP;
    case Direction::EAST: return Side::LEFT;
    case Direction::WEST: return Side::RIGHT;
  }
  TW_FATAL();
}

namespace {

// The direction into the chip from a side, or NO_DIR.
Direction inwardFrom(Side side) {
  // The reverse of entrySideOf for the four compass directions; it cannot give N_CLOCK or S_CLEAR,
  // because a side does not tell a chain entry from an ordinary one.
  switch (side) {
    case Side::BOTTOM: return Direction::NORTH;
    case Side::TOP: return Direction::SOUTH;
    case Side::LEFT: return Direction::EAST;
    case Side::RIGHT: return Direction::WEST;
  }
  return Direction::NO_DIR;
}

bool isEdgeDirection(Direction d) { return isRoutingDirection(d); }

}  // namespace

// Since the direction comes from the side alone, this constructor cannot make a chain entry;
// fromDirection is needed for that.
EdgeMuxCoord::EdgeMuxCoord(Level level, Side side, int position) : EdgeCoord(side, position) {
  Direction d = inwardFrom(side);
  if (d == Direction::NO_DIR) TW_FATAL();
  level_ = static_cast<int16_t>(level.value());
  direction_ = static_cast<int16_t>(d.value());
}

EdgeMuxCoord EdgeMuxCoord::fromDirection(Level level, Direction d, int position) {
  EdgeMuxCoord c;
  c.setSide(entrySideOf(d));
  c.setPosition(position);
  c.setLevel(level);
  c.setDirection(d);
  return c;
}

// With n = 20, position 5 at TOP gives cell (5, 19) and at RIGHT cell (19, 5).
Point EdgeMuxCoord::edgeCell() const {
  int n = Die::cellsPerSide();
  int p = position();
  switch (side()) {
    case Side::BOTTOM: return Point(p, 0);
    case Side::TOP: return Point(p, n - 1);
    case Side::LEFT: return Point(0, p);
    case Side::RIGHT: return Point(n - 1, p);
  }
  TW_FATAL();
}

// Here a_ holds the side code and b_ the position along that side, not x and y.
bool EdgeMuxCoord::isOffChip() const {
  return a_ < 0 || a_ > 3 || b_ < 0 || b_ >= Die::cellsPerSide();
}

bool EdgeMuxCoord::isSameKind(const PhCoord& other) const {
  return other.isEdgeMux() || (other.isRouteMux() && level() > Level::LEVEL0);
}

// The side is not compared: it follows the direction.
bool EdgeMuxCoord::equals(const PhCoord& other) const {
  return other.isEdgeMux() && other.direction() == direction() && other.level() == level() &&
         other.position() == position();
}

std::ostream& EdgeMuxCoord::writeFields(std::ostream& out) const {
  return out << Level(Level::LEVEL3) << " 0 0 " << level() << ' ' << direction() << ' '
             << position();
}

std::ostream& EdgeMuxCoord::writeTagged(std::ostream& out) const {
  return out << "EDGEMUX " << direction() << ' ' << level() << ' ' << position();
}

// Fields are stored as they are read, so a false result can leave the coordinate partly changed; a
// level above 3 is stored before it is refused. The side is set only for an edge direction because
// entrySideOf is fatal for a direction without a side.
bool EdgeMuxCoord::readTagged(std::istream& in) {
  Direction d;
  int level = 0, position = 0;
  bool ok = readCoordDirection(in, d);
  setDirection(d);
  if (isEdgeDirection(d)) setSide(entrySideOf(d));
  ok = ok && readInteger(in, level);
  if (ok) setLevel(Level(level));
  ok = ok && readCoordInteger(in, position);
  if (ok) setPosition(position);
  return ok && isEdgeDirection(d) && level <= Level::LEVEL3;
}

// The result always has a compass direction, even for a chain entry: N_CLOCK at position 5 gives
// the SOUTH multiplexer of level 1 in cell (5, 0). RIGHT has no case of its own and is handled by
// the last return.
CoordPtr EdgeMuxCoord::otherEnd() const {
  int n = Die::cellsPerSide();
  int p = position();
  switch (side()) {
    case Side::BOTTOM: return CoordPtr(new RouteMuxCoord(Point(p, 0), level(), Direction::SOUTH));
    case Side::TOP:
      return CoordPtr(new RouteMuxCoord(Point(p, n - 1), level(), Direction::NORTH));
    case Side::LEFT: return CoordPtr(new RouteMuxCoord(Point(0, p), level(), Direction::WEST));
  }
  return CoordPtr(new RouteMuxCoord(Point(n - 1, p), level(), Direction::EAST));
}

// At level 3 the result stays on the chip edge, but on the side that d implies, which may differ
// from this one; the position is kept. The lower levels give a multiplexer in the edge cell.
CoordPtr EdgeMuxCoord::muxCoordAt(Level level, Direction d) const {
  switch (level) {
    case Level::LEVEL3:
      return CoordPtr(new EdgeMuxCoord(fromDirection(level, d, position())));
    case Level::LEVEL0: return CoordPtr(new OutMuxCoord(edgeCell(), d));
    case Level::LEVEL1:
    case Level::LEVEL2: return CoordPtr(new RouteMuxCoord(edgeCell(), level, d));
  }
  TW_FATAL();
}

// Returns the level held before the step: from level 1 it moves to 2 and returns 1.
Level EdgeMuxCoord::raiseLevel() {
  Level previous = level();
  setLevel(Level(previous + 1));
  return previous;
}

// Index 4 lies past the levels 0-3, so a chain entry does not share a slot with the ordinary
// multiplexer of its level. With N = 20, S_CLEAR at position 5 takes entry (1 x 20 + 5) x 5 + 4 =
// 129.
void EdgeMuxCoord::tileSlot(int& group, int& index) const {
  switch (direction()) {
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::EAST:
    case Direction::WEST:
      group = direction();
      index = level();
      return;
    case Direction::N_CLOCK: group = 0; index = 4; return;
    case Direction::S_CLEAR: group = 1; index = 4; return;
  }
  TW_FATAL();
}

// The coordinate that this edge multiplexer of a placed sub-layout becomes in the layout
// that contains it. Along its own side it stays an edge multiplexer; moved into the die it
// becomes the multiplexer of its level in the cell it lands on, which must lie on the edge
// of a block of that level; the clock and clear chain entries, as drivers, are realigned
// to the chain multiplexer that serves the new place.
CoordPtr EdgeMuxCoord::translated(const Point& offset, bool asDriver, bool& ok) const {
  // The copy takes a new position only if the moved point is still on the line outside its own
  // side; in other cases it keeps the old one.
  int n = Die::cellsPerSide();
  auto c = std::make_unique<EdgeMuxCoord>(*this);
  Point p = gridPoint() + offset;
  bool alongX = p.x >= 0 && p.x <= n - 1;
  bool alongY = p.y >= 0 && p.y <= n - 1;
  switch (side()) {
    case Side::BOTTOM: if (p.y == -1 && alongX) c->setPosition(p.x); break;
    case Side::TOP: if (p.y == n && alongX) c->setPosition(p.x); break;
    case Side::LEFT: if (p.x == -1 && alongY) c->setPosition(p.y); break;
    case Side::RIGHT: if (p.x == n && alongY) c->setPosition(p.y); break;
  }
  ok = true;
  Direction d = direction();
  // Must come before the offset test further down, which would refuse an offset that is not a
  // multiple of the level.
  if (asDriver && d == Direction::N_CLOCK && !isLevelMultiple(offset.y, Level::LEVEL1)) {
    // Goes to the top row of the block of four below the landing row: an offset of 6 moves row -1
    // to 5, and 5 - 1 - 1 gives 3. An offset of 2 lands in row 1 and gives -1, the chain's entry
    // on the edge.
    p.y = p.y - p.y % 4 - 1;
    if (p.y == -1)
      return CoordPtr(new EdgeMuxCoord(fromDirection(Level::LEVEL1, Direction::N_CLOCK, p.x)));
    return CoordPtr(new RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK));
  }
  if (asDriver && d == Direction::S_CLEAR && !isLevelMultiple(offset.y, Level::LEVEL2)) {
    // The clear chain runs downwards, so this goes up to the first row of the next block of
    // sixteen. With n = 32, an offset of -20 lands in row 12 and gives 16; an offset of -6 lands
    // in row 26 and gives 32, the edge entry.
    p.y = p.y + 16 - p.y % 16;
    if (p.y == n)
      return CoordPtr(new EdgeMuxCoord(fromDirection(Level::LEVEL2, Direction::S_CLEAR, p.x)));
    return CoordPtr(new RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR));
  }
  if (p.x < -1 || p.x > n || p.y < -1 || p.y > n) {
    ok = false;
    return c;
  }
  Level lv = level();
  // along is the offset in the direction of the wire, across the place along the side, outside the
  // line just off the die where the wire enters, and blockEnd the remainder by four of the last
  // cell the wire meets in a block.
  int along, across, outside, blockEnd;
  int at;   // the coordinate along d that keeps the multiplexer on its own edge
  switch (d) {
    case Direction::NORTH:
    case Direction::N_CLOCK:
      along = offset.y; across = p.x; at = p.y; outside = -1; blockEnd = 3; break;
    case Direction::SOUTH:
    case Direction::S_CLEAR:
      along = offset.y; across = p.x; at = p.y; outside = n; blockEnd = 0; break;
    case Direction::EAST:
      along = offset.x; across = p.y; at = p.x; outside = -1; blockEnd = 3; break;
    case Direction::WEST:
      along = offset.x; across = p.y; at = p.x; outside = n; blockEnd = 0; break;
    default: TW_FATAL();
  }
  // An across of -1 or n lies beyond the end of the side, where no cell exists.
  if (!isLevelMultiple(along, lv) || across == -1 || across == n) {
    ok = false;
    return c;
  }
  if (at == outside) return c;
  // At the last cell of a block the role decides the kind. NORTH at level 0, position 5, moved by
  // (0, 8) lands at (5, 7); 7 % 4 is 3, so a driver becomes an OutMuxCoord and a destination a
  // FarMuxCoord. Moved by (0, 6) it lands at (5, 5) and becomes a RouteMuxCoord in either role.
  if (lv == Level::LEVEL0 && at % 4 == blockEnd) {
    if (asDriver) return CoordPtr(new OutMuxCoord(p, d));
    return CoordPtr(new FarMuxCoord(p, d));
  }
  return CoordPtr(new RouteMuxCoord(p, lv, d));
}

}  // namespace tw
