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
