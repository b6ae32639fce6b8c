#pragma once
// The improvement phase: simulated annealing over three kinds of moves (a whole group to
// another cell, swapping what it lands on; an IO item to another slot, swapping with the
// slot's occupant; a multi-cell item transformed in place). The schedule comes from the
// running cost statistics: T0 is 20 deviations of a random walk, each next temperature is
// 0.5 to 1 times the last, and the phase ends once a temperature's costs are frozen, with one
// pass at T = 0 that takes only improvements.
//
// The random sequence is a fresh generator per phase, so the same input gives the same
// placement.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/box.h"
#include "foundation/random.h"
#include "foundation/transfrm.h"

namespace tw {

class IoPosition;
class Placeable;
class PlacementGroup;
class PlacementModel;
class PlacerRun;
class Position;
class Thing;
class TriesAhead;

// x mod d for a divisor fixed over many draws, by one multiplication into the fraction
// 1/d and one back (exact for every 32-bit x and d >= 1): the remainders of the % operator
// at a fraction of a division's latency.
class FastModulus {
public:
  FastModulus() = default;
  explicit FastModulus(std::uint32_t d) : d_(d), m_(d == 0 ? 0 : ~std::uint64_t{0} / d + 1) {}
  std::uint32_t divisor() const { return d_; }
  std::uint32_t of(std::uint32_t x) const {
    __extension__ using Wide = unsigned __int128;
    const std::uint64_t fraction = m_ * x;
    return static_cast<std::uint32_t>((static_cast<Wide>(fraction) * d_) >> 64);
  }

private:
  std::uint32_t d_ = 0;
  std::uint64_t m_ = 0;
};

enum MoveKind : int { kGroupMove = 0, kIoMove = 1, kTransformMove = 2 };

// Whether a try that does not lower the cost (delta >= 0) is taken at t > 0 by the number
// drawn for it: drawn / (2^31 - 1) < exp(-delta / t). Below -30 the exponential (under 1e-13)
// is below every number drawn can give (at least 1 / (2^31 - 1)): rejected without it.
inline bool takesUphill(int drawn, double delta, double t) {
  const double x = -delta / t;
  return x > -30 && drawn * kRandomReciprocal < std::exp(x);
}

struct AnnealMove {
  Placeable* item = nullptr;   // the group's anchor item, or the item transformed
  IoPosition* ioItem = nullptr;
  Point target;
  int slot = -1;
  Transform transform = Transform::NONE;
  int kind = kGroupMove;
};

class Annealer {
public:
  explicit Annealer(PlacementModel& model);
  Annealer(const Annealer&) = delete;
  Annealer& operator=(const Annealer&) = delete;
  ~Annealer();

  struct Entry {
    Thing* object;
    int kind;
  };

  PlacementModel& model;
  std::vector<Entry> moves;
  std::vector<std::int16_t> freeSlots;
  std::vector<Point> freeCells;
  int moveCount = 0;
  int freeSlotCount = 0;
  // The three divisors of pickMove's draws, set with the tables.
  FastModulus moveModulus;
  FastModulus cellModulus;
  FastModulus slotModulus;
  // What every try writes, on lines of its own: the threads that run tries ahead read the
  // tables above at every try, and a line that both share would go back and forth.
  alignas(64) int inBand = 0;
  int inBandTarget = 0;
  int outOfBand = 0;
  int outOfBandLimit = 0;
  int accepted = 0;
  int acceptTarget = 0;
  int tried = 0;
  int tryLimit = 0;
  int hardLimit = 0;
  RandomGenerator random;
  // Every move picked and priced, in the walk and at every temperature (for measurements).
  long long tries = 0;
  // The threads that price later tries while the earlier ones are taken (null: this thread
  // alone); see pahead.h.
  std::unique_ptr<TriesAhead> ahead;

  // With more than one thread the temperatures that reject most tries run them ahead on
  // the other threads; one runs every try on this thread, as before.
  void useThreads(int threads);

