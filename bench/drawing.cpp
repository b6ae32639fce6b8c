// The layout drawing to the recording canvas on the 8410 die (128 x 128 cells): function
// units on every other cell of every other row, each driving the next unit of its row and
// the unit above, placed and routed by the router once. Measures a full redraw with the
// default view options, the whole die visible, and one zoomed to 16 x 16 cells.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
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
#include "device/phfu.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "draw/phdraw.h"
#include "foundation/util.h"
#include "router/layacts.h"
#include "router/laysinks.h"
#include "session/actrec.h"

namespace {

using namespace tw;

struct Fixture {
  Design design;
  Layout* layout = nullptr;
  int units = 0;
  int failed = 0;
};

// Made and routed once for all the benchmarks.
Fixture& fixture() {
  static std::unique_ptr<Fixture> made = [] {
    resetMessenger();
    bench::useDie("8410");
    auto f = std::make_unique<Fixture>();
    auto* block = new LayoutBlock(&f->design);
    block->setName(String("DRAW"));
    f->design.addBlock(block);
    f->layout = block->defaultLayout();
    const int side = Die::cellsPerSide() / 2;
    std::vector<SFu*> units(static_cast<std::size_t>(side) * side);
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j)
        units[static_cast<std::size_t>(i) * side + j] =
            bench::placeCombUnit(block, f->layout, 2 * i, 2 * j, Point(2 * i, 2 * j));
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        SFu* source = units[static_cast<std::size_t>(i) * side + j];
        Net* net = block->getOrCreateNet(bench::indexedName("N", i, j));
        net->setSourcePin(source, 0);
        source->setOutputNet(0, net);
        const int pins[2][3] = {{(i + 1) % side, j, SFu::X1}, {i, (j + 1) % side, SFu::X2}};
        for (const auto& p : pins) {
          SFu* load = units[static_cast<std::size_t>(p[0]) * side + p[1]];
          load->setInputNet(p[2], net);
          net->addSinkPin(load, p[2]);
        }
      }
    LayoutActionRecord record(LayoutActionRecord::kRoute);
    runLayoutAction(f->layout, record);
    f->units = side * side;
    f->failed = record.failed;
    return f;
  }();
  return *made;
}

void drawAt(benchmark::State& state, const Box& box) {
  Fixture& f = fixture();
  DrawManager dm(f.layout, nullptr);
  dm.fitLayout(Point(1200, 1200));
  dm.viewOptions() = defaultViewOptions();
  dm.setViewBox(box);
  RecordingCanvas canvas;
  dm.setCanvas(&canvas);
  for (auto _ : state) {
    canvas.clear();
    drawLayout(f.layout, dm);
    benchmark::DoNotOptimize(canvas.records().data());
  }
  state.counters["units"] = f.units;
  state.counters["unrouted"] = f.failed;
  state.counters["lines"] = canvas.lineCount();
}

void BM_RedrawWholeDie(benchmark::State& state) {
  drawAt(state, Box(-1, -1, Die::cellsPerSide(), Die::cellsPerSide()));
}
void BM_RedrawZoomed16(benchmark::State& state) { drawAt(state, Box(48, 48, 63, 63)); }

BENCHMARK(BM_RedrawWholeDie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomed16)->Unit(benchmark::kMillisecond);

}  // namespace
