// The position constraints: RLOC (a cell of the block, an IO slot by side and index, a
// point on the edge for a port), LOC (an IO slot by side and index or by package pin) and
// ADDRESS (the cell of a register's configuration address). A constraint that succeeds
// leaves its item positioned and fixed.

#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "device/cfgaddr.h"
#include "device/pkgmap.h"
#include "foundation/msgids.h"
#include "foundation/transfrm.h"
#include "placer/pcnstrnt.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"

namespace tw {

namespace {

// An unpositioned IO item into the free slot at p that takes it; false when there is none.
bool fixIoAt(PlacementModel& model, IoPosition* item, const Point& p) {
  // An undefined point becomes slot -1 without a slot search, so canAssign is the one place where
  // a missing or unsuitable slot is refused.
  const int slot = p.isDefined() ? freeSlotAt(model, p, item->ioType) : -1;
  if (!canAssign(model, item, slot)) return false;
  assignSlot(model, item, slot);
  item->fixed = 1;
  return true;
}

// An unpositioned cell item at p when it fits there.
bool fixItemAt(PlacementModel& model, Placeable* item, const Point& p) {
  if (!model.fits(item, p)) return false;
  model.putItem(item, p);
  // Fixing the item also keeps unplaceRange from lifting it during the column trials of a
  // register.
  item->fixed = 1;
  return true;
}

}  // namespace

// ---- RLOC -----------------------------------------------------------------------------------

bool PlacerConstraints::applyRloc(const Constraint* constraint) {
  // What the RLOC value means depends on the owner: a cell pair for instances and primitives in a
  // function unit, a side and index for the rest.
  switch (constraint->ownerKind().value()) {
    case NamedType::PORT: return applyRlocPort(constraint);
    case NamedType::INSTANCE: return applyRlocCell(constraint);
    case NamedType::PRIM:
      // A primitive with a function unit occupies a cell of the block; one without is treated as
      // an IO item on the edge.
      if (static_cast<Primitive*>(constraint->owner())->functionUnit() != nullptr)
        return applyRlocCell(constraint);
      return applyRlocEdge(constraint);
    case NamedType::PAD: return applyRlocEdge(constraint);
    default:
      warnNotApplied(kMsgCannotApplyRloc, constraint);
      return false;
  }
}

// The constraint needs both a side and an index, which slotPoint turns into a point on the edge.
// Position 49189 in the message name is not used by the code; the text is built from the side and
// index.
bool PlacerConstraints::applyRlocEdge(const Constraint* constraint) {
  int code = kNoItem;
  IoPosition* item = ioItemOf(constraint, code);
  // A set-aside item takes no position, so its constraint counts as handled, without a message.
  if (code == kSetAside) return true;
  const Side* side = constraint->side();
  const int* index = constraint->index();
  if (item == nullptr || side == nullptr || index == nullptr) {
    warnNotApplied(kMsgCannotApplyRloc, constraint);
    return false;
  }
  const Point p = slotPoint(*model, *side, *index);
  // Must come before fixIoAt, which expects an item without a position. For an item that already
  // has one, positionConflict decides the outcome.
  if (item->placed) return positionConflict(constraint, item, p);
  if (fixIoAt(*model, item, p)) return true;
  warn(kMsgCannotRloc49189, constraint->ownerName(), edgePositionText(*side, *index));
  return false;
}

// The pair is a cell of the block, counted from 0: with a width of 20, x may be 0 to 19. A pair
// outside the block and a cell where the item doesn't fit give the same message.
bool PlacerConstraints::applyRlocCell(const Constraint* constraint) {
  int code = kNoItem;
  Placeable* item = itemOf(constraint, code);
  if (code == kSetAside) return true;
  const Point* pair = constraint->pair();
  if (item == nullptr || pair == nullptr) {
    warnNotApplied(kMsgCannotApplyRloc, constraint);
    return false;
  }
  const Point p = *pair;
  // Tested before the placed check, so a pair outside the block is refused even for an item that
  // already has a position.
  if (p.isUndefined() || p.x < 0 || p.x > width - 1 || p.y < 0 || p.y > height - 1) {
    warn(kMsgCannotRloc, constraint->ownerName(), p.text());
    return false;
  }
  if (item->placed) return positionConflict(constraint, item, p);
  if (fixItemAt(*model, item, p)) return true;
  warn(kMsgCannotRloc, constraint->ownerName(), p.text());
  return false;
}

// A port is put at a point rather than into a slot, so no free slot is searched for and an
// undefined point has to be refused here. The item is looked up directly by port, which leaves no
// set-aside case.
bool PlacerConstraints::applyRlocPort(const Constraint* constraint) {
  if (constraint->ownerKind() != NamedType::PORT) fatalError("prloc", 241);
  IoPosition* item = model->findIoItemByPort(static_cast<Port*>(constraint->owner()));
  const Side* side = constraint->side();
  const int* index = constraint->index();
  if (item == nullptr || side == nullptr || index == nullptr) {
    warnNotApplied(kMsgCannotApplyRloc, constraint);
    return false;
  }
  const Point p = slotPoint(*model, *side, *index);
  if (p.isUndefined()) {
    warn(kMsgCannotRloc49189, constraint->ownerName(), edgePositionText(*side, *index));
    return false;
  }
  if (!item->placed) {
    placeIoAtPoint(*model, item, p);
    item->fixed = 1;
    return true;
  }
  return positionConflict(constraint, item, p);
}

// ---- LOC ------------------------------------------------------------------------------------

bool PlacerConstraints::applyLoc(const Constraint* constraint) {
  int code = kNoItem;
  IoPosition* item = ioItemOf(constraint, code);
  if (code == kSetAside) return true;
  if (item == nullptr) {
    warnNotApplied(kMsgCannotApplyLoc, constraint);
    return false;
  }
  // A side with an index takes precedence over a pin name. When either of the two is missing, the
  // text is used instead.
  const Side* side = constraint->side();
  const int* index = constraint->index();
  if (side != nullptr && index != nullptr) {
    const Point p = slotPoint(*model, *side, *index);
    if (item->placed) return positionConflict(constraint, item, p);
    if (fixIoAt(*model, item, p)) return true;
    warn(kMsgCannotLoc, constraint->ownerName(), edgePositionText(*side, *index));
    return false;
  }
  const String* pin = constraint->text();
  if (pin == nullptr) {
    warnNotApplied(kMsgCannotApplyLoc, constraint);
    return false;
  }
  // Pin names can't be looked up while the pin map has no positions. Each such constraint fails,
  // but the warning comes once, since it concerns the package and not the single constraint.
  if (PackagePinMap::positionsPerSide() <= 0) {
    if (!packageWarned) warn(kMsgPackageBeforePins);
    packageWarned = 1;
    return false;
  }
  Side pinSide = Side::NONE;
  int pinIndex = -1;
  Point p;
  // The pin name is resolved to a side and index, so from here on it is handled like the explicit
  // form; only the failure message differs, naming the pin.
  if (PackagePinMap::findPin(pin->c_str(), pinSide, pinIndex)) p = slotPoint(*model, pinSide, pinIndex);
  if (item->placed) return positionConflict(constraint, item, p);
  if (fixIoAt(*model, item, p)) return true;
  warn(kMsgCannotLocAtPin, constraint->ownerName(), *pin);
  return false;
}

// ---- ADDRESS --------------------------------------------------------------------------------

bool PlacerConstraints::applyAddress(const Constraint* constraint) {
  // Checked before the item is looked up, because an address is accepted only for a register: a
  // REG primitive in a function unit or an instance of a single register cell.
  if (!isRegisterBit(constraint)) {
    warnNotApplied(kMsgCannotApplyAddress, constraint);
    return false;
  }
  int code = kNoItem;
  Placeable* item = itemOf(constraint, code);
  if (code == kSetAside) return true;
  const int* address = constraint->value();
  if (item == nullptr || address == nullptr) {
    warnNotApplied(kMsgCannotApplyAddress, constraint);
    return false;
  }
  // Converted to unsigned so that a set top bit counts as part of the address and not as a sign
  // when the column and row are extracted. The same value is printed in hexadecimal if the item
  // doesn't fit.
  const auto bits = static_cast<std::uint32_t>(*address);
  const Point p(static_cast<int>(addressColumnOf(bits)), static_cast<int>(addressRowOf(bits)));
  // An item positioned earlier is not moved; the cell from the address is only compared through
  // positionConflict.
  if (item->placed) return positionConflict(constraint, item, p);
  if (fixItemAt(*model, item, p)) return true;
  warn(kMsgCannotAddress, constraint->ownerName(), String::format("0x%x", bits));
  return false;
}

}  // namespace tw
