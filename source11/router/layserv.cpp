/*
 * Connects the layout's service interface to the router, the timing analyser and the route
 * options. Small requests are forwarded at once, while the questions about extents and selections
 * walk the layout's cached connections and work from the physical source and sink of each. The
 * box-building methods grow a box passed in by the caller and do not reset it first. Nothing is
 * held here between calls, since the state lives in the layout, its options and its connections.
 * Layouts reach this object through the pointer that installLayoutServices hands over.
 */
#include "router/layserv.h"

#include <unordered_set>

#include "design/layserv.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/layclean.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "timing/tanalyse.h"

namespace tw {

namespace {

class RouterLayoutServices final : public LayoutServices {
public:
  TimingAnalyser* makeTimingAnalyser(Layout* layout) override {
    return new TimingAnalyser(layout);
  }
  void deleteTimingAnalyser(TimingAnalyser* analyser) override { delete analyser; }

  void deleteRouteOptions(RouteOptions* options) override { delete options; }

  // A layout without options has no ordering flag to clear, so the request is then simply dropped.
  void uncheckRouteOrder(Layout* layout) override {
    if (RouteOptions* options = layout->routeOptions()) options->clearOrderingChecked();
  }

  void markNeedsPreparation(Layout* layout) override {
    routeOptionsOf(layout)->markNeedsPreparation();
  }

  // The flag is cleared only after the clean-up has run, so further calls do nothing until
  // markNeedsPreparation sets it again. A layout without options is left as it is.
  void prepareRouting(Layout* layout) override {
    RouteOptions* options = layout->routeOptions();
    if (options != nullptr && options->needsPreparation()) {
      cleanUpLayoutRouting(layout);
      options->clearNeedsPreparation();
    }
  }

  // On false, x and y keep whatever the caller had in them, so the result must be tested before
  // they are used.
  bool minRoutingLevels(const Layout* layout, Level& x, Level& y) override {
    const RouteOptions* options = layout->routeOptions();
    if (options == nullptr || !options->hasMinLevels()) return false;
    x = options->minLevelX();
    y = options->minLevelY();
    return true;
  }

  // The options are loaded before the box is read, so that the answer reflects the loaded
  // settings.
  Box loadedRouteBox(Layout* layout) override {
    RouteOptions* options = routeOptionsOf(layout);
    options->load();
    return options->routeBox();
  }

  bool routingExtent(Layout* layout, Box& box) override {
    // Returning here keeps this question from causing a rebuild, because LayoutSinkIterator would
    // otherwise collect the connections of a stale cache. The box is then untouched.
    if (isSinkCacheStale(layout)) return false;
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      PhOutput* driver = sink->physicalSource();
      PhConn* source = driver != nullptr ? driver->owner() : nullptr;
      PhInput* input = sink->physicalSink();
      // A source on a global line adds no point, so its site does not stretch the box. The sink's
      // own point still counts.
      if (source != nullptr && !isGlobalSite(source)) addPoint(box, pointOf(source));
      if (input == nullptr) continue;
      PhConn* site = input->owner();
      addPoint(box, pointOf(site));
      if (!site->constCoord()->isPfu() || source == nullptr) continue;
      // Reach the clear line of the 16-cell block and the clock line of the 4-cell block
      // that feed the cell.
      Point p = site->constCoord()->point();
      int i = site->inputIndex(input);
      bool global = isGlobalSite(source);
      // Subtracting the remainder gives the start of the block, and adding the block size gives
      // the first row after it. For y = 21 the clear line is at 21 + 16 - 5 = 32 and the clock
      // line at 21 + 4 - 1 = 24. A y already on a boundary moves up a whole block: 32 gives 48 and
      // 36.
      if (i == SFu::CLR && !global)
        addPoint(box, Point(p.x, p.y + 16 - p.y % 16));
      else if (i == SFu::CLK && !global)
        addPoint(box, Point(p.x, p.y + 4 - p.y % 4));
      else if (i <= SFu::X3 && global)
        addPoint(box, Point(p.x, p.y + 4 - p.y % 4));
    }
    return !box.empty;
  }

  // Adds both ends of each selected connection, then every input met on the way back from its
  // driven pins. An unrouted pin ends its walk at once, so such a connection contributes just its
  // ends. Unlike routingExtent, this rebuilds a stale cache.
  void addSelectedRoutes(Layout* layout, Box& box) override {
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      if (!sink->isSelected()) continue;
      PhOutput* source = sink->physicalSource();
      if (source != nullptr && !isGlobalSite(source->owner()))
        addPoint(box, pointOf(source->owner()));
      if (sink->physicalSink() != nullptr) addPoint(box, pointOf(sink->physicalSink()->owner()));
      RouteSinkIterator pins(sink);
      for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
        // Back along the routed path towards the source; a loop ends the walk.
        std::unordered_set<const PhInput*> seen;
        for (PhInput* in = pin; in != nullptr && in->isDriven() && seen.insert(in).second;) {
          addPoint(box, pointOf(in->owner()));
          PhOutput* driver = in->driver();
          if (driver == source) break;
          PhConn* owner = driver->owner();
          // The walk can pass only through a multiplexer. Any other owner that is not the source
          // is reported and ends the walk for this pin, while the points added so far stay in the
          // box.
          if (!owner->constCoord()->isMux()) {
            reportMessage(Severity::Warning, MessageModule::Route, layout->describe(),
                          kMsgInvalidConnection, owner->constCoord()->text());
            break;
          }
          in = nullptr;
          // The walk goes on from input 0 of the multiplexer. Because the pointer is nulled first,
          // the loop ends if peekInput leaves it unset.
          owner->peekInput(in, 0);
        }
      }
    }
  }

  int countSelectedSinks(Layout* layout) override {
    int count = 0;
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
      if (sink->isSelected()) ++count;
    return count;
  }

  bool isSinkSelected(const RouteSink* sink) override { return sink->isSelected(); }

  void selectSink(RouteSink* sink, bool on) override {
    if (on)
      sink->select();
    else
      sink->deselect();
  }

  void unrouteInstance(Layout* layout, Instance* instance) override {
    routeInstanceConnections(layout, kModeUnroute, instance);
  }

private:
  static void addPoint(Box& box, const Point& p) { box.unite(Box(p, p)); }
  static Point pointOf(const PhConn* resource) { return resource->constCoord()->gridPoint(); }
  static bool isGlobalSite(const PhConn* resource) { return resource->constCoord()->isGlobal(); }
};

}  // namespace

// The object is created on the first call, and later calls install the same pointer again.
void installLayoutServices() {
  // Never destroyed: layouts that outlive the program's statics still call on them.
  static RouterLayoutServices* const services = new RouterLayoutServices;
  setLayoutServices(services);
}

}  // namespace tw
