// The layout's connection cache: collecting every source-to-sink pair of the hierarchy,
// the nets' route constraints on them, their order, and the walks over them.

#include "router/laysinks.h"

#include <unordered_set>
#include <utility>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/ensmngr.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sglobal.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// One walk over the hierarchy serves both the count that sizes the array and the
// collection that fills it, so the two cannot disagree. `path` holds the references from
// the owning layout down to the level of the net being walked (the source's node), `extra`
// those entered since, down to the sink's level.
class SinkCollector {
public:
  // With dryRun set, a run only counts and reports; without it, the run creates the connections.
  SinkCollector(Layout* owner, bool dryRun) : owner_(owner), dryRun_(dryRun) {}

  int count() const { return count_; }
  void run() { collectLayoutSinks(owner_); }

private:
  void collectLayoutSinks(Layout* current);
  void collectSink(Net* net, NetSource* source, Layout* current, NetSink* sink);
  void collectPortSinks(Net* net, NetSource* source, Layout* inner, Port* port);
  void collectGlobalNetSinks(Net* net, NetSource* source, Layout* here);
  void enterConnection(Net* net, NetSource* source, Layout* current, NetSink* sink);
  void makeRouteSink(Net* net, NetSource* source, NetSink* sink);

  Layout* owner_;
  PtrList path_;
  PtrList extra_;
  int count_ = 0;
  bool dryRun_;
};

// Collects the nets whose source lies in this layout, then descends into its instances. On return
// path_ is as it was on entry, which the caller's own loop depends on.
void SinkCollector::collectLayoutSinks(Layout* current) {
  TypedListIterator<Net> nets = current->netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    NetSource* source = net->source();
    if (source == nullptr) continue;
    // A sub-block's port carries a signal from outside: collected from the outer level.
    if (source->kind() == kPortEndpoint && current != owner_) continue;
    // A global line's own nets are collected as the loads of the net that drives the line.
    if (isGlobalNetTerminal(source)) continue;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      switch (sink->kind()) {
        case kPinEndpoint: collectSink(net, source, current, sink); break;
        case kConnectionEndpoint: enterConnection(net, source, current, sink); break;
        // Only a port of the owning layout is an end of a connection. In a sub-block a port sink
        // adds nothing at this level.
        case kPortEndpoint:
          if (current == owner_) makeRouteSink(net, source, sink);
          break;
        default: fatalError("laysinks", 319);
      }
    }
  }
  TypedListIterator<InstanceRef> refs = current->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    // An unbound reference has no layout to walk and is passed over together with whatever would
    // lie below it.
    if (ref->layout() == nullptr) continue;
    path_.append(ref);
    collectLayoutSinks(ref->layout());
    path_.popTail();
  }
}

// A pin sink in the layout at the end of the path and the extra path.
void SinkCollector::collectSink(Net* net, NetSource* source, Layout* current, NetSink* sink) {
  // The terminal of a global line is not itself an end: the connection is replaced by one for each
  // pin load of that line, with the original net and source kept.
  if (isGlobalNetTerminal(sink))
    collectGlobalNetSinks(net, source, current);
  else
    makeRouteSink(net, source, sink);
}

// Follows the signal down into an instance. The reference goes on extra_ and not on path_, because
// the source stays at its own level while only the sink's level gets deeper.
void SinkCollector::enterConnection(Net* net, NetSource* source, Layout* current,
                                    NetSink* sink) {
  InstanceConnection* connection = sink->connection();
  InstanceRef* ref = current->instanceRefOf(connection->instance());
  if (ref == nullptr) return;
  Layout* inner = ref->resolveLayout(current);
  extra_.append(ref);
  collectPortSinks(net, source, inner, connection->port());
  extra_.popTail();
}

