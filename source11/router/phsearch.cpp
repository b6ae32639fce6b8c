#include "router/phsearch.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/phlay.h"
#include "device/aobject.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phiob.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr uint16_t kParityMark[2] = {2, 4};
constexpr int kInitialHeap = 1000;

// The one node table every search fills from its first entry up.
PathNode gNodes[kPathNodeLimit];
PathSearchStats gLastStats;
PathSearchTotals gTotals;

// The thorough search's nodes: blocks of the table's size, added as the search needs them
// and given back when it ends, so that a node never moves while the search holds it.
class GrowingNodeTable {
public:
  PathNode& at(int i) {
    const auto block = static_cast<std::size_t>(i / kPathNodeLimit);
    if (block == blocks_.size()) blocks_.push_back(std::make_unique<PathNode[]>(kPathNodeLimit));
    return blocks_[block][static_cast<std::size_t>(i % kPathNodeLimit)];
  }
  void clear() { blocks_.clear(); }

private:
  std::vector<std::unique_ptr<PathNode[]>> blocks_;
};

GrowingNodeTable& growingNodes() {
  static GrowingNodeTable table;
  return table;
}

// The inputs a search marked; kept between searches only for its capacity.
std::vector<PhInput*>& visitedInputs() {
  static std::vector<PhInput*> visited;
  return visited;
}

bool isClockOrClear(Direction d) { return d == Direction::N_CLOCK || d == Direction::S_CLEAR; }

bool invertsFrom(PhInput* input, PhOutput* driver) {
  return input->owner()->isInvertingFrom(driver);
}

void attach(HighTile* tile, PhInput* input, PhOutput* driver, bool record) {
  Layout* layout = record ? tile->layout() : nullptr;
  if (layout != nullptr)
    layout->attachDriver(input, driver, true);
  else
    input->attachDriver(driver);
}

void detach(HighTile* tile, PhInput* input, PhOutput* driver, bool record) {
  Layout* layout = record ? tile->layout() : nullptr;
  if (layout != nullptr)
    layout->detachDriver(input, driver, true);
  else
    input->detachDriver();
}

// Existing routing is reused at no cost; a wire costs by its level.
uint16_t pathStepCost(PhInput* d) {
  if (d->isDriven()) return 0;
  const PhCoord& c = *d->owner()->constCoord();
  if ((c.isRouteMux() || c.isEdgeMux()) && !c.isFarOrNear() && !isClockOrClear(c.direction()))
    return static_cast<uint16_t>(static_cast<int>(c.level()) + 1);
  return 1;
}

// (hops, cell): from a down to the first cell of a 16-cell block.
std::pair<int, int> hopsToBlockStart(int a) {
  int n = 0, p = a;
  if (a % 4 != 0) {
    p = a - a % 4;
    if ((p + 4) % 16 == 0) p += 4;
    if (p != a) n = 1;
  }
  if ((p + 4) % 16 == 0) {
    ++n;
    p += 4;
  }
  while (p > 0 && p % 16 != 0) {
    ++n;
    p -= 4;
  }
  if ((a + 5) % 16 == 0) {
    n = 1;
    p += 16;
  }
  return {n, p};
}

// (hops, cell): from a up to the last cell of a 16-cell block.
std::pair<int, int> hopsToBlockEnd(int a, int m) {
  int n = 0, p = a;
  if ((a + 1) % 4 != 0) {
    p = (a / 4) * 4 + 3;
    if ((p + 1) % 16 == 4) p -= 4;
    if (p != a) n = 1;
  }
  if ((p + 1) % 16 == 4) {
    ++n;
    p -= 4;
  }
  while (p < m && (p + 1) % 16 != 0) {
    ++n;
    p += 4;
  }
  if (a % 16 == 4) {
    n = 1;
    p -= 16;
  }
  return {n, p};
}

int endHop(int b) { return (b + 1) % 4 >= 2 ? 1 : 0; }

// A near or far multiplexer's grid point as one key; other inputs have none.
int64_t pairKey(const PhInput* input) {
  const Point p = input->owner()->constCoord()->gridPoint();
  return static_cast<int64_t>(p.x) << 32 | static_cast<uint32_t>(p.y);
}

