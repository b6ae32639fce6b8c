// The configuration output of a fully used layout of the largest die: every cell holds a
// placed function unit (a register), each unit's output routed a few multiplexers along
// the wiring. Measured: the rebuild of the layout's device image, and a whole generator run
// on it with every word handed to a writer that drops it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/confset.h"
#include "design/block.h"
#include "design/combcfg.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/phfu.h"
#include "foundation/random.h"
#include "foundation/util.h"
#include "router/layserv.h"

namespace {

using namespace tw;

class NullWriter : public ConfigFileWriter {
public:
  void writeWord(uint32_t, uint32_t) override { ++words; }
  void writeComment(const String&) override {}
  long long words = 0;
};

struct FullLayout {
  Design design;
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
};

FullLayout& fullLayout() {
  static FullLayout* made = [] {
    // Checking the routing is the router's: the run configures the layout as it stands.
    const char* ini = "/tmp/tarnwell-bench-config.ini";
    std::ofstream(ini) << "[Data]\nChk=314159265358\n[Debug]\nInvComp=0\nPRCheck=0\n";
    setenv("TARNWELL_INI", ini, 1);
    resetMessenger();
    messenger().popUpLevel = 0;
    Part part{String("8410"), String("8410.die"), String("P"), String("p.pkg"), String("2"),
              String("x.dly")};
    if (!readDieFile(String(TW_SOURCE_DIR "/data"), &part)) std::abort();
    installLayoutServices();
    auto* f = new FullLayout;
    f->block = new LayoutBlock(&f->design);
    f->block->setName(String("BENCH"));
    f->design.addBlock(f->block);
    f->layout = f->block->defaultLayout();
    const int n = Die::cellsPerSide();
    HighTile* top = f->layout->topTile();
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y) {
        SFu* unit = f->block->createAutoNamedFunctionUnit();
        unit->setConfiguration(CombConfig::Q);
        unit->setRegisterOnOutput(false);
        unit->setRegisterProtected(false);
        if (!f->layout->placeObject(unit, PfuCoord(Point(x, y)), false)) std::abort();
      }
    RandomGenerator random;
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y) {
        PhOutput* driver = top->siteAt(PfuCoord(Point(x, y)))->outputAt(0);
        for (int k = 0; k < 3; ++k) {
          std::vector<PhInput*> free;
          for (PhInput* input : driver->destinations())
            if (!input->isDriven() && input->owner()->constCoord()->isMux()) free.push_back(input);
          driver->release(1);
          if (free.empty()) break;
          PhInput* next = free[static_cast<std::size_t>(random.next()) % free.size()];
          next->attachDriver(driver);
          driver = next->owner()->outputAt(0);
        }
      }
    return f;
  }();
  return *made;
}

void BM_ImageRebuild(benchmark::State& state) {
  FullLayout& f = fullLayout();
  disableInversionCompensation();
  for (auto _ : state) {
    f.layout->markImageStale();
    benchmark::DoNotOptimize(f.layout->deviceImage());
  }
}

void BM_RebuildAndRun(benchmark::State& state) {
  FullLayout& f = fullLayout();
  NullWriter writer;
  setCurrentConfigWriter(&writer);
  setSymEnabled(false);
  for (auto _ : state) {
    f.layout->markImageStale();
    if (!f.block->runBitweave(f.layout)) std::abort();
  }
  setCurrentConfigWriter(nullptr);
  state.counters["words"] = static_cast<double>(writer.words) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ImageRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildAndRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