  // Some entry is not an IO move.
  bool hasMoves() const;
  // Sets the limits from the tables, walks tryLimit random moves and answers 20 deviations.
  double initialTemperature();
  void setLimits();
  void runTemperature(double t);
  // One try at the temperature: pick, price, take or leave. False when the temperature ends
  // (no move is found, or equilibrium is reached). beforeApply (context, move), when given,
  // sees an accepted move before it is applied.
  bool tryMove(double t, void (*beforeApply)(void*, const AnnealMove&) = nullptr,
               void* context = nullptr);
  double nextTemperature(double t) const;
  bool isDone() const;
  void showScore() const;
  void freezeStuckObjects();
  bool pickMove(AnnealMove& move);
  // Asks the memory for what the pick that starts where `from` stands will read first (a
  // group move's item and target cell); the sequence is not touched.
  void prefetchPickAt(RandomGenerator from) const;
  double moveDelta(const AnnealMove& move);
  void applyMove(const AnnealMove& move);
  bool equilibriumReached() const;
  void updateEquilibrium();
  void buildMoveTable();
  void collectFreePlaces();
};

// The threads the placer's annealing runs on: [Place and Route] "PlacerThreads", by default
// the machine's cores.
int placerThreads();

// The phase; PHASE_FAILED when the IO placement pass fails.
int runAnnealing(PlacerRun& run);

// ---- moves on the model ----
bool prepareGroupMove(PlacementModel& model, Placeable* item, const Point& target);
bool checkMemberMove(PlacementModel& model, Placeable* member, const Point& offset);
// The items that a group move displaces, as a thread other than the annealer's checks a move:
// in a list of its own instead of marks on the items and the model's scratch group.
struct AheadMarks {
  std::vector<Placeable*> items;
  bool marked(const Placeable* item) const {
    for (const Placeable* p : items)
      if (p == item) return true;
    return false;
  }
  void mark(Placeable* item) { items.push_back(item); }
  int count() const { return static_cast<int>(items.size()); }
  Placeable* at(int i) const { return items[static_cast<std::size_t>(i)]; }
};
// Whether every member of the item's group may move by target - its position, the items it
// lands on gathered in `marks` (prepareGroupMove without counting an attempt; the caller
// empties the marks and excludes the item's own position).
template <class Marks>
bool groupMoveFits(const PlacementModel& model, Placeable* item, const Point& target,
                   Marks& marks);
extern template bool groupMoveFits<AheadMarks>(const PlacementModel&, Placeable*, const Point&,
                                               AheadMarks&);
double groupMoveDelta(PlacementModel& model, Placeable* item, const Point& target);
void applyGroupMove(PlacementModel& model, Placeable* item, const Point& target);
void moveInGrid(PlacementModel& model, Placeable* member, const Point& offset);
// applyGroupMove of the item's group to the target, displacing the items that
// prepareGroupMove found for it (put into the scratch group as it puts them).
void applyGroupSwap(PlacementModel& model, Placeable* item, Placeable* const* displaced,
                    int displacedCount, const Point& target);
bool canMoveIo(PlacementModel& model, IoPosition* item, int slot);
// canMoveIo without counting an attempt.
bool ioMoveFits(const PlacementModel& model, const IoPosition* item, int slot);
double ioMoveDelta(PlacementModel& model, IoPosition* item, int slot);
void applyIoMove(PlacementModel& model, IoPosition* item, int slot);
Transform randomTransform(RandomGenerator& random);
bool canTransform(PlacementModel& model, Placeable* item, Transform t);
double transformDelta(PlacementModel& model, Placeable* item, Transform t);
void applyTransform(PlacementModel& model, Placeable* item, Transform t);
// An item that the annealer and the quench may turn: allowed, not fixed, more than one cell.
bool mayTransform(const Placeable* item);
// The cached box costs of the position's nets, from their boxes as they stand.
void recacheNets(const PlacementModel& model, Position* item);

}  // namespace tw
