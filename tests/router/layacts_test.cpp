// The routing actions on placed layouts: route, unroute with shared parts, check, remove a
// wrong route, time; undo and redo of what routing did.

#include "design/sfu.h"
#include "device/phconn.h"
#include "foundation/msgids.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "routertest.h"
#include "session/actrec.h"

namespace tw {
namespace {

class RoutingActionTest : public test::RoutedLayoutTest {
protected:
  // A unit at (x, y) driving a net named after it.
  Net* driverAt(const char* name, int x, int y) {
    return netFrom(top_, name, placedUnit(top_, layout_, x, y));
  }
  SFu* loadAt(Net* net, int x, int y, int pin = SFu::X1) {
    SFu* unit = placedUnit(top_, layout_, x, y);
    net->addSinkPin(unit, pin);
    return unit;
  }

  // Every connection's physical sink and the driver of each input on the way back.
  static std::vector<std::pair<PhInput*, PhOutput*>> routeShape(Layout* layout) {
    std::vector<std::pair<PhInput*, PhOutput*>> shape;
    LayoutSinkIterator it(layout);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
      PhInput* in = s->physicalSink();
      while (in != nullptr && in->driver() != nullptr) {
        shape.emplace_back(in, in->driver());
        PhInput* back = nullptr;
        if (!in->driver()->owner()->throughInput(back, in->driver())) break;
        in = back;
      }
    }
    return shape;
  }
};

TEST_F(RoutingActionTest, RoutesChecksAndUnroutesAPlacedLayout) {
  Net* n = driverAt("N", 2, 2);
  loadAt(n, 12, 7);
  loadAt(n, 13, 9, SFu::X2);
  Net* m = driverAt("M", 20, 30);
  loadAt(m, 5, 40);

  LayoutActionRecord route(LayoutActionRecord::kRoute);
  EXPECT_EQ(runLayoutAction(layout_, route), 0);
  EXPECT_EQ(route.status, kRouteDone);
  ASSERT_EQ(routeSinkCount(layout_), 3);
  LayoutSinkIterator it(layout_);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) EXPECT_TRUE(s->isRouted());

  LayoutActionRecord check(LayoutActionRecord::kCheck);
  EXPECT_EQ(runLayoutAction(layout_, check), 0);
  EXPECT_EQ(check.status, kRouteDone);

  LayoutActionRecord time(LayoutActionRecord::kCheckAndTime);
  runLayoutAction(layout_, time);
  EXPECT_EQ(time.status, kRouteDone);
  EXPECT_EQ(time.delay.count, 3);

  LayoutActionRecord unroute(LayoutActionRecord::kUnroute);
  runLayoutAction(layout_, unroute);
  EXPECT_EQ(unroute.status, kRouteFailed);
  EXPECT_EQ(unroute.failed, 3);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) EXPECT_FALSE(s->isRouted());
  EXPECT_TRUE(routeShape(layout_).empty());
  EXPECT_EQ(runLayoutAction(layout_, check), 3);
}

// Unrouting one connection of a net keeps the parts the other still uses; undo and redo
// give back exact connections and use counts.
TEST_F(RoutingActionTest, UnrouteKeepsSharedPartsAndUndoRestoresThem) {
  Net* n = driverAt("N", 2, 2);
  loadAt(n, 12, 7);
  loadAt(n, 12, 9);
  session_.beginCommand("Route");
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout_, route);
  ASSERT_EQ(route.status, kRouteDone);
  auto routed = routeShape(layout_);

  std::vector<RouteSink*> sinks = collect(layout_);
  ASSERT_EQ(sinks.size(), 2u);
  PtrList one;
  one.append(sinks[0]);
  session_.beginCommand("Unroute");
  LayoutActionRecord unroute(LayoutActionRecord::kUnroute);
  runSinkListAction(layout_, unroute, one);
  EXPECT_FALSE(sinks[0]->isRouted());
  EXPECT_TRUE(sinks[1]->isRouted());
  PhOutput* source = sinks[1]->physicalSource();
  EXPECT_EQ(source->useCount(), 1);

  session_.undo();
  EXPECT_TRUE(sinks[0]->isRouted());
  EXPECT_EQ(routeShape(layout_), routed);
  session_.redo();
  EXPECT_FALSE(sinks[0]->isRouted());
  EXPECT_TRUE(sinks[1]->isRouted());
}

// A sink driven from another net's route is blocked: the check counts and selects it, and
// removing wrong partial routes takes the foreign route off it, leaving the other net's.
TEST_F(RoutingActionTest, WrongDriverIsBlockedThenRemoved) {
  Net* n = driverAt("N", 2, 2);
  loadAt(n, 9, 9);
  Net* m = driverAt("M", 30, 30);
  loadAt(m, 25, 20);
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout_, route);
  ASSERT_EQ(route.status, kRouteDone);
  std::vector<RouteSink*> sinks = collect(layout_);
  RouteSink* ns = sinks[0]->net() == n ? sinks[0] : sinks[1];
  RouteSink* ms = sinks[0]->net() == n ? sinks[1] : sinks[0];
  PhInput* pin = ns->physicalSink();
  pin->detachDriver();
  pin->attachDriver(ms->physicalSink()->driver());

  LayoutActionRecord check(LayoutActionRecord::kCheck);
  runLayoutAction(layout_, check);
  EXPECT_EQ(check.status, kRouteBlocked);
  EXPECT_EQ(check.blocked, 1);
  EXPECT_EQ(checkSink(layout_, ns), kRouteBlocked);
  EXPECT_TRUE(ns->isSelected());
  EXPECT_FALSE(ms->isSelected());

  LayoutActionRecord remove(LayoutActionRecord::kRemoveWrongPartial);
  runLayoutAction(layout_, remove);
  EXPECT_EQ(pin->driver(), nullptr);
  EXPECT_TRUE(ms->isRouted());
  EXPECT_EQ(routeSinkByMode(layout_, kModeCheck, ns), kRouteFailed);
  EXPECT_EQ(routeSinkByMode(layout_, kModeRoute, ns), kRouteDone);
  EXPECT_TRUE(ns->isRouted());
}

