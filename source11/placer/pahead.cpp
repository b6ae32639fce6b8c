#include "placer/pahead.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>
#include <type_traits>

#include "foundation/util.h"
#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/position.h"
#include "placer/pterminl.h"

namespace tw {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// A wait on another thread: spins, and now and then gives the core away (on a machine with
// more threads than cores the thread waited for may need it).
inline void pauseOrYield(int& spins) {
  if (++spins % 256 == 0) std::this_thread::yield();
  else pause();
}

// Spins before a helper sleeps between temperatures.
constexpr int kIdleSpins = 20000;
// Places in the sequence kept at once (a power of two); helpers run at most half of them
// ahead of the annealer's thread, so that no place is kept for two tries at once.
constexpr std::uint64_t kSlots = std::uint64_t{1} << 13;
// The steps a helper takes between two looks at whether it is held.
constexpr int kStepsPerMark = 8;
// The annealer's thread tells the helpers its place when it has moved this far.
constexpr std::uint64_t kPublishEvery = 48;

}  // namespace

// What the annealer's thread reads of every try comes first: the counts, the move's item and
// target, then (as the record crosses between threads) the used move entries, reads, box
// prices and displaced units one after the other, so that a rejected try's record takes one
// or two lines from the helper that wrote it; the rest of the move only when the try was
// accepted.
struct TriesAhead::Record {
  enum Kind : std::uint8_t { kRejected, kAccepted, kNoMove, kAlone };
  std::uint64_t key = ~std::uint64_t{0};   // the place it was computed for
  std::uint32_t epoch = 0;                 // the placement it read
  std::uint32_t draws = 0;                 // the numbers it took
  std::uint8_t kind = kAlone;
  std::uint8_t attempts = 0;
  std::uint8_t reads = 0;
  std::uint8_t moveKind = kGroupMove;
  std::uint8_t displacedCount = 0;
  std::uint8_t boxPrices = 0;                // the prices of the kept boxes it read whole
  void* item = nullptr;                      // the group's anchor unit, or the IO item
  Point target;
  std::int32_t entries[kMaxAttempts] = {};   // the move entries of its pick attempts
  std::int32_t read[kMaxReads] = {};         // what its checks read (TriesAhead::readOf)
  // The share of the net of each kept box read whole in the price, in the order read.
  double boxPrice[kMaxBoxPrices] = {};
  Placeable* displaced[kMaxDisplaced] = {};   // the units a group move trades cells with
  void* other = nullptr;                     // the slot's occupant
  double delta = 0;
  int slot = -1;
};

namespace {

using Record = TriesAhead::Record;
constexpr std::size_t kHeadBytes = offsetof(Record, entries);
constexpr std::size_t kTailBytes = sizeof(Record) - offsetof(Record, other);
constexpr int kRecordWords = static_cast<int>(sizeof(Record) / 8);
constexpr int kHeadWords = static_cast<int>(kHeadBytes / 8);
static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % 8 == 0 &&
                  kHeadBytes % 8 == 0 &&
                  kHeadBytes + 4 * (TriesAhead::kMaxAttempts + TriesAhead::kMaxReads) +
                          8 * (TriesAhead::kMaxBoxPrices + TriesAhead::kMaxDisplaced) +
                          kTailBytes <=
                      sizeof(Record),
              "a record crosses between threads as whole words");
static_assert(kHeadBytes + sizeof(Record::entries) + sizeof(Record::read) +
                      sizeof(Record::boxPrice) + sizeof(Record::displaced) + kTailBytes <=
                  sizeof(Record),
              "a record's parts copied at full size stay inside its words");

// The record's bytes as they cross: head, entries, reads, box prices, displaced units, and
// the tail of an accepted try. Counts from a torn head are bounded.
std::size_t packedBytes(const Record& r) {
  const std::size_t ids = std::min<std::size_t>(r.attempts, TriesAhead::kMaxAttempts) +
                          std::min<std::size_t>(r.reads, TriesAhead::kMaxReads);
  const std::size_t words = std::min<std::size_t>(r.boxPrices, TriesAhead::kMaxBoxPrices) +
                            std::min<std::size_t>(r.displacedCount, TriesAhead::kMaxDisplaced);
  return kHeadBytes + 4 * ids + 8 * words + (r.kind == Record::kAccepted ? kTailBytes : 0);
}

}  // namespace

// The annealer's thread looks at the first line and reads the record after it without
// writing to the slot: a helper marks the slot as being written, writes the record's words
// and then names the place. A read that saw the mark, or another place, after it copied the
// words has copied a record being overwritten and takes nothing (a helper fallen far behind
// may write a place that the annealer's thread is reading under the same slot).
struct alignas(64) TriesAhead::Slot {
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::atomic<std::uint64_t> claim{kNone};    // the place a thread computes here
  std::atomic<std::uint64_t> filled{kNone};   // the place whose outcome is here
  std::atomic<std::uint64_t> words[kRecordWords];

