// The phase-aware path search on the 128 x 128 die: one search of each parity from a cell's
// output to the input of a cell a few cells away (the search reroutes the last hops of a
// connection) and to a far cell, which the quick search's fixed node table does not reach,
// so that the larger search follows it; the nodes each makes, and the heap allocations
// per node once the resources they meet exist (the quick search's nodes come from the fixed
// table, the larger ones' from blocks of the same size). Then a search where only a few
// multiplexers around two cells are free and the only even path re-enters an input that the
// first chain to reach the magic wire holds: every form runs, and the complete one finds it.
// And a search that fails in a crowded region: every multiplexer the search may walk within
// one cell of the source is free, but for the target's own input multiplexer, and everything
// else they reach is taken; every form runs and none finds a path.

#include <benchmark/benchmark.h>

#include "allocount.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "router/phsearch.h"

namespace {

// Detaches every input of the path back from the target, so that the next search starts
// from the same free device.
void unroute(tw::PhInput* target) {
  tw::PtrList path;
  if (!target->traceDriver(path)) return;
  tw::TypedListIterator<tw::PhInput> it(path);
  for (tw::PhInput* in = it.first(); in != nullptr; in = it.next()) in->detachDriver();
}

void BM_FindPath(benchmark::State& state) {
  tw::resetDieState();   // the default die: 128 cells per side
  auto top = std::make_unique<tw::HighTile>(nullptr);
  tw::PhOutput* source = top->cellCreate(tw::Point(10, 10))->fuCreate()->outputAt(0);
  const tw::Point to = state.range(1) == 0 ? tw::Point(14, 13) : tw::Point(60, 70);
  tw::PhInput* target = top->cellCreate(to)->fuCreate()->inputAt(1);
  const auto parity = static_cast<uint8_t>(state.range(0));
  // A first search makes the resources and inputs it meets. The far target lies beyond what
  // the quick search's 45000 nodes reach (existing routing costs nothing, a new wire 1 to 4,
  // while the estimate counts hops): the thorough search finds it.
  if (tw::findPath(top.get(), source, target, parity, false) != 0) {
    state.SkipWithError("no path");
    return;
  }
  if ((tw::lastPathSearchStats().thoroughNodes > 0) != (state.range(1) != 0)) {
    state.SkipWithError("the quick search decided the far target");
    return;
  }
  unroute(target);
  long allocations = 0;
  long nodes = 0;
  long thorough = 0;
  for (auto _ : state) {
    long start = tw::bench::heapAllocations.load();
    benchmark::DoNotOptimize(tw::findPath(top.get(), source, target, parity, false));
    allocations += tw::bench::heapAllocations.load() - start;
    nodes += tw::lastPathSearchStats().nodes;
    thorough += tw::lastPathSearchStats().thoroughNodes;
    state.PauseTiming();
    unroute(target);
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(nodes) / double(state.iterations());
  state.counters["thorough_nodes"] = double(thorough) / double(state.iterations());
  state.counters["allocs/node"] = double(allocations) / double(nodes + thorough);
  state.SetItemsProcessed(nodes + thorough);
}
BENCHMARK(BM_FindPath)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_FindPathComplete(benchmark::State& state) {
  tw::resetDieState();
  auto top = std::make_unique<tw::HighTile>(nullptr);
  tw::PhOutput* source = top->cellCreate(tw::Point(20, 20))->fuCreate()->outputAt(0);
  tw::PhConn* sink = top->cellCreate(tw::Point(21, 20))->fuCreate();
  tw::PhInput* target = sink->inputAt(1);
  tw::PhOutput* other = top->cellCreate(tw::Point(90, 90))->fuCreate()->outputAt(0);
  const tw::Level l0 = tw::Level::LEVEL0, l1 = tw::Level::LEVEL1;
  std::vector<tw::PhConn*> free = {
      top->muxObjectCreate(tw::RouteMuxCoord(tw::Point(20, 20), l0, tw::Direction::EAST)),
      top->muxObjectCreate(tw::PfuMuxCoord(tw::Point(21, 20), 1)),
      top->muxObjectCreate(tw::PfuMuxCoord(tw::Point(21, 20), 2)),
      top->muxObjectCreate(tw::MagicMuxCoord(tw::Point(21, 20))),
      top->muxObjectCreate(tw::RouteMuxCoord(tw::Point(21, 20), l1, tw::Direction::SOUTH)),
      top->muxObjectCreate(tw::PfuMuxCoord(tw::Point(21, 17), 1)),
      top->muxObjectCreate(tw::MagicMuxCoord(tw::Point(21, 17))),
      top->muxObjectCreate(tw::RouteMuxCoord(tw::Point(21, 19), l1, tw::Direction::NORTH)),
  };
  // Everything else the source and these multiplexers reach is taken by another net.
  std::set<tw::PhInput*> kept;
  for (tw::PhConn* mux : free) kept.insert(mux->inputAt(0));
  auto take = [&](tw::PhOutput* out) {
    for (tw::PhInput* d : out->destinations())
      if (kept.count(d) == 0 && d->owner() != sink && !d->isDriven()) d->attachDriver(other);
  };
  take(source);
  for (tw::PhConn* mux : free) take(mux->outputAt(0));
  tw::resetPathSearch();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::findPath(top.get(), source, target, 0, false));
    state.PauseTiming();
    unroute(target);
    state.ResumeTiming();
  }
  const tw::PathSearchTotals totals = tw::pathSearchTotals();
  if (totals.byComplete != totals.searches) state.SkipWithError("not found by the complete search");
  const double n = double(std::max(totals.searches, 1L));
  state.counters["large_nodes"] = double(totals.largeNodes) / n;
  state.counters["thorough_nodes"] = double(totals.thoroughNodes) / n;
  state.counters["complete_nodes"] = double(totals.completeNodes) / n;
}
BENCHMARK(BM_FindPathComplete)->Unit(benchmark::kMicrosecond);

