/*
 * Gives the model's items their first positions, one cluster at a time. For each cluster kind,
 * runInitialPhase repeats three ClusterBox steps: select gathers a range of the item array, fit
 * finds positions for it and commit closes it. The range indices hold for one round only, because
 * gathering reorders that array. Once the kinds are done, placed items without a group get one and
 * the IO items are handled.
 */
#include "placer/pclustbx.h"

#include <climits>

#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/poptimal.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// Start value of the cost searches. A best cost still nearly equal to it afterwards means that no
// point was accepted.
constexpr double kNoCost = 1.0e30;
// Not the numeric order of the enum: clear nets (3) are taken before clock nets (2).
constexpr int kKindOrder[] = {kClusterRegister, kClusterGroup, kClusterClear, kClusterClock,
                              kClusterChain};

// Cells of a box; 0 for an empty one.
long long boxArea(const Box& box) {
  if (box.empty) return 0;
  // Both corners belong to the box, hence the + 1: (0,0) to (3,1) is 4 * 2 = 8 cells. The cast
  // comes first so that the product is formed in long long.
  return static_cast<long long>(box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1);
}

int halfPerimeter(const Box& box) {
  if (box.empty) return 0;
  return (box.x2 - box.x1 + 1) + (box.y2 - box.y1 + 1);
}

// An item that never had a position has no box.
Box boxOf(const Position* item) {
  if (item->position().isUndefined()) return Box();
  return item->boundingBox();
}

bool onGrid(const PlacementModel& model, const Position* item) {
  return item->x >= 0 && item->x < model.width && item->y >= 0 && item->y < model.height;
}

}  // namespace

Position* firstFixedNeighbour(const Placeable* item) {
  if (item->users == nullptr) return nullptr;
  for (Thing* n : *item->users) {
    auto* net = static_cast<PlacementNet*>(n);
    for (int k = 0; k < net->memberCount(); ++k) {
      Position* other = net->member(k)->placeable();
      if (other != nullptr && other->fixed) return other;
    }
  }
  return nullptr;
}

ClusterBox::ClusterBox(PlacerRun& owner)
    : run(owner),
      model(*owner.model),
      constraints(owner.constraints),
      fixedCount(owner.model->countFixedItems() + owner.model->countFixedIoItems()) {}

// False means that no cluster of this kind is left. Registers and groups set neither clusterNet
// nor anchor, so the caller must pass both in as null.
bool ClusterBox::select(int kind, int& first, int& last, PlacementNet*& clusterNet,
                        Position*& anchor) {
  switch (kind) {
    case kClusterRegister:
      return selectRegister(first, last);
    case kClusterGroup:
      return selectGroup(first, last);
    case kClusterClock:
    case kClusterClear:
      return selectClockClear(kind, first, last, clusterNet, anchor);
    case kClusterChain:
      return selectChain(first, last, anchor);
    default:
      fatalError("pclustbx", 170);
  }
}

bool ClusterBox::fit(int kind, int first, int last, PlacementNet* clusterNet, Position* anchor) {
  switch (kind) {
    case kClusterGroup:
      // A group that is one unbroken chain is laid out as a chain: for the range 4 to 8 that takes
      // a chain length of 5.
      if (chainLength(first, last) == last - first + 1) return fitChain(first, last, anchor);
      return fitGroup(first, last, anchor);
    case kClusterRegister:
      return fitRegister(first, last);
    case kClusterClock:
    case kClusterClear:
      return fitClockClear(kind, first, last, clusterNet, anchor);
    case kClusterChain:
      return fitChain(first, last, anchor);
    default:
      fatalError("pclustbx", 203);
  }
}

bool ClusterBox::commit(int kind, int first, int last, PlacementNet* clusterNet) {
  switch (kind) {
    case kClusterRegister:
    case kClusterGroup:
      return makeGroup(first, last);
    case kClusterClock:
    case kClusterClear:
      return commitClockClear(first, last, clusterNet);
    case kClusterChain:
      return commitChain(first, last);
    default:
      fatalError("pclustbx", 231);
  }
}

void ClusterBox::showProgress() {
  const int n = model.items.count();
  const int percent =
      n <= 0 ? 100 : roundToInt(static_cast<double>(n - model.countUnplacedItems()) / n * 100.0);
  // Reports only a rise. lastPercent starts at -1, so even 0% is shown once; with 10 of 40 items
  // unplaced the text says 75%.
  if (percent <= lastPercent) return;
  showProgressText(String(formatMessage("Initial phase is %d%% complete", percent).c_str()), 3);
  lastPercent = percent;
}

bool ClusterBox::fitInClusterBox(Placeable* item, int first, int last, const Position* anchor) {
  const int n = model.items.count();
  Box cluster;
  // A range of -1 or one with first > last is allowed and leaves the cluster box empty, so that
  // only the anchor can steer the search.
  if (first >= 0 && first <= last && last < n)
    for (int i = first; i <= last; ++i) cluster.unite(boxOf(model.item(i)));
  if (anchor != nullptr && onGrid(model, anchor)) {
    const Box anchorBox = boxOf(anchor);
    // An anchor with more cells than the item is left out, so a large block does not dominate the
    // cluster box.
    if (boxArea(anchorBox) <= item->cellCount()) cluster.unite(anchorBox);
  }
  const Point e = item->extent();
  long long bestArea = INT_MAX;
  int bestHalf = 0;
  double bestCost = kNoCost;
  Point best;
  TrialCost trial(model, item);
  model.forEachFit(item, [&](const Point& p) {
    Box box(p.x, p.y, p.x + e.x - 1, p.y + e.y - 1);
    box.unite(cluster);
    const long long area = boxArea(box);
    const int half = halfPerimeter(box);
    // With a cluster on (0,0) to (1,1), a one-cell item at (2,0) gives 3 * 2 = 6 cells and beats
    // (2,2) with 9. The wiring cost is worked out only for a new best or an exact tie.
    if (best.isUndefined() || area < bestArea || (area == bestArea && half < bestHalf)) {
      bestArea = area;
      bestHalf = half;
      bestCost = trial.at(p);
      best = p;
    } else if (area == bestArea && half == bestHalf) {
      const double cost = trial.at(p);
      if (cost < bestCost) {
        bestCost = cost;
        best = p;
      }
    }
  });
  if (nearlyEqual(bestCost, kNoCost)) return false;
  model.putItem(item, best);
  showProgress();
  return true;
}