  Slot() {
    for (auto& word : words) word.store(kNone, std::memory_order_relaxed);
  }
  void write(const Record& r) {
    std::uint64_t w[kRecordWords];
    auto* bytes = reinterpret_cast<char*>(w);
    std::memcpy(bytes, &r, kHeadBytes);
    std::size_t at = kHeadBytes;
    // Each part at its full size, as read() copies them: the next part overwrites what lies
    // past the one before.
    std::memcpy(bytes + at, r.entries, sizeof r.entries);
    at += 4 * std::size_t{r.attempts};
    std::memcpy(bytes + at, r.read, sizeof r.read);
    at += 4 * std::size_t{r.reads};
    std::memcpy(bytes + at, r.boxPrice, sizeof r.boxPrice);
    at += 8 * std::size_t{r.boxPrices};
    std::memcpy(bytes + at, static_cast<const void*>(r.displaced), sizeof r.displaced);
    at += 8 * std::size_t{r.displacedCount};
    if (r.kind == Record::kAccepted) std::memcpy(bytes + at, &r.other, kTailBytes);
    const int count = static_cast<int>((packedBytes(r) + 7) / 8);
    filled.store(kNone, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int k = 0; k < count; ++k) words[k].store(w[k], std::memory_order_relaxed);
    filled.store(r.key, std::memory_order_release);
  }
  // After filled was seen naming the place `key`: loads the head's words into w, then the
  // words of the bytes that used(w) gives from the head (none: w is not wanted), and whether
  // they hold the record of `key`, whole.
  template <class Used>
  bool load(std::uint64_t key, std::uint64_t* w, Used used) const {
    for (int k = 0; k < kHeadWords; ++k) w[k] = words[k].load(std::memory_order_relaxed);
    const int count = static_cast<int>((used(static_cast<const std::uint64_t*>(w)) + 7) / 8);
    if (count == 0) return false;
    for (int k = kHeadWords; k < count; ++k) w[k] = words[k].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return filled.load(std::memory_order_relaxed) == key && w[0] == key;
  }
  // After filled was seen naming the place `key`: whether r now holds its record.
  bool read(Record& r, std::uint64_t key) const {
    std::uint64_t w[kRecordWords];
    if (!load(key, w, [&](const std::uint64_t* head) {
          std::memcpy(static_cast<void*>(&r), head, kHeadBytes);
          return packedBytes(r);
        }))
      return false;
    // Each part is copied at its full size, past the words read where it is shorter: the
    // copies take a fixed number of wide moves, where copies of the read length would each
    // take a call (the words past the record are never looked at).
    const auto* bytes = reinterpret_cast<const char*>(w);
    std::size_t at = kHeadBytes;
    std::memcpy(r.entries, bytes + at, sizeof r.entries);
    at += 4 * std::size_t{r.attempts};
    std::memcpy(r.read, bytes + at, sizeof r.read);
    at += 4 * std::size_t{r.reads};
    std::memcpy(r.boxPrice, bytes + at, sizeof r.boxPrice);
    at += 8 * std::size_t{r.boxPrices};
    std::memcpy(static_cast<void*>(r.displaced), bytes + at, sizeof r.displaced);
    at += 8 * std::size_t{r.displacedCount};
    if (r.kind == Record::kAccepted)
      std::memcpy(static_cast<void*>(&r.other), bytes + at, kTailBytes);
    return true;
  }
};

struct TriesAhead::Helper {
  alignas(64) std::atomic<int> reading{0};   // reads the model or the run's parameters
  Context context;
  std::thread thread;
};

TriesAhead::TriesAhead(int threads) : slots_(new Slot[kSlots]), threads_(threads) {}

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
  quit_.store(true);
  // A value no helper waits on.
  running_.store(run_ + 1 == 0 ? 1 : run_ + 1);
  running_.notify_all();
  for (auto& helper : helpers_) helper->thread.join();
}

TriesAhead::Plan TriesAhead::plan(const Annealer& annealer) {
  qualified_ = !annealer.model.referenceMode && annealer.tried >= minTries &&
               annealer.tried > 0 &&
               static_cast<double>(annealer.tried - annealer.accepted) >=
                   minRejected * annealer.tried;
  if (!qualified_) return {};
  Plan p;
  p.ahead = aheadRate_ == 0 || aheadRate_ > aloneRate_;
  p.probeTries = std::max(minProbeTries, annealer.tried / std::max(probeShare, 1));
  return p;
}

void TriesAhead::measured(bool ranAhead, int tries, double seconds) {
  if (!qualified_ || tries < measuredTries || seconds <= 0) return;
  (ranAhead ? aheadRate_ : aloneRate_) = tries / seconds;
}

TriesAhead::Slot& TriesAhead::slotFor(std::uint64_t offset) const {
  return slots_[offset & (kSlots - 1)];
}

