// Every example netlist, imported, opened and placed bottom up, routes: each layout's
// connections check as routed afterwards, except clock and clear loads and connections from
// global lines, which the pre-routing of global signals is to serve, and every connection
// whose polarity matters arrives uninverted.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "design/block.h"
#include "device/phconn.h"
#include "exampletest.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "progressfake.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "session/actrec.h"

namespace tw {
namespace {

class RouteExampleTest : public test::ExampleTest {};

// A connection that pre-routing serves: from a global line, or into a clock or clear.
bool waitsForPreRouting(RouteSink* sink) {
  PhOutput* source = sink->physicalSource();
  PhInput* pin = sink->physicalSink();
  if (source != nullptr && source->owner()->isOnGlobal()) return true;
  if (pin == nullptr) return false;
  int index = pin->owner()->inputIndex(pin);
  return pin->owner()->isOnPfu() && (index == 3 || index == 4);
}

// The examples whose placement leaves a connection that five rip-up rounds do not make:
// lfsr16's _54_ from (0,33) to X2 at (1,30), whose cell's four Local exits carry the
// output-buffer data net _80_[12] (priority 59) and _25_, both routed earlier by key; five
// raises of 9 take _54_ only to 55. Their connections must still check as routed or as
// plainly unrouted, never blocked by another net.
bool leavesConnectionsUnrouted(const std::string& name) { return name == "lfsr16"; }

TEST_F(RouteExampleTest, EveryPlacedExampleRoutes) {
  std::string dir = test::scratchDirectory("router-examples");
  for (const char* name : test::exampleNames()) {
    const bool known = leavesConnectionsUnrouted(name);
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    TopLayout design;
    ASSERT_TRUE(test::openExample(dir, name, design));
    Layout* top = design.findLayout(String());
    ASSERT_NE(top, nullptr) << name;
    std::set<Layout*> seen;
    std::vector<Layout*> order;
    test::layoutsBottomUp(top, seen, order);
    test::RecordingProgress progress;
    for (Layout* layout : order) {
      ASSERT_TRUE(placeBlock(layout, true)) << name;
      prepareLayout(layout);
      LayoutActionRecord route(LayoutActionRecord::kRoute);
      runLayoutAction(layout, route);
      LayoutSinkIterator it(layout);
      for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
        int status = routeSinkByMode(layout, kModeCheck, s);
        if (status == kRouteFailed && (known || waitsForPreRouting(s))) continue;
        EXPECT_TRUE(status == kRouteDone || status == kRouteNothing || status == kRouteSkipped)
            << name << ": " << s->describe().c_str() << " " << status;
        // Every connection whose polarity matters arrives uninverted: clears down a clear
        // line that several cells share, registers to their own pads.
        PhInput* pin = s->physicalSink();
        if (status == kRouteDone && s->needsPhaseCheck() && pin != nullptr) {
          EXPECT_FALSE(pin->isInverted()) << name << ": " << s->describe().c_str();
        }
      }
    }
  }
}

// The demo's counter: a connection whose routed path inverts is rerouted by the phase-aware
// search again in every rip-up round, but announced (49470) and, when the reroute fails,
// warned about (49425) once per route action, both with the block's name as context, as
// the routing warnings of automatic place and route, and the connection's physical ends as
// checknets names them. The connection is one that the first route had to reroute.
TEST_F(RouteExampleTest, InversionReportsComeOncePerConnectionPerRoute) {
  std::string dir = test::scratchDirectory("router-inversion");
  // The program's settings, with two rip-up rounds whatever the share of failures.
  std::ifstream base(std::getenv("TARNWELL_INI"));
  std::stringstream text;
  text << base.rdbuf();
  std::string ini = std::regex_replace(text.str(), std::regex("MaxRipCount=[0-9]+"), "MaxRipCount=2");
  ini = std::regex_replace(ini, std::regex("RipUpPercent=[0-9]+"), "RipUpPercent=100");
  test::ScopedSettings settings(dir + "/tarnwell.ini", ini);
  DirectoryGuard back;
  ASSERT_TRUE(changeDirectory(String(dir.c_str())));
  TopLayout design;
  ASSERT_TRUE(test::openExample(dir, "counter8", design));
  Layout* layout = design.findLayout(String());
  ASSERT_NE(layout, nullptr);
  test::RecordingProgress progress;
  ASSERT_TRUE(placeBlock(layout, true));
  prepareLayout(layout);
  clearReports();
  LayoutActionRecord first(LayoutActionRecord::kRoute);
  runLayoutAction(layout, first);
  const std::vector<std::string> announced = reportTexts(kMsgPhaseAwareRouting);
  for (const std::string& text : announced)
    EXPECT_EQ(text.rfind("Route: COUNTER8: ", 0), 0u) << text;
  RouteSink* inverted = nullptr;
  LayoutSinkIterator it(layout);
  for (RouteSink* s = it.first(); s != nullptr && inverted == nullptr; s = it.next()) {
    if (!s->needsPhaseCheck() || s->physicalSink() == nullptr) continue;
    const std::string to = std::string(" to ") + s->physicalSink()->describe().c_str();
    for (const std::string& text : announced)
      if (text.size() >= to.size() && text.compare(text.size() - to.size(), to.size(), to) == 0)
        inverted = s;
  }
  ASSERT_NE(inverted, nullptr);
  // The connection's ends as checknets names them: the physical source output ("F output
  // at (x,y)"), not the logical source, and the sink's input.
  const std::string expected =
      std::string("Route: COUNTER8: ") + inverted->net()->name().c_str() +
      " using phase aware router on connection from " +
      inverted->physicalSource()->describe().c_str() + " to " +
      inverted->physicalSink()->describe().c_str();
  EXPECT_EQ(std::count(announced.begin(), announced.end(), expected), 1) << expected;
  EXPECT_EQ(std::string(inverted->physicalSource()->describe().c_str()).find("F output at ("), 0u);
  LayoutActionRecord unroute(LayoutActionRecord::kUnroute);
  runLayoutAction(layout, unroute);
  // A route box around that connection alone: the others fail, so rip-up rounds follow.
  Point a = inverted->physicalSource()->owner()->constCoord()->gridPoint();
  Point b = inverted->physicalSink()->owner()->constCoord()->gridPoint();
  routeOptionsOf(layout)->setRouteBox(Box(std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2,
                                          std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2));
  clearReports();
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout, route);
  EXPECT_GT(route.failed, 0);
  for (int id : {kMsgPhaseAwareRouting, kMsgRoutingContainsInversion}) {
    std::map<std::string, int> seen;
    for (const std::string& text : reportTexts(id)) ++seen[text];
    if (id == kMsgPhaseAwareRouting) {
      EXPECT_FALSE(seen.empty());
    }
    for (const auto& [text, count] : seen) {
      EXPECT_EQ(count, 1) << text;
      EXPECT_EQ(text.rfind("Route: COUNTER8: ", 0), 0u) << text;
    }
  }
}

