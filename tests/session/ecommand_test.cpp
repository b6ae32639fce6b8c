// The session's place, route and check commands on small layouts of the authored die: what
// each journals, runs and reports.

#include <string>

#include "../router/routertest.h"
#include "design/instance.h"
#include "design/sfu.h"
#include "device/phconn.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "progressfake.h"
#include "session/edsess.h"

namespace tw {
namespace {

class SessionCommandTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    top = addBlock("TOP");
    layout = top->defaultLayout();
  }

  // A chain of unplaced units, each driving the next.
  void chain(int n) {
    SFu* previous = unitOf(top);
    for (int i = 1; i < n; ++i) {
      SFu* unit = unitOf(top);
      netFrom(top, ("N" + std::to_string(i)).c_str(), previous)->addSinkPin(unit, SFu::X1);
      previous = unit;
    }
    layout->recountUnplaced();
  }
  int routedCount() {
    int routed = 0;
    for (RouteSink* sink : collect(layout)) routed += sink->isRouted() ? 1 : 0;
    return routed;
  }
  bool journaled(const std::string& line) const {
    return journalText().find(line) != std::string::npos;
  }

  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  LayoutBlock* top = nullptr;
  Layout* layout = nullptr;
};

TEST_F(SessionCommandTest, RouteCheckAndUnplaceAPlacedLayout) {
  SFu* driver = placedUnit(top, layout, 2, 2);
  Net* n = netFrom(top, "N", driver);
  n->addSinkPin(placedUnit(top, layout, 12, 7), SFu::X1);
  n->addSinkPin(placedUnit(top, layout, 13, 9), SFu::X2);
  Net* m = netFrom(top, "M", placedUnit(top, layout, 20, 30));
  m->addSinkPin(placedUnit(top, layout, 5, 40), SFu::X1);

  // Nothing unplaced: Place does nothing and journals nothing.
  EXPECT_TRUE(session_.place(layout));
  EXPECT_EQ(journalText(), "");

  EXPECT_TRUE(session_.route(layout));
  EXPECT_TRUE(journaled("route(" + l + ");\n"));
  EXPECT_EQ(session_.commandName(), "Route");
  EXPECT_EQ(routedCount(), 3);
  EXPECT_TRUE(session_.canUndo());

  EXPECT_TRUE(session_.checkNets(layout));
  EXPECT_TRUE(journaled("checknets(" + l + ");\n"));
  EXPECT_EQ(reportTexts(49207),
            std::vector<std::string>{"Route: TOP: There are no unrouted connections"});

  // With nothing selected, Unplace unroutes everything before it unplaces. Its journal is
  // the physical connections it removed (units without primitives have no line of their
  // own), then the deselection: no line of the layout alone, which a script refuses.
  PhInput* sink = collect(layout)[0]->physicalSink();
  ASSERT_NE(sink->driver(), nullptr);
  const std::size_t start = journalText().size();
  EXPECT_TRUE(session_.unplace(layout));
  const std::string lines = journalText().substr(start);
  const std::string unroute = "unroute(" + l + ",\"";
  std::size_t at = 0;
  int unroutes = 0;
  for (; lines.compare(at, unroute.size(), unroute) == 0; at = lines.find('\n', at) + 1)
    ++unroutes;
  EXPECT_GE(unroutes, 3) << lines;
  EXPECT_EQ(lines.substr(at), "deselectall(" + l + ");\n");
  EXPECT_EQ(sink->driver(), nullptr);
  EXPECT_FALSE(layout->isPlaced(driver));
  EXPECT_TRUE(session_.undo());
  EXPECT_TRUE(layout->isPlaced(driver));
  EXPECT_EQ(routedCount(), 3);
}

