// Chains: runs of single-cell items where each drives a net whose only unplaced single-cell
// load is the next one, which has no other driving item (shift registers, carries, counter
// stages). The initial phase places what remains chain by chain, deepest first, growing each
// chain next to its placed part, and keeps the dense head of the chain as one group.
//
// Scratch values: chainMark (0 outside the range studied, 1 candidate, 2 visited) and
// packKey (the chain depth while chains are built, the position key while a range shifts).

#include <cstdlib>

#include "foundation/util.h"
#include "placer/pclustbx.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// Stands for "this direction cannot be used". Since bestDirection takes strictly smaller costs,
// five failed directions leave this value with direction 0, which fitChain recognises as a
// failure.
constexpr double kNoCost = 1.0e30;

// The core item of the net's source terminal.
Placeable* driverOf(const PlacementNet* net) {
  PlacerTerminal* source = net->source();
  return source != nullptr ? source->coreItem() : nullptr;
}

// Calls visit (load) for every load with a core item of every net that the item drives;
// stops when visit answers false.
template <class Visit>
void forEachNetLoad(const Placeable* item, Visit visit) {
  if (item->users == nullptr) return;
  for (Thing* n : *item->users) {
    auto* net = static_cast<PlacementNet*>(n);
    // Nets on which the item is itself a load are passed over, so a walk goes from driver to load.
    if (driverOf(net) != item) continue;
    for (int k = net->firstSinkIndex(); k < net->memberCount(); ++k) {
      Placeable* load = net->member(k)->coreItem();
      if (load != nullptr && !visit(load)) return;
    }
  }
}

// Directions come in pairs, 1 with 2 (y) and 3 with 4 (x), and 0 stays put; shiftRangeBack undoes
// a shift by moving in the paired direction.
int opposite(int direction) {
  switch (direction) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: fatalError("pchain", 626);
  }
}

Point moveBy(const Point& p, int direction, int offset) {
  switch (direction) {
    case 0: return p;
    case 1: return Point(p.x, p.y + offset);
    case 2: return Point(p.x, p.y - offset);
    case 3: return Point(p.x + offset, p.y);
    case 4: return Point(p.x - offset, p.y);
    default: fatalError("pchain", 733);
  }
}

long long areaOf(const Box& box) {
  if (box.empty) return 0;
  // Both box ends are inclusive, hence the + 1: columns 2 to 4 are 3 wide. The cast comes first so
  // that the product is computed in 64 bits.
  return static_cast<long long>(box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1);
}

}  // namespace

// The coordinate measured along the direction, larger meaning further ahead. It serves as the sort
// key of positions and, through its absolute value, as an item's size in that direction: an extent
// of (2, 3) gives -3 for direction 2, so a shift by 3 rows.
int directionStep(const Point& p, int direction) {
  switch (direction) {
    case 0: return 0;
    case 1: return p.y;
    case 2: return -p.y;
    case 3: return p.x;
    case 4: return -p.x;
    default: fatalError("pchain", 694);
  }
}

// ---- building chains ------------------------------------------------------------------------

template <class Visit>
void ClusterBox::forEachLoad(const Placeable* item, Visit visit) {
  if (model.referenceMode) {
    forEachNetLoad(item, visit);
    return;
  }
  // The first request for an item appends its loads to the shared list and records where they
  // start and how many they are; later requests replay that span in the same order, repeated loads
  // included.
  auto [it, added] = loadSpans_.try_emplace(item, LoadSpan{static_cast<int>(loads_.size()), 0});
  if (added) {
    forEachNetLoad(item, [&](Placeable* load) {
      loads_.push_back(load);
      return true;
    });
    it->second.count = static_cast<int>(loads_.size()) - it->second.first;
  }
  // The span is copied and the list read by index because visit may come back here for another
  // item (computeChainDepth does), which can reallocate loads_ and rehash loadSpans_.
  const LoadSpan span = it->second;
  for (int k = 0; k < span.count; ++k)
    if (!visit(loads_[static_cast<std::size_t>(span.first + k)])) return;
}

