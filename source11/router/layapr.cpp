/*
 * Places and routes a layout bottom-up by recursion: the sub-layouts of its instances go first,
 * then its own block is placed, then its connections are routed. The outermost call claims the
 * file's progress pair; nested calls find it taken and advance the same range, so every exit of
 * the claiming call has to release it. Results are ordered by severity, 0 to 2, and a 2 from a
 * sub-layout ends the work on its parents too.
 */
#include "router/layapr.h"

#include <algorithm>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/phconn.h"
#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "router/layacts.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// The run of the outermost call: its layout (none between runs) and its unplaced total.
Layout* gAprTopLayout = nullptr;
int gAprTotal = 0;

int unplacedTotal(const Layout* layout) {
  return layout->unplacedCount() + layout->unplacedInsideCount();
}

// Measures the run's top layout, not the one being placed, so nested calls move one common
// progress bar.
int aprUnplacedNow() { return gAprTopLayout == nullptr ? 0 : unplacedTotal(gAprTopLayout); }

// The delay record and the skipped count are scratch; callers get only the status and the two
// counters they report.
int routeAction(Layout* layout, int mode, int& failed, int& blocked) {
  RiseFallPair delay;
  int skipped = 0;
  return routeLayoutChecked(layout, mode, delay, skipped, failed, blocked);
}

String progressTitle(const Layout* layout) {
  return String::format("Block %s Layout %s", layout->block()->name().c_str(),
                        layout->name().c_str());
}

// The instance's BBOX constraint as a route box of the layout it is given: a constraint on
// that layout, unless it has one already.
void attachInstanceBbox(Layout* layout, const Point& size, AspectType aspect) {
  ConstraintManager& manager = layout->block()->constraints();
  for (Constraint* c = manager.findKind(ConstraintType::BBOX, nullptr, layout); c != nullptr;
       c = manager.findKind(ConstraintType::BBOX, c, layout))
    if (c->isOnLayout() && c->owner() == layout) return;
  Constraint* bbox;
  // A size needs both coordinates; with either one undefined the constraint carries the aspect
  // instead.
  if (size.x != kUndefinedCoord && size.y != kUndefinedCoord)
    bbox = new PairConstraint(layout, NamedType::LAYOUT, ConstraintType::BBOX, size);
  else
    bbox = new IntConstraint(layout, NamedType::LAYOUT, ConstraintType::BBOX, aspect.value());
  // Until it is attached the constraint belongs to this function, so a refused one is deleted
  // here.
  if (manager.canAttach(bbox))
    manager.attach(bbox);
  else
    delete bbox;
}

void reportRouteFailures(const Layout* layout, int failed, int blocked) {
  const String context = layout->block()->name();
  if (failed == 1)
    reportMessage(Severity::Warning, MessageModule::Route, context, kMsgRoutingFailedOneConnection);
  else if (failed >= 2)
    reportMessage(Severity::Warning, MessageModule::Route, context, kMsgRoutingFailedConnections,
                  String::format("%d", failed));
  if (blocked == 1)
    reportMessage(Severity::Warning, MessageModule::Route, context, kMsgOneConnectionConflict);
  else if (blocked >= 2)
    reportMessage(Severity::Warning, MessageModule::Route, context, kMsgConnectionsConflict,
                  String::format("%d", blocked));
}

