// Manual Place: the layout editor's move of the selected, placed items by an offset in cells,
// as one undoable command made of the journaled single-object edits.
//
// Within each kind the items that lie furthest in the direction of the move go first, so
// that an item never lands on a site that another moving item still holds when they are
// moved one at a time (pads are); items on one line across the move keep the block's order.
//
// The routing of the moved items is ripped up before the move and, with RouteAfterPlace,
// what was routed before is routed again after it. These edits are journaled connection by
// connection from the command's undo records (as unroute and route lines with designator
// texts, the forms routeConnection and unrouteConnection write), so that a replay of the
// journal repeats them exactly rather than searching routes of its own.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/undo.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/phpad.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "router/laysinks.h"
#include "session/actrec.h"
#include "session/edmanual.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

int compareMoveOrder(const Point& a, const Point& b, const Point& direction) {
  const int sx = direction.x < 0 ? -1 : 1;
  const int sy = direction.y < 0 ? -1 : 1;
  return sx * (b.x - a.x) + sy * (b.y - a.y);
}

int compareUnitSites(const PhObject* a, const PhObject* b, const Point& direction) {
  return compareMoveOrder(a->constCoord()->gridPoint(), b->constCoord()->gridPoint(), direction);
}

int compareInstanceRefs(const InstanceRef* a, const InstanceRef* b, const Point& direction) {
  return compareMoveOrder(a->position(), b->position(), direction);
}

int compareIobSites(const PhObject* a, const PhObject* b, const Point& direction) {
  return compareUnitSites(a, b, direction);
}

int comparePadSites(const PhObject* a, const PhObject* b, const Point& direction) {
  return compareUnitSites(a, b, direction);
}

namespace {

// A selected, placed object and its site.
struct Placed {
  SObject* object;
  PhObject* site;
};

// The selected, placed objects of one of the block's lists, in the block's order.
template <class Object>
std::vector<Placed> placedSelection(Layout* layout, TypedListIterator<Object> objects,
                                    const std::unordered_set<const SObject*>& selected) {
  std::vector<Placed> found;
  if (selected.empty()) return found;
  for (Object* object = objects.first(); object != nullptr; object = objects.next()) {
    PhObject* site = nullptr;
    if (selected.count(object) != 0 && layout->findPlacement(object, site))
      found.push_back({object, site});
  }
  return found;
}

template <class Compare>
void sortSites(std::vector<Placed>& list, const Point& direction, Compare compare) {
  std::stable_sort(list.begin(), list.end(), [&](const Placed& a, const Placed& b) {
    return compare(a.site, b.site, direction) < 0;
  });
  // A site must still hold the object it was found for.
  for (const Placed& entry : list) {
    SObject* mapped = nullptr;
    if (!entry.site->mappedObject(mapped) || mapped != entry.object) TW_FATAL();
  }
}

// The connections of the moving units: for each unit, in cache order, every connection
// whose net is on one of the unit's pins (a connection on several moving units is listed
// once per unit). The connections are indexed by net once.
void unitConnections(const std::vector<RouteSink*>& cache, const std::vector<Placed>& units,
                     PtrList& list) {
  std::unordered_map<const Net*, std::vector<int>> byNet;
  for (int i = 0; i < static_cast<int>(cache.size()); ++i) byNet[cache[i]->net()].push_back(i);
  std::vector<int> chosen;
  std::unordered_set<const Net*> nets;
  for (const Placed& unit : units) {
    chosen.clear();
    nets.clear();
    auto take = [&](const Net* net) {
      if (net == nullptr || !nets.insert(net).second) return;
      auto it = byNet.find(net);
      if (it != byNet.end()) chosen.insert(chosen.end(), it->second.begin(), it->second.end());
    };
    for (int pin = 0; pin < unit.object->inputCount(); ++pin) take(unit.object->inputNet(pin));
    for (int pin = 0; pin < unit.object->outputCount(); ++pin) take(unit.object->outputNet(pin));
    std::sort(chosen.begin(), chosen.end());
    for (int i : chosen) list.append(cache[i]);
  }
}

}  // namespace

