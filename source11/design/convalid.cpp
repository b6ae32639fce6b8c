// Whether a typed constraint may join its block's chain: the base check shared by every
// class (valid enumerations, an owner, and the owner being the block's own object of its
// name), then one table row per kind and class on the owner's kind and the value's range on
// the current die.

#include "design/block.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/specpin.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The cells per side of the current die.
int cellCount() { return Die::cellsPerSide(); }

// Both bounds are inclusive, so callers pass the last index (n - 1) for positions and n itself for
// sizes.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// Wire lengths a route may be aligned to or bounded by (0: no restriction).
bool isAlignment(int value) { return value == 0 || value == 1 || value == 4 || value == 16; }

bool isEdgeOnDie(Side side, int index) {
  // Relies on BOTTOM to RIGHT being one unbroken run in the Side enumeration; a side outside it is
  // refused before the index is looked at.
  return side.value() >= Side::BOTTOM && side.value() <= Side::RIGHT &&
         inRange(index, 0, cellCount() - 1);
}

}  // namespace

// Reports the constraint as not applied and returns false, so a check can end in "ok ||
// refuse(block)": the report is made only when ok is false. A null block gives an empty
// description.
bool Constraint::refuse(const Block* block) const {
  reportNotApplied(block != nullptr ? block->describe() : String());
  return false;
}

// The isValidFor checks start here and return a plain false when it fails, because the refusal has
// already been reported. Once it passes, the block and owner_ are known to be non-null, which the
// later casts and lookups depend on.
bool Constraint::isValidOwner(Block* block) const {
  if (!ownerKind().isValid() || !kind().isValid() || !originator().isValid() ||
      !gravity().isValid() || owner_ == nullptr || block == nullptr)
    return refuse(block);
  const String& name = owner_->name();
  const ConstrainedThing* found = nullptr;
  switch (ownerKind_) {
    // A layout owner is accepted without a lookup, so the identity test below does not cover it.
    case NamedType::LAYOUT: return true;
    case NamedType::PORT: found = block->findPort(name); break;
    case NamedType::IOB: found = block->findIob(name); break;
    case NamedType::INSTANCE: found = block->findInstance(name); break;
    case NamedType::PRIM: found = block->findPrimitive(name); break;
    case NamedType::PAD: found = block->findPad(name); break;
    case NamedType::FUNUNIT: found = block->findFunctionUnit(name); break;
    case NamedType::NET: found = block->findNet(name); break;
    // The name plays no part here: the owner must be this very block.
    case NamedType::BLOCK: found = block; break;
    // An owner kind without a lookup leaves found null, which cannot equal the non-null owner_, so
    // it is refused below.
    default: break;
  }
  // Compares identity, not names. A constraint still pointing at a same-named object of an earlier
  // block fails here, which is why carryOver in design.cpp clones onto the new block's object
  // first.
  if (found != owner_) return refuse(block);
  return true;
}

bool Constraint::isValidFor(Block* block) { return isValidOwner(block); }

// A flag is judged by its kind and owner alone; a kind not listed leaves ok false and is refused.
bool FlagConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::RTDEFER:
    case ConstraintType::RTTOP: ok = isOnNet() || isOnBlock(); break;
    case ConstraintType::PROTECT: ok = isOnInstance() || isOnRegister(); break;
    case ConstraintType::CMOS:
    case ConstraintType::TTL: ok = isOnBlock(); break;
    case ConstraintType::NODELAY:
    case ConstraintType::MIDDELAY: ok = isOnIbuf(); break;
    case ConstraintType::FAST: ok = isOnObuf(); break;
    case ConstraintType::PRESERVE:
      ok = isOnLogicPrimitive() || isOnFlattenedInstance(block);
      break;
    case ConstraintType::RECONFIG: ok = isOnGatePrimitive(); break;
    default: break;
  }
  return ok || refuse(block);
}

