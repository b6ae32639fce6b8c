// The routing actions on one connection, a list of connections and a whole layout.

#include "router/layacts.h"

#include <algorithm>
#include <unordered_map>

#include "design/block.h"
#include "design/ensmngr.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/phconn.h"
#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "router/layclean.h"
#include "router/layprert.h"
#include "router/laysinks.h"
#include "router/phsearch.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// Bounds for the weight changes in ripUpAndRetry: a net at 99 is left alone, and one below it
// gains 9 for each of its failed connections, stopping at 99.
constexpr int kPriorityCap = 99;
constexpr int kRipUpRaise = 9;

// Deferred connections are skipped in any layout; route-at-top ones are skipped unless the
// layout's block is the top block.
bool isSkippedInLayout(Layout* layout, RouteSink* sink) {
  return sink->isDeferred() || (sink->isRouteAtTop() && !layout->block()->isTop());
}

void showLine3(const String& text) { showProgressText(text, 3); }

void showCounts(int total, int tried, int failed) {
  showLine3(String::format("Total = %d, Tried = %d, Failed = %d", total, tried, failed));
}

// The layout and list actions read "skipped" as routed and "stopped" as not routed.
int finalStatus(int status) {
  if (status == kRouteSkipped) return kRouteDone;
  if (status == kRouteStopped) return kRouteFailed;
  return status;
}

void reportDeferred(Layout* layout, int skipped) {
  // A count of zero sends nothing; a single skipped connection has its own message without a
  // number.
  if (skipped == 1)
    reportMessage(Severity::Info, MessageModule::Route, layout->describe(), kMsgOneDeferredRoute);
  else if (skipped > 1)
    reportMessage(Severity::Info, MessageModule::Route, layout->describe(), kMsgDeferredRoutes,
                  String::format("%d", skipped));
}

// Counts one connection's status of a mode 1 to 4 action; another status is a fatal report.
void countStatus(int status, int& skipped, int& failed, int& blocked) {
  switch (status) {
    case kRouteDone:
    case kRouteNothing: break;
    case kRouteSkipped: ++skipped; break;
    case kRouteFailed: ++failed; break;
    case kRouteBlocked: ++blocked; break;
    default: TW_FATAL();
  }
}

// The ordering check at the start of an action.
void checkOrdering(Layout* layout, int mode) {
  // Must run before an action counts or walks the connections, since it may rebuild their lists.
  // Modes other than routing leave the routing state alone and rebuild just a stale sink cache.
  if (routeOptionsOf(layout)->orderingChecked()) return;
  if (mode == kModeRoute) {
    showLine3(String("Check Ordering"));
    resetRouting(layout);
  } else if (isSinkCacheStale(layout)) {
    rebuildNetSinks(layout);
  }
}

// The second pass of a routing pass over one connection: checked, then routed when unrouted.
int routePassStep(Layout* layout, RouteSink* sink, RiseFallPair& record, int& skipped,
                  int& failed, int& blocked, int& passMode, int total, int& tried) {
  // Checking first leaves routed connections untouched and sorts out the skipped and blocked ones,
  // so a search is spent on kRouteFailed alone. The counters are added to, not cleared; that is
  // the caller's job.
  int status = routeSinkPins(layout, kModeCheck, sink, record);
  switch (status) {
    case kRouteDone:
    case kRouteNothing: return status;
    case kRouteSkipped: ++skipped; return status;
    case kRouteBlocked: ++blocked; return status;
    case kRouteFailed: {
      ++tried;
      int routed = routeSinkPins(layout, passMode, sink, record);
      // Whatever falls short of kRouteDone counts as failed here, a stopped search or a blocked
      // sink included.
      if (routed != kRouteDone) ++failed;
      // Once the user stops a search the rest of the pass is only checked.
      if (routed == kRouteStopped) passMode = kModeCheck;
      showCounts(total, tried, failed);
      return routed;
    }
    default: TW_FATAL();
  }
}

