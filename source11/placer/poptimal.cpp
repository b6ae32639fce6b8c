// The assignment solver: the Hungarian method in its shortest-augmenting-path form. Row
// potentials u and unit-column potentials v keep every reduced cost cost - u - v of an
// allowed cell at or above 0 and 0 on every assigned pair; each free row is then joined by
// a Dijkstra search over the reduced costs to the nearest unit column with capacity left.

#include <limits>

#include "placer/poptimal.h"

namespace tw {

namespace {

constexpr std::int64_t kInfinity = std::numeric_limits<std::int64_t>::max() / 4;

}  // namespace

AssignmentSolver::AssignmentSolver(int rows, int columns)
    : rows_(rows < 0 ? 0 : rows),
      columns_(columns < 0 ? 0 : columns),
      capacity_(columns_, 0),
      cost_(static_cast<std::size_t>(rows_) * columns_, 0),
      forbidden_(static_cast<std::size_t>(rows_) * columns_, 0),
      result_(rows_, 0) {}

int AssignmentSolver::assignedColumn(int row) const {
  if (result_[row] < 1 || columns_ < 1) return -1;
  return (result_[row] - 1) % columns_;
}

bool AssignmentSolver::solve() {
  const int rowCount = rows_;
  const int columnCount = columns_;
  for (int& r : result_) r = 0;

  // Unit columns, in column order.
  std::vector<int> parent;
  for (int c = 0; c < columnCount; ++c)
    for (int k = 0; k < capacity_[c]; ++k) parent.push_back(c);
  const int unitCount = static_cast<int>(parent.size());
  std::vector<int> firstUnit(columnCount, -1);
  for (int k = unitCount - 1; k >= 0; --k) firstUnit[parent[k]] = k;

  std::vector<std::uint8_t> unitFree(unitCount, 1);
  std::vector<int> unitRow(unitCount, -1);
  std::vector<std::int64_t> v(unitCount, 0);
  std::vector<std::int64_t> dist(unitCount, kInfinity);
  std::vector<int> pred(unitCount, -1);
  std::vector<std::uint8_t> scanned(unitCount, 0);
  std::vector<int> rowUnit(rowCount, -1);
  std::vector<std::int64_t> u(rowCount, 0);
  std::vector<std::int64_t> rowDist(rowCount, kInfinity);

  auto allowed = [&](int r, int k) { return forbidden_[cell(r, parent[k])] == 0; };
  auto costOf = [&](int r, int k) { return cost_[cell(r, parent[k])]; };

  // Initial matching: each row's cheapest allowed column (the first wins ties) takes the
  // row when its first unit column is still free.
  for (int i = 0; i < rowCount; ++i) {
    int best = -1;
    for (int c = 0; c < columnCount; ++c) {
      if (forbidden_[cell(i, c)]) continue;
      if (best < 0 || cost_[cell(i, c)] < cost_[cell(i, best)]) best = c;
    }
    if (best < 0) return false;   // a row without any allowed cell
    u[i] = cost_[cell(i, best)];
    int k = firstUnit[best];
    if (k >= 0 && unitFree[k]) {
      unitFree[k] = 0;
      unitRow[k] = i;
      rowUnit[i] = k;
      v[k] = 0;
    }
  }
  if (rowCount > unitCount) return false;

  // Column potentials. With more unit columns than rows the free ones must keep 0.
  if (rowCount >= unitCount) {
    for (int k = 0; k < unitCount; ++k) {
      if (unitRow[k] >= 0) continue;
      std::int64_t least = kInfinity;
      for (int i = 0; i < rowCount; ++i)
        if (allowed(i, k) && costOf(i, k) - u[i] < least) least = costOf(i, k) - u[i];
      v[k] = least == kInfinity ? 0 : least;
    }
  }

  // Rows whose cheapest cell is still free on another unit column take it at no cost.
  for (int i = 0; i < rowCount; ++i) {
    if (rowUnit[i] >= 0) continue;
    for (int k = 0; k < unitCount; ++k) {
      if (!unitFree[k] || !allowed(i, k) || costOf(i, k) - v[k] != u[i]) continue;
      unitFree[k] = 0;
      unitRow[k] = i;
      rowUnit[i] = k;
      break;
    }
  }

  // One shortest augmenting path for each row left.
  const int stepLimit = 2 * (rowCount + columnCount) + 4;
  for (int root = 0; root < rowCount; ++root) {
    if (rowUnit[root] >= 0) continue;
    for (int k = 0; k < unitCount; ++k) {
      dist[k] = kInfinity;
      pred[k] = -1;
      scanned[k] = 0;
    }
    for (int i = 0; i < rowCount; ++i) rowDist[i] = kInfinity;
    rowDist[root] = 0;
    int row = root;
    std::int64_t rowDistance = 0;
    int reached = -1;
    for (;;) {
      for (int k = 0; k < unitCount; ++k) {
        if (scanned[k] || !allowed(row, k)) continue;
        std::int64_t d = rowDistance + costOf(row, k) - v[k] - u[row];
        if (d < dist[k]) {
          dist[k] = d;
          pred[k] = row;
        }
      }
      int next = -1;
      for (int k = 0; k < unitCount; ++k)
        if (!scanned[k] && dist[k] < kInfinity && (next < 0 || dist[k] < dist[next])) next = k;
      if (next < 0) return false;   // no free unit column can be reached
      scanned[next] = 1;
      if (unitFree[next]) {
        reached = next;
        break;
      }
      row = unitRow[next];
      rowDistance = dist[next];
      rowDist[row] = rowDistance;
    }

    const std::int64_t delta = dist[reached];
    int k = reached;
    for (int steps = 0;; ++steps) {
      if (steps > stepLimit) return false;
      int r = pred[k];
      int previous = rowUnit[r];
      unitRow[k] = r;
      rowUnit[r] = k;
      if (r == root) break;
      k = previous;
    }
    unitFree[reached] = 0;

    for (int i = 0; i < rowCount; ++i)
      if (rowDist[i] != kInfinity) u[i] += delta - rowDist[i];
    for (int j = 0; j < unitCount; ++j)
      if (scanned[j] && dist[j] < delta) v[j] += dist[j] - delta;
  }

  for (int r = 0; r < rowCount; ++r) {
    int k = rowUnit[r];
    if (k < 0 || !allowed(r, k)) return false;
    result_[r] = cell(r, parent[k]) + 1;
  }
  return true;
}

}  // namespace tw