// A connection whose pin another driver holds is selected, and counted apart from the
// failed ones: with none failed the check says only that nothing is unrouted.
TEST_F(SessionCommandTest, CheckRoutingWithAConflictAndNoFailureReportsNoFailure) {
  SFu* b = placedUnit(top, layout, 2, 4);
  netFrom(top, "N", placedUnit(top, layout, 2, 2))->addSinkPin(b, SFu::CLK);
  RouteSink* sink = collect(layout)[0];
  sink->physicalSink()->attachDriver(layout->placedObjectOf(b)->outputAt(0));
  EXPECT_TRUE(session_.checkNets(layout));
  EXPECT_TRUE(layout->isSinkSelected(sink));
  EXPECT_EQ(reportTexts(49207),
            std::vector<std::string>{"Route: TOP: There are no unrouted connections"});
  EXPECT_TRUE(reportTexts(49293).empty());
}

TEST_F(SessionCommandTest, RoutingSelectedConnectionsReportsTheDeferredOnes) {
  Net* n = netFrom(top, "N", placedUnit(top, layout, 2, 2));
  for (int i = 0; i < 4; ++i) n->addSinkPin(placedUnit(top, layout, 10 + 3 * i, 7), SFu::X1);
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(session_.selectSink(layout, sinks[i]));
  sinks[1]->setDeferred(true);
  sinks[2]->setDeferred(true);
  // A connection selected by hand is journaled by its sink pin, so that a replay routes the
  // same connections.
  std::string selections;
  for (int i = 0; i < 3; ++i) {
    String pin;
    ASSERT_TRUE(sinkPinDesignator(sinks[i], pin));
    selections += "select(layout(\"TOP\",\"DEFAULT\"),\"" + pin.str() + "\");\n";
  }
  EXPECT_EQ(journalText(), selections);

  EXPECT_TRUE(session_.route(layout));
  EXPECT_EQ(reportTexts(49410),
            std::vector<std::string>{"Route: Block TOP: Layout DEFAULT: 2 selected routes are deferred"});
  EXPECT_EQ(layout->countSelected(2), 0);
  EXPECT_TRUE(sinks[0]->isRouted());
  EXPECT_FALSE(sinks[1]->isRouted());
  EXPECT_FALSE(sinks[3]->isRouted());   // not selected

  // Unroute takes the selected connection alone; the check after it selects it as unrouted.
  EXPECT_TRUE(session_.selectSink(layout, sinks[0]));
  EXPECT_TRUE(session_.unroute(layout));
  EXPECT_TRUE(journaled("unroute(" + l + ");\n"));
  EXPECT_FALSE(sinks[0]->isRouted());
  EXPECT_EQ(layout->countSelected(2), 1);
  EXPECT_TRUE(session_.deselectSink(layout, sinks[0]));
  EXPECT_FALSE(layout->isSinkSelected(sinks[0]));
}

TEST_F(SessionCommandTest, PlaceRoutesAfterwardsOnlyWhenAskedAndNotStopped) {
  test::ScopedSettings settings(test::scratchDirectory("ecommand-ini") + "/tarnwell.ini",
                                "[Place and Route]\nRouteAfterPlace=1\n");
  chain(4);
  // Asked not to: placed, nothing routed.
  session_.setRouteAfterPlace(false);
  EXPECT_EQ(profileInt("Place and Route", "RouteAfterPlace", 1), 0);
  EXPECT_TRUE(session_.place(layout));
  EXPECT_TRUE(journaled("place(" + l + ");\n"));
  EXPECT_EQ(session_.commandName(), "Place");
  EXPECT_EQ(layout->unplacedCount(), 0);
  EXPECT_EQ(routedCount(), 0);

  // Stopped by the user: the routing after placement is skipped.
  session_.setRouteAfterPlace(true);
  ASSERT_TRUE(session_.unplace(layout));
  messenger().abortCheck = [] { return 1; };
  test::RecordingProgress progress;
  session_.place(layout);
  messenger().abortCheck = nullptr;
  EXPECT_EQ(progress.lines[1], "Block TOP Layout DEFAULT");
  EXPECT_EQ(progress.lines[2], "Place...");
  EXPECT_EQ(routedCount(), 0);

  // Otherwise every placed connection is routed.
  ASSERT_TRUE(session_.unplace(layout));
  EXPECT_TRUE(session_.place(layout));
  EXPECT_EQ(progress.lines[2], "Route...");
  EXPECT_EQ(routedCount(), 3);
}

