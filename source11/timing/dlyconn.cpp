// The delay operations every physical resource answers (their defaults add no delay), the
// routing delay of an input from its real driver, and the rise/fall summary the router
// keeps per connection.

#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phwire.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "timing/dlyconn.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

#include <unordered_map>

namespace tw {

namespace {

bool isNearMux(const PhConn* resource) { return resource->constCoord()->isNearMux(); }
bool isOutMux(const PhConn* resource) { return resource->constCoord()->isOutMux(); }
bool isChipLengthEdgeMux(const PhConn* resource) {
  const PhCoord& c = *resource->constCoord();
  return c.isEdgeMux() && c.level() == Level::LEVEL3;
}

// The stored delay of the driver of the input, with the driver and its owner; false when
// the input is missing, undriven, or its driver carries none.
bool storedDriverDelay(PhInput* input, PhOutput*& driver, ElemDelay*& stored) {
  if (input == nullptr || !input->isDriven()) return false;
  driver = input->driver();
  stored = driver->storedDelay();
  return stored != nullptr;
}

// The fan-out loads of outputs, all computed under one stamp of the delay-parameter table
// and one generation of the wiring.
struct KeptLoads {
  uint64_t stamp = 0, generation = 0;
  std::unordered_map<const PhOutput*, float> loads;
};

KeptLoads& keptLoads() {
  static KeptLoads kept;
  return kept;
}

// Drops the kept values unless they belong to the present state.
KeptLoads& keptLoadsNow() {
  KeptLoads& kept = keptLoads();
  uint64_t stamp = delayParameters().stamp(), generation = wiringGeneration();
  if (kept.stamp != stamp || kept.generation != generation) {
    kept.loads.clear();
    kept.stamp = stamp;
    kept.generation = generation;
  }
  return kept;
}

}  // namespace

DelayAccumulator computeFanoutLoad(PhConn& resource, int outputIndex) {
  DelayAccumulator load;
  resource.addFanoutLoads(load, outputIndex);
  return load;
}

DelayAccumulator fanoutLoad(PhConn& resource, int outputIndex) {
  PhOutput* output = nullptr;
  if (!resource.peekOutput(output, outputIndex) || output == nullptr) return DelayAccumulator();
  {
    KeptLoads& kept = keptLoadsNow();
    auto found = kept.loads.find(output);
    // A sum that starts at +0 is never -0, so adding the kept value to +0 gives it back
    // bit for bit.
    if (found != kept.loads.end()) {
      DelayAccumulator load;
      load.add(found->second);
      return load;
    }
  }
  bool readsUnit = false;
  DelayAccumulator load;
  resource.addFanoutLoads(load, outputIndex, [&readsUnit](const PhInput& input) {
    if (input.owner()->constCoord()->isPfu()) readsUnit = true;
    return true;
  });
  // Computing the destinations may have made resources: keep under the state after it.
  if (!readsUnit) keptLoadsNow().loads.emplace(output, load.value());
  return load;
}

void forgetFanoutLoads() {
  KeptLoads& kept = keptLoads();
  kept.loads = {};
  kept.stamp = 0;
  kept.generation = 0;
}

ElemDelay riseFallToDelay(const RiseFallPair& pair) {
  ElemDelay e;
  e.setMax(0, pair.rise);
  e.setMax(3, pair.fall);
  return e;
}

void foldIntoRiseFall(const ElemDelay& delay, RiseFallPair& pair) {
  float rise = delay.get(0) > delay.get(2) ? delay.get(0) : delay.get(2);
  float fall = delay.get(1) > delay.get(3) ? delay.get(1) : delay.get(3);
  ++pair.count;
  pair.rise = rise;
  pair.fall = fall;
}

// ---- the defaults of PhConn ---------------------------------------------------------------

void PhConn::addInputLoad(DelayAccumulator&, int, PhOutput*) {}

void PhConn::addInputToOutputDelay(ElemDelay& destination, const ElemDelay& source, int, int) {
  addDelay(destination, source);
}

void PhConn::addDelay(ElemDelay&, const ElemDelay&) {}

// The destination takes the source: merged, so that a destination that already holds the
// arrival of another input keeps the later one.
void PhConn::addOutputToInputDelay(ElemDelay& destination, const ElemDelay& source, PhInput*,
                                   PhOutput*) {
  destination.merge(source);
}

void PhConn::addRiseFallDelay(RiseFallPair& pair) {
  ElemDelay in = riseFallToDelay(pair);
  ElemDelay out;
  addDelay(out, in);
  foldIntoRiseFall(out, pair);
}

void PhConn::propagateOutputDelay(int outputIndex) {
  PhOutput* output = nullptr;
  if (!peekOutput(output, outputIndex) || output == nullptr || output->storedDelay() == nullptr)
    TW_FATAL();
  ElemDelay& d = *output->storedDelay();
  for (int i = inputSlots() - 1; i >= 0; --i) {
    PhInput* input = nullptr;
    if (!peekInput(input, i)) continue;
    PhOutput* driver = nullptr;
    ElemDelay* stored = nullptr;
    if (!storedDriverDelay(input, driver, stored)) continue;
    PhConn* owner = driver->owner();
    if (isOutMux(this) && isNearMux(owner)) {
      // The output multiplexer's model covers the near multiplexer in front of it.
      PhInput* through = nullptr;
      owner->peekInput(through, 0);
      if (!storedDriverDelay(through, driver, stored)) continue;
      owner = driver->owner();
    }
    if (isChipLengthEdgeMux(owner)) {
      ElemDelay t;
      owner->addOutputToInputDelay(t, *stored, input, driver);
      addInputToOutputDelay(d, t, outputIndex, i);
    } else {
      addInputToOutputDelay(d, *stored, outputIndex, i);
    }
  }
}

// ---- routing delay ---------------------------------------------------------------------------

void PhInput::routingDelay(ElemDelay& destination, const ElemDelay& start) {
  PtrList chain;
  if (!traceDriver(chain)) {
    destination.clear();
    return;
  }
  ElemDelay cur(start);
  // From the driver's end towards this input. The entry whose driver is not a multiplexer
  // (a site) is left out: the site's own delay is not part of the routing.
  ListNode* node = chain.tailNode();
  if (node != nullptr && !static_cast<PhInput*>(node->item)->driver()->owner()->isOnMux())
    node = node->prev;
  for (; node != nullptr; node = node->prev) {
    auto* entry = static_cast<PhInput*>(node->item);
    PhOutput* driver = entry->driver();
    PhConn* mux = driver->owner();
    if (isNearMux(mux) && node->prev != nullptr &&
        isOutMux(static_cast<PhInput*>(node->prev->item)->driver()->owner()))
      continue;
    ElemDelay t;
    mux->addOutputToInputDelay(t, cur, entry, driver);
    ElemDelay next;
    mux->addDelay(next, t);
    cur = next;
  }
  destination = cur;
}

void PhInput::computeRiseFallDelay(RiseFallPair& pair) {
  ElemDelay in = riseFallToDelay(pair);
  ElemDelay out;
  routingDelay(out, in);
  foldIntoRiseFall(out, pair);
}

}  // namespace tw