namespace {

// Calls f (net block) for each net of a unit.
template <class F>
void forEachUnitNet(const Placeable* item, F f) {
  const auto* unit = static_cast<const PlaceableObject*>(item);
  for (int k = 0; k < unit->netSlotCount; ++k) f(unit->netSlots[k].net);
}

// Calls f (net block, from, to) for each net of the record's move that its price read, with
// the point of the net that the move takes from `from` to `to`: those of the group's members
// and the units they displace (a unit's point is its position), or of the IO item and the
// slot's occupant (undefined points).
template <class F>
void forEachMovedPoint(const TriesAhead::Record& r, F f) {
  if (r.moveKind == kGroupMove) {
    const auto* item = static_cast<const Placeable*>(r.item);
    const Point offset = r.target - item->position();
    auto moves = [&](const Placeable* unit, const Point& shift) {
      const Point from = unit->position();
      forEachUnitNet(unit, [&](const NetBlock* net) { f(net, from, from + shift); });
    };
    const PlacementGroup* group = item->group;
    for (int m = 0; m < group->memberCount(); ++m) moves(group->member(m), offset);
    for (int d = 0; d < r.displacedCount; ++d) moves(r.displaced[d], Point(0, 0) - offset);
  } else {
    for (auto* io : {static_cast<IoPosition*>(r.item), static_cast<IoPosition*>(r.other)}) {
      if (io == nullptr) continue;
      for (const PlacerNetSlot& slot : io->terminal->netSlots) f(slot.net, Point(), Point());
    }
  }
}

// Calls f (net block) for each net of the item that a move of it changes.
template <class F>
void forEachNetOf(const Position* item, F f) {
  if (item == nullptr || item->users == nullptr) return;
  for (Thing* n : *item->users) {
    const NetBlock* block = static_cast<PlacementNet*>(n)->block;
    if (block != nullptr) f(block);
  }
}

}  // namespace

// The same draws, checks and price as Annealer::pickMove and moveDelta, reading only; a try
// whose check or price would write (a transform, a group of several items or cells, an IO
// item priced from its members) is left to the annealer's thread.
void TriesAhead::compute(const Annealer& a, RandomGenerator random, Context& context,
                         Record& r) const {
  r.kind = Record::kAlone;
  r.moveKind = kGroupMove;
  r.displacedCount = 0;
  r.boxPrices = 0;
  r.attempts = 0;
  r.reads = 0;
  r.draws = 0;
  r.item = r.other = nullptr;
  r.slot = -1;
  r.delta = 0;
  const PlacementModel& model = a.model;
  for (int attempt = 0; attempt < a.moveCount; ++attempt) {
    const std::uint32_t index = a.moveModulus.of(static_cast<std::uint32_t>(random.next()));
    ++r.draws;
    const Annealer::Entry& entry = a.moves[index];
    double delta = 0;
    if (entry.kind == kGroupMove) {
      if (a.freeCells.empty()) continue;
      auto* item = static_cast<Placeable*>(entry.object);
      const Point target =
          a.freeCells[a.cellModulus.of(static_cast<std::uint32_t>(random.next()))];
      ++r.draws;
      const PlacementGroup* group = item->group;
      const Point p = item->position();
      if (r.attempts == kMaxAttempts || r.reads + 6 * group->memberCount() > kMaxReads ||
          !p.isDefined())
        return;
      const Point offset = target - p;
      // What the checks of units read: each member's cell, the cell it goes to, and there
      // the column segments of the nets it uses; the same at its own cell for the item it
      // would displace. Nothing further.
      for (int m = 0; m < group->memberCount(); ++m) {
        const Placeable* member = group->member(m);
        const Point from = member->position();
        if (member->kind != kUnitPlaceable || !from.isDefined()) return;
        r.read[r.reads++] = readOf(kCellRead, from);
        const Point to = from + offset;
        if (to.x < 0 || to.y < 0 || to.x >= model.dieWidth || to.y >= model.dieHeight) continue;
        r.read[r.reads++] = readOf(kCellRead, to);
        if (member->usesClock()) r.read[r.reads++] = readOf(kClockRead, to);
        if (member->usesClear()) r.read[r.reads++] = readOf(kClearRead, to);
        const Thing* held = model.cell(to.x, to.y);
        if (held == nullptr || held == model.reservedMarker) continue;
        const auto* occupant = static_cast<const Placeable*>(held);
        if (occupant->usesClock()) r.read[r.reads++] = readOf(kClockRead, from);
        if (occupant->usesClear()) r.read[r.reads++] = readOf(kClearRead, from);
      }
      r.entries[r.attempts++] = static_cast<std::int32_t>(index);
      if (target == p) continue;
      context.marks.items.clear();
      if (!groupMoveFits(model, item, target, context.marks)) continue;
      if (context.marks.count() > kMaxDisplaced) return;
      for (int d = 0; d < context.marks.count(); ++d)
        if (context.marks.at(d)->kind != kUnitPlaceable) return;
      context.scratch.scanned.clear();
      context.scratch.keptPrices.clear();
      // Priced as the annealer prices it: one unit trading cells with one or none in one pass.
      if (group->memberCount() == 1 && context.marks.count() <= 1)
        delta = model.cost->aheadUnitMoveDelta(
            context.scratch, static_cast<const PlaceableObject*>(item),
            static_cast<const PlaceableObject*>(context.marks.count() == 1 ? context.marks.at(0)
                                                                           : nullptr),
            offset);
      else
        delta = model.cost->aheadGroupMoveDelta(context.scratch, group, offset,
                                                context.marks.items.data(),
                                                context.marks.count());
      r.moveKind = kGroupMove;
      r.item = item;
      r.target = target;
      r.displacedCount = static_cast<std::uint8_t>(context.marks.count());
      for (int d = 0; d < context.marks.count(); ++d) r.displaced[d] = context.marks.at(d);
    } else if (entry.kind == kIoMove) {
      if (a.freeSlotCount == 0) continue;
      auto* io = static_cast<IoPosition*>(entry.object);
      const int slot = a.freeSlots[a.slotModulus.of(static_cast<std::uint32_t>(random.next()))];
      ++r.draws;
      if (r.attempts == kMaxAttempts || r.reads + 2 > kMaxReads || io->terminal == nullptr)
        return;
      r.entries[r.attempts++] = static_cast<std::int32_t>(index);
      r.read[r.reads++] = slotRead(slot);
      if (io->slot >= 0) r.read[r.reads++] = slotRead(io->slot);
      if (!ioMoveFits(model, io, slot)) continue;
      IoPosition* occupant = model.ioSlots[slot];
      if (occupant != nullptr && occupant->terminal == nullptr) return;
      context.scratch.scanned.clear();
      context.scratch.keptPrices.clear();
      delta = model.cost->aheadIoMoveDelta(context.scratch, io, slot);
      r.moveKind = kIoMove;
      r.item = io;
      r.other = occupant;
      r.slot = slot;
    } else {
      r.moveKind = kTransformMove;
      return;   // a transform turns the item to price it
    }
    // And the nets that its price read: of a net that keeps its box, only the box, unless
    // the price scanned its points; only that the box has not shrunk where the point moves
    // strictly inside it.
    bool listed = true;
    const auto& scanned = context.scratch.scanned;
    forEachMovedPoint(r, [&](const NetBlock* net, const Point& from, const Point& to) {
      if (r.reads == kMaxReads) {
        listed = false;
        return;
      }
      const bool boxOnly =
          net->boxKept && std::find(scanned.begin(), scanned.end(), net) == scanned.end();
      const bool inside = boxOnly && model.cost->movesInsideKeptBox(net, from, to);
      r.read[r.reads++] = !boxOnly ? netRead(net) : (inside ? shrinkRead(net) : boxRead(net));
      if (boxOnly && !inside && r.boxPrices < kMaxBoxPrices) {
        double price = std::numeric_limits<double>::quiet_NaN();
        for (const auto& kept : context.scratch.keptPrices)
          if (kept.net == net) price = kept.price;
        r.boxPrice[r.boxPrices++] = price;
      }
    });
    if (!listed) {
      r.kind = Record::kAlone;
      return;
    }
    r.delta = delta;
    bool accept = delta < 0;
    if (!accept && t_ > 0) {
      ++r.draws;
      accept = takesUphill(random.next(), delta, t_);
    }
    r.kind = accept ? Record::kAccepted : Record::kRejected;
    return;
  }
  r.kind = Record::kNoMove;
}