bool IntConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::BBOX:
      // In this class BBOX holds an aspect code; the form with two dimensions is checked by
      // PairConstraint.
      ok = (isOnBlock() || isOnLayout() || isOnInstance()) && AspectType(value_).isValid();
      break;
    case ConstraintType::GLOBAL: ok = isOnNet() && GlobalSignal(value_).isSignal(); break;
    // The helper's own failures return a plain false; the report comes once, from the refuse at
    // the end.
    case ConstraintType::CSIGNAL: ok = isValidCSignal(block); break;
    case ConstraintType::TFORM: ok = isOnInstance(); break;
    default: break;
  }
  return ok || refuse(block);
}

// A clock-buffer primitive tied to one of the device's special pins: the pin must exist on
// the die and suit the buffer's direction.
bool IntConstraint::isValidCSignal(Block* block) const {
  Design* design = block->design();
  // Must come before the pin tests, which depend on the current die. This may look up and load the
  // part, or ask for one, so the check can change the design's part state.
  if (design == nullptr || !design->ensurePart()) return false;
  if (!isOnCbuf()) return false;
  SpecialPin pin(value_);
  if (!pin.isValid() || pin.dieSide().value() >= Side::NONE) return false;
  const auto* cbuf = static_cast<const Primitive*>(owner());
  bool hasInput = cbuf->firstInputNet() != nullptr;
  bool hasOutput = cbuf->firstOutputNet() != nullptr;
  if (pin.isGlobalPin()) return false;
  // The direction tests look at which nets are connected. A buffer with both an input and an
  // output net fails for enable pins, kinds 2 and 3 (input present) and for kinds 1 and 4 (output
  // present).
  if (pin.isEnablePin() && hasInput) return false;
  if ((pin.isKind2() || pin.isKind3()) && hasInput) return false;
  if (pin.isKind1or4() && hasOutput) return false;
  return true;
}

bool SignalConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  // The order matters: isOnCbuf precedes the owner's cast to Primitive, and the null and PRIM
  // tests precede the cast of signalObject_.
  bool ok = kind() == ConstraintType::RSIGNAL && isOnCbuf() &&
            static_cast<const Primitive*>(owner())->firstOutputNet() != nullptr &&
            signalObject_ != nullptr && signalObjectKind_ == NamedType::PRIM &&
            static_cast<const Primitive*>(signalObject_)->elementType() == ElementType::REG &&
            GlobalSignal(value_).isRegisterAccess();
  return ok || refuse(block);
}

bool PairConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  int n = cellCount();
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::BBOX:
      // A size may span the whole die, while an RLOC position must name a cell. With 10 cells per
      // side, 10 passes here but is refused for RLOC, whose highest value is 9.
      ok = (isOnInstance() || isOnBlock() || isOnLayout()) && inRange(pair_.x, 0, n) &&
           inRange(pair_.y, 0, n);
      break;
    case ConstraintType::RLOC:
      ok = (isOnInstance() || isOnLogicPrimitive()) && inRange(pair_.x, 0, n - 1) &&
           inRange(pair_.y, 0, n - 1);
      break;
    case ConstraintType::ALIGN:
      // The two directions are judged separately: 4 with 0 passes, 4 with 8 does not.
      ok = (isOnInstance() || isOnBlock()) && isAlignment(pair_.x) && isAlignment(pair_.y);
      break;
    case ConstraintType::RTMAX:
      ok = isOnBlock() && isAlignment(pair_.x) && isAlignment(pair_.y);
      break;
    default: break;   // a LOC pair among them
  }
  return ok || refuse(block);
}

bool EdgeConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::RLOC: ok = isOnIoBuffer() || isOnPad() || isOnPort(); break;
    case ConstraintType::LOC: ok = isOnIoBuffer() || isOnPad(); break;
    case ConstraintType::RESERVE: ok = isOnBlock() || isOnLayout(); break;
    default: break;
  }
  // The edge test applies to all three kinds and runs only when the owner already suits.
  ok = ok && isEdgeOnDie(side_, index_);
  return ok || refuse(block);
}