// The inversion reports of the outermost action open: each pin's phase-aware reroute is
// announced (49470) and its failure warned (49425) once per action, however many rip-up
// rounds reroute it again.
struct InversionReports {
  // Bits of one mask per pin, so the two reports are tracked independently: a pin that was
  // announced and then warned about holds 3.
  static constexpr unsigned kAnnounced = 1;
  static constexpr unsigned kWarned = 2;
  int depth = 0;
  std::unordered_map<const PhInput*, unsigned> sent;

  // True the first time the report is asked for the pin in this action.
  bool first(const PhInput* pin, unsigned report) {
    // With no action open nothing is remembered, and every request is granted.
    if (depth == 0) return true;
    // A pin not seen before gets a zero mask from the map's operator[], so its first request
    // passes.
    unsigned& bits = sent[pin];
    if ((bits & report) != 0) return false;
    bits |= report;
    return true;
  }
};

InversionReports gInversionReports;

// Scopes nest: routeLayout opens one, and ripUpAndRetry calls routeLayout again inside it. Only
// the outermost one clears the sent reports, which keeps them single across rip-up rounds yet lets
// the next action report again. Copying is forbidden because a copy would lower the depth without
// having raised it.
class ActionScope {
public:
  ActionScope() { ++gInversionReports.depth; }
  ~ActionScope() {
    if (--gInversionReports.depth == 0) gInversionReports.sent.clear();
  }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
};

}  // namespace

// Call this with no ActionScope open: the depth goes back to 0 too, and a scope ending afterwards
// would take it to -1 and miss the clearing.
void resetRouteActions() { gInversionReports = InversionReports(); }

// Applies the mode to each physical pin of the connection and returns the largest pin status, so
// one pin done (0) and one failed (3) give 3. A connection without pins returns kRouteDone, and
// one without a physical source returns kRouteNothing before its skip state matters.
int routeSinkPins(Layout* layout, int mode, RouteSink* sink, RiseFallPair& record) {
  PhOutput* source = sink->physicalSource();
  if (source == nullptr) return kRouteNothing;
  bool skip = isSkippedInLayout(layout, sink);
  Net* net = sink->net();
  int status = kRouteDone;
  RouteSinkIterator pins(sink);
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
    int pinStatus;
    if (mode == kModeUnroute && sink->isSelected()) {
      sink->deselect();
      sink->markPath();
    }
    // Skipping holds back routing alone; unrouting, removing wrong routes and timing still act on
    // a skipped connection.
    if (mode == kModeRoute && skip) {
      pinStatus = kRouteSkipped;
    } else if (mode == kModeCheck) {
      pinStatus = routeConnection(kModeCheck, net, source, pin, record);
      // The check still runs, but its result is replaced, so routePassStep counts the connection
      // as skipped and does not try to route it.
      if (skip) pinStatus = kRouteSkipped;
    } else {
      pinStatus = routeConnection(mode, net, source, pin, record);
      if (mode == kModeRoute && sink->needsPhaseCheck() && status == kRouteDone &&
          pin->isInverted() && routeOptionsOf(layout)->rerouteInvCont()) {
        // The block's name, as the routing warnings of automatic place and route give it;
        // the physical ends as checknets names them.
        String context = layout->block()->name();
        String from = source->describe();
        String to = pin->describe();
        if (gInversionReports.first(pin, InversionReports::kAnnounced))
          reportMessage(Severity::Info, MessageModule::Route, context, kMsgPhaseAwareRouting,
                        net->name(), from, to);
        // A phase-aware reroute that fails leaves pinStatus as routeConnection gave it and costs
        // just a warning. A stop must be passed on, because routePassStep relies on kRouteStopped
        // to end the searching.
        if (!routeWithPhase(source, pin, true)) {
          if (gInversionReports.first(pin, InversionReports::kWarned))
            reportMessage(Severity::Warning, MessageModule::Route, context,
                          kMsgRoutingContainsInversion, net->name(), from, to);
          // A Stop during the search stops the action as during any other search.
          if (lastPathSearchStats().stopped) pinStatus = kRouteStopped;
        }
      }
    }
    status = std::max(status, pinStatus);
  }
  return status;
}