// Only the head, entries and reads are loaded, and the reads are checked where they lie
// among the loaded words; the words are looked at after the place has been seen again, as
// Slot::read does.
bool TriesAhead::keptRejected(const Slot& slot, std::uint64_t key, Record& r) const {
  std::uint64_t w[kRecordWords];
  const auto* bytes = reinterpret_cast<const char*>(w);
  auto field = [&](auto& value, std::size_t offset) {
    std::memcpy(&value, bytes + offset, sizeof value);
  };
  std::uint8_t attempts = 0;
  std::uint8_t reads = 0;
  if (!slot.load(key, w, [&](const std::uint64_t*) -> std::size_t {
        std::uint8_t kind = 0;
        field(kind, offsetof(Record, kind));
        field(attempts, offsetof(Record, attempts));
        field(reads, offsetof(Record, reads));
        if (kind != Record::kRejected || attempts > kMaxAttempts || reads > kMaxReads) return 0;
        return kHeadBytes + 4 * std::size_t{attempts} + 4 * std::size_t{reads};
      }))
    return false;
  std::uint32_t epoch = 0;
  field(epoch, offsetof(Record, epoch));
  const char* read = bytes + kHeadBytes + 4 * std::size_t{attempts};
  std::uint32_t latest = 0;
  for (int k = 0; k < reads; ++k) {
    std::int32_t at = 0;
    std::memcpy(&at, read + 4 * k, sizeof at);
    latest = std::max(latest, stampOf(at));
  }
  if (latest > epoch) return false;
  r.kind = Record::kRejected;
  field(r.draws, offsetof(Record, draws));
  r.attempts = attempts;
  std::memcpy(r.entries, bytes + kHeadBytes, 4 * std::size_t{attempts});
  return true;
}

TriesAhead::Check TriesAhead::check(const Record& r) const {
  std::uint32_t latest = 0;
  bool onlyBoxes = true;   // every read changed since is a kept box
  for (int k = 0; k < r.reads; ++k) {
    const std::uint32_t stamp = stampOf(r.read[k]);
    if (stamp > latest) latest = stamp;
    if (stamp > r.epoch && r.read[k] < readBase_[kBoxRead]) onlyBoxes = false;
  }
  if (latest > epoch_) return Check::kWaiting;
  if (latest > r.epoch) return onlyBoxes ? Check::kBoxes : Check::kStale;
  return Check::kValid;
}