Position* ClusterBox::fixedNeighbour(const Placeable* item) {
  if (model.referenceMode) return firstFixedNeighbour(item);
  // A null answer is stored as well, so an item without a fixed neighbour is searched once.
  auto [it, added] = fixedNeighbours_.try_emplace(item, nullptr);
  if (added) it->second = firstFixedNeighbour(item);
  return it->second;
}

// Leaves the range sorted with the deepest chain head first and every item in it marked 2. Items
// outside it get mark 0, so neither the depth recursion nor a chain walk enters them.
void ClusterBox::buildChains(int first, int last) {
  for (int i = 0; i < model.items.count(); ++i) {
    Placeable* item = model.item(i);
    item->chainMark = i >= first && i <= last ? 1 : 0;
    item->packKey = 0;
  }
  // The test skips items whose depth was already found by recursion from an earlier one.
  for (int i = first; i <= last; ++i)
    if (model.item(i)->chainMark == 1) computeChainDepth(model.item(i));
  sortByKeyDescending<Placeable>(model.items, first, last);
}

// The depth is one more than that of the only distinct unplaced load, and 0 with no such load or
// with several. For A driving B driving C it gives C 0, B 1 and A 2.
void ClusterBox::computeChainDepth(Placeable* item) {
  // Marked before the loads are visited so that a loop ends: if A and B drive each other, B reads
  // A's provisional 0 and gets 1, then A gets 2.
  item->chainMark = 2;
  item->packKey = 0;
  Placeable* successor = nullptr;
  bool forks = false;
  forEachLoad(item, [&](Placeable* load) {
    if (load->placed) return true;
    if (load->chainMark == 1) computeChainDepth(load);
    if (successor == nullptr) {
      successor = load;
    } else if (load != successor) {
      forks = true;
      return false;
    }
    return true;
  });
  item->packKey = forks || successor == nullptr ? 0 : successor->packKey + 1;
}

// Tells whether the item may continue a chain. The mark must still be 1, so visited items and
// those outside the range fail. A single-cell item must also have at most one distinct driver
// besides itself over all its nets; a larger one needs the mark alone.
bool ClusterBox::isChainable(const Placeable* item) const {
  if (item->chainMark != 1) return false;
  if (item->cellCount() != 1) return true;
  if (item->users == nullptr) return true;
  const Placeable* driver = nullptr;
  for (Thing* n : *item->users) {
    Placeable* d = driverOf(static_cast<PlacementNet*>(n));
    if (d == nullptr || d == item) continue;
    if (driver == nullptr) driver = d;
    else if (d != driver) return false;
  }
  return true;
}

// Any single-cell load other than the successor ends the chain, whether it is met before or after
// it, while larger loads that were not chosen do not. With single-cell loads B and C the answer is
// null; with a chainable B followed by a four-cell M it is B.
Placeable* ClusterBox::nextInChain(Placeable* item) {
  // A visited item is no longer chainable, which keeps a walk around a loop finite.
  item->chainMark = 2;
  Placeable* successor = nullptr;
  bool ended = false;
  forEachLoad(item, [&](Placeable* load) {
    if (successor == nullptr) {
      if (isChainable(load)) {
        successor = load;
      } else if (load->cellCount() == 1) {
        ended = true;
        return false;
      }
    } else if (load != successor && load->cellCount() == 1) {
      ended = true;
      return false;
    }
    return true;
  });
  return ended ? nullptr : successor;
}

int ClusterBox::chainLength(int first, int last) {
  buildChains(first, last);
  // buildChains leaves the range at 2, and a walk continues only to items at 1, so the marks are
  // renewed first.
  markRange(first, last, 1);
  int length = 0;
  for (Placeable* item = model.item(first); item != nullptr; item = nextInChain(item)) ++length;
  return length;
}