// Entry for a single connection: it opens the action scope and resets the routing when the
// ordering is unchecked, neither of which routeSinkPins does itself.
int routeSink(Layout* layout, int mode, RouteSink* sink, RiseFallPair& record) {
  ActionScope action;
  if (mode == kModeRoute && !routeOptionsOf(layout)->orderingChecked()) resetRouting(layout);
  return routeSinkPins(layout, mode, sink, record);
}

int routeSinkByMode(Layout* layout, int mode, RouteSink* sink) {
  RiseFallPair scratch;
  return routeSink(layout, mode, sink, scratch);
}

// Selects the connection in the layout when it is unrouted or blocked; skipped ones and those
// without a physical source are not selected.
int checkSink(Layout* layout, RouteSink* sink) {
  int status = routeSinkByMode(layout, kModeCheck, sink);
  if (status == kRouteFailed || status == kRouteBlocked) layout->selectSink(sink);
  return status;
}

// Routes the whole layout in two walks: the first checks every connection and refreshes its order,
// the second routes what is unrouted. The counters must be zero on entry. On return passMode is
// kModeCheck if the user stopped a search, otherwise kModeRoute.
int routeAllSinks(Layout* layout, RiseFallPair& record, int& skipped, int& failed, int& blocked,
                  int& passMode) {
  int total = routeSinkCount(layout);
  int tried = 0;
  showLine3(String("Preroute globals"));
  // Both steps come before the first walk, so its checks already see whatever they connected.
  prerouteGlobals(layout);
  preconnectInputMuxes(layout);
  passMode = kModeRoute;

  bool outOfOrder = false;
  int previous = 0;
  LayoutSinkIterator first(layout);
  for (RouteSink* sink = first.first(); sink != nullptr; sink = first.next()) {
    int status = routeSinkPins(layout, kModeCheck, sink, record);
    sink->updateRouteOrder();
    // Orders 3, 7, 5 set the flag at 5; equal neighbours do not.
    if (sink->routeOrder() < previous) outOfOrder = true;
    previous = sink->routeOrder();
    // Connections that need no search count as tried from the start, so the progress line climbs
    // towards the total as the second walk attempts the others.
    if (status != kRouteFailed) ++tried;
  }
  if (outOfOrder) sortRouteSinks(layout);
  showCounts(total, tried, failed);

  int result = kRouteDone;
  // Made after the sort, so that this walk follows the new order.
  LayoutSinkIterator second(layout);
  for (RouteSink* sink = second.first(); sink != nullptr; sink = second.next())
    result = std::max(result, routePassStep(layout, sink, record, skipped, failed, blocked,
                                            passMode, total, tried));
  return result;
}

// One rip-up round: raises the weight of nets with unrouted connections, unroutes the whole
// layout, sorts by the updated orders and routes everything again.
int ripUpAndRetry(Layout* layout, RiseFallPair& record, int& skipped, int& failed, int& blocked) {
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    if (routeSinkPins(layout, kModeCheck, sink, record) != kRouteFailed) continue;
    Net* net = sink->net();
    if (net->weight() >= kPriorityCap) continue;
    // A weight of 50 becomes 59, and 95 becomes 99. A net with two failed connections is raised
    // twice, 50 to 68.
    net->setWeight(std::min(net->weight() + kRipUpRaise, kPriorityCap));
    sink->updateRouteOrder();
  }
  // The unrouting has its own counters, because its figures say nothing about the routing that
  // follows.
  int s = 0, f = 0, b = 0;
  routeLayout(layout, kModeUnroute, record, s, f, b);
  sortRouteSinks(layout);
  skipped = failed = blocked = 0;
  int passMode = kModeRoute;
  return routeAllSinks(layout, record, skipped, failed, blocked, passMode);
}

