// Technology mapping and flattening of generated netlists: both must stay close to linear in
// the number of primitives (20,000 primitives map well within a second).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/flatten.h"
#include "design/instance.h"
#include "design/iomap.h"
#include "design/netobj.h"
#include "design/sfumap.h"
#include "design/sprim.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace {

using tw::Block;
using tw::String;

void addPrimitive(Block& block, const std::string& record) {
  std::istringstream in(record);
  char keyword[tw::kKeywordSize];
  tw::nextKeyword(in, keyword);
  auto* p = new tw::Primitive(&block, tw::ElementType::Undef);
  int status = 0;
  tw::readThing(p, status, in, &block);
  if (p->elementType().isIoBuffer())
    block.addIoBufferPrimitive(p);
  else
    block.addPrimitive(p);
}

// A netlist in the shape synthesis gives: pads with their buffers, register banks fed by
// small cones of gates and buffers, and a clock and a clear that reach every register.
// Primitive i drives net N<i>; inputs come from the few nets before it.
void buildNetlist(Block& block, int count, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto near = [&](int i) {
    int j = i - 1 - pick(8);
    std::string net = j >= 0 ? "N" : "PADIN";
    net += std::to_string(j >= 0 ? j : pick(64));
    return net;
  };
  int pads = count / 40;
  for (int k = 0; k < pads; ++k) {
    std::string n = std::to_string(k);
    addPrimitive(block, "(PRIM IBUF IB" + n + " (I PADIN" + n + ") (O N" + n + "))");
  }
  addPrimitive(block, "(PRIM IBUF IBCLK (I PADCLK) (O CLK))");
  for (int i = pads; i < count - pads; ++i) {
    std::string r = "(PRIM ";
    std::string name = " P" + std::to_string(i);
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
        r += "REG" + name + " (D " + near(i) + ") (CLK CLK)";
        if (pick(2) == 0) r += " (CLR " + near(i) + ")";
        r += " (Q N" + std::to_string(i) + "))";
        break;
      case 3:
      case 4:
        r += "BUF" + name + " (I " + near(i) + ") (O N" + std::to_string(i) + "))";
        break;
      case 5:
        r += "MUX" + name + " (D0 " + near(i) + ") (D1 " + near(i) + ") (S0 " + near(i) +
             ") (O N" + std::to_string(i) + "))";
        break;
      default: {
        static const char* const gates[] = {"AND", "OR", "XOR"};
        r += std::string(gates[pick(3)]) + name + " (I0" + (pick(4) == 0 ? "_B " : " ") +
             near(i) + ") (I1 " + near(i) + ") (O N" + std::to_string(i) + "))";
        break;
      }
    }
    addPrimitive(block, r);
  }
  for (int k = 0; k < pads; ++k) {
    std::string n = std::to_string(k);
    addPrimitive(block, "(PRIM OBUF OB" + n + " (I N" + std::to_string(count - 1 - pads - k) +
                            ") (O PADOUT" + n + "))");
  }
}

// Every third logic primitive joins a map group of its neighbourhood (some 16 primitives
// wide): the groups of relatively placed macros.
void addMapGroups(Block& block) {
  tw::ConstraintManager& manager = block.constraints();
  int i = 0;
  tw::TypedListIterator<tw::Primitive> it = block.primitiveIterator();
  for (tw::Primitive* p = it.first(); p != nullptr; p = it.next(), ++i) {
    if (i % 3 != 0) continue;
    auto* group = new tw::StringConstraint(p, tw::NamedType::PRIM,
                                           tw::ConstraintType(tw::ConstraintType::MAPGROUP),
                                           String::format("G%d", i / 16));
    if (manager.canAttach(group))
      manager.attach(group);
    else
      delete group;
  }
}

// Argument 1: with map groups.
void BM_MapGeneratedNetlist(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto block = std::make_unique<Block>();
    buildNetlist(*block, count, 271828);
    if (state.range(1) != 0) addMapGroups(*block);
    state.ResumeTiming();
    int status = 0;
    bool ok = tw::mapBlockIobs(block.get(), status) && tw::mapSfuGroups(block.get(), status);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    block.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapGeneratedNetlist)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Instances of one generated block, all flattened into the top block.
void BM_FlattenInstances(benchmark::State& state) {
  int instances = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    tw::Design design;
    Block* top = design.newBlock();
    top->setName(String("TOP"));
    design.addBlock(top);
    Block* sub = design.newBlock();
    sub->setName(String("SUB"));
    design.addBlock(sub);
    buildNetlist(*sub, 2000, 161803);
    auto* flatten = new tw::RawConstraint(tw::Domain(tw::Domain::STRUCTURAL),
                                          tw::Originator(tw::Originator::SCHEMATICS),
                                          tw::Gravity(tw::Gravity::REQUIRED),
                                          tw::ConstraintType(tw::ConstraintType::FLATTEN));
    sub->rawConstraints().add(flatten);
    for (int k = 0; k < instances; ++k)
      top->getOrCreateInstance(String("SUB"), String::format("U%d", k));
    state.ResumeTiming();
    tw::flattenHierarchy(top);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2000);
}
BENCHMARK(BM_FlattenInstances)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
