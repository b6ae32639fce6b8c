/*
 * Models the function unit of one cell: its coordinate, its two selector codes Y2 and Y3, its
 * register settings and its share of the cell's configuration bytes. Mapping an SFu looks up its
 * configuration in a table and stores the selector codes and register flags in the PhFu.
 * computeConfig later packs that state into bytes 1 and 2 of the cell, while the register value is
 * kept directly in byte 3 from the moment it is set. writeConfig then sends the words holding
 * bytes 0 to 2 to the chip, so it has to follow computeConfig.
 */
#include "device/phfu.h"

#include <istream>
#include <memory>
#include <ostream>

#include "design/block.h"
#include "design/combcfg.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "device/aobject.h"
#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "foundation/iterator.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(PfuCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

// ---- PfuCoord --------------------------------------------------------------------------------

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

// Reads only the two integers, not the "PFU" word that writeTagged puts before them. The point
// changes only when both were read.
bool PfuCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  return true;
}

// A point that would land off the die sets ok to false and gives back an unmoved copy, so ok must
// be looked at before the result is used.
CoordPtr PfuCoord::translated(const Point& offset, bool, bool& ok) const {
  Point p = point() + offset;
  ok = isOnDie(p);
  if (!ok) return clone();
  return CoordPtr(new PfuCoord(p));
}

// There is no die check here because the result is an offset and may be negative: (5,3) relative
// to (16,0) is (-11,3).
CoordPtr PfuCoord::relativeTo(const Point& origin) const {
  return CoordPtr(new PfuCoord(point() - origin));
}

// ---- the selector table ----------------------------------------------------------------------

