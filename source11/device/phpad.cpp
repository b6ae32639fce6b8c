/*
 * Answers questions about a pad's place, names and movement by going through the I/O block paired
 * with it. One table of die records serves both directions: indexed by a pad's place it gives the
 * block, and indexed by a block's place it gives the pad. Moving a pad therefore takes two lookups
 * with the block's move between them. A broken link is fatal in some methods and an ordinary
 * negative answer in others.
 */
#include "device/phpad.h"

#include <istream>
#include <ostream>

#include "device/die.h"
#include "design/block.h"
#include "design/spad.h"
#include "device/phiob.h"
#include "device/pkgmap.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(PadCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {

// Guards the record lookups below, because a pad coordinate may hold a place off the die, such as
// a negative position from relativeTo.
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

// Tests the range alone: a pad in range whose record names no I/O block still counts as on the
// chip, although gridPoint is fatal for it.
bool PadCoord::isOffChip() const { return !isSitePlace(a_, b_); }

bool PadCoord::equals(const PhCoord& other) const {
  return other.isPad() && other.side() == side() && other.position() == position();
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
  // The block is moved with true whatever flag the caller passed.
  CoordPtr moved = iob.translated(offset, true, ok);
  if (ok && isSitePlace(moved->side(), moved->position())) {
    const DieIobRecord& target = dieIobRecord(moved->side(), moved->position());
    if (target.hasPad())
      return CoordPtr(
          new PadCoord(Side(target[DieIobRecord::PAD_SIDE]), target[DieIobRecord::PAD_POSITION]));
  }
  // The block's move may have set ok even though the place it reached has no pad, so ok is cleared
  // again.
  ok = false;
  return clone();
}

// Subtracts the origin's component that runs along the side: with origin (5, 2), TOP 7 becomes TOP
// 2 and LEFT 7 becomes LEFT 5. The result is not range-checked and can be negative.
CoordPtr PadCoord::relativeTo(const Point& origin) const {
  switch (side()) {
    case Side::BOTTOM:
    case Side::TOP: return CoordPtr(new PadCoord(side(), position() - origin.x));
    case Side::LEFT:
    case Side::RIGHT: return CoordPtr(new PadCoord(side(), position() - origin.y));
  }
  TW_FATAL();
}

// ---- PhPad -------------------------------------------------------------------------------

namespace {

// The pad direction names of the inputs.
constexpr const char* kPadInputNames[1] = {"DTOPAD"};

}  // namespace

PhConn* PadCoord::makePhysical(AObject* tile) const { return new PhPad(tile, side(), position()); }

void PhPad::writeOutputRef(int&, std::ostream& out, PhOutput*) {
  out << "(PAD" << "OUT" << ' ';
  coord_.writeFields(out);
}

bool PhPad::selectCode(uint8_t& code) {
  code = 0;
  return false;
}

void PhPad::inputName(String& out, int i) {
  if (i < 0 || i >= inputCount()) TW_FATAL();
  out = String::format("%s at %s", kPadInputNames[i], coord_.text().c_str());
}

void PhPad::outputName(String& out, int) {
  out = String::format("OUT at %s", coord_.text().c_str());
}

// On failure index is left at -1, whereas outputIndexByName leaves 0, so only the return value
// tells whether the name matched.
bool PhPad::inputIndexByName(const char* name, int& index) {
  for (index = inputCount() - 1; index >= 0; --index)
    if (String(name) == kPadInputNames[index]) return true;
  return false;
}

bool PhPad::outputIndexByName(const char* name, int& index) {
  index = 0;
  return String(name) == "OUT";
}

SObject* PhPad::mappedObjectCreate() {
  SObject* object;
  if (mappedObject(object)) return object;
  LayoutBlock* block = layoutBlock();
  if (block == nullptr) TW_FATAL();
  object = block->createAutoNamedPad();
  // Records the new pad as this site's object, so that later calls find it instead of creating
  // another.
  setMapped(object);
  return object;
}

void PhPad::siteAfterOffset(const Point& offset, Side& side, int& position) const {
  PhIob* iob = padIob(*this);
  // Both start out invalid, so if the block's method writes nothing, the past-the-end branch is
  // taken.
  Side iobSide = Side::NONE;
  int iobPosition = -1;
  iob->siteAfterOffset(offset, iobSide, iobPosition);
  if (iobPosition < 0 || iobPosition >= Die::cellsPerSide() || !isValidDieSide(iobSide)) {
    side = coord_.side();
    position = -1;
    return;
  }
  const DieIobRecord& record = dieIobRecord(iobSide, iobPosition);
  if (!record.hasPad()) return;
  side = Side(record[DieIobRecord::PAD_SIDE]);
  position = record[DieIobRecord::PAD_POSITION];
}

// The pin is looked up at the block's place, not the pad's, and its name is discarded. A missing
// pair gives false here, not a fatal report.
bool PhPad::packagePin() const {
  if (!isSitePlace(coord_.side(), coord_.position())) return false;
  const DieIobRecord& record = dieIobRecord(coord_.side(), coord_.position());
  if (!record.hasPair()) return false;
  const String* name;
  return PackagePinMap::pinAt(Side(record[DieIobRecord::PAIR_SIDE]),
                              record[DieIobRecord::PAIR_POSITION], name);
}

}  // namespace tw
