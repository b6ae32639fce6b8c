// The placer on generated netlists shaped as synthesis gives them: banks of eight registers
// on one clock and one clear, each register fed by a small cone of two gates over the bank
// before, input ports into the first bank and output ports from the last. Measures the
// annealing tries per second (a try: a picked move priced by its delta) and a whole-block
// placeBlock; and one whole annealing schedule with the rejection rate at each temperature
// (printed as a table), the figure that decides whether later tries are run ahead on other
// threads. The whole-placement cases run on one thread and on every core ("_all": [Place and
// Route] "PlacerThreads" at the machine's cores), and print the score, which must not differ.
//
// The die is one of the shipped dies (data/): 8404 (64 x 64 cells) or 8410 (128 x 128).
//
// The same measures on real circuits: the netlists of /work/shared/edif-bench (or the folder
// that TW_EDIF_BENCH names), imported and opened as the headless driver does on the part
// named for each, their sub-layouts placed bottom up and the top block measured.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "benchdie.h"
#include "benchreal.h"
#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "design/instance.h"
#include "files/edifdes.h"
#include "files/toplay.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pahead.h"
#include "placer/panneal.h"
#include "placer/pcalls.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"
#include "session/edsess.h"

namespace {

using namespace tw;

using bench::useDie;

// A block of about `units` function units: banks of 8 registers and 16 gates.
LayoutBlock* makeBlock(Design& design, int units) {
  auto* block = new LayoutBlock(&design);
  block->setName(String("BENCH"));
  design.addBlock(block);
  Net* clk = block->getOrCreateNet(String("CLK"));
  block->getOrCreatePort(Port::kIn, String("CLK"), clk);
  Net* clr = block->getOrCreateNet(String("CLR"));
  block->getOrCreatePort(Port::kIn, String("CLR"), clr);
  const int banks = units / 24 > 0 ? units / 24 : 1;
  std::uint32_t seed = 12345;
  auto pick = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  auto name = [](const char* prefix, int a, int b) {
    std::string text(prefix);
    text.append(std::to_string(a)).append("_").append(std::to_string(b));
    return String(text.c_str());
  };
  for (int b = 0; b < banks; ++b) {
    for (int r = 0; r < 8; ++r) {
      auto source = [&](int k) {
        if (b == 0) {
          String n = name("IN", r, k);
          Net* net = block->getOrCreateNet(n);
          block->getOrCreatePort(Port::kIn, n, net);
          return net;
        }
        return block->getOrCreateNet(name("Q", b - 1, pick(8)));
      };
      Net* cone = nullptr;
      for (int g = 0; g < 2; ++g) {
        SFu* gate = block->findOrCreateFunctionUnit(name("G", b, 2 * r + g));
        gate->setInputNet(SFu::X1, source(2 * g));
        gate->setInputNet(SFu::X2, source(2 * g + 1));
        if (cone != nullptr) gate->setInputNet(SFu::X3, cone);
        cone = block->getOrCreateNet(name("C", b, 2 * r + g));
        gate->setOutputNet(0, cone);
      }
      SFu* reg = block->findOrCreateFunctionUnit(name("R", b, r));
      reg->setInputNet(SFu::X1, cone);
      reg->setInputNet(SFu::CLK, clk);
      reg->setInputNet(SFu::CLR, clr);
      Net* q = block->getOrCreateNet(name("Q", b, r));
      reg->setOutputNet(0, q);
      if (b == banks - 1) block->getOrCreatePort(Port::kOut, name("OUT", b, r), q);
    }
  }
  return block;
}

// The run's steps up to annealing: items, required cells, block size, terminals, nets and
// the initial placement.
void placeInitially(PlacerRun& run) {
  run.collectItems();
  run.model->setAsideExcludedItems();
  run.model->computeRequiredCells();
  run.setBlockSizeChecked(chooseBlockSize(run));
  createAllTerminals(run.model);
  if (!buildPlacementNets(run.model, run.layout)) std::abort();
  if (run.runInitialPhase(true) != PHASE_DONE) std::abort();
}

// Tries per second of the annealer's inner loop on an initial placement: pick, price, and
// apply the improving moves, as a temperature near freezing does.
void measureTries(benchmark::State& state, PlacerRun& run) {
  Annealer annealer(*run.model);
  annealer.setLimits();
  run.model->cost->startStatistics();
  AnnealMove move;
  long long tries = 0;
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      if (!annealer.pickMove(move)) break;
      const double delta = annealer.moveDelta(move);
      if (delta < 0) annealer.applyMove(move);
      ++tries;
    }
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  state.SetItemsProcessed(tries);
  state.counters["units"] = run.model->items.count();
  // The tries that one temperature may take before it ends without equilibrium, and the cap
  // while fewer than one acceptance per move has been reached.
  state.counters["try_limit"] = annealer.tryLimit;
  state.counters["hard_limit"] = annealer.hardLimit;
  state.counters["moves"] = annealer.moveCount;
}