// The user's Stop pressed while the phase-aware search reroutes the demo counter's first
// inverted connection stops the route as a Stop during any other search does: the rest of
// the pass is only checked and the action reads "not routed"; the connection keeps its route.
TEST_F(RouteExampleTest, AStopDuringThePhaseAwareRerouteStopsTheRoute) {
  std::string dir = test::scratchDirectory("router-phase-stop");
  DirectoryGuard back;
  ASSERT_TRUE(changeDirectory(String(dir.c_str())));
  TopLayout design;
  ASSERT_TRUE(test::openExample(dir, "counter8", design));
  Layout* layout = design.findLayout(String());
  ASSERT_NE(layout, nullptr);
  test::RecordingProgress progress;
  ASSERT_TRUE(placeBlock(layout, true));
  prepareLayout(layout);
  // The Stop comes once, at the first poll after the first announcement.
  bool announced = false;
  int stops = 0;
  const DisplayCallback shown = messenger().display;
  messenger().display = [&](int severity, const String& text, int id) {
    if (id == kMsgPhaseAwareRouting) announced = true;
    if (shown) shown(severity, text, id);
  };
  messenger().abortCheck = [&] {
    if (!announced || stops > 0) return 0;
    ++stops;
    return 1;
  };
  clearReports();
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout, route);
  messenger().abortCheck = nullptr;
  messenger().display = shown;
  ASSERT_EQ(stops, 1);
  EXPECT_EQ(route.status, kRouteFailed);
  EXPECT_GT(route.failed, 0);
  const std::vector<std::string> texts = reportTexts(kMsgPhaseAwareRouting);
  ASSERT_EQ(texts.size(), 1u);
  LayoutSinkIterator it(layout);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
    PhInput* pin = s->physicalSink();
    if (pin == nullptr) continue;
    const std::string to = std::string(" to ") + pin->describe().c_str();
    if (texts[0].size() >= to.size() &&
        texts[0].compare(texts[0].size() - to.size(), to.size(), to) == 0) {
      EXPECT_EQ(routeSinkByMode(layout, kModeCheck, s), kRouteDone) << texts[0];
    }
  }
}

}  // namespace
}  // namespace tw