// Uses up the marks of the links it passes; a caller that wants to walk the same chain again has
// to renew them.
Position* ClusterBox::chainFixedNeighbour(Placeable* item) {
  for (Placeable* link = item; link != nullptr; link = nextInChain(link))
    if (Position* fixed = fixedNeighbour(link)) return fixed;
  return nullptr;
}

// ---- selection ------------------------------------------------------------------------------

bool ClusterBox::selectChain(int& first, int& last, Position*& anchor) {
  anchor = nullptr;
  const int n = model.items.count();
  first = placedToFront();
  if (first >= n) return false;
  buildChains(first, n - 1);
  // After the sort this is the deepest head, kept unless a chain with a fixed neighbour turns up
  // below.
  Placeable* head = model.item(first);
  if (fixedCount >= 1) {
    markRange(first, n - 1, 1);
    for (int i = first; i < n; ++i) {
      Placeable* start = model.item(i);
      // Already passed as a link of an earlier chain that had no fixed neighbour.
      if (start->chainMark != 1) continue;
      if (Position* fixed = chainFixedNeighbour(start)) {
        anchor = fixed;
        head = start;
        break;
      }
    }
  }
  // The search above has used up marks, so the chosen chain needs them renewed to be walked from
  // its head.
  markRange(first, n - 1, 1);
  // Starts as an empty range; each link is swapped to its end, so first..last finally holds the
  // chain in order.
  last = first - 1;
  for (Placeable* link = head; link != nullptr; link = nextInChain(link)) {
    int at = last + 1;
    if (model.referenceMode) {
      at = model.indexOfItem(link);
    } else {
      // The links lie after the chain's part gathered so far; each item is there once.
      while (at < n && model.item(at) != link) ++at;
      if (at >= n) at = model.indexOfItem(link);
    }
    model.items.swap(at, last + 1);
    ++last;
  }
  return true;
}

// ---- fit ------------------------------------------------------------------------------------

bool ClusterBox::fitChain(int first, int last, const Position* anchor) {
  int j = mostConnected(first, last, anchor);
  model.items.swap(first, j);
  Placeable* head = model.item(first);
  if (!fitInClusterBox(head, -1, -1, anchor)) {
    model.setFirstUnpackedItem(head);
    return false;
  }
  // The range before i is re-sorted by every shift: the previous item is kept apart.
  Placeable* previous = head;
  for (int i = first + 1; i <= last; ++i) {
    j = mostConnected(i, last, previous);
    model.items.swap(i, j);
    Placeable* item = model.item(i);
    int direction = 0;
    const double cost = bestDirection(first, i, anchor, direction);
    const int offset = std::abs(directionStep(item->extent(), direction));
    // The trials in bestDirection were all undone, so the winning shift and fit are now carried
    // out for good.
    if (nearlyEqual(cost, kNoCost) || !shiftRange(first, i - 1, direction, offset) ||
        !fitInClusterBox(item, first, i - 1, anchor)) {
      model.setFirstUnpackedItem(item);
      return false;
    }
    previous = item;
  }
  return true;
}

// On equal costs the lower number wins, so staying put is preferred to any shift.
double ClusterBox::bestDirection(int first, int i, const Position* anchor, int& direction) {
  double best = kNoCost;
  direction = 0;
  for (int d = 0; d <= 4; ++d) {
    const double cost = evalDirection(first, i, anchor, d);
    if (cost < best) {
      best = cost;
      direction = d;
    }
  }
  return best;
}

