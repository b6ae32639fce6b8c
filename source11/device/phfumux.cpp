#include "device/phfumux.h"

#include <istream>
#include <ostream>

#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(PfuMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {
const char* const kInputWords[3] = {"PFU_X1", "PFU_X2", "PFU_X3"};
}  // namespace

const char* PfuMuxCoord::inputWord() const {
  if (index_ < 0 || index_ > 2) TW_FATAL();
  return kInputWords[index_];
}

bool PfuMuxCoord::equals(const PhCoord& other) const {
  return other.isPfuMux() && other.inputIndex() == inputIndex();
}

std::ostream& PfuMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 0 " << inputWord() << " 0";
}

std::ostream& PfuMuxCoord::writeTagged(std::ostream& out) const {
  return out << "PFUMUX " << point() << ' ' << inputWord();
}

bool PfuMuxCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  String word;
  if (!readSymbol(in, word)) return false;
  for (int i = 0; i < 3; ++i) {
    if (word == kInputWords[i]) {
      index_ = i;
      return true;
    }
  }
  return false;
}

CoordPtr PfuMuxCoord::translated(const Point& offset, bool, bool& ok) const {
  CoordPtr c = clone();
  c->setPoint(point() + offset);
  ok = isOnDie(point() + offset);
  return c;
}

void PfuMuxCoord::tileSlot(int& group, int& index) const {
  group = 0;
  index = inputIndex();
}

}  // namespace tw
