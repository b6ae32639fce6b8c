#include "device/phpad.h"

#include <istream>
#include <ostream>

#include "device/die.h"
#include "device/phiob.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(PadCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {

bool isSitePlace(int side, int position) {
  return side >= 0 && side < 4 && position >= 0 && position < Die::cellsPerSide();
}

}  // namespace

Point PadCoord::gridPoint() const {
  if (!isSitePlace(side(), position())) TW_FATAL();
  const DieIobRecord& r = dieIobRecord(side(), position());
  if (!r.hasPair()) TW_FATAL();
  return IobCoord(Side(r[DieIobRecord::PAIR_SIDE]), r[DieIobRecord::PAIR_POSITION]).gridPoint();
}

bool PadCoord::isOffChip() const { return !isSitePlace(a_, b_); }

bool PadCoord::equals(const PhCoord& other) const {
  return other.isPad() && other.side() == side() && other.position() == position();
}

std::ostream& PadCoord::writeFields(std::ostream& out) const {
  return out << side() << ' ' << position();
}

bool PadCoord::readFields(std::istream& in) {
  Side s = Side::NONE;
  in >> s;
  in.clear(in.rdstate() & ~std::ios::failbit);
  setSide(s);
  int position = 0;
  if (!readCoordInteger(in, position)) return false;
  setPosition(position);
  return s != Side::NONE;
}

std::ostream& PadCoord::writeTagged(std::ostream& out) const {
  out << "PAD ";
  return writeFields(out);
}

CoordPtr PadCoord::translated(const Point& offset, bool, bool& ok) const {
  ok = false;
  if (!isSitePlace(side(), position())) return clone();
  const DieIobRecord& own = dieIobRecord(side(), position());
  if (!own.hasPair()) return clone();
  IobCoord iob(Side(own[DieIobRecord::PAIR_SIDE]), own[DieIobRecord::PAIR_POSITION]);
  CoordPtr moved = iob.translated(offset, true, ok);
  if (ok && isSitePlace(moved->side(), moved->position())) {
    const DieIobRecord& target = dieIobRecord(moved->side(), moved->position());
    if (target.hasPad())
      return CoordPtr(
          new PadCoord(Side(target[DieIobRecord::PAD_SIDE]), target[DieIobRecord::PAD_POSITION]));
  }
  ok = false;
  return clone();
}

CoordPtr PadCoord::relativeTo(const Point& origin) const {
  switch (side()) {
    case Side::BOTTOM:
    case Side::TOP: return CoordPtr(new PadCoord(side(), position() - origin.x));
    case Side::LEFT:
    case Side::RIGHT: return CoordPtr(new PadCoord(side(), position() - origin.y));
  }
  TW_FATAL();
}

}  // namespace tw
