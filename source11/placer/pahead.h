#pragma once
// Annealing tries run ahead on other threads. Late in the schedule nearly every try is
// rejected, and a rejected try changes nothing but the counts and the random sequence. A try
// is a function of its place in the random sequence (the generator skips to any place at
// once) and of what it reads of the placement: so the helper threads each follow a chain of
// tries from a place further on in the sequence, each try starting where the one before it
// ended, and keep each try's outcome under its place. The annealer's thread walks the
// sequence from its own place and takes the outcome kept there, or runs the try itself
// where there is none. Chains started at a guessed place join the true one as soon as one
// lands on a place the other has taken.
//
// An accepted try is not applied at once: its move waits in a list, and everything it
// changes (cells, column segments, IO slots, nets, and the kept boxes of nets that it
// changes at an edge, and those it may shrink) is stamped. A kept outcome holds while
// nothing it read carries a later stamp than the one it was computed under, or where only
// large nets' kept boxes changed, while each such net has the same share in its price (a
// try that moved the net's points strictly inside the box adds nothing while they stay
// inside; a box read whole is priced again); otherwise the annealer's thread runs the try
// again itself. The waiting moves are applied in their order, with the helpers held
// between two tries, when a try needs the placement as they leave it, when the list is
// long, and at the end of the temperature. Tries that the helpers cannot price without
// writing (transforms, items of several cells) or whose reads a record cannot hold (many
// attempts, large groups) run on the annealer's thread alone, as the single thread runs
// them.
// The same input thus gives the same placement, counts and random sequence on any number of
// threads.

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
  // The pick attempts whose outcome one kept try may hold; a try of more runs alone.
  static constexpr int kMaxAttempts = 6;
  // The cells, column segments, IO slots and nets that one kept try may have read, and the
  // units a group move may displace; a try of more runs alone.
  static constexpr int kMaxReads = 40;
  static constexpr int kMaxDisplaced = 4;
  // The kept boxes read whole whose share in the price one kept try holds.
  static constexpr int kMaxBoxPrices = 4;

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
  // The tries that one helper's chain covers before the next chain's guessed start, and the
  // accepted moves that may wait before they are applied. Tests shorten both.
  int chainTries = 192;
  int maxWaiting = 24;

  // How the annealer's next temperature runs: ahead or on this thread alone, by the tries per
  // second that each way gave last (on a machine whose cores are busy with other work the
  // helpers may cost more than they give); and its first probeTries tries the other way, so
  // that both rates are measured on the same temperatures. None for a temperature that does
  // not qualify (from its last one's counts).
  struct Plan {
    bool ahead = false;
    int probeTries = 0;
  };
  Plan plan(const Annealer& annealer);
  // A part of a temperature: its tries and time, on this thread alone or ahead.
  void measured(bool ranAhead, int tries, double seconds);
  // Whether the last temperature's tries after its probe ran ahead (for measurements).
  bool lastRanAhead = false;
  // A probe runs this share of the last temperature's tries, and at least minProbeTries; a
  // part of fewer than measuredTries tries measures the clock more than the tries. Tests
  // lower both to switch ways within short temperatures.
  int probeShare = 32;
  int minProbeTries = 20000;
  int measuredTries = 20000;
  // Annealer::runTemperature's tries with the tries run ahead, the counts going on from
  // where they stand, up to `limit` tries of the temperature: the same outcome. True when
  // the temperature stopped at the limit with tries to go.
  bool runTemperature(Annealer& annealer, double t, int limit);

  // For measurements: tries taken from the helpers, tries the annealer's thread ran itself
  // (none kept, or a kept one out of date), tries run alone, and the times the waiting moves
  // were applied.
  long long triesTaken = 0;
  long long triesHere = 0;
  long long triesStale = 0;
  long long triesAlone = 0;
  long long applied = 0;
  // The parameters of a temperature at t that the tries read, set by runTemperature; and,
  // for measurements of what the machine's cores give, after setRun, on any number of
  // threads at once: `tries` tries of a helper's chain from the place that `from` holds
  // (reading only, nothing kept), giving the numbers they took.
  void setRun(const Annealer& a, double t);
  std::uint64_t runChain(const Annealer& a, RandomGenerator from, int tries) const;

  struct Record;
  struct Slot;
  struct Helper;
  // What one thread needs to run tries ahead: the displaced items and the pricing scratch.
  struct Context {
    AheadMarks marks;
    PlacementCost::AheadScratch scratch;
  };

