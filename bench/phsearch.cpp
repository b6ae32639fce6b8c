// The phase-aware path search on the 128 x 128 die: one search of each parity from a cell's
// output to a far cell's input, the nodes it makes, and the heap allocations per node once
// the resources it meets exist (nodes come from the fixed table; only the open list's array
// is allocated and grown, so that figure should be near 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phconn.h"
#include "device/phfu.h"
#include "router/phsearch.h"

namespace {

std::atomic<long> heapAllocations{0};

}  // namespace

// Every heap allocation of the program is counted; the replacements pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Detaches every input of the path back from the target, so that the next search starts
// from the same free device.
void unroute(tw::PhInput* target) {
  tw::PtrList path;
  if (!target->traceDriver(path)) return;
  tw::TypedListIterator<tw::PhInput> it(path);
  for (tw::PhInput* in = it.first(); in != nullptr; in = it.next()) in->detachDriver();
}

void BM_FindPath(benchmark::State& state) {
  tw::resetDieState();   // the default die: 128 cells per side
  auto top = std::make_unique<tw::HighTile>(nullptr);
  tw::PhOutput* source = top->cellCreate(tw::Point(10, 10))->fuCreate()->outputAt(0);
  tw::PhInput* target = top->cellCreate(tw::Point(60, 70))->fuCreate()->inputAt(1);
  const auto parity = static_cast<uint8_t>(state.range(0));
  // A first search makes the resources and inputs it meets.
  if (tw::findPath(top.get(), source, target, parity, false) != 0) state.SkipWithError("no path");
  unroute(target);

  long allocations = 0;
  long nodes = 0;
  for (auto _ : state) {
    long start = heapAllocations.load();
    benchmark::DoNotOptimize(tw::findPath(top.get(), source, target, parity, false));
    allocations += heapAllocations.load() - start;
    nodes += tw::lastPathSearchStats().nodes;
    state.PauseTiming();
    unroute(target);
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(nodes) / double(state.iterations());
  state.counters["allocs/node"] = double(allocations) / double(nodes);
  state.SetItemsProcessed(nodes);
}
BENCHMARK(BM_FindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
