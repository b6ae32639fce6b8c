// The built-in commands over a big block: netlist and primlist of a block of 100,000
// objects, their lists printed into the journal and walked by the extractors, and a select
// of every primitive, whose handler walks its arguments once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "files/toplay.h"
#include "foundation/util.h"
#include "script/scrargs.h"
#include "script/scrsess.h"
#include "script/scrsym.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace {

// A netlist of one block: an input pad and buffer, then a chain of `count` inverters.
std::string chainNetlist(int count) {
  std::ostringstream e;
  e << "(edif big (external LIB\n"
       " (cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))\n"
       " (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))\n"
       " (cell IPAD (view V (interface (port PAD (direction OUTPUT))))))\n"
       "(library DESIGN (cell BIG (view V (interface (port IN (direction INPUT))) (contents\n"
       " (instance P (viewRef V (cellRef IPAD (libraryRef LIB))))\n"
       " (instance B (viewRef V (cellRef IBUF (libraryRef LIB))))\n";
  for (int i = 0; i < count; ++i)
    e << " (instance I" << i << " (viewRef V (cellRef INV (libraryRef LIB))))\n";
  e << " (net IN (joined (portRef IN) (portRef PAD (instanceRef P)) (portRef I (instanceRef B))))\n"
       " (net N0 (joined (portRef O (instanceRef B)) (portRef I (instanceRef I0))))\n";
  for (int i = 1; i < count; ++i)
    e << " (net N" << i << " (joined (portRef O (instanceRef I" << i - 1
      << ")) (portRef I (instanceRef I" << i << "))))\n";
  e << "))))) (design big (cellRef BIG (libraryRef DESIGN))))\n";
  return e.str();
}

// The session with the big design open, made once.
class BigDesign {
public:
  BigDesign() {
    tw::messenger().display = [](int, const tw::String&, int) {};
    dir_ = std::filesystem::temp_directory_path() / ("tw-bench-handlers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "big.edn") << chainNetlist(100000);
    tw::setEditSession(&session_);
    opened_ = session_.openFile(tw::String((dir_ / "big.edn").string()));
  }
  ~BigDesign() {
    session_.closeDesign();
    tw::setEditSession(nullptr);
    std::filesystem::remove_all(dir_);
  }
  bool opened() const { return opened_; }

private:
  tw::EditSession session_;
  std::filesystem::path dir_;
  bool opened_ = false;
};

BigDesign& bigDesign() {
  static BigDesign design;
  return design;
}

// Lists the block's nets or primitives, prints the list into the journal and walks it with
// the extractors.
void listPrintWalk(benchmark::State& state, const char* command) {
  if (!bigDesign().opened()) {
    state.SkipWithError("the design did not open");
    return;
  }
  std::ostringstream journal;
  tw::attachJournal(&journal);
  tw::runScriptText(tw::String("b = block(\"BIG\");"));
  const std::string text = std::string("l = ") + command + "(b); print(l);";
  for (auto _ : state) {
    journal.str(std::string());
    tw::runScriptText(tw::String(text));
    tw::SymbolTable* table = tw::globalSymbolTable();
    tw::ScriptValue symbol;
    table->find("l", symbol);
    tw::ScriptValue list = symbol.deref();
    int found = 0;
    if (command[0] == 'p') {
      tw::forEachPrimitiveArg(list, [&](tw::SObject*) { ++found; });
    } else {
      tw::forEachNetArg(list, [&](tw::Net*) { ++found; });
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(journal.str().size());
  }
  tw::closeJournal();
}

void BM_NetlistPrintWalk(benchmark::State& state) { listPrintWalk(state, "netlist"); }
void BM_PrimlistPrintWalk(benchmark::State& state) { listPrintWalk(state, "primlist"); }
BENCHMARK(BM_NetlistPrintWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimlistPrintWalk)->Unit(benchmark::kMillisecond);

}  // namespace
