#include "device/phiob.h"

#include <istream>
#include <ostream>

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(IobCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

GlobalSignal IobCoord::globalSignal() const {
  switch (specialPin().value()) {
    case SpecialPin::G1: return GlobalSignal::GLOBAL_G1;
    case SpecialPin::G2: return GlobalSignal::GLOBAL_G2;
    case SpecialPin::GCLK: return GlobalSignal::GLOBAL_CLK;
    case SpecialPin::GCLR: return GlobalSignal::GLOBAL_CLR;
  }
  return GlobalSignal::NONE;
}

bool IobCoord::isOffChip() const {
  return a_ < 0 || a_ > 3 || b_ < 0 || b_ >= Die::cellsPerSide();
}

bool IobCoord::equals(const PhCoord& other) const {
  return other.isIob() && other.side() == side() && other.position() == position();
}

std::ostream& IobCoord::writeFields(std::ostream& out) const {
  return out << side() << ' ' << position();
}

bool IobCoord::readFields(std::istream& in) {
  Side s = Side::NONE;
  in >> s;
  in.clear(in.rdstate() & ~std::ios::failbit);
  setSide(s);
  int position = 0;
  if (!readCoordInteger(in, position)) return false;
  setPosition(position);
  return s != Side::NONE;
}

std::ostream& IobCoord::writeTagged(std::ostream& out) const {
  out << "PIOB ";
  return writeFields(out);
}

bool canMoveAlongSide(Side side, int position, const Point& offset) {
  int n = Die::cellsPerSide();
  switch (side) {
    case Side::BOTTOM:
    case Side::TOP: {
      int p = position + offset.x;
      return offset.y == 0 && p >= 0 && p <= n - 1;
    }
    case Side::LEFT:
    case Side::RIGHT: {
      int p = position + offset.y;
      return offset.x == 0 && p >= 0 && p <= n - 1;
    }
  }
  TW_FATAL();
}

CoordPtr IobCoord::translated(const Point& offset, bool, bool& ok) const {
  ok = canMoveAlongSide(side(), position(), offset);
  if (!ok) return clone();
  return CoordPtr(new IobCoord(side(), position() + (offset.x == 0 ? offset.y : offset.x)));
}

CoordPtr IobCoord::relativeTo(const Point& origin) const {
  switch (side()) {
    case Side::BOTTOM:
    case Side::TOP: return CoordPtr(new IobCoord(side(), position() - origin.x));
    case Side::LEFT:
    case Side::RIGHT: return CoordPtr(new IobCoord(side(), position() - origin.y));
  }
  TW_FATAL();
}

CoordPtr IobCoord::muxCoordAt(Level level, Direction d) const {
  if (level < Level::LEVEL0 || level > Level::LEVEL3) TW_FATAL();
  if (level == Level::LEVEL3)
    return CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(level, d, position())));
  int n = Die::cellsPerSide();
  int p = position();
  Point cell;
  switch (side()) {
    case Side::BOTTOM: cell = Point(p, 0); break;
    case Side::TOP: cell = Point(p, n - 1); break;
    case Side::LEFT: cell = Point(0, p); break;
    case Side::RIGHT: cell = Point(n - 1, p); break;
    default: TW_FATAL();
  }
  if (level == Level::LEVEL0) return CoordPtr(new OutMuxCoord(cell, d));
  return CoordPtr(new RouteMuxCoord(cell, level, d));
}

void IobCoord::first() {
  setSide(Side::BOTTOM);
  setPosition(0);
}

bool IobCoord::next() {
  if (position() + 1 < Die::cellsPerSide()) {
    setPosition(position() + 1);
  } else {
    setPosition(0);
    setSide(Side(side() + 1));
  }
  return side() < Side::NONE;
}

}  // namespace tw
