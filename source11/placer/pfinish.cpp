/*
 * Writes the positions held by the placement model into the layout. finishRun walks the IO items,
 * then the core items, then the IO-only instances, and calls finish on placed items that the
 * layout does not hold yet; each kind of item turns its position into the coordinate it needs. A
 * pad comes after its IOB, because its site is derived from the site the IOB got. A failure is
 * counted and the walk goes on, so later items still get their turn.
 */
#include "placer/pfinish.h"

#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/position.h"
#include "router/laysinks.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// Built on first use. An empty hook tests false, which is how SizedPlaceable::finish learns that
// none is installed.
LayoutTransferHook& transferHook() {
  static LayoutTransferHook hook;
  return hook;
}

void reportUnableToPlace(const PlacementModel& model, const String& name) {
  reportMessage(Severity::Error, MessageModule::Place, model.blockText(), kMsgUnableToPlace, name);
}

}  // namespace

PhObject* padSiteOf(PhObject* iobSite) {
  if (!iobSite->constCoord()->isIob()) fatalError("pfinish", 96);
  auto* site = static_cast<PhIob*>(iobSite);
  if (site->hasOwnPad()) return site->ownPad();
  if (site->hasPartnerIob()) {
    PhIob* partner = site->partnerIob();
    if (partner != nullptr && partner->hasOwnPad()) return partner->ownPad();
  }
  return nullptr;
}

bool PlaceableObject::finish(Layout* layout, PlacementModel& model, bool record) {
  if (layout->placeObject(fnUnit, PfuCoord(position()), record)) return true;
  reportUnableToPlace(model, name());
  return false;
}

void setLayoutTransferHook(LayoutTransferHook hook) { transferHook() = std::move(hook); }

bool SizedPlaceable::finish(Layout* layout, PlacementModel& model, bool record) {
  // A turned instance uses its layout's transformed copy, filled by the layout transfer
  // from the layout it had while that copy is not complete.
  if (transform != Transform::NONE) {
    if (!transferHook()) {
      reportUnableToPlace(model, name());
      return false;
    }
    // The old layout has to be resolved before setLayoutName: the same call afterwards yields the
    // turned copy, and the transfer needs both.
    Layout* previous = ref->resolveLayout(layout);
    ref->setLayoutName(transform.constraintText(), layout);
    Layout* turned = ref->resolveLayout(layout);
    if (!isLayoutComplete(turned)) transferHook()(turned, previous, transform);
    rebindInstanceNodes(layout, ref);
  }
  if (layout->placeInstance(ref, position(), record)) return true;
  reportUnableToPlace(model, name());
  return false;
}

bool PortPosition::finish(Layout*, PlacementModel&, bool) {
  port_->setPosition(position());
  return true;
}

bool IobPosition::finish(Layout* layout, PlacementModel& model, bool record) {
  Side side = Side::NONE;
  int index = -1;
  // A position off the ring, a corner included, is fatal here, since an IOB coordinate is made of
  // a side and an index along it.
  if (!sideOfPoint(model, position(), side, index)) fatalError("pfinish", 221);
  if (layout->placeObject(iob_, IobCoord(side, index), record)) return true;
  reportUnableToPlace(model, name());
  return false;
}

bool finishRun(PlacerRun& run, bool record) {
  PlacementModel& model = *run.model;
  Layout* layout = run.layout;
  int failures = 0;
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* item = ioItemAt(model, i);
    if (SIob* iob = item->iob()) {
      // An IOB the layout already holds is no failure, and its pad may still need a place. An item
      // without a position is counted with no message of its own; it shows up in the total at the
      // end.
      if (!layout->isPlaced(iob) && (!item->placed || !item->finish(layout, model, record)))
        ++failures;
      SPad* pad = item->pad();
      // The pad is tried only once its IOB is in the layout, so a failed IOB counts once and not a
      // second time for its pad.
      if (pad != nullptr && !layout->isPlaced(pad) && layout->isPlaced(iob)) {
        PhObject* padSite = padSiteOf(layout->placedObjectOf(iob));
        if (padSite == nullptr || !layout->placeObject(pad, *padSite->constCoord(), record)) {
          reportUnableToPlace(model, String(pad->name()));
          ++failures;
        }
      }
    } else if (!item->layoutPlaced && item->placed) {
      item->finish(layout, model, record);
    }
  }
  for (int i = 0; i < model.items.count(); ++i) {
    Placeable* item = model.item(i);
    if (item->layoutPlaced) continue;
    if (!item->placed || !item->finish(layout, model, record)) ++failures;
  }
  for (Thing* t : model.ioOnlyInstanceList()) {
    auto* ref = static_cast<InstanceRef*>(t);
    if (ref->isPlaced()) continue;
    if (!layout->placeInstance(ref, Point(0, 0), record)) {
      reportUnableToPlace(model, ref->instanceName());
      ++failures;
    }
  }
  if (failures > 0)
    reportMessage(Severity::Error, MessageModule::Place, model.blockText(), kMsgObjectsRemainUnplaced,
                  String(formatMessage("%d", failures).c_str()));
  return failures == 0;
}

}  // namespace tw
