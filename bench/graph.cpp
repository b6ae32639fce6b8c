// The routing graph of the 128 x 128 die: every output's destination list computed, the
// time that takes, the memory the lists and the inputs they make take, and the heap
// allocations per list entry once the resources exist (a list is one array, from the object
// pool's blocks for every wire inside the die, so that figure should be near 0).

#include <benchmark/benchmark.h>

#include "allocount.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "foundation/iterator.h"

namespace {

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

void addOutputs(tw::PhConn* resource, std::vector<tw::PhOutput*>& outputs) {
  for (int i = 0; i < resource->outputArraySize(); ++i) outputs.push_back(resource->outputAt(i));
}

// Every resource with outputs that the die has: the cells' function units and
// multiplexers, the chip-edge multiplexers, the I/O blocks, the pads and the global lines.
// Their outputs are made here, so that computing the lists makes only what the lists
// name.
std::vector<tw::PhOutput*> everyOutput(tw::HighTile& top) {
  std::vector<tw::PhOutput*> outputs;
  int n = top.cellsPerSide();
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      tw::LowTile* cell = top.cellCreate(tw::Point(x, y));
      addOutputs(cell->fuCreate(), outputs);
      std::unique_ptr<tw::Iterator> muxes = cell->completeMuxIterator();
      for (tw::Thing* m = muxes->first(); m != nullptr; m = muxes->next())
        addOutputs(static_cast<tw::PhConn*>(m), outputs);
    }
  }
  for (int side = tw::Side::BOTTOM; side <= tw::Side::RIGHT; ++side) {
    for (int q = 0; q < n; ++q) {
      for (int level = tw::Level::LEVEL0; level <= tw::Level::LEVEL3; ++level)
        addOutputs(top.muxObjectCreate(tw::EdgeMuxCoord(tw::Level(level), tw::Side(side), q)),
                   outputs);
      addOutputs(top.siteCreate(tw::IobCoord(tw::Side(side), q)), outputs);
      addOutputs(top.siteCreate(tw::PadCoord(tw::Side(side), q)), outputs);
    }
  }
  for (int g = tw::GlobalSignal::GLOBAL_ZERO; g <= tw::GlobalSignal::GLOBAL_REGWORD; ++g)
    addOutputs(top.siteCreate(tw::GlobalCoord(tw::GlobalSignal(g))), outputs);
  for (int q = 0; q < n; ++q) {
    addOutputs(top.muxObjectCreate(tw::EdgeMuxCoord::fromDirection(
                   tw::Level::LEVEL1, tw::Direction::N_CLOCK, q)),
               outputs);
    addOutputs(top.muxObjectCreate(tw::EdgeMuxCoord::fromDirection(
                   tw::Level::LEVEL2, tw::Direction::S_CLEAR, q)),
               outputs);
  }
  return outputs;
}

long computeAll(const std::vector<tw::PhOutput*>& outputs) {
  long entries = 0;
  for (tw::PhOutput* out : outputs) {
    entries += static_cast<long>(out->destinations().size());
  }
  return entries;
}

// Per iteration every list is computed and then dropped (the dropping is not timed). The
// first pass also makes the inputs and resources the lists name; its growth of the
// resident set is the memory of the whole graph.
void BM_EveryDestinationList(benchmark::State& state) {
  tw::resetDieState();   // the default die: 128 cells per side
  auto top = std::make_unique<tw::HighTile>(nullptr);
  std::vector<tw::PhOutput*> outputs = everyOutput(*top);
  // The benchmark may be run more than once, and the pools keep their storage: the first
  // run measures.
  static long grown = -1;
  long before = residentBytes();
  long entries = computeAll(outputs);
  if (grown < 0) grown = residentBytes() - before;
  top->release(1);

  long allocations = 0;
  for (auto _ : state) {
    long start = tw::bench::heapAllocations.load();
    entries = computeAll(outputs);
    allocations = tw::bench::heapAllocations.load() - start;
    state.PauseTiming();
    top->release(1);
    state.ResumeTiming();
  }
  state.counters["outputs"] = double(outputs.size());
  state.counters["entries"] = double(entries);
  state.counters["graph MiB"] = double(grown) / (1 << 20);
  state.counters["list MiB"] = double(entries) * sizeof(tw::PhInput*) / (1 << 20);
  state.counters["allocs/entry"] = double(allocations) / double(entries);
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_EveryDestinationList)->Unit(benchmark::kMillisecond);

// The same on a fresh tree per iteration: the first computation also makes every input
// that the lists name.
void BM_FirstDestinationLists(benchmark::State& state) {
  tw::resetDieState();
  long entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto top = std::make_unique<tw::HighTile>(nullptr);
    std::vector<tw::PhOutput*> outputs = everyOutput(*top);
    state.ResumeTiming();
    entries = computeAll(outputs);
    state.PauseTiming();
    top.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = double(entries);
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_FirstDestinationLists)->Unit(benchmark::kMillisecond);

}  // namespace