bool isPairInput(const PhInput* input) { return input->owner()->constCoord()->isFarOrNear(); }

// One bit of a chain's signature for what it holds: a near or far multiplexer by its grid
// point, any other input by itself.
uint64_t heldBit(const PhInput* input, bool pair) {
  uint64_t h = pair ? static_cast<uint64_t>(pairKey(input))
                    : static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(input));
  h ^= h >> 31;
  h *= 0x9e3779b97f4a7c15ULL;
  h ^= h >> 29;
  return uint64_t{1} << (h >> 58);
}

// The user's Stop is polled at a search's first expansion and then at every kAbortPollPops-th,
// over all its forms.
constexpr unsigned kAbortPollPops = 64;
constexpr int kStopped = 4;

// One search: its heap, its target and the nodes it has made.
//
// The quick form keeps its nodes in the fixed table and marks an input once per parity, so
// that the first chain to enter an input with a parity shuts out every later one. That is
// fast, but it can miss a path: the table fills up on a large die, and the first chain can
// hold an input that the only way on from there needs, which a later chain with the same
// parity would have left free (a chain never enters an input it holds, nor a near or far
// multiplexer at the grid point of one it holds). Where the quick form found nothing, the
// large form runs it again with as many nodes as the device's size allows. Where that runs
// out of candidates, the thorough form keeps that size and lets a chain into a marked input
// unless an earlier chain entered it with the same parity through near and far multiplexers
// at no grid point that this one avoids; where that runs out of candidates too, the complete
// form also lets it in when the earlier chain holds an input that this one does not. An
// earlier chain that holds nothing this one leaves free shuts it out, as whatever continues
// the earlier chain then continues this one too: no input is lost with a parity that a chain
// reaches. The complete form comes last because it keeps many more chains, whose nodes can
// use up the table before a path that the thorough marks find.
//
// Where chains are many and ways on few (a crowded region), the complete form could make
// every node of its table, and the earlier chains into one input grow to thousands. So each
// node carries a signature of what its chain holds (one bit per input, or per grid point of a
// near or far multiplexer), and an earlier chain is walked only when its signature lies within
// the candidate's; and the complete form makes at most kCompleteBudgetFactor times the nodes
// that the earlier forms made, but never fewer than kCompleteNodeFloor: the earlier forms'
// nodes say little of what the complete form needs (a few hundred of theirs against tens of
// thousands of its own where the only way takes a long detour), while the time of a search
// that fails grows faster than its nodes, as the earlier chains into an input pile up. Only
// when the search gives up changes with the bound: within it, the search is the one its
// table alone would bound.
class PathSearch {
public:
  enum Form { kQuick, kLarge, kThorough, kComplete };
  // `pops` counts the expansions of the whole search, for the polls of the user's Stop;
  // `budget`, when positive, bounds the nodes below the table's size.
  PathSearch(HighTile* tile, PhInput* target, uint8_t required, bool record, Form form,
             unsigned& pops, long budget = 0)
      : tile_(tile), target_(target), targetPoint_(pathTargetPoint(target)),
        required_(required), record_(record), large_(form != kQuick),
        thorough_(form == kThorough || form == kComplete), complete_(form == kComplete),
        limit_(large_ ? thoroughNodeLimit() : kPathNodeLimit), pops_(pops) {
    if (budget > 0 && budget < limit_) limit_ = static_cast<int>(budget);
    visitedInputs().clear();
  }
  ~PathSearch() {
    for (PhInput* input : visitedInputs()) input->clearFlags(kParityMark[0] | kParityMark[1]);
    visitedInputs().clear();
    if (large_) {
      growingNodes().clear();
      gLastStats.thoroughNodes += count_;
      (complete_   ? gTotals.completeNodes
       : thorough_ ? gTotals.thoroughNodes
                   : gTotals.largeNodes) += count_;
    } else {
      gTotals.quickNodes += count_;
      gLastStats.nodes = count_;
      gLastStats.thoroughNodes = 0;
    }
    gLastStats.heapCapacity = heap_.capacity();
  }