// The user's Stop ends the search under way; the rest of the pass is only checked and the
// action reads "not routed".
TEST_F(RoutingActionTest, StopEndsTheSearchAndTheRestIsOnlyChecked) {
  for (int i = 0; i < 4; ++i) loadAt(driverAt(("S" + std::to_string(i)).c_str(), 2 + 5 * i, 2), 4 + 5 * i, 30);
  int polls = 0;
  messenger().abortCheck = [&polls] {
    ++polls;
    return 1;
  };
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout_, route);
  EXPECT_EQ(route.status, kRouteFailed);
  EXPECT_EQ(route.failed, 4);
  EXPECT_EQ(polls, 1);
  LayoutSinkIterator it(layout_);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) EXPECT_FALSE(s->isRouted());
  messenger().abortCheck = nullptr;
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Layouts of short connections, some of them ending outside the user's route box so that
// they fail every round.
class RipUpTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    messenger().question = [this](const String&, int id) {
      asked_.push_back(id);
      return 0;
    };
  }

  // A new block's layout of n connections; the first `failing` have their sink outside
  // the box.
  void build(const std::string& name, int n, int failing) {
    top_ = addBlock(name.c_str());
    layout_ = top_->defaultLayout();
    failingNets_.clear();
    asked_.clear();
    for (int i = 0; i < n; ++i) {
      int x = (i % 10) * 3, y = (i / 10) * 4;
      Net* net = netFrom(top_, ("N" + std::to_string(i)).c_str(), placedUnit(top_, layout_, x, y));
      SFu* load = i < failing ? placedUnit(top_, layout_, 42, i * 2) : placedUnit(top_, layout_, x + 1, y + 1);
      net->addSinkPin(load, SFu::X1);
      if (i < failing) failingNets_.push_back(net);
    }
    RouteOptions* options = routeOptionsOf(layout_);
    options->setRouteBox(Box(0, 0, 31, 47));
    options->markUserSet();
  }

  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
  std::vector<int> asked_;
  std::vector<Net*> failingNets_;
};

TEST_F(RipUpTest, RipUpFollowsTheLimitsAndAsksWhenDue) {
  struct Case {
    int total, failing, percent, maxRips, questions, rounds;
  } cases[] = {
      {100, 4, 5, 1, 1, 1},   // 4 % < 5 %: asked first, one round, no further question
      {100, 5, 5, 1, 0, 0},   // 5 % is not below 5 %
      {40, 1, 5, 2, 1, 2},    // small: no first question, one after the failed round
      {40, 1, 5, 0, 0, 0},    // MaxRipCount 0
  };
  // The limits are written to the settings: a file of this test's own.
  test::ScopedSettings settings(test::scratchDirectory("ripup") + "/tarnwell.ini",
                                "[Place and Route]\n");
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " " << c.failing << " " << c.maxRips);
    build("B" + std::to_string(k++), c.total, c.failing);
    RouteOptions* options = routeOptionsOf(layout_);
    options->setRipUpPercent(c.percent);
    options->setMaxRipCount(c.maxRips);
    failingNets_[0]->setWeight(95);
    LayoutActionRecord route(LayoutActionRecord::kRoute);
    runLayoutAction(layout_, route);
    EXPECT_EQ(route.status, kRouteFailed);
    EXPECT_EQ(route.failed, c.failing);
    EXPECT_EQ(static_cast<int>(asked_.size()), c.questions);
    for (int id : asked_) EXPECT_EQ(id, kMsgOfferRipUpReroute);
    // Each round raises a failing net by 9, to at most 99.
    EXPECT_EQ(failingNets_.back()->weight(),
              c.failing > 1 ? std::min(10 + 9 * c.rounds, 99) : c.rounds > 0 ? 99 : 95);
    EXPECT_EQ(failingNets_[0]->weight(), c.rounds > 0 ? 99 : 95);
  }
}

// A block that is not the top: no rip-up, and its route-at-top nets wait as deferred routes.
TEST_F(RipUpTest, NonTopBlockDefersRouteAtTopNetsAndIsNotRippedUp) {
  test::ScopedSettings settings(test::scratchDirectory("ripup") + "/tarnwell.ini",
                                "[Place and Route]\n");
  build("SUB", 6, 1);
  routeOptionsOf(layout_)->setRipUpPercent(50);   // rip-up would be due in a top block
  addBlock("ROOT")->setTop();
  top_->clearProvisionalTop();
  for (int i = 1; i < 3; ++i) top_->findNet(String(("N" + std::to_string(i)).c_str()))->setRouteAtTop(true);
  LayoutActionRecord route(LayoutActionRecord::kRoute);
  runLayoutAction(layout_, route);
  EXPECT_EQ(route.deferred, 2);
  EXPECT_EQ(route.failed, 1);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(failingNets_[0]->weight(), 10);
  EXPECT_EQ(reportTexts(kMsgDeferredRoutes).size(), 1u);
  EXPECT_NE(reportTexts(kMsgDeferredRoutes)[0].find("2 deferred routes"), std::string::npos);
}

}  // namespace
}  // namespace tw
