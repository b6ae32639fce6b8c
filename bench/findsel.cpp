// Find over a layout of 10,000 placed function units (the 8410 die) with an editor drawing
// on the recording canvas and the edit session probing the schematic: the fill of the
// "Function Units" list (names, selection, the one sort) and "&Select All", whose selection
// and probe calls are those of picking the entries one by one (tests/ui/find_test).

#include <benchmark/benchmark.h>

#include "benchdie.h"
#include "benchlay.h"
#include "core/find.h"
#include "design/design.h"
#include "device/die.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "foundation/util.h"
#include "recview.h"
#include "session/edhooks.h"
#include "session/edsess.h"

namespace {

using namespace tw;

constexpr int kUnits = 10000;

struct CountingProbe : SchematicProbe {
  void probeName(const String&) override { ++names; }
  long names = 0;
};

struct Filled {
  Filled() {
    resetMessenger();
    bench::useDie("8410");
    setEditSession(&session);
    session.setProbe(&probe);
    layout = bench::fillRowsWithUnits(design, kUnits);
    const int n = Die::cellsPerSide();
    dm = std::make_unique<DrawManager>(layout, &view);
    dm->fitLayout(Point(1024, 1024));
    dm->setViewBox(Box(0, 0, n - 1, n - 1));
    dm->setCanvas(&canvas);
  }
  ~Filled() {
    dm.reset();
    session.setProbe(nullptr);
    setEditSession(nullptr);
  }
  EditSession session;
  CountingProbe probe;
  Design design;
  Layout* layout = nullptr;
  test::RecordingView view;
  RecordingCanvas canvas;
  std::unique_ptr<DrawManager> dm;
};

void BM_FindFillUnits(benchmark::State& state) {
  Filled filled;
  ui::FindController find(*filled.dm);
  for (auto _ : state) {
    find.kindChanged(ui::kFindUnits);
    benchmark::DoNotOptimize(find.entries().data());
  }
  state.counters["entries"] = static_cast<double>(find.entries().size());
}
BENCHMARK(BM_FindFillUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindSelectAllUnits(benchmark::State& state) {
  Filled filled;
  ui::FindController find(*filled.dm);
  find.kindChanged(ui::kFindUnits);
  long probes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    find.selectAll(false);
    filled.canvas.clear();
    filled.probe.names = 0;
    state.ResumeTiming();
    find.selectAll(true);
    probes = filled.probe.names;
  }
  state.counters["selected"] = filled.layout->countSelected(3);
  state.counters["probes"] = static_cast<double>(probes);
}
BENCHMARK(BM_FindSelectAllUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
