// The layout editor's placement questions on a filled layout of the 8410 die (128 x 128
// cells): whether the selection fits at a cell, asked afresh (one run per try, as a drop
// asks it) and over one prepared run (as a drag asks it at every mouse move), and whether the
// selection can move by an offset (Manual Place asks it once per move).

#include <benchmark/benchmark.h>

#include <string>

#include "benchdie.h"
#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/phfu.h"
#include "foundation/util.h"
#include "placer/pcalls.h"

namespace {

using namespace tw;

// Every other cell of the die holds a unit, each driving the one before it in its row; a
// 4 x 4 patch of units near the middle is selected.
struct FilledLayout {
  FilledLayout() {
    bench::useDie("8410");
    block = new LayoutBlock(&design);
    block->setName(String("BENCH"));
    design.addBlock(block);
    layout = block->defaultLayout();
    const int n = Die::cellsPerSide();
    for (int x = 0; x < n; x += 2) {
      SFu* previous = nullptr;
      for (int y = 0; y < n; ++y) {
        SFu* unit = block->createAutoNamedFunctionUnit();
        if (!layout->placeObject(unit, PfuCoord(Point(x, y)), false)) std::abort();
        if (previous != nullptr) {
          Net* net = block->getOrCreateNet(String(("N" + std::to_string(x) + "_" + std::to_string(y)).c_str()));
          net->setSourcePin(unit, 0);
          unit->setOutputNet(0, net);
          net->addSinkPin(previous, SFu::X1);
          previous->setInputNet(SFu::X1, net);
        }
        if (x >= 60 && x < 68 && y >= 60 && y < 64) layout->select(unit);
        previous = unit;
      }
    }
  }
  Design design;
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
};

FilledLayout& filled() {
  static FilledLayout* layout = new FilledLayout();
  return *layout;
}

void BM_FitAfresh(benchmark::State& state) {
  Layout* layout = filled().layout;
  int x = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(placeSelectionAtCell(layout, Point(x, 30)));
    x = (x + 2) % 120;
  }
}
BENCHMARK(BM_FitAfresh)->Unit(benchmark::kMillisecond);

void BM_FitPrepared(benchmark::State& state) {
  Layout* layout = filled().layout;
  SelectionFitRun prepared(layout);
  int x = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prepared.fitsAt(Point(x, 30)));
    x = (x + 2) % 120;
  }
}
BENCHMARK(BM_FitPrepared)->Unit(benchmark::kMicrosecond);

void BM_MoveCheck(benchmark::State& state) {
  Layout* layout = filled().layout;
  for (auto _ : state) benchmark::DoNotOptimize(placeSelectionManually(layout, Point(1, 0)));
}
BENCHMARK(BM_MoveCheck)->Unit(benchmark::kMillisecond);

}  // namespace
