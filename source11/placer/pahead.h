#pragma once
// Annealing tries run ahead on other threads. Late in the schedule nearly every try is
// rejected, and a rejected try changes nothing but the counts and the random sequence: so
// the tries after the next one can be picked and priced now, against the placement as it
// stands, each from the place in the random sequence where it will start if every try
// before it is rejected (a rejected try takes two numbers per pick attempt, and one more to
// decide at a temperature above 0; the generator skips to any place at once). The annealer's
// thread takes their outcomes in order; at the first try that is accepted, needs the single
// thread (a transform, a try of many attempts) or started elsewhere because an earlier try
// took more numbers, it stops the others, runs that try itself as the single thread does and
// starts them again from the try after it. The same input thus gives the same placement,
// counts and random sequence on any number of threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "placer/panneal.h"
#include "placer/pwiring.h"

namespace tw {

class TriesAhead {
public:
  static constexpr int kMaxThreads = 64;
  // Tries that one thread takes at a time, and the pick attempts one of them may make.
  static constexpr int kTriesPerChunk = 4;
  static constexpr int kMaxAttempts = 4;
  // Chunks ahead of the annealer's thread, at most, before it starts them afresh.
  static constexpr int kChunks = 64;

  // threads in 2 .. kMaxThreads: the annealer's thread and threads - 1 helpers.
  explicit TriesAhead(int threads);
  TriesAhead(const TriesAhead&) = delete;
  TriesAhead& operator=(const TriesAhead&) = delete;
  ~TriesAhead();

  // The temperatures run ahead: those after one that rejected at least `minRejected` of at
  // least `minTries` tries (other threads cost more than they give while many tries are
  // taken). Tests lower both to run every temperature ahead.
  double minRejected = 0.9;
  int minTries = 20000;

  // Whether the annealer's next temperature runs ahead: from its last one's counts, and from
  // the tries per second that the last temperatures gave on this thread alone and ahead (on
  // a machine whose cores are busy with other work the helpers may cost more than they
  // give; every kProbeEvery temperatures that would run ahead one does, to measure again).
  bool takes(const Annealer& annealer);
  // A temperature's tries and time, on this thread alone or ahead.
  void measured(bool ranAhead, int tries, double seconds);
  static constexpr int kProbeEvery = 8;
  static constexpr int kMeasuredTries = 20000;
  // Annealer::runTemperature with the tries run ahead: the same outcome.
  void runTemperature(Annealer& annealer, double t);

  // The number of tries whose outcome came from ahead, and the chunks computed in vain
  // (for measurements).
  long long triesTaken = 0;
  long long runsStarted = 0;

  struct Chunk;
  struct Helper;
  // What one thread needs to run tries ahead: the displaced items and the pricing scratch.
  struct Context {
    AheadMarks marks;
    PlacementCost::AheadScratch scratch;
  };

private:
  enum class Run { kEnded, kSerialTry, kAgain };
  Run runAhead(Annealer& annealer, double t);
  // The chunk c of the running generation: computed by a helper, or here.
  const Chunk& take(int c);
  void startHelpers();
  // Stops the helpers and waits until none reads the model.
  void stopHelpers();
  void helperLoop(Helper& helper);
  // Runs the chunk's tries from its place in the sequence; false when the generation was
  // stopped meanwhile.
  bool compute(Chunk& chunk, int c, Context& context, std::uint32_t generation);

  std::vector<std::unique_ptr<Helper>> helpers_;
  std::unique_ptr<Chunk[]> chunks_;
  std::unique_ptr<Chunk> own_;
  Context context_;
  int threads_;
  // The running generation (0: none); helpers claim chunks through next_.
  alignas(64) std::atomic<std::uint32_t> live_{0};
  alignas(64) std::atomic<int> next_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  std::atomic<bool> quit_{false};
  std::uint32_t generation_ = 0;
  // The generation's parameters, written before live_ is set.
  const Annealer* annealer_ = nullptr;
  double t_ = 0;
  std::uint32_t base_ = 0;
  int stride_ = 0;
  std::vector<std::uint32_t> chunkMultipliers_;   // skip c chunks of clean tries
  std::vector<int> pending_;   // attempts per move entry, given to the objects at the end
  bool qualified_ = false;   // the last temperature rejected enough tries
  double aloneRate_ = 0;    // tries per second, 0 until measured
  double aheadRate_ = 0;
  int sinceProbe_ = 0;
};

}  // namespace tw
