/*
 * Models the I/O blocks along the four sides of the die: where they sit, which multiplexers feed
 * them and how their settings become configuration bits. The die's records link a block to its
 * pad, its partner and its pair. Mapping a logic block brings in the enable polarity,
 * computeConfig turns options and routing into bits, and writeConfig then sends the words that
 * hold them; connectFromConfig goes the other way, from bits to connections and polarity. Both
 * directions and markUsed share one bit table, so a change to it affects them together.
 */
#include "device/phiob.h"

#include <cstdlib>
#include <iterator>
#include <istream>
#include <ostream>

#include "design/block.h"
#include "design/phlay.h"
#include "design/primtype.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/aobject.h"
#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(IobCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

GlobalSignal IobCoord::globalSignal() const {
  GlobalSignal signal = GlobalSignal::NONE;
  specialPin().globalSignalOf(signal);
  return signal;
}

bool IobCoord::isOffChip() const {
  return a_ < 0 || a_ > 3 || b_ < 0 || b_ >= Die::cellsPerSide();
}

bool IobCoord::equals(const PhCoord& other) const {
  return other.isIob() && other.side() == side() && other.position() == position();
}

std::ostream& IobCoord::writeTagged(std::ostream& out) const {
  out << "PIOB ";
  return writeFields(out);
}

// A block slides along its own side and not across it. With 64 cells per side, position 60 on TOP
// accepts (3, 0) and reaches 63, but refuses (4, 0), which runs off the end, and (0, 1), which
// leaves the side.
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
  // The test above has ensured that one component is 0, so the other is the step, whichever side
  // this is.
  return CoordPtr(new IobCoord(side(), position() + (offset.x == 0 ? offset.y : offset.x)));
}

// The result is a distance and is not range-checked: position 3 on TOP relative to x = 10 becomes
// -7, which isOffChip would reject.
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
  // The cell at the edge beside the block. With 64 cells per side, position 5 is cell (5, 63) on
  // TOP and (63, 5) on RIGHT.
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

// Goes through the positions of one side, then starts the next side at 0. After the last block the
// side has reached NONE and the answer is false; the coordinate then names no block, and first has
// to be called before another walk.
bool IobCoord::next() {
  if (position() + 1 < Die::cellsPerSide()) {
    setPosition(position() + 1);
  } else {
    setPosition(0);
    setSide(Side(side() + 1));
  }
  return side() < Side::NONE;
}

// ---- PhIob -------------------------------------------------------------------------------------

namespace {

// The six configuration bits of an I/O block, by side.
enum IobField : int { ENABLE = 0, DELAY, PAD_B, PULL_UP, PULL_DOWN, FAST, FIELD_COUNT };

// A byte index as configByte takes it, and a bit counted from the least significant.
struct IobBit {
  int8_t byte;
  int8_t bit;
};

// Rows follow the codes of Side and columns those of IobField; reordering either enum without the
// table would mix up the bits. The enable of a TOP block is {0, 6}, which is mask 0x40 in byte 0.
constexpr IobBit kIobBits[4][FIELD_COUNT] = {
    // enable   delay     pad-B     pull-up   pull-down fast
    {{0, 1}, {0, 0}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},   // BOTTOM
    {{0, 6}, {0, 7}, {0, 5}, {2, 7}, {2, 6}, {2, 5}},   // TOP
    {{0, 3}, {1, 3}, {0, 4}, {0, 7}, {0, 6}, {0, 5}},   // LEFT
    {{1, 4}, {0, 4}, {1, 3}, {1, 0}, {1, 1}, {1, 2}},   // RIGHT
};

const IobBit& iobBit(Side side, IobField field) { return kIobBits[side.checkedValue()][field]; }

// The direction that points out of the chip at a side.
Direction outwardDirection(Side side) {
  switch (side) {
    case Side::BOTTOM: return Direction::SOUTH;
    case Side::TOP: return Direction::NORTH;
    case Side::LEFT: return Direction::WEST;
    case Side::RIGHT: return Direction::EAST;
  }
  TW_FATAL();
}

// Indexed by the input: ENTOPADA, DTOPADA, DFORPADB.
constexpr Level::Code kIobFeederLevels[] = {Level::LEVEL1, Level::LEVEL0, Level::LEVEL2};

}  // namespace

