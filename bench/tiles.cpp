// The tile tree: making every multiplexer of a 128 x 128 die and dropping it again, the
// memory that takes, and the lookups of multiplexers, cells and sites on a full tree.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phpad.h"
#include "device/routmxcd.h"

namespace {

// The resident set of the process in bytes.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

int buildEverything(tw::HighTile& top) {
  int n = top.cellsPerSide();
  int muxes = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      tw::LowTile* cell = top.cellCreate(tw::Point(x, y));
      cell->createAllMuxes();
      for (int slot = 0; slot < cell->muxCount(); ++slot)
        if (cell->muxInSlot(slot) != nullptr) ++muxes;
    }
  }
  return muxes;
}

// Every cell's multiplexers made and the tree dropped, per iteration. The first
// iteration's growth of the resident set is the memory the tree takes (the object pool
// keeps its storage, so later iterations reuse it).
void BM_CreateAndDropEveryMultiplexer(benchmark::State& state) {
  tw::resetDieState();   // the default die: 128 cells per side
  // The benchmark may be run more than once; the first tree built measures.
  static long grown = -1;
  long before = residentBytes();
  int muxes = 0;
  for (auto _ : state) {
    auto top = std::make_unique<tw::HighTile>(nullptr);
    muxes = buildEverything(*top);
    if (grown < 0) grown = residentBytes() - before;
    top.reset();
  }
  state.counters["muxes"] = muxes;
  state.counters["MiB"] = double(grown) / (1 << 20);
  state.counters["bytes/mux"] = double(grown) / muxes;
  state.counters["sizeof(PhMux kinds)"] = double(sizeof(tw::PhMux) + 16);
  state.counters["sizeof(LowTile)"] = double(sizeof(tw::LowTile));
  state.SetItemsProcessed(state.iterations() * muxes);
}
BENCHMARK(BM_CreateAndDropEveryMultiplexer)->Unit(benchmark::kMillisecond);

class FullTree {
public:
  FullTree() {
    tw::resetDieState();
    top = std::make_unique<tw::HighTile>(nullptr);
    buildEverything(*top);
    std::mt19937 random(314159);
    int n = top->cellsPerSide();
    for (int i = 0; i < 4096; ++i) {
      tw::Point p(int(random() % n), int(random() % n));
      coords.emplace_back(p, tw::Level::LEVEL0, tw::Direction(int(random() % 4)));
    }
    for (int i = 0; i < 4096; ++i)
      pads.emplace_back(tw::Side(int(random() % 4)), int(random() % n));
  }
  std::unique_ptr<tw::HighTile> top;
  std::vector<tw::RouteMuxCoord> coords;
  std::vector<tw::PadCoord> pads;
};

FullTree& fullTree() {
  static FullTree tree;
  return tree;
}

void BM_MuxAt(benchmark::State& state) {
  FullTree& tree = fullTree();
  std::size_t i = 0;
  for (auto _ : state) {
    const tw::RouteMuxCoord& c = tree.coords[i++ & 4095];
    benchmark::DoNotOptimize(tree.top->objectAt(c));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MuxAt);

void BM_CellAt(benchmark::State& state) {
  FullTree& tree = fullTree();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.top->cellAt(tree.coords[i++ & 4095].point()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellAt);

void BM_SiteAt(benchmark::State& state) {
  FullTree& tree = fullTree();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.top->siteAt(tree.pads[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SiteAt);

}  // namespace
