// The contents palette's list on a layout of 10,000 placed function units (the 8410 die):
// a refill, then Select All over the whole die with every selection told to the list as the
// editor tells it (one call per selected object). The list selection must end as the walk
// over every entry gives it.

#include <benchmark/benchmark.h>

#include "benchdie.h"
#include "benchlay.h"
#include "design/design.h"
#include "foundation/util.h"
#include "device/die.h"
#include "win11/core/palette.h"
#include "win11/draw/drawmgr.h"

namespace {

using namespace tw;

constexpr int kUnits = 10000;

struct Filled {
  Filled() {
    resetMessenger();
    bench::useDie("8410");
    auto* block = new LayoutBlock(&design);
    block->setName(String("BENCH"));
    design.addBlock(block);
    layout = block->defaultLayout();
    const int n = Die::cellsPerSide();
    for (int i = 0; i < kUnits; ++i)
      bench::placeCombUnit(block, layout, i % n, i / n, Point(i % n, i / n));
  }
  Design design;
  Layout* layout = nullptr;
};

// Whether every entry's list selection is its object's selection state, as the plain walk
// over the entries sets it.
bool agreesWithTheWalk(const ui::PaletteModel& model) {
  for (int i = 0; i < model.count(); ++i)
    if (model.isSelected(i) != model.item(i).isSelected()) return false;
  return true;
}

void BM_RefillAndSyncedSelectAll(benchmark::State& state) {
  Filled filled;
  ui::PaletteModel model;
  DrawManager dm(filled.layout);
  const int n = Die::cellsPerSide();
  editorServices().probeSchematic = [&model](int code, Thing* item) {
    model.syncSelection(code, item);
  };
  for (auto _ : state) {
    state.PauseTiming();
    dm.deselectEverything();
    state.ResumeTiming();
    model.refill(filled.layout);
    dm.selectPrimitivesInBox(Box(0, 0, n - 1, n - 1));
  }
  editorServices().probeSchematic = nullptr;
  if (model.count() != kUnits || model.selectedCount() != kUnits || !agreesWithTheWalk(model))
    state.SkipWithError("the list selection differs from the walk over the entries");
  state.counters["entries"] = model.count();
}
BENCHMARK(BM_RefillAndSyncedSelectAll)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
