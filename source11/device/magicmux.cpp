#include "device/magicmux.h"

#include <istream>
#include <ostream>

#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(MagicMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {

constexpr Direction::Code N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                          W = Direction::WEST;

// Indexed [x mod 4][y mod 4].
constexpr Direction::Code kMagicInput[4][4] = {
    {S, W, N, W}, {W, S, W, N}, {S, E, N, E}, {E, S, E, N}};
constexpr Direction::Code kMagicOutput[4][4] = {
    {N, S, W, E}, {S, N, E, W}, {E, W, S, N}, {W, E, N, S}};

int blockPart(int v) { return ((v % 4) + 4) % 4; }

// The cell moved to the row or column of its 4 x 4 block on the side d.
Point toBlockEdge(Point p, Direction d) {
  int bx = blockPart(p.x), by = blockPart(p.y);
  switch (d) {
    case Direction::NORTH: p.y += 3 - by; return p;
    case Direction::SOUTH: p.y -= by; return p;
    case Direction::EAST: p.x += 3 - bx; return p;
    case Direction::WEST: p.x -= bx; return p;
  }
  TW_FATAL();
}

}  // namespace

Direction magicInputDirection(int bx, int by) {
  TW_CHECK(bx >= 0 && bx < 4 && by >= 0 && by < 4);
  return kMagicInput[bx][by];
}

Direction magicOutputDirection(int bx, int by) {
  TW_CHECK(bx >= 0 && bx < 4 && by >= 0 && by < 4);
  return kMagicOutput[bx][by];
}

bool MagicMuxCoord::equals(const PhCoord& other) const {
  return other.isMagicMux() && other.point() == point();
}

std::ostream& MagicMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 0 MAGIC 0";
}

bool MagicMuxCoord::readFields(std::istream& in) {
  int blockLevel = 0, x = 0, y = 0, level = 0;
  String word;
  bool ok = readInteger(in, blockLevel) && readCoordInteger(in, x) && readCoordInteger(in, y);
  if (ok) setPoint(Point(x, y));
  ok = ok && readInteger(in, level) && readSymbol(in, word);
  return ok && word == "MAGIC";
}

std::ostream& MagicMuxCoord::writeTagged(std::ostream& out) const {
  return out << "MAGICMUX " << point();
}

bool MagicMuxCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  return true;
}

CoordPtr MagicMuxCoord::translated(const Point& offset, bool asDriver, bool& ok) const {
  CoordPtr c = clone();
  c->setPoint(point() + offset);
  ok = isOnDie(point() + offset) &&
       (!asDriver ||
        (isLevelMultiple(offset.x, Level::LEVEL1) && isLevelMultiple(offset.y, Level::LEVEL1)));
  return c;
}

Direction MagicMuxCoord::inputDirection() const {
  return magicInputDirection(blockPart(x()), blockPart(y()));
}

Direction MagicMuxCoord::outputDirection() const {
  return magicOutputDirection(blockPart(x()), blockPart(y()));
}

CoordPtr MagicMuxCoord::magicSource(Level level) const {
  Direction d = inputDirection();
  Point p = toBlockEdge(point(), d);
  if (level == Level::LEVEL0) return CoordPtr(new FarMuxCoord(p, d));
  return CoordPtr(new RouteMuxCoord(p, Level::LEVEL1, d));
}

CoordPtr MagicMuxCoord::magicTarget() const {
  Direction d = outputDirection();
  return CoordPtr(new RouteMuxCoord(toBlockEdge(point(), d), Level::LEVEL1, d));
}

CoordPtr MagicMuxCoord::magicSourceEnd() const {
  Direction d = inputDirection();
  return RouteMuxCoord(toBlockEdge(point(), d), Level::LEVEL1, d).otherEnd();
}

void MagicMuxCoord::tileSlot(int& group, int& index) const {
  group = 0;
  index = 3;
}

}  // namespace tw