// The reverse lookup of iobFeederLevel: LEVEL2 gives the index of DFORPADB, and LEVEL3, which
// feeds no input of the block, gives -1.
int iobInputFedAtLevel(Level level) {
  for (int i = 0; i < static_cast<int>(std::size(kIobFeederLevels)); ++i)
    if (kIobFeederLevels[i] == level) return i;
  return -1;
}

// On false, level keeps the value the caller gave it.
bool iobFeederLevel(int input, Level& level) {
  if (input < 0 || input >= static_cast<int>(std::size(kIobFeederLevels))) return false;
  level = kIobFeederLevels[input];
  return true;
}

// The DFORPADB input of a LEFT block at position 5 is fed by the LEVEL2 multiplexer of cell (0, 5)
// facing WEST. The result is null for an input outside the feeder table, so it may be dereferenced
// unchecked only for the three inputs listed there.
CoordPtr iobFeederCoord(const PhCoord& iob, int input) {
  Level level = Level::LEVEL0;
  if (!iobFeederLevel(input, level)) return nullptr;
  return iob.muxCoordAt(level, outwardDirection(iob.side()));
}

namespace {

const DieIobRecord& recordOf(const PhCoord& coord) {
  return dieIobRecord(coord.side(), coord.position());
}

}  // namespace

PhIob::PhIob(AObject* topTile, Side side, int position)
    : PhObject(4, 6, topTile), coord_(side, position) {}

PhConn* IobCoord::makePhysical(AObject* tile) const { return new PhIob(tile, side(), position()); }

// Has to cover the highest byte that kIobBits names for the side: 2 for TOP, 1 for LEFT and RIGHT.
int PhIob::configByteCount() const { return side().isTopOrBottom() ? 3 : 2; }

// Null means either that nothing is mapped or that the mapped object is of another kind;
// optionSource has to tell these two apart.
const SIob* PhIob::mappedIob() const {
  SObject* object = nullptr;
  if (!mappedObject(object) || !object->isSIob()) return nullptr;
  return static_cast<const SIob*>(object);
}

// A mapped object settles the question, even when it is no SIob and the answer is null. The
// partner is asked only for an unmapped block, and only for its own mapping, so two partners
// cannot send the question back and forth.
const SIob* PhIob::optionSource() const {
  SObject* object = nullptr;
  if (mappedObject(object)) return mappedIob();
  return hasPartnerIob() ? partnerIob()->mappedIob() : nullptr;
}

// Looks at the block's own object alone, unlike the slew and pull options, which may come from the
// partner. With no SIob mapped the delay bit stays clear.
bool PhIob::lacksMidDelay() const {
  const SIob* iob = mappedIob();
  return iob == nullptr || iob->lacksMidDelay();
}

// Without an option source the block counts as slow and has neither pull-up nor pull-down, so all
// three bits come out as 0.
bool PhIob::isSlow() const {
  const SIob* iob = optionSource();
  return iob == nullptr || iob->isSlow();
}

bool PhIob::hasPullup() const {
  const SIob* iob = optionSource();
  return iob != nullptr && iob->hasPullup();
}

bool PhIob::hasPulldown() const {
  const SIob* iob = optionSource();
  return iob != nullptr && iob->hasPulldown();
}

bool PhIob::hasPartnerIob() const { return recordOf(coord_).hasIob(); }

// Requires hasPartnerIob; a record without a partner fails the check.
PhIob* PhIob::partnerIob() const {
  const DieIobRecord& r = recordOf(coord_);
  TW_CHECK(r.hasIob());
  IobCoord partner(Side(r[DieIobRecord::IOB_SIDE]), r[DieIobRecord::IOB_POSITION]);
  return static_cast<PhIob*>(siteTile()->siteCreate(partner));
}

bool PhIob::hasOwnPad() const { return recordOf(coord_).hasPad(); }

PhPad* PhIob::ownPad() const {
  const DieIobRecord& r = recordOf(coord_);
  TW_CHECK(r.hasPad());
  PadCoord pad(Side(r[DieIobRecord::PAD_SIDE]), r[DieIobRecord::PAD_POSITION]);
  return static_cast<PhPad*>(siteTile()->siteCreate(pad));
}

bool hasPadIob(const PhConn& resource) { return recordOf(*resource.constCoord()).hasPair(); }

// Reads the record's pair fields, which are separate from the partner fields of partnerIob. The
// resource needs a coordinate with a side and a position, and hasPadIob has to hold.
PhIob* padIob(const PhConn& resource) {
  const DieIobRecord& r = recordOf(*resource.constCoord());
  if (!r.hasPair()) TW_FATAL();
  IobCoord iob(Side(r[DieIobRecord::PAIR_SIDE]), r[DieIobRecord::PAIR_POSITION]);
  return static_cast<PhIob*>(resource.siteTile()->siteCreate(iob));
}

