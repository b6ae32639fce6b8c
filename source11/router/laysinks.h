#pragma once
// The connections a layout's routing must make, flattened across its instance hierarchy
// (RouteSink), and the layout's cache of them, which lives in its EnsembleManager.
//
// A connection joins the source endpoint of a net, at the level where it was collected, to
// one sink endpoint at the level of the object that consumes the signal; both levels are
// nodes of the layout's ensemble index (0 the layout itself). Its physical ends are found
// afresh from placement and instance binding on every call (ednetsnk, ednet): nothing of the
// device is kept in a connection.

#include <cstdint>

#include "design/netobj.h"
#include "foundation/box.h"
#include "foundation/thing.h"

namespace tw {

class InstanceRef;
class Layout;
class Net;
class PhConn;
class PhInput;
class PhOutput;

class RouteSink : public Thing {
public:
  // The nodes are the ensemble indexes of the source's and the sink's level. Decides
  // needsPhaseCheck from the endpoints.
  RouteSink(Layout* layout, Net* net, NetSource* source, NetSink* sink, int sourceNode,
            int sinkNode);
  ~RouteSink() override;

  // "<net path>: <source text>-><sink text>"
  String describe() const override;

  Layout* layout() const { return layout_; }
  Net* net() const { return net_; }
  NetSource* sourceEndpoint() const { return source_; }
  NetSink* sinkEndpoint() const { return sink_; }
  int sourceNode() const { return sourceNode_; }
  int sinkNode() const { return sinkNode_; }
  // The connection must reach its sink with the signal's polarity kept.
  bool needsPhaseCheck() const { return needsPhaseCheck_; }

  bool isSelected() const { return selected_; }
  void select() { selected_ = true; }
  void deselect() { selected_ = false; }
  // A normal route leaves a deferred connection alone (RTDEFER).
  bool isDeferred() const { return deferred_; }
  void setDeferred(bool flag) { deferred_ = flag; }
  bool isRouteAtTop() const;
  bool sourceAtTop() const { return sourceNode_ == 0; }
  bool isTopLevelIn(const Layout* layout) const { return layout_ == layout && sourceAtTop(); }

  // The layout that holds a node's objects and its offset within the owning layout; false
  // when an instance on the way up is unplaced or unbound.
  bool resolveNode(int node, Layout*& layout, Point& offset) const;
  // The driving output in the owning layout's device (its owner is the source site), or
  // null when the source is a port, unplaced or translated off the device.
  PhOutput* physicalSource() const;
  // The input the connection must reach (its owner is the sink site), or null. A sink on a
  // global line is input 2 of the IOB that feeds the line, unless the source is that IOB.
  PhInput* physicalSink() const;
  // (Both are kept for the length of a routing action of the layout: see RouteEndsScope.)

  // The route-order key; -1 (not computed) reads as 0.
  int routeOrder() const { return routeOrder_ < 0 ? 0 : routeOrder_; }
  void setRouteOrder(int order) { routeOrder_ = order; }
  void updateRouteOrder();
  // Connections route in ascending key: nets above priority 60 first, then by length and
  // nearness to the origin, nets below priority 10 last. -1 when an end is missing.
  void computeRouteOrder(PhOutput* source, PhInput* sink);

  // Every pin is reached from the physical source back through routing multiplexers; false
  // without a physical source.
  bool isRouted() const;
  // The physical source and the first, second and last further pin (null where none);
  // whether every pin up to the first failure walks back to the source.
  bool routeEnds(PhOutput*& source, PhInput*& d1, PhInput*& d2, PhInput*& d3) const;
  // Routed, with some input on the way attached by routing rather than fixed.
  bool hasRoutedSegment() const;
  // The source is a global line and pre-routing has a fixed chain from it to the sink pin.
  bool isPrerouted() const;
  // The net's source is a pin of a GLOBAL_NET block (a net carried on a global line).
  bool isGlobalNet() const;
  // Selects (or, for an unselected connection, deselects) the driven inputs of its route.
  void markPath() const;

  // The instance names from the source's level up to the outermost one (innermost first),
  // each followed by a backslash, then the net's name: "U2\U1\Q" for the net Q inside U2
  // inside U1.
  String netPathName() const;
  String sourceText() const;
  String sinkText() const;

private:
  PhOutput* findPhysicalSource() const;
  PhInput* findPhysicalSink() const;

