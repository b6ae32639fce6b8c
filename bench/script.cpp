// The script language's two paths that grow with their input: a list built from rising keys
// (the usual listing, 0, 1, 2, ...) and a long script parsed, checked and run.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "script/scrarray.h"
#include "script/scrsess.h"

namespace {

// Inserts keys 0..n-1, finds each and prints the list.
void BM_ArrayRisingKeys(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* array = new tw::ScriptArray;
    tw::ScriptValue list(array);
    for (int k = 0; k < n; ++k) array->insertOrFind(k) = tw::ScriptValue(static_cast<float>(k));
    int found = 0;
    for (int k = 0; k < n; ++k) found += array->find(k).isDefined() ? 1 : 0;
    std::ostringstream out;
    list.print(out);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ArrayRisingKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity();

// A script of n lines: assignments, a conditional and comment lines.
std::string longScript(int lines) {
  std::string text = "n = 0;\n";
  for (int i = 0; i < lines; ++i) {
    switch (i % 4) {
      case 0: text += "x = " + std::to_string(i) + ";\n"; break;
      case 1: text += "y = x * 2 + 1;\n"; break;
      case 2: text += "if (y > x) n = n + 1; else n = 0;\n"; break;
      default: text += "// line " + std::to_string(i) + "\n"; break;
    }
  }
  text += "z = n;\n";
  return text;
}

void BM_ScriptParseCheckRun(benchmark::State& state) {
  const std::string text = longScript(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::istringstream in(text);
    bool ok = tw::runScriptStream(in);
    benchmark::DoNotOptimize(ok);
  }
  tw::resetScriptState();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptParseCheckRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
