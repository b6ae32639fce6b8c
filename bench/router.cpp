// The router on generated designs: function units on every other cell of every other row,
// each driving a net to one to three units at most four cells away (a deterministic
// placement that keeps connected items near, as a placer would). Measures the time of each
// connection's route in a first pass (in key order, as the routing pass takes them), once to
// the cells' pins and once as the routing action's pass (the pins' input multiplexers
// connected ahead), and a whole-layout route with rip-up and retry; counts the searches that
// reached the queue's limit, and reports the peak resident memory and a hash of every
// connection's route. And the routing action on real circuits placed by the placer.
//
// The die is one of the shipped dies (data/): 8404 (64 x 64 cells) or 8410 (128 x 128).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchdie.h"
#include "benchlay.h"
#include "benchreal.h"
#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/phfu.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/layprert.h"
#include "router/laysinks.h"
#include "router/phsearch.h"
#include "router/routeopt.h"
#include "session/actrec.h"

namespace {

using namespace tw;

using bench::useDie;

// The block and its placed layout: one unit on each cell with even x and y.
Layout* makeRoutedDesign(Design& design) {
  auto* block = new LayoutBlock(&design);
  block->setName(String("BENCH"));
  design.addBlock(block);
  Layout* layout = block->defaultLayout();
  const int n = Die::cellsPerSide();
  const int side = n / 2;
  std::vector<SFu*> units(static_cast<std::size_t>(side) * side);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      units[static_cast<std::size_t>(i) * side + j] =
          bench::placeCombUnit(block, layout, i, j, Point(2 * i, 2 * j));
    }
  std::uint32_t seed = 2718;
  auto pick = [&](int k) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(k));
  };
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      SFu* source = units[static_cast<std::size_t>(i) * side + j];
      Net* net = block->getOrCreateNet(bench::indexedName("N", i, j));
      net->setSourcePin(source, 0);
      source->setOutputNet(0, net);
      int loads = 1 + pick(3);
      for (int k = 0; k < loads; ++k) {
        int li = std::clamp(i + pick(5) - 2, 0, side - 1);
        int lj = std::clamp(j + pick(5) - 2, 0, side - 1);
        SFu* load = units[static_cast<std::size_t>(li) * side + lj];
        for (int pin = SFu::X1; pin <= SFu::X3; ++pin)
          if (load != source && load->inputNet(pin) == nullptr) {
            load->setInputNet(pin, net);
            net->addSinkPin(load, pin);
            break;
          }
      }
    }
  return layout;
}

double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0.0;
  std::size_t k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// A 32-bit FNV-1a hash of every connection's route as designator texts, in key order, shown
// as its six low decimal digits (the counters print six): equal hashes before and after a
// change of the search show that the routes stayed the same.
double routesHash(const std::vector<RouteSink*>& sinks) {
  std::uint32_t h = 2166136261u;
  for (RouteSink* s : sinks) {
    PtrList list;
    String text;
    // A connection with an end off the device (a unit or pad left unplaced) has no route.
    PhOutput* source = s->physicalSource();
    PhInput* sink = s->physicalSink();
    if (source != nullptr && sink != nullptr && connectionPathDesignators(source, sink, list))
      designatorListText(text, list);
    for (Thing* d = list.popHead(); d != nullptr; d = list.popHead()) delete d;
    for (const char* c = text.c_str(); *c != '\0'; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    h = (h ^ 0xffu) * 16777619u;
  }
  return static_cast<double>(h % 1000000u);
}

double peakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the body once per iteration on a fresh design, its making not timed.
template <class Body>
void onFreshDesigns(benchmark::State& state, const char* device, Body body) {
  resetMessenger();
  useDie(device);
  for (auto _ : state) {
    state.PauseTiming();
    Design design;
    Layout* layout = makeRoutedDesign(design);
    body(layout);
  }
}

// Each connection routed once in key order, timed alone. With the pins' input multiplexers
// connected ahead (and the global lines prerouted, untimed), as the routing action does
// before its pass, each search aims at a multiplexer's input; without, at the cell's pin,
// as when connections are routed one by one.
void routeEachConnection(benchmark::State& state, Layout* layout, bool connectPinsAhead) {
  resetRouting(layout);
  updateAllRouteOrders(layout);
  std::vector<RouteSink*> sinks;
  LayoutSinkIterator it(layout);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) sinks.push_back(s);
  // The routing action's pass runs inside the index of connection ends; so does this one
  // (the index is built on the first question, inside the timed part).
  RouteEndsScope ends(layout);
  if (connectPinsAhead) {
    prerouteGlobals(layout);
    preconnectInputMuxes(layout);
  }
  state.ResumeTiming();
  std::vector<double> micros;
  micros.reserve(sinks.size());
  int failed = 0, capped = 0;
  RiseFallPair record;
  for (RouteSink* s : sinks) {
    auto t0 = std::chrono::steady_clock::now();
    int status = routeSinkPins(layout, kModeRoute, s, record);
    auto t1 = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (status != kRouteDone) ++failed;
    if (routeQueue().isFull()) ++capped;
  }
  double sum = 0;
  for (double m : micros) sum += m;
  state.counters["connections"] = static_cast<double>(micros.size());
  state.counters["mean_us"] = micros.empty() ? 0.0 : sum / static_cast<double>(micros.size());
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p90_us"] = percentile(micros, 0.9);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = micros.empty() ? 0.0 : *std::max_element(micros.begin(), micros.end());
  state.counters["failed"] = failed;
  state.counters["capped"] = capped;
  state.counters["peak_rss_mb"] = peakResidentMb();
  state.PauseTiming();
  state.counters["routes_hash"] = routesHash(sinks);
  state.ResumeTiming();
}

