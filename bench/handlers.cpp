// The built-in commands over a big block: netlist and primlist of a block of some 45,000
// objects (a chain of 30,000 inverters and the 15,000 nets left between them once two
// inverters share a function unit), their lists printed into the journal and walked by the
// extractors, and a select of every primitive, whose handler walks its arguments once. The
// chain is about as long as the largest part takes. Each case reports how many items it
// handled and stops with an error when its list came back empty or its select selected
// nothing, so that it never times a command that found nothing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "design/phlay.h"
#include "files/toplay.h"
#include "foundation/util.h"
#include "script/scrargs.h"
#include "script/scrarray.h"
#include "script/scrsess.h"
#include "script/scrsym.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace {

// Mapped two to a function unit: 15,000 units, within the 16,384 cells of the largest part.
constexpr int kInverters = 30000;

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
  e << ")))) (design big (cellRef BIG (libraryRef DESIGN))))\n";
  return e.str();
}

// The session with the big design open, made once.
class BigDesign {
public:
  BigDesign() {
    tw::messenger().display = [](int, const tw::String&, int) {};
    dir_ = std::filesystem::temp_directory_path() / ("tw-bench-handlers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "big.edn") << chainNetlist(kInverters);
    tw::setEditSession(&session_);
    opened_ = session_.openFile(tw::String((dir_ / "big.edn").string()));
  }
  ~BigDesign() {
    session_.closeDesign();
    tw::setEditSession(nullptr);
    std::filesystem::remove_all(dir_);
  }
  bool opened() const { return opened_; }
  tw::EditSession& session() { return session_; }

private:
  tw::EditSession session_;
  std::filesystem::path dir_;
  bool opened_ = false;
};

BigDesign& bigDesign() {
  static BigDesign design;
  return design;
}

// One statement run as the command line runs it (a line runs its last statement only).
void run(const std::string& statement) { tw::runScriptText(tw::String(statement)); }

// What a script variable holds (nothing when there is no such variable).
tw::ScriptValue variable(const char* name) {
  tw::ScriptValue symbol;
  if (!tw::globalSymbolTable()->find(name, symbol)) return tw::ScriptValue();
  return symbol.deref();
}

// The list a script variable holds: its count of entries, 0 when it holds none.
int listCount(const char* name) {
  const tw::ScriptValue value = variable(name);
  if (value.kind() != tw::ScriptValueKind::LIST || value.list() == nullptr) return 0;
  return static_cast<int>(value.list()->count());
}

// The design open and `b` the big block, or the benchmark stopped with the reason.
bool ready(benchmark::State& state) {
  if (!bigDesign().opened()) {
    state.SkipWithError("the design did not open");
    return false;
  }
  run("b = block(\"BIG\");");
  return true;
}

// Lists the block's nets or primitives, prints the list into the journal and walks it with
// the extractors.
void listPrintWalk(benchmark::State& state, const char* command) {
  if (!ready(state)) return;
  std::ostringstream journal;
  tw::attachJournal(&journal);
  const std::string list = std::string("l = ") + command + "(b);";
  int found = 0;
  std::size_t printed = 0;
  for (auto _ : state) {
    journal.str(std::string());
    run(list);
    run("print(l);");
    const tw::ScriptValue value = variable("l");
    found = 0;
    if (command[0] == 'p') {
      tw::forEachPrimitiveArg(value, [&](tw::SObject*) { ++found; });
    } else {
      tw::forEachNetArg(value, [&](tw::Net*) { ++found; });
    }
    printed = journal.str().size();
    if (found == 0) break;
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(printed);
  }
  tw::closeJournal();
  if (found == 0 || found != listCount("l")) {
    state.SkipWithError("the list was empty or its walk missed entries");
    return;
  }
  state.counters["items"] = found;
  state.counters["journal_bytes"] = static_cast<double>(printed);
}

void BM_NetlistPrintWalk(benchmark::State& state) { listPrintWalk(state, "netlist"); }
void BM_PrimlistPrintWalk(benchmark::State& state) { listPrintWalk(state, "primlist"); }
BENCHMARK(BM_NetlistPrintWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimlistPrintWalk)->Unit(benchmark::kMillisecond);

// Selects every primitive of the block in the current layout with one select of the list;
// the selection is emptied again between the runs, outside the time.
void BM_SelectEveryPrimitive(benchmark::State& state) {
  if (!ready(state)) return;
  tw::EditSession& session = bigDesign().session();
  tw::Layout* layout = session.currentLayout();
  run("p = primlist(b);");
  const int primitives = listCount("p");
  if (layout == nullptr || primitives == 0) {
    state.SkipWithError("no layout or no primitives to select");
    return;
  }
  std::ostringstream journal;
  tw::attachJournal(&journal);
  int selected = 0;
  for (auto _ : state) {
    run("select(p);");
    state.PauseTiming();
    selected = layout->countSelected(1);
    journal.str(std::string());
    session.deselectAll(layout);
    state.ResumeTiming();
    if (selected == 0) break;
  }
  tw::closeJournal();
  if (selected == 0) {
    state.SkipWithError("the select selected nothing");
    return;
  }
  state.counters["primitives"] = primitives;
  state.counters["selected"] = selected;
}
BENCHMARK(BM_SelectEveryPrimitive)->Unit(benchmark::kMillisecond);

}  // namespace