// Whether the search may walk through the multiplexer: not a cell's X1 input multiplexer,
// nor a clock or clear line.
bool isWalkable(tw::PhConn* owner) {
  if (!owner->isOnMux()) return false;
  const tw::PhCoord& c = *owner->constCoord();
  if (c.isPfuMux() && c.inputIndex() == 0) return false;
  if (!(c.isRouteMux() || c.isEdgeMux())) return true;
  return c.direction() != tw::Direction::N_CLOCK && c.direction() != tw::Direction::S_CLEAR;
}

void BM_FindPathFailsInACrowdedRegion(benchmark::State& state) {
  tw::resetDieState();
  auto top = std::make_unique<tw::HighTile>(nullptr);
  const tw::Point at(20, 20);
  tw::PhOutput* source = top->cellCreate(at)->fuCreate()->outputAt(0);
  tw::PhConn* sink = top->cellCreate(tw::Point(21, 20))->fuCreate();
  tw::PhInput* target = sink->inputAt(1);
  tw::PhConn* targetMux = top->muxObjectCreate(tw::PfuMuxCoord(tw::Point(21, 20), 1));
  tw::PhOutput* other = top->cellCreate(tw::Point(90, 90))->fuCreate()->outputAt(0);
  // The free region: the walkable multiplexers within one cell of the source that the source
  // reaches through them, but for the target's input multiplexer.
  auto isFree = [&](tw::PhConn* owner) {
    if (owner == targetMux || !isWalkable(owner)) return false;
    const tw::Point p = owner->constCoord()->gridPoint();
    return std::abs(p.x - at.x) <= 1 && std::abs(p.y - at.y) <= 1;
  };
  std::set<tw::PhConn*> free;
  std::vector<tw::PhOutput*> outputs = {source};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (tw::PhInput* d : outputs[i]->destinations()) {
      tw::PhConn* owner = d->owner();
      if (isFree(owner) && free.insert(owner).second) outputs.push_back(owner->outputAt(0));
    }
  }
  // Everything else the region reaches is taken by another net.
  for (tw::PhOutput* out : outputs)
    for (tw::PhInput* d : out->destinations())
      if (free.count(d->owner()) == 0 && d->owner() != sink && !d->isDriven()) d->attachDriver(other);
  tw::resetPathSearch();
  int status = 0;
  for (auto _ : state) {
    status = tw::findPath(top.get(), source, target, 0, false);
    benchmark::DoNotOptimize(status);
  }
  if (status == 0) state.SkipWithError("a path was found");
  const tw::PathSearchTotals totals = tw::pathSearchTotals();
  const double n = double(std::max(totals.searches, 1L));
  state.counters["free_muxes"] = double(free.size());
  state.counters["quick_nodes"] = double(totals.quickNodes) / n;
  state.counters["large_nodes"] = double(totals.largeNodes) / n;
  state.counters["thorough_nodes"] = double(totals.thoroughNodes) / n;
  state.counters["complete_nodes"] = double(totals.completeNodes) / n;
}
BENCHMARK(BM_FindPathFailsInACrowdedRegion)->Unit(benchmark::kMillisecond);

}  // namespace
