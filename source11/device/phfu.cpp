#include "device/phfu.h"

#include <istream>
#include <ostream>

namespace tw {

static_assert(sizeof(PfuCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

void PfuCoord::setPoint(const Point& p) {
  a_ = static_cast<int16_t>(p.x);
  b_ = static_cast<int16_t>(p.y);
}

bool PfuCoord::equals(const PhCoord& other) const {
  return other.isPfu() && other.point() == point();
}

std::ostream& PfuCoord::writeFields(std::ostream& out) const { return out << point(); }

std::ostream& PfuCoord::writeTagged(std::ostream& out) const {
  return out << "PFU " << point();
}

bool PfuCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  return true;
}

CoordPtr PfuCoord::translated(const Point& offset, bool, bool& ok) const {
  Point p = point() + offset;
  ok = isOnDie(p);
  if (!ok) return clone();
  return CoordPtr(new PfuCoord(p));
}

CoordPtr PfuCoord::relativeTo(const Point& origin) const {
  return CoordPtr(new PfuCoord(point() - origin));
}

}  // namespace tw