int routeLayout(Layout* layout, int mode, RiseFallPair& record, int& skipped, int& failed,
                int& blocked) {
  skipped = failed = blocked = 0;
  ActionScope action;
  RouteEndsScope ends(layout);
  checkOrdering(layout, mode);
  // Counted after checkOrdering, which may rebuild the sinks.
  int total = routeSinkCount(layout);
  int result = kRouteDone;
  if (mode == kModeRoute) {
    int passMode = kModeRoute;
    result = routeAllSinks(layout, record, skipped, failed, blocked, passMode);
    RouteOptions* options = routeOptionsOf(layout);
    int maxRips = options->maxRipCount();
    // Rip-up needs a top block and a pass the user did not stop. Testing failed > 0 first keeps an
    // empty layout from dividing by zero. The percentage is truncated: 7 failed of 300 gives 2,
    // which passes a limit of 3. Up to 40 connections go ahead without asking.
    if (passMode == kModeRoute && layout->block()->isTop() && failed > 0 && maxRips > 0 &&
        failed * 100 / total < options->ripUpPercent() &&
        (total <= 40 || askUser(kMsgOfferRipUpReroute) == 0)) {
      showLine3(String("Rip up and retry"));
      int round = 0;
      int last = result;
      while (round < maxRips) {
        last = ripUpAndRetry(layout, record, skipped, failed, blocked);
        // Another round is worthwhile only for plain failures; success, a stop or a blocked sink
        // ends the loop.
        if (last != kRouteFailed) break;
        ++round;
        // Asked between rounds whatever the layout's size, but not after the last: with three
        // rounds allowed, at most twice.
        if (round < maxRips && askUser(kMsgOfferRipUpReroute) != 0) break;
      }
      // The lower status is kept, so a retry that was stopped (4) does not replace an earlier
      // failure (3). The counters are those of the last round either way.
      if (last < result) result = last;
    }
    reportDeferred(layout, skipped);
  } else if (mode >= kModeUnroute && mode <= kModeTime) {
    LayoutSinkIterator it(layout);
    for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
      int status = routeSinkPins(layout, mode, sink, record);
      countStatus(status, skipped, failed, blocked);
      result = std::max(result, status);
    }
    // When unrouting, kRouteFailed means the route was removed. With 10 connections, 8 failed and
    // 1 blocked, 9 < 10 shows that one gave up nothing, so the forced unroute runs; the warning
    // follows only if that returns false.
    if (mode == kModeUnroute && failed + blocked < total && !forceUnrouteLayout(layout))
      reportMessage(Severity::Warning, MessageModule::Route, layout->describe(),
                    kMsgCannotCompleteUnroute);
  } else {
    TW_FATAL();
  }
  return finalStatus(result);
}

// Rebuilds a stale sink cache even when the ordering is already marked as checked, a case in which
// checkOrdering returns at once.
int routeLayoutChecked(Layout* layout, int mode, RiseFallPair& record, int& skipped,
                       int& failed, int& blocked) {
  if (isSinkCacheStale(layout)) rebuildNetSinks(layout);
  return routeLayout(layout, mode, record, skipped, failed, blocked);
}

// Unlike routeAllSinks, this takes the connections in list order, without prerouting or sorting,
// and tried starts at zero, counting just those it attempts to route.
int routeSinkListPass(Layout* layout, PtrList& sinks, RiseFallPair& record, int& skipped,
                      int& failed, int& blocked, int& passMode) {
  int total = sinks.count();
  int tried = 0;
  passMode = kModeRoute;
  int result = kRouteDone;
  TypedListIterator<RouteSink> it(sinks);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next())
    result = std::max(result, routePassStep(layout, sink, record, skipped, failed, blocked,
                                            passMode, total, tried));
  return result;
}