  // 0 with the path attached, 3 when none was found, 4 when the user stopped the search.
  int run(PhOutput* source);
  // Whether the search left out a candidate because its node table was full.
  bool filledTable() const { return filled_; }
  int nodeCount() const { return count_; }

private:
  bool isTargetReached(PhInput* d, PhOutput* out, const PathNode* parent) const {
    if (d != target_) return false;
    uint8_t parity = invertsFrom(d, out) ? 1 : 0;
    if (parent != nullptr) parity ^= parent->parity;
    return parity == required_;
  }
  bool isUsablePathInput(PhInput* d, PhOutput* out) const;
  static bool isOnPathChain(const PathNode* n, PhInput* d);
  bool isShutOut(const PathNode* n, PhInput* d, uint8_t parity);
  void collectChain(const PathNode* n);
  bool holdsAll(const PathNode* e) const;
  bool mayEnterTarget() const;
  PathNode& node(int i) { return large_ ? growingNodes().at(i) : gNodes[i]; }
  void addPathNode(PhOutput* out, PhInput* d, PathNode* parent);
  void commitPath(PhOutput* out, PathNode* n);
  void attachPathChain(PathNode* n);

  HighTile* tile_;
  PhInput* target_;
  Point targetPoint_;
  uint8_t required_;
  bool record_;
  bool large_;
  bool thorough_;
  bool complete_;
  int limit_;
  unsigned& pops_;
  int count_ = 0;
  bool filled_ = false;
  PathNodeHeap heap_;
  // The thorough and complete forms: the nodes that entered each marked input, by parity;
  // and what the chain being expanded holds (its nodes, its inputs and the grid points of its
  // near and far multiplexers, each sorted), gathered once per expansion when an earlier
  // chain's signature does not rule the comparison out.
  std::unordered_map<PhInput*, std::vector<const PathNode*>> entries_[2];
  const PathNode* chain_ = nullptr;
  std::vector<const PathNode*> chainNodes_;
  std::vector<const PhInput*> chainInputs_;
  std::vector<int64_t> chainPairs_;
};

// Whether an earlier chain that entered d with the parity rules out the chain n + d.
bool PathSearch::isShutOut(const PathNode* n, PhInput* d, uint8_t parity) {
  if (!d->hasFlags(kParityMark[parity])) return false;
  if (!thorough_) return true;
  const auto entered = entries_[parity].find(d);
  if (entered == entries_[parity].end()) return false;
  // An earlier chain holds d as n + d will, and no near or far multiplexer at d's grid point
  // (else it could not have entered d): only what it held before d counts. It cannot hold
  // nothing that n leaves free when its signature has a bit that n's lacks.
  const uint64_t held = n->held;
  for (const PathNode* e : entered->second) {
    const PathNode* before = e->parent;
    if (before != nullptr && (before->held & ~held) != 0) continue;
    if (chain_ != n) collectChain(n);
    if (holdsAll(before)) return true;
  }
  return false;
}

void PathSearch::collectChain(const PathNode* n) {
  chain_ = n;
  chainNodes_.clear();
  chainInputs_.clear();
  chainPairs_.clear();
  for (const PathNode* m = n; m != nullptr; m = m->parent) {
    chainNodes_.push_back(m);
    chainInputs_.push_back(m->input);
    if (isPairInput(m->input)) chainPairs_.push_back(pairKey(m->input));
  }
  std::sort(chainNodes_.begin(), chainNodes_.end(), std::less<>());
  std::sort(chainInputs_.begin(), chainInputs_.end(), std::less<>());
  std::sort(chainPairs_.begin(), chainPairs_.end());
}

// Whether the collected chain holds whatever the chain ending in e holds: for a near or far
// multiplexer its grid point, and in the complete form each of its other inputs. A node of
// the collected chain ends the walk, as the rest is the collected chain's own.
bool PathSearch::holdsAll(const PathNode* e) const {
  for (const PathNode* m = e; m != nullptr; m = m->parent) {
    if (std::binary_search(chainNodes_.begin(), chainNodes_.end(), m, std::less<>())) return true;
    if (isPairInput(m->input)) {
      if (!std::binary_search(chainPairs_.begin(), chainPairs_.end(), pairKey(m->input)))
        return false;
    } else if (complete_ && !std::binary_search(chainInputs_.begin(), chainInputs_.end(),
                                                m->input, std::less<>())) {
      return false;
    }
  }
  return true;
}