// The CPU time of every thread of the process so far: the helpers' share shows beside the
// wall time.
double processSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The "_all" cases' threads: the machine's cores, or TW_BENCH_THREADS when set (a run pinned
// to some cores).
int placerThreadsOfMachine() {
  if (const char* given = std::getenv("TW_BENCH_THREADS"); given != nullptr && std::atoi(given) > 0)
    return std::atoi(given);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 0 ? cores : 1;
}

// Where the tries of the temperatures run ahead came from.
void printAhead(const Annealer& annealer) {
  const TriesAhead* ahead = annealer.ahead.get();
  if (ahead == nullptr) return;
  std::printf("  tries taken from the helpers %lld, run here %lld (none kept) + %lld (out of "
              "date), alone %lld; waiting moves applied %lld times\n",
              ahead->triesTaken, ahead->triesHere, ahead->triesStale, ahead->triesAlone,
              ahead->applied);
}

// The annealing phase as the run schedules it, on the initial placement: every try of the
// walk and of every temperature counts; the table gives each temperature's rejected share.
void measureSchedule(benchmark::State& state, PlacerRun& run, const char* name, int threads) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processSeconds();
  Annealer annealer(*run.model);
  if (threads == 0) threads = placerThreadsOfMachine();
  annealer.useThreads(threads);
  double t = annealer.initialTemperature();
  annealer.freezeStuckObjects();
  std::printf("%s: %d units, T0 %.1f after %lld walk tries\n  %10s %10s %10s %8s %10s\n", name,
              run.model->items.count(), t, annealer.tries, "T", "tries", "accepted", "rejected",
              "tries/s");
  int temperatures = 0;
  for (bool last = false; !last;) {
    last = annealer.isDone();
    const auto began = std::chrono::steady_clock::now();
    annealer.runTemperature(last ? 0 : t);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ++temperatures;
    const double rejected =
        annealer.tried == 0 ? 0 : 1.0 - static_cast<double>(annealer.accepted) / annealer.tried;
    // The rate of the temperature, marked "ahead" where its tries ran ahead on the helpers.
    std::printf("  %10.2f %10d %10d %7.1f%% %10.0f%s\n", last ? 0.0 : t, annealer.tried,
                annealer.accepted, 100.0 * rejected, took > 0 ? annealer.tried / took : 0.0,
                annealer.ahead != nullptr && annealer.ahead->lastRanAhead ? " ahead" : "");
    t = annealer.nextTemperature(t);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = processSeconds() - cpuStart;
  std::printf("%s on %d threads: %lld tries in %.1f s (CPU %.1f s), score %.4f\n", name,
              threads, annealer.tries, seconds, cpu, run.model->cost->score());
  printAhead(annealer);
  state.counters["tries"] = static_cast<double>(annealer.tries);
  state.counters["tries_per_s"] = static_cast<double>(annealer.tries) / seconds;
  state.counters["temperatures"] = temperatures;
  state.counters["seconds"] = seconds;
  state.counters["cpu_seconds"] = cpu;
  state.counters["threads"] = threads;
}

void BM_AnnealTries(benchmark::State& state, const char* device, int units) {
  resetMessenger();
  useDie(device);
  Design design;
  LayoutBlock* block = makeBlock(design, units);
  PlacerRun run(block->defaultLayout());
  placeInitially(run);
  measureTries(state, run);
}

void BM_AnnealSchedule(benchmark::State& state, const char* device, int units, int threads) {
  resetMessenger();
  useDie(device);
  for (auto _ : state) {
    state.PauseTiming();
    Design design;
    LayoutBlock* block = makeBlock(design, units);
    PlacerRun run(block->defaultLayout());
    placeInitially(run);
    state.ResumeTiming();
    measureSchedule(state, run, device, threads);
  }
}

// ---- real circuits ----------------------------------------------------------------------------

bool opened(benchmark::State& state, const bench::RealCircuit& circuit) {
  if (circuit.top() != nullptr) return true;
  state.SkipWithError("the netlist did not open");
  return false;
}

void BM_RealAnnealTries(benchmark::State& state, const char* name, const char* part) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "placer");
  if (!opened(state, circuit)) return;
  PlacerRun run(circuit.top());
  placeInitially(run);
  measureTries(state, run);
}

