// The assignment solver: the Hungarian method in its shortest-augmenting-path form. Row
// potentials u and unit-column potentials v keep every reduced cost cost - u - v of an
// allowed cell at or above 0 and 0 on every assigned pair; each free row is then joined by
// a Dijkstra search over the reduced costs to the nearest unit column with capacity left.

#include <cmath>
#include <limits>

#include "placer/poptimal.h"

#include "foundation/box.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pinitial.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// Marks a unit column or row that the search has not reached. It is tested for and kept out of
// sums, and a quarter of the 64-bit range leaves headroom above real distances.
constexpr std::int64_t kInfinity = std::numeric_limits<std::int64_t>::max() / 4;

}  // namespace

// The tables are sized from rows_ and columns_, which are declared before them and so are already
// clamped; a negative count gives empty tables.
AssignmentSolver::AssignmentSolver(int rows, int columns)
    : rows_(rows < 0 ? 0 : rows),
      columns_(columns < 0 ? 0 : columns),
      capacity_(columns_, 0),
      cost_(static_cast<std::size_t>(rows_) * columns_, 0),
      forbidden_(static_cast<std::size_t>(rows_) * columns_, 0),
      result_(rows_, 0) {}

// Undoes the 1-based cell index: with 5 columns, row 2 in column 3 is stored as 2 × 5 + 3 + 1 =
// 14, and (14 - 1) % 5 gives 3 back. A stored 0 means no assignment.
int AssignmentSolver::assignedColumn(int row) const {
  if (result_[row] < 1 || columns_ < 1) return -1;
  return (result_[row] - 1) % columns_;
}

