// Clock and clear clusters of the initial phase: the unplaced loads of one clock or clear
// net stacked in one column, the net's source cell first on a row that the distribution
// favours. A clock source sits on a row divisible by 4 with its loads above it; a clear
// source's top edge ends on a multiple of 16 with its loads below it.

#include "design/contype.h"
#include "foundation/util.h"
#include "placer/pclustbx.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/pregclus.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// The price of a column that does not take the whole remaining range.
constexpr double kNoCost = 1.0e30;
// A clear source is raised by this many rows when its loads do not all fit below it.
constexpr int kClearStep = 16;

}  // namespace

// Picks the non-global net of the wanted class with the most unplaced core terminals, the earlier
// net on a tie, and gathers their items into first..last. Terminals are counted, so an item with
// two pins on the net counts twice.
bool ClusterBox::selectClockClear(int kind, int& first, int& last, PlacementNet*& clusterNet,
                                  Position*& anchor) {
  anchor = nullptr;
  clusterNet = nullptr;
  const int placedCount = placedToFront();
  first = placedCount;
  last = placedCount - 1;
  if (model.items.count() <= placedCount) return false;
  int netClassOfKind = kClockNet;
  if (kind == kClusterClear) netClassOfKind = kClearNet;
  else if (kind != kClusterClock) fatalError("pclkclr", 67);
  int best = 0;
  for (Thing* t : *model.nets) {
    auto* net = static_cast<PlacementNet*>(t);
    if (net->netClass() != netClassOfKind || net->isGlobal()) continue;
    int count = 0;
    for (int k = 0; k < net->memberCount(); ++k)
      if (!net->member(k)->isPlaced() && net->member(k)->coreItem() != nullptr) ++count;
    if (count > best) {
      best = count;
      clusterNet = net;
    }
  }
  if (clusterNet == nullptr) return false;
  for (int k = 0; k < clusterNet->memberCount(); ++k) {
    PlacerTerminal* terminal = clusterNet->member(k);
    if (terminal->isPlaced() || terminal->coreItem() == nullptr) continue;
    const int i = model.indexOfItem(terminal->coreItem());
    // An index up to last means the item is gathered already. With first at 5 and two pins on the
    // item at 9, the first pin swaps it to 5 and the second finds it there and skips it.
    if (i > last) model.items.swap(++last, i);
  }
  if (fixedCount >= 1)
    for (int i = first; i <= last && anchor == nullptr; ++i)
      anchor = firstFixedNeighbour(model.item(i));
  return true;
}

// Records each item's pin offset on the net and looks for one column shared by all placed
// terminals. c0 stays -1 when none is placed, and goes back to -1 when placed terminals lie in
// different columns, say 4 and 7, or when one item has pins on the net at different x offsets.
bool ClusterBox::alignToNet(PlacementNet* net, int& c0) {
  c0 = -1;
  for (int k = 0; k < net->memberCount(); ++k) {
    PlacerTerminal* terminal = net->member(k);
    Placeable* item = terminal->coreItem();
    if (item == nullptr) continue;
    item->alignOffset = terminal->pinOffset();
    if (terminal->isPlaced()) c0 = terminal->x();
  }
  bool conflict = false;
  for (int k = 0; k < net->memberCount(); ++k) {
    PlacerTerminal* terminal = net->member(k);
    Placeable* item = terminal->coreItem();
    if (item == nullptr) continue;
    if (item->alignOffset.x != terminal->pinOffset().x) conflict = true;
    if (terminal->isPlaced() && terminal->x() != c0) conflict = true;
  }
  if (conflict) c0 = -1;
  return conflict;
}

void ClusterBox::alignSource(Placeable* item, int kind) {
  switch (kind) {
    case kClusterClock:
      item->setAlignmentY(3, 0);
      return;
    case kClusterClear: {
      const int h = item->extent().y;
      // Makes the row plus the height a multiple of 16: height 5 gives 11, and 11 + 5 = 16. The
      // outer remainder turns 16 into 0 for heights that are multiples of 16.
      item->setAlignmentY(15, (16 - h % 16) % 16);
      return;
    }
    default:
      fatalError("pclkclr", 539);
  }
}

