#pragma once
// AssignmentSolver: a minimum-cost assignment of rows to columns where each column may take
// as many rows as its capacity, solved by shortest augmenting paths over unit columns (each
// column split into one column per unit of capacity). The IO placement gives it one row per
// IO item and one column per IO slot.
//
// Forbidden cells are marked apart from the costs, so that no allowed cost, however large,
// can be mistaken for a forbidden one: a forbidden cell is never used. Costs and the
// searches' distances are 64-bit.

#include <cstdint>
#include <vector>

namespace tw {

class IoPosition;
class PlacementModel;
class PlacerRun;

class AssignmentSolver {
public:
  // The cost the IO placement gives a forbidden pair in its tables.
  static constexpr int kForbiddenCost = 1000000;

  // Every capacity 0, every cost 0, no cell forbidden.
  AssignmentSolver(int rows, int columns);
  AssignmentSolver(const AssignmentSolver&) = delete;
  AssignmentSolver& operator=(const AssignmentSolver&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Writable cells; arguments 0-based.
  int& capacity(int column) { return capacity_[column]; }
  std::int64_t& cost(int row, int column) { return cost_[cell(row, column)]; }
  void forbid(int row, int column) { forbidden_[cell(row, column)] = 1; }
  bool isForbidden(int row, int column) const { return forbidden_[cell(row, column)] != 0; }
  // The result of the last successful solve for a row (0-based): the 1-based cell index
  // row * columns + column + 1 of its assigned cell; 0 before a solve.
  int assignedCell(int row) const { return result_[row]; }
  // The assigned column (0-based) of a row, -1 when none.
  int assignedColumn(int row) const;

  // Finds an assignment of every row to an allowed cell, within the column capacities, of
  // the least total cost. False when there is none.
  bool solve();

private:
  int cell(int row, int column) const { return row * columns_ + column; }

  int rows_;
  int columns_;
  std::vector<int> capacity_;
  std::vector<std::int64_t> cost_;
  std::vector<std::uint8_t> forbidden_;
  std::vector<int> result_;
};

// ---- the IO placement pass ------------------------------------------------------------------

// The number of slots the item may take; `slot` the one where its wiring costs least (the
// first wins ties), -1 when none.
int cheapestSlot(PlacementModel& model, IoPosition* item, int& slot);
// Gives every unplaced IO item a slot: items with one choice at once, then the IOBs and then
// the ports by a least-cost assignment (the IOBs preferring the left and bottom sides on equal
// cost), falling back to each item's cheapest slot. False when some item got none; the first
// of them is the model's first unpacked item.
bool assignIoSlots(PlacementModel& model);
// assignIoSlots with the reports of a failure unless quiet.
bool ioPlacementPass(PlacerRun& run, bool quiet);
// For very small blocks: every placement of the core items, keeping the one whose assigned
// IO costs least.
bool optimizeIoPlacement(PlacerRun& run);

}  // namespace tw