// Whether anything the search may take drives the target: the source itself, or a
// multiplexer other than an X1 input multiplexer, which the search never enters.
bool PathSearch::mayEnterTarget() const {
  PhConn* site = target_->owner();
  Level level;
  // An I/O block's input from its pad has no sources to list.
  if (site->constCoord()->isIob() && !iobFeederLevel(site->inputIndex(target_), level)) return false;
  PtrList drivers;
  site->sources(drivers, target_);
  TypedListIterator<PhOutput> it(drivers);
  for (PhOutput* o = it.first(); o != nullptr; o = it.next()) {
    PhConn* owner = o->owner();
    if (!owner->isOnMux()) return true;
    const PhCoord& c = *owner->constCoord();
    if (!(c.isPfuMux() && c.inputIndex() == 0)) return true;
  }
  return false;
}

bool PathSearch::isUsablePathInput(PhInput* d, PhOutput* out) const {
  if (d->isDriven() && d->driver() != out) return false;
  PhConn* owner = d->owner();
  if (!owner->isOnMux()) return false;
  const PhCoord& c = *owner->constCoord();
  if (c.isPfuMux() && c.inputIndex() == 0) return false;
  if (!d->isDriven()) {
    PhOutput* used = nullptr;
    if (owner->peekOutput(used, 0) && used != nullptr && used->useCount() > 0) return false;
  }
  if (!c.isRouteMux() && !c.isEdgeMux()) return true;
  const Direction dir = c.direction();
  if (!isClockOrClear(dir)) return true;
  // Clock and clear lines lead only to the matching pin of the target cell.
  PhConn* cell = target_->owner();
  const PhCoord& tc = *cell->constCoord();
  if (!tc.isPfu()) return false;
  const Point tp = tc.point();
  const Point mp = c.gridPoint();
  if (mp.x != tp.x) return false;
  const int pin = cell->inputIndex(target_);
  if (dir == Direction::N_CLOCK) return pin == 3 && tp.y - 4 <= mp.y && mp.y < tp.y;
  return pin == 4 && tp.y < mp.y && mp.y <= tp.y + 16;
}

bool PathSearch::isOnPathChain(const PathNode* n, PhInput* d) {
  const PhCoord& dc = *d->owner()->constCoord();
  const bool pairMux = dc.isFarOrNear();
  const Point dp = pairMux ? dc.gridPoint() : Point();
  for (; n != nullptr; n = n->parent) {
    if (n->input == d) return true;
    if (pairMux) {
      const PhCoord& nc = *n->input->owner()->constCoord();
      if (nc.isFarOrNear() && nc.gridPoint() == dp) return true;
    }
  }
  return false;
}

void PathSearch::addPathNode(PhOutput* out, PhInput* d, PathNode* parent) {
  PathNode& node = this->node(count_);
  node.output = out;
  node.input = d;
  node.parent = parent;
  node.parity = invertsFrom(d, out) ? 1 : 0;
  node.cost = pathStepCost(d);
  node.estimate = static_cast<uint16_t>(node.cost + nodeDistance(d, target_, targetPoint_));
  node.held = 0;
  if (thorough_) {
    // What the marks compare: near and far multiplexers by grid point, and in the complete
    // form every other input too.
    const bool pair = isPairInput(d);
    if (pair || complete_) node.held = heldBit(d, pair);
  }
  if (parent != nullptr) {
    node.parity ^= parent->parity;
    node.estimate = static_cast<uint16_t>(node.estimate + parent->cost);
    node.cost = static_cast<uint16_t>(node.cost + parent->cost);
    node.held |= parent->held;
  }
  ++count_;
  if (!d->hasFlags(kParityMark[0] | kParityMark[1])) visitedInputs().push_back(d);
  d->setFlags(kParityMark[node.parity]);
  if (thorough_) entries_[node.parity][d].push_back(&node);
  heap_.push(&node);
}

void PathSearch::attachPathChain(PathNode* n) {
  if (n == nullptr) return;
  attachPathChain(n->parent);
  if (!n->input->isDriven()) attach(tile_, n->input, n->output, record_);
}