// Counts placed members over the item's non-global nets, once per net they share, and adds 100 for
// the reference. A net with three placed members, one of them the reference, gives 103.
int ClusterBox::connectionScore(const Placeable* item, const Position* reference) const {
  int score = 0;
  if (item->users == nullptr) return 0;
  for (Thing* n : *item->users) {
    auto* net = static_cast<PlacementNet*>(n);
    if (net->isGlobal()) continue;
    for (int k = 0; k < net->memberCount(); ++k) {
      const Position* other = net->member(k)->placeable();
      if (other == nullptr || !other->placed) continue;
      score += 1;
      if (reference != nullptr && other == reference) score += 100;
    }
  }
  return score;
}

int ClusterBox::mostConnected(int from, int to, const Position* reference) const {
  int best = from;
  int bestScore = -2147483647;
  for (int i = from; i <= to; ++i) {
    const int score = connectionScore(model.item(i), reference);
    // The strict comparison lets the lowest index win a tie. An empty range returns from.
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

bool ClusterBox::fitInColumn(Placeable* item, int column, int lowRow, int highRow) {
  // The column is where the item's alignOffset must land, not its left edge: column 5 with an
  // offset of 1 puts the item at x = 4.
  const int x = column - item->alignOffset.x;
  double best = kNoCost;
  Point bestPoint;
  TrialCost trial(model, item);
  for (int y = lowRow; y <= highRow; ++y) {
    const Point p(x, y);
    if (!model.fits(item, p)) continue;
    const double cost = trial.at(p);
    if (cost < best) {
      best = cost;
      bestPoint = p;
    }
  }
  if (nearlyEqual(best, kNoCost)) return false;
  model.putItem(item, bestPoint);
  showProgress();
  return true;
}

// Swaps the placed items to the front and returns their count, so unplaced ones start at that
// index. Placed flags 0,1,0,1 become 1,1,0,0 with result 2. Indices taken before the call no
// longer name the same items.
int ClusterBox::placedToFront() {
  int front = 0;
  for (int i = 0; i < model.items.count(); ++i)
    if (model.item(i)->placed) model.items.swap(front++, i);
  return front;
}

void ClusterBox::groupLeftovers() {
  for (int i = 0; i < model.items.count(); ++i) {
    Placeable* item = model.item(i);
    if (item->placed && item->group == nullptr) addItemGroup(model, item);
  }
}

void ClusterBox::markRange(int first, int last, int mark) {
  for (int i = first; i <= last; ++i) model.item(i)->chainMark = static_cast<std::uint8_t>(mark);
}

// ---- the phase ------------------------------------------------------------------------------

namespace {

void reportUnplaced(PlacerRun& run, bool quiet) {
  if (quiet) return;
  const Position* first = run.model->firstUnpackedItem();
  reportMessage(Severity::Warning, MessageModule::Place, run.blockText(), kMsgUnableToPlace,
                first != nullptr ? first->name() : String());
}

}  // namespace

int PlacerRun::runInitialPhase(bool quiet) {
  KeptCellNets kept(*model);
  ClusterBox box(*this);
  box.showProgress();
  createGroupArray(*model);
  int result = PHASE_DONE;
  for (int kind : kKindOrder) {
    // One cluster per round. A select that finds nothing leaves the result at PHASE_DONE, and the
    // next kind follows.
    while (result == PHASE_DONE) {
      int first = -1;
      int last = -1;
      PlacementNet* clusterNet = nullptr;
      Position* anchor = nullptr;
      if (!box.select(kind, first, last, clusterNet, anchor)) break;
      // Commit runs only after a successful fit. Either failure ends the whole phase, not just
      // this kind.
      if (!box.fit(kind, first, last, clusterNet, anchor) ||
          !box.commit(kind, first, last, clusterNet)) {
        reportUnplaced(*this, quiet);
        result = PHASE_FAILED;
      } else if (checkAbort() == 1) {
        result = PHASE_INTERRUPTED;
      }
    }
    if (result != PHASE_DONE) break;
  }
  // Also runs after a failure or an interruption, so that items placed up to then still belong to
  // a group.
  box.groupLeftovers();
  if (result == PHASE_DONE && ioOrderingApplies(*model) && orderIoQuietly(*this, true)) {
    const bool placed = placeCoreAfterIoOrder(
        *model, [&](int first, int last) { return box.fitChain(first, last, nullptr); });
    if (!placed) {
      reportUnplaced(*this, quiet);
      result = PHASE_FAILED;
    }
  }
  // The IO pass is still made after a failed core placement and skipped only on an interruption.
  // It can turn success into failure but not the reverse.
  if (result != PHASE_INTERRUPTED && !ioPlacementPass(*this, quiet)) result = PHASE_FAILED;
  box.showProgress();
  checkPlacementModel(*model);
  return result;
}

}  // namespace tw