// The inner net only supplies the sinks; net and source remain those of the outer level. If a
// top-level net enters U1 and from there U2, a pin in U2 is collected with path_ empty and extra_
// holding U1, U2. An unconnected port yields nothing.
void SinkCollector::collectPortSinks(Net* net, NetSource* source, Layout* inner, Port* port) {
  Net* innerNet = port != nullptr ? port->net() : nullptr;
  if (innerNet == nullptr) return;
  TypedListIterator<NetSink> sinks = innerNet->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    switch (sink->kind()) {
      case kPinEndpoint: collectSink(net, source, inner, sink); break;
      case kConnectionEndpoint: enterConnection(net, source, inner, sink); break;
      case kPortEndpoint:
        // The netlist passes the signal straight through the sub-block: that connection
        // cannot be routed, the others can. Reported once, by the count.
        if (dryRun_)
          reportMessage(Severity::Error, MessageModule::System, inner->describe(),
                        kMsgInternalError,
                        String::format("Net %s is connected to both input and output ports. "
                                       "Please revise your net list to remove this connection",
                                       innerNet->name().c_str()));
        break;
      default: fatalError("laysinks", 399);
    }
  }
}

// The loads of the global line that `net` drives: in `here` and in every layout below it.
void SinkCollector::collectGlobalNetSinks(Net* net, NetSource* source, Layout* here) {
  // The same net is looked up in the block of every layout visited, and a layout without a
  // matching global block just passes the search on to its instances. Sinks of the line that are
  // not pins are ignored.
  if (GlobalBlock* global = here->block()->findGlobalNetBlock(net)) {
    if (Net* line = global->firstOutputNet()) {
      TypedListIterator<NetSink> sinks = line->sinkIterator();
      for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
        if (sink->kind() == kPinEndpoint) makeRouteSink(net, source, sink);
    }
  }
  TypedListIterator<InstanceRef> refs = here->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    Layout* inner = ref->resolveLayout(here);
    extra_.append(ref);
    collectGlobalNetSinks(net, source, inner);
    extra_.popTail();
  }
}

// Counts in both passes, so the dry run's total equals the number of connections added later,
// provided the hierarchy does not change in between.
void SinkCollector::makeRouteSink(Net* net, NetSource* source, NetSink* sink) {
  ++count_;
  if (dryRun_) return;
  EnsembleManager* index = owner_->ensemble();
  int sourceNode = index->indexOfPath(path_);
  // The sink's node is found from path_ followed by extra_. When extra_ is empty, both ends are at
  // the same level and get the same node.
  int sinkNode = index->indexOfPaths(path_, &extra_);
  index->addSink(new RouteSink(owner_, net, source, sink, sourceNode, sinkNode));
}

// Binds every reference of the hierarchy, as the index requires before it is built.
void bindHierarchy(Layout* layout) {
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    bindHierarchy(ref->resolveLayout(layout));
}

// The iterator rebuilds a stale cache. Calls made from within rebuildNetSinks therefore rely on
// the connections having been counted by then, or the rebuild would start over inside itself.
template <class Action>
void forEachSink(Layout* layout, Action action) {
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) action(sink);
}

}  // namespace

// ---- LayoutSinkIterator ------------------------------------------------------------------------

LayoutSinkIterator::LayoutSinkIterator(Layout* layout) {
  // The rebuild must come before the array is fetched. The walk then uses the cache's own array
  // and not a copy, so the cache must not be cleared or rebuilt while a walk is under way.
  if (isSinkCacheStale(layout)) rebuildNetSinks(layout);
  items_ = layout->ensemble()->sinkItems();
}

// The array ends with a null entry, so an empty one answers null here, just as a missing array
// does.
RouteSink* LayoutSinkIterator::first() {
  index_ = 0;
  return items_ != nullptr ? items_[0] : nullptr;
}

// The index does not move past the closing null, so calling again after the end keeps returning
// null.
RouteSink* LayoutSinkIterator::next() {
  if (items_ == nullptr || items_[index_] == nullptr) return nullptr;
  return items_[++index_];
}

// ---- the cache ---------------------------------------------------------------------------------

bool isSinkCacheStale(const Layout* layout) {
  return layout->ensemble() == nullptr || layout->ensemble()->isSinkCountStale();
}

void rebuildNetSinks(Layout* layout) {
  if (layout->ensemble() == nullptr) {
    bindHierarchy(layout);
    auto* ensemble = new EnsembleManager(layout);
    layout->adoptEnsemble(ensemble);
    ensemble->build();
  }
  // The dry run must finish first, because its count sizes the array that the second run fills.
  SinkCollector counter(layout, true);
  counter.run();
  layout->ensemble()->allocateSinks(counter.count());
  SinkCollector collector(layout, false);
  collector.run();
  // With no connections, neither the options nor the constraints are looked at, so no net receives
  // its route-at-top flag here either.
  if (routeSinkCount(layout) == 0) return;
  RouteOptions* options = layout->routeOptions();
  if (options != nullptr && options->deferConnections())
    deferAllSinks(layout);
  else
    applyNetRouteConstraints(layout);
}

