// ALIGN and OVERLAP. An alignment only ever tightens: an item built with its sub-layout's
// routing grid, a block's own ALIGN and an instance's ALIGN meet in the strictest mask. The
// overlap of an instance decides whether other items may use the cells its sub-layout
// leaves free; undecided instances are settled once all constraints are in.

#include "placer/poverlap.h"

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "device/die.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pcnstrnt.h"
#include "placer/pmodel.h"

namespace tw {

namespace {

constexpr std::uint8_t kOverlapNo = 0;
constexpr std::uint8_t kOverlapAuto = 1;
constexpr std::uint8_t kOverlapYes = 2;

// Expects low-bit masks, so the larger number is the stricter grid and a plain comparison ranks
// them. An equal mask is accepted, and the residue may only change while mask and residue are both
// still 0. With mask 3 and residue 0 present, 15 with 0 is taken, because a multiple of 16 is also
// a multiple of 4; the reverse is refused. A refusal leaves both values untouched.
bool tighten(std::uint16_t& presentMask, std::uint16_t& presentResidue, int mask, int residue) {
  if (presentMask > mask) return false;
  if (presentResidue != residue && (presentMask != 0 || presentResidue != 0)) return false;
  presentMask = static_cast<std::uint16_t>(mask);
  presentResidue = static_cast<std::uint16_t>(residue);
  return true;
}

// Only the exact text YES gives YES; a missing or different text gives NO. AUTO is never returned,
// so an applied value always settles the mode.
int overlapValue(const Constraint* constraint) {
  const String* text = constraint->text();
  return text != nullptr && *text == "YES" ? kOverlapYes : kOverlapNo;
}

}  // namespace

// ---- ALIGN ----------------------------------------------------------------------------------

bool Placeable::setAlignmentX(int mask, int residue) {
  return tighten(alignMaskX, alignResidueX, mask, residue);
}

bool Placeable::setAlignmentY(int mask, int residue) {
  return tighten(alignMaskY, alignResidueY, mask, residue);
}

// alignedAt tests a coordinate's low bits against the mask: size 4 gives 3, so x = 8 passes and x
// = 6 fails at residue 0, as 6 & 3 is 2. Sizes 48 and 96 share the masks of 64 and 128, so a size
// of 48 aligns to multiples of 64.
int alignSizeMask(int size) {
  if (size == 0) size = Die::cellsPerSide();
  switch (size) {
    case 1: return 0;
    case 4: return 3;
    case 16: return 15;
    case 48:
    case 64: return 63;
    case 96:
    case 128: return 127;
    default: return -1;
  }
}

// Both sizes are looked up before either mask is touched, so a size without a mask changes
// nothing. The applied flag is set only once both axes are accepted.
bool Placeable::applyAlignment(const Point& sizes) {
  const int maskX = alignSizeMask(sizes.x);
  const int maskY = alignSizeMask(sizes.y);
  if (maskX < 0 || maskY < 0) return false;
  if (!setAlignmentX(maskX, 0) || !setAlignmentY(maskY, 0)) return false;
  alignApplied = 1;
  return true;
}

bool applyBlockAlignments(PlacerRun& run) {
  bool ok = true;
  for (Thing* t : run.model->items) {
    auto* item = static_cast<Placeable*>(t);
    InstanceRef* ref = item->instanceRef();
    Block* block = ref != nullptr && ref->instance() != nullptr ? ref->instance()->block() : nullptr;
    if (block == nullptr) continue;
    Constraint* align = block->findOwnConstraint(ConstraintType::ALIGN, nullptr, nullptr);
    if (align == nullptr || align->pair() == nullptr) continue;
    // A refusal is reported and makes the result false, but the remaining items are still aligned.
    if (!item->applyAlignment(*align->pair())) {
      reportMessage(Severity::Warning, MessageModule::PlaceConstraints, block->describe(),
                    kMsgCannotApplyAlign, align->describe());
      ok = false;
    }
  }
  return ok;
}

bool PlacerConstraints::applyAlign(const Constraint* constraint) {
  int code = kNoItem;
  Placeable* item = itemOf(constraint, code);
  // Tested before the null item, so a constraint with this code counts as success and gives no
  // warning.
  if (code == kSetAside) return true;
  if (item == nullptr || constraint->pair() == nullptr) {
    warnNotApplied(kMsgCannotApplyAlign, constraint);
    return false;
  }
  // The flag comes from any successful applyAlignment, a block's own ALIGN included; a further
  // ALIGN is then refused even if it is stricter.
  if (item->isAlignApplied()) {
    warnAlreadyApplied(constraint);
    return false;
  }
  if (item->applyAlignment(*constraint->pair())) return true;
  warnNotApplied(kMsgCannotApplyAlign, constraint);
  return false;
}

// ---- OVERLAP --------------------------------------------------------------------------------

bool PlacerConstraints::applyOverlap(const Constraint* constraint) {
  int code = kNoItem;
  Placeable* item = itemOf(constraint, code);
  if (code == kIoOnly || code == kSetAside) return true;
  if (item == nullptr) {
    warnNotApplied(kMsgCannotApplyOverlap, constraint);
    return false;
  }
  const int value = overlapValue(constraint);
  // Items start as AUTO, so the first constraint decides. A later one with the same value passes
  // silently; a contrary one is reported and changes nothing.
  if (item->overlapMode == kOverlapAuto) {
    item->overlapMode = static_cast<std::uint8_t>(value);
    return true;
  }
  if (item->overlapMode == value) return true;
  warnAlreadyApplied(constraint);
  return false;
}

bool PlacerConstraints::applyLayoutOverlap() {
  bool ok = true;
  for (Constraint* c = constraints->findKind(ConstraintType::OVERLAP, nullptr, nullptr);
       c != nullptr; c = constraints->findKind(ConstraintType::OVERLAP, c, nullptr)) {
    if (!appliesToLayout(c) || !(c->isOnBlock() || c->isOnLayout())) continue;
    const int value = overlapValue(c);
    if (!overlapSeen) {
      // The first applicable constraint only fills in an undecided mode. A mode already set wins,
      // and a difference is warned about without making the result false. Any further applicable
      // constraint is reported even when its value agrees.
      if (model->overlapMode == kOverlapAuto) model->setOverlapMode(value);
      else if (model->overlapMode != value) warn(kMsgEditorOverridesOverlap);
    } else {
      warnAlreadyApplied(c);
      ok = false;
    }
    overlapSeen = 1;
  }
  return ok;
}

bool applyOverlapConstraints(PlacerRun& run) {
  const bool ok = run.constraints->applyKind(ConstraintType::OVERLAP);
  for (Thing* t : run.model->items) {
    auto* item = static_cast<Placeable*>(t);
    if (item->overlapMode == kOverlapNo) item->dropShareMap();
  }
  return ok;
}

// The far corner is inclusive: an item at (4, 8) with extent (3, 2) is checked from (4, 8) to (6,
// 9), six cells.
bool overlapsOther(const PlacementModel& model, const Placeable* item) {
  if (!item->placed) return false;
  const Point far = item->farCorner();
  for (int cx = item->x; cx <= far.x; ++cx)
    for (int cy = item->y; cy <= far.y; ++cy) {
      const Thing* occupant = model.cell(cx, cy);
      if (occupant != nullptr && occupant != item) return true;
    }
  return false;
}

namespace {

// Whether an undecided item's free cells are given up, by the block's overlap mode.
bool switchOverlapOff(const PlacementModel& model, const Placeable* item) {
  switch (model.overlapMode) {
    case kOverlapNo: return true;
    case kOverlapYes: return false;
    case kOverlapAuto: {
      // In AUTO, an item holding IO blocks keeps its free cells, one of fewer than 16 cells gives
      // them up, and a larger one gives them up only above three quarters use. Of 16 cells, 12
      // used is exactly 0.75 and keeps them; 13 gives them up.
      if (item->holdsIoBlocks) return false;
      const int cells = item->cellCount();
      if (cells < 16) return true;
      return static_cast<double>(item->usedCellCount()) / cells > 0.75;
    }
    default: fatalError("poverlap", 107);
  }
}

}  // namespace

bool resolveOverlaps(PlacerRun& run) {
  // Must come first, because switchOverlapOff reads the block mode this call may still change.
  const bool ok = run.constraints->applyLayoutOverlap();
  PlacementModel& model = *run.model;
  for (Thing* t : model.items) {
    auto* item = static_cast<Placeable*>(t);
    // An item whose footprint already holds another item keeps its map, since those cells are in
    // use by both.
    if (item->overlapMode != kOverlapAuto || overlapsOther(model, item)) continue;
    if (!switchOverlapOff(model, item)) continue;
    if (item->placed) {
      const Point p = item->position();
      // The item leaves the grid under the old share map and returns to the same point under the
      // new one, so the grid matches the cells it now claims.
      model.takeOutItem(item);
      item->dropShareMap();
      model.putItem(item, p);
    } else {
      item->dropShareMap();
    }
  }
  return ok;
}

}  // namespace tw