void PathSearch::commitPath(PhOutput* out, PathNode* n) {
  attachPathChain(n);
  attach(tile_, target_, out, record_);
}

int PathSearch::run(PhOutput* source) {
  // The thorough form would walk the whole device for a target nothing can reach.
  if (large_ && !mayEnterTarget()) return 3;
  // The first ring: neither the node limit nor the marks are tested.
  const bool sourceListed = source->hasDestinationList();
  for (PhInput* d : source->destinations()) {
    if (isTargetReached(d, source, nullptr)) {
      commitPath(source, nullptr);
      return 0;
    }
    if (isUsablePathInput(d, source) && (d->driver() == source || d->partnerMuxAccepts(source)))
      addPathNode(source, d, nullptr);
  }
  if (!sourceListed) source->release(0);

  while (!heap_.empty()) {
    if (pops_++ % kAbortPollPops == 0 && checkAbort() != 0) return kStopped;
    PathNode* n = heap_.pop();
    PhOutput* out = n->input->owner()->outputAt(0);
    const bool listed = out->hasDestinationList();
    for (PhInput* d : out->destinations()) {
      if (isTargetReached(d, out, n)) {
        commitPath(out, n);
        return 0;
      }
      if (isOnPathChain(n, d)) continue;
      if (d->driver() != out && !d->partnerMuxAccepts(out)) continue;
      if (!isUsablePathInput(d, out)) continue;
      const uint8_t parity = (invertsFrom(d, out) ? 1 : 0) ^ n->parity;
      // The quick form takes one input multiplexer of a cell after another only from
      // different cells; which one came last depends on the order of the whole search, so
      // the thorough form leaves that out.
      const PhCoord& dc = *d->owner()->constCoord();
      if (!large_ && dc.isPfuMux() && count_ > 0) {
        const PhCoord& lc = *gNodes[count_ - 1].input->owner()->constCoord();
        if (lc.isPfuMux() && lc.point() == dc.point()) continue;
      }
      if (count_ >= limit_) {
        filled_ = true;
        continue;
      }
      if (isShutOut(n, d, parity)) continue;
      addPathNode(out, d, n);
    }
    if (!listed) out->release(0);
  }
  return 3;
}

}  // namespace

// ---- the open list ------------------------------------------------------------------------

PathNodeHeap::PathNodeHeap() : nodes_(new PathNode*[kInitialHeap]()), capacity_(kInitialHeap) {}

PathNodeHeap::~PathNodeHeap() { delete[] nodes_; }

void PathNodeHeap::push(PathNode* node) {
  if (size_ == capacity_) {
    const int grown = capacity_ + (capacity_ + 1) / 2;
    auto* larger = new PathNode*[grown]();
    std::copy(nodes_, nodes_ + size_, larger);
    delete[] nodes_;
    nodes_ = larger;
    capacity_ = grown;
  }
  nodes_[size_] = node;
  siftUp(size_++);
}

PathNode* PathNodeHeap::pop() {
  PathNode* root = nodes_[0];
  nodes_[0] = nodes_[--size_];
  nodes_[size_] = nullptr;
  siftDown();
  return root;
}

void PathNodeHeap::siftUp(int i) {
  while (i > 0) {
    const int q = (i - 1) / 2;
    if (nodes_[i]->estimate >= nodes_[q]->estimate) return;
    std::swap(nodes_[i], nodes_[q]);
    i = q;
  }
}

void PathNodeHeap::siftDown() {
  const int last = size_ - 1;
  int i = 0;
  int child = 1;
  while (child <= last) {
    if (child + 1 <= last && nodes_[child + 1]->estimate < nodes_[child]->estimate) ++child;
    if (nodes_[child]->estimate >= nodes_[i]->estimate) return;
    std::swap(nodes_[i], nodes_[child]);
    i = child;
    child = 2 * i + 1;
  }
}

// ---- estimates ----------------------------------------------------------------------------