// Where only kept boxes that the try read have changed since: each net's share in its price
// is the same as the placement stands. A net whose points the move kept strictly inside its
// box adds nothing while they stay inside; a net read whole is priced again and its share
// compared. What the units stand on is unchanged, or the try would be out of date.
bool TriesAhead::boxesHold(const Record& r) {
  if (r.moveKind != kGroupMove || (r.kind != Record::kRejected && r.kind != Record::kAccepted))
    return false;
  const auto* item = static_cast<const Placeable*>(r.item);
  // The moved units and their shifts, for pricing a net again.
  const PlaceableObject* units[kMaxReads];
  Point shifts[kMaxReads];
  int moving = 0;
  const Point offset = r.target - item->position();
  for (int m = 0; m < item->group->memberCount() && moving < kMaxReads; ++m, ++moving) {
    units[moving] = static_cast<const PlaceableObject*>(item->group->member(m));
    shifts[moving] = offset;
  }
  for (int d = 0; d < r.displacedCount && moving < kMaxReads; ++d, ++moving) {
    units[moving] = static_cast<const PlaceableObject*>(r.displaced[d]);
    shifts[moving] = Point(0, 0) - offset;
  }
  // The nets' reads are the last of the record's, one for each moved point, in this order.
  int pairs = 0;
  forEachMovedPoint(r, [&](const NetBlock*, const Point&, const Point&) { ++pairs; });
  if (pairs > r.reads) return false;
  const PlacementCost& cost = *annealer_->model.cost;
  int k = r.reads - pairs;
  int box = 0;
  bool holds = true;
  forEachMovedPoint(r, [&](const NetBlock* net, const Point& from, const Point& to) {
    const std::int32_t read = r.read[k++];
    const bool whole = read == boxRead(net);
    const int price = whole ? box++ : -1;
    if (!holds) return;
    if (read != netRead(net) && !whole && read != shrinkRead(net)) {
      holds = false;
    } else if (stampOf(read) > r.epoch) {
      if (read == shrinkRead(net))
        holds = cost.movesInsideKeptBox(net, from, to);
      else
        holds = whole && price < r.boxPrices &&
                cost.aheadNetPrice(context_.scratch, net, units, shifts, moving) ==
                    r.boxPrice[price];
    }
  });
  return holds;
}

void TriesAhead::stampCell(const Point& p, std::uint32_t stamp) {
  stamps_[static_cast<std::size_t>(readOf(kCellRead, p))] = stamp;
  stamps_[static_cast<std::size_t>(readOf(kClockRead, p))] = stamp;
  stamps_[static_cast<std::size_t>(readOf(kClearRead, p))] = stamp;
}

void TriesAhead::stampChanges(const Record& r, std::uint32_t stamp) {
  if (r.moveKind == kGroupMove) {
    const auto* item = static_cast<const Placeable*>(r.item);
    const Point offset = r.target - item->position();
    // A unit's point on a net that keeps its box, moved inside the box, leaves the box as
    // it is: what was priced from the box alone still holds.
    const PlacementCost& cost = *annealer_->model.cost;
    auto moved = [&](const Placeable* unit, const Point& to) {
      stampCell(unit->position(), stamp);
      forEachUnitNet(unit, [&](const NetBlock* net) {
        stamps_[static_cast<std::size_t>(netRead(net))] = stamp;
        if (!cost.keptBoxStays(net, unit->position(), to))
          stamps_[static_cast<std::size_t>(boxRead(net))] = stamp;
        if (!cost.insideKeptBox(net, unit->position()))
          stampDeparture(net, unit->position(), stamp);
      });
    };
    for (int m = 0; m < item->group->memberCount(); ++m) {
      const Placeable* member = item->group->member(m);
      moved(member, member->position() + offset);
      stampCell(member->position() + offset, stamp);
    }
    for (int d = 0; d < r.displacedCount; ++d) moved(r.displaced[d], r.displaced[d]->position() - offset);
    return;
  }
  const int from = static_cast<IoPosition*>(r.item)->slot;
  if (from >= 0) stamps_[static_cast<std::size_t>(slotRead(from))] = stamp;
  stamps_[static_cast<std::size_t>(slotRead(r.slot))] = stamp;
  forEachMovedPoint(r,
                    [&](const NetBlock* net, const Point&, const Point&) { stampNet(net, stamp); });
}

// The kept box, as the placement stands, shrinks at an edge only when every point on that
// edge leaves it: the moves that wait to be applied together (those of one stamp) count
// the points that leave each edge, and the box is stamped as shrinking when as many have
// left as lay there (or a point leaves from outside the box).
void TriesAhead::stampDeparture(const NetBlock* net, const Point& from, std::uint32_t stamp) {
  int counts[4];
  const int edges = annealer_->model.cost->keptEdgesOf(net, from, counts);
  Departures& left = departures_[static_cast<std::size_t>(net - netBase_)];
  if (left.stamp != stamp) left = Departures{stamp, {0, 0, 0, 0}};
  bool shrinks = edges < 0;
  for (int e = 0; e < 4; ++e)
    if ((edges & (1 << e)) != 0 && ++left.count[e] >= counts[e]) shrinks = true;
  if (shrinks) stamps_[static_cast<std::size_t>(shrinkRead(net))] = stamp;
}