namespace {

// What mapping a configuration gives the selectors, and what the function unit must hold
// for the configuration to make sense. A check value of -1 is not compared.
struct SelectorRow {
  uint8_t y2;
  uint8_t y3;
  // 'A' reads inputs or constants without the register, 'Q' reads the register output,
  // 'f' uses a protected register that holds a fixed value.
  char group;
  // Compared with SFu::family() as a plain number; like the four fields after it, it only serves
  // the check and never reaches the selectors.
  int8_t family;
  int8_t regValGiven;
  int8_t regProtect;
  int8_t regVal;
  int8_t regOnOut;
};

constexpr int8_t kAny = -1;

// The fixed-value forms ("f") expect a protected register holding 0, not on the output.
#define FIXED_ZERO 1, 1, 0, 0
// Like FIXED_ZERO, this fills the four fields from regValGiven to regOnOut by position, so
// reordering the struct changes the meaning of the rows.
#define NO_REGISTER_CHECK kAny, kAny, kAny, kAny

// Row c - 1 for the configurations 1..50 of CombConfig.
constexpr SelectorRow kSelectorRows[] = {
    {0, 1, 'A', 0, kAny, kAny, kAny, 0},        // Zero
    {0, 0, 'f', kAny, 1, 1, 0, 1},              // Zerof
    {2, 0, 'A', 0, kAny, kAny, kAny, 0},        // One
    {0, 0, 'f', kAny, 1, 1, 1, 1},              // Onef
    {1, 3, 'Q', kAny, NO_REGISTER_CHECK},       // Q
    {3, 2, 'Q', kAny, NO_REGISTER_CHECK},       // _Q
    {0, 1, 'A', 2, NO_REGISTER_CHECK},          // AxorB
    {3, 3, 'Q', 3, NO_REGISTER_CHECK},          // AxorQ
    {2, 0, 'A', 2, NO_REGISTER_CHECK},          // AxnorB
    {1, 2, 'Q', 3, NO_REGISTER_CHECK},          // AxnorQ
    {2, 1, 'A', 1, NO_REGISTER_CHECK},          // A
    {3, 3, 'f', 3, FIXED_ZERO},                 // Af
    {0, 0, 'A', 1, NO_REGISTER_CHECK},          // _A
    {1, 2, 'f', 3, FIXED_ZERO},                 // _Af
    {2, 1, 'A', 4, NO_REGISTER_CHECK},          // AorB
    {2, 0, 'A', 4, NO_REGISTER_CHECK},          // Aor_B
    {2, 0, 'A', 5, NO_REGISTER_CHECK},          // _AorB
    {0, 0, 'A', 5, NO_REGISTER_CHECK},          // _Aor_B
    {2, 3, 'Q', 6, NO_REGISTER_CHECK},          // AorQ
    {2, 2, 'Q', 6, NO_REGISTER_CHECK},          // Aor_Q
    {1, 0, 'Q', 7, NO_REGISTER_CHECK},          // _AorQ
    {3, 0, 'Q', 7, NO_REGISTER_CHECK},          // _Aor_Q
    {3, 1, 'f', 8, FIXED_ZERO},                 // AorBf
    {3, 0, 'f', 8, FIXED_ZERO},                 // Aor_Bf
    {2, 2, 'f', 9, FIXED_ZERO},                 // _AorBf
    {0, 2, 'f', 9, FIXED_ZERO},                 // _Aor_Bf
    {2, 1, 'A', 5, NO_REGISTER_CHECK},          // AandB
    {0, 1, 'A', 5, NO_REGISTER_CHECK},          // Aand_B
    {0, 1, 'A', 4, NO_REGISTER_CHECK},          // _AandB
    {0, 0, 'A', 4, NO_REGISTER_CHECK},          // _Aand_B
    {1, 1, 'Q', 7, NO_REGISTER_CHECK},          // AandQ
    {3, 1, 'Q', 7, NO_REGISTER_CHECK},          // Aand_Q
    {0, 3, 'Q', 6, NO_REGISTER_CHECK},          // _AandQ
    {0, 2, 'Q', 6, NO_REGISTER_CHECK},          // _Aand_Q
    {2, 3, 'f', 9, FIXED_ZERO},                 // AandBf
    {0, 3, 'f', 9, FIXED_ZERO},                 // Aand_Bf
    {1, 1, 'f', 8, FIXED_ZERO},                 // _AandBf
    {1, 0, 'f', 8, FIXED_ZERO},                 // _Aand_Bf
    {2, 1, 'A', 10, NO_REGISTER_CHECK},         // AmuxB
    {2, 0, 'A', 10, NO_REGISTER_CHECK},         // Amux_B
    {0, 1, 'A', 10, NO_REGISTER_CHECK},         // _AmuxB
    {0, 0, 'A', 10, NO_REGISTER_CHECK},         // _Amux_B
    {2, 3, 'Q', 11, NO_REGISTER_CHECK},         // AmuxQ
    {2, 2, 'Q', 11, NO_REGISTER_CHECK},         // Amux_Q
    {0, 3, 'Q', 11, NO_REGISTER_CHECK},         // _AmuxQ
    {0, 2, 'Q', 11, NO_REGISTER_CHECK},         // _Amux_Q
    {1, 1, 'Q', 12, NO_REGISTER_CHECK},         // QmuxA
    {1, 0, 'Q', 12, NO_REGISTER_CHECK},         // Qmux_A
    {3, 1, 'Q', 12, NO_REGISTER_CHECK},         // _QmuxA
    {3, 0, 'Q', 12, NO_REGISTER_CHECK},         // _Qmux_A
};

#undef FIXED_ZERO
#undef NO_REGISTER_CHECK

// selectorRow indexes the table by configuration without looking at its length, so a configuration
// added to the range needs its row here, in enumerator order.
static_assert(sizeof(kSelectorRows) / sizeof(kSelectorRows[0]) == CombConfig::InvQmuxInvA,
              "one row for every configuration from Zero to _Qmux_A");

// Null for a configuration that the two selectors cannot express.
const SelectorRow* selectorRow(int config) {
  if (config < CombConfig::Zero || config > CombConfig::InvQmuxInvA) return nullptr;
  return &kSelectorRows[config - CombConfig::Zero];
}

// The booleans passed as actual arrive as 0 or 1, which is why the rows write their expectations
// as 0 and 1.
bool fits(int8_t expected, int actual) { return expected == kAny || expected == actual; }

// A REGVAL that is not given counts as 0.
bool passesCheck(const SelectorRow& row, const SFu& unit, bool regValGiven, uint8_t regVal) {
  return (row.family == kAny || fits(row.family, unit.family())) &&
         fits(row.regValGiven, regValGiven) && fits(row.regProtect, unit.isRegisterProtected()) &&
         fits(row.regVal, regVal) && fits(row.regOnOut, unit.isRegisterOnOutput());
}

// A selector about to change must hold a code.
void checkSelector(uint8_t code) { TW_CHECK(code <= 3); }

// The code of one selector as the other selector reads it once X2 and X3 exchange roles.
constexpr uint8_t kY3AsY2[4] = {0, 2, 3, 1};
// The two tables are inverses, so exchanging twice restores the codes: Y3 code 1 becomes Y2 code
// 2, and Y2 code 2 becomes Y3 code 1 again.
constexpr uint8_t kY2AsY3[4] = {0, 3, 1, 2};

}  // namespace

