// The run's constraint set: owner lookups, the dispatch by kind, the rule for items that
// already hold a position, and the rules RESERVE, CSIGNAL, BBOX and TFORM.

#include "placer/pcnstrnt.h"

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/transfrm.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"

namespace tw {

// Block size and aspect start from the model's size and SQUARE. applyBbox may replace them later,
// and the given flags tell whether it did.
PlacerConstraints::PlacerConstraints(Layout* placed, PlacementModel* placing)
    : layout(placed),
      model(placing),
      constraints(&placed->block()->constraints()),
      width(placing->width),
      height(placing->height),
      aspect(AspectType::SQUARE) {}

// A constraint that names no layout applies to whichever layout is being placed.
bool PlacerConstraints::appliesToLayout(const Constraint* constraint) const {
  return constraint->layout() == nullptr || constraint->layout() == layout;
}

// Overwritten for each constraint that applyKind handles, so fromDesignEntry speaks only of the
// one being applied. positionConflict relies on this when it picks its message.
void PlacerConstraints::noteOriginator(const Constraint* constraint) {
  const int origin = constraint->originator().value();
  designEntry = origin == Originator::SCHEMATICS || origin == Originator::SYNTHESIS ? 1 : 0;
}

bool PlacerConstraints::applyKind(int kind) {
  bool all = true;
  // The previous constraint serves as the cursor for finding the next. A failed rule does not stop
  // the walk; it only makes the final result false.
  for (Constraint* c = constraints->findKind(ConstraintType(kind), nullptr, nullptr); c != nullptr;
       c = constraints->findKind(ConstraintType(kind), c, nullptr)) {
    if (!appliesToLayout(c)) continue;
    noteOriginator(c);
    bool ok = false;
    switch (kind) {
      case ConstraintType::BBOX:
        // A BBOX on another kind of owner fails here without reaching the rule, and so without a
        // warning from it. ALIGN and OVERLAP do the same when they are not on an instance.
        ok = (c->isOnBlock() || c->isOnLayout()) && applyBbox(c);
        break;
      case ConstraintType::RLOC: ok = applyRloc(c); break;
      case ConstraintType::LOC: ok = applyLoc(c); break;
      case ConstraintType::ALIGN: ok = c->isOnInstance() && applyAlign(c); break;
      case ConstraintType::ADDRESS: ok = applyAddress(c); break;
      case ConstraintType::CSIGNAL: ok = applyCsignal(c); break;
      case ConstraintType::TFORM: ok = applyTform(*this, c); break;
      case ConstraintType::RESERVE: ok = applyReserve(c); break;
      case ConstraintType::OVERLAP: ok = c->isOnInstance() && applyOverlap(c); break;
      default: fatalError("pcnstrnt", 197);
    }
    if (!ok) all = false;
  }
  return all;
}

// ---- owners ---------------------------------------------------------------------------------

Placeable* PlacerConstraints::itemOf(const Constraint* constraint, int& code) const {
  // Set first, so that the early returns below report kNoItem unless a more exact code is known.
  code = kNoItem;
  switch (constraint->ownerKind().value()) {
    case NamedType::INSTANCE: {
      InstanceRef* ref = layout->instanceRefOf(static_cast<Instance*>(constraint->owner()));
      if (ref == nullptr) return nullptr;
      if (Placeable* item = model->findItemByInstance(ref)) {
        code = kItemFound;
        return item;
      }
      // Reached only when the run has no active item for the instance. The code lets a rule tell
      // an item that sits out this run from an owner that cannot be placed as a cell.
      if (model->findSetAsideItemByInstance(ref) != nullptr) code = kSetAside;
      else if (model->isIoOnlyInstance(ref)) code = kIoOnly;
      return nullptr;
    }
    case NamedType::PRIM: {
      // A primitive is looked up through its function unit, so primitives that share a unit lead
      // to the same item.
      SFu* unit = static_cast<Primitive*>(constraint->owner())->functionUnit();
      if (unit == nullptr) {
        code = kNoFunctionUnit;
        return nullptr;
      }
      if (Placeable* item = model->findItemByObject(unit)) {
        code = kItemFound;
        return item;
      }
      if (model->findSetAsideItemByObject(unit) != nullptr) code = kSetAside;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

namespace {

IoPosition* setAsideIoItemByPad(const PlacementModel& model, const SPad* pad) {
  for (Thing* t : model.setAsideIoItemList())
    if (static_cast<IoPosition*>(t)->pad() == pad) return static_cast<IoPosition*>(t);
  return nullptr;
}

}  // namespace

IoPosition* PlacerConstraints::ioItemOf(const Constraint* constraint, int& code) const {
  code = kNoItem;
  IoPosition* item = nullptr;
  bool setAside = false;
  if (constraint->ownerKind() == NamedType::PRIM) {
    auto* primitive = static_cast<Primitive*>(constraint->owner());
    const int type = primitive->elementType().value();
    auto* iob = dynamic_cast<SIob*>(primitive->holder());
    // Only input, output and clock buffers held by an IOB lead to an IO item. Other primitives
    // return null with kNoItem.
    if ((type != ElementType::IBUF && type != ElementType::OBUF && type != ElementType::CBUF) ||
        iob == nullptr)
      return nullptr;
    item = model->findIoItemByIob(iob);
    setAside = item == nullptr && model->findSetAsideIoItemByIob(iob) != nullptr;
  } else if (constraint->ownerKind() == NamedType::PAD) {
    auto* pad = static_cast<SPad*>(constraint->owner());
    item = model->findIoItemByPad(pad);
    setAside = item == nullptr && setAsideIoItemByPad(*model, pad) != nullptr;
  } else {
    return nullptr;
  }
  // kIoItemFound has the same value, 2, as kNoFunctionUnit, so a code can be read only together
  // with the lookup that gave it.
  if (item != nullptr) code = kIoItemFound;
  else if (setAside) code = kSetAside;
  return item;
}

// ---- messages -------------------------------------------------------------------------------

void PlacerConstraints::warn(int id, const MsgArg& a1, const MsgArg& a2) const {
  reportMessage(Severity::Warning, MessageModule::PlaceConstraints, model->blockText(), id, a1, a2);
}

void PlacerConstraints::warnNotApplied(int id, const Constraint* constraint) const {
  warn(id, constraint->describe());
}

void PlacerConstraints::warnAlreadyApplied(const Constraint* constraint) const {
  warnNotApplied(kMsgConstraintTypeAlreadyApplied, constraint);
}

bool PlacerConstraints::positionConflict(const Constraint* constraint, const Position* item,
                                         const Point& wanted) {
  // An undefined wanted point counts as a conflict, even when the item has no position either.
  if (wanted.isDefined() && wanted == item->position()) return true;
  if (fromDesignEntry() || item->layoutPlaced)
    warn(kMsgEditorOverridesPosition, constraint->ownerName());
  else
    warnAlreadyApplied(constraint);
  return false;
}

// ---- RESERVE --------------------------------------------------------------------------------

bool PlacerConstraints::applyReserve(const Constraint* constraint) {
  if (const PtrList* entries = constraint->entries()) {
    bool all = true;
    ListIterator it(*entries);
    // Entries are independent: after one fails the rest are still reserved, and the result is
    // false. An empty list succeeds.
    for (Thing* t = it.first(); t != nullptr; t = it.next())
      if (!applyReserveEntry(static_cast<const Constraint*>(t))) all = false;
    return all;
  }
  return applyReserveEntry(constraint);
}

bool PlacerConstraints::applyReserveEntry(const Constraint* constraint) {
  // An entry with a box reserves function units in the core. One without a box must name a side
  // and an index, which reserve a single IOB place on the edge.
  if (const Box* box = constraint->box()) {
    if (model->reserveRegion(*box)) return true;
    warn(kMsgCannotReserveFunctionUnits, box->lowerLeft().text(), box->upperRight().text());
    return false;
  }
  const Side* side = constraint->side();
  const int* index = constraint->index();
  if (side == nullptr || index == nullptr) return false;
  const Point p = slotPoint(*model, *side, *index);
  // An IOB that holds a slot at the point keeps it: taking the slot from under a fixed IOB
  // would leave it nowhere to go when the block size is set.
  bool held = false;
  for (Thing* t : model->ioItems) {
    auto* io = static_cast<IoPosition*>(t);
    if (io->isIob() && io->slot >= 0 && io->position() == p) held = true;
  }
  // The claim comes last in the condition because it takes the slot; it must not run for a held or
  // undefined point.
  if (!held && p.isDefined() && claimEdgePoint(*model, p)) return true;
  warn(kMsgCannotReserveIob, edgePositionText(*side, *index));
  return false;
}

// ---- CSIGNAL --------------------------------------------------------------------------------

bool PlacerConstraints::applyCsignal(const Constraint* constraint) {
  int code = kNoItem;
  IoPosition* item = ioItemOf(constraint, code);
  // An owner that takes no part in this run counts as success, so it causes no warning.
  if (code == kSetAside) return true;
  const int* value = constraint->cSignal();
  if (item == nullptr || value == nullptr) {
    warnNotApplied(kMsgCannotApplyCsignal, constraint);
    return false;
  }
  const SpecialPin pin(*value);
  IoType& type = item->ioType;
  // An IO item can carry a data pin and its matching enable pin. Repeating a pin it has succeeds,
  // and a different pin passes only as the partner of the one present. With data pin D set, D's
  // enable pin is added, while an unrelated pin is refused as already applied.
  if (type.pin != IoType::kNoPin) {
    if (type.pin == pin.value()) return true;
    if (SpecialPin(type.pin).enablePinOf() != pin) {
      warnAlreadyApplied(constraint);
      return false;
    }
  }
  // The same test from the other side: with only an enable pin set, its data pin is the one new
  // value that gets through.
  if (type.enablePin != IoType::kNoPin) {
    if (type.enablePin == pin.value()) return true;
    if (SpecialPin(type.enablePin).dataPinOf() != pin) {
      warnAlreadyApplied(constraint);
      return false;
    }
  }
  if (pin.isEnablePin()) type.setEnablePin(pin.value());
  else type.setPin(pin.value());
  return true;
}

// ---- BBOX -----------------------------------------------------------------------------------

bool PlacerConstraints::applyBbox(const Constraint* constraint) {
  // The first BBOX that succeeds wins, whether it gave a size or an aspect; later ones are
  // refused.
  if (bboxSizeGiven || bboxAspectGiven) {
    warnAlreadyApplied(constraint);
    return false;
  }
  const Point* size = constraint->pair();
  if (size == nullptr) {
    const int* given = constraint->bboxAspect();
    // Without a size the constraint speaks of the aspect. If it gives none, NONE replaces the
    // initial SQUARE.
    aspect = given != nullptr ? *given : AspectType::NONE;
    bboxAspectGiven = 1;
    return true;
  }
  // Checked before anything is stored, so a size too big for the die leaves width, height and the
  // flag as they were, and a later BBOX can still apply.
  if (!model->sizeWithinDie(*size)) {
    warnNotApplied(kMsgCannotApplyBbox, constraint);
    return false;
  }
  width = size->x;
  height = size->y;
  bboxSizeGiven = 1;
  return true;
}

// Leaves out untouched when no aspect was given, so the caller's own value stands. bboxSize works
// the same way.
bool PlacerConstraints::bboxAspect(int& out) const {
  if (bboxAspectGiven) out = aspect;
  return bboxAspectGiven != 0;
}

bool PlacerConstraints::bboxSize(Point& out) const {
  if (bboxSizeGiven) out = Point(width, height);
  return bboxSizeGiven != 0;
}

// ---- TFORM ----------------------------------------------------------------------------------

bool applyTform(PlacerConstraints& set, const Constraint* constraint) {
  int code = kNoItem;
  Placeable* item = set.itemOf(constraint, code);
  if (code == kSetAside) return true;
  const int* value = constraint->transform();
  // Items that hold IO blocks take no transform.
  if (item == nullptr || item->holdsIoBlocks || value == nullptr) {
    set.warnNotApplied(kMsgCannotApplyTform, constraint);
    return false;
  }
  // Either flag shows that an earlier TFORM has settled this item, so a second one is refused.
  if (item->transformAllowed || item->transformFixed) {
    set.warnAlreadyApplied(constraint);
    return false;
  }
  const Transform t = Transform::fromIndex(*value);
  // A value that stands for no particular transform frees the item to be transformed instead of
  // fixing its orientation.
  if (!t.isDefined()) {
    item->transformAllowed = 1;
    return true;
  }
  InstanceRef* ref = item->instanceRef();
  const String named = ref != nullptr ? ref->layoutName() : String();
  // Nothing is composed when the instance's layout name already equals the transform's text, or
  // when the item is placed. Both cases return success and leave the two flags clear.
  if (!(named == transformText(t)) && !item->placed) {
    item->composeTransform(t);
    item->transformFixed = 1;
  }
  return true;
}

// ---- the kinds of an entry ------------------------------------------------------------------

namespace {

// Applies the kinds in list order and carries on after a failure, so that one call reports the
// problems of all the listed kinds.
bool applyKinds(PlacerRun& run, std::initializer_list<int> kinds) {
  bool all = true;
  for (int kind : kinds)
    if (!run.constraints->applyKind(kind)) all = false;
  return all;
}

}  // namespace

// TFORM stands ahead of the position rules RLOC, LOC and ADDRESS because it does not turn an item
// that is already placed. OVERLAP is not in this list.
bool applyAllConstraints(PlacerRun& run) {
  return applyKinds(run, {ConstraintType::TFORM, ConstraintType::ALIGN, ConstraintType::CSIGNAL,
                          ConstraintType::BBOX, ConstraintType::RESERVE, ConstraintType::RLOC,
                          ConstraintType::LOC, ConstraintType::ADDRESS});
}

// For a selection, BBOX and the position rules RLOC, LOC and ADDRESS are left out, and RESERVE
// goes first.
bool applySelectionConstraints(PlacerRun& run) {
  return applyKinds(run, {ConstraintType::RESERVE, ConstraintType::TFORM, ConstraintType::ALIGN,
                          ConstraintType::CSIGNAL});
}

}  // namespace tw