void invalidateSinkCache(Layout* layout) {
  if (!isSinkCacheStale(layout)) layout->ensemble()->clearSinks();
}

int routeSinkCount(const Layout* layout) {
  return layout->ensemble() != nullptr ? layout->ensemble()->sinkCount() : 0;
}

// Does not trigger a rebuild: a layout that has not been indexed also answers true, so the answer
// describes the cache and not the netlist.
bool cacheHasNoSinks(const Layout* layout) {
  return layout->ensemble() == nullptr || layout->ensemble()->sinkCount() == 0;
}

// routeOrder reads a negative key as 0, so both values are at least 0 and the difference cannot
// overflow. Keys 5 and 12 give -7, which puts a before b.
int compareRouteOrder(const Thing* a, const Thing* b) {
  return static_cast<const RouteSink*>(a)->routeOrder() -
         static_cast<const RouteSink*>(b)->routeOrder();
}

void sortRouteSinks(Layout* layout) {
  if (layout->ensemble() != nullptr) layout->ensemble()->sortSinksIfNeeded(&compareRouteOrder);
}

// Sorting waits until the walk is over, because reordering the array during it could make the walk
// skip or repeat connections.
void updateAllRouteOrders(Layout* layout) {
  forEachSink(layout, [](RouteSink* sink) { sink->updateRouteOrder(); });
  sortRouteSinks(layout);
}

void deferAllSinks(Layout* layout) {
  // Checked before the walk, since forEachSink would otherwise rebuild a stale cache just to defer
  // its connections.
  if (isSinkCacheStale(layout) || cacheHasNoSinks(layout)) return;
  forEachSink(layout, [](RouteSink* sink) { sink->setDeferred(true); });
}

void applyNetRouteConstraints(Layout* layout) {
  const ConstraintManager& manager = layout->block()->constraints();
  const ConstraintType rtdefer(ConstraintType::RTDEFER);
  // Passing null starts the search, and passing the previous match continues it, so several
  // constraints of one kind are handled in turn.
  for (const Constraint* c = manager.findKind(rtdefer, nullptr, layout); c != nullptr;
       c = manager.findKind(rtdefer, c, layout)) {
    if (c->isOnNet()) {
      const auto* net = static_cast<const Net*>(c->owner());
      forEachSink(layout, [&](RouteSink* sink) {
        // A connection carries the net of its source. A constraint on a net inside a sub-block
        // that only passes an outer signal on therefore matches nothing here. Flags are only set,
        // never cleared, so overlapping constraints do no harm.
        if (sink->net() == net) sink->setDeferred(true);
      });
    } else if (c->isOnBlock()) {
      forEachSink(layout, [](RouteSink* sink) { sink->setDeferred(true); });
    }
  }
  const ConstraintType rttop(ConstraintType::RTTOP);
  for (const Constraint* c = manager.findKind(rttop, nullptr, layout); c != nullptr;
       c = manager.findKind(rttop, c, layout)) {
    if (c->isOnNet()) {
      static_cast<Net*>(c->owner())->setRouteAtTop(true);
    } else if (c->isOnBlock()) {
      // Goes through the connections, so it also reaches nets whose source lies in a sub-block.
      // markAllNetsRouteAtTop, by contrast, covers only the layout's own nets.
      forEachSink(layout, [](RouteSink* sink) {
        if (sink->net() != nullptr) sink->net()->setRouteAtTop(true);
      });
    }
  }
}

void rebindInstanceNodes(Layout* layout, InstanceRef* reference) {
  if (layout->ensemble() != nullptr) layout->ensemble()->relinkSubtree(reference);
  TypedListIterator<Layout> parents = layout->parentIterator();
  for (Layout* parent = parents.first(); parent != nullptr; parent = parents.next())
    if (parent->ensemble() != nullptr) parent->ensemble()->relinkSubtree(reference);
}

