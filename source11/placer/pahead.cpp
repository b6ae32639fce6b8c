#include "placer/pahead.h"

#include <cmath>
#include <thread>

#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/position.h"

namespace tw {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins before a helper sleeps (between generations the gap is one try), and before the
// annealer's thread computes a chunk that a helper took but has not finished (a helper that
// lost its core).
constexpr int kIdleSpins = 2000;
constexpr int kWaitSpins = 4000;

enum class Outcome { kRejected, kOther };

// One try from where the generator stands, against the placement as it is: the entries of
// its pick attempts, and whether it is rejected.
Outcome tryAhead(const Annealer& a, RandomGenerator& random, double t, TriesAhead::Context& context,
                 std::int32_t* entries, int& attempts) {
  attempts = 0;
  for (int attempt = 0; attempt < a.moveCount; ++attempt) {
    if (attempt == TriesAhead::kMaxAttempts) return Outcome::kOther;
    const std::uint32_t index = a.moveModulus.of(static_cast<std::uint32_t>(random.next()));
    const Annealer::Entry& entry = a.moves[index];
    double delta = 0;
    if (entry.kind == kGroupMove) {
      if (a.freeCells.empty()) return Outcome::kOther;
      auto* item = static_cast<Placeable*>(entry.object);
      const Point target =
          a.freeCells[a.cellModulus.of(static_cast<std::uint32_t>(random.next()))];
      entries[attempts++] = static_cast<std::int32_t>(index);
      if (target == item->position()) continue;
      context.marks.items.clear();
      if (!groupMoveFits(a.model, item, target, context.marks)) continue;
      delta = a.model.cost->aheadGroupMoveDelta(context.scratch, item->group,
                                                target - item->position(),
                                                context.marks.items.data(), context.marks.count());
    } else if (entry.kind == kIoMove) {
      if (a.freeSlotCount == 0) return Outcome::kOther;
      auto* io = static_cast<const IoPosition*>(entry.object);
      const int slot = a.freeSlots[a.slotModulus.of(static_cast<std::uint32_t>(random.next()))];
      entries[attempts++] = static_cast<std::int32_t>(index);
      if (!ioMoveFits(a.model, io, slot)) continue;
      delta = a.model.cost->aheadIoMoveDelta(context.scratch, io, slot);
    } else {
      return Outcome::kOther;   // a transform turns the item to price it
    }
    if (delta < 0) return Outcome::kOther;
    if (t > 0 && random.next() * kRandomReciprocal < std::exp(-delta / t)) return Outcome::kOther;
    return Outcome::kRejected;
  }
  return Outcome::kOther;   // no move: the temperature ends
}

}  // namespace

struct alignas(64) TriesAhead::Chunk {
  std::atomic<std::uint32_t> done{0};   // the generation whose tries it holds
  int count = 0;                        // its rejected tries, in order
  bool stopped = false;                 // the try after them is not one of them
  std::uint8_t attempts[kTriesPerChunk] = {};
  std::int32_t entries[kTriesPerChunk * kMaxAttempts] = {};
};

struct TriesAhead::Helper {
  alignas(64) std::atomic<std::uint32_t> busy{0};   // the generation it reads the model for
  Context context;
  std::thread thread;
};

TriesAhead::TriesAhead(int threads)
    : chunks_(new Chunk[kChunks]), own_(new Chunk), threads_(threads), chunkMultipliers_(kChunks) {}

// At the first temperature run ahead: most blocks are placed before any is.
void TriesAhead::startHelpers() {
  if (!helpers_.empty()) return;
  for (int k = 1; k < threads_ && k < kMaxThreads; ++k)
    helpers_.push_back(std::make_unique<Helper>());
  for (auto& helper : helpers_) {
    Helper* h = helper.get();
    h->thread = std::thread([this, h] { helperLoop(*h); });
  }
}

TriesAhead::~TriesAhead() {
  // A value no helper waits on, seen only with quit_ set.
  quit_.store(true);
  live_.store(generation_ + 1 == 0 ? 1 : generation_ + 1);
  live_.notify_all();
  for (auto& helper : helpers_) helper->thread.join();
}

bool TriesAhead::takes(const Annealer& annealer) {
  qualified_ = !annealer.model.referenceMode && annealer.tried >= minTries &&
               annealer.tried > 0 &&
               static_cast<double>(annealer.tried - annealer.accepted) >=
                   minRejected * annealer.tried;
  if (!qualified_) return false;
  if (aheadRate_ == 0) return true;
  if (aloneRate_ == 0) return false;
  // Now and then the other way, whose rate may have changed.
  if (++sinceProbe_ % kProbeEvery == 0) return aheadRate_ <= aloneRate_;
  return aheadRate_ > aloneRate_;
}

void TriesAhead::measured(bool ranAhead, int tries, double seconds) {
  // Short temperatures measure the clock more than the tries.
  if (!qualified_ || tries < kMeasuredTries || seconds <= 0) return;
  (ranAhead ? aheadRate_ : aloneRate_) = tries / seconds;
}

