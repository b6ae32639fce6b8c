/*
 * Turns the choice of driver at a chip-edge multiplexer into configuration bits and back.
 * selectCodeFor finds the code for a driver; setSelect spreads a code over the bit fields that a
 * constant table gives for the side and kind, and select gathers the same fields again. The bytes
 * themselves are reached through the top tile by side and position, while their addresses come
 * from the I/O block there, which computeConfig and configAddress request with siteCreate.
 */
#include "device/edgemux.h"

#include "device/die.h"
#include "device/hightile.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/specpin.h"
#include "foundation/util.h"

namespace tw {

namespace {

// One run of code bits in a chip-edge byte.
struct BitField {
  // The number of the chip-edge byte itself, not an index into EdgeLayout::bytes.
  int8_t byte;
  int8_t lowBit;
  int8_t width;
};

// Where the code of one kind of multiplexer at a side position lies: its fields take the
// code's bits from the lowest up; its own byte i is the chip-edge byte bytes[i].
struct EdgeLayout {
  int8_t fieldCount;
  BitField fields[2];
  int8_t byteCount;
  int8_t bytes[2];
};

// By side (BOTTOM, TOP, LEFT, RIGHT) and kind (levels 0-3, then the side's chain entry).
constexpr EdgeLayout kNone = {0, {}, 0, {}};
// Example: code 5 (binary 101) at BOTTOM, level 1, has its lowest bit put in byte 1, bit 3, and
// the remaining binary 10 in byte 2, bits 3-4, so bit 4 is set and bit 3 clear.
constexpr EdgeLayout kEdgeLayouts[4][5] = {
    // BOTTOM
    {{1, {{0, 3, 1}}, 1, {0}},
     {2, {{1, 3, 1}, {2, 3, 2}}, 2, {1, 2}},
     {1, {{1, 5, 3}}, 1, {1}},
     {1, {{2, 0, 3}}, 1, {2}},
     {2, {{0, 4, 2}, {1, 4, 1}}, 2, {0, 1}}},   // N_CLOCK
    // TOP
    {{1, {{0, 4, 1}}, 1, {0}},
     {2, {{1, 3, 1}, {2, 3, 2}}, 2, {1, 2}},
     {1, {{0, 1, 3}}, 1, {0}},
     {1, {{1, 5, 3}}, 1, {1}},
     {1, {{2, 0, 3}}, 1, {2}}},   // S_CLEAR
    // LEFT
    {{1, {{1, 4, 1}}, 1, {1}},
     {1, {{1, 0, 3}}, 1, {1}},
     {1, {{1, 5, 3}}, 1, {1}},
     {1, {{0, 0, 3}}, 1, {0}},
     kNone},
    // RIGHT
    {{1, {{0, 3, 1}}, 1, {0}},
     {1, {{0, 5, 3}}, 1, {0}},
     {1, {{0, 0, 3}}, 1, {0}},
     {1, {{1, 5, 3}}, 1, {1}},
     kNone},
};

// The chain entries carry an ordinary level as well, so kind 4 must override it; otherwise N_CLOCK
// at level 1 would take the fields of the NORTH multiplexer of level 1. A zero fieldCount marks a
// combination that does not exist, such as a chain entry at LEFT.
const EdgeLayout& layoutOf(const EdgeMuxCoord& coord) {
  int side = coord.side();
  if (side < Side::BOTTOM || side > Side::RIGHT) TW_FATAL();
  Direction d = coord.direction();
  int kind = coord.level();
  if (d == Direction::N_CLOCK || d == Direction::S_CLEAR) kind = 4;
  if (kind < 0 || kind > 4 || kEdgeLayouts[side][kind].fieldCount == 0) TW_FATAL();
  return kEdgeLayouts[side][kind];
}

bool isChain(Direction d) { return d == Direction::N_CLOCK || d == Direction::S_CLEAR; }

}  // namespace

PhConn* EdgeMuxCoord::makePhysical(AObject* tile) const {
  return new PhEdgeMux(level(), direction(), position(), tile);
}

// The side is not passed in but derived again from the direction, so a side set separately on the
// coordinate given to makePhysical has no effect here.
PhEdgeMux::PhEdgeMux(Level level, Direction d, int position, AObject* siteTile)
    : CoordMux(siteTile, EdgeMuxCoord::fromDirection(level, d, position)) {}

String PhEdgeMux::describe() const {
  return String::format("%s %s at %s", coord_.level().name(), coord_.direction().name().c_str(),
                        coord_.text().c_str());
}

// What enters from an I/O block depends on which of its outputs drives and on whether the
// die pairs the site with another I/O block but gives it no pad of its own; the register
// access lines arrive inverted on the levels that carry them.
bool PhEdgeMux::isInvertingFrom(PhOutput* driver) {
  // The driver is dereferenced next, so a null argument has to be replaced by inputDriver; an
  // input without a driver counts as not inverted.
  if (driver == nullptr && !inputDriver(driver)) return false;
  PhConn* source = driver->owner();
  const PhCoord& c = *source->constCoord();
  bool fromIob = c.isIob();
  // With -1 for other sources, no test for a particular output number can match.
  int n = fromIob ? source->outputIndex(driver) : -1;
  bool pairedOnly = false;
  // The die record is looked up only for a valid side and position; elsewhere pairedOnly stays
  // false.
  if (fromIob && isValidDieSide(c.side()) && isValidDiePosition(c.position())) {
    const DieIobRecord& record = dieIobRecord(c.side(), c.position());
    pairedOnly = record.hasIob() && !record.hasPad();
  }
  // This looks at the multiplexer's own position, whereas pairedOnly describes the position of the
  // driving I/O block.
  bool specialPin16 = specialPinAt(coord_.side(), coord_.position()) == 16;
  GlobalSignal signal = c.isGlobal() ? c.globalSignal() : GlobalSignal(GlobalSignal::NONE);
  bool inverted = false;
  switch (coord_.level()) {
    // The lowest level inverts by default, with output 1 of a paired-only block as the one
    // exception inside the switch; the other levels start from not inverted and name the cases
    // that invert.
    case Level::LEVEL0: inverted = !(fromIob && n == 1 && pairedOnly); break;
    case Level::LEVEL1:
      if (fromIob) inverted = n == 0 ? !pairedOnly : n == 2 ? specialPin16 : n == 3;
      break;
    case Level::LEVEL2:
      if (fromIob) inverted = n == 0 ? !pairedOnly : n == 2 && specialPin16;
      else if (c.isGlobal()) inverted = signal.isRegisterAccess();
      break;
    case Level::LEVEL3:
      if (fromIob) inverted = n == 0 ? !pairedOnly : n == 3;
      else if (c.isGlobal()) inverted = signal == GlobalSignal::GLOBAL_REGDATA;
      break;
    default: TW_FATAL();
  }
  // Placed after the switch so that it holds on every level, including level 1, which has no case
  // for global lines.
  if (signal == GlobalSignal::GLOBAL_ONE) inverted = true;
  return inverted;
}

// The code is looked up by two classes, that of the input and that of the driver as seen from the
// input, both supplied by the driver's owner. A pair without an entry gives kNoSelect and false.
bool PhEdgeMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  PhInput* input = peekInput0();
  if (input == nullptr) {
    code = kNoSelect;
    return false;
  }
  PhConn* source = driver->owner();
  int c = source->inClass(input);
  int k = source->outClass(input, driver);
  Direction d = coord_.direction();
  code = isChain(d) ? edgeClockSelectCode(d, c, k) : edgeSelectCode(coord_.level(), d, c, k);
  return code != kNoSelect;
}

