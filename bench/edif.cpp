// Netlist import of a generated EDIF netlist in the shape synthesis writes: pads with their
// buffers, a clock buffer, and banks of gates feeding registers, with LOC, RLOC and INIT
// properties on a share of the instances and W on a share of the nets. Import (read,
// complete and write the design and block files) must stay near-linear in the primitives;
// opening reads the files back, maps them and checks the size against the part. A chain of
// inverters whose instances (or nets) all share one name measures the repeated-name path
// against the same chain with distinct names.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/util.h"
#include "router/layserv.h"
#include "session/edsess.h"

namespace {

namespace fs = std::filesystem;

const char kLibrary[] = R"((external LIB
  (cell NAND2 (view V (interface (port I0 (direction INPUT)) (port I1 (direction INPUT))
    (port O (direction OUTPUT)))))
  (cell FDC (view V (interface (port C (direction INPUT)) (port CLR (direction INPUT))
    (port D (direction INPUT)) (port Q (direction OUTPUT)))))
  (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
  (cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
  (cell IPAD (view V (interface (port PAD (direction OUTPUT)))))
  (cell OPAD (view V (interface (port PAD (direction INPUT)))))
  (cell BUFGP (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
))";

// About `primitives` primitives: 64 inputs and 64 outputs with their pads and buffers, the
// clock and clear pads and buffers, and the rest in NAND2 -> FDC pairs.
// The first package pins of the default part's package, for the pads' LOC properties.
std::vector<std::string> packagePins(int count) {
  std::vector<std::string> pins;
  std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/pq208.pkg");
  std::string line;
  while (static_cast<int>(pins.size()) < count && std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, site, pin;
    if (words >> word >> site >> pin && word == "pin") pins.push_back(pin);
  }
  while (static_cast<int>(pins.size()) < count) pins.push_back("");
  return pins;
}

std::string generateNetlist(int primitives) {
  const int ios = 64;
  std::vector<std::string> pins = packagePins(ios);
  int pairs = (primitives - 4 * ios - 5) / 2;
  std::ostringstream out;
  out << "(edif big (edifVersion 2 0 0) (edifLevel 0)\n" << kLibrary
      << "\n(library DESIGN (cell TOP (view V (interface (port CLK (direction INPUT))"
         " (port CLR (direction INPUT))";
  for (int i = 0; i < ios; ++i)
    out << " (port (rename in" << i << " \"in[" << i << "]\") (direction INPUT))"
        << " (port (rename out" << i << " \"out[" << i << "]\") (direction OUTPUT))";
  out << ")\n(contents\n";
  auto instance = [&](const std::string& name, const char* cell, const std::string& props) {
    out << "(instance " << name << " (viewRef V (cellRef " << cell << " (libraryRef LIB)))"
        << props << ")\n";
  };
  instance("PCLK", "IPAD", "");
  instance("ICLK", "IBUF", "");
  instance("BCLK", "BUFGP", " (property GLOBAL (string \"GCLK\"))");
  instance("PCLR", "IPAD", "");
  instance("ICLR", "IBUF", "");
  for (int i = 0; i < ios; ++i) {
    std::string n = std::to_string(i);
    instance("PI" + n, "IPAD",
             pins[i].empty() ? "" : " (property LOC (string \"" + pins[i] + "\"))");
    instance("BI" + n, "IBUF", "");
    instance("BO" + n, "OBUF", "");
    instance("PO" + n, "OPAD", "");
  }
  for (int i = 0; i < pairs; ++i) {
    std::string n = std::to_string(i);
    std::string gateProps =
        i % 4 == 0 ? " (property RLOC (string \"X" + std::to_string(i % 8) + "Y0\"))" : "";
    std::string regProps = i % 3 == 0 ? " (property INIT (string \"1\"))" : "";
    instance("G" + n, "NAND2", gateProps);
    instance("R" + n, "FDC", regProps);
  }
  // Nets: the clock through its pad and buffer, each input through its buffer into the first
  // gates, each gate fed by the two registers before it and feeding its own register, the
  // last registers driving the outputs.
  out << "(net CLKP (joined (portRef CLK) (portRef PAD (instanceRef PCLK)) (portRef I "
         "(instanceRef ICLK))))\n(net CLKI (joined (portRef O (instanceRef ICLK)) (portRef I "
         "(instanceRef BCLK))))\n(net GCLK (joined (portRef O (instanceRef BCLK))";
  for (int i = 0; i < pairs; ++i) out << " (portRef C (instanceRef R" << i << "))";
  out << "))\n(net CLRP (joined (portRef CLR) (portRef PAD (instanceRef PCLR)) (portRef I "
         "(instanceRef ICLR))))\n(net CLR (joined (portRef O (instanceRef ICLR))";
  for (int i = 0; i < pairs; ++i) out << " (portRef CLR (instanceRef R" << i << "))";
  out << "))\n";
  for (int i = 0; i < ios; ++i) {
    out << "(net (rename pin" << i << " \"in[" << i << "]\") (joined (portRef in" << i
        << ") (portRef PAD (instanceRef PI" << i << ")) (portRef I (instanceRef BI" << i
        << "))))\n(net IN" << i << " (joined (portRef O (instanceRef BI" << i
        << ")) (portRef I0 (instanceRef G" << i << ")) (portRef I1 (instanceRef G" << i
        << "))))\n(net (rename pout" << i << " \"out[" << i << "]\") (joined (portRef out"
        << i << ") (portRef PAD (instanceRef PO" << i << ")) (portRef O (instanceRef BO" << i
        << "))))\n";
  }
  for (int i = 0; i < pairs; ++i) {
    out << "(net D" << i << " (joined (portRef O (instanceRef G" << i
        << ")) (portRef D (instanceRef R" << i << ")))" << (i % 5 == 0 ? " (property W (string \"30\"))" : "")
        << ")\n(net Q" << i << " (joined (portRef Q (instanceRef R" << i << "))";
    for (int j = i + 1; j <= i + 2 && j < pairs; ++j)
      if (j >= ios) out << " (portRef " << (j == i + 1 ? "I0" : "I1") << " (instanceRef G" << j << "))";
    if (i >= pairs - ios) out << " (portRef I (instanceRef BO" << (pairs - 1 - i) << "))";
    out << "))\n";
  }
  out << "))))\n(design big (cellRef TOP (libraryRef DESIGN))))\n";
  return out.str();
}

class Quiet {
public:
  Quiet() {
    tw::messenger().display = [](int, const tw::String&, int) {};
    // The blocks' layouts reach their routing and timing state through these.
    tw::installLayoutServices();
  }
  ~Quiet() { tw::resetMessenger(); }
};

std::string prepare(int primitives) {
  std::string dir = (fs::temp_directory_path() / ("tw-bench-edif-" + std::to_string(primitives))).string();
  fs::create_directories(dir);
  std::ofstream(dir + "/big.edn") << generateNetlist(primitives);
  return dir;
}

void BM_ImportNetlist(benchmark::State& state) {
  Quiet quiet;
  std::string dir = prepare(static_cast<int>(state.range(0)));
  bool ok = true;
  for (auto _ : state) ok = tw::importEdifNetlist(tw::String(dir), tw::String("big")) && ok;
  state.counters["ok"] = ok;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportNetlist)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ImportAndOpenNetlist(benchmark::State& state) {
  Quiet quiet;
  std::string dir = prepare(static_cast<int>(state.range(0)));
  // The settings of the source tree: the part list and device data of data/.
  std::string ini = dir + "/tarnwell.ini";
  std::ofstream(ini) << "[Data]\nPath=" << TW_SOURCE_DIR << "/data/\nPartList=partlist.qn9\n"
                     << "Part=8410PQ208-2\n";
  setenv("TARNWELL_INI", ini.c_str(), 1);
  tw::EditSession session;
  tw::setEditSession(&session);
  bool ok = true;
  for (auto _ : state) {
    ok = tw::importEdifNetlist(tw::String(dir), tw::String("big")) && ok;
    tw::TopLayout design;
    design.setName(tw::String("big"));
    design.setDirectory(tw::String(dir));
    ok = design.load() && ok;
  }
  tw::setEditSession(nullptr);
  state.counters["ok"] = ok;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportAndOpenNetlist)->Arg(12500)->Arg(25000)->Arg(50000)
    ->Unit(benchmark::kMillisecond)->Complexity();

// A chain of `count` inverters from input A to output Y. Kind 0: every name distinct; 1:
// every instance named u0; 2: every net between two inverters named n.
std::string generateChain(int count, int kind) {
  std::ostringstream out;
  out << "(edif chain (edifVersion 2 0 0) (edifLevel 0)\n(external LIB (cell INV (view V "
         "(interface (port I (direction INPUT)) (port O (direction OUTPUT))))))\n"
         "(library DESIGN (cell TOP (view V (interface (port A (direction INPUT)) (port Y "
         "(direction OUTPUT)))\n(contents\n";
  auto instance = [&](int i) { return kind == 1 ? std::string("u0") : "u" + std::to_string(i); };
  for (int i = 0; i < count; ++i)
    out << "(instance " << instance(i) << " (viewRef V (cellRef INV (libraryRef LIB))))\n";
  out << "(net A (joined (portRef A) (portRef I (instanceRef " << instance(0) << "))))\n";
  for (int i = 0; i + 1 < count; ++i)
    out << "(net " << (kind == 2 ? std::string("n") : "n" + std::to_string(i))
        << " (joined (portRef O (instanceRef " << instance(i) << ")) (portRef I (instanceRef "
        << instance(i + 1) << "))))\n";
  out << "(net Y (joined (portRef Y) (portRef O (instanceRef " << instance(count - 1)
      << "))))\n))))\n(design chain (cellRef TOP (libraryRef DESIGN))))\n";
  return out.str();
}

// Arguments: the kind of generateChain and the inverters. The repeated instance name fails
// the import (reported once); the repeated net name is mapped apart and imports.
void BM_ImportRepeatedNames(benchmark::State& state) {
  Quiet quiet;
  int kind = static_cast<int>(state.range(0));
  int count = static_cast<int>(state.range(1));
  std::string dir = (fs::temp_directory_path() /
                     ("tw-bench-edif-chain-" + std::to_string(kind) + "-" + std::to_string(count)))
                        .string();
  fs::create_directories(dir);
  std::ofstream(dir + "/chain.edn") << generateChain(count, kind);
  bool ok = true;
  for (auto _ : state) ok = tw::importEdifNetlist(tw::String(dir), tw::String("chain")) && ok;
  state.counters["ok"] = ok;
}
BENCHMARK(BM_ImportRepeatedNames)
    ->ArgsProduct({{0, 1, 2}, {2500, 5000, 10000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