void markAllNetsRouteAtTop(Layout* layout) {
  TypedListIterator<Net> nets = layout->netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) net->setRouteAtTop(true);
}

// One routed connection settles the answer as false, whatever came before it. A layout without
// connections also answers false, because nothing in it counts as unrouted.
bool isLayoutUnrouted(Layout* layout) {
  bool unrouted = false;
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    // The router's own check: a connection with a source and no pin to reach checks as
    // routed, deferred or not.
    int status = routeSinkByMode(layout, kModeCheck, sink);
    if (status == kRouteDone) return false;
    // Only these two results count as unrouted; any other result except done leaves the answer
    // unchanged. Failed then blocked gives true, and failed then done gives false.
    unrouted = unrouted || status == kRouteFailed || status == kRouteBlocked;
  }
  return unrouted;
}

namespace {

// The physical (source, pin) pairs of one layout's connections.
struct EndsIndex {
  struct PairHash {
    std::size_t operator()(const std::pair<const PhOutput*, const PhInput*>& p) const {
      return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
  };
  Layout* layout = nullptr;
  uint64_t serial = 0;
  // Separate from the set being empty, so that a layout without any physical pairs is walked only
  // once per scope.
  bool built = false;
  std::unordered_set<std::pair<const PhOutput*, const PhInput*>, PairHash> pairs;
};

// A single index exists at a time, for one layout, shared by the functions below. The outermost
// RouteEndsScope creates it and deletes it.
EndsIndex* openIndex = nullptr;
bool indexingOn = true;
uint64_t lastSerial = 0;   // only grows, so that a number never names two scopes

// Calls visit(source, pin) for every physical pin of every connection with a source.
template <class Visit>
bool anyConnectionEnd(Layout* layout, Visit visit) {
  // The walk stops at the first visit that returns true, so a visitor that must see every pair has
  // to return false. Connections without a physical source are skipped.
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    PhOutput* source = sink->physicalSource();
    if (source == nullptr) continue;
    RouteSinkIterator pins(sink);
    for (PhInput* p = pins.first(); p != nullptr; p = pins.next())
      if (visit(source, p)) return true;
  }
  return false;
}

}  // namespace

bool layoutHasConnection(Layout* layout, const PhOutput* source, const PhInput* pin) {
  if (openIndex != nullptr && openIndex->layout == layout) {
    // The index is filled on the first question and not when the scope opens, so a scope in which
    // nobody asks costs no walk. It is not refreshed afterwards, so a change of placement inside
    // the scope would leave old pairs in it.
    if (!openIndex->built) {
      anyConnectionEnd(layout, [](PhOutput* s, PhInput* p) {
        openIndex->pairs.emplace(s, p);
        return false;
      });
      openIndex->built = true;
    }
    return openIndex->pairs.count({source, pin}) != 0;
  }
  // Without an index for this layout the connections are scanned until a match. A null source or
  // pin answers false on both ways, since no such pair is ever visited.
  return anyConnectionEnd(layout, [&](PhOutput* s, PhInput* p) { return s == source && p == pin; });
}

RouteEndsScope::RouteEndsScope(Layout* layout) {
  // When an index is already open, for this layout or another, the new scope owns nothing and its
  // destructor leaves the open index alone.
  if (openIndex != nullptr || !indexingOn) return;
  openIndex = new EndsIndex();
  openIndex->layout = layout;
  // Incremented before use, so the first scope gets 1 and 0 stays free to mean that none is open.
  openIndex->serial = ++lastSerial;
  owner_ = true;
}

// A nested scope of the same layout reports the outer scope's number, so entries kept under that
// number remain usable across the nesting.
uint64_t routeEndsScopeSerial(Layout* layout) {
  return openIndex != nullptr && openIndex->layout == layout ? openIndex->serial : 0;
}

RouteEndsScope::~RouteEndsScope() {
  if (!owner_) return;
  delete openIndex;
  openIndex = nullptr;
}

// Affects only scopes opened afterwards: an index that is already open goes on answering until its
// scope ends.
void setRouteEndsIndexing(bool on) { indexingOn = on; }

// The serial counter is deliberately left out, so numbers handed out before the reset are not
// given to later scopes.
void resetRouteEndsIndex() {
  delete openIndex;
  openIndex = nullptr;
  indexingOn = true;
}

}  // namespace tw
