// Constraints at netlist scale: a block's raw constraints converted into its typed chain,
// a netlist's properties handed to a block one lookup each, records moved and dropped by
// object, and lookups by type, by target and by kind in lists and chains of 50,000
// primitives' constraints. The time must grow with the number of constraints, not with its
// square.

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


// A block converted again after each instance it flattens: its FLATTEN records, one per
// instance, stay in the list throughout, while each flattened instance brings two records.
void BM_ConvertAfterEachFlatten(benchmark::State& state) {
  resetMessenger();
  messenger().display = [](int, const String&, int) {};
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto block = std::make_unique<LayoutBlock>();
    block->setName(String("BENCH"));
    for (int i = 0; i < count; ++i) {
      String name = String::format("I%d", i);
      addRaw(*block, record(ConstraintType::FLATTEN, NamedType::INSTANCE, name));
      block->findOrCreatePrimitive(name, ElementType::AND);
    }
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      String name = String::format("I%d", i);
      addRaw(*block, record(ConstraintType::PRESERVE, NamedType::PRIM, name));
      addRaw(*block, record(ConstraintType::RECONFIG, NamedType::PRIM, name));
      block->convertRawConstraints();
    }
    state.PauseTiming();
    if (block->rawConstraints().count() != count) state.SkipWithError("records left behind");
    block.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertAfterEachFlatten)->Arg(2000)->Arg(8000)->Arg(25000)->Unit(
    benchmark::kMillisecond);

// ---- raw-constraint lookups at netlist scale ------------------------------------------------
//
// A netlist import hands every property of a primitive to its block only when the block has no
// record of that type on the primitive yet, so each record costs a lookup by (type, target).

constexpr int kPropertyTypes[] = {ConstraintType::RLOC, ConstraintType::GROUP,
                                  ConstraintType::PRESERVE};

std::vector<String> primitiveNames(int count) {
  std::vector<String> names;
  names.reserve(count);
  for (int i = 0; i < count; ++i) names.push_back(String::format("P%d", i));
  return names;
}

// Every primitive's properties, each guarded by a lookup unless `guarded` is false (the
// records are the same); the PART property of the design's top cell arrives first, so it
// ends up as the oldest record.
void importProperties(RawConstraintList& list, const std::vector<String>& names,
                      bool guarded = true) {
  RawConstraint* part = record(ConstraintType::PART, NamedType::BLOCK, String("BENCH"));
  part->setString(String("8410PG100"));
  list.add(part);
  for (const String& name : names)
    for (int type : kPropertyTypes)
      if (!guarded || list.findByTypeAndTarget(ConstraintType(type),
                                               NamedType(NamedType::PRIM), name) == nullptr)
        list.add(record(type, NamedType::PRIM, name));
}

void BM_ImportGuardedProperties(benchmark::State& state) {
  std::vector<String> names = primitiveNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    RawConstraintList list;
    importProperties(list, names);
    benchmark::DoNotOptimize(list.count());
    state.PauseTiming();
    list.deleteAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 3 * state.range(0));
}
BENCHMARK(BM_ImportGuardedProperties)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// Every primitive's records walked by target, as moving them to another block does.
void BM_MoveRecordsByTarget(benchmark::State& state) {
  std::vector<String> names = primitiveNames(static_cast<int>(state.range(0)));
  NamedType prim(NamedType::PRIM);
  for (auto _ : state) {
    state.PauseTiming();
    RawConstraintList from;
    RawConstraintList to;
    importProperties(from, names, false);
    state.ResumeTiming();
    for (const String& name : names) {
      RawConstraint* r = from.findByTarget(prim, name);
      while (r != nullptr) {
        RawConstraint* next = from.findByTarget(prim, name, r);
        from.remove(r);
        to.add(r);
        r = next;
      }
    }
    if (from.count() != 1) state.SkipWithError("records left behind");
  }
  state.SetItemsProcessed(state.iterations() * 3 * state.range(0));
}
BENCHMARK(BM_MoveRecordsByTarget)->Arg(2000)->Arg(8000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Every primitive leaves the block, its records with it.
void BM_RemoveRecordsForTargets(benchmark::State& state) {
  std::vector<String> names = primitiveNames(static_cast<int>(state.range(0)));
  NamedType prim(NamedType::PRIM);
  for (auto _ : state) {
    state.PauseTiming();
    RawConstraintList list;
    importProperties(list, names, false);
    state.ResumeTiming();
    for (const String& name : names) list.removeForTarget(prim, name);
    if (list.count() != 1) state.SkipWithError("records left behind");
  }
  state.SetItemsProcessed(state.iterations() * 3 * state.range(0));
}
BENCHMARK(BM_RemoveRecordsForTargets)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// Lookups in a list that holds 50,000 primitives' records: the design's PART (the oldest
// record), a type that only one record has, and a (type, target) pair per primitive.
class LookupFixture {
public:
  explicit LookupFixture(int count) : names_(primitiveNames(count)) {
    importProperties(list_, names_, false);
  }
  RawConstraintList list_;
  std::vector<String> names_;
};

void BM_FindPartInLargeList(benchmark::State& state) {
  LookupFixture fixture(static_cast<int>(state.range(0)));
  ConstraintType part(ConstraintType::PART);
  for (auto _ : state) benchmark::DoNotOptimize(fixture.list_.findByType(part));
}
BENCHMARK(BM_FindPartInLargeList)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_FindEveryTargetInLargeList(benchmark::State& state) {
  LookupFixture fixture(static_cast<int>(state.range(0)));
  NamedType prim(NamedType::PRIM);
  ConstraintType preserve(ConstraintType::PRESERVE);
  for (auto _ : state) {
    for (const String& name : fixture.names_) {
      benchmark::DoNotOptimize(fixture.list_.findByTarget(prim, name));
      benchmark::DoNotOptimize(fixture.list_.findByTypeAndTarget(preserve, prim, name));
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}
BENCHMARK(BM_FindEveryTargetInLargeList)->Arg(2000)->Arg(8000)->Arg(50000)->Unit(
    benchmark::kMillisecond);

// ---- typed lookups by kind --------------------------------------------------------------------

// A block of primitives with an RLOC and a PRESERVE each; then every kind is looked for, as
// the placer does, with kinds the block does not hold among them.
void BM_FindEveryKindInLargeChain(benchmark::State& state) {
  resetMessenger();
  messenger().display = [](int, const String&, int) {};
  int count = static_cast<int>(state.range(0));
  Block block;
  block.setName(String("BENCH"));
  for (int i = 0; i < count; ++i) {
    String name = String::format("P%d", i);
    block.findOrCreatePrimitive(name, ElementType::AND);
    RawConstraint* rloc = record(ConstraintType::RLOC, NamedType::PRIM, name);
    rloc->setPair(i % 100, (i / 100) % 100);
    addRaw(block, rloc);
    addRaw(block, record(ConstraintType::PRESERVE, NamedType::PRIM, name));
  }
  if (!block.convertRawConstraints()) state.SkipWithError("conversion failed");
  const ConstraintManager& manager = block.constraints();
  for (auto _ : state) {
    for (int kind = 0; kind < ConstraintType::kCount; ++kind)
      benchmark::DoNotOptimize(manager.findKind(ConstraintType(kind), nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * ConstraintType::kCount);
}
BENCHMARK(BM_FindEveryKindInLargeChain)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