void PhIob::siteAfterOffset(const Point& offset, Side& toSide, int& toPosition) const {
  const int n = Die::cellsPerSide();
  const int p = position(), dx = offset.x, dy = offset.y;
  switch (side()) {
    case Side::BOTTOM:
    case Side::TOP: {
      bool bottom = side() == Side::BOTTOM;
      // Past an end, the move turns the corner. With n = 64, BOTTOM position 2 moved by (-5, 10)
      // gives a = -3 and so LEFT at 10 - 2 + 5 - 2 = 11. The new position is not range-checked:
      // (-3, 0) gives LEFT at -1, so the caller has to test it.
      int a = p + dx;
      if (a < 0) {
        toSide = Side::LEFT;
        toPosition = bottom ? dy - p - dx - 2 : p + dx + dy + n + 1;
      } else if (a > n - 1) {
        toSide = Side::RIGHT;
        toPosition = bottom ? p + dx + dy - n - 1 : 2 * n - p - dx + dy;
      } else {
        // More than n across the die means the opposite side at the same position: with n = 64, dy
        // = 64 stays on this side and dy = 65 changes over.
        toSide = std::abs(dy) > n ? Side(bottom ? Side::TOP : Side::BOTTOM) : side();
        toPosition = a;
      }
      return;
    }
    case Side::LEFT:
    case Side::RIGHT: {
      // The same rules with dx and dy exchanged, LEFT taking the formulas of BOTTOM and RIGHT
      // those of TOP. With n = 64, RIGHT position 60 moved by (-5, 10) gives b = 70 and so TOP at
      // 128 - 60 - 10 - 5 = 53.
      bool left = side() == Side::LEFT;
      int b = p + dy;
      if (b < 0) {
        toSide = Side::BOTTOM;
        toPosition = left ? dx - p - dy - 2 : p + dy + dx + n + 1;
      } else if (b > n - 1) {
        toSide = Side::TOP;
        toPosition = left ? p + dy + dx - n - 1 : 2 * n - p - dy + dx;
      } else {
        toSide = std::abs(dx) > n ? Side(left ? Side::RIGHT : Side::LEFT) : side();
        toPosition = b;
      }
      return;
    }
  }
  TW_FATAL();
}

// ---- PhObject ----------------------------------------------------------------------------------

String PhIob::describe() const {
  SObject* object = nullptr;
  String what = mappedObject(object) ? object->describe() : String("IOB");
  return String::format("%s at %s,%d", what.c_str(), side().name(), position());
}

void PhIob::displayName(String& out, int elementType, const char* separator) {
  hierarchicalName(out, separator);
  const SIob* iob = mappedIob();
  if (iob == nullptr) return;
  const Primitive* member = nullptr;
  // A buffer type asks for exactly that member, while Undef prefers the output buffer and falls
  // back to the input buffer. For other types, or when the member is missing, the name ends after
  // the hierarchical part.
  if (elementType == ElementType::IBUF || elementType == ElementType::OBUF) {
    member = iob->findPrimitive(ElementType(elementType));
  } else if (elementType == ElementType::Undef) {
    member = iob->findPrimitive(ElementType::OBUF);
    if (member == nullptr) member = iob->findPrimitive(ElementType::IBUF);
  }
  if (member != nullptr) out += member->name();
}

bool PhIob::copyStateFrom(const PhConn& other) {
  TW_CHECK(other.constCoord()->isIob());
  const PhIob& from = static_cast<const PhIob&>(other);
  setInstanceRef(from.instanceRef());
  enableInverted_ = static_cast<const PhIob*>(settingsSite(from))->enableInverted_;
  return true;
}

// The answer depends on the die's records, not on what is mapped: a block with a partner and no
// pad of its own does not invert DTOPADA, and DFORPADB inverts only when there is a partner. The
// enable gives false here; its polarity is held in enableInverted.
bool PhIob::invertsThrough(int input) const {
  switch (input) {
    case DTOPADA: return !(hasPartnerIob() && !hasOwnPad());
    case DFORPADB: return hasPartnerIob();
  }
  return false;
}