// The list counterpart of routeLayout: same modes, counters and final status, but with no rip-up
// rounds after a failed routing pass.
int routeSinkList(Layout* layout, PtrList& sinks, int mode, RiseFallPair& record, int& skipped,
                  int& failed, int& blocked) {
  skipped = failed = blocked = 0;
  ActionScope action;
  RouteEndsScope ends(layout);
  checkOrdering(layout, mode);
  int result = kRouteDone;
  if (mode == kModeRoute) {
    int passMode = kModeRoute;
    result = routeSinkListPass(layout, sinks, record, skipped, failed, blocked, passMode);
    reportDeferred(layout, skipped);
  } else if (mode >= kModeUnroute && mode <= kModeTime) {
    TypedListIterator<RouteSink> it(sinks);
    for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
      int status = routeSinkPins(layout, mode, sink, record);
      countStatus(status, skipped, failed, blocked);
      result = std::max(result, status);
    }
    // Same test as in routeLayout: removed connections count as failed, so a sum below the list's
    // length means some were not removed.
    if (mode == kModeUnroute && failed + blocked < sinks.count() &&
        !forceUnrouteSinkList(layout, sinks))
      reportMessage(Severity::Warning, MessageModule::Route, layout->describe(),
                    kMsgCannotCompleteUnroute);
  } else {
    TW_FATAL();
  }
  return finalStatus(result);
}

namespace {

// routeSinkList with a scratch record and counters of its own.
int routeCollected(Layout* layout, int mode, PtrList& sinks) {
  RiseFallPair scratch;
  int skipped = 0, failed = 0, blocked = 0;
  return routeSinkList(layout, sinks, mode, scratch, skipped, failed, blocked);
}

// The instance of the node's topmost ancestor below the root (the node itself when it
// hangs off the root); null for the root.
Instance* topmostInstance(const EnsembleManager* index, int node) {
  if (index == nullptr || index->nodes() == nullptr || node <= 0) return nullptr;
  // Climbs until the parent is the root, node 0: from node 9 with parent 4, whose parent is 0, the
  // result is node 4's instance.
  const EnsembleNode* at = index->nodes()->node(node);
  while (at != nullptr && at->parent != 0) at = index->nodes()->node(at->parent);
  return at != nullptr && at->instanceRef != nullptr ? at->instanceRef->instance() : nullptr;
}

}  // namespace

// Acts on the connections that end at a pin of the object and on every connection of the nets it
// drives, wherever those end. They are collected first, so the walk over the layout is over before
// any routing changes.
int routePrimitiveConnections(Layout* layout, int mode, SObject* object) {
  PtrList sinks;
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    NetSink* end = sink->sinkEndpoint();
    bool intoObject = end != nullptr && end->kind() == kPinEndpoint && end->sobject() == object;
    if (intoObject || object->hasOutputNet(sink->net())) sinks.append(sink);
  }
  return routeCollected(layout, mode, sinks);
}

int routeInstanceConnections(Layout* layout, int mode, Instance* instance) {
  PtrList sinks;
  LayoutSinkIterator it(layout);
  const EnsembleManager* index = layout->ensemble();
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    // Comparing topmost ancestors takes in connections that start or end at any depth inside the
    // instance, provided the instance itself hangs directly off the root.
    if (topmostInstance(index, sink->sinkNode()) == instance ||
        topmostInstance(index, sink->sourceNode()) == instance)
      sinks.append(sink);
  }
  auto connections = instance->connectionIterator();
  for (InstanceConnection* c = connections.first(); c != nullptr; c = connections.next()) {
    // Only output ports with a net matter here; for each, all connections of that net are added,
    // including those that end outside the instance.
    if (c->port() == nullptr || c->port()->direction() != Port::kOut || c->net() == nullptr)
      continue;
    LayoutSinkIterator all(layout);
    for (RouteSink* sink = all.first(); sink != nullptr; sink = all.next())
      if (sink->net() == c->net()) sinks.append(sink);
  }
  return routeCollected(layout, mode, sinks);
}

}  // namespace tw
