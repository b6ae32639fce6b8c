// The layout editor's mouse logic on a filled 128 x 128 layout (the 8410 die): a function
// unit on every cell, each driving X1 of the unit to its right (or above, at the row's end).
// Measures the status text of one mouse move (site, pin and instance hit tests through the
// editor's pin index), a whole-die box select and Deselect All.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "benchdie.h"
#include "benchlay.h"
#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "device/phfu.h"
#include "draw/drawmgr.h"
#include "foundation/util.h"
#include "router/laysinks.h"

namespace {

using namespace tw;

Layout* makeFilledLayout(Design& design) {
  auto* block = new LayoutBlock(&design);
  block->setName(String("BENCH"));
  design.addBlock(block);
  Layout* layout = block->defaultLayout();
  const int n = Die::cellsPerSide();
  std::vector<SFu*> units;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      units.push_back(bench::placeCombUnit(block, layout, x, y, Point(x, y)));
    }
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    Net* net = block->getOrCreateNet(bench::indexedName("N", static_cast<long>(i)));
    net->setSourcePin(units[i], 0);
    units[i]->setOutputNet(0, net);
    units[i + 1]->setInputNet(SFu::X1, net);
    net->addSinkPin(units[i + 1], SFu::X1);
  }
  rebuildNetSinks(layout);
  return layout;
}

struct Filled {
  Filled() {
    resetMessenger();
    bench::useDie("8410");
    layout = makeFilledLayout(design);
  }
  Design design;
  Layout* layout = nullptr;
};

// One mouse move's status text, at points that walk over cells, pins and gaps.
void BM_StatusTextPerMove(benchmark::State& state) {
  Filled filled;
  DrawManager dm(filled.layout);
  const int n = Die::cellsPerSide();
  dm.statusText(cellToDrawing(Point(1, 1)));   // the pin index is built once
  const Point offsets[] = {fuOutputPin, fuInputPin[0], Point(48, 48), Point(10, 90), Point(95, 2)};
  int k = 0;
  for (auto _ : state) {
    int cell = (k * 7919) % (n * n);
    Point p = cellToDrawing(Point(cell % n, cell / n)) + offsets[k % 5];
    benchmark::DoNotOptimize(dm.statusText(p));
    ++k;
  }
}
BENCHMARK(BM_StatusTextPerMove)->Unit(benchmark::kMicrosecond);

// The release of a box drag over the whole die: units, instances, connections, routing.
void BM_BoxSelectWholeDie(benchmark::State& state) {
  Filled filled;
  DrawManager dm(filled.layout);
  const int n = Die::cellsPerSide();
  const Box die(-1, -1, n, n);
  for (auto _ : state) {
    state.PauseTiming();
    dm.deselectEverything();
    state.ResumeTiming();
    dm.selectPrimitivesInBox(die);
    dm.selectInstancesInBox(die);
    dm.selectSinksInBox(die);
    dm.selectRoutingInBox(die);
  }
  state.counters["selected"] = filled.layout->countSelected(1);
}
BENCHMARK(BM_BoxSelectWholeDie)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeselectEverything(benchmark::State& state) {
  Filled filled;
  DrawManager dm(filled.layout);
  const int n = Die::cellsPerSide();
  for (auto _ : state) {
    state.PauseTiming();
    dm.selectPrimitivesInBox(Box(0, 0, n - 1, n - 1));
    dm.selectSinksInBox(Box(0, 0, n - 1, n - 1));
    state.ResumeTiming();
    dm.deselectEverything();
  }
}
BENCHMARK(BM_DeselectEverything)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