// ---- PhFu --------------------------------------------------------------------------------------

PhFu::PhFu(AObject* cellTile, SObject* mapped)
    : PhObject(5, 1, cellTile), coord_(cellTile->asLowTile()->origin()) {
  PhObject::map(mapped, nullptr);
}

PhConn* PfuCoord::makePhysical(AObject* tile) const { return new PhFu(tile, nullptr); }

// An entry without a coordinate gives a default Point, so a caller that must tell the cases apart
// has to test entry.coord itself.
Point heldCoordPoint(const PlacementEntry& entry) {
  return entry.coord != nullptr ? entry.coord->point() : Point();
}

// The value lives in byte 3 of the cell, not in this object; it means something only while
// hasRegisterValue() holds.
uint8_t PhFu::registerValue() { return configByte(3); }

// Raises the flag as well, so flag and byte cannot disagree after a value is set.
void PhFu::setRegisterValue(uint8_t value) {
  setHasRegisterValue(true);
  setConfigByte(3, value);
}

// A selector that was not set reads as 0; the result is true only when both were set, which tells
// a real 0 from a missing one.
bool PhFu::selectors(uint8_t& y2, uint8_t& y3) const {
  y2 = hasY2Select() ? y2Select() : 0;
  y3 = hasY3Select() ? y3Select() : 0;
  return hasY2Select() && hasY3Select();
}

// Exchanges codes 0 and 2, the only Y2 codes in the table's 'A' rows, and leaves 1 and 3 as they
// are.
void PhFu::toggleY2Select() {
  uint8_t code = y2Select();
  checkSelector(code);
  if (code == 0 || code == 2) setY2Select(code ^ 2);
}

// The counterpart for Y3: codes 0 and 1 change places, 2 and 3 stay.
void PhFu::toggleY3Select() {
  uint8_t code = y3Select();
  checkSelector(code);
  if (code == 0 || code == 1) setY3Select(code ^ 1);
}

// Complements the function of the cell. Every code changes here, unlike in the single toggles: A
// with (2,1) becomes _A with (0,0), and Q with (1,3) becomes _Q with (3,2).
void PhFu::toggleSelectors() {
  checkSelector(y2Select());
  checkSelector(y3Select());
  setY2Select(y2Select() ^ 2);
  setY3Select(y3Select() ^ 1);
}

// Both old codes are read first because each new code comes from the other selector: (2,0) becomes
// (0,1). Only the codes move; the nets on X2 and X3 must be exchanged separately.
void PhFu::swapSelectors() {
  uint8_t y2 = y2Select(), y3 = y3Select();
  checkSelector(y2);
  checkSelector(y3);
  setY2Select(kY3AsY2[y3]);
  setY3Select(kY2AsY3[y2]);
}