bool PhIob::isInvertingFrom(PhOutput* driver) {
  for (int i = 0; i < inputCount(); ++i) {
    PhInput* input = nullptr;
    if (peekInput(input, i) && input != nullptr && input->driver() == driver)
      return invertsThrough(i);
  }
  // The driver feeds no input yet, so the input it would feed is derived from its level: a LEVEL2
  // route multiplexer stands for DFORPADB.
  const PhCoord* from = driver->owner()->constCoord();
  if (from->isRouteMux()) {
    const int fed = iobInputFedAtLevel(from->level());
    if (fed >= 0) return invertsThrough(fed);
  }
  return false;
}

int PhIob::inClass(PhInput*) { return 1; }

int PhIob::outClass(PhInput*, PhOutput* output) {
  int index = -1;
  if (!findOutput(output, index)) TW_FATAL();
  switch (index) {
    case DELDATA: return 9;
    case DTOPADB: return 10;
    case ENTOPADB: return 11;
    case DATA: return 12;
  }
  // Six outputs are made but four have a class; asking for one of the others is a fatal report.
  TW_FATAL();
}

void PhIob::inputName(String& out, int i) {
  String pin(iobInputPinName(i));
  // The suffix is for display only: inputIndexByName compares the bare pin names and does not find
  // a name with it.
  if (i == ENTOPADA && enableInverted()) pin += "_B";
  out = String::format("%s at %s", pin.c_str(), coord_.text().c_str());
}

void PhIob::outputName(String& out, int i) {
  out = String::format("%s at %s", iobOutputPinName(i), coord_.text().c_str());
}

bool PhIob::inputIndexByName(const char* name, int& index) {
  for (int i = inputArraySize() - 1; i >= 0; --i) {
    if (String(iobInputPinName(i)) == name) {
      index = i;
      return true;
    }
  }
  return false;
}

bool PhIob::outputIndexByName(const char* name, int& index) {
  for (int i = outputArraySize() - 1; i >= 0; --i) {
    if (String(iobOutputPinName(i)) == name) {
      index = i;
      return true;
    }
  }
  return false;
}


SObject* PhIob::mappedObjectCreate() {
  SObject* object = nullptr;
  if (mappedObject(object)) return object;
  SIob* iob = layoutBlock()->createAutoNamedIob();
  setMapped(iob);
  return iob;
}

bool PhIob::setMapped(SObject* object) {
  PhObject::setMapped(object);
  // Mapping an SIob overwrites the polarity, including a change made by checkInversions, so
  // mapping has to come before the inversion pass.
  if (const SIob* iob = mappedIob()) setEnableInverted(iob->isEnableInverted());
  return true;
}

// ---- configuration -----------------------------------------------------------------------------

bool PhIob::computeConfig() {
  bool ok = true;
  bool enable = !enableInverted();
  // LEFT stores the enable bit in the opposite sense: an enable that is not inverted gives 0 there
  // and 1 on the other sides. connectFromConfig undoes the same flip, so the two have to change
  // together.
  if (side() == Side::LEFT) enable = !enable;
  bool padB = false;
  PhInput* forPadB = nullptr;
  if (peekInput(forPadB, DFORPADB) && forPadB != nullptr && forPadB->isDriven()) {
    TW_CHECK(forPadB->driver()->owner()->constCoord()->isTileMux());
    padB = true;
  }
  // A block without a pad needs a partner, whose bits are computed along with its own. This relies
  // on the partner having a pad, since two padless blocks naming each other would recurse without
  // end.
  if (!hasOwnPad()) {
    TW_CHECK(hasPartnerIob());
    ok = partnerIob()->computeConfig() && ok;
  }
  // In the order of IobField, because the loop pairs value f with column f of the table. An
  // unmapped BOTTOM block with an upright enable, no partner and an undriven DFORPADB sets just
  // byte 0 bit 1.
  const bool values[FIELD_COUNT] = {enable,      !lacksMidDelay(), padB,
                                    hasPullup(), hasPulldown(),    !isSlow()};
  for (int f = 0; f < FIELD_COUNT; ++f) {
    const IobBit& b = iobBit(side(), IobField(f));
    setConfigBit(b.byte, values[f] ? 1 : 0, b.bit);
  }
  return ok;
}

void PhIob::writeConfig() {
  HighTile* chip = siteTile()->top();
  for (int i = 0; i < configByteCount(); ++i) {
    uint32_t address = 0;
    configAddress(i, address);
    // Cut back to the start of the bus word. With a mask of 3, addresses 4, 5 and 6 all become 4,
    // and that word is written three times. The whole word comes from the chip's store, so
    // computeConfig has to have run before.
    address &= ~busWordMask();
    chip->writeConfigWord(address, chip->configWord(address));
  }
}

