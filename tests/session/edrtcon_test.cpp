// The ROUTE constraint made from a net's routed connections, and its application back.

#include <algorithm>

#include "design/constrnt.h"
#include "device/phfu.h"
#include "layouttest.h"
#include "router/laysinks.h"
#include "router/phsearch.h"
#include "router/rtanal.h"
#include "router/routeopt.h"

namespace tw {
namespace {

// Checks that a routed net can be turned into a ROUTE constraint and that applying the constraint
// restores the same input drivers. SetUp reads a die and takes the default layout of a new block;
// the tests then place units on it, join them with a net and pass the net's sinks as a group to
// the session. One test routes the pins first and compares drivers before and after. The other
// leaves them unrouted and expects no constraint.
class RouteFromRoutingTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    block_ = addBlock("T");
    layout_ = block_->defaultLayout();
  }
  SFu* placed(int x, int y) {
    SFu* unit = unitOf(block_);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(layout_->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }
  PhConn* siteOf(SFu* unit) { return layout_->placedObjectOf(unit); }
  std::vector<RouteSink*> sinks() {
    // The tests add pins after SetUp, so the sinks are rebuilt from the nets as they now stand
    // before being listed.
    rebuildNetSinks(layout_);
    std::vector<RouteSink*> out;
    LayoutSinkIterator it(layout_);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) out.push_back(s);
    return out;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
};

TEST_F(RouteFromRoutingTest, RoutedPinsBecomeEntriesThatRebuildTheSamePaths) {
  SFu* a = placed(2, 2);
  SFu* b = placed(5, 5);
  SFu* c = placed(9, 4);
  Net* n = block_->getOrCreateNet(String("N"));
  n->setSourcePin(a, 0);
  n->addSinkPin(b, SFu::X2);
  n->addSinkPin(c, SFu::X3);
  PhOutput* out = siteOf(a)->outputAt(0);
  std::vector<PhInput*> pins = {siteOf(b)->inputAt(SFu::X2), siteOf(c)->inputAt(SFu::X3)};
  // Every input on the two routes with its driver.
  std::vector<std::pair<PhInput*, PhOutput*>> routes;
  for (PhInput* pin : pins) {
    ASSERT_EQ(findPath(layout_->topTile(), out, pin, 0, false), 0);
    PtrList walked;
    ASSERT_TRUE(pin->traceDriver(walked));
    TypedListIterator<PhInput> it(walked);
    // Both routes start at the same output and may share inputs. Each input is kept once, so it is
    // detached and compared once below.
    for (PhInput* in = it.first(); in != nullptr; in = it.next())
      if (std::find_if(routes.begin(), routes.end(), [in](auto& r) { return r.first == in; }) ==
          routes.end())
        routes.emplace_back(in, in->driver());
  }
  std::vector<RouteSink*> routed = sinks();
  ASSERT_EQ(routed.size(), 2u);
  PtrList group;
  for (RouteSink* s : routed) group.append(s);

  ASSERT_TRUE(session_.generateRouteConstraint(layout_, ConstraintType::ROUTE, group));
  Constraint* made = block_->constraints().findKind(ConstraintType::ROUTE, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->layout(), layout_);
  EXPECT_TRUE(made->isFromWorkbench());
  ASSERT_EQ(made->entries()->count(), 2);
  TypedListIterator<Constraint> entries(*made->entries());
  for (Constraint* e = entries.first(); e != nullptr; e = entries.next())
    EXPECT_GE(e->designators()->count(), 2);

  // Unrouted, then applied again: the same drivers come back.
  for (auto& [input, driver] : routes) input->detachDriver();
  // With the recorded inputs detached, the constraint's entries must supply the paths.
  RouteOptions options(layout_);
  EXPECT_TRUE(applyRouteListConstraint(&options, made));
  for (auto& [input, driver] : routes) EXPECT_EQ(input->driver(), driver) << input->describe().c_str();
}

TEST_F(RouteFromRoutingTest, NothingTracedGivesNoConstraint) {
  SFu* a = placed(2, 2);
  SFu* b = placed(5, 5);
  Net* n = block_->getOrCreateNet(String("N"));
  n->setSourcePin(a, 0);
  n->addSinkPin(b, SFu::X2);
  PtrList group;
  // The group holds the net's sink, but findPath was not called, so its pin has no route to
  // record.
  for (RouteSink* s : sinks()) group.append(s);
  EXPECT_FALSE(session_.generateRouteConstraint(layout_, ConstraintType::ROUTE, group));
  EXPECT_EQ(block_->constraints().findKind(ConstraintType::ROUTE, nullptr, nullptr), nullptr);
  PtrList none;
  EXPECT_FALSE(session_.generateRouteConstraint(layout_, ConstraintType::ROUTE, none));
}

}  // namespace
}  // namespace tw