// Answers the index of the first item left over: those before it are placed, and to + 1 means that
// all fitted. The first misfit ends the column, even if a less connected item would still fit.
int ClusterBox::stackLoads(int from, int to, const Position* anchor, int c, int lowRow,
                           int highRow) {
  int i = from;
  while (i <= to) {
    const int j = mostConnected(i, to, anchor);
    if (!fitInColumn(model.item(j), c, lowRow, highRow)) break;
    model.items.swap(i, j);
    ++i;
  }
  return i;
}

// Places the source if needed, then stacks loads on the side its kind demands. The answer is the
// first index not placed, so from means that nothing was.
int ClusterBox::placeNetColumn(int kind, int from, int to, PlacementNet* net,
                               const Position* anchor, int c) {
  int lowRow = 0;
  int highRow = model.height - 1;
  int i = from;
  bool sourcePlacedHere = false;
  PlacerTerminal* sourceTerminal = net->source();
  Placeable* source = sourceTerminal != nullptr ? sourceTerminal->coreItem() : nullptr;
  if (source != nullptr) {
    if (!source->placed) {
      alignSource(source, kind);
      // Puts the pin, not the item's corner, in the column: for c = 10 and a pin offset of 1 the
      // item goes to x = 9.
      const int x = c - source->alignOffset.x;
      for (int y = 0; y <= highRow && !source->placed; ++y)
        if (model.fits(source, Point(x, y))) model.putItem(source, Point(x, y));
      if (!source->placed) return from;
      sourcePlacedHere = true;
      // Relies on an unplaced source standing at from; the loads then start right after it.
      i = from + 1;
    }
    if (kind == kClusterClock) lowRow = source->y + 1;
    else highRow = source->y - 1;
  }
  if (i > to) return i;
  i = stackLoads(i, to, anchor, c, lowRow, highRow);
  // Only a clear source placed by this call may be raised; one that was placed before stays where
  // it is.
  if (kind != kClusterClear || i > to || !sourcePlacedHere) return i;
  // Every raised attempt replaces the one before, a complete one included: the last stands.
  const int x = c - source->alignOffset.x;
  for (int r = source->y + kClearStep; r < model.height; r += kClearStep) {
    for (int k = from; k < i; ++k) model.takeOutItem(model.item(k));
    // Scans down from r, so the source gets the highest row that fits at or below it, leaving more
    // room for loads underneath.
    for (int y = r; y >= lowRow && !source->placed; --y)
      if (model.fits(source, Point(x, y))) model.putItem(source, Point(x, y));
    i = source->placed ? stackLoads(from + 1, to, anchor, c, lowRow, source->y - 1) : from;
  }
  return i;
}

// A full trial of one column, taken back after pricing. The index it reached is still answered, so
// that incomplete columns can be told apart.
int ClusterBox::tryNetColumn(int kind, int from, int to, PlacementNet* net,
                             const Position* anchor, int c, double& cost) {
  const int end = placeNetColumn(kind, from, to, net, anchor, c);
  cost = end <= to ? kNoCost : model.cost->rangeCost(from, to);
  unplaceRange(model, from, end);
  return end;
}

int ClusterBox::chooseNetColumn(int kind, int from, int to, PlacementNet* net,
                                const Position* anchor, int c0) {
  return chooseStackColumn(from, to, c0, model.width, [&](int c, double& cost) {
    return tryNetColumn(kind, from, to, net, anchor, c, cost);
  });
}

bool ClusterBox::fitClockClear(int kind, int first, int last, PlacementNet* clusterNet,
                               const Position* anchor) {
  int c0 = -1;
  // A conflict needs no handling of its own: it leaves c0 at -1, the same as a net without placed
  // terminals.
  alignToNet(clusterNet, c0);
  // Each round fills one column and the next goes on with what is left. From the second column on
  // the source is already placed, and its row still bounds the loads there.
  for (int i = first; i <= last;) {
    const int c = chooseNetColumn(kind, i, last, clusterNet, anchor, c0);
    const int n = c == -1 ? i : placeNetColumn(kind, i, last, clusterNet, anchor, c);
    // No progress in any column; going on would repeat the same round forever.
    if (n == i) {
      model.setFirstUnpackedItem(model.item(i));
      return false;
    }
    i = n;
  }
  return true;
}

bool ClusterBox::commitClockClear(int first, int last, PlacementNet* clusterNet) {
  PlacementGroup* group = groupRange(model, first, last, false);
  for (int k = 0; k < clusterNet->memberCount(); ++k)
    if (clusterNet->member(k)->isFixed()) group->fixed = true;
  return true;
}

}  // namespace tw