// ---- mapping -----------------------------------------------------------------------------------

bool PhFu::setFromFunctionUnit(const SFu& unit) {
  Layout* owner = layout();
  String context = owner != nullptr ? owner->describe() : String();
  const SelectorRow* row = selectorRow(unit.configuration());
  if (row == nullptr) {
    // Without a row there is nothing to store, so the unit keeps its earlier settings and the
    // caller gets false.
    reportMessage(Severity::Error, MessageModule::Reader, context, kMsgMuxSettingsMismatch,
                  describe());
    return false;
  }
  uint8_t regVal = 0;
  bool regValGiven = unit.regVal(regVal);
  // A failed check is only a warning: the settings are still taken from the row and the unit, and
  // the result is still true.
  if (!passesCheck(*row, unit, regValGiven, regVal))
    reportMessage(Severity::Warning, MessageModule::Reader, context, kMsgMuxSettingsMismatch,
                  describe());

  // The codes must be stored before the toggle at the end, which works on the stored ones. AxorB
  // stores (0,1); with an unprotected register on the output it ends as (2,0).
  setY2Select(row->y2);
  setY3Select(row->y3);
  setRegisterProtect(unit.isRegisterProtected());
  setRegisterOnOutput(unit.isRegisterOnOutput());
  setRegisterPresent(unit.registerPresent());
  // With no value given only the flag is cleared; byte 3 is not written here.
  setHasRegisterValue(regValGiven);
  if (regValGiven) setRegisterValue(regVal);
  // The table gives the selectors of the combinational result; with the register on the
  // output that result reaches F through the register's inverting path.
  if (row->group != 'f' && unit.isRegisterOnOutput() && !unit.isRegisterProtected())
    toggleSelectors();
  return true;
}

// Takes register protection and initial value from the instances on the path to this cell first,
// then from the mapped object for whatever is still open. Without a layout or a path nothing
// changes.
void PhFu::applyConstraints() {
  Layout* owner = layout();
  PtrList path;
  if (owner == nullptr || !owner->instancePathAt(coord_, path)) return;
  bool protectFound = false, initFound = false;
  // Keeps the first constraint of each kind and ignores later ones, so the order of the calls is
  // the order of precedence.
  auto take = [&](const Constraint* c) {
    if (c == nullptr) return;
    if (!protectFound && c->kindCode() == ConstraintType::PROTECT) {
      setRegisterProtect(true);
      protectFound = true;
    } else if (!initFound && c->kindCode() == ConstraintType::INIT) {
      const int* value = c->value();
      // An INIT without a value counts as 0, and a larger value is cut to its low eight bits.
      setRegisterValue(static_cast<uint8_t>(value != nullptr ? *value : 0));
      initFound = true;
    }
  };
  // The innermost instance that says something decides.
  for (ListNode* node = path.tailNode(); node != nullptr; node = node->prev) {
    const Instance* instance = static_cast<InstanceRef*>(node->item)->instance();
    if (!protectFound) take(instance->findOwnConstraint(ConstraintType::PROTECT, nullptr, nullptr));
    if (!initFound) take(instance->findOwnConstraint(ConstraintType::INIT, nullptr, nullptr));
  }
  SObject* object = nullptr;
  if (protectFound && initFound) return;
  if (!mappedObject(object)) return;
  PtrList constraints;
  object->collectConstraints(constraints);
  for (ListNode* node = constraints.headNode(); node != nullptr; node = node->next) {
    take(static_cast<const Constraint*>(node->item));
    if (protectFound && initFound) break;
  }
}