void TriesAhead::stampNet(const NetBlock* net, std::uint32_t stamp) {
  stamps_[static_cast<std::size_t>(netRead(net))] = stamp;
  stamps_[static_cast<std::size_t>(boxRead(net))] = stamp;
  stamps_[static_cast<std::size_t>(shrinkRead(net))] = stamp;
}

void TriesAhead::stampFootprint(const Placeable* item, const Point& at, bool turned,
                                std::uint32_t stamp) {
  if (!at.isDefined()) return;
  const Point e = item->extent();
  const int w = turned ? std::max(e.x, e.y) : e.x;
  const int h = turned ? std::max(e.x, e.y) : e.y;
  for (int cx = std::max(at.x, 0); cx < at.x + w && cx < dieWidth_; ++cx)
    for (int cy = std::max(at.y, 0); cy < at.y + h && cy < dieHeight_; ++cy)
      stampCell(Point(cx, cy), stamp);
}

void TriesAhead::stampMove(const Annealer& a, const AnnealMove& move, std::uint32_t stamp) {
  auto stampNets = [&](const Position* item) {
    forEachNetOf(item, [&](const NetBlock* net) { stampNet(net, stamp); });
  };
  if (move.kind == kGroupMove) {
    const PlacementGroup* group = move.item->group;
    const Point offset = move.target - move.item->position();
    for (int m = 0; m < group->memberCount(); ++m) {
      const Placeable* member = group->member(m);
      stampFootprint(member, member->position(), false, stamp);
      stampFootprint(member, member->position() + offset, false, stamp);
      stampNets(member);
    }
    const PlacementGroup* scratch = a.model.annealData;
    for (int d = 0; d < scratch->memberCount(); ++d) {
      const Placeable* other = scratch->member(d);
      stampFootprint(other, other->position(), false, stamp);
      stampFootprint(other, other->position() - offset, false, stamp);
      stampNets(other);
    }
  } else if (move.kind == kIoMove) {
    if (move.ioItem->slot >= 0) stamps_[static_cast<std::size_t>(slotRead(move.ioItem->slot))] = stamp;
    stamps_[static_cast<std::size_t>(slotRead(move.slot))] = stamp;
    stampNets(move.ioItem);
    stampNets(a.model.ioSlots[move.slot]);
  } else {
    stampFootprint(move.item, move.item->position(), true, stamp);
    stampNets(move.item);
  }
}

void TriesAhead::holdHelpers() {
  hold_.store(true);
  for (auto& helper : helpers_)
    for (int spins = 0; helper->reading.load() != 0;) pauseOrYield(spins);
}

void TriesAhead::releaseHelpers() { hold_.store(false); }

void TriesAhead::applyWaiting(Annealer& a) {
  for (const Waiting& w : waiting_) {
    if (w.kind == kGroupMove)
      applyGroupSwap(a.model, static_cast<Placeable*>(w.item), w.displaced, w.displacedCount,
                     w.target);
    else
      applyIoMove(a.model, static_cast<IoPosition*>(w.item), w.slot);
  }
  waiting_.clear();
  ++epoch_;
  ++applied;
}

void TriesAhead::flush(Annealer& a) {
  if (waiting_.empty()) return;
  holdHelpers();
  applyWaiting(a);
  releaseHelpers();
}

// A try left to the annealer's thread most likely takes the numbers it has taken so far, its
// transform's number and one to be rejected by: a chain goes on from there (where it guessed
// wrong it is off the sequence and comes to nothing).
std::uint32_t TriesAhead::chainDraws(const Record& r) {
  return r.draws + (r.kind != Record::kAlone ? 0 : (r.moveKind == kTransformMove ? 2 : 1));
}

void TriesAhead::helperLoop(Helper& helper) {
  std::uint32_t seen = 0;
  int idle = 0;
  for (;;) {
    if (quit_.load()) return;
    const std::uint32_t run = running_.load(std::memory_order_acquire);
    if (run == 0 || run == seen) {
      if (++idle < kIdleSpins) {
        pause();
        continue;
      }
      sleepers_.fetch_add(1);
      if (running_.load() == run && !quit_.load()) running_.wait(run);
      sleepers_.fetch_sub(1);
      idle = 0;
      continue;
    }
    idle = 0;
    seen = run;
    helperTemperature(helper, run);
  }
}