bool AssignmentSolver::solve() {
  const int rowCount = rows_;
  const int columnCount = columns_;
  // Clears the results of an earlier solve, so a failure before the final loop leaves every row at
  // 0.
  for (int& r : result_) r = 0;

  // Unit columns, in column order.
  std::vector<int> parent;
  // Capacities 2, 0, 1 give the unit columns 0, 0, 2 in parent.
  for (int c = 0; c < columnCount; ++c)
    for (int k = 0; k < capacity_[c]; ++k) parent.push_back(c);
  const int unitCount = static_cast<int>(parent.size());
  std::vector<int> firstUnit(columnCount, -1);
  // Running downwards leaves the lowest unit of each column: for parents 0, 0, 2 the entries are
  // 0, -1, 2, where -1 marks a column without capacity.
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
    // With every v still 0, the row's least cost as its potential makes its reduced costs 0 or
    // more, and exactly 0 in the chosen column.
    u[i] = cost_[cell(i, best)];
    int k = firstUnit[best];
    if (k >= 0 && unitFree[k]) {
      unitFree[k] = 0;
      unitRow[k] = i;
      rowUnit[i] = k;
      v[k] = 0;
    }
  }
  // Each row needs a unit column of its own, so more rows than units cannot all be assigned.
  if (rowCount > unitCount) return false;

  // Column potentials. With more unit columns than rows the free ones must keep 0.
  if (rowCount >= unitCount) {
    // Here the counts are equal, so a complete assignment uses every unit column and a free one
    // may have a potential other than 0. The least cost - u is the largest value that keeps its
    // reduced costs at or above 0; a column no row may take gets 0.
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
      // A reduced cost of exactly 0 is what an assigned pair must have, so the row can take the
      // unit without any change of potentials.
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
    // Rows the search does not reach stay at kInfinity, which later tells the update to leave
    // their potentials alone.
    rowDist[root] = 0;
    int row = root;
    std::int64_t rowDistance = 0;
    int reached = -1;
    for (;;) {
      for (int k = 0; k < unitCount; ++k) {
        if (scanned[k] || !allowed(row, k)) continue;
        // The distance so far plus the reduced cost of the step: at distance 3, a cost of 7 with v
        // 0 and u 5 gives 3 + 7 - 0 - 5 = 5.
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
      // Reduced costs are not negative, so the nearest unscanned unit has its final distance, and
      // the first free one taken ends a shortest path.
      if (unitFree[next]) {
        reached = next;
        break;
      }
      // An occupied unit leads on to the row holding it. That pair has reduced cost 0, so the row
      // is as far away as the unit.
      row = unitRow[next];
      rowDistance = dist[next];
      rowDist[row] = rowDistance;
    }

    const std::int64_t delta = dist[reached];
    int k = reached;
    for (int steps = 0;; ++steps) {
      if (steps > stepLimit) return false;
      int r = pred[k];
      // The row's old unit must be read before it is overwritten, since it is the next one to hand
      // over. If root row 1 reached free unit 3 through unit 0 of row 0, unit 3 goes to row 0,
      // then unit 0 to row 1, and the walk stops.
      int previous = rowUnit[r];
      unitRow[k] = r;
      rowUnit[r] = k;
      if (r == root) break;
      k = previous;
    }
    unitFree[reached] = 0;

    // A scanned unit and the row holding it before the walk have the same distance d, so u rises
    // and v falls by delta - d and their sum stays the same. The new pairs on the path come to
    // reduced cost 0, and no allowed cell falls below it.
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

// ---- the IO placement pass ------------------------------------------------------------------

namespace {

Point slotPointOf(const PlacementModel& model, int slot) {
  const ShortPoint& p = model.slotPoints[slot];
  return Point(p.x, p.y);
}

void noteFailure(PlacementModel& model, IoPosition* item, bool& ok) {
  // Only the first failure is recorded; ok is shared by both stages, so a later one does not
  // replace it.
  if (ok) model.setFirstUnpackedItem(item);
  ok = false;
}

// One stage of the assignment over items[0..count-1] of `flexible`. The IOBs' costs carry +1
// off the left and bottom sides, so those sides win ties.
void assignStage(PlacementModel& model, const std::vector<IoPosition*>& flexible, bool iobs,
                 bool& ok) {
  if (flexible.empty()) return;
  const int n = model.ioSlotCount;
  // The greedy pass: each item on its cheapest slot in turn. An item it strands does not
  // stop the solver, which finds a complete assignment wherever one exists.
  bool feasible = true;
  int slot = -1;
  for (IoPosition* item : flexible) {
    if (cheapestSlot(model, item, slot) == 0) break;
    assignSlot(model, item, slot);
  }
  bool solved = false;
  if (feasible) {
    const int rows = static_cast<int>(flexible.size());
    AssignmentSolver solver(rows, n);
    for (int c = 0; c < n; ++c) solver.capacity(c) = 1;
    // Gives the greedy slots back before the table is built, so each row is judged with the whole
    // stage unplaced and not by what the rows before it took.
    for (IoPosition* item : flexible) unassignIo(model, item);
    for (int r = 0; r < rows && feasible; ++r) {
      bool any = false;
      TrialCost trial(model, flexible[r]);
      for (int c = 0; c < n; ++c) {
        if (!canAssign(model, flexible[r], c)) {
          solver.cost(r, c) = AssignmentSolver::kForbiddenCost;
          // The mark is what excludes the pair in the solver; the cost beside it is not compared.
          solver.forbid(r, c);
          continue;
        }
        any = true;
        const Point p = slotPointOf(model, c);
        const double cost = trial.at(p);
        const bool favoured = p.x == -1 || p.y == -1;
        // Whole numbers let the solver test reduced costs for exactly 0. For an IOB, a top slot at
        // 12 becomes 13 and loses to a left slot at 12, while one at 11 becomes 12 and merely
        // ties.
        solver.cost(r, c) = std::llround(cost) + (iobs && !favoured ? 1 : 0);
      }
      // One item without any slot rules out a complete assignment; the fallback below still places
      // the others where it can.
      if (!any) feasible = false;
    }
    if (feasible && solver.solve()) {
      solved = true;
      for (int r = 0; r < rows; ++r) {
        const int c = (solver.assignedCell(r) - 1) % n;
        // The table was built with the stage unplaced, so the pair is asked for again now that
        // earlier rows have their slots. A refused item goes to the fallback.
        if (canAssign(model, flexible[r], c)) assignSlot(model, flexible[r], c);
        else solved = false;
      }
    }
  }
  if (solved) return;
  for (IoPosition* item : flexible) {
    if (item->placed) continue;
    if (cheapestSlot(model, item, slot) == 0) {
      noteFailure(model, item, ok);
      continue;
    }
    assignSlot(model, item, slot);
  }
}

}  // namespace

int cheapestSlot(PlacementModel& model, IoPosition* item, int& slot) {
  slot = -1;
  int count = 0;
  double best = 0;
  TrialCost trial(model, item);
  for (int s = 0; s < model.ioSlotCount; ++s) {
    if (!canAssign(model, item, s)) continue;
    ++count;
    const double cost = trial.at(slotPointOf(model, s));
    // The slot < 0 test accepts the first allowed slot whatever its cost; the strict comparison
    // then keeps the earlier of two equal ones.
    if (slot < 0 || cost < best) {
      best = cost;
      slot = s;
    }
  }
  return count;
}

bool assignIoSlots(PlacementModel& model) {
  bool ok = true;
  unassignAllIo(model);
  PtrArray& io = model.ioItems;
  int flexibleCount = 0;
  for (int i = 0; i < io.count(); ++i) {
    IoPosition* item = ioItemAt(model, i);
    // What is still placed after unassignAllIo keeps its slot.
    if (item->placed) continue;
    int slot = -1;
    const int choices = cheapestSlot(model, item, slot);
    if (choices >= 2) {
      // Gathers the items with several choices at the front of ioItems, which changes the model's
      // order. With 1, 3, 0, 2 choices for A, B, C, D the array ends as B, D, C, A and
      // flexibleCount is 2.
      io.swap(flexibleCount++, i);
    } else if (choices == 1) {
      // Taking the slot at once may cost an item counted earlier one of its choices; the stages
      // ask canAssign afresh, so the old count does no harm.
      assignSlot(model, item, slot);
    } else {
      noteFailure(model, item, ok);
    }
  }
  std::vector<IoPosition*> iobs;
  std::vector<IoPosition*> ports;
  for (int i = 0; i < flexibleCount; ++i) {
    IoPosition* item = ioItemAt(model, i);
    (item->isIob() ? iobs : ports).push_back(item);
  }
  assignStage(model, iobs, true, ok);
  assignStage(model, ports, false, ok);
  return ok;
}

bool ioPlacementPass(PlacerRun& run, bool quiet) {
  bool ok = assignIoSlots(*run.model);
  if (!ok && !quiet) {
    const Position* first = run.model->firstUnpackedItem();
    reportMessage(Severity::Error, MessageModule::Place, run.blockText(), kMsgUnableToPlace,
                  first != nullptr ? first->name() : String());
    reportMessage(Severity::Error, MessageModule::Place, run.blockText(), kMsgCannotPlaceAllIo);
  }
  return ok;
}

namespace {

// Depth-first search over the movable items, one level of recursion for each. The work grows
// steeply: three one-cell items that fit anywhere on a free 2 × 2 block already give 4 × 3 × 2 =
// 24 placements, each with its own IO assignment.
struct Exhaustive {
  PlacementModel& model;
  double best = 1.0e30;

  Placeable* nextUnplaced() const {
    for (int i = 0; i < model.items.count(); ++i)
      if (!model.item(i)->placed) return model.item(i);
    return nullptr;
  }

  void tryAllPositions(Placeable* item) {
    for (int x = 0; x < model.width; ++x)
      for (int y = 0; y < model.height; ++y) {
        const Point p(x, y);
        if (!model.fits(item, p)) continue;
        model.putItem(item, p);
        if (Placeable* next = nextUnplaced()) {
          tryAllPositions(next);
        } else {
          // Every complete core placement gets a new IO assignment, because the wiring costs
          // depend on where the items stand. The caller starts the search only after one full
          // placement succeeded, and a failure here is fatal.
          if (!assignIoSlots(model)) fatalError("poptimal", 124);
          const double cost = model.cost->fullCost();
          if (cost < best) {
            model.saveAllPositions();
            best = cost;
          }
        }
        // Frees the cells again so that the next point is tried on the same grid; the best
        // placement survives in the saved positions.
        model.takeOutItem(item);
      }
  }
};

}  // namespace

bool optimizeIoPlacement(PlacerRun& run) {
  PlacementModel& model = *run.model;
  bool ok = packThenPlaceIo(run, true);
  if (ok) {
    // Saves the packed placement first, so the restore below has a valid one even when there is no
    // movable item to search over.
    model.saveAllPositions();
    for (int i = 0; i < model.items.count(); ++i) {
      Placeable* item = model.item(i);
      if (item->placed && !item->fixed) model.takeOutItem(item);
    }
    Exhaustive search{model};
    if (Placeable* first = search.nextUnplaced()) search.tryAllPositions(first);
    model.restoreAllPositions();
  } else {
    // After a failure fixed items come out too, unlike above, and the IO items lose their slots.
    for (int i = 0; i < model.items.count(); ++i)
      if (model.item(i)->placed) model.takeOutItem(model.item(i));
    for (int i = 0; i < model.ioItems.count(); ++i) unassignIo(model, ioItemAt(model, i));
  }
  checkPlacementModel(model);
  return ok;
}

}  // namespace tw