int hopDistance(int a, int b) {
  const int m = Die::cellsPerSide() - 1;
  if (a == b) return 0;
  // The estimate always runs downward.
  if (b > a) {
    a = m - a;
    b = m - b;
  }
  if ((a + 4) / 4 == (b + 4) / 4) return 1;
  int best = INT_MAX;
  // Length 16 wires from the start of a's block.
  if ((b + 16) / 16 < (a + 16) / 16) {
    auto [n, p] = hopsToBlockStart(a);
    if (p >= m) {
      best = n + 1 + endHop(b);
    } else {
      best = n;
      while (p - 4 > b) {
        ++best;
        p -= 16;
      }
      if (p > b)
        ++best;
      else
        best += endHop(b);
    }
  }
  // Length 4 wires.
  {
    int c = 0, p = a;
    if (a % 4 != 0) {
      c = 1;
      p = a - a % 4;
    }
    bool abandoned = false;
    while (p - 1 > b) {
      if (best <= c) {
        abandoned = true;
        break;
      }
      ++c;
      p -= 4;
    }
    if (!abandoned) best = std::min(best, c);
  }
  if (best == 1) return 1;
  // A Chip Length wire from the end of a's block.
  {
    auto [n, p] = hopsToBlockEnd(a, m);
    while (p < m) {
      ++n;
      p += 16;
    }
    n += 1 + endHop(b);
    best = std::min(best, n);
  }
  // Length 16 wires again, down to b.
  {
    auto [n, p] = hopsToBlockStart(a);
    while (p - 1 > b) {
      ++n;
      p -= 16;
    }
    n += endHop(b);
    best = std::min(best, n);
  }
  // Length 4 wires from the aligned end of a's block.
  int c = 0, p = a;
  if ((a + 1) % 4 != 0) {
    p = (a / 4) * 4 + 3;
    if ((p + 1) % 16 == 4) p -= 4;
    if (p != a) c = 1;
  }
  ++p;
  while (p - 1 > b) {
    if (best <= c) return best;
    ++c;
    p -= 4;
  }
  return std::min(best, c);
}

Point pathTargetPoint(PhInput* target) {
  PhConn* owner = target->owner();
  const PhCoord& c = *owner->constCoord();
  Point p = c.gridPoint();
  if (c.isPfu()) {
    const int pin = owner->inputIndex(target);
    if (pin == 3) p.y = (p.y / 4) * 4 - 1;
    if (pin == 4) p.y = (p.y / 16 + 1) * 16;
  }
  return p;
}

int nodeDistance(PhInput* input, PhInput* target, const Point& targetPoint) {
  if (input == target) return 0;
  const Point p = input->owner()->constCoord()->gridPoint();
  const int d = hopDistance(p.x, targetPoint.x) + hopDistance(p.y, targetPoint.y);
  return d == 0 ? 1 : d;
}

PathSearchStats lastPathSearchStats() { return gLastStats; }

PathSearchTotals pathSearchTotals() { return gTotals; }

void resetPathSearch() {
  gLastStats = PathSearchStats();
  gTotals = PathSearchTotals();
}

// ---- the search and the reroute -------------------------------------------------------

int thoroughNodeLimit() {
  const int n = Die::cellsPerSide();
  return std::max(kPathNodeLimit, n * n * kThoroughNodesPerCell);
}

namespace {

int searchInForms(HighTile* tile, PhOutput* source, PhInput* target, uint8_t required,
                  bool record) {
  unsigned pops = 0;
  long earlier = 0;   // the nodes of the forms that ran before the complete one
  {
    PathSearch quick(tile, target, required, record, PathSearch::kQuick, pops);
    const int status = quick.run(source);
    if (status == 0) {
      ++gTotals.byQuick;
      return 0;
    }
    if (status == kStopped) return kStopped;
    earlier += quick.nodeCount();
  }
  // A larger table first: where only the quick table was too small, that takes about as
  // many nodes as the path needs. Only when it runs out of candidates do the marks get the
  // blame, and the thorough marks, which cost more nodes, get their turn.
  {
    PathSearch large(tile, target, required, record, PathSearch::kLarge, pops);
    const int status = large.run(source);
    if (status == 0) {
      ++gTotals.byLarge;
      return 0;
    }
    if (status == kStopped) return kStopped;
    if (large.filledTable()) return 3;
    earlier += large.nodeCount();
  }
  {
    PathSearch thorough(tile, target, required, record, PathSearch::kThorough, pops);
    const int status = thorough.run(source);
    if (status == 0) {
      ++gTotals.byThorough;
      return 0;
    }
    if (status == kStopped) return kStopped;
    if (thorough.filledTable()) return 3;
    earlier += thorough.nodeCount();
  }
  PathSearch complete(tile, target, required, record, PathSearch::kComplete, pops,
                      std::max(long{kCompleteNodeFloor}, long{kCompleteBudgetFactor} * earlier));
  const int status = complete.run(source);
  if (status != 0) return status;
  ++gTotals.byComplete;
  return 0;
}

}  // namespace