void TriesAhead::helperTemperature(Helper& helper, std::uint32_t run) {
  RandomGenerator random;
  std::uint64_t at = 0;
  bool chain = false;
  bool owned = false;   // the slot of `at` is claimed for it
  Record local;
  // Claims the slot of the place; false when another chain has been there (this one joins
  // it) or a place further on is kept there (this chain fell behind).
  auto claim = [&](std::uint64_t offset) {
    Slot& slot = slotFor(offset);
    const std::uint64_t key = keyOf(offset);
    std::uint64_t claimed = slot.claim.load(std::memory_order_acquire);
    if (claimed == key || ((claimed >> 40) == run_ && claimed > key)) return false;
    return slot.claim.compare_exchange_strong(claimed, key);
  };
  for (;;) {
    // Everything the annealer's thread writes while the helpers are held is read inside
    // this mark.
    helper.reading.store(1);
    if (hold_.load() || running_.load() != run || quit_.load()) {
      helper.reading.store(0, std::memory_order_release);
      if (running_.load(std::memory_order_acquire) != run || quit_.load()) return;
      for (int spins = 0; hold_.load(std::memory_order_acquire);) pauseOrYield(spins);
      continue;
    }
    // Several steps per mark (the mark is a full barrier); the hold is looked at between
    // them.
    bool wait = false;
    for (int step = 0; step < kStepsPerMark && !wait; ++step) {
      if (step > 0 && hold_.load(std::memory_order_acquire)) break;
      const std::uint64_t main = mainAt_.load(std::memory_order_acquire);
      if (!chain) {
        const std::uint64_t c = nextChain_.fetch_add(1);
        std::uint64_t start = c * chainSpan_;
        if (start + chainSpan_ > main) {
          // Not at the annealer's own place: it would run every try there itself.
          const std::uint64_t lead = main + chainSpan_ / 2;
          if (start < lead) start = lead;
          random.setState(static_cast<int>(base_));
          random.skip(start);
          at = start;
          chain = true;
          owned = false;
        }
      } else if (at < main) {
        chain = false;   // passed
      } else if (at >= main + window_) {
        wait = true;
      } else if (!owned && !claim(at)) {
        chain = false;
      } else {
        // The likely next places' lines are wanted for the claim after the try.
        __builtin_prefetch(&slotFor(at + 3).claim, 1);
        __builtin_prefetch(&slotFor(at + 5).claim, 1);
        compute(*annealer_, random, helper.context, local);
        local.key = keyOf(at);
        local.epoch = epoch_;
        owned = false;
        const bool goesOn = local.kind != Record::kNoMove;
        const std::uint32_t draws = chainDraws(local);
        const std::uint64_t next = at + draws;
        // The next place is claimed at once: a chain landing on it joins this one.
        if (goesOn && next < main + window_) {
          owned = claim(next);
        }
        RandomGenerator after = random;
        for (std::uint32_t k = 0; k < draws; ++k) after.next();
        if (goesOn) annealer_->prefetchPickAt(after);
        slotFor(at).write(local);
        if (!goesOn || (!owned && next < main + window_)) {
          chain = false;
        } else {
          random = after;
          at = next;
        }
      }
    }
    helper.reading.store(0, std::memory_order_release);
    if (wait) {
      for (int k = 0; k < 64; ++k) pause();
      std::this_thread::yield();
    }
  }
}

void TriesAhead::setRun(const Annealer& a, double t) {
  annealer_ = &a;
  t_ = t;
  base_ = static_cast<std::uint32_t>(a.random.state());
  netBase_ = a.model.cost->netBlockData();
  dieWidth_ = a.model.dieWidth;
  dieHeight_ = a.model.dieHeight;
  // One array of stamps: the cells, the 4-row clock segments, the 16-row clear segments, the
  // IO slots, the nets, the kept boxes of the nets and their shrinking, one after the
  // other.
  readBase_[kCellRead] = 0;
  readBase_[kClockRead] = dieWidth_ * dieHeight_;
  readBase_[kClearRead] = readBase_[kClockRead] + dieWidth_ * ((dieHeight_ + 3) / 4);
  readBase_[kSlotRead] = readBase_[kClearRead] + dieWidth_ * ((dieHeight_ + 15) / 16);
  readBase_[kNetRead] = readBase_[kSlotRead] + a.model.maxIoSlots;
  readBase_[kBoxRead] = readBase_[kNetRead] + a.model.cost->netBlockCount();
  readBase_[kShrinkRead] = readBase_[kBoxRead] + a.model.cost->netBlockCount();
  stamps_.resize(
      static_cast<std::size_t>(readBase_[kShrinkRead] + a.model.cost->netBlockCount()), 0);
  departures_.assign(static_cast<std::size_t>(a.model.cost->netBlockCount()), Departures{});
}

std::uint64_t TriesAhead::runChain(const Annealer& a, RandomGenerator from, int tries) const {
  Context context;
  Record r;
  std::uint64_t draws = 0;
  for (int k = 0; k < tries; ++k) {
    compute(a, from, context, r);
    const std::uint32_t taken = chainDraws(r);
    for (std::uint32_t d = 0; d < taken; ++d) from.next();
    draws += taken;
    a.prefetchPickAt(from);
  }
  return draws;
}