// The same on a helper's chain: each try priced reading only, as the threads that run ahead
// price it, from the initial placement at T. For counting under callgrind, as above.
void BM_RealAnnealChainTries(benchmark::State& state, const char* name, const char* part,
                             double t) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "placer");
  if (!opened(state, circuit)) return;
  PlacerRun run(circuit.top());
  placeInitially(run);
  Annealer annealer(*run.model);
  annealer.setLimits();
  annealer.useThreads(2);
  TriesAhead& ahead = *annealer.ahead;
  ahead.setRun(annealer, t);
  RandomGenerator from;
  from.setState(annealer.random.state());
  long long tries = 0;
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    from.skip(ahead.runChain(annealer, from, 1000));
    tries += 1000;
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  state.SetItemsProcessed(tries);
}

void BM_RealAnnealSchedule(benchmark::State& state, const char* name, const char* part,
                           int threads) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "placer");
  if (!opened(state, circuit)) return;
  for (auto _ : state) {
    state.PauseTiming();
    PlacerRun run(circuit.top());
    placeInitially(run);
    state.ResumeTiming();
    measureSchedule(state, run, name, threads);
  }
}

// One late temperature on the initial placement (no walk before it): T low enough that most
// tries are rejected, as in the long tail of the schedule, where the tries run ahead. On one
// thread and on the machine's cores ("_all"): the time, the tries and the score, which must
// not differ between the two.
void BM_RealAnnealLate(benchmark::State& state, const char* name, const char* part, double t,
                       int threads) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "placer");
  if (!opened(state, circuit)) return;
  if (threads == 0) threads = placerThreadsOfMachine();
  for (auto _ : state) {
    state.PauseTiming();
    PlacerRun run(circuit.top());
    placeInitially(run);
    Annealer annealer(*run.model);
    annealer.useThreads(threads);
    if (annealer.ahead != nullptr) {
      annealer.ahead->minRejected = 0;
      annealer.ahead->minTries = 0;
      if (const char* v = std::getenv("TW_CHAIN")) annealer.ahead->chainTries = std::atoi(v);
      if (const char* v = std::getenv("TW_WAITING")) annealer.ahead->maxWaiting = std::atoi(v);
    }
    annealer.setLimits();
    annealer.tried = 1;   // as after a temperature that rejected its one try
    annealer.accepted = 0;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    annealer.runTemperature(t);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processSeconds() - cpuStart;
    std::printf("%s at T %.1f on %d threads: %d tries, %d accepted in %.2f s (CPU %.2f s), score "
                "%.4f, random %d\n",
                name, t, threads, annealer.tried, annealer.accepted, seconds, cpu,
                run.model->cost->score(), annealer.random.state());
    printAhead(annealer);
    state.counters["seconds"] = seconds;
    state.counters["cpu_seconds"] = cpu;
  }
}

// What the machine's cores give, apart from any hand-over between them: on the placement and
// temperature of RealAnnealLate, each core alone and then every core at once run a helper's
// chain of tries from a place of their own, pinned (Linux) to their core. The tries per
// second of all cores together bound what tries run ahead can give on this machine; each
// core's own rate shows how far its cores differ.
void BM_RealAnnealCapacity(benchmark::State& state, const char* name, const char* part,
                           double t) {
  resetMessenger();
  bench::RealCircuit circuit(name, part, "placer");
  if (!opened(state, circuit)) return;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  constexpr int kTries = 2000000;
  for (auto _ : state) {
    state.PauseTiming();
    PlacerRun run(circuit.top());
    placeInitially(run);
    Annealer annealer(*run.model);
    annealer.useThreads(2);
    TriesAhead& ahead = *annealer.ahead;
    ahead.setRun(annealer, t);
    state.ResumeTiming();
    // The tries per second of the cores given, each with its own chain.
    auto rate = [&](const std::vector<int>& on) {
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (std::size_t k = 0; k < on.size(); ++k)
        threads.emplace_back([&, k] {
#ifdef __linux__
          cpu_set_t set;
          CPU_ZERO(&set);
          CPU_SET(on[k], &set);
          pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#endif
          RandomGenerator from;
          from.setState(annealer.random.state());
          from.skip((k + 1) * std::uint64_t{100000000});
          while (!go.load()) std::this_thread::yield();
          benchmark::DoNotOptimize(ahead.runChain(annealer, from, kTries));
        });
      const auto start = std::chrono::steady_clock::now();
      go.store(true);
      for (std::thread& thread : threads) thread.join();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return static_cast<double>(on.size()) * kTries / seconds;
    };
    std::vector<int> every;
    std::printf("%s at T %.1f, tries per second of one chain on each core:\n ", name, t);
    for (int core = 0; core < cores; ++core) {
      std::printf(" %d: %.2f M", core, rate({core}) / 1e6);
      std::fflush(stdout);
      every.push_back(core);
    }
    const double all = rate(every);
    std::printf("\n  on all %d cores at once: %.2f M tries per second\n", cores, all / 1e6);
    state.counters["all_cores_tries_per_second"] = all;
  }
}