// The sub-layouts of the layout's instances, each once; false when one failed (the run
// over the instances ends there).
bool placeAndRouteInstances(Layout* layout, bool routeAfterPlace, int& result) {
  // Instances can share a sub-layout; the list keeps it from being processed once per instance.
  PtrList visited;
  auto refs = layout->instanceIterator();
  for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next()) {
    {
      Layout* sub = r->resolveLayout(layout);
      if (sub != nullptr && visited.findNode(sub) == nullptr) {
        visited.prepend(sub);
        if (!(layoutState(sub) == 3 && isLayoutRouted(sub))) {
          const int r0 = placeAndRouteLayout(sub, routeAfterPlace);
          if (r0 == 2 || result == 2) {
            result = 2;
            return false;
          }
          result = 0;
        }
      }
      Point size;
      AspectType aspect;
      String name;
      if (bboxConstraintName(r, size, aspect, name)) {
        // Renaming changes which layout the instance refers to, hence the second resolve below; a
        // name that resolves to nothing skips the instance.
        r->setLayoutName(name, layout);
        Layout* boxed = r->resolveLayout(layout);
        if (boxed == nullptr) continue;
        attachInstanceBbox(boxed, size, aspect);
        result = std::max(result, placeAndRouteLayout(boxed, routeAfterPlace));
        if (result == 2) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool isLayoutRouted(Layout* layout) {
  if (!isLayoutComplete(layout)) return false;
  // The session's wait cursor over the preparation and the check.
  WaitCursorScope wait;
  // Preparation is attempted only for a layout with no instantiation yet; a result of 2 or more
  // counts as not routed.
  if (layout->instantiationCount() == 0 && prepareLayout(layout) >= 2) return false;
  int failed = 0, blocked = 0;
  // A status of 3 or more, which includes a stopped check, means not routed.
  return routeAction(layout, kModeCheck, failed, blocked) <= 2;
}

int placeAndRouteLayout(Layout* layout, bool routeAfterPlace) {
  // A complete layout returns early if it is routed or routing was not asked for. Otherwise it
  // falls through and is placed again before routing.
  if (layoutState(layout) == 3) {
    if (isLayoutRouted(layout)) return 0;
    if (!routeAfterPlace) {
      reportMessage(Severity::Info, MessageModule::Route, layout->describe(),
                    kMsgNotRoutedAfterPlace);
      return 0;
    }
  }
  const bool startsRun = gAprTopLayout == nullptr;
  if (startsRun) {
    gAprTopLayout = layout;
    gAprTotal = unplacedTotal(layout);
    setProgressRange(0, gAprTotal);
  }
  if (layout->isPrepared() && layout->instantiationCount() > 1) layout->uninstantiateParents();
  if (layout->isPrepared()) layout->uninstantiate();

  int result = 0;
  // The early return must release the run, or the next outermost call would take itself for a
  // nested one.
  if (!placeAndRouteInstances(layout, routeAfterPlace, result)) {
    if (startsRun) gAprTopLayout = nullptr;
    return result;
  }

  bool stopped = checkAbort() != 0;
  if (!stopped) {
    const int before = aprUnplacedNow();
    showProgressText(progressTitle(layout), 1);
    showProgressText(String("Place..."), 2);
    showProgressText(String(""), 3);
    if (!placeBlock(layout, true)) result = 2;
    // Placing earns half the progress of the objects it placed: with a total of 100, 60 unplaced
    // before and 20 after, the position is 100 - 80 / 2 = 60. The update at the end of the call
    // then moves it to 80.
    setProgressPosition(gAprTotal - (before + aprUnplacedNow()) / 2);
  }
  // Asks again, so that a stop during placement also prevents routing.
  stopped = stopped || checkAbort() != 0;
  if (!stopped && routeAfterPlace && result != 2) {
    showProgressText(progressTitle(layout), 1);
    showProgressText(String("Route..."), 2);
    showProgressText(String(""), 3);
    if (prepareLayout(layout) >= 2) {
      reportMessage(Severity::Info, MessageModule::Place, layout->describe(),
                    kMsgInstantiateError);
      result = 2;
    } else {
      int failed = 0, blocked = 0;
      const int status = routeAction(layout, kModeRoute, failed, blocked);
      result = 0;
      if (status >= 3) {
        result = 1;
        reportRouteFailures(layout, failed, blocked);
      }
    }
  }
  if (!routeAfterPlace) {
    reportMessage(Severity::Info, MessageModule::Route, layout->describe(),
                  kMsgNotRoutedAfterPlace);
    if (result != 2) result = 1;
  }
  // After a stop the result comes from the state the layout was left in, replacing whatever the
  // steps above had set.
  if (stopped) {
    if (layoutState(layout) != 3)
      result = 2;
    else
      result = isLayoutRouted(layout) ? 0 : 1;
  }
  if (gAprTopLayout != nullptr) setProgressPosition(gAprTotal - aprUnplacedNow());
  if (startsRun) gAprTopLayout = nullptr;
  return result;
}

void resetAprState() {
  gAprTopLayout = nullptr;
  gAprTotal = 0;
}

}  // namespace tw