bool BoxConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  // Corners are cell indexes counted from 0: with 10 cells per side each coordinate must lie in 0
  // to 9.
  int last = cellCount() - 1;
  bool ok = kind() == ConstraintType::RESERVE && (isOnBlock() || isOnLayout()) &&
            inRange(box_.x1, 0, last) && inRange(box_.y1, 0, last) &&
            inRange(box_.x2, 0, last) && inRange(box_.y2, 0, last);
  return ok || refuse(block);
}

bool StringConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::LOC: ok = isOnIoBuffer() || isOnPad(); break;
    case ConstraintType::PART: {
      // The part is chosen even when the owner is wrong.
      String name = text_;
      // Only the local copy is upper-cased; text_ keeps its spelling.
      name.toUpper();
      bool found = findPart(name);
      // A new name is reported and marks the design modified and its part confirmed. An unknown
      // part leaves the design's part as it was.
      if (found && block->design() != nullptr) block->design()->setPart(name);
      ok = isOnBlock() && found;
      break;
    }
    case ConstraintType::REGNAME: ok = isOnInstance() || isOnRegister(); break;
    case ConstraintType::FASTPIN:
      if (isOnLogicPrimitive()) {
        const Net* net = block->findNet(text_);
        // The net must exist in this block and also feed one of the primitive's inputs.
        ok = net != nullptr && static_cast<const Primitive*>(owner())->hasInputNet(net);
      }
      break;
    case ConstraintType::GROUP: ok = isOnInstance() || isOnLogicPrimitive(); break;
    case ConstraintType::MAPGROUP:
      ok = isOnLogicPrimitive() || isOnFlattenedInstance(block);
      break;
    case ConstraintType::OVERLAP:
      ok = (isOnBlock() || isOnInstance()) && (text_ == "YES" || text_ == "NO");
      break;
    default: break;
  }
  return ok || refuse(block);
}

bool ValueConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  int n = cellCount();
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::W:
      ok = isOnNet() && inRange(value_, 1, 99);
      if (ok) {
        // A narrow route (below the default 10) always wins; a wider one only widens.
        auto* net = static_cast<Net*>(owner());
        // The check itself changes the net. With a weight of 20, a value of 5 sets 5, 15 leaves 20
        // and 25 sets 25. Repeating the same value at once changes nothing more.
        if (value_ < 10 || value_ > net->weight()) net->setWeight(value_);
      }
      break;
    case ConstraintType::REGBIT:
      ok = (isOnInstance() || isOnRegister()) && inRange(value_, 0, 31);
      break;
    case ConstraintType::INIT:
      ok = (isOnInstance() || isOnRegister()) && (value_ == 0 || value_ == 1);
      break;
    case ConstraintType::ADDRESS: {
      auto address = static_cast<std::uint32_t>(value_);
      // The address must be a cell register address before its column and row are decoded and held
      // against the die, each in 0 to n - 1.
      ok = (isOnInstance() || isOnRegister()) && isCellRegisterAddress(address) &&
           inRange(static_cast<int>(addressColumnOf(address)), 0, n - 1) &&
           inRange(static_cast<int>(addressRowOf(address)), 0, n - 1);
      break;
    }
    default: break;
  }
  return ok || refuse(block);
}

bool ListConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  bool ok = false;
  switch (kind().value()) {
    case ConstraintType::ROUTE: ok = isOnNet(); break;
    case ConstraintType::RESERVE: ok = isOnBlock() || isOnLayout(); break;
    default: break;
  }
  TypedListIterator<Constraint> it(entries_);
  // The loop does not stop at the first bad entry, so each one gets its own check and report. One
  // failure refuses the whole list; an empty list rests on its kind and owner alone.
  for (Constraint* e = it.first(); e != nullptr; e = it.next())
    if (!e->isValidFor(block)) ok = false;
  return ok || refuse(block);
}

bool ListEntryConstraint::isValidFor(Block* block) {
  if (!isValidOwner(block)) return false;
  // An entry without designators is refused, whether the list is null or empty; null is tested
  // first because isEmpty is called through the pointer.
  bool ok = kind() == ConstraintType::ROUTE && isOnNet() && designators_ != nullptr &&
            !designators_->isEmpty();
  return ok || refuse(block);
}

}  // namespace tw
