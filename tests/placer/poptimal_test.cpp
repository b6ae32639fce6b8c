// The assignment solver against exhaustive search, with column capacities and forbidden
// cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/random.h"
#include "placer/poptimal.h"

namespace tw {
namespace {

struct Table {
  int rows;
  int columns;
  std::vector<int> capacity;
  std::vector<std::int64_t> cost;   // row by row
  std::vector<bool> forbidden;
};

void load(AssignmentSolver& solver, const Table& t) {
  for (int c = 0; c < t.columns; ++c) solver.capacity(c) = t.capacity[c];
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.columns; ++c) {
      solver.cost(r, c) = t.cost[r * t.columns + c];
      if (t.forbidden[r * t.columns + c]) solver.forbid(r, c);
    }
}

// The least total cost over every complete assignment, or -1 when there is none.
std::int64_t bruteForce(const Table& t) {
  std::int64_t best = -1;
  std::vector<int> left = t.capacity;
  std::function<void(int, std::int64_t)> walk = [&](int r, std::int64_t sum) {
    if (r == t.rows) {
      if (best < 0 || sum < best) best = sum;
      return;
    }
    for (int c = 0; c < t.columns; ++c) {
      if (left[c] == 0 || t.forbidden[r * t.columns + c]) continue;
      --left[c];
      walk(r + 1, sum + t.cost[r * t.columns + c]);
      ++left[c];
    }
  };
  walk(0, 0);
  return best;
}

std::int64_t solvedCost(const AssignmentSolver& solver, const Table& t) {
  std::vector<int> used(t.columns, 0);
  std::int64_t sum = 0;
  for (int r = 0; r < t.rows; ++r) {
    int cell = solver.assignedCell(r);
    EXPECT_GE(cell, 1);
    int c = (cell - 1) % t.columns;
    EXPECT_EQ((cell - 1) / t.columns, r);
    EXPECT_FALSE(t.forbidden[r * t.columns + c]);
    EXPECT_LE(++used[c], t.capacity[c]);
    sum += t.cost[r * t.columns + c];
  }
  return sum;
}

TEST(AssignmentSolver, MatchesExhaustiveSearchWithCapacitiesAndForbiddenCells) {
  RandomGenerator random;
  int solvedCount = 0;
  for (int trial = 0; trial < 400; ++trial) {
    Table t;
    t.rows = 1 + random.next() % 5;
    t.columns = 1 + random.next() % 5;
    for (int c = 0; c < t.columns; ++c) t.capacity.push_back(random.next() % 3);
    for (int i = 0; i < t.rows * t.columns; ++i) {
      // Few distinct costs, so that ties are common.
      t.cost.push_back(random.next() % 6);
      t.forbidden.push_back(random.next() % 5 == 0);
    }
    AssignmentSolver solver(t.rows, t.columns);
    load(solver, t);
    std::int64_t best = bruteForce(t);
    bool ok = solver.solve();
    ASSERT_EQ(ok, best >= 0) << "trial " << trial;
    if (ok) {
      EXPECT_EQ(solvedCost(solver, t), best) << "trial " << trial;
      ++solvedCount;
    }
  }
  EXPECT_GT(solvedCount, 100);
}

TEST(AssignmentSolver, AllowedCostsAboveTheForbiddenMarkStayAllowed) {
  // One net of W 99 across a 128-cell die costs 1,207,008 at a slot: the row must still take
  // that slot rather than the forbidden one beside it.
  AssignmentSolver solver(1, 2);
  solver.capacity(0) = 1;
  solver.capacity(1) = 1;
  solver.cost(0, 0) = AssignmentSolver::kForbiddenCost;
  solver.forbid(0, 0);
  solver.cost(0, 1) = 8 * (127 * 4 + 4 * 127 + 127 * 4) * 99;
  ASSERT_TRUE(solver.solve());
  EXPECT_EQ(solver.assignedColumn(0), 1);
}

TEST(AssignmentSolver, ColumnsWithSeveralUnitsTakeSeveralRows) {
  AssignmentSolver solver(3, 2);
  solver.capacity(0) = 2;
  solver.capacity(1) = 1;
  const int costs[3][2] = {{1, 5}, {1, 5}, {1, 2}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) solver.cost(r, c) = costs[r][c];
  ASSERT_TRUE(solver.solve());
  EXPECT_EQ(solver.assignedColumn(0), 0);
  EXPECT_EQ(solver.assignedColumn(1), 0);
  EXPECT_EQ(solver.assignedColumn(2), 1);
}

TEST(AssignmentSolver, RefusesWhatCannotBeAssigned) {
  struct Case {
    const char* what;
    int rows;
    std::vector<int> capacity;
    std::vector<bool> forbidden;
  };
  const Case cases[] = {
      {"a row whose every cell is forbidden", 2, {1, 1}, {false, false, true, true}},
      {"more rows than capacity", 3, {1, 1}, {false, false, false, false, false, false}},
      {"two rows that both need the one column", 2, {1, 1}, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    AssignmentSolver solver(c.rows, 2);
    for (int k = 0; k < 2; ++k) solver.capacity(k) = c.capacity[k];
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < 2; ++k)
        if (c.forbidden[r * 2 + k]) solver.forbid(r, k);
    EXPECT_FALSE(solver.solve()) << c.what;
  }
}

TEST(AssignmentSolver, NoRowsSolvesAtOnce) {
  AssignmentSolver solver(0, 3);
  EXPECT_TRUE(solver.solve());
}

}  // namespace
}  // namespace tw