// Keeps the run's closing "Score = " line, which the run shows as its last progress text.
class ScoreLine : public ProgressDisplay {
public:
  ScoreLine() { previous_ = setProgressDisplay(this); }
  ~ScoreLine() override { setProgressDisplay(previous_); }
  void begin(bool) override {}
  void end() override {}
  void showText(const String& text, int) override {
    if (std::string(text.c_str()).rfind("Score = ", 0) == 0) score = text.c_str();
  }
  void setRange(int, int) override {}
  void setPosition(int) override {}
  std::string score;

private:
  ProgressDisplay* previous_;
};

// threads 0: the machine's cores.
void BM_PlaceBlock(benchmark::State& state, const char* device, int units, int threads) {
  resetMessenger();
  useDie(device);
  if (threads == 0) threads = placerThreadsOfMachine();
  setProfileInt("Place and Route", "PlacerThreads", threads);
  state.counters["threads"] = threads;
  for (auto _ : state) {
    state.PauseTiming();
    Design design;
    LayoutBlock* block = makeBlock(design, units);
    ScoreLine score;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    if (!placeBlock(block->defaultLayout(), false)) std::abort();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processSeconds() - cpuStart;
    std::printf("%s %d units on %d threads: placed in %.1f s (CPU %.1f s), %s\n", device, units,
                threads, seconds, cpu, score.score.c_str());
    state.counters["seconds"] = seconds;
    state.counters["cpu_seconds"] = cpu;
  }
}

BENCHMARK_CAPTURE(BM_AnnealTries, die64_2500, "8404", 2500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnnealTries, die128_8000, "8410", 8000)->Unit(benchmark::kMillisecond);
// Fixed try counts (200,000) for load-independent instruction and cache counts of the tries
// alone (the setup runs uninstrumented):
//   valgrind --tool=callgrind --cache-sim=yes --instr-atstart=no bench_placer
//     --benchmark_filter=AnnealTries/die128_8000_fixed
BENCHMARK_CAPTURE(BM_AnnealTries, die128_8000_fixed, "8410", 8000)->Iterations(200);
// The whole schedule takes (free cells + free slots) x moves / 2 tries at each of some 250
// temperatures: on 2,500 units hundreds of millions of tries, so these cases stay at 1,000.
BENCHMARK_CAPTURE(BM_AnnealSchedule, die64_1000, "8404", 1000, 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AnnealSchedule, die64_1000_all, "8404", 1000, 0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PlaceBlock, die64_250, "8404", 250, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PlaceBlock, die64_1000, "8404", 1000, 1)->Unit(benchmark::kSecond)->Iterations(1);
// The two generated sizes whole (minutes, the 8,000 units the better part of an hour): run them
// by name with --benchmark_filter.
BENCHMARK_CAPTURE(BM_PlaceBlock, die64_2500, "8404", 2500, 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PlaceBlock, die64_2500_all, "8404", 2500, 0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PlaceBlock, die128_8000, "8410", 8000, 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PlaceBlock, die128_8000_all, "8410", 8000, 0)->Unit(benchmark::kSecond)->Iterations(1);
// Real circuits: the largest of the 64 x 64 die and the largest of all on the 128 x 128 die.
BENCHMARK_CAPTURE(BM_RealAnnealTries, apex2, "apex2", "8404PQ160-2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealAnnealTries, s38417, "s38417", "8410BG576-2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealAnnealTries, frisc, "frisc", "8410BG576-2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealAnnealTries, s38417_fixed, "s38417", "8410BG576-2")->Iterations(200);
// One whole schedule of a real circuit (minutes): run it by name with --benchmark_filter.
BENCHMARK_CAPTURE(BM_RealAnnealLate, s38417, "s38417", "8410BG576-2", 200.0, 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealLate, s38417_all, "s38417", "8410BG576-2", 200.0, 0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealChainTries, s38417_fixed, "s38417", "8410BG576-2", 200.0)->Iterations(200);
BENCHMARK_CAPTURE(BM_RealAnnealCapacity, s38417, "s38417", "8410BG576-2", 200.0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealSchedule, ex5p, "ex5p", "8404PQ160-2", 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealSchedule, ex5p_all, "ex5p", "8404PQ160-2", 0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealSchedule, tseng, "tseng", "8410PQ208-2", 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealSchedule, s38417, "s38417", "8410BG576-2", 1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RealAnnealSchedule, s38417_all, "s38417", "8410BG576-2", 0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