void PhIob::connectFromConfig() {
  const int p = position();
  for (int level = Level::LEVEL0; level <= Level::LEVEL3; ++level)
    muxCreate(EdgeMuxCoord(Level(level), side(), p))->connectFromConfig();
  // The entries of the clear chain (top) and the clock chain (bottom).
  if (side() == Side::TOP)
    muxCreate(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, p))
        ->connectFromConfig();
  else if (side() == Side::BOTTOM)
    muxCreate(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, p))
        ->connectFromConfig();

  const IobBit& e = iobBit(side(), ENABLE);
  const IobBit& d = iobBit(side(), PAD_B);
  bool enable = (configByte(e.byte) >> e.bit) & 1;
  bool padB = (configByte(d.byte) >> d.bit) & 1;

  // Attached without looking at a bit, since the feeder of the enable is fixed by the side and
  // position; only its polarity is configurable.
  inputAt(ENTOPADA)->attach(0, muxCreate(*iobFeederCoord(coord_, ENTOPADA))->outputAt(0));
  setEnableInverted(side() == Side::LEFT ? enable : !enable);
  // The inverse of computeConfig: the pad-B bit is set exactly when DFORPADB is driven,
  // and its one source is the level-2 multiplexer of the edge cell facing out of the chip.
  if (padB) {
    inputAt(DFORPADB)->attach(0, muxCreate(*iobFeederCoord(coord_, DFORPADB))->outputAt(0));
  } else {
    // A connection from an earlier state is removed, so that a clear bit leaves the input undriven
    // and computeConfig would produce the same bit again.
    PhInput* forPadB = nullptr;
    if (peekInput(forPadB, DFORPADB) && forPadB != nullptr) forPadB->detach();
  }
}

bool PhIob::configAddress(int byteIndex, uint32_t& address) {
  // Zeroed before the index test, so a refused index leaves 0 behind and not a stale address.
  address = 0;
  if (byteIndex < 0 || byteIndex >= configByteCount()) return false;
  const uint32_t p = static_cast<uint32_t>(position());
  const uint32_t last = static_cast<uint32_t>(maxBlockIndex());
  switch (side()) {
    case Side::BOTTOM:
    case Side::TOP:
      // The position is the column here and the row for LEFT and RIGHT, which use mode 1. Byte 2
      // of TOP position 5 has column 5, row high at the last block, row low 2 and column offset 2.
      setAddressMode(address, 2);
      setAddressColumn(address, p);
      setAddressRowHigh(address, side() == Side::BOTTOM ? 0 : last);
      setAddressRowLow(address, side() == Side::BOTTOM ? 1 : 2);
      break;
    case Side::LEFT:
    case Side::RIGHT:
      setAddressMode(address, 1);
      setAddressColumnHigh(address, side() == Side::LEFT ? 0 : last);
      setAddressColumnLow(address, side() == Side::LEFT ? 1 : 2);
      setAddressRow(address, p);
      break;
    default: TW_FATAL();
  }
  setAddressColumnOffset(address, static_cast<uint32_t>(byteIndex));
  return true;
}

// The bytes are kept by the top tile under side and position, not in this object, so whatever else
// uses the same byte sees a change at once.
uint8_t PhIob::configByte(int index) { return topBytes().childByte(index, side(), position()); }

void PhIob::setConfigByte(int index, uint8_t value) {
  topBytes().setChildByte(index, value, side(), position());
}

uint8_t PhIob::usedByte(int index) { return topBytes().childUsedByte(index, side(), position()); }

void PhIob::setUsedByte(int index, uint8_t value) {
  topBytes().setChildUsedByte(index, value, side(), position());
}

// Marks the six bits that computeConfig sets for this block, one by one, so other bits of the same
// bytes keep their marks. The partner's bits are not included.
void PhIob::markUsed(bool used) {
  for (int f = 0; f < FIELD_COUNT; ++f) {
    const IobBit& b = iobBit(side(), IobField(f));
    setUsedBit(b.byte, used, b.bit);
  }
}

PhConn* PhIob::muxCreate(const PhCoord& coord) const { return siteTile()->muxObjectCreate(coord); }

Configurable& PhIob::topBytes() const { return *siteTile()->top(); }


}  // namespace tw