// ---- the IO placement pass ------------------------------------------------------------------

#include "placer/pioorder.h"
#include "wiretest.h"

namespace tw {
namespace {

using test::WiringTest;

class IoPassTest : public WiringTest {
protected:
  // An IOB whose DATA output feeds the unit's X1.
  SIob* iobFeeding(const char* iobName, const char* unitName) {
    Net* n = net((std::string(iobName) + "_" + unitName).c_str());
    SIob* b = iob(iobName);
    drive(b, n);
    unit(unitName)->setInputNet(SFu::X1, n);
    return b;
  }
  static void drive(SIob* b, Net* n) {
    b->setOutputNet(1, n);
    n->setSourcePin(b, 1);
  }
  static void load(SIob* b, Net* n) {
    b->setInputNet(1, n);
    n->addSinkPin(b, 1);
  }
  Point at(const char* name) { return ioItemNamed(name)->position(); }
};

TEST_F(IoPassTest, NoIoItemsSucceedAtOnce) {
  useDie();
  unit("U");
  build();
  EXPECT_TRUE(assignIoSlots(model()));
  EXPECT_TRUE(ioPlacementPass(*run, false));
  EXPECT_TRUE(reports().empty());
}

TEST_F(IoPassTest, OnEqualCostAnIobPrefersTheBottomToTheRight) {
  useDie();
  iobFeeding("A", "U");
  build();
  ASSERT_TRUE(model().setBlockSize(Point(4, 4)));
  model().putItem(itemOf(unit("U")), Point(3, 0));
  // (4,0) on the right and (3,-1) below cost the same; the right comes first in slot order.
  int slot = -1;
  EXPECT_GE(cheapestSlot(model(), ioItemNamed("A"), slot), 2);
  EXPECT_EQ(slot, slotIndexOf(model(), Point(4, 0)));
  ASSERT_TRUE(assignIoSlots(model()));
  EXPECT_EQ(at("A"), Point(3, -1));
}

TEST_F(IoPassTest, AnItemWithOneChoiceIsPlacedBeforeTheRest) {
  useDie();
  iobFeeding("A", "U");
  iobFeeding("B", "V");
  build();
  ASSERT_TRUE(model().setBlockSize(Point(4, 4)));
  // B may only sit on the site of the pin the test die puts at T0 (pin 48, D31).
  ioItemNamed("B")->ioType.setPin(SpecialPin::D31);
  ASSERT_EQ(ioItemAt(model(), 1), ioItemNamed("B"));
  ASSERT_TRUE(assignIoSlots(model()));
  EXPECT_EQ(at("B"), Point(0, 4));
  // The flexible A went to the front of the IO items, B stayed behind it.
  EXPECT_EQ(ioItemAt(model(), 0), ioItemNamed("A"));
  EXPECT_TRUE(ioItemNamed("A")->placed);
}

TEST_F(IoPassTest, AnIobTheGreedyOrderStrandsStillGetsASlot) {
  // L2 has no pad of its own (its partner L3 has): only A may take it. L3 is claimed, and
  // the package bonds L0, L1 and L3: B and C may take L0 and L1 only.
  setIobLine(lines, "L2", "IOB L2 L3 NONE");
  useDie();
  usePackage({"W0", "W1", "W3"});
  iobFeeding("A", "U");
  iobFeeding("B", "V");
  iobFeeding("C", "W");
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(4, 4)));
  ASSERT_TRUE(claimEdgePoint(m, Point(-1, 3)));
  for (const char* name : {"A", "B", "C"}) ioItemNamed(name)->ioType.setBonded(true);
  ioItemNamed("A")->ioType.setSecondPairMissing(true);
  // A is cheapest at L0 and B at L1, which leaves C nothing in the greedy order. The least
  // total puts A on L2, B on L0 and C on L1 (480 + 1440 against 80 + 2080).
  m.putItem(itemOf(unit("U")), Point(0, 0));
  m.putItem(itemOf(unit("V")), Point(0, 1));
  m.putItem(itemOf(unit("W")), Point(3, 3));
  ASSERT_TRUE(assignIoSlots(m));
  EXPECT_EQ(at("A"), Point(-1, 2));
  EXPECT_EQ(at("B"), Point(-1, 0));
  EXPECT_EQ(at("C"), Point(-1, 1));
}