int findPath(HighTile* tile, PhOutput* source, PhInput* target, uint8_t required, bool record) {
  const auto start = std::chrono::steady_clock::now();
  const int status = searchInForms(tile, source, target, required, record);
  gLastStats.stopped = status == kStopped;
  ++gTotals.searches;
  if (status == kStopped)
    ++gTotals.stopped;
  else if (status != 0)
    ++gTotals.failed;
  gTotals.micros +=
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return status;
}

namespace {

// The clock or clear line that drives the pin together with other pins, when every pin on
// it has the other parity than the one required: the line's output; else null. The pins
// take their parity from the line, so only a new route into the line can change them, and
// it changes them all at once.
PhOutput* sharedLineToTurn(PhInput* sink, uint8_t required) {
  PhOutput* line = sink->driver();
  if (line == nullptr || line->useCount() < 2) return nullptr;
  const PhCoord& c = *line->owner()->constCoord();
  if (!(c.isRouteMux() || c.isEdgeMux()) || !isClockOrClear(c.direction())) return nullptr;
  for (PhInput* pin : line->destinations())
    if (pin->driver() == line && (pin->isInverted() ? 1 : 0) == required) return nullptr;
  return line;
}

bool rerouteEnd(HighTile* tile, PhOutput* source, PhInput* sink, bool record, uint8_t required,
                bool mayTurnLine) {
  if (sink->hasTag()) return false;
  if (mayTurnLine) {
    if (PhOutput* line = sharedLineToTurn(sink, required)) {
      PhInput* in = nullptr;
      if (!line->owner()->peekInput(in, 0) || in == nullptr || !in->isDriven()) return false;
      return rerouteEnd(tile, source, in, record, in->isInverted() ? 0 : 1, false);
    }
  }
  // The end of the old route, at most three hops, while it drives nothing else.
  std::vector<std::pair<PhInput*, PhOutput*>> removed;
  PhInput* cur = sink;
  while (cur != nullptr && cur->isDriven() && !cur->hasTag() && removed.size() < 3) {
    PhOutput* drv = cur->driver();
    detach(tile, cur, drv, record);
    removed.emplace_back(cur, drv);
    if (drv->useCount() > 0 || !drv->owner()->isOnMux() || drv == source) break;
    PhInput* next = nullptr;
    drv->owner()->peekInput(next, 0);
    cur = next;
  }
  if (findPath(tile, source, sink, required, record) != 0) {
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
      attach(tile, it->first, it->second, record);
    return false;
  }
  // What is left of the old route behind the removed hops now drives nothing.
  while (cur != nullptr && cur->owner()->isOnMux()) {
    PhOutput* out = nullptr;
    if (cur->owner()->peekOutput(out, 0) && out != nullptr && out->useCount() > 0) break;
    if (!cur->isDriven() || cur->hasTag()) break;
    PhOutput* drv = cur->driver();
    detach(tile, cur, drv, record);
    PhInput* next = nullptr;
    drv->owner()->peekInput(next, 0);
    cur = next;
  }
  return true;
}

}  // namespace

bool phaseAwareRoute(HighTile* tile, PhOutput* source, PhInput* sink, bool record,
                     uint8_t required) {
  gLastStats.stopped = false;
  return rerouteEnd(tile, source, sink, record, required, true);
}

bool routeWithPhase(PhOutput* source, PhInput* sink, bool record) {
  return phaseAwareRoute(source->owner()->siteTile()->top(), source, sink, record, 0);
}

}  // namespace tw
