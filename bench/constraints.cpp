// Conversion of a block's raw constraints: a netlist's worth of placement, grouping and
// width constraints, converted into the block's typed chain. The time must grow with the
// number of constraints, not with its square.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/sprim.h"
#include "foundation/util.h"

namespace {

using namespace tw;

RawConstraint* record(int type, int kind, const String& name) {
  auto* r = new RawConstraint(Domain(Domain::PHYSICAL), Originator(Originator::SCHEMATICS),
                              Gravity(Gravity::REQUIRED), ConstraintType(type));
  r->setTarget(NamedType(kind), name);
  return r;
}

void addRaw(Block& block, RawConstraint* r) {
  if (block.rawConstraints().canAdd(r)) block.rawConstraints().add(r);
}

// Per primitive an RLOC, a GROUP and a PRESERVE; per net a W and an RTDEFER: five
// constraints for every pair of primitive and net.
std::unique_ptr<Block> makeBlock(int count) {
  auto block = std::make_unique<Block>();
  block->setName(String("BENCH"));
  for (int i = 0; i < count; ++i) {
    String primName = String::format("P%d", i);
    String netName = String::format("N%d", i);
    block->findOrCreatePrimitive(primName, i % 2 ? ElementType::AND : ElementType::REG);
    block->getOrCreateNet(netName);
    RawConstraint* rloc = record(ConstraintType::RLOC, NamedType::PRIM, primName);
    rloc->setPair(i % 100, (i / 100) % 100);
    addRaw(*block, rloc);
    RawConstraint* group = record(ConstraintType::GROUP, NamedType::PRIM, primName);
    group->setString(String::format("G%d", i % 64));
    addRaw(*block, group);
    addRaw(*block, record(ConstraintType::PRESERVE, NamedType::PRIM, primName));
    RawConstraint* width = record(ConstraintType::W, NamedType::NET, netName);
    width->setValue(1 + i % 20);
    addRaw(*block, width);
    addRaw(*block, record(ConstraintType::RTDEFER, NamedType::NET, netName));
  }
  return block;
}

void BM_ConvertRawConstraints(benchmark::State& state) {
  resetMessenger();
  messenger().display = [](int, const String&, int) {};
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Block> block = makeBlock(count);
    state.ResumeTiming();
    bool ok = block->convertRawConstraints();
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    if (!ok || !block->rawConstraints().isEmpty()) state.SkipWithError("conversion failed");
    block.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 5 * state.range(0));
}
BENCHMARK(BM_ConvertRawConstraints)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond);

// Many ROUTE lists on one net (each goes before the others), then all removed with it.
void BM_AttachAndDeleteRouteLists(benchmark::State& state) {
  resetMessenger();
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Block block;
    block.setName(String("BENCH"));
    Net* net = block.getOrCreateNet(String("N"));
    for (int i = 0; i < count; ++i) {
      auto* route = new ListConstraint(net, NamedType(NamedType::NET),
                                       ConstraintType(ConstraintType::ROUTE));
      if (block.constraints().canAttach(route)) block.constraints().attach(route);
      else delete route;
    }
    block.constraints().deleteAllOf(net);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AttachAndDeleteRouteLists)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
