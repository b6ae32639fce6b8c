#include "device/phglob.h"

#include <istream>
#include <ostream>

namespace tw {

static_assert(sizeof(GlobalCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

bool GlobalCoord::equals(const PhCoord& other) const {
  return other.isGlobal() && other.globalSignal() == globalSignal();
}

std::ostream& GlobalCoord::writeFields(std::ostream& out) const {
  writeGlobalSignal(out, globalSignal());
  return out;
}

bool GlobalCoord::readFields(std::istream& in) {
  GlobalSignal signal;
  bool ok = readGlobalSignal(in, signal);
  a_ = static_cast<int16_t>(signal.value());
  return ok && signal != GlobalSignal::NONE;
}

std::ostream& GlobalCoord::writeTagged(std::ostream& out) const {
  out << "GLOB ";
  return writeFields(out);
}

CoordPtr GlobalCoord::translated(const Point&, bool, bool& ok) const {
  ok = true;
  return clone();
}

}  // namespace tw