  Layout* layout_;
  Net* net_;
  NetSource* source_;
  NetSink* sink_;
  int sourceNode_;
  int sinkNode_;
  // The physical ends as found inside the routing action whose scope serial is kept (0:
  // none kept).
  mutable uint64_t sourceSerial_ = 0;
  mutable uint64_t sinkSerial_ = 0;
  mutable PhOutput* keptSource_ = nullptr;
  mutable PhInput* keptSink_ = nullptr;
  int routeOrder_ = -1;
  bool selected_ = false;
  bool deferred_ = false;
  bool needsPhaseCheck_ = false;
};

// Whether the inversion of a connection matters, from its source and sink pins (both pin
// endpoints): a clock or clear fed by logic or by the constant ONE, an IOB's data inputs to
// the pad, a global-net block.
bool isPhaseSensitive(const Net* net, const NetSource* source, const NetSink* sink);

// The physical input pins one connection must reach: its own pin, or every pin of a
// multi-pin endpoint in pin order. A null answer ends the walk.
class RouteSinkIterator {
public:
  explicit RouteSinkIterator(const RouteSink* sink);
  PhInput* first();
  PhInput* next();

private:
  const RouteSink* sink_;
  NetSinkPinIterator pins_;
  PhConn* owner_ = nullptr;   // the owner of the first pin
  int pin_ = 0;
  bool multiPin_;
};

// The connections cached for a layout, in the cache's order; the cache is rebuilt first
// when it is stale. A null answer ends the walk.
class LayoutSinkIterator {
public:
  explicit LayoutSinkIterator(Layout* layout);
  RouteSink* first();
  RouteSink* next();

private:
  RouteSink* const* items_ = nullptr;
  int index_ = 0;
};

// True when the layout has no EnsembleManager yet or its connections are not counted.
bool isSinkCacheStale(const Layout* layout);
// Collects every connection of the layout's hierarchy (indexing the hierarchy first when
// it has no index), then defers them all under a layout-level RTDEFER, or else applies
// the nets' RTDEFER and RTTOP constraints. A net inside an instance that runs straight
// from an input port to an output port is reported (ERROR 49250) and skipped.
void rebuildNetSinks(Layout* layout);
// Deletes the connections unless they were never counted.
void invalidateSinkCache(Layout* layout);
int routeSinkCount(const Layout* layout);
bool cacheHasNoSinks(const Layout* layout);
// The order of two connections (RouteSink) by key: a's key less b's.
int compareRouteOrder(const Thing* a, const Thing* b);
// Sorts the connections by key, only when some key is below the one before it.
void sortRouteSinks(Layout* layout);
// Recomputes every connection's key, then sorts.
void updateAllRouteOrders(Layout* layout);
// Marks every connection deferred, unless the cache is stale or empty.
void deferAllSinks(Layout* layout);
// The block's RTDEFER (deferred connections) and RTTOP (route-at-top nets) constraints on
// nets or on the block; others are ignored.
void applyNetRouteConstraints(Layout* layout);
// After an instance of the layout was placed or unplaced: the index of the layout and of
// each layout that places it points the nodes below the instance at the current
// references. Node numbers, and so the connections, stay.
void rebindInstanceNodes(Layout* layout, InstanceRef* reference);
// Sets the route-at-top flag of every net of the layout's block.
void markAllNetsRouteAtTop(Layout* layout);
// No connection checks as routed (the router's check) and at least one as unrouted or in
// conflict.
bool isLayoutUnrouted(Layout* layout);
// Whether some connection of the layout runs from the physical source to the input among
// its pins. While a RouteEndsScope of the layout is open the answer comes from an index of
// the connections' physical ends, built on the first question; else every connection is
// looked at.
bool layoutHasConnection(Layout* layout, const PhOutput* source, const PhInput* pin);

// Opens the index of a layout's connection ends for the length of one routing action, in
// which placement and binding do not change. Nested scopes of the same layout share the
// outermost one's index; a scope of another layout inside one is not indexed.
class RouteEndsScope {
public:
  explicit RouteEndsScope(Layout* layout);
  ~RouteEndsScope();
  RouteEndsScope(const RouteEndsScope&) = delete;
  RouteEndsScope& operator=(const RouteEndsScope&) = delete;

private:
  bool owner_ = false;
};

// A number that names the open, indexed scope of the layout (each scope opened gets a new
// one), 0 when none is open for it: what a router cache that relies on placement and
// binding holding still keeps its entries under.
uint64_t routeEndsScopeSerial(Layout* layout);

// Switches the index off (every question scans the connections), for the test that
// compares the two; on by default.
void setRouteEndsIndexing(bool on);
// No index open, indexing on. For tests (progstat).
void resetRouteEndsIndex();

}  // namespace tw