private:
  struct Waiting {
    int kind = kGroupMove;
    void* item = nullptr;
    Point target;
    int slot = -1;
    int displacedCount = 0;
    Placeable* displaced[kMaxDisplaced] = {};
  };
  // What a kept try's reads show: unchanged, changed, changed by a move still waiting, or
  // changed only in kept boxes.
  enum class Check { kValid, kStale, kWaiting, kBoxes };

  // The numbers after which a helper's chain takes its next try.
  static std::uint32_t chainDraws(const Record& r);
  void startHelpers();
  void helperLoop(Helper& helper);
  void helperTemperature(Helper& helper, std::uint32_t run);
  // One try from the place whose generator state `random` holds, against the placement as
  // it stands (read only).
  void compute(const Annealer& a, RandomGenerator random, Context& context, Record& r) const;
  // Whether what the record read is unchanged since it was computed.
  Check check(const Record& r) const;
  // The common case, read where the helper left it: a rejected try kept at `key` whose reads
  // are unchanged. Fills r's draws, attempts and entries; false leaves the place to the
  // whole record.
  bool keptRejected(const Slot& slot, std::uint64_t key, Record& r) const;
  // For a record checked kBoxes: whether each changed box's net has the same share in the
  // price.
  bool boxesHold(const Record& r);
  // Stamps what an accepted try changes with `stamp`: a kept one, or one that runs alone
  // (before it is applied).
  void stampChanges(const Record& r, std::uint32_t stamp);
  void stampMove(const Annealer& a, const AnnealMove& move, std::uint32_t stamp);
  // The regions of the item's cells at `at` (of both its turns when `turned`).
  void stampFootprint(const Placeable* item, const Point& at, bool turned, std::uint32_t stamp);
  void holdHelpers();
  void releaseHelpers();
  // Applies the waiting moves (the helpers held).
  void applyWaiting(Annealer& a);
  // Holds the helpers, applies the waiting moves, releases them.
  void flush(Annealer& a);
  // What a try reads, by kind: a cell, a column's 4-row clock segment or 16-row clear
  // segment, an IO slot, a net's points, a net's kept box alone, or only that the kept box
  // has not shrunk (a point moved strictly inside the box adds nothing to the price, in
  // any box that still holds it inside); each an index into stamps_.
  enum ReadKind {
    kCellRead,
    kClockRead,
    kClearRead,
    kSlotRead,
    kNetRead,
    kBoxRead,
    kShrinkRead,
    kReadKinds
  };
  std::int32_t readOf(ReadKind kind, const Point& p) const {
    const int rows = kind == kCellRead ? 1 : (kind == kClockRead ? 4 : 16);
    return readBase_[kind] + p.x * ((dieHeight_ + rows - 1) / rows) + p.y / rows;
  }
  std::int32_t slotRead(int slot) const { return readBase_[kSlotRead] + slot; }
  std::int32_t netRead(const NetBlock* net) const {
    return readBase_[kNetRead] + static_cast<std::int32_t>(net - netBase_);
  }
  std::int32_t boxRead(const NetBlock* net) const {
    return readBase_[kBoxRead] + static_cast<std::int32_t>(net - netBase_);
  }
  std::int32_t shrinkRead(const NetBlock* net) const {
    return readBase_[kShrinkRead] + static_cast<std::int32_t>(net - netBase_);
  }
  void stampNet(const NetBlock* net, std::uint32_t stamp);
  // A point of the net that an accepted move takes from `from`, not strictly inside the
  // kept box: stamps the box as shrinking when it may.
  void stampDeparture(const NetBlock* net, const Point& from, std::uint32_t stamp);
  std::uint32_t stampOf(std::int32_t read) const { return stamps_[static_cast<std::size_t>(read)]; }
  void stampCell(const Point& p, std::uint32_t stamp);
  Slot& slotFor(std::uint64_t offset) const;
  std::uint64_t keyOf(std::uint64_t offset) const {
    return (static_cast<std::uint64_t>(run_) << 40) | offset;
  }

  std::vector<std::unique_ptr<Helper>> helpers_;
  std::unique_ptr<Slot[]> slots_;
  // The annealer's own scratch, apart from what the helpers read.
  alignas(64) Context context_;
  int threads_;
  // The running temperature (0: none), the helpers held, the place of the annealer's thread
  // in the sequence, and the next chain to start.
  alignas(64) std::atomic<std::uint32_t> running_{0};
  alignas(64) std::atomic<bool> hold_{false};
  alignas(64) std::atomic<std::uint64_t> mainAt_{0};
  alignas(64) std::atomic<std::uint32_t> nextChain_{0};
  alignas(64) std::atomic<int> sleepers_{0};
  std::atomic<bool> quit_{false};
  // Written only while the helpers are held or before a temperature starts.
  std::uint32_t run_ = 0;
  std::uint32_t epoch_ = 1;
  const Annealer* annealer_ = nullptr;
  double t_ = 0;
  std::uint32_t base_ = 0;
  std::uint64_t chainSpan_ = 0;   // draws between two chains' guessed starts
  std::uint64_t window_ = 0;      // draws ahead of the annealer's thread that helpers run
  const NetBlock* netBase_ = nullptr;
  int readBase_[kReadKinds] = {};
  int dieWidth_ = 0;
  int dieHeight_ = 0;
  // The annealer's thread's own stamps of what changed, and by net the points that the
  // moves of one stamp take off each edge of the kept box.
  std::vector<std::uint32_t> stamps_;
  struct Departures {
    std::uint32_t stamp = 0;
    int count[4] = {0, 0, 0, 0};
  };
  std::vector<Departures> departures_;
  std::vector<Waiting> waiting_;
  std::vector<int> pending_;   // attempts per move entry, given to the objects at the end
  double drawsPerTry_ = 3.2;
  bool qualified_ = false;   // the last temperature rejected enough tries
  double aloneRate_ = 0;    // tries per second, 0 until measured
  double aheadRate_ = 0;
};

}  // namespace tw