// Gives each undriven input multiplexer of the cell a driver and leaves driven ones alone. The
// unit's own input is joined to its multiplexer only if it had no driver.
void PhFu::tieInputMuxes() {
  PhConn* mux[3];
  PhInput* muxInput[3];
  bool ownUndriven[3];
  bool allDriven = true;
  PhOutput* source = nullptr;
  for (int i = 0; i < 3; ++i) {
    mux[i] = muxCreate(PfuMuxCoord(point(), i));
    muxInput[i] = mux[i]->inputAt(0);
    PhInput* own = nullptr;
    // Recorded before anything is attached; an input that peekInput does not find counts as
    // undriven.
    ownUndriven[i] = !peekInput(own, i) || own == nullptr || !own->isDriven();
    if (muxInput[i]->isDriven()) {
      if (source == nullptr) source = muxInput[i]->driver();
    } else {
      allDriven = false;
    }
  }
  // With all three multiplexers driven the unit's own inputs are not touched either, even undriven
  // ones.
  if (allDriven) return;
  // A driver already feeding one of the multiplexers is shared, so no further wire is taken: if
  // only X1's is driven, by W, those of X2 and X3 get W too.
  if (source == nullptr) source = neighbourWireSource();
  for (int i = 0; i < 3; ++i) {
    if (muxInput[i]->isDriven()) continue;
    muxInput[i]->attachDriver(source);
    if (ownUndriven[i]) inputAt(i)->attachDriver(mux[i]->outputAt(0));
  }
}

// Picks the first of the four arriving wires that nothing uses yet; if all are in use, the one
// from the north is shared.
PhOutput* PhFu::neighbourWireSource() const {
  const int n = Die::cellsPerSide();
  const int x = point().x, y = point().y;
  const Level l0 = Level::LEVEL0;
  // The wires that arrive from the four neighbours, north, south, west and east, each named
  // by the multiplexer that drives it: at the chip's edge an edge multiplexer, at the far
  // end of the neighbour's 4-cell block its output multiplexer, elsewhere its level-0
  // routing multiplexer.
  struct Neighbour {
    bool atChipEdge;
    Direction facing;
    int edgePosition;
    Point cell;
    bool atBlockEnd;
  };
  // For cell (5,3) inside the die the north neighbour is (5,4), and 4 % 4 == 0 puts it at the end
  // of its block, so its output multiplexer is named. The south neighbour (5,2) has 2 % 4 != 3 and
  // gives its level-0 routing multiplexer.
  const Neighbour neighbours[4] = {
      {y == n - 1, Direction::SOUTH, x, Point(x, y + 1), (y + 1) % 4 == 0},
      {y == 0, Direction::NORTH, x, Point(x, y - 1), (y - 1) % 4 == 3},
      {x == 0, Direction::EAST, y, Point(x - 1, y), (x - 1) % 4 == 3},
      {x == n - 1, Direction::WEST, y, Point(x + 1, y), (x + 1) % 4 == 0},
  };
  PhOutput* first = nullptr;
  for (const Neighbour& nb : neighbours) {
    PhConn* mux;
    // Tested first because at the chip edge the neighbour's point lies off the die, such as (x,-1)
    // for y == 0, and must not be used.
    if (nb.atChipEdge)
      mux = muxCreate(EdgeMuxCoord::fromDirection(l0, nb.facing, nb.edgePosition));
    else if (nb.atBlockEnd)
      mux = muxCreate(OutMuxCoord(nb.cell, nb.facing));
    else
      mux = muxCreate(RouteMuxCoord(nb.cell, l0, nb.facing));
    PhOutput* out = mux->outputAt(0);
    if (out->useCount() == 0) return out;
    if (first == nullptr) first = out;
  }
  return first;
}

// ---- PhObject ----------------------------------------------------------------------------------

String PhFu::describe() const { return String::format("PFU(%d,%d)", point().x, point().y); }

