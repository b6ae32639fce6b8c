// The items of a block: one IO item per IOB and port, one cell item per function unit and
// one sized item per placed sub-layout; instances whose layouts hold only IOBs are listed
// apart.

#include "placer/pinitial.h"

#include <vector>

#include "design/block.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/hightile.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pmodel.h"
#include "placer/pioslots.h"
#include "placer/poptimal.h"
#include "router/routeopt.h"

namespace tw {

// Each mask is one less than a power of two, so it covers the low bits of a coordinate: 3 covers
// two bits, a step of 4 cells, and 63 covers six bits, a step of 64.
int levelMask(Level level) {
  switch (level.value()) {
    case Level::LEVEL0: return 0;
    case Level::LEVEL1: return 3;
    case Level::LEVEL2: return 15;
    case Level::LEVEL3: return 63;
    default: fatalError("pinitial", 318);
  }
}

// Each limit belongs to the next larger mask: size 15 gives 3, size 16 gives 15, and size 64 gives
// 63.
int sizeMask(int size) {
  if (size < 4) return 0;
  if (size < 16) return 3;
  if (size < 64) return 15;
  return 63;
}

namespace {

// Calls visit (site) for every IOB site of the layout that holds a mapped object; stops
// when visit answers false.
template <class Visit>
void forMappedIobSites(Layout* layout, Visit visit) {
  // A null layout has no sites, so layoutHasMappedIob answers false for it and mappedIobsOnSlots
  // answers true.
  if (layout == nullptr) return;
  std::unique_ptr<Iterator> iobs = layout->topTile()->newIobIterator();
  for (Thing* t = iobs->first(); t != nullptr; t = iobs->next()) {
    auto* site = static_cast<PhObject*>(t);
    SObject* object = nullptr;
    // The object is fetched just to learn whether the site holds one; visit gets the site itself.
    if (site != nullptr && site->mappedObject(object) && !visit(site)) return;
  }
}

}  // namespace

bool layoutHasMappedIob(Layout* layout) {
  bool found = false;
  forMappedIobSites(layout, [&](PhObject*) {
    found = true;
    return false;
  });
  return found;
}

bool mappedIobsOnSlots(PlacementModel& model, Layout* layout) {
  bool all = true;
  forMappedIobSites(layout, [&](PhObject* site) {
    // The visitor answers true even after a miss, so the walk goes on and the remaining points are
    // still claimed. Claims made before or after a miss stay in place when the result is false.
    if (!claimEdgePoint(model, site->constCoord()->gridPoint())) all = false;
    return true;
  });
  return all;
}

// The IOB and its pad are tied together by the net alone. The first pad on that net wins, and an
// IOB without a pad net has no pad.
SPad* padOfIob(const SIob* iob, Layout* layout) {
  Net* net = iob->padNet();
  if (net == nullptr) return nullptr;
  TypedListIterator<SPad> pads = layout->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
    if (pad->net() == net) return pad;
  return nullptr;
}

void PlacerRun::collectItems() {
  PlacementModel& m = *model;
  String context = m.blockText();
  TypedListIterator<SIob> iobs = layout->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
    m.ioItems.add(new IobPosition(iob, padOfIob(iob, layout)));
  TypedListIterator<Port> ports = layout->portIterator();
  for (Port* port = ports.first(); port != nullptr; port = ports.next())
    m.ioItems.add(new PortPosition(port));
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next())
    m.items.add(new PlaceableObject(unit));

  // Gathered here first so that the model's array can be made with the exact size, and not at all
  // when there are none.
  std::vector<InstanceRef*> ioOnly;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    Layout* sub = ref->layout();
    // An instance that cannot be used is reported and left out, and the walk continues, so one run
    // names every such instance.
    if (sub == nullptr || !isLayoutComplete(sub)) {
      reportMessage(Severity::Error, MessageModule::Place, context, kMsgInstanceNotLaidOut, ref->describe());
      continue;
    }
    if (prepareLayout(sub) >= 2) {
      reportMessage(Severity::Error, MessageModule::Place, context, kMsgInstantiateError);
      continue;
    }
    Box used;
    if (sub->usedCellExtent(used)) {
      // The size is counted from the sub-layout's origin, not from its first used cell. A used
      // extent of x 2 to 5 gives width 6, so the two empty columns stay part of the item and its
      // position remains the instance's origin.
      auto* item = new SizedPlaceable(ref, used.x2 + 1, used.y2 + 1, m.transformPlanes);
      Level lx, ly;
      // The routing levels decide the alignment when the sub-layout reports them; otherwise the
      // size does. An item 20 wide without levels gets mask 15 from sizeMask.
      bool levels = sub->usedRoutingLevels(lx, ly);
      item->alignMaskX = static_cast<std::uint16_t>(levels ? levelMask(lx) : sizeMask(item->width));
      item->alignMaskY = static_cast<std::uint16_t>(levels ? levelMask(ly) : sizeMask(item->height));
      item->computeShareMap();
      item->holdsIoBlocks = layoutHasMappedIob(sub) ? 1 : 0;
      m.items.add(item);
    } else if (layoutHasMappedIob(sub)) {
      ioOnly.push_back(ref);
    } else {
      reportMessage(Severity::Error, MessageModule::Place, context, kMsgInstanceEmptyBbox, ref->describe());
    }
  }
  if (!ioOnly.empty()) {
    m.ioOnlyInstances = new PtrArray(static_cast<int>(ioOnly.size()));
    for (InstanceRef* ref : ioOnly) m.ioOnlyInstances->add(ref);
  }
  // Name order makes the item order independent of the order in which the layout's iterators
  // deliver the objects, as far as the names differ.
  if (m.items.count() > 1) sortByName<Placeable>(m.items, 0, m.items.count() - 1);
  if (m.ioItems.count() > 1) sortByName<Position>(m.ioItems, 0, m.ioItems.count() - 1);
  if (m.items.isEmpty() && m.ioItems.isEmpty() && m.countIoOnlyInstances() == 0)
    reportMessage(Severity::Warning, MessageModule::Place, context, kMsgNothingToPlace);
}

bool packThenPlaceIo(PlacerRun& run, bool quiet) {
  PlacementModel& m = *run.model;
  bool ok = true;
  if (!m.packBlock(kScanBest)) {
    ok = false;
    if (!quiet && m.firstUnpacked != nullptr)
      reportMessage(Severity::Error, MessageModule::Place, m.blockText(), kMsgUnableToPlace,
                    m.firstUnpacked->name());
  }
  // The IO pass runs even when packing failed, so its own problems come out in the same run, and
  // the model is checked in either case. The result is true only when both steps succeeded.
  if (!ioPlacementPass(run, quiet)) ok = false;
  checkPlacementModel(m);
  return ok;
}

}  // namespace tw
