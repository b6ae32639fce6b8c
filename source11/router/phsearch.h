#pragma once
// The phase-aware path search: a best-first search over the device's connection graph from
// one driving output to one target input that carries the inversion parity of every partial
// path and accepts the target only with the required parity; and the reroute of a routed
// connection through it.
//
// One search at a time: the nodes live in one table of kPathNodeLimit entries shared by
// every search. Search marks are the input flag values 2 (entered with parity 0) and 4
// (parity 1); none is left set when a search returns. Where that quick search finds
// nothing, a thorough one follows, whose node table grows with the die (up to
// kThoroughNodesPerCell nodes per cell) and whose marks never shut out a chain that the
// near/far rule lets through; where that finds nothing either, the complete one, whose marks
// shut out a chain only for an earlier chain into the same input with the same parity that
// holds nothing this one leaves free: it reaches every input with every parity that a chain
// never entering what it holds can reach, as far as its table and its budget allow (a few
// times the nodes the earlier forms made, and never fewer than the quick form's table holds,
// so that a search that fails in a crowded region ends in a small fraction of a second while
// the paths that need many more chains than the earlier forms made are still found). Every
// form polls the user's Stop.

#include <cstdint>

#include "foundation/box.h"

namespace tw {

class HighTile;
class PhInput;
class PhOutput;

constexpr int kPathNodeLimit = 45000;
constexpr int kThoroughNodesPerCell = 32;
// The complete search makes at most this many times the nodes that the earlier forms made for
// the same search, or kCompleteNodeFloor where that is more (and never more than its table
// holds). The earlier forms can give up after a few hundred nodes where the complete one
// needs thousands, or tens of thousands, to find the way; the floor keeps those paths while
// a search that fails still ends in a small fraction of a second.
constexpr int kCompleteBudgetFactor = 4;
constexpr int kCompleteNodeFloor = kPathNodeLimit;
// The thorough search's node limit on the current die: never below the quick one's.
int thoroughNodeLimit();

struct PathNode {
  PhOutput* output;   // the output the input is entered from
  PhInput* input;     // the input entered
  PathNode* parent;   // null in the first ring, where output is the source
  uint16_t cost;      // the parent's cost plus the step cost; 16-bit sums wrap
  uint8_t parity;     // inversions along the path, the hop into input included
  uint16_t estimate;  // cost plus the distance estimate to the target
  uint64_t held;      // the larger forms: a signature of what the chain holds, a bit per item
};

// The open list: a binary min-heap on the estimate (unsigned 16-bit), with room for 1000
// pointers at first; a full array grows by half plus one. Nodes with equal estimates are
// never swapped.
class PathNodeHeap {
public:
  PathNodeHeap();
  ~PathNodeHeap();
  PathNodeHeap(const PathNodeHeap&) = delete;
  PathNodeHeap& operator=(const PathNodeHeap&) = delete;

  void push(PathNode* node);
  // The cheapest node; the heap must not be empty.
  PathNode* pop();
  bool empty() const { return size_ == 0; }
  int size() const { return size_; }
  int capacity() const { return capacity_; }

private:
  void siftUp(int i);
  void siftDown();

  PathNode** nodes_;
  int size_ = 0;
  int capacity_;
};

// What the last search did, for tests and the benchmark.
struct PathSearchStats {
  int nodes = 0;          // nodes the quick search created
  int thoroughNodes = 0;  // nodes the larger searches created; 0 when none ran
  int heapCapacity = 0;   // the heap's capacity when the last search ended
  bool stopped = false;   // the user's Stop ended it
};
PathSearchStats lastPathSearchStats();
// What every search since the last reset did, for the benchmark: how many ran, by the form
// that ended them, the nodes of each form and the time they took.
struct PathSearchTotals {
  long searches = 0;
  long byQuick = 0;     // found by the quick search
  long byLarge = 0;     // found by the search with the larger table
  long byThorough = 0;  // found by the thorough search
  long byComplete = 0;  // found by the complete search
  long failed = 0;      // no path
  long stopped = 0;     // ended by the user's Stop
  long quickNodes = 0;
  long largeNodes = 0;
  long thoroughNodes = 0;
  long completeNodes = 0;
  double micros = 0.0;
};
PathSearchTotals pathSearchTotals();
// Forgets the last search's figures and the totals.
void resetPathSearch();

// Searches a path from the source to the target whose parity is `required` (0 or 1) and
// attaches it: through the tile's layout with undo records when `record` is set, else
// through the inputs themselves. 0 when a path was found and attached; 3 when none was; 4
// when the user's Stop (the abort check answering 1 or 2) ended the search (nothing attached
// in either case). The quick search's path where it finds one; else the first of the larger
// searches that finds one.
int findPath(HighTile* tile, PhOutput* source, PhInput* target, uint8_t required, bool record);
// Removes the last hops of the routed connection (up to three, while they drive nothing
// else), searches a path of the required parity, and on success clears what is left
// dangling of the old route; on failure the removed hops go back. True when rerouted. A
// walk ends at an undriven input. A pin on a clock or clear line that drives other pins
// too, all of them with the wrong parity, has the line's own route replaced instead (once
// for all of them). After a false answer, lastPathSearchStats().stopped tells whether the
// user's Stop ended the search.
bool phaseAwareRoute(HighTile* tile, PhOutput* source, PhInput* sink, bool record,
                     uint8_t required);
// phaseAwareRoute on the source's top tile with an even number of inverting hops.
bool routeWithPhase(PhOutput* source, PhInput* sink, bool record);

// The estimate of wire hops from coordinate a to b on one axis of the current die.
int hopDistance(int a, int b);
// The point the search aims at: the target owner's grid point, moved for a cell's clock
// (down to the row below its 4-cell block) and clear (up to the next 16-cell block).
Point pathTargetPoint(PhInput* target);
// 0 at the target; else the hop estimates on both axes, at least 1.
int nodeDistance(PhInput* input, PhInput* target, const Point& targetPoint);

}  // namespace tw