TEST_F(IoPassTest, ItemsWithoutAnySlotAreReported) {
  useDie();
  iobFeeding("A", "U");
  iobFeeding("B", "V");
  build();
  ASSERT_TRUE(model().setBlockSize(Point(4, 4)));
  ioItemNamed("B")->ioType.setPin(SpecialPin::D31);
  ioItemNamed("A")->ioType.setPin(SpecialPin::D31);
  EXPECT_FALSE(ioPlacementPass(*run, false));
  ASSERT_GE(reports().size(), 2u);
  EXPECT_EQ(reports()[reports().size() - 2].id, 49157);
  EXPECT_NE(reports()[reports().size() - 2].text.find("unable to place B"), std::string::npos);
  EXPECT_EQ(reports().back().id, 49974);
  EXPECT_NE(reports().back().text.find("cannot place all IOBs and ports"), std::string::npos);
  EXPECT_EQ(at("A"), Point(0, 4));
  clearReports();
  EXPECT_FALSE(ioPlacementPass(*run, true));
  EXPECT_TRUE(reports().empty());
}

TEST_F(IoPassTest, ANetOfWeight99AcrossTheLargestDieStaysAssignable) {
  // On a 128-cell die one net of W 99 from corner to corner costs more than 1,000,000 at
  // every slot: such costs must not read as forbidden pairs.
  lines = ownPadDieLines(8);
  useDie();
  Net* n = net("WIDE");
  n->setWeight(99);
  drive(iob("A"), n);
  load(iob("B"), n);
  unit("U")->setInputNet(SFu::X1, n);
  unit("V")->setInputNet(SFu::X1, n);
  build();
  PlacementModel& m = model();
  ASSERT_EQ(m.width, 128);
  m.putItem(itemOf(unit("U")), Point(0, 0));
  m.putItem(itemOf(unit("V")), Point(127, 127));
  for (int s = 0; s < m.ioSlotCount; s += 37)
    EXPECT_GT(m.cost->itemCostAt(ioItemNamed("A"), Point(m.slotPoints[s].x, m.slotPoints[s].y)),
              1000000.0);
  ASSERT_TRUE(assignIoSlots(m));
  EXPECT_TRUE(ioItemNamed("A")->placed);
  EXPECT_TRUE(ioItemNamed("B")->placed);
  EXPECT_NE(ioItemNamed("A")->slot, ioItemNamed("B")->slot);
  // Both on a side that adds nothing to the box: the left or the bottom, by the tie rule.
  for (const char* name : {"A", "B"}) EXPECT_TRUE(at(name).x == -1 || at(name).y == -1) << name;
}

TEST_F(IoPassTest, MoveDeltasMatchTheFullCost) {
  useDie();
  iobFeeding("A", "U");
  iobFeeding("B", "V");
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(4, 4)));
  m.putItem(itemOf(unit("U")), Point(0, 0));
  m.putItem(itemOf(unit("V")), Point(3, 3));
  IoPosition* a = ioItemNamed("A");
  IoPosition* b = ioItemNamed("B");
  assignSlot(m, a, slotIndexOf(m, Point(2, 4)));
  assignSlot(m, b, slotIndexOf(m, Point(-1, 1)));
  m.cost->cacheNetCosts();
  const double before = m.cost->fullCost();
  // A to a free slot.
  const int free = slotIndexOf(m, Point(-1, 0));
  const double moved = m.cost->ioMoveDelta(a, free, true);
  const int from = a->slot;
  unassignIo(m, a);
  assignSlot(m, a, free);
  EXPECT_DOUBLE_EQ(before + moved, m.cost->fullCost());
  unassignIo(m, a);
  assignSlot(m, a, from);
  // A and B swapped: A's nets with both moved, then B's without the nets it shares with A.
  const int slotA = a->slot;
  const int slotB = b->slot;
  const double swapped =
      m.cost->ioMoveDelta(a, slotB, true) + m.cost->ioMoveDelta(b, slotA, false);
  unassignIo(m, a);
  unassignIo(m, b);
  assignSlot(m, a, slotB);
  assignSlot(m, b, slotA);
  EXPECT_DOUBLE_EQ(before + swapped, m.cost->fullCost());
  EXPECT_NE(swapped, 0);
}

TEST_F(IoPassTest, TheExhaustiveSearchOfATinyBlockFindsTheCheapestPlacement) {
  useDie();
  Net* d = net("D0");
  port("D0", Port::kIn, d);
  unit("U0")->setInputNet(SFu::X1, d);
  Net* n = net("N");
  unit("U0")->setOutputNet(0, n);
  unit("U1")->setInputNet(SFu::X1, n);
  Net* q = net("Q0");
  unit("U1")->setOutputNet(0, q);
  port("Q0", Port::kOut, q);
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(2, 2)));
  ASSERT_TRUE(optimizeIoPlacement(*run));
  EXPECT_EQ(m.countUnplacedItems(), 0);
  EXPECT_EQ(m.countUnplacedIoItems(), 0);
  // The input beside U0, U0 beside U1, U1 beside the output: every net one step long.
  for (const char* name : {"D0", "N", "Q0"}) {
    Box box = placementNetOf(net(name))->boundingBox();
    EXPECT_EQ((box.x2 - box.x1) + (box.y2 - box.y1), 1) << name;
  }
}

}  // namespace
}  // namespace tw
