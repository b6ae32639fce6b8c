// The routing actions on placed layouts: route, unroute with shared parts, check, remove a
// wrong route, time; undo and redo of what routing did.

#include "design/sfu.h"
#include "device/phconn.h"
#include "foundation/ptrlist.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "routertest.h"
#include "session/actrec.h"

namespace tw {
namespace {

class RoutingActionTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    top_ = addBlock("TOP");
    layout_ = top_->defaultLayout();
  }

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

  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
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

}  // namespace
}  // namespace tw