// Prices one direction by really shifting and fitting, then undoing both. The wiring cost is
// multiplied by bounding area over occupied cells, so loose shapes cost more: 4 cells filling a 2
// by 2 box keep their cost, 3 cells in it pay 4/3.
double ClusterBox::evalDirection(int first, int i, const Position* anchor, int direction) {
  Placeable* item = model.item(i);
  const int offset = std::abs(directionStep(item->extent(), direction));
  // Nothing to undo here: a failed shiftRange has already put the range back.
  if (!shiftRange(first, i - 1, direction, offset)) return kNoCost;
  double cost = kNoCost;
  if (fitInClusterBox(item, first, i - 1, anchor)) {
    cost = model.cost->rangeCost(first, i);
    Box box;
    long long cells = 0;
    for (int k = first; k <= i; ++k) {
      box.unite(model.item(k)->boundingBox());
      cells += model.item(k)->cellCount();
    }
    // An anchor outside the grid is left out, since it would stretch the box over cells that no
    // item can use.
    if (anchor != nullptr && anchor->x >= 0 && anchor->x < model.width && anchor->y >= 0 &&
        anchor->y < model.height) {
      const Box anchorBox = anchor->boundingBox();
      box.unite(anchorBox);
      cells += areaOf(anchorBox);
    }
    if (cells > 0) cost = cost * static_cast<double>(areaOf(box)) / static_cast<double>(cells);
    model.takeOutItem(item);
  }
  shiftRangeBack(first, i - 1, direction, offset);
  return cost;
}

// ---- shifting the placed part -----------------------------------------------------------------

void ClusterBox::setDirectionKeys(int from, int to, int direction) {
  for (int k = from; k <= to; ++k) {
    Placeable* item = model.item(k);
    item->packKey = directionStep(item->position(), direction);
  }
  sortByKeyDescending<Placeable>(model.items, from, to);
}

bool ClusterBox::moveItemBy(Placeable* item, int direction, int offset) {
  const Point old = item->position();
  const Point target = moveBy(old, direction, offset);
  // Taken out before the test, because a short move can overlap the item's own cells.
  model.takeOutItem(item);
  if (model.fits(item, target)) {
    model.putItem(item, target);
    return true;
  }
  model.putItem(item, old);
  return false;
}

bool ClusterBox::shiftRange(int from, int to, int direction, int offset) {
  if (direction == 0) return true;
  setDirectionKeys(from, to, direction);
  for (int k = from; k <= to; ++k)
    if (!moveItemBy(model.item(k), direction, offset)) {
      // Item k is back in its old place already; only those before it have moved.
      shiftRangeBack(from, k - 1, direction, offset);
      return false;
    }
  return true;
}

void ClusterBox::shiftRangeBack(int from, int to, int direction, int offset) {
  const int back = opposite(direction);
  if (back == 0 || from > to) return;
  // Sorted anew, because on the way back the former last items must go first.
  setDirectionKeys(from, to, back);
  for (int k = from; k <= to; ++k)
    if (!moveItemBy(model.item(k), back, offset)) fatalError("pchain", 636);
}

// ---- commit ---------------------------------------------------------------------------------

bool ClusterBox::commitChain(int first, int last) {
  int end = last;
  while (end > first) {
    Box box;
    long long cells = 0;
    for (int k = first; k <= end; ++k) {
      box.unite(model.item(k)->boundingBox());
      cells += model.item(k)->cellCount();
    }
    const long long area = areaOf(box);
    const double density = area == 0 ? 0.0 : static_cast<double>(cells) / static_cast<double>(area);
    if (cells >= 3 && density >= 0.9) break;
    --end;
  }
  auto* group = new PlacementGroup(end - first + 1);
  for (int k = first; k <= end; ++k) {
    group->addMember(model.item(k));
    model.item(k)->group = group;
  }
  model.groups->add(group);
  // The whole tail is lifted before any of it is fitted again, so its old cells are open to all of
  // it.
  for (int k = end + 1; k <= last; ++k) model.takeOutItem(model.item(k));
  for (int k = end + 1; k <= last; ++k) {
    Placeable* item = model.item(k);
    if (!fitInClusterBox(item, -1, -1, nullptr)) {
      model.items.swap(k, first);
      model.setFirstUnpackedItem(item);
      return false;
    }
    addItemGroup(model, item);
  }
  return true;
}

}  // namespace tw
