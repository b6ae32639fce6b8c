#pragma once
// The maze search of the router: making, removing, checking and timing the physical route
// of one connection from its source output to its sink input in a layout's device model.
//
// Routing keeps what already exists of the route next to the sink, starts from every
// output of the net's routed tree, and otherwise searches breadth first over the routing
// multiplexers through the one RouteQueue, inside the connection's boxes. Every input the
// search reaches records the output it came from (PhInput::setPropagationMark); committing
// walks those marks back from the target. Every connection made or removed is an undoable
// edit of the layout.

#include <cstdint>
#include <vector>

#include "device/phconn.h"

namespace tw {

class Net;
class PhInput;
class PhOutput;
class RouteOptions;
struct RiseFallPair;

// The result of every routing action and of the search (combined by taking the largest).
enum RouteStatus : int {
  kRouteDone = 0,       // routed, or nothing of it could be removed; also no physical pin
  kRouteSkipped = 1,    // deferred, or route-at-top outside a top block
  kRouteNothing = 2,    // no physical source
  kRouteFailed = 3,     // not routed, failed, or unrouted
  kRouteStopped = 4,    // the user stopped the search
  kRouteBlocked = 5,    // the sink is driven by something other than the source
};

// The routing modes.
enum RouteMode : int {
  kModeRoute = 0,
  kModeUnroute = 1,
  kModeCheck = 2,
  kModeRemoveWrong = 3,   // remove wrong partial routes
  kModeTime = 4,          // check, and time the routed path
};

// The work queue of the breadth-first search: a ring of outputs of at most kCapacity
// entries, filled and emptied in first-in first-out order, and the search's context. One
// search at a time: the program routes one connection at a time.
class RouteQueue {
public:
  static constexpr int kCapacity = 80000;
  static constexpr uint32_t kRingSlots = 1u << 17;
  static_assert(kRingSlots > kCapacity);

  RouteQueue();

  // Empties the ring, clears the full and reported flags and records the source of the
  // search that starts.
  void reset(PhOutput* source);
  // Queues the output. A full ring drops it: the push that finds it full sets the full
  // flag; the next one reports once (INFO 49546, the layout's name as context). A null
  // entry keeps a place in the order for an output whose expansion could change nothing.
  void push(PhOutput* output) {
    if (tail_ - head_ == static_cast<uint32_t>(kCapacity)) {
      pushToFullRing(output);
      return;
    }
    ring_[tail_++ & kRingMask] = output;
  }
  bool isEmpty() const { return head_ == tail_; }
  // The oldest entry, null when empty (or when the entry is null).
  PhOutput* pop() {
    if (isEmpty()) return nullptr;
    return ring_[head_++ & kRingMask];
  }
  // The entry k places after the oldest (0 the oldest), null when fewer are queued.
  PhOutput* peek(int k) const {
    if (static_cast<uint32_t>(k) >= tail_ - head_) return nullptr;
    return ring_[(head_ + static_cast<uint32_t>(k)) & kRingMask];
  }
  // Empties the ring.
  void clear() { head_ = tail_ = 0; }
  // Ends the marks of the current search on every input.
  void clearVisited();
  bool isFull() const { return full_; }
  int size() const;
  PhOutput* source() const { return source_; }

private:
  void pushToFullRing(PhOutput* output);

  // The slots: a power of two above the capacity, so that a position is a count masked.
  // The counts run on and wrap; their difference is the number queued.
  static constexpr uint32_t kRingMask = kRingSlots - 1;
  std::vector<PhOutput*> ring_;   // kRingSlots slots, made once
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  bool full_ = false;
  bool reported_ = false;
  PhOutput* source_ = nullptr;
};

// The program's one queue.
RouteQueue& routeQueue();
// Back to an empty queue without a search, no sources kept, the shortcuts on. For tests
// (progstat).
void resetRouteQueue();

// The search's shortcuts, on by default: a near or far multiplexer that turns down a driver
// for a reason that holds for every driver is marked as visited like the other resources.
// The routes stay those of the plain search; tests switch them off to compare.
void setSearchShortcuts(bool on);
bool searchShortcuts();

// Records on the input the output from which the search reached it.
inline void markNode(PhOutput* output, PhInput* input) { input->setPropagationMark(output); }

// The action of the mode (RouteMode) on one connection: a RouteStatus. The record is
// updated with the path delay in kModeTime.
int routeConnection(int mode, Net* net, PhOutput* source, PhInput* sink, RiseFallPair& record);
// Walks back from the sink: 3 at an undriven input (last is that input), 0 when the source
// drives the walk (last is the input it drives), 5 when some other real output does.
int traceToSource(PhInput* sink, PhOutput* source, PhInput*& last);
// Removes the route from the sink back towards the source, stopping where a driver still
// drives other inputs: 3 when something was detached, else 0.
int unroutePath(PhOutput* source, PhInput* sink);
// Removes the route of a foreign driver to the sink; 2 when the walk ends at no driver or
// at the source.
int removeWrongDriver(PhInput* sink, PhOutput* source);
// Queues every output of the net's tree that starts at the output, committing the route
// when the target hangs directly off it: 0 when committed, else 3.
int expandExistingTree(PhOutput* output, PhInput* target);
// Feeds a cell's X input from another X input multiplexer of the cell that the source
// already reaches: 0 when done, else 3.
int tryEquivalentPins(PhOutput* source, PhInput* sink);
// Whether the search between the two ends holds Local wires to zones around them: not for
// a global line at either end, a cell's clock or clear input as target, without Length 4
// wires on both axes and magic wires, a route box of a quarter of the die or less, or ends
// in one 16-cell block.
bool hasLocalZones(PhOutput* source, PhInput* target, const RouteOptions& options);
// The breadth-first search from the queued outputs to the target: 0 committed, 3 not
// found, 4 stopped by the abort check.
int searchRoute(PhOutput* source, PhInput* target, Net* net);
// Attaches the target to the output, then every undriven input back to the source to the
// output its mark recorded; ends the search.
void commitRoute(PhOutput* output, PhInput* target);
// Removes a dangling branch from its tip back to where it joins the rest of the route.
void unrouteDangling(PhInput* input);

// Undoable attach and detach of one routed input in its layout.
void attachRouted(PhInput* input, PhOutput* driver);
void detachRouted(PhInput* input);

}  // namespace tw