// The automatic place and route follows the session's Route After Place, as Place does,
// whatever the settings file says by now. A layout it places and leaves unrouted (Route
// After Place off) and a run stopped before anything was placed answer false; a layout
// found placed with Route After Place off leaves nothing to do and answers true.
TEST_F(SessionCommandTest, AprAnswersFalseForWhatItLeavesUnroutedOrUnplaced) {
  test::ScopedSettings settings(test::scratchDirectory("ecommand-apr") + "/tarnwell.ini",
                                "[Place and Route]\nRouteAfterPlace=1\n");
  chain(4);
  struct Case {
    const char* what;
    bool routeAfterPlace, stop;
    int status;
    bool answer;
    int unplaced, routed;
  };
  const Case cases[] = {
      {"placed and routed", true, false, 0, true, 0, 3},
      {"placed, Route After Place off", false, false, 1, false, 0, 0},
      {"stopped before placing", true, true, 2, false, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session_.setRouteAfterPlace(c.routeAfterPlace);
    session_.setPreferenceInt(String("Place and Route"), String("RouteAfterPlace"),
                              c.routeAfterPlace ? 0 : 1);
    test::RecordingProgress progress;
    if (c.stop) messenger().abortCheck = [] { return 1; };
    int status = -1;
    EXPECT_EQ(session_.apr(layout, status), c.answer);
    messenger().abortCheck = nullptr;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(layout->unplacedCount(), c.unplaced);
    EXPECT_EQ(routedCount(), c.routed);
    if (c.unplaced == 0) {
      ASSERT_TRUE(session_.unplace(layout));
    }
  }

  // Placed before, with Route After Place off: nothing to do.
  session_.setRouteAfterPlace(false);
  int status = -1;
  EXPECT_FALSE(session_.apr(layout, status));
  EXPECT_TRUE(session_.apr(layout, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(routedCount(), 0);
}

TEST_F(SessionCommandTest, MoreThanOneUnplacedLayoutGoesToTheAutomaticPlaceAndRoute) {
  LayoutBlock* sub = addBlock("SUB");
  unitOf(sub);
  sub->defaultLayout()->recountUnplaced();
  top->getOrCreateInstance(String("SUB"), String("U1"));
  layout->syncInstances();
  layout->linkSubLayouts();
  chain(2);
  session_.place(layout);
  EXPECT_TRUE(journaled("apr(" + l + ");\n")) << journalText();
  EXPECT_FALSE(journaled("place(")) << journalText();
}

TEST_F(SessionCommandTest, SingleObjectEditsJournalAndJoinTheCommandRunning) {
  SFu* unit = unitOf(top);
  addBlock("SUB");
  Instance* instance = top->getOrCreateInstance(String("SUB"), String("U1"));
  layout->syncInstances();
  layout->linkSubLayouts();
  InstanceRef* reference = layout->instanceRefOf(instance);
  ASSERT_NE(reference, nullptr);
  session_.beginCommand(String("Manual Place"));
  EXPECT_TRUE(session_.placePrimitiveAt(layout, unit, PfuCoord(Point(3, 4))));
  EXPECT_TRUE(session_.isPrimitivePlaced(layout, unit));
  EXPECT_TRUE(session_.placeInstanceAt(layout, reference, Point(16, 16)));
  EXPECT_TRUE(session_.isInstancePlaced(layout, instance));
  EXPECT_FALSE(session_.isInstancePlaced(layout, nullptr));
  EXPECT_TRUE(session_.unplaceInstance(layout, reference));
  EXPECT_EQ(session_.undoRecordCount(), 3);
  EXPECT_EQ(session_.commandName(), "Manual Place");
  session_.setSimplePlace(layout, true);
  EXPECT_TRUE(session_.simplePlace(layout));
  const std::string u = ",instance(\"TOP\",\"U1\")";
  EXPECT_EQ(journalText(), "place(" + l + u + ",16,16);\n" + "isPlaced(" + l + u + ");\n" +
                               "unplace(" + l + u + ");\n" + "simplePlace(" + l + ",1);\n" +
                               "simplePlace(" + l + ");\n");
}

}  // namespace
}  // namespace tw
