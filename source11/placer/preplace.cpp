// Preplacement: what the layout already holds at a site is taken into the run where it
// stands and fixed. A function unit or instance that cannot be taken over is set aside and
// its cells are blocked (when they can be); an IOB goes to the slot of its site, or to the
// slot that serves its placed pad.

#include "placer/preplace.h"

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phcoord.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"

namespace tw {

namespace {

void reportInvalid(const PlacementModel& model, const String& what) {
  reportMessage(Severity::Error, MessageModule::Place, model.blockText(), kMsgInvalidPreplacement,
                what);
}

// One cell item found at p in the layout; false when it could not be taken over.
bool preplaceItem(PlacementModel& model, Placeable* item, const Point& p) {
  item->layoutPlaced = 1;
  if (item->placed) return true;
  if (model.fits(item, p)) {
    model.putItem(item, p);
    item->fixed = 1;
    return true;
  }
  reportInvalid(model, item->name());
  model.reserveRegion(Box(p.x, p.y, item->farCornerAt(p).x, item->farCornerAt(p).y));
  item->excluded = 1;
  return false;
}

// An unpositioned IO item into the free slot at p that takes it, fixed.
bool fixIoItemAt(PlacementModel& model, IoPosition* item, const Point& p) {
  const int slot = p.isDefined() ? freeSlotAt(model, p, item->ioType) : -1;
  if (!canAssign(model, item, slot)) return false;
  assignSlot(model, item, slot);
  item->fixed = 1;
  return true;
}

}  // namespace

bool preplaceCells(PlacementModel& model, Layout* layout) {
  bool ok = true;
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next()) {
    PhObject* site = nullptr;
    Placeable* item = layout->findPlacement(unit, site) ? model.findItemByObject(unit) : nullptr;
    if (item != nullptr && !preplaceItem(model, item, site->constCoord()->gridPoint())) ok = false;
  }
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    Placeable* item = ref->isPlaced() ? model.findItemByInstance(ref) : nullptr;
    if (item != nullptr && !preplaceItem(model, item, ref->position())) ok = false;
  }
  return ok;
}

bool preplaceIobs(PlacementModel& model, Layout* layout) {
  bool ok = true;
  TypedListIterator<SIob> iobs = layout->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) {
    IoPosition* item = model.findIoItemByIob(iob);
    if (item == nullptr) continue;
    PhObject* site = nullptr;
    if (layout->findPlacement(iob, site)) {
      item->layoutPlaced = 1;
      if (!site->constCoord()->isIob()) fatalError("preplace", 191);
      auto* iobSite = static_cast<PhIob*>(site);
      const Point p = slotPoint(model, iobSite->side(), iobSite->position());
      if (!item->placed && !fixIoItemAt(model, item, p)) {
        reportInvalid(model, item->describe());
        if (p.isDefined()) claimEdgePoint(model, p);
        ok = false;
        item->excluded = 1;
      }
    }
    // An IOB set aside above is reported already and must hold no slot when it leaves.
    if (item->excluded) continue;
    SPad* pad = item->pad();
    PhObject* padSite = nullptr;
    if (pad == nullptr || !layout->findPlacement(pad, padSite)) continue;
    item->layoutPlaced = 1;
    if (!padSite->constCoord()->isPad()) fatalError("preplace", 235);
    bool served = false;
    if (hasPadIob(*padSite)) {
      PhIob* serving = padIob(*padSite);
      const Point q = slotPoint(model, serving->side(), serving->position());
      if (q.isDefined()) {
        if (!item->placed) served = fixIoItemAt(model, item, q);
        else served = item->position() == q || isPairedPoint(model, item->position(), q);
      }
    }
    if (!served) {
      reportInvalid(model, item->describe());
      ok = false;
    }
  }
  return ok;
}

bool applyPreplacement(PlacerRun& run) {
  const bool cells = preplaceCells(*run.model, run.layout);
  const bool iobs = preplaceIobs(*run.model, run.layout);
  return cells && iobs;
}

}  // namespace tw