bool PhFu::copyStateFrom(const PhConn& other) {
  // Guards the cast below, which is valid only for another function unit.
  TW_CHECK(other.constCoord()->isPfu());
  const PhFu& from = static_cast<const PhFu&>(other);
  setInstanceRef(from.instanceRef());
  // The instance comes from the other unit itself, but the settings from the site that
  // settingsSite names for it, which may be a different one.
  PhFu* holder = static_cast<PhFu*>(settingsSite(from));
  selectors_ = holder->selectors_;
  const uint32_t copied =
      kRegisterProtect | kRegisterOnOutput | kRegisterPresent | kHasRegisterValue;
  // Replaces just the four register flags and keeps the other bits of this unit.
  flags_ = (flags_ & ~copied) | (holder->flags_ & copied);
  // The value sits in the cell's byte 3 and does not travel with the flags, so it is copied apart,
  // and only if the flag just copied says there is one.
  if (hasRegisterValue()) setRegisterValue(holder->registerValue());
  return true;
}

// Refused while the register is on the output. Otherwise the selectors are complemented and the
// mark flipped together, so a second call restores both.
bool PhFu::invertOutput() {
  if (registerOnOutput()) return false;
  toggleSelectors();
  setOutputInverted(!outputInverted());
  return true;
}

bool PhFu::selectCode(uint8_t&) { TW_FATAL(); }

int PhFu::inClass(PhInput*) { return 0; }

int PhFu::outClass(PhInput*, PhOutput*) { return 4; }

void PhFu::inputName(String& out, int i) {
  out = String::format("%s at %s", sfuInputName(i).c_str(), point().text().c_str());
}

void PhFu::outputName(String& out, int) {
  out = String::format("F output at %s", point().text().c_str());
}

// Leaves index untouched when no input has the name.
bool PhFu::inputIndexByName(const char* name, int& index) {
  for (int i = inputCount() - 1; i >= 0; --i) {
    if (sfuInputName(i) == name) {
      index = i;
      return true;
    }
  }
  return false;
}

bool PhFu::outputIndexByName(const char* name, int& index) {
  for (int i = outputCount() - 1; i >= 0; --i) {
    // The String is made so that the characters are compared, not two pointers.
    if (String(SObject::defaultOutputName(i)) == name) {
      index = i;
      return true;
    }
  }
  return false;
}


// Returns the object already mapped, or makes a function unit in the layout's block and places it
// here; in that second case the site needs a layout.
SObject* PhFu::mappedObjectCreate() {
  SObject* object = nullptr;
  if (mappedObject(object)) return object;
  SFu* unit = layoutBlock()->createAutoNamedFunctionUnit();
  // A new unit has no configuration yet: there are no settings to derive from it.
  PhObject::setMapped(unit);
  layout()->setPlacement(unit, this);
  return unit;
}

void PhFu::displayName(String& out, int elementType, const char* separator) {
  hierarchicalName(out, separator);
  SObject* object = nullptr;
  if (!mappedObject(object) || !object->isSFu()) return;
  const SFu* unit = static_cast<const SFu*>(object);
  const Primitive* member = unit->findRegister();
  // The register names the site if there is one. The logic primitive stands in for it only when
  // the caller did not ask for a register; with neither, the hierarchical name stays alone.
  if (member == nullptr && elementType != ElementType::REG)
    member = unit->findLogicPrimitive(nullptr);
  if (member != nullptr) out += member->name();
}

// False means the configuration has no selector row, yet the object is mapped by then. Mapping
// null or something other than an SFu leaves the selectors as they were.
bool PhFu::setMapped(SObject* object) {
  PhObject::setMapped(object);
  if (object == nullptr || !object->isSFu()) return true;
  return setFromFunctionUnit(*static_cast<const SFu*>(object));
}

// ---- configuration -----------------------------------------------------------------------------

