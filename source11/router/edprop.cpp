// The maze search of one connection and the manual edits of one input on a layout's top
// tile.

#include "router/edprop.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "design/phlay.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phfumux.h"
#include "device/phwire.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/loopguard.h"
#include "router/prefetch.h"
#include "router/routeopt.h"
#include "router/transmit.h"

namespace tw {

// ---- the queue ---------------------------------------------------------------------------

RouteQueue::RouteQueue() : ring_(kRingSlots, nullptr) {}

void RouteQueue::reset(PhOutput* source) {
  clear();
  full_ = false;
  reported_ = false;
  source_ = source;
}

void RouteQueue::pushToFullRing(PhOutput* output) {
  if (full_ && !reported_) {
    reported_ = true;
    // A null entry takes the place of an output of the search's layout.
    PhOutput* of = output != nullptr ? output : source_;
    Layout* layout = of != nullptr ? of->owner()->layout() : nullptr;
    reportMessage(Severity::Info, MessageModule::Route,
                  layout != nullptr ? layout->name() : String(), kMsgMemoryLimitReached);
  }
  full_ = true;
}

int RouteQueue::size() const { return static_cast<int>(tail_ - head_); }

void RouteQueue::clearVisited() { PhInput::nextSearchStamp(); }

RouteQueue& routeQueue() {
  static RouteQueue queue;   // its ring is made once and reused by every search
  return queue;
}

namespace {

bool gSearchShortcuts = true;

void forgetKeptSources();   // below, with the sources it keeps

}  // namespace

void resetRouteQueue() {
  routeQueue().reset(nullptr);
  forgetKeptSources();
  gSearchShortcuts = true;
  resetTransmitScope();
}

void setSearchShortcuts(bool on) { gSearchShortcuts = on; }

bool searchShortcuts() { return gSearchShortcuts; }

// ---- the edits of one input -----------------------------------------------------------

namespace {

void attach(HighTile& tile, PhInput* input, PhOutput* driver, bool record) {
  if (Layout* layout = tile.layout())
    layout->attachDriver(input, driver, record);
  else
    input->attachDriver(driver);
}

}  // namespace

bool HighTile::connectDriver(PhOutput* driver, PhInput* input, bool record) {
  attach(*this, input, driver, record);
  return true;
}

bool HighTile::disconnectDriver(PhOutput* driver, PhInput* input, bool record) {
  if (input->driver() != driver || input->hasTag()) return false;
  if (Layout* layout = this->layout())
    layout->detachDriver(input, driver, record);
  else
    input->detachDriver();
  return true;
}

void attachRouted(PhInput* input, PhOutput* driver) {
  input->owner()->siteTile()->top()->connectDriver(driver, input, true);
}

void detachRouted(PhInput* input) {
  input->owner()->siteTile()->top()->disconnectDriver(input->driver(), input, true);
}

// ---- walks along a route -----------------------------------------------------------------

namespace {

// The input of the multiplexer that feeds its output, made when missing; null for a site.
PhInput* stepBack(PhOutput* driver) {
  PhInput* in = nullptr;
  if (!driver->owner()->throughInputCreate(in, driver)) return nullptr;
  return in;
}

// The output that a multiplexer's input feeds; null for a site.
PhOutput* fedOutput(PhInput* input) {
  PhOutput* out = nullptr;
  if (!input->owner()->throughOutputCreate(input, out)) return nullptr;
  return out;
}

// The same during a search, through what the input keeps of its owner where it can.
PhOutput* searchFedOutput(PhInput* input) {
  PhOutput* fed = knownMuxOutput(input);
  return fed != nullptr ? fed : fedOutput(input);
}

// The pointer's high bits after a multiplicative hash: the slot of a table of 2^bits.
unsigned pointerSlot(const void* p, int bits) {
  return static_cast<unsigned>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace

int traceToSource(PhInput* sink, PhOutput* source, PhInput*& last) {
  LoopGuard guard;
  for (PhInput* in = sink;;) {
    last = in;
    PhOutput* driver = in->driver();
    // A closed chain of multiplexers reads as undriven.
    if (driver == nullptr || guard.revisits(in)) return kRouteFailed;
    if (driver == source) return kRouteDone;
    PhInput* next = stepBack(driver);
    if (next == nullptr) return kRouteBlocked;
    in = next;
  }
}

int unroutePath(PhOutput* source, PhInput* sink) {
  int status = kRouteDone;
  LoopGuard guard;
  for (PhInput* in = sink; !guard.revisits(in);) {
    PhOutput* driver = in->driver();
    if (driver == nullptr) break;
    if (!in->hasTag()) {
      detachRouted(in);
      status = kRouteFailed;
      if (driver->useCount() > 0) break;   // shared with another branch of the net
    } else if (driver->useCount() > 1) {
      break;
    }
    if (driver == source) break;
    in = stepBack(driver);
    if (in == nullptr) TW_FATAL();
  }
  return status;
}

int removeWrongDriver(PhInput* sink, PhOutput* source) {
  LoopGuard guard;
  for (PhInput* in = sink; !guard.revisits(in);) {
    PhOutput* driver = in->driver();
    if (driver == nullptr || driver == source) return kRouteNothing;
    PhInput* next = stepBack(driver);
    if (next == nullptr) return unroutePath(driver, sink);
    in = next;
  }
  return kRouteNothing;
}

int expandExistingTree(PhOutput* output, PhInput* target) {
  RouteQueue& queue = routeQueue();
  for (PhInput* in : output->destinations()) {
    if (in == target) {
      commitRoute(output, target);
      return kRouteDone;
    }
    if (in->driver() != output) continue;
    PhOutput* fed = fedOutput(in);
    if (fed == nullptr) continue;
    queue.push(fed);
    if (expandExistingTree(fed, target) == kRouteDone) return kRouteDone;
  }
  return kRouteFailed;
}

int tryEquivalentPins(PhOutput* source, PhInput* sink) {
  PhConn* owner = sink->owner();
  const PhCoord* at = owner->constCoord();
  int k;
  bool cellInput = at->isPfu();
  if (cellInput) {
    k = owner->inputIndex(sink);
    if (k < 0 || k > 2) return kRouteFailed;
  } else if (at->isPfuMux()) {
    k = at->inputIndex();
  } else {
    return kRouteFailed;
  }
  Point cell = at->point();
  HighTile* top = owner->siteTile()->top();
  for (int j = 0; j < 3; ++j) {
    if (j == k) continue;
    PhConn* mux = top->objectAt(PfuMuxCoord(cell, j));
    PhInput* in = nullptr;
    if (mux == nullptr || !mux->peekInput(in, 0) || in == nullptr) continue;
    PhInput* last = nullptr;
    if (traceToSource(in, source, last) != kRouteDone) continue;
    PhOutput* d = in->driver();
    PhConn* own = owner->siteTile()->muxObjectCreate(PfuMuxCoord(cell, k));
    PhInput* ownIn = own->inputAt(0);
    if (cellInput) {
      if (ownIn->isDriven() && ownIn->driver() != d) return kRouteFailed;
      if (!sink->isDriven()) attachRouted(sink, own->outputAt(0));
    }
    if (!ownIn->isDriven()) attachRouted(ownIn, d);
    return kRouteDone;
  }
  return kRouteFailed;
}

void commitRoute(PhOutput* output, PhInput* target) {
  RouteQueue& queue = routeQueue();
  attachRouted(target, output);
  PhOutput* source = queue.source();
  LoopGuard guard;
  for (PhOutput* driver = output; driver != source && driver != nullptr;) {
    PhInput* in = stepBack(driver);
    if (in == nullptr) TW_FATAL();
    if (guard.revisits(in)) break;
    if (!in->isDriven()) {
      PhOutput* from = in->propagationMark();
      if (from == nullptr) TW_FATAL();
      attachRouted(in, from);
    }
    driver = in->driver();
  }
  queue.clear();
  queue.clearVisited();
}

void unrouteDangling(PhInput* input) {
  LoopGuard guard;
  for (PhInput* in = input; in != nullptr && in->isDriven() && !guard.revisits(in);) {
    PhOutput* driver = in->driver();
    int remaining = 0;
    if (!in->hasTag())
      detachRouted(in);
    else
      remaining = 1;
    if (driver->useCount() > remaining) break;
    PhInput* next = nullptr;
    if (!driver->owner()->throughInput(next, driver)) break;
    in = next;
  }
}

// ---- the search --------------------------------------------------------------------------

namespace {

// The boxes near the two ends outside which Local wires are not expanded.
struct LocalZones {
  bool active = false;
  Box box[3];

  bool contains(const Point& p) const {
    for (const Box& b : box)
      if (p.x >= b.x1 && p.x <= b.x2 && p.y >= b.y1 && p.y <= b.y2) return true;
    return false;
  }
};

Point clampToDie(Point p) {
  int n = Die::cellsPerSide();
  p.x = std::clamp(p.x, 0, n - 1);
  p.y = std::clamp(p.y, 0, n - 1);
  return p;
}

Box blockOf4(const Point& p) {
  int x = p.x & ~3, y = p.y & ~3;
  return Box(x, y, x + 3, y + 3);
}

LocalZones localZones(PhOutput* source, PhInput* target, const RouteOptions& options) {
  LocalZones zones;
  const PhCoord* from = source->owner()->constCoord();
  const PhCoord* to = target->owner()->constCoord();
  if (from->isGlobal() || to->isGlobal()) return zones;
  if (to->isPfu()) {
    int pin = target->owner()->inputIndex(target);
    if (pin == 3 || pin == 4) return zones;
  }
  if (!options.allowsX(Level::LEVEL1) || !options.allowsY(Level::LEVEL1) || !options.allowsMagic())
    return zones;
  if (options.routeBoxDisabled()) return zones;
  Box r = options.routeBox();
  long long area = static_cast<long long>(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
  long long cells = static_cast<long long>(Die::cellsPerSide()) * Die::cellsPerSide();
  if (area <= 0 || cells / area >= 4) return zones;
  Point s = clampToDie(from->gridPoint());
  Point t = clampToDie(to->gridPoint());
  if ((s.x >> 4) == (t.x >> 4) && (s.y >> 4) == (t.y >> 4)) return zones;
  zones.active = true;
  zones.box[0] = Box(t.x - 2, t.y - 2, t.x + 2, t.y + 2);
  zones.box[1] = blockOf4(t);
  zones.box[2] = blockOf4(s);
  return zones;
}

// A Local routing multiplexer of a cell whose wire the zones hold back. With the search's
// shortcuts on, the owner is read once, at the first output taken from the queue.
bool isHeldBack(const LocalZones& zones, PhOutput* output, bool shortcuts) {
  const uint32_t traits = shortcuts ? outputTraits(output) : learnOutputTraits(output);
  return (traits & kOutputLocalRoute) != 0 && !zones.contains(output->searchPoint());
}

}  // namespace

bool hasLocalZones(PhOutput* source, PhInput* target, const RouteOptions& options) {
  return localZones(source, target, options).active;
}

namespace {

// Rounds toward zero to a multiple of 4.
int roundDown4(int v) { return v / 4 * 4; }

// A cell's X input (X1, X2 or X3): the cell and the index of the pin.
struct CellPin {
  Point cell;
  int index;
};

// The cell pin the input is, when it is an X input of a cell.
std::optional<CellPin> xPinOf(PhInput* input) {
  PhConn* owner = input->owner();
  if (!owner->isOnPfu()) return std::nullopt;
  int index = owner->inputIndex(input);
  if (index < 0 || index > 2) return std::nullopt;
  return CellPin{owner->constCoord()->shortPoint(), index};
}

// Whether the multiplexer's input is that of the cell-input multiplexer of the pin.
bool feedsPin(PhInput* in, const CellPin& pin) {
  uint32_t traits = in->searchTraits();
  return (traits & 0xffu) == kOwnerFuMux && static_cast<int>(traits >> 16 & 0xffu) == pin.index &&
         in->searchPoint() == pin.cell;
}

// Whether the search may come to the output otherwise than by queueing it: the output is the
// search's source or hangs in its existing route (queued from the start), hangs in a route
// whose walk back through multiplexers ends at an undriven input (a route that a join may
// enter), or heads one (it drives something while its own input is undriven). A closed chain
// counts as reachable.
bool reachedOtherwise(PhOutput* output, const PhOutput* source) {
  LoopGuard guard;
  for (PhOutput* out = output;;) {
    if (out == source) return true;
    PhInput* in = nullptr;
    if (!out->owner()->throughInput(in, out) || in == nullptr) return false;
    if (guard.revisits(in)) return true;
    if (!in->isDriven()) return out != output || out->useCount() > 0;
    out = in->driver();
  }
}

// The sources of inputs (the outputs that may drive each, in the order `sources` lists
// them: fixed by the device, whatever is placed or set), kept across searches and routing
// actions while no resource is deleted. The early ends of a search ask for the same few lists around each target, pass
// after pass, and working one out looks up every source in the tile tree.
class SourcesCache {
public:
  // The input's sources. What it answers holds until the next call.
  std::span<PhOutput* const> of(PhInput* input) {
    if (generation_ != resourceGeneration()) clear();
    if ((used_ + 1) * 2 > table_.size()) grow();
    Entry* e = &table_[pointerSlot(input, bits_)];
    for (; e->input != nullptr; e = next(e))
      if (e->input == input) return std::span<PhOutput* const>(outputs_.data() + e->first, e->count);
    if (outputs_.size() > kMaxOutputs) {
      clear();
      return of(input);
    }
    const std::size_t first = outputs_.size();
    appendSources(outputs_, input);
    *e = Entry{input, static_cast<uint32_t>(first), static_cast<uint32_t>(outputs_.size() - first)};
    ++used_;
    return std::span<PhOutput* const>(outputs_.data() + first, e->count);
  }

private:
  struct Entry {
    const PhInput* input = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
  };
  // Beyond this many kept sources (32 MB) the cache starts again.
  static constexpr std::size_t kMaxOutputs = std::size_t{1} << 22;

  static void appendSources(std::vector<PhOutput*>& to, PhInput* input) {
    PtrList list;
    input->owner()->sources(list, input);
    TypedListIterator<PhOutput> it(list);
    for (PhOutput* d = it.first(); d != nullptr; d = it.next()) to.push_back(d);
  }
  Entry* next(Entry* e) { return e + 1 == table_.data() + table_.size() ? table_.data() : e + 1; }
  void clear() {
    table_.assign(table_.size(), Entry{});
    outputs_.clear();
    used_ = 0;
    generation_ = resourceGeneration();
  }
  void grow() {
    std::vector<Entry> old(std::size_t{1} << (bits_ + 1));
    old.swap(table_);
    ++bits_;
    for (const Entry& e : old) {
      if (e.input == nullptr) continue;
      Entry* slot = &table_[pointerSlot(e.input, bits_)];
      while (slot->input != nullptr) slot = next(slot);
      *slot = e;
    }
  }

  std::vector<Entry> table_;
  int bits_ = 0;
  std::vector<PhOutput*> outputs_;
  std::size_t used_ = 0;
  uint64_t generation_ = 0;
};

SourcesCache& sourcesCache() {
  static SourcesCache cache;
  return cache;
}

void forgetKeptSources() { sourcesCache() = SourcesCache(); }

// The drivers of an input that the search aims at. The input is reached first from the first
// of them that the search queues (the queue is first in, first out), unless the search can
// come to another of them otherwise: see reachedOtherwise.
class InputDrivers {
public:
  explicit InputDrivers(PhInput* input) {
    for (PhOutput* d : sourcesCache().of(input)) {
      if (count_ == kMax) {
        count_ = 0;  // more than the pushes should test: no early end
        return;
      }
      drivers_[count_++] = d;
      filter_ |= bit(d);
    }
  }
  // Whether the output, queued for the first time, is one of the input's drivers.
  bool contains(const PhOutput* output) const {
    if ((filter_ & bit(output)) == 0) return false;
    for (int i = 0; i < count_; ++i)
      if (drivers_[i] == output) return true;
    return false;
  }
  int count() const { return count_; }
  PhOutput* at(int i) const { return drivers_[i]; }
  // Whether the search can come to none of the drivers otherwise than by queueing it.
  bool noneReachedOtherwise(const PhOutput* source) const { return othersOnlyQueued(nullptr, source); }
  // Whether the search can come to no other driver than the one queued before the queue
  // brings it that one.
  bool othersOnlyQueued(const PhOutput* queued, const PhOutput* source) const {
    for (int i = 0; i < count_; ++i)
      if (drivers_[i] != queued && reachedOtherwise(drivers_[i], source)) return false;
    return true;
  }

private:
  static constexpr int kMax = 32;
  static uint64_t bit(const PhOutput* p) {
    return uint64_t{1} << pointerSlot(p, 6);
  }
  PhOutput* drivers_[kMax] = {};
  int count_ = 0;
  uint64_t filter_ = 0;
};

// Two levels back from an input that the search aims at: the outputs that feed the inputs of
// its drivers' multiplexers (the feeders). The search queues a driver only while it walks a
// feeder's list, offering that driver's multiplexer an input that expands; it comes to a
// driver otherwise only in the ways InputDrivers looks for. So the first feeder queued is
// taken before any other feeder, and queues a driver first, when
//   - no feeder is queued ahead of it, nor is the list being walked a feeder's;
//   - no driver can be reached otherwise (so no join queues one or ends the search);
//   - the zones hold back neither it nor any driver, and the queue keeps room for it and
//     for the driver (queueStaysOpen).
// Its walk then queues the driver of the first input in its list, of a driver's
// multiplexer, that its offer expands. Only feeders offer those inputs, so the offers are
// answered as they would be when the feeder is taken; an offer turned down leaves the mark
// that the walk would leave. The driver queued first is taken first and reaches the target.
//
// Only for drivers whose multiplexers can be offered an input without a trace beyond the
// marks: not for a clock or clear column, whose rule may report.
class DriverFeeders {
public:
  DriverFeeders(const InputDrivers& drivers, const LocalZones& zones) {
    for (int i = 0; i < drivers.count(); ++i) {
      PhOutput* driver = drivers.at(i);
      PhConn* owner = driver->owner();
      // A site's output is never queued by the search (sites do not expand).
      if (!owner->isOnMux()) continue;
      const Direction d = static_cast<PhMux*>(owner)->direction();
      if (d == Direction::N_CLOCK || d == Direction::S_CLEAR) return;
      if (zones.active && isHeldBack(zones, driver, true)) return;
      for (int k = 0; k < owner->inputCount(); ++k) {
        PhInput* in = owner->inputAt(k);
        if (in == nullptr || in->isDriven()) continue;
        if (inputCount_ == kMaxInputs) return;
        inputs_[inputCount_++] = in;
        for (PhOutput* f : sourcesCache().of(in))
          if (!insert(f)) return;
      }
    }
    active_ = size_ > 0;
  }
  bool active() const { return active_; }
  bool contains(const PhOutput* output) const {
    if (output == nullptr) return false;
    for (std::size_t h = slotOf(output);; h = (h + 1) & (kSlots - 1)) {
      if (slots_[h] == output) return true;
      if (slots_[h] == nullptr) return false;
    }
  }
  // Whether the input is one of the drivers' multiplexers' inputs.
  bool isDriverInput(const PhInput* in) const {
    for (int i = 0; i < inputCount_; ++i)
      if (inputs_[i] == in) return true;
    return false;
  }
  // Whether one of the outputs is queued.
  bool anyQueued(const RouteQueue& queue) const {
    for (int k = 0, n = queue.size(); k < n; ++k)
      if (contains(queue.peek(k))) return true;
    return false;
  }

private:
  static constexpr int kMaxInputs = 64;
  static constexpr int kSlotBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static constexpr int kMaxSize = 128;
  static std::size_t slotOf(const PhOutput* p) {
    return pointerSlot(p, kSlotBits);
  }
  bool insert(PhOutput* output) {
    std::size_t h = slotOf(output);
    for (; slots_[h] != nullptr; h = (h + 1) & (kSlots - 1))
      if (slots_[h] == output) return true;
    if (size_ == kMaxSize) return false;
    slots_[h] = output;
    ++size_;
    return true;
  }
  PhInput* inputs_[kMaxInputs] = {};
  int inputCount_ = 0;
  PhOutput* slots_[kSlots] = {};
  int size_ = 0;
  bool active_ = false;
};

// For a cell's X pin: the input of the cell's multiplexer for the pin, with its output, when
// the multiplexer stands free (its input neither driven nor marked, its output driving
// nothing), so that taking its input on decides the route; null otherwise.
PhInput* freePinMuxInput(PhInput* pin, const CellPin& at, PhOutput*& muxOutput) {
  PhConn* mux = pin->owner()->siteTile()->muxObjectCreate(PfuMuxCoord(at.cell, at.index));
  PhInput* in = nullptr;
  if (mux == nullptr || !mux->peekInput(in, 0) || in == nullptr) return nullptr;
  muxOutput = mux->outputAt(0);
  if (in->isDriven() || in->hasPropagationMark() || muxOutput->useCount() != 0) return nullptr;
  return in;
}

// Whether the queue cannot fill before the search takes the output, queued next, from it
// and walks its list: each output ahead, and what is left of the list being walked, may
// queue at most one entry per destination.
bool queueStaysOpen(const RouteQueue& queue, PhOutput* walked, PhOutput* next) {
  long budget = RouteQueue::kCapacity - 1L - static_cast<long>(walked->destinations().size()) -
                static_cast<long>(next->destinations().size());
  for (int k = 0; budget > 0 && k < queue.size(); ++k)
    if (PhOutput* ahead = queue.peek(k)) budget -= static_cast<long>(ahead->destinations().size());
  return budget > 0;
}

// The feeder about to be queued first: the input of a driver's multiplexer that its walk
// will take on first, answered by the offers it will make (see DriverFeeders), with the
// driver it queues; null when it takes on none. None of these multiplexers drives (its
// driver would head a route, which InputDrivers::noneReachedOtherwise turns down), so no
// offer joins a route.
PhInput* firstDriverInputTaken(const DriverFeeders& feeders, const InputDrivers& drivers,
                               PhOutput* feeder, PhInput* target, Net* net,
                               const OfferBounds& bounds, PhOutput*& driver, int& offered) {
  offered = kRouteFailed;
  for (PhInput* in : feeder->destinations()) {
    if (in == target || !feeders.isDriverInput(in)) continue;
    if (in->isDriven() || in->hasPropagationMark()) continue;
    bool expand = false;
    offered = offerInput(in, feeder, target, net, bounds, expand);
    if (offered == kRouteDone) return nullptr;
    if (!expand || in->isDriven()) continue;
    driver = searchFedOutput(in);
    if (driver != nullptr && drivers.contains(driver)) return in;
  }
  return nullptr;
}

}  // namespace

int searchRoute(PhOutput* source, PhInput* target, Net* net) {
  RouteQueue& queue = routeQueue();
  Layout* layout = target->owner()->layout();
  RouteOptions* options = routeOptionsOf(layout);
  TransmitScope scope(layout);
  LocalZones zones = localZones(source, target, *options);
  const bool shortcuts = gSearchShortcuts;
  const OfferBounds bounds(*options, scope.action());
  // A cell's X input is driven only by the cell's input multiplexer for it, whose output
  // leads first to the pin. With the shortcuts on, the search ends when it takes that
  // multiplexer on while the multiplexer drives nothing: taking its output from the queue
  // later could only find the target first thing, and the marks back to the source are set
  // by then (a mark is never overwritten during a search). Until then nothing else can
  // reach the target: no existing route joined leads through that multiplexer.
  const std::optional<CellPin> targetPin = xPinOf(target);
  // One level further back, the route is decided when the search first queues a driver of
  // the input it aims at, provided that taking the driver from the queue will walk its list
  // and the search can come to no other driver before (see InputDrivers). The input aimed
  // at is the target or, for an X pin, the free input of the pin's multiplexer: taking that
  // on always expands (the cell-input rule expands for the target's own pin), and the
  // queue must then keep room for the multiplexer's output.
  std::optional<InputDrivers> drivers;
  PhInput* aim = target;
  PhOutput* pinMux = nullptr;
  if (shortcuts) {
    if (targetPin.has_value()) aim = freePinMuxInput(target, *targetPin, pinMux);
    if (aim != nullptr) drivers.emplace(aim);
  }
  // And one level further back still, when the target is the input aimed at (a route that
  // ends at a cell's pin through its free multiplexer needs room in the queue beyond the
  // driver, which cannot be known that early).
  std::optional<DriverFeeders> feeders;
  if (drivers.has_value() && pinMux == nullptr) {
    feeders.emplace(*drivers, zones);
    if (!feeders->active()) feeders.reset();
  }
  int status = kRouteFailed;
  // The abort check may ask the user interface: it is polled at the first pop and then at
  // every kAbortPollPops-th.
  constexpr unsigned kAbortPollPops = 64;
  unsigned pops = 0;
  while (!queue.isEmpty()) {
    if (pops++ % kAbortPollPops == 0 && checkAbort() != 0) {
      status = kRouteStopped;
      break;
    }
    PhOutput* output = queue.pop();
    prefetchQueueAhead(queue);
    // A null entry stands for an output whose expansion could change nothing.
    if (output == nullptr) continue;
    if (zones.active && isHeldBack(zones, output, shortcuts)) continue;
    DestinationWalk walk(output->destinations());
    while (PhInput* in = walk.next()) {
      if (in == target) {
        commitRoute(output, target);
        return kRouteDone;
      }
      // Most offers meet an input already driven or marked, which transmit turns down
      // without a change: skipped here, without the call.
      if (in->isDriven() || in->hasPropagationMark()) continue;
      bool expand = false;
      int offered = shortcuts ? offerInput(in, output, target, net, bounds, expand)
                              : in->transmit(output, target, net, expand);
      if (offered == kRouteDone) return kRouteDone;
      if (expand && !in->isDriven()) {
        if (!in->hasPropagationMark()) markNode(output, in);
        // An X1 multiplexer passes on only to its cell's X1 pin, a site: taking its output
        // from the queue can only find the target there, or mark the pin, which nothing
        // reads. Away from the target its place in the queue is kept by a null entry.
        const bool feedsTarget = shortcuts && targetPin.has_value() && feedsPin(in, *targetPin);
        if (shortcuts && isX1Mux(in) && !feedsTarget) {
          queue.push(nullptr);
          continue;
        }
        PhOutput* fed = searchFedOutput(in);
        if (fed == nullptr) TW_FATAL();
        if (feedsTarget && !ownerDrives(in) && queue.size() < RouteQueue::kCapacity) {
          commitRoute(fed, target);
          return kRouteDone;
        }
        if (drivers.has_value() && drivers->contains(fed)) {
          const bool decided = !ownerDrives(in) && queue.size() < RouteQueue::kCapacity &&
                               !(zones.active && isHeldBack(zones, fed, shortcuts)) &&
                               drivers->othersOnlyQueued(fed, queue.source()) &&
                               (pinMux == nullptr || queueStaysOpen(queue, output, fed));
          drivers.reset();
          feeders.reset();
          if (decided) {
            if (pinMux != nullptr) {
              markNode(fed, aim);
              commitRoute(pinMux, target);
            } else {
              commitRoute(fed, target);
            }
            return kRouteDone;
          }
        }
        if (feeders.has_value() && feeders->contains(fed)) {
          // The first feeder queued (see DriverFeeders): the route is decided when its walk
          // will queue a driver first.
          const bool ready = queue.size() < RouteQueue::kCapacity && !feeders->contains(output) &&
                             !feeders->anyQueued(queue) &&
                             !(zones.active && isHeldBack(zones, fed, shortcuts)) &&
                             drivers->noneReachedOtherwise(queue.source()) &&
                             queueStaysOpen(queue, output, fed);
          PhInput* taken = nullptr;
          PhOutput* driver = nullptr;
          int offeredThere = kRouteFailed;
          if (ready)
            taken = firstDriverInputTaken(*feeders, *drivers, fed, target, net, bounds, driver,
                                          offeredThere);
          feeders.reset();
          if (offeredThere == kRouteDone) return kRouteDone;
          if (taken != nullptr) {
            if (!taken->hasPropagationMark()) markNode(fed, taken);
            commitRoute(driver, target);
            return kRouteDone;
          }
        }
        queue.push(fed);
      }
    }
  }
  queue.clear();
  queue.clearVisited();
  return status;
}

int routeConnection(int mode, Net* net, PhOutput* source, PhInput* sink, RiseFallPair& record) {
  if (sink == nullptr) return kRouteNothing;
  if (mode == kModeRemoveWrong) return removeWrongDriver(sink, source);
  if (source == nullptr) return kRouteNothing;
  PhInput* last = nullptr;
  int status = traceToSource(sink, source, last);
  if (status == kRouteBlocked) return status;
  if (mode == kModeTime) {
    if (status == kRouteDone) sink->computeRiseFallDelay(record);
    return status;
  }
  if (mode == kModeCheck) return status;
  if (mode == kModeUnroute) return std::max(status, unroutePath(source, sink));
  if (status == kRouteDone) return status;

  if (tryEquivalentPins(source, last) == kRouteDone) return kRouteDone;
  // What exists of the route next to the sink stays: the search aims at its undriven end.
  traceToSource(sink, source, last);
  RouteQueue& queue = routeQueue();
  queue.reset(source);
  queue.push(source);
  if (expandExistingTree(source, last) == kRouteDone) return kRouteDone;

  RouteOptions* options = routeOptionsOf(sink->owner()->layout());
  const PhCoord* from = source->owner()->constCoord();
  if (options->useSingleRouteBox() && !from->isGlobal()) {
    Point a = from->gridPoint();
    Point b = last->owner()->constCoord()->gridPoint();
    options->clearConnectionBox();
    options->setConnectionBox(roundDown4(std::min(a.x, b.x) - 1), roundDown4(std::min(a.y, b.y) - 1),
                              roundDown4(std::max(a.x, b.x) + 1) + 3,
                              roundDown4(std::max(a.y, b.y) + 1) + 3, false);
  } else {
    Box user = options->routeBox();
    options->setConnectionBox(user.x1, user.y1, user.x2, user.y2, user.empty);
  }
  return searchRoute(source, last, net);
}

}  // namespace tw
