// The object pool and the tokenizer: the two foundation paths every file read goes through.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/sexpr.h"
#include "foundation/thing.h"

namespace {

// All objects of a pass are live at once before the first is released, so the pool must hold
// range(0) blocks together.
void BM_PoolAllocateFree(benchmark::State& state) {
  tw::ObjectPool pool;
  std::vector<void*> objects(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto& p : objects) p = pool.allocate(48);
    for (auto* p : objects) pool.release(p, 48);
  }
  // An item is one allocate and release pair: with an argument of 1024, a pass counts 1024 items,
  // not 2048.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolAllocateFree)->Arg(1 << 10)->Arg(1 << 16);

void BM_TokenizeNetlist(benchmark::State& state) {
  std::ifstream file(TW_SOURCE_DIR "/data/examples/counter8.edn");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  for (auto _ : state) {
    // The previous pass read its stream to the end, so each pass needs a new one; its setup is
    // timed too.
    std::istringstream in(text);
    char keyword[tw::kKeywordSize];
    tw::String symbol;
    std::size_t tokens = 0;
    while (in) {
      // When no reader accepts the input, get() consumes one character, so the loop advances past
      // punctuation and stops at the end.
      if (tw::nextKeyword(in, keyword)) ++tokens;
      else if (tw::readName(in, symbol) || tw::readQuotedString(in, symbol)) ++tokens;
      else if (in.get() == EOF) break;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeNetlist);

}  // namespace