void TriesAhead::helperLoop(Helper& helper) {
  std::uint32_t seen = 0;
  int idle = 0;
  for (;;) {
    const std::uint32_t generation = live_.load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_relaxed)) return;
    if (generation == 0 || generation == seen) {
      if (++idle < kIdleSpins) {
        pause();
        continue;
      }
      sleepers_.fetch_add(1);
      if (live_.load() == generation && !quit_.load()) live_.wait(generation);
      sleepers_.fetch_sub(1);
      idle = 0;
      continue;
    }
    idle = 0;
    // Announced before the generation is checked again: the annealer's thread, which ends a
    // generation before it changes the model, then waits for this thread to finish.
    helper.busy.store(generation);
    if (live_.load() == generation) {
      seen = generation;
      for (int c = next_.fetch_add(1); c < kChunks; c = next_.fetch_add(1))
        if (!compute(chunks_[c], c, helper.context, generation)) break;
    }
    helper.busy.store(0, std::memory_order_release);
  }
}

bool TriesAhead::compute(Chunk& chunk, int c, Context& context, std::uint32_t generation) {
  RandomGenerator random;
  random.setState(static_cast<int>(
      static_cast<std::uint64_t>(base_) * chunkMultipliers_[static_cast<std::size_t>(c)] %
      0x7fffffffu));
  chunk.count = 0;
  chunk.stopped = false;
  int entries = 0;
  for (int k = 0; k < kTriesPerChunk; ++k) {
    if (live_.load(std::memory_order_relaxed) != generation) return false;
    int attempts = 0;
    if (tryAhead(*annealer_, random, t_, context, chunk.entries + entries, attempts) !=
        Outcome::kRejected) {
      chunk.stopped = true;
      break;
    }
    chunk.attempts[k] = static_cast<std::uint8_t>(attempts);
    entries += attempts;
    ++chunk.count;
  }
  chunk.done.store(generation, std::memory_order_release);
  return true;
}

const TriesAhead::Chunk& TriesAhead::take(int c) {
  int expected = c;
  if (next_.compare_exchange_strong(expected, c + 1)) {
    compute(chunks_[c], c, context_, generation_);
    return chunks_[c];
  }
  const Chunk& chunk = chunks_[c];
  for (int spin = 0; spin < kWaitSpins; ++spin) {
    if (chunk.done.load(std::memory_order_acquire) == generation_) return chunk;
    pause();
  }
  if (chunk.done.load(std::memory_order_acquire) == generation_) return chunk;
  compute(*own_, c, context_, generation_);
  return *own_;
}

void TriesAhead::stopHelpers() {
  live_.store(0);
  for (auto& helper : helpers_)
    while (helper->busy.load(std::memory_order_acquire) == generation_) pause();
}

TriesAhead::Run TriesAhead::runAhead(Annealer& a, double t) {
  if (++generation_ == 0) generation_ = 1;
  ++runsStarted;
  annealer_ = &a;
  t_ = t;
  base_ = static_cast<std::uint32_t>(a.random.state());
  next_.store(0, std::memory_order_relaxed);
  live_.store(generation_, std::memory_order_release);
  if (sleepers_.load() > 0) live_.notify_all();
  const int perTry = t > 0 ? 3 : 2;
  std::uint64_t draws = 0;   // taken since base_
  Run run = Run::kAgain;
  for (int c = 0; c < kChunks && run == Run::kAgain; ++c) {
    // An earlier try took more numbers: this chunk starts elsewhere.
    if (draws != static_cast<std::uint64_t>(c) * kTriesPerChunk * static_cast<std::uint64_t>(stride_))
      break;
    const Chunk& chunk = take(c);
    const std::int32_t* entries = chunk.entries;
    for (int k = 0; k < chunk.count; ++k) {
      const int attempts = chunk.attempts[k];
      for (int e = 0; e < attempts; ++e) ++pending_[static_cast<std::size_t>(entries[e])];
      entries += attempts;
      draws += static_cast<std::uint64_t>(2 * attempts + perTry - 2);
      ++a.tried;
      ++a.tries;
      ++triesTaken;
      if (a.equilibriumReached()) {
        run = Run::kEnded;
        break;
      }
    }
    if (run == Run::kAgain && chunk.stopped) run = Run::kSerialTry;
  }
  stopHelpers();
  a.random.setState(base_);
  a.random.skip(draws);
  return run;
}

void TriesAhead::runTemperature(Annealer& a, double t) {
  startHelpers();
  a.inBand = a.outOfBand = a.accepted = a.tried = 0;
  a.model.cost->startStatistics();
  const int perTry = t > 0 ? 3 : 2;
  if (stride_ != perTry) {
    stride_ = perTry;
    const std::uint32_t chunk = RandomGenerator::multiplierFor(
        static_cast<std::uint64_t>(kTriesPerChunk) * static_cast<std::uint64_t>(perTry));
    std::uint64_t m = 1;
    for (std::uint32_t& multiplier : chunkMultipliers_) {
      multiplier = static_cast<std::uint32_t>(m);
      m = m * chunk % 0x7fffffffu;
    }
  }
  pending_.assign(static_cast<std::size_t>(a.moveCount), 0);
  for (;;) {
    const Run run = runAhead(a, t);
    if (run == Run::kEnded) break;
    if (run == Run::kSerialTry && !a.tryMove(t)) break;
  }
  for (int i = 0; i < a.moveCount; ++i) {
    const int n = pending_[static_cast<std::size_t>(i)];
    if (n == 0) continue;
    const Annealer::Entry& entry = a.moves[static_cast<std::size_t>(i)];
    if (entry.kind == kGroupMove) static_cast<Placeable*>(entry.object)->group->movesTried += n;
    else static_cast<IoPosition*>(entry.object)->movesTried += n;
  }
}

}  // namespace tw