// Fields are filled in table order, and shift counts the code bits already placed. Reordering the
// fields of a layout therefore changes the meaning of the code, and select must walk them in the
// same order.
void PhEdgeMux::setSelect(uint8_t code) {
  const EdgeLayout& layout = layoutOf(coord_);
  int shift = 0;
  for (int i = 0; i < layout.fieldCount; ++i) {
    const BitField& f = layout.fields[i];
    setConfigBits(f.byte, static_cast<uint8_t>(code >> shift), f.lowBit, f.lowBit + f.width - 1);
    shift += f.width;
  }
}

// The inverse of setSelect: at BOTTOM, level 1, a set bit in byte 1 gives 1, and binary 10 from
// byte 2 is shifted left by one to give 4, together 5.
uint8_t PhEdgeMux::select() {
  const EdgeLayout& layout = layoutOf(coord_);
  int code = 0, shift = 0;
  for (int i = 0; i < layout.fieldCount; ++i) {
    const BitField& f = layout.fields[i];
    code |= ((configByte(f.byte) >> f.lowBit) & ((1 << f.width) - 1)) << shift;
    shift += f.width;
  }
  return static_cast<uint8_t>(code);
}

void PhEdgeMux::markUsed(bool used) {
  const EdgeLayout& layout = layoutOf(coord_);
  for (int i = 0; i < layout.fieldCount; ++i) {
    const BitField& f = layout.fields[i];
    setUsedBits(f.byte, used, f.lowBit, f.lowBit + f.width - 1);
  }
}

// When selectCode fails, the result depends on what it left in code: the initial 0 still counts as
// success, and only kNoSelect makes the computation fail.
bool PhEdgeMux::computeConfig() {
  uint8_t code = 0;
  if (selectCode(code)) {
    setSelect(code);
    siteTile()->siteCreate(IobCoord(coord_.side(), coord_.position()));
    return true;
  }
  return code != kNoSelect;
}

void PhEdgeMux::connectFromConfig() { select(); }

int PhEdgeMux::edgeByteOf(int index) const {
  const EdgeLayout& layout = layoutOf(coord_);
  return index >= 0 && index < layout.byteCount ? layout.bytes[index] : -1;
}

// The index counts the multiplexer's own bytes and must be translated first: for S_CLEAR at TOP,
// index 0 becomes chip-edge byte 2. The byte accessors below take the chip-edge number directly,
// so the two kinds of index must not be mixed.
bool PhEdgeMux::configAddress(int index, uint32_t& address) {
  int k = edgeByteOf(index);
  if (k < 0) return false;
  PhObject* iob = siteTile()->siteCreate(IobCoord(coord_.side(), coord_.position()));
  return iob->configAddress(k, address);
}

void PhEdgeMux::setConfigByte(int index, uint8_t value) {
  siteTile()->top()->setChildByte(index, value, coord_.side(), coord_.position());
}

uint8_t PhEdgeMux::configByte(int index) {
  return siteTile()->top()->childByte(index, coord_.side(), coord_.position());
}

void PhEdgeMux::setUsedByte(int index, uint8_t value) {
  siteTile()->top()->setChildUsedByte(index, value, coord_.side(), coord_.position());
}

uint8_t PhEdgeMux::usedByte(int index) {
  return siteTile()->top()->childUsedByte(index, coord_.side(), coord_.position());
}

}  // namespace tw