bool PhFu::computeConfig() {
  // The calls below stand before "&& ok", so every multiplexer is computed even after one has
  // failed.
  bool ok = true;
  std::unique_ptr<Iterator> muxes = cellMuxIterator();
  for (Thing* item = muxes->first(); item != nullptr; item = muxes->next()) {
    PhConn* mux = static_cast<PhConn*>(item);
    const PhCoord* c = mux->constCoord();
    if (c->isRouteMux() && (c->level() == Level::LEVEL0 || c->isFarMux()))
      ok = mux->computeConfig() && ok;
  }
  // The walk is ended before muxCreate can add multiplexers to the cell.
  muxes.reset();
  for (int i = 0; i < 3; ++i) ok = muxCreate(PfuMuxCoord(point(), i))->computeConfig() && ok;

  // Stored inverted: bit 7 of byte 1 is 1 when the register is not on the output.
  setConfigBit(1, registerOnOutput() ? 0 : 1, 7);
  PhInput* magicInput = nullptr;
  if (muxCreate(MagicMuxCoord(point()))->peekInput(magicInput, 0) && magicInput != nullptr &&
      magicInput->isDriven()) {
    const PhCoord* from = magicInput->driver()->owner()->constCoord();
    // Tells which input multiplexer drives the magic multiplexer: 1 for X2, 0 for another source.
    // With no driver the bit keeps its old value.
    setConfigBit(2, from->isPfuMux() && from->inputIndex() == X2 ? 1 : 0, 7);
  }
  // The result is ignored on purpose of the 0 default: unset selectors go into byte 2 as 0, Y2 in
  // bits 4 to 5 and Y3 in bits 2 to 3.
  uint8_t y2 = 0, y3 = 0;
  selectors(y2, y3);
  setConfigBit(2, registerProtect() ? 1 : 0, 6);
  setConfigBits(2, y2, 4, 5);
  setConfigBits(2, y3, 2, 3);
  return ok;
}

void PhFu::writeConfig() {
  HighTile* chip = siteTile()->top();
  for (int i = 0; i < 3; ++i) {
    uint32_t address = 0;
    configAddress(i, address);
    // The bus takes whole words, so the byte address is rounded down to its word. Bytes that share
    // a word cause it to be written again with the same content.
    address &= ~busWordMask();
    chip->writeConfigWord(address, chip->configWord(address));
  }
}

void PhFu::connectFromConfig() {
  for (int i = 0; i < 3; ++i)
    inputAt(i)->attach(0, muxCreate(PfuMuxCoord(point(), i))->outputAt(0));
}

// An index outside 0 to 3 returns false but still fills in the address, that of byte 0, so the
// result must be checked before the address is used.
bool PhFu::configAddress(int byteIndex, uint32_t& address) {
  bool exists = byteIndex >= 0 && byteIndex <= 3;
  address = 0;
  setAddressMode(address, 0);
  setAddressColumn(address, static_cast<uint32_t>(point().x));
  setAddressColumnOffset(address, exists ? static_cast<uint32_t>(byteIndex) : 0u);
  setAddressRow(address, static_cast<uint32_t>(point().y));
  return exists;
}

uint8_t PhFu::configByte(int index) { return cell().configByte(index); }
void PhFu::setConfigByte(int index, uint8_t value) { cell().setConfigByte(index, value); }
uint8_t PhFu::usedByte(int index) { return cell().usedByte(index); }
void PhFu::setUsedByte(int index, uint8_t value) { cell().setUsedByte(index, value); }

// Marks the same bits that computeConfig sets itself, bit 7 of byte 1 and bits 2 to 7 of byte 2;
// the register value in byte 3 is not marked.
void PhFu::markUsed(bool used) {
  setUsedBit(1, used, 7);
  setUsedBits(2, used, 2, 7);
}

// ---- the cell tile -----------------------------------------------------------------------------

Configurable& PhFu::cell() const { return *siteTile()->asLowTile(); }

std::unique_ptr<Iterator> PhFu::cellMuxIterator() const {
  return siteTile()->asLowTile()->completeMuxIterator();
}

PhConn* PhFu::muxCreate(const PhCoord& coord) const { return siteTile()->muxObjectCreate(coord); }

}  // namespace tw