bool TriesAhead::runTemperature(Annealer& a, double t, int limit) {
  startHelpers();
  const int first = a.tried;
  pending_.assign(static_cast<std::size_t>(a.moveCount), 0);
  // The run's parameters, read by the helpers once it is running.
  if (++run_ >= (1u << 23)) {
    run_ = 1;
    for (std::uint64_t k = 0; k < kSlots; ++k) {
      slots_[k].claim.store(~std::uint64_t{0});
      slots_[k].filled.store(~std::uint64_t{0});
      slots_[k].words[0].store(~std::uint64_t{0});
    }
  }
  setRun(a, t);
  chainSpan_ = static_cast<std::uint64_t>(chainTries * drawsPerTry_) + 1;
  window_ = chainSpan_ * (helpers_.size() + 1);
  if (window_ > kSlots / 2) window_ = kSlots / 2;
  mainAt_.store(0, std::memory_order_relaxed);
  nextChain_.store(1, std::memory_order_relaxed);
  running_.store(run_);
  if (sleepers_.load() > 0) running_.notify_all();

  std::uint64_t at = 0;
  std::uint64_t published = 0;
  Record r;
  bool more = true;
  while (more && a.tried < limit) {
    Slot& slot = slotFor(at);
    const std::uint64_t key = keyOf(at);
    // Most tries take three numbers: the lines of the likely next record start to come.
    const auto* next = reinterpret_cast<const char*>(&slotFor(at + 3));
    __builtin_prefetch(next);
    __builtin_prefetch(next + 64);
    // A try that a helper has taken but not finished is run here, not waited for: the
    // helper's chain is then a try ahead of this thread, where waiting would keep the two
    // in step at the pace of one helper.
    bool kept = false;
    Check c = Check::kStale;
    if (slot.filled.load(std::memory_order_acquire) == key) {
      kept = keptRejected(slot, key, r);
      if (kept) c = Check::kValid;
      else if ((kept = slot.read(r, key))) c = check(r);
    }
    if (c == Check::kBoxes) c = boxesHold(r) ? Check::kValid : Check::kStale;
    if (c == Check::kValid) {
      ++triesTaken;
    } else {
      ++(kept ? triesStale : triesHere);
      if (c == Check::kWaiting) flush(a);
      compute(a, a.random, context_, r);
      r.epoch = epoch_;
      if (r.kind != Record::kAlone && check(r) == Check::kWaiting) {
        flush(a);
        compute(a, a.random, context_, r);
        r.epoch = epoch_;
      }
    }
    if (r.kind == Record::kAlone) {
      // As the single thread runs it, with the placement as the waiting moves leave it.
      ++triesAlone;
      holdHelpers();
      if (!waiting_.empty()) applyWaiting(a);
      RandomGenerator before = a.random;
      const int accepted = a.accepted;
      more = a.tryMove(
          t,
          [](void* self, const AnnealMove& move) {
            auto* ahead = static_cast<TriesAhead*>(self);
            ahead->stampMove(*ahead->annealer_, move, ahead->epoch_ + 1);
          },
          this);
      std::uint64_t draws = 0;
      while (before.state() != a.random.state()) {
        before.next();
        if (++draws > 2 * static_cast<std::uint64_t>(a.moveCount) + 2) fatalError("pahead", 1);
      }
      if (a.accepted != accepted) ++epoch_;
      releaseHelpers();
      at += draws;
      mainAt_.store(at, std::memory_order_release);
      published = at;
      continue;
    }
    for (int k = 0; k < r.attempts; ++k) ++pending_[static_cast<std::size_t>(r.entries[k])];
    for (std::uint32_t k = 0; k < r.draws; ++k) a.random.next();
    at += r.draws;
    // Now and then: every store takes the line from the helpers that read it.
    if (at >= published + kPublishEvery) {
      mainAt_.store(at, std::memory_order_release);
      published = at;
    }
    if (r.kind == Record::kNoMove) {
      more = false;
      break;
    }
    ++a.tries;
    ++a.tried;
    if (r.kind == Record::kAccepted) {
      ++a.accepted;
      stampChanges(r, epoch_ + 1);
      Waiting& w = waiting_.emplace_back();
      w.kind = r.moveKind;
      w.item = r.item;
      w.target = r.target;
      w.slot = r.slot;
      w.displacedCount = r.displacedCount;
      for (int d = 0; d < r.displacedCount; ++d) w.displaced[d] = r.displaced[d];
      a.model.cost->record(r.delta);
      a.updateEquilibrium();
      if (static_cast<int>(waiting_.size()) >= maxWaiting) flush(a);
    }
    more = !a.equilibriumReached();
  }
  holdHelpers();
  if (!waiting_.empty()) applyWaiting(a);
  running_.store(0);
  releaseHelpers();
  if (a.tried > first) drawsPerTry_ = static_cast<double>(at) / (a.tried - first);
  if (drawsPerTry_ < 2) drawsPerTry_ = 2;
  for (int i = 0; i < a.moveCount; ++i) {
    const int n = pending_[static_cast<std::size_t>(i)];
    if (n == 0) continue;
    const Annealer::Entry& entry = a.moves[static_cast<std::size_t>(i)];
    if (entry.kind == kGroupMove) static_cast<Placeable*>(entry.object)->group->movesTried += n;
    else static_cast<IoPosition*>(entry.object)->movesTried += n;
  }
  return more;
}

}  // namespace tw
