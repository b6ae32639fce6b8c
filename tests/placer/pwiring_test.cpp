// The wiring model: net classes, clock and clear rules, the placement nets and their axes;
// and the cost model's formulas and statistics.

#include <gtest/gtest.h>

#include "placer/pioorder.h"
#include "wiretest.h"

namespace tw {
namespace {

using test::WiringTest;

// ---- classes and rules ----------------------------------------------------------------------

TEST_F(WiringTest, ClockFromAPortIsGlobalFromAUnitIsLocal) {
  useDie();
  Net* clk = net("CLK");
  port("C", Port::kIn, clk);
  unit("U1")->setInputNet(SFu::CLK, clk);
  Net* d = net("D");
  port("D", Port::kIn, d);
  unit("U1")->setInputNet(SFu::X1, d);
  build();
  // classifyNet returns the class and writes through this argument whether the net can use a
  // global line, so each call is followed by a check of both.
  bool global = false;
  EXPECT_EQ(classifyNet(layout, clk, global), kClockNet);
  EXPECT_TRUE(global);
  EXPECT_EQ(model().clockNets, 1);
  // One clock net that comes in through a port gives rule 0; the second half of this test and the
  // next test reach rule 1 with two clock nets.
  EXPECT_EQ(model().clockRule, 0);
  ASSERT_NE(placementNetOf(clk), nullptr);
  EXPECT_TRUE(placementNetOf(clk)->isGlobal());
  EXPECT_EQ(itemOf(unit("U1"))->clockNet, placementNetOf(clk));

  // The same clock driven by a unit is wired.
  Net* local = net("LCLK");
  unit("U0")->setOutputNet(0, local);
  unit("U2")->setInputNet(SFu::CLK, local);
  EXPECT_EQ(classifyNet(layout, local, global), kClockNet);
  EXPECT_FALSE(global);
  // build() counted the clock nets before LCLK existed, so the layout is classified again into a
  // new model. It finds CLK and LCLK, two clock nets, and the rule changes to 1.
  PlacementModel fresh(Point(8, 8), 3, 0, 0, 2, top);
  classifyLayoutNets(&fresh, layout);
  EXPECT_EQ(fresh.clockNets, 2);
  EXPECT_EQ(fresh.clockRule, 1);
}

// Either clock alone would be global, as the test above shows for a single port clock. With two of
// them neither placement net is global, so the decision depends on the whole layout and not on the
// net alone.
TEST_F(WiringTest, TwoClockNetsAreBothWired) {
  useDie();
  for (const char* name : {"C1", "C2"}) {
    Net* n = net(name);
    port(name, Port::kIn, n);
    unit((std::string("U") + name).c_str())->setInputNet(SFu::CLK, n);
  }
  build();
  EXPECT_EQ(model().clockNets, 2);
  EXPECT_EQ(model().clockRule, 1);
  for (const char* name : {"C1", "C2"}) {
    // net() returns the existing net of that name, so this looks up the one made before build().
    ASSERT_NE(placementNetOf(net(name)), nullptr);
    EXPECT_FALSE(placementNetOf(net(name))->isGlobal()) << name;
  }
}

TEST_F(WiringTest, AUnitCountsByItsFirstPinOnTheNet) {
  useDie();
  Net* n = net("N");
  port("P", Port::kIn, n);
  // The order of these two calls is the point: U meets N first at X1, so its later CLK pin does
  // not make N a clock net.
  unit("U")->setInputNet(SFu::X1, n);
  unit("U")->setInputNet(SFu::CLK, n);
  Net* r = net("R");
  port("R", Port::kIn, r);
  unit("V")->setInputNet(SFu::CLK, r);
  unit("W")->setInputNet(SFu::CLR, r);
  makeBlock();
  // netClass needs just the layout, so it is set by hand here and no run is built.
  layout = top->defaultLayout();
  EXPECT_EQ(netClass(layout, n), kOrdinaryNet);
  EXPECT_EQ(netClass(layout, r), kClearNet);   // a clear load wins over a clock load
}

TEST_F(WiringTest, BoundaryNetsOnly) {
  useDie();
  Net* a = net("A");
  port("A", Port::kIn, a);
  unit("U")->setInputNet(SFu::X1, a);
  Net* y = net("Y");
  unit("U")->setOutputNet(0, y);
  port("Y", Port::kOut, y);
  build();
  // A and Y both end at a port, so no net runs purely between units and the flag is 1.
  EXPECT_EQ(model().boundaryNetsOnly, 1);

  Net* inner = net("INNER");
  unit("U")->setOutputNet(0, inner);
  unit("V")->setInputNet(SFu::X1, inner);
  // INNER joins U to V without a port. One such net is enough to clear the flag, and a new model
  // is used because the first one was classified without it.
  PlacementModel fresh(Point(8, 8), 2, 0, 0, 2, top);
  classifyLayoutNets(&fresh, layout);
  EXPECT_EQ(fresh.boundaryNetsOnly, 0);
}

// ---- placement nets -------------------------------------------------------------------------

TEST_F(WiringTest, ANetBackIntoItsOwnSourceHasNoPlacementNet) {
  useDie();
  Net* loop = net("LOOP");
  // U is both source and sink of LOOP, so the net has no extent whatever cell U gets, and there is
  // nothing for a placement net to measure.
  unit("U")->setOutputNet(0, loop);
  unit("U")->setInputNet(SFu::X1, loop);
  Net* out = net("OUT");
  unit("V")->setOutputNet(0, out);
  unit("U")->setInputNet(SFu::X2, out);
  unit("W")->setInputNet(SFu::X1, out);
  build();
  EXPECT_EQ(placementNetOf(loop), nullptr);
  PlacementNet* pnet = placementNetOf(out);
  ASSERT_NE(pnet, nullptr);
  EXPECT_EQ(pnet->source(), itemOf(unit("V"))->terminal);
  // The sinks are the items of U and W; V is the source and is not counted.
  EXPECT_EQ(pnet->sinkCount(), 2);
  EXPECT_EQ(pnet->axis(), 2);
  // Only OUT is among the users of U.
  ASSERT_NE(itemOf(unit("U"))->users, nullptr);
  EXPECT_EQ(itemOf(unit("U"))->users->count(), 1);
  EXPECT_EQ(pnet->memberFor(unit("W")), itemOf(unit("W"))->terminal);
  // These two exist although the design has neither a clock nor a constant net.
  EXPECT_NE(model().unknownClock, nullptr);
  EXPECT_TRUE(model().globalZero->isGlobal());
}

// A terminal with a chosen orientation, standing for a unit's item.
class OrientedTerminal : public ItemTerminal {
public:
  OrientedTerminal(PlaceableObject* item, int axis) : ItemTerminal(item), axis_(axis) {}
  // Overrides the orientation, so that buildPlacementNets works from the value in the test's
  // table.
  int axis() const override { return axis_; }

private:
  int axis_;
};

TEST_F(WiringTest, OrientationsOfTheEndsGiveTheAxis) {
  struct Case {
    int source;
    std::vector<int> sinks;
    int axis;
  };
  const Case cases[] = {
      {0, {0}, 1},      // a vertical pin to a vertical pin: a vertical run, penalise width
      {1, {1}, 0},
      {0, {1}, 2},      // mixed
      {0, {2}, 2},      // the sink's orientation carries on
      {2, {2}, 2},
      {0, {0, 0}, 2},   // two sinks
  };
  useDie();
  int k = 0;
  for (const Case& c : cases) {
    // The old run is dropped before top moves on. net() and unit() create in the block top points
    // to, so the names N, S and K0 can be used again in each case.
    run.reset();
    top = addBlock(("B" + std::to_string(k++)).c_str());
    Net* n = net("N");
    unit("S")->setOutputNet(0, n);
    for (std::size_t j = 0; j < c.sinks.size(); ++j)
      unit(("K" + std::to_string(j)).c_str())->setInputNet(SFu::X1, n);
    layout = top->defaultLayout();
    run = std::make_unique<PlacerRun>(layout);
    run->collectItems();
    // These are the steps of build() with createAllTerminals replaced: the terminals must be set
    // after the items are collected and before the nets are built from them.
    PlacementModel& m = model();
    m.terminals = new PtrArray(m.items.count());
    for (int i = 0; i < m.items.count(); ++i) {
      auto* item = static_cast<PlaceableObject*>(m.item(i));
      const char* name = item->fnUnit->name().c_str();
      // S takes the source orientation. For a sink the digit after K is the index, so K1 takes
      // sinks[1]; one digit allows sinks 0 to 9.
      int axis = name[0] == 'S' ? c.source : c.sinks[name[1] - '0'];
      item->terminal = new OrientedTerminal(item, axis);
      m.terminals->add(item->terminal);
    }
    ASSERT_TRUE(buildPlacementNets(&m, layout));
    ASSERT_NE(placementNetOf(n), nullptr);
    EXPECT_EQ(placementNetOf(n)->axis(), c.axis) << c.source << " to " << c.sinks.size();
  }
}

// ---- cost -----------------------------------------------------------------------------------

TEST(PlacementCost, BoxCosts) {
  struct Case {
    int axis;
    Box box;
    int cost;
  };
  // With w and h the box's extents, the cost is 8 * (w * f(w) + 4 * min(w, h) + h * f(h)), where f
  // is 1 at length 2, 2 from 3 to 8, 3 from 9 to 32 and 4 from 33. Axis 1 adds 1024 * w and axis 0
  // adds 1024 * h. So 3 by 0 costs 8 * 3 * 2 = 48, and 3 * 1024 + 48 = 3120 on axis 1. An empty
  // box costs 0 even with an axis.
  const Case cases[] = {
      {2, Box(0, 0, 3, 0), 48},
      {1, Box(0, 0, 3, 0), 3120},
      {0, Box(0, 0, 3, 0), 48},
      {0, Box(5, 5, 5, 7), 2 * 1024 + 8 * 2},
      {2, Box(0, 0, 40, 40), 3840},
      // Lengths at the edges of the classes.
      {2, Box(0, 0, 8, 9), 8 * (8 * 2 + 4 * 8 + 9 * 3)},
      {2, Box(0, 0, 32, 33), 8 * (32 * 3 + 4 * 32 + 33 * 4)},
      {2, Box(2, 2, 2, 2), 0},
      {1, Box(), 0},
      // One net across a 128-cell die in both axes, with the axis penalty.
      {1, Box(0, 0, 127, 127), 127 * 1024 + 8 * (127 * 4 + 4 * 127 + 127 * 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(boxCost(c.axis, c.box), c.cost) << c.box.text().c_str();
}

TEST(PlacementCost, Misalignment) {
  struct Case {
    Point p;
    int span;
    int cost;
  };
  // Costs are multiples of 8. At (5, 9) the cost is 8 for span 4 but 0 for span 2, and changing x
  // alone from 5 to 4 clears it, so one aligned coordinate is enough.
  const Case cases[] = {
      {Point(5, 9), 4, 8},   {Point(5, 9), 2, 0},   {Point(4, 9), 4, 0},
      {Point(7, 6), 8, 0},   {Point(5, 5), 9, 40},  {Point(20, 40), 40, 8 * 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(misalignment(c.p, c.span), c.cost) << c.p.text().c_str() << " span " << c.span;
}

TEST(PlacementCost, StatisticsAndAnEmptyScore) {
  PlacementModel model(Point(8, 8), 0, 0, 0, 0, nullptr);
  PlacementCost cost(&model);
  // Mean and deviation have to be 0 before any statistics are started, not the result of a
  // division by zero.
  EXPECT_EQ(cost.score(), 0);
  EXPECT_EQ(cost.mean(), 0);
  EXPECT_EQ(cost.deviation(), 0);
  cost.startStatistics();
  // The starting cost, 0 here, counts as the first sample.
  EXPECT_EQ(cost.samples(), 1);
  EXPECT_EQ(cost.deviation(), 0);
  // record takes a change, not a cost: 10 and then -4 give the costs 0, 10, 6 and a mean of 16 /
  // 3.
  cost.record(10);
  cost.record(-4);
  EXPECT_DOUBLE_EQ(cost.current(), 6);
  EXPECT_DOUBLE_EQ(cost.mean(), (0 + 10 + 6) / 3.0);
  EXPECT_DOUBLE_EQ(cost.maxStep(), 10);
  EXPECT_DOUBLE_EQ(cost.maximum(), 10);
  EXPECT_TRUE(cost.isFrozen());   // the range 10 equals the largest step
  // The cost falls from 6 to -1, so the range becomes 11 while the largest step stays 10, and the
  // state is no longer frozen.
  cost.record(-7);
  EXPECT_DOUBLE_EQ(cost.minimum(), -1);
  EXPECT_FALSE(cost.isFrozen());
}

TEST_F(WiringTest, CostsOfAPlacement) {
  useDie();
  Net* a = net("A");
  port("A", Port::kIn, a);
  unit("U")->setInputNet(SFu::X1, a);
  Net* n = net("N");
  unit("U")->setOutputNet(0, n);
  for (const char* sink : {"V", "W", "X"}) unit(sink)->setInputNet(SFu::X1, n);
  build();
  PlacementModel& m = model();
  PlacementCost& cost = *m.cost;
  // The positions belong to U, V, W and X in that order; U drives the other three.
  const Point at[] = {Point(5, 9), Point(5, 12), Point(8, 9), Point(5, 10)};
  const char* names[] = {"U", "V", "W", "X"};
  for (int k = 0; k < 4; ++k) m.putItem(itemOf(unit(names[k])), at[k]);
  PlacementNet* pn = placementNetOf(n);
  ASSERT_NE(pn, nullptr);
  // Box (5,9)-(8,12): w = h = 3.
  EXPECT_EQ(boxCost(pn, pn->boundingBox()), 8 * (3 * 2 + 4 * 3 + 3 * 2));
  // Port A is not placed: its net's box is U's cell alone. U drives 3 sinks: misaligned by 8.
  EXPECT_DOUBLE_EQ(cost.fullCost(), 192.0 * 10 + misalignment(Point(5, 9), 3));
  EXPECT_DOUBLE_EQ(cost.score(), (3 + 3 + 3 + 0) / 2.0);
  // V is on net N alone: 192 * 10. The 8 for U's misalignment is in the full cost but not in V's.
  EXPECT_DOUBLE_EQ(cost.itemCost(itemOf(unit("V"))), 1920);

  // A trial position of a placed item leaves it where it was.
  EXPECT_DOUBLE_EQ(cost.itemCostAt(itemOf(unit("V")), Point(5, 9)), 8 * (3 * 2 + 4 * 1 + 1 * 1) * 10);
  EXPECT_EQ(itemOf(unit("V"))->position(), Point(5, 12));
  EXPECT_EQ(itemOf(unit("V"))->terminal->position(), Point(5, 12));

  // Moving V's group by (0, -2) against the cached costs.
  createGroupArray(m);
  for (int i = 0; i < m.items.count(); ++i) addItemGroup(m, m.item(i));
  // groupMoveDelta works against these cached costs, so they must be taken from the current
  // positions before it is called.
  cost.cacheNetCosts();
  const double before = cost.fullCost();
  // V goes from (5, 12) to (5, 10), so N's box shrinks to 3 by 1 and costs 88 in place of 192. The
  // full cost drops from 1928 to 888, a delta of -1040.
  const double delta = cost.groupMoveDelta(itemOf(unit("V"))->group, Point(0, -2), nullptr);
  // The move is now really made, which checks the predicted delta against a full recomputation.
  m.takeOutItem(itemOf(unit("V")));
  m.putItem(itemOf(unit("V")), Point(5, 10));
  EXPECT_DOUBLE_EQ(before + delta, cost.fullCost());
}

}  // namespace
}  // namespace tw
