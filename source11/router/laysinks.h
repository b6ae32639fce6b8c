#pragma once
// The connections a layout's routing must make, flattened across its instance hierarchy
// (RouteSink), and the layout's cache of them, which lives in its EnsembleManager.
//
// Only what the layouts need so far: a connection with its ends, its selection and its
// route order, the walks over one connection's pins and over a layout's connections, and
// the staleness of the cache. Until the router resolves a connection's pins through the
// hierarchy, whoever makes a connection gives it its physical pins; rebuilding the cache
// indexes the hierarchy and sizes the array, and collecting the connections comes with the
// router.

#include <cstdint>

#include "foundation/thing.h"

namespace tw {

class Layout;
class Net;
class NetSink;
class NetSource;
class PhInput;
class PhOutput;

class RouteSink : public Thing {
public:
  // The nodes are the ensemble indexes of the source's and the sink's level.
  RouteSink(Layout* layout, Net* net, NetSource* source, NetSink* sink, int sourceNode,
            int sinkNode);

  Layout* layout() const { return layout_; }
  Net* net() const { return net_; }
  NetSource* sourceEndpoint() const { return source_; }
  NetSink* sinkEndpoint() const { return sink_; }
  int sourceNode() const { return sourceNode_; }
  int sinkNode() const { return sinkNode_; }

  // The driving output (its owner is the source site) and the driven input (its owner is
  // the sink site); null when an end is not placed.
  PhOutput* physicalSource() const { return physicalSource_; }
  PhInput* physicalSink() const { return physicalSink_; }
  void setPhysicalPins(PhOutput* source, PhInput* sink);

  // The route-order key; -1 (not computed) reads as 0.
  int routeOrder() const { return routeOrder_ < 0 ? 0 : routeOrder_; }
  void setRouteOrder(int order) { routeOrder_ = order; }

  bool isSelected() const { return selected_; }
  void select() { selected_ = true; }
  void deselect() { selected_ = false; }

private:
  Layout* layout_;
  Net* net_;
  NetSource* source_;
  NetSink* sink_;
  PhOutput* physicalSource_ = nullptr;
  PhInput* physicalSink_ = nullptr;
  int sourceNode_;
  int sinkNode_;
  int routeOrder_ = -1;
  bool selected_ = false;
};

// The physical input pins one connection must reach: its own pin (every pin of a
// multi-pin endpoint comes with the router).
class RouteSinkIterator {
public:
  explicit RouteSinkIterator(const RouteSink* sink) : sink_(sink) {}
  PhInput* first() { return sink_->physicalSink(); }
  PhInput* next() { return nullptr; }

private:
  const RouteSink* sink_;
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
// Indexes the hierarchy and sizes the connection array.
void rebuildNetSinks(Layout* layout);
// Deletes the connections unless they were never counted.
void invalidateSinkCache(Layout* layout);
int routeSinkCount(const Layout* layout);
bool cacheHasNoSinks(const Layout* layout);

}  // namespace tw
