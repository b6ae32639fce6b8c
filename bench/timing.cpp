// The routing delay of connections on the largest die with its -2 delay parameters:
// chains of 4 to 6 multiplexers of every kind a cell holds, each driven by a function unit,
// walked back from their last input as the router's check-and-time and the tracer do.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "device/die.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phcoord.h"
#include "device/phwire.h"
#include "foundation/random.h"
#include "foundation/util.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace {

using namespace tw;

// A function unit's output reaches few multiplexer inputs, so one tile tree holds about
// 90,000 chains that start at a unit without sharing an input; 10,000 leave room.
constexpr int kChains = 10000;

struct Chains {
  std::unique_ptr<HighTile> top;
  std::vector<PhInput*> ends;
};

Chains& chains() {
  static Chains made = [] {
    Chains c;
    Part part(String("8410"), String("8410.die"), String("PQ208"), String("pq208.pkg"),
              String("2"), String("8410-2.dly"));
    const String data(TW_SOURCE_DIR "/data");
    if (!readDieFile(data, &part) || !readDelayParameters(data, String("8410-2.dly")))
      fatalError("bench/timing", __LINE__);
    c.top = std::make_unique<HighTile>(nullptr);
    RandomGenerator random;
    const int n = Die::cellsPerSide();
    while (static_cast<int>(c.ends.size()) < kChains) {
      Point p(random.next() % (n - 8) + 4, random.next() % (n - 8) + 4);
      PhOutput* driver = c.top->siteCreate(PfuCoord(p))->outputAt(0);
      int length = 4 + random.next() % 3;
      PhInput* last = nullptr;
      // Along the wiring: at each step a free multiplexer input the output reaches.
      for (int k = 0; k < length; ++k) {
        std::vector<PhInput*> free;
        TypedListIterator<PhInput> it = driver->destinationIterator();
        for (PhInput* input = it.first(); input != nullptr; input = it.next())
          if (!input->isDriven() && input->owner()->constCoord()->isMux()) free.push_back(input);
        if (free.empty()) break;
        last = free[static_cast<std::size_t>(random.next()) % free.size()];
        driver->release(1);   // the list is not kept
        last->attachDriver(driver);
        driver = last->owner()->outputAt(0);
      }
      if (last != nullptr) c.ends.push_back(last);
    }
    return c;
  }();
  return made;
}

// One iteration asks 100,000 routing delays: every chain ten times.
constexpr int kPasses = 10;

// Each pass after a change of the wiring (when forget is set), so that no fan-out load is
// kept from the pass before: the cost of the first timing after a connection changes.
void routingDelays(benchmark::State& state, bool forget) {
  Chains& c = chains();
  ElemDelay start;
  start.setZeroNonInverting();
  for (auto _ : state) {
    float total = 0.0f;
    for (int pass = 0; pass < kPasses; ++pass) {
      if (forget) noteWiringChange();
      for (PhInput* end : c.ends) {
        ElemDelay d;
        end->routingDelay(d, start);
        total += d.get(0);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPasses * static_cast<int64_t>(c.ends.size()));
}

void BM_RoutingDelay(benchmark::State& state) { routingDelays(state, false); }
void BM_RoutingDelayAfterWiringChange(benchmark::State& state) { routingDelays(state, true); }
BENCHMARK(BM_RoutingDelay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutingDelayAfterWiringChange)->Unit(benchmark::kMillisecond);

}  // namespace
