// The contents palette's list on a layout of 10,000 placed function units (the 8410 die):
// a refill, then Select All with every selection told to the list as the editor tells it
// (one call per selected object). The list selection must end as the walk
// over every entry gives it.

#include <benchmark/benchmark.h>

#include <vector>

#include "benchdie.h"
#include "benchlay.h"
#include "design/design.h"
#include "foundation/util.h"
#include "device/die.h"
#include "win11/core/palette.h"

namespace {

using namespace tw;

constexpr int kUnits = 10000;

struct Filled {
  Filled() {
    resetMessenger();
    bench::useDie("8410");
    layout = bench::fillRowsWithUnits(design, kUnits);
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

// Select All as the list sees it: every unit joins the layout's selection and the list is
// told of each (the editor's cross-probe does so once per selected object).
void BM_RefillAndSyncedSelectAll(benchmark::State& state) {
  Filled filled;
  ui::PaletteModel model;
  std::vector<SFu*> units;
  TypedListIterator<SFu> it = filled.layout->functionUnitIterator();
  for (SFu* unit = it.first(); unit != nullptr; unit = it.next()) units.push_back(unit);
  for (auto _ : state) {
    state.PauseTiming();
    for (SFu* unit : units) filled.layout->deselect(unit);
    state.ResumeTiming();
    model.refill(filled.layout);
    for (SFu* unit : units) {
      filled.layout->select(unit);
      model.syncSelection(3, unit);
    }
  }
  if (model.count() != kUnits || model.selectedCount() != kUnits || !agreesWithTheWalk(model))
    state.SkipWithError("the list selection differs from the walk over the entries");
  state.counters["entries"] = model.count();
}
BENCHMARK(BM_RefillAndSyncedSelectAll)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