void BM_RouteFirstPass(benchmark::State& state, const char* device) {
  onFreshDesigns(state, device, [&state](Layout* layout) { routeEachConnection(state, layout, false); });
}

void BM_RouteActionPass(benchmark::State& state, const char* device) {
  onFreshDesigns(state, device, [&state](Layout* layout) { routeEachConnection(state, layout, true); });
}

// The whole-layout route: ordering, pass, and rip-up and retry rounds.
void BM_RouteLayout(benchmark::State& state, const char* device) {
  onFreshDesigns(state, device, [&state](Layout* layout) {
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    LayoutActionRecord record(LayoutActionRecord::kRoute);
    runLayoutAction(layout, record);
    auto t1 = std::chrono::steady_clock::now();
    int count = routeSinkCount(layout);
    state.counters["connections"] = count;
    state.counters["mean_us"] =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / std::max(count, 1);
    state.counters["failed"] = record.failed;
    state.counters["peak_rss_mb"] = peakResidentMb();
    state.PauseTiming();
    std::vector<RouteSink*> sinks;
    LayoutSinkIterator it(layout);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) sinks.push_back(s);
    state.counters["routes_hash"] = routesHash(sinks);
    state.ResumeTiming();
  });
}

// ---- real circuits ------------------------------------------------------------------------

// Every connection of every layout, bottom up, in the routing action's order.
std::vector<RouteSink*> everySink(const std::vector<Layout*>& layouts) {
  std::vector<RouteSink*> sinks;
  for (Layout* layout : layouts) {
    LayoutSinkIterator it(layout);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) sinks.push_back(s);
  }
  return sinks;
}

// A real circuit placed by the placer (once: later runs reopen the placed design from the
// scratch folder), then routed by the routing action layout by layout, bottom up, timed
// whole; with the phase-aware searches the routing ran (how many, which form found each
// path, their nodes by form and their time).
void BM_RouteRealCircuit(benchmark::State& state, const char* name, const char* part) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "router", true);
  if (circuit.top() == nullptr) {
    state.SkipWithError("the netlist did not open, or its placement failed");
    return;
  }
  for (auto _ : state) {
    int connections = 0, failed = 0;
    resetPathSearch();
    auto t0 = std::chrono::steady_clock::now();
    for (Layout* layout : circuit.layoutsBottomUp()) {
      LayoutActionRecord record(LayoutActionRecord::kRoute);
      runLayoutAction(layout, record);
      connections += routeSinkCount(layout);
      failed += record.failed;
    }
    auto t1 = std::chrono::steady_clock::now();
    state.counters["connections"] = connections;
    state.counters["mean_us"] =
        std::chrono::duration<double, std::micro>(t1 - t0).count() / std::max(connections, 1);
    state.counters["failed"] = failed;
    state.counters["peak_rss_mb"] = peakResidentMb();
    const PathSearchTotals phase = pathSearchTotals();
    state.counters["phase_searches"] = static_cast<double>(phase.searches);
    state.counters["phase_by_quick"] = static_cast<double>(phase.byQuick);
    state.counters["phase_by_large"] = static_cast<double>(phase.byLarge);
    state.counters["phase_by_thorough"] = static_cast<double>(phase.byThorough);
    state.counters["phase_by_complete"] = static_cast<double>(phase.byComplete);
    state.counters["phase_failed"] = static_cast<double>(phase.failed);
    state.counters["phase_quick_nodes"] = static_cast<double>(phase.quickNodes);
    state.counters["phase_large_nodes"] = static_cast<double>(phase.largeNodes);
    state.counters["phase_thorough_nodes"] = static_cast<double>(phase.thoroughNodes);
    state.counters["phase_complete_nodes"] = static_cast<double>(phase.completeNodes);
    state.counters["phase_ms"] = phase.micros / 1000.0;
    state.PauseTiming();
    state.counters["routes_hash"] = routesHash(everySink(circuit.layoutsBottomUp()));
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(BM_RouteFirstPass, die64, "8404")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteFirstPass, die128, "8410")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteActionPass, die64, "8404")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteActionPass, die128, "8410")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteLayout, die64, "8404")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteLayout, die128, "8410")->Unit(benchmark::kMillisecond)->Iterations(1);
// Real circuits: the largest of the 64 x 64 die, and on the 128 x 128 die one with registers
// and the largest of all. The first run places each (minutes for the largest).
BENCHMARK_CAPTURE(BM_RouteRealCircuit, apex2, "apex2", "8404PQ160-2")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteRealCircuit, tseng, "tseng", "8410PQ208-2")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RouteRealCircuit, s38417, "s38417", "8410BG576-2")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
