#pragma once
// LayoutServices: what a layout asks of the router and the timing analysis. A layout owns its
// route options, the cache of its connections (route sinks, held by its EnsembleManager) and
// its timing analyser, and keeps them in step with its placement; but those kinds and the
// work on them belong to the layers above the design, which install their answers here
// (router/layserv: installLayoutServices). Every program installs them before it makes a
// layout: the session does when it is set (setEditSession), so the tests, the driver and the
// desktop program do through it.

#include "foundation/box.h"
#include "foundation/directn.h"

namespace tw {

class Instance;
class Layout;
class RouteOptions;
class RouteSink;
class TimingAnalyser;

class LayoutServices {
public:
  virtual ~LayoutServices() = default;

  // ---- the timing analyser: made with the layout and kept for its life ----
  virtual TimingAnalyser* makeTimingAnalyser(Layout* layout) = 0;
  virtual void deleteTimingAnalyser(TimingAnalyser* analyser) = 0;

  // ---- the route options (made and loaded on the router's first use) ----
  virtual void deleteRouteOptions(RouteOptions* options) = 0;
  // Fewer items unplaced: the connections' order is checked afresh, when the layout has
  // options.
  virtual void uncheckRouteOrder(Layout* layout) = 0;
  // The routing is cleaned up at the next preparation of the layout (the options made now
  // when it has none).
  virtual void markNeedsPreparation(Layout* layout) = 0;
  // The layout is being prepared: cleans up its routing when that was asked for.
  virtual void prepareRouting(Layout* layout) = 0;
  // The lowest levels an ALIGN route constraint set on the layout's options; false when none.
  virtual bool minRoutingLevels(const Layout* layout, Level& x, Level& y) = 0;
  // The route box of the options loaded afresh (made first when the layout has none).
  virtual Box loadedRouteBox(Layout* layout) = 0;

  // ---- the connections ----
  // The box of the ends of the cached connections (see Layout::routingExtent).
  virtual bool routingExtent(Layout* layout, Box& box) = 0;
  // Adds the ends and the routed paths of the selected connections to the box.
  virtual void addSelectedRoutes(Layout* layout, Box& box) = 0;
  virtual int countSelectedSinks(Layout* layout) = 0;
  virtual bool isSinkSelected(const RouteSink* sink) = 0;
  virtual void selectSink(RouteSink* sink, bool on) = 0;
  // Removes the routing of every connection reaching into the instance.
  virtual void unrouteInstance(Layout* layout, Instance* instance) = 0;
};

// The services installed; none is a fatal report.
LayoutServices& layoutServices();
void setLayoutServices(LayoutServices* services);

}  // namespace tw
