#pragma once
// The routing actions: one routing mode (RouteMode) applied to one connection, to a list of
// connections or to every connection of a layout, their results combined by taking the
// largest RouteStatus. Routing a layout checks the ordering, pre-routes, runs a pass in key
// order and rounds of rip-up and retry; the layout and list actions read "skipped" as 0 and
// "stopped" as 3.
//
// Every action takes the caller's delay record (updated in kModeTime) and, where it counts,
// three counters that it resets: skipped (reported as deferred routes), failed and blocked.
// The progress texts go to line 3 of the progress display.

#include "router/edprop.h"

namespace tw {

class Instance;
class Layout;
class PtrList;
class RouteSink;
class SObject;
struct RiseFallPair;

// The per-connection core: every physical pin of the connection in the mode.
int routeSinkPins(Layout* layout, int mode, RouteSink* sink, RiseFallPair& record);
// routeSinkPins, after resetRouting for a route while the ordering is unchecked.
int routeSink(Layout* layout, int mode, RouteSink* sink, RiseFallPair& record);
// routeSink with a scratch record.
int routeSinkByMode(Layout* layout, int mode, RouteSink* sink);
// Checks one connection; a connection that is unrouted (3) or blocked (5) is selected.
int checkSink(Layout* layout, RouteSink* sink);
// The routing pass over every connection of the layout: pre-routing, the key check and
// sort, then each unrouted connection routed in key order. passMode becomes 2 (check only)
// once the user stops a search.
int routeAllSinks(Layout* layout, RiseFallPair& record, int& skipped, int& failed, int& blocked,
                  int& passMode);
// The whole-layout action in the mode, with rip-up and retry for a route.
int routeLayout(Layout* layout, int mode, RiseFallPair& record, int& skipped, int& failed,
                int& blocked);
// routeLayout after rebuilding a stale connection cache.
int routeLayoutChecked(Layout* layout, int mode, RiseFallPair& record, int& skipped,
                       int& failed, int& blocked);
// routeLayout over a list of RouteSink, without rip-up.
int routeSinkList(Layout* layout, PtrList& sinks, int mode, RiseFallPair& record, int& skipped,
                  int& failed, int& blocked);
// routeAllSinks over the list, without pre-routing and re-sorting.
int routeSinkListPass(Layout* layout, PtrList& sinks, RiseFallPair& record, int& skipped,
                      int& failed, int& blocked, int& passMode);
// The mode on every connection into a pin of the object and of every net it drives.
int routePrimitiveConnections(Layout* layout, int mode, SObject* object);
// The mode on every connection reaching into the instance, and on the nets its output ports
// drive.
int routeInstanceConnections(Layout* layout, int mode, Instance* instance);
// One round: raises the priority of the nets of unrouted connections, unroutes everything
// and routes again.
int ripUpAndRetry(Layout* layout, RiseFallPair& record, int& skipped, int& failed, int& blocked);
// No action open, nothing reported. For tests (progstat).
void resetRouteActions();

}  // namespace tw