bool CommandSession::manualPlace(Layout* layout, int dx, int dy) {
  const Point direction(dx, dy);
  auto refuse = [&] {
    reportMessage(Severity::Error, MessageModule::Place, layout->describe(), kMsgCannotMoveSelected);
    return false;
  };
  if (!placeSelectionManually(layout, direction)) return refuse();
  beginCommand(String("Manual Place"));
  // The move's lines reach the journal only once it has gone through: a replay runs each line
  // as its own command, so the lines of a move taken back, with its "undo();", would replay
  // as a different design.
  JournalHold hold;
  // A placement the layout refuses although the placer agreed takes the whole move back.
  auto takeBack = [&] {
    undo();
    beginCommand(String());
    hold.drop();
    return refuse();
  };

  std::unordered_set<const SObject*> selected;
  TypedListIterator<SObject> selection = selectedItemsOf(layout);
  for (SObject* object = selection.first(); object != nullptr; object = selection.next())
    selected.insert(object);
  std::vector<Placed> units = placedSelection(layout, layout->functionUnitIterator(), selected);
  std::vector<Placed> iobs = placedSelection(layout, layout->iobIterator(), selected);
  std::vector<Placed> pads = placedSelection(layout, layout->padIterator(), selected);
  std::vector<InstanceRef*> references;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    if (ref->isPlaced() && layout->isInstanceSelected(ref)) references.push_back(ref);

  sortSites(units, direction, compareUnitSites);
  sortSites(iobs, direction, compareIobSites);
  sortSites(pads, direction, comparePadSites);
  std::stable_sort(references.begin(), references.end(), [&](InstanceRef* a, InstanceRef* b) {
    return compareInstanceRefs(a, b, direction) < 0;
  });

  if (isSinkCacheStale(layout)) rebuildNetSinks(layout);
  std::vector<RouteSink*> cache;
  PtrList routedBefore;
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    cache.push_back(sink);
    if (sink->isRouted()) routedBefore.append(sink);
  }

  int mark = undoRecordCount();
  PtrList unitSinks;
  unitConnections(cache, units, unitSinks);
  LayoutActionRecord rip(LayoutActionRecord::kUnroute);
  runSinkListAction(layout, rip, unitSinks);
  journalConnectionEdits(layout, mark);

  std::vector<Point> unitTargets;
  for (const Placed& unit : units) {
    unitTargets.push_back(unit.site->constCoord()->gridPoint() + direction);
    unplacePrimitive(layout, unit.object);
  }
  std::vector<Point> referenceTargets;
  for (InstanceRef* reference : references) {
    mark = undoRecordCount();
    LayoutActionRecord record(LayoutActionRecord::kUnroute);
    runInstanceAction(layout, record, reference->instance());
    journalConnectionEdits(layout, mark);
    referenceTargets.push_back(reference->position() + direction);
    unplaceInstance(layout, reference);
  }
  for (const Placed& iob : iobs) {
    mark = undoRecordCount();
    LayoutActionRecord record(LayoutActionRecord::kUnroute);
    runPrimitiveAction(layout, record, iob.object);
    journalConnectionEdits(layout, mark);
  }

  for (std::size_t i = 0; i < units.size(); ++i)
    if (!placePrimitiveAt(layout, units[i].object, PfuCoord(unitTargets[i]))) return takeBack();
  for (std::size_t i = 0; i < references.size(); ++i)
    if (!placeInstanceAt(layout, references[i], referenceTargets[i])) return takeBack();

  // IOBs and pads move around the chip's perimeter.
  struct IobMove {
    SObject* iob;
    Side side;
    int position;
  };
  std::vector<IobMove> iobMoves;
  for (const Placed& iob : iobs) {
    if (!iob.site->constCoord()->isIob()) TW_FATAL();
    IobMove move{iob.object, Side::NONE, -1};
    static_cast<PhIob*>(iob.site)->siteAfterOffset(direction, move.side, move.position);
    unplacePrimitive(layout, iob.object);
    iobMoves.push_back(move);
  }
  for (const Placed& pad : pads) {
    if (!pad.site->constCoord()->isPad()) TW_FATAL();
    Side side = Side::NONE;
    int position = -1;
    static_cast<PhPad*>(pad.site)->siteAfterOffset(direction, side, position);
    unplacePrimitive(layout, pad.object);
    if (!placePrimitiveAt(layout, pad.object, PadCoord(side, position))) return takeBack();
  }
  for (const IobMove& move : iobMoves)
    if (!placePrimitiveAt(layout, move.iob, IobCoord(move.side, move.position))) return takeBack();

  if (routeAfterPlace_) {
    mark = undoRecordCount();
    LayoutActionRecord record(LayoutActionRecord::kRoute);
    runSinkListAction(layout, record, routedBefore);
    journalConnectionEdits(layout, mark);
  } else {
    reportMessage(Severity::Info, MessageModule::Route, layout->describe(), kMsgNotRoutedAfterPlace);
  }
  refreshViews();
  return true;
}

}  // namespace tw
