// Timing on the largest die with its -2 delay parameters:
// - the routing delay of connections: chains of 4 to 6 multiplexers of every kind a cell
//   holds, each driven by a function unit, walked back from their last input as the router's
//   check-and-time and the tracer do;
// - the timing analysis (analyseTiming with the default path limit) of a routed layout of
//   5,000 function units, registers and logic, with fan-outs up to 8 (a deterministic
//   placement that keeps connected units near, as a placer would); its time, the paths it
//   found and the peak resident memory.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sfu.h"

#include "device/die.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phcoord.h"
#include "device/phwire.h"
#include "files/reader.h"
#include "foundation/random.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"
#include "timing/dlyparam.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "router/layserv.h"
#include "timing/elemdly.h"
#include "timing/tanalyse.h"
#include "wirechain.h"

namespace {

using namespace tw;

// A function unit's output reaches few multiplexer inputs, so one tile tree holds about
// 90,000 chains that start at a unit without sharing an input; 10,000 leave room.
constexpr int kChains = 10000;

struct Chains {
  std::unique_ptr<HighTile> top;
  std::vector<PhInput*> ends;
};

// The 8410 and its -2 delay parameters.
void useLargestPart() {
  Part part(String("8410"), String("8410.die"), String("PQ208"), String("pq208.pkg"),
            String("2"), String("8410-2.dly"));
  const String data(TW_SOURCE_DIR "/data");
  if (!readDieFile(data, &part) || !readDelayParameters(data, String("8410-2.dly")))
    fatalError("bench/timing", __LINE__);
  installLayoutServices();
}

Chains& chains() {
  static Chains made = [] {
    Chains c;
    useLargestPart();
    c.top = std::make_unique<HighTile>(nullptr);
    RandomGenerator random;
    const int n = Die::cellsPerSide();
    while (static_cast<int>(c.ends.size()) < kChains) {
      Point p(random.next() % (n - 8) + 4, random.next() % (n - 8) + 4);
      PhOutput* driver = c.top->siteCreate(PfuCoord(p))->outputAt(0);
      PhInput* last = test::followWires(driver, 4 + random.next() % 3, random);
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

// ---- the timing analysis of a routed layout ---------------------------------------------------

constexpr int kUnits = 5000;
constexpr int kColumns = 64;   // units on every other column, rows one above the other
constexpr int kMaxFanout = 8;

// The block-file records of the design: every fourth unit a register (its data on X2, the
// global clock on CLK), the others two-input logic on X2 and X3. A logic unit takes its
// inputs from units before it (in row order) within two columns and rows, at most four
// levels of logic behind a register, so that logic forms no loop and paths stay as deep as
// in a pipelined design; a register may take any near unit. No source drives more than
// eight pins.
constexpr int kMaxLevels = 4;

std::string designRecords() {
  std::string text = "(GLOBLOCK GC GLOBAL_CLK (OUT CK))";
  std::vector<int> fanout(kUnits, 0), level(kUnits, 0);
  std::uint32_t seed = 1414;
  auto pick = [&seed](int k) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(k));
  };
  // A near source for unit k; -1 when none qualifies.
  auto source = [&](int k, bool logic) {
    int row = k / kColumns, column = k % kColumns;
    for (int tries = 0; tries < 60; ++tries) {
      int r = row + pick(5) - 2, c = column + pick(5) - 2;
      if (logic && r > row) r = row - (r - row);
      int s = r * kColumns + c;
      if (r < 0 || c < 0 || c >= kColumns || s >= kUnits || s == k) continue;
      if (fanout[s] >= kMaxFanout) continue;
      if (logic && (s > k || level[s] >= kMaxLevels)) continue;
      ++fanout[s];
      return s;
    }
    return -1;
  };
  auto netOf = [](int s) { return std::string("N").append(std::to_string(s)); };
  for (int k = 0; k < kUnits; ++k) {
    std::string n = std::to_string(k);
    if (k % 4 == 0) {
      int d = source(k, false);
      std::string data = d < 0 ? netOf(k) : netOf(d);
      text += "(PRIM REG R" + n + " (D " + data + ") (CLK CK) (Q N" + n + "))";
      text += "(FUNUNIT U" + n + " (OUT N" + n + ") (X2 " + data +
              ") (CLK CK) (CONFIG A) (REGONOUT 1) (PRIMREF R" + n + "))";
    } else {
      int a = source(k, true), b = source(k, true);
      if (a < 0) a = k - k % 4;   // the register of its group of four, rarely needed
      if (b < 0) b = a;
      level[k] = 1 + std::max(level[a], level[b]);
      text += "(PRIM AND G" + n + " (I0 " + netOf(a) + ") (I1 " + netOf(b) + ") (O N" + n +
              ") (ETYPE AND2))";
      text += "(FUNUNIT U" + n + " (OUT N" + n + ") (X2 " + netOf(a) + ") (X3 " + netOf(b) +
              ") (CONFIG AandB) (REGONOUT 0) (PRIMREF G" + n + "))";
    }
  }
  return text;
}

struct RoutedDesign {
  Design design;
  Layout* layout = nullptr;
  int failed = 0;
};

// Read, placed and routed once; the analysis runs on it again and again.
RoutedDesign& routedDesign() {
  static RoutedDesign* made = [] {
    auto* d = new RoutedDesign;
    resetMessenger();
    messenger().popUpLevel = 0;   // the mapping's remarks are not the benchmark's concern
    useLargestPart();
    auto* block = new LayoutBlock(&d->design);
    block->setName(String("BENCH"));
    d->design.addBlock(block);
    d->design.setTopBlock(block);
    std::istringstream in(designRecords());
    char keyword[kKeywordSize];
    int status = 0;
    while (nextKeyword(in, keyword)) block->readKeyword(status, keyword, in, block);
    d->layout = block->defaultLayout();
    d->layout->recountUnplaced();
    for (int k = 0; k < kUnits; ++k) {
      SFu* unit = block->findFunctionUnit(String(std::string("U").append(std::to_string(k)).c_str()));
      Point at(2 * (k % kColumns), k / kColumns);
      if (unit == nullptr || !d->layout->placeObject(unit, PfuCoord(at), false))
        fatalError("bench/timing", __LINE__);
    }
    d->layout->placeGlobalBlocks();
    RiseFallPair record;
    int skipped = 0, blocked = 0;
    routeLayoutChecked(d->layout, kModeRoute, record, skipped, d->failed, blocked);
    return d;
  }();
  return *made;
}

double peakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Each iteration analyses afresh: the analyser is marked stale first.
void BM_AnalyseTiming(benchmark::State& state) {
  RoutedDesign& d = routedDesign();
  TimingAnalyser* analyser = d.layout->timingAnalyser();
  int status = 0;
  for (auto _ : state) {
    analyser->disablePathType(0);
    analyser->enablePathType(0);   // stale: the next analysis runs in full
    status = analyseTiming(d.layout);
  }
  state.counters["units"] = kUnits;
  state.counters["connections"] = routeSinkCount(d.layout);
  state.counters["failed_routes"] = d.failed;
  state.counters["status"] = status;
  state.counters["paths_found"] = analyser->pathsFound();
  state.counters["paths_kept"] = d.layout->timingPathCount();
  state.counters["peak_rss_mb"] = peakResidentMb();
}
BENCHMARK(BM_AnalyseTiming)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
