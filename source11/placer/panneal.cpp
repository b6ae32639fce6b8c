#include "placer/panneal.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "foundation/prefetch.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pahead.h"
#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/poptimal.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

bool inFixedGroup(const Placeable* item) { return item->group != nullptr && item->group->fixed; }

bool alone(const Placeable* item) {
  return item->group == nullptr || item->group->memberCount() == 1;
}

bool inGroup(const Placeable* item, const PlacementGroup* group) {
  return group != nullptr && item->group == group;
}

bool columnsAgree(const PlacementModel& model, const Placeable* item, const Point& p) {
  return model.clockColumnsAgree(item, p) && model.clearColumnsAgree(item, p);
}

Point slotPointAt(const PlacementModel& model, int slot) {
  const ShortPoint& sp = model.slotPoints[slot];
  return Point(sp.x, sp.y);
}

// The three lines of a function unit or sized item (each is larger than 128 bytes), which the
// checks and the delta read; the item itself is not read.
[[gnu::always_inline]] inline void prefetchItemLines(const Placeable* item) {
  const char* bytes = reinterpret_cast<const char*>(item);
  for (int line = 0; line < 3; ++line) prefetchLine(bytes + 64 * line);
}

// A function unit's net slots are requested as soon as the unit is known to move: the delta
// reads them after the checks. In line, as PlacementModel::prefetchCell.
[[gnu::always_inline]] inline void prefetchNetSlots(const Placeable* item) {
  if (item->kind == kUnitPlaceable)
    prefetchLine(static_cast<const PlaceableObject*>(item)->netSlots);
}

// What the checks and the delta of a group move will read, requested together before the
// checks read it one after the other: the anchor's group and net slots, the columns at the
// anchor's cell (where an occupant of the target would go), and the target's occupant.
[[gnu::always_inline]] inline void prefetchMoveParts(const PlacementModel& model,
                                                     const Placeable* item, const Point& target) {
  prefetchLine(item->group);
  prefetchNetSlots(item);
  if (item->position().isDefined() && model.insideBlock(item->position()))
    model.prefetchCell(item->position());
  const Thing* held = model.cell(target.x, target.y);
  if (held == nullptr || held == model.reservedMarker) return;
  prefetchItemLines(static_cast<const Placeable*>(held));
}

void emptyScratch(PlacementModel& model) {
  PlacementGroup* scratch = model.annealData;
  for (int i = 0; i < scratch->memberCount(); ++i) scratch->member(i)->moveMark = 0;
  scratch->members.clear();
}

// The items that a group move displaces, kept the annealer's way: marked on the items and
// gathered in the model's scratch group.
struct ScratchMarks {
  PlacementModel& model;
  bool marked(const Placeable* item) const { return item->moveMark != 0; }
  void mark(Placeable* item) const {
    prefetchNetSlots(item);
    item->moveMark = 1;
    model.annealData->addMember(item);
  }
  int count() const { return model.annealData->memberCount(); }
  Placeable* at(int i) const { return model.annealData->member(i); }
};

}  // namespace

namespace {

// Every member of the occupant's group moved by -offset stays in the block, aligned, on
// cells that the moving group holds now, with its columns agreeing.
template <class Marks>
bool displaceGroup(const PlacementModel& model, Placeable* occupant, const Point& offset,
                   const PlacementGroup* moving, Marks& marks) {
  auto check = [&](Placeable* other) {
    if (marks.marked(other)) return true;
    const Point q = other->position() - offset;
    if (!model.insideBlock(q) || !model.insideBlock(other->farCornerAt(q))) return false;
    if (!other->alignedAt(q)) return false;
    const Point far = other->farCornerAt(q);
    for (int cx = q.x; cx <= far.x; ++cx)
      for (int cy = q.y; cy <= far.y; ++cy) {
        Thing* held = model.cell(cx, cy);
        if (held == nullptr || held == model.reservedMarker ||
            !inGroup(static_cast<Placeable*>(held), moving))
          return false;
      }
    if (!columnsAgree(model, other, q)) return false;
    marks.mark(other);
    return true;
  };
  if (occupant->group == nullptr) return check(occupant);
  for (int i = 0; i < occupant->group->memberCount(); ++i)
    if (!check(occupant->group->member(i))) return false;
  return true;
}

template <class Marks>
bool memberMoves(const PlacementModel& model, Placeable* member, const Point& offset,
                 Marks& marks) {
  const Point p = member->position() + offset;
  const bool unit = member->kind == kUnitPlaceable;   // one cell, asked without a call
  if (!model.insideBlock(p) || (!unit && !model.insideBlock(member->farCornerAt(p)))) return false;
  if (!member->alignedAt(p) || !columnsAgree(model, member, p)) return false;
  PlacementGroup* moving = member->group;
  if (unit || member->cellCount() == 1) {
    Thing* held = model.cell(p.x, p.y);
    if (held == nullptr) return true;
    if (held == model.reservedMarker) return false;
    auto* occupant = static_cast<Placeable*>(held);
    if (marks.marked(occupant)) return true;
    if (occupant->fixed || inFixedGroup(occupant)) return false;
    if (!occupant->alignedAt(member->position())) return false;
    if (occupant->cellCount() != 1 || !alone(occupant)) return false;
    if (!columnsAgree(model, occupant, member->position())) return false;
    marks.mark(occupant);
    return true;
  }
  const Point far = member->farCornerAt(p);
  for (int cx = p.x; cx <= far.x; ++cx)
    for (int cy = p.y; cy <= far.y; ++cy) {
      Thing* held = model.cell(cx, cy);
      if (held == nullptr) {
        Thing* old = model.cell(cx - offset.x, cy - offset.y);
        if (old != nullptr &&
            (old == model.reservedMarker || !inGroup(static_cast<Placeable*>(old), moving)))
          return false;
        continue;
      }
      if (held == model.reservedMarker) return false;
      auto* occupant = static_cast<Placeable*>(held);
      if (occupant->fixed || inGroup(occupant, moving) || inFixedGroup(occupant)) return false;
      if (!marks.marked(occupant) && !displaceGroup(model, occupant, offset, moving, marks))
        return false;
    }
  return true;
}

bool covers(const Placeable* item, const Point& at, int cx, int cy) {
  const Point far = item->farCornerAt(at);
  return cx >= at.x && cx <= far.x && cy >= at.y && cy <= far.y;
}

// Each member is checked against the grid as it stands, so members of one group, or the
// items they displace, may land together in a column segment that none of them holds now:
// every segment that a moved item reaches must carry one net of each kind in the grid as
// the move leaves it. (One unit trading cells with one other cannot meet anything
// unchecked: it skips this.)
template <class Marks>
bool segmentsAgreeAfter(const PlacementModel& model, const PlacementGroup* group,
                        const Point& offset, const Marks& marks) {
  // The item covering the cell after the move, with the position it has then.
  auto after = [&](int cx, int cy, Point& at) -> const Placeable* {
    for (int i = 0; i < group->memberCount(); ++i) {
      const Placeable* m = group->member(i);
      at = m->position() + offset;
      if (covers(m, at, cx, cy)) return m;
    }
    for (int i = 0; i < marks.count(); ++i) {
      const Placeable* d = marks.at(i);
      at = d->position() - offset;
      if (covers(d, at, cx, cy)) return d;
    }
    const Thing* held = model.cell(cx, cy);
    if (held == nullptr || held == model.reservedMarker) return nullptr;
    const auto* item = static_cast<const Placeable*>(held);
    if (inGroup(item, group) || marks.marked(item)) return nullptr;   // it moves away
    at = item->position();
    return item;
  };
  auto agree = [&](const Placeable* moved, const Point& q, int rows, bool clear) {
    if (!(clear ? moved->usesClear() : moved->usesClock())) return true;
    const Point far = moved->farCornerAt(q);
    for (int cx = q.x; cx <= far.x; ++cx)
      for (int start = q.y - q.y % rows; start <= far.y; start += rows) {
        const PlacementNet* segment = nullptr;
        for (int cy = start; cy < start + rows && cy < model.height; ++cy) {
          Point at;
          const Placeable* item = after(cx, cy, at);
          if (item == nullptr || !(clear ? item->usesClear() : item->usesClock())) continue;
          const PlacementNet* net = clear ? item->clearNetAt(cx - at.x, cy - at.y)
                                          : item->clockNetAt(cx - at.x, cy - at.y);
          if (net == nullptr) continue;
          if (segment != nullptr && net != segment) return false;
          segment = net;
        }
      }
    return true;
  };
  auto lands = [&](const Placeable* moved, const Point& q) {
    return agree(moved, q, 4, false) && agree(moved, q, 16, true);
  };
  for (int i = 0; i < group->memberCount(); ++i)
    if (!lands(group->member(i), group->member(i)->position() + offset)) return false;
  for (int i = 0; i < marks.count(); ++i)
    if (!lands(marks.at(i), marks.at(i)->position() - offset)) return false;
  return true;
}

}  // namespace

template <class Marks>
bool groupMoveFits(const PlacementModel& model, Placeable* item, const Point& target,
                   Marks& marks) {
  const PlacementGroup* group = item->group;
  const Point offset = target - item->position();
  for (int i = 0; i < group->memberCount(); ++i)
    if (!memberMoves(model, group->member(i), offset, marks)) return false;
  if (group->memberCount() == 1 && marks.count() <= 1) return true;
  return segmentsAgreeAfter(model, group, offset, marks);
}

template bool groupMoveFits<AheadMarks>(const PlacementModel&, Placeable*, const Point&,
                                        AheadMarks&);

bool mayTransform(const Placeable* item) {
  return item->transformAllowed && !item->transformFixed && item->cellCount() > 1;
}

// Only the deltas read a cached box cost, and they leave the global nets out: those keep
// the cost cached when the annealing began (a clock net may reach every unit).
void recacheNets(const PlacementModel& model, Position* item) {
  if (item->users == nullptr) return;
  for (Thing* n : *item->users) {
    auto* net = static_cast<PlacementNet*>(n);
    if (!net->isGlobal()) model.cost->recacheNet(net);
  }
}

// ---- group moves ----------------------------------------------------------------------------

bool checkMemberMove(PlacementModel& model, Placeable* member, const Point& offset) {
  ScratchMarks marks{model};
  return memberMoves(model, member, offset, marks);
}

bool prepareGroupMove(PlacementModel& model, Placeable* item, const Point& target) {
  PlacementGroup* group = item->group;
  ++group->movesTried;
  if (target == item->position()) return false;
  emptyScratch(model);
  ScratchMarks marks{model};
  return groupMoveFits(model, item, target, marks);
}

double groupMoveDelta(PlacementModel& model, Placeable* item, const Point& target) {
  const Point offset = target - item->position();
  PlacementGroup* scratch = model.annealData;
  // One placed unit trading cells with one placed unit or none: priced in one pass.
  if (!model.referenceMode && item->kind == kUnitPlaceable && item->group->memberCount() == 1 &&
      item->position().isDefined() && scratch->memberCount() <= 1) {
    Placeable* other = scratch->memberCount() == 1 ? scratch->member(0) : nullptr;
    if (other == nullptr)
      return model.cost->unitMoveDelta(static_cast<PlaceableObject*>(item), nullptr, offset);
    if (other->kind == kUnitPlaceable && other->position().isDefined())
      return model.cost->unitMoveDelta(static_cast<PlaceableObject*>(item),
                                       static_cast<PlaceableObject*>(other), offset);
  }
  double delta = model.cost->groupMoveDelta(item->group, offset, scratch);
  if (scratch->memberCount() > 0)
    delta += model.cost->groupMoveDelta(scratch, Point(0, 0) - offset, item->group);
  return delta;
}

void moveInGrid(PlacementModel& model, Placeable* member, const Point& offset) {
  const Point p = member->position();
  if (member->cellCount() == 1) {
    model.swapCells(p.x, p.y, p.x + offset.x, p.y + offset.y);
    return;
  }
  const Point far = member->farCorner();
  for (int cx = p.x; cx <= far.x; ++cx)
    for (int cy = p.y; cy <= far.y; ++cy) {
      Thing* from = model.cell(cx, cy);
      Thing* to = model.cell(cx + offset.x, cy + offset.y);
      if (from != nullptr && from != member) continue;
      if (to != nullptr && (to == model.reservedMarker ||
                            inGroup(static_cast<Placeable*>(to), member->group)))
        continue;
      model.swapCells(cx, cy, cx + offset.x, cy + offset.y);
    }
}

void applyGroupMove(PlacementModel& model, Placeable* item, const Point& target) {
  PlacementGroup* group = item->group;
  PlacementGroup* scratch = model.annealData;
  ++group->movesApplied;
  const Point offset = target - item->position();
  // The group's members, then the items they displace.
  auto eachMoved = [&](auto f) {
    for (int i = 0; i < group->memberCount(); ++i) f(group->member(i));
    for (int i = 0; i < scratch->memberCount(); ++i) f(scratch->member(i));
  };
  // Where only units move, their nets' kept boxes follow the points that move (an item of
  // several cells has points of its own).
  bool units = true;
  eachMoved([&](Placeable* moved) { units &= moved->kind == kUnitPlaceable; });
  if (units) {
    model.cost->beginKeptMoves();
    eachMoved([&](Placeable* moved) {
      model.cost->noteKeptMoves(static_cast<PlaceableObject*>(moved));
    });
  }
  for (int i = 0; i < group->memberCount(); ++i) {
    Placeable* member = group->member(i);
    moveInGrid(model, member, offset);
    member->setPosition(member->position() + offset);
  }
  for (int i = 0; i < scratch->memberCount(); ++i) {
    Placeable* other = scratch->member(i);
    other->setPosition(other->position() - offset);
  }
  if (units && !model.referenceMode)
    eachMoved([&](Placeable* moved) {
      model.cost->recacheUnitNets(static_cast<PlaceableObject*>(moved));
    });
  else
    eachMoved([&](Placeable* moved) { recacheNets(model, moved); });
  if (units) model.cost->endKeptMoves();
}

void applyGroupSwap(PlacementModel& model, Placeable* item, Placeable* const* displaced,
                    int displacedCount, const Point& target) {
  emptyScratch(model);
  for (int i = 0; i < displacedCount; ++i) ScratchMarks{model}.mark(displaced[i]);
  applyGroupMove(model, item, target);
}

// ---- IO moves -------------------------------------------------------------------------------

bool canMoveIo(PlacementModel& model, IoPosition* item, int slot) {
  ++item->movesTried;
  return ioMoveFits(model, item, slot);
}

bool ioMoveFits(const PlacementModel& model, const IoPosition* item, int slot) {
  if (slot == item->slot) return false;
  if (!accepts((*model.slotTypes)[slot], item->ioType)) return false;
  const IoPosition* occupant = model.ioSlots[slot];
  if (occupant == nullptr) return true;
  return item->slot >= 0 && accepts((*model.slotTypes)[item->slot], occupant->ioType);
}

double ioMoveDelta(PlacementModel& model, IoPosition* item, int slot) {
  double delta = model.cost->ioMoveDelta(item, slot, true);
  if (IoPosition* occupant = model.ioSlots[slot])
    delta += model.cost->ioMoveDelta(occupant, item->slot, false);
  return delta;
}

void applyIoMove(PlacementModel& model, IoPosition* item, int slot) {
  ++item->movesApplied;
  const int old = item->slot;
  IoPosition* occupant = model.ioSlots[slot];
  if (occupant != nullptr) {
    occupant->slot = static_cast<std::int16_t>(old);
    occupant->setPosition(slotPointAt(model, old));
  }
  if (old >= 0) model.ioSlots[old] = occupant;
  item->slot = static_cast<std::int16_t>(slot);
  item->setPosition(slotPointAt(model, slot));
  model.ioSlots[slot] = item;
  recacheNets(model, item);
  if (occupant != nullptr) recacheNets(model, occupant);
}

// ---- transforms -----------------------------------------------------------------------------

Transform randomTransform(RandomGenerator& random) {
  return Transform(random.next() % 7 + 1);
}

bool canTransform(PlacementModel& model, Placeable* item, Transform t) {
  if (item->transformFixed) return false;
  ++item->transformsTried;
  const Point p = item->position();
  const Point e = item->extent();
  for (int cx = p.x; cx < p.x + e.x; ++cx)
    for (int cy = p.y; cy < p.y + e.y; ++cy) {
      Thing* held = model.cell(cx, cy);
      if (held != nullptr && held != item) return false;
    }
  if (t.swapsAxes()) {
    if ((p.x & item->alignMaskY) != item->alignResidueY ||
        (p.y & item->alignMaskX) != item->alignResidueX)
      return false;
    if (e.x != e.y && !alone(item)) return false;
    if (p.x + e.y > model.width || p.y + e.x > model.height) return false;
    for (int cx = p.x; cx < p.x + e.y; ++cx)
      for (int cy = p.y; cy < p.y + e.x; ++cy) {
        const bool added = cx >= p.x + e.x || cy >= p.y + e.y;
        if (added && model.cell(cx, cy) != nullptr) return false;
      }
  }
  item->composeTransform(t);
  const bool agree = columnsAgree(model, item, p);
  item->composeTransform(t.inverse());
  return agree;
}

double transformDelta(PlacementModel& model, Placeable* item, Transform t) {
  item->composeTransform(t);
  const double turned = model.cost->itemCost(item);
  item->composeTransform(t.inverse());
  return turned - model.cost->itemCost(item);
}

void applyTransform(PlacementModel& model, Placeable* item, Transform t) {
  ++item->transformsApplied;
  const Point p = item->position();
  model.takeOutItem(item);
  item->composeTransform(t);
  model.putItem(item, p);
  recacheNets(model, item);
}

// ---- the annealer ---------------------------------------------------------------------------

Annealer::Annealer(PlacementModel& m) : model(m) {
  random.setSeed(314159);
  delete model.annealData;
  model.annealData = new PlacementGroup(model.items.count());
  model.annealData->createExternalNets(model.nets != nullptr ? model.nets->count() : 0);
  buildGroupNets(model);
  buildMoveTable();
  collectFreePlaces();
  model.keepCellNets(true);
  model.cost->keepBoxes(true);
}

Annealer::~Annealer() {
  model.cost->keepBoxes(false);
  model.keepCellNets(false);
  emptyScratch(model);
  delete model.annealData;
  model.annealData = nullptr;
}

void Annealer::buildMoveTable() {
  moves.clear();
  for (int i = 0; i < model.items.count(); ++i) {
    Placeable* item = model.item(i);
    if (mayTransform(item)) moves.push_back({item, kTransformMove});
    PlacementGroup* group = item->group;
    if (group != nullptr && group->member(0) == item && !group->fixed)
      moves.push_back({item, kGroupMove});
  }
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* io = ioItemAt(model, i);
    if (!io->fixed && io->ioType.pin == IoType::kNoPin && io->ioType.enablePin == IoType::kNoPin)
      moves.push_back({io, kIoMove});
  }
  moveCount = static_cast<int>(moves.size());
  moveModulus = FastModulus(static_cast<std::uint32_t>(moveCount));
}

void Annealer::collectFreePlaces() {
  freeCells.clear();
  for (int x = 0; x < model.width; ++x)
    for (int y = 0; y < model.height; ++y) {
      Thing* held = model.cell(x, y);
      if (held == model.reservedMarker) continue;
      auto* item = static_cast<Placeable*>(held);
      if (item == nullptr || (!item->fixed && !inFixedGroup(item))) freeCells.emplace_back(x, y);
    }
  freeSlots.clear();
  for (int s = 0; s < model.ioSlotCount; ++s) {
    const IoPosition* occupant = model.ioSlots[s];
    if (!(*model.slotTypes)[s].taken && (occupant == nullptr || !occupant->fixed))
      freeSlots.push_back(static_cast<std::int16_t>(s));
  }
  freeSlotCount = static_cast<int>(freeSlots.size());
  cellModulus = FastModulus(static_cast<std::uint32_t>(freeCells.size()));
  slotModulus = FastModulus(static_cast<std::uint32_t>(freeSlotCount));
}

bool Annealer::hasMoves() const {
  for (const Entry& e : moves)
    if (e.kind != kIoMove) return true;
  return false;
}

void Annealer::setLimits() {
  const int n = moveCount;
  inBandTarget = roundToInt(1.14 * n);
  outOfBandLimit = roundToInt(0.86 * n);
  acceptTarget = n;
  tryLimit = (static_cast<int>(freeCells.size()) + freeSlotCount) * n / 2;
  hardLimit = 4 * tryLimit;
}

double Annealer::initialTemperature() {
  setLimits();
  model.cost->startStatistics();
  AnnealMove move;
  for (int k = 0; k < tryLimit; ++k) {
    if (!pickMove(move)) break;
    const double delta = moveDelta(move);
    applyMove(move);
    model.cost->record(delta);
    updateEquilibrium();
  }
  return 20.0 * model.cost->deviation();
}

namespace {

// In line: the loop of a temperature is this try over and over.
// `before` (move) is called with an accepted move before it is applied.
template <class BeforeApply>
[[gnu::always_inline]] inline bool tryOnce(Annealer& a, AnnealMove& move, double t,
                                           BeforeApply before) {
  if (!a.pickMove(move)) return false;
  const double delta = a.moveDelta(move);
  ++a.tried;
  bool accept = delta < 0;
  if (!accept && t > 0) accept = takesUphill(a.random.next(), delta, t);
  if (accept) {
    ++a.accepted;
    before(move);
    a.applyMove(move);
    a.model.cost->record(delta);
    a.updateEquilibrium();
  }
  return !a.equilibriumReached();
}

}  // namespace

bool Annealer::tryMove(double t, void (*beforeApply)(void*, const AnnealMove&), void* context) {
  AnnealMove move;
  return tryOnce(*this, move, t, [&](const AnnealMove& accepted) {
    if (beforeApply != nullptr) beforeApply(context, accepted);
  });
}

namespace {

// Tries of the temperature up to `limit` of them, on this thread alone or ahead on the
// helpers, measured: true when it stopped at the limit with tries to go.
bool runPart(Annealer& a, double t, bool onHelpers, int limit) {
  const int first = a.tried;
  const auto start = std::chrono::steady_clock::now();
  bool more = true;
  if (onHelpers) {
    more = a.ahead->runTemperature(a, t, limit);
  } else {
    AnnealMove move;
    while (more && a.tried < limit) more = tryOnce(a, move, t, [](const AnnealMove&) {});
  }
  a.ahead->measured(onHelpers, a.tried - first,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return more;
}

}  // namespace

void Annealer::runTemperature(double t) {
  if (ahead != nullptr) {
    // tried and accepted still hold the last temperature's counts, which decide.
    const TriesAhead::Plan plan = ahead->plan(*this);
    inBand = outOfBand = accepted = tried = 0;
    model.cost->startStatistics();
    bool more = true;
    if (plan.probeTries > 0) more = runPart(*this, t, !plan.ahead, plan.probeTries);
    if (more) runPart(*this, t, plan.ahead, std::numeric_limits<int>::max());
    ahead->lastRanAhead = plan.ahead;
    return;
  }
  inBand = outOfBand = accepted = tried = 0;
  model.cost->startStatistics();
  AnnealMove move;
  while (tryOnce(*this, move, t, [](const AnnealMove&) {})) {
  }
}

void Annealer::useThreads(int threads) {
  ahead.reset();
  if (threads > 1) ahead = std::make_unique<TriesAhead>(threads);
}

bool Annealer::equilibriumReached() const {
  if (accepted < acceptTarget) return tried > hardLimit;
  return inBand >= inBandTarget || tried > tryLimit;
}

void Annealer::updateEquilibrium() {
  if (accepted < acceptTarget) return;
  const double m = model.cost->mean();
  const double h = 0.5 * model.cost->deviation();
  const double current = model.cost->current();
  if (m - h <= current && current <= m + h) {
    ++inBand;
  } else if (++outOfBand > outOfBandLimit) {
    inBand = 0;
    outOfBand = 0;
  }
}

double Annealer::nextTemperature(double t) const {
  const double sigma = model.cost->deviation();
  double f = sigma <= 0 ? 0.5 : std::exp(-0.7 * t / sigma);
  if (f < 0.5) f = 0.5;
  return f * t;
}

bool Annealer::isDone() const { return model.cost->isFrozen(); }

void Annealer::showScore() const {
  showProgressText(
      String(formatMessage("Improvement phase score is %6.4f", model.cost->score()).c_str()), 3);
}

void Annealer::freezeStuckObjects() {
  bool changed = false;
  const int cells = static_cast<int>(freeCells.size());
  if (model.groups != nullptr)
    for (Thing* g : *model.groups) {
      auto* group = static_cast<PlacementGroup*>(g);
      if (group->fixed || group->movesTried <= cells || group->movesApplied != 0) continue;
      if (group->memberCount() == 1 && group->member(0)->cellCount() == 1) continue;
      group->fixed = true;
      changed = true;
    }
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* io = ioItemAt(model, i);
    if (io->fixed || io->movesTried <= freeSlotCount || io->movesApplied != 0) continue;
    io->fixed = 1;
    changed = true;
  }
  if (changed) {
    buildMoveTable();
    collectFreePlaces();
  }
}

namespace {

// The next try draws its move entry and target cell from the next two numbers, or from the
// two after them when this try draws its acceptance number; both candidates' items and target
// cells are requested from the memory while this try is priced (most tries pick a group
// move). The random sequence is not touched. Always in line, as PlacementModel::prefetchCell.
[[gnu::always_inline]] inline void prefetchNextPick(const Annealer& annealer) {
  if (annealer.moveCount == 0 || annealer.freeCells.empty()) return;
  RandomGenerator ahead = annealer.random;
  std::uint32_t draws[3];
  for (std::uint32_t& d : draws) d = static_cast<std::uint32_t>(ahead.next());
  for (int k = 0; k < 2; ++k) {
    const Annealer::Entry& entry = annealer.moves[annealer.moveModulus.of(draws[k])];
    if (entry.kind != kGroupMove) continue;
    prefetchItemLines(static_cast<const Placeable*>(entry.object));
    annealer.model.prefetchCell(annealer.freeCells[annealer.cellModulus.of(draws[k + 1])]);
  }
}

}  // namespace

void Annealer::prefetchPickAt(RandomGenerator from) const {
  if (moveCount == 0 || freeCells.empty()) return;
  const Entry& entry = moves[moveModulus.of(static_cast<std::uint32_t>(from.next()))];
  if (entry.kind != kGroupMove) return;
  prefetchItemLines(static_cast<const Placeable*>(entry.object));
  model.prefetchCell(freeCells[cellModulus.of(static_cast<std::uint32_t>(from.next()))]);
}

bool Annealer::pickMove(AnnealMove& move) {
  for (int attempt = 0; attempt < moveCount; ++attempt) {
    // Every draw takes a number of its own: one number for the entry and for its cell, slot
    // or transform would tie the n-th entry to the n-th free cell.
    // The draws are positive ints: x mod d as the % operator gives it.
    const Entry& entry = moves[moveModulus.of(static_cast<std::uint32_t>(random.next()))];
    move.kind = entry.kind;
    // The cell, slot or transform takes a number of its own, not the entry's: one number for
    // both would tie entry i to cell i (mod the counts).
    switch (entry.kind) {
      case kGroupMove: {
        if (freeCells.empty()) continue;
        move.item = static_cast<Placeable*>(entry.object);
        move.target = freeCells[cellModulus.of(static_cast<std::uint32_t>(random.next()))];
        prefetchMoveParts(model, move.item, move.target);
        if (prepareGroupMove(model, move.item, move.target)) {
          prefetchNextPick(*this);
          return true;
        }
        break;
      }
      case kIoMove: {
        // Every slot may be taken while a port still has an entry: no move then.
        if (freeSlotCount == 0) continue;
        move.ioItem = static_cast<IoPosition*>(entry.object);
        move.slot = freeSlots[slotModulus.of(static_cast<std::uint32_t>(random.next()))];
        if (canMoveIo(model, move.ioItem, move.slot)) return true;
        break;
      }
      case kTransformMove: {
        move.item = static_cast<Placeable*>(entry.object);
        move.transform = randomTransform(random);
        if (canTransform(model, move.item, move.transform)) return true;
        break;
      }
      default:
        fatalError("panneal", 1);
    }
  }
  return false;
}

// Global nets are left out of every move's cost, as the full cost leaves them out: a move
// cannot change what a global line costs.
double Annealer::moveDelta(const AnnealMove& move) {
  ++tries;
  switch (move.kind) {
    case kGroupMove: return groupMoveDelta(model, move.item, move.target);
    case kIoMove: return ioMoveDelta(model, move.ioItem, move.slot);
    case kTransformMove: return transformDelta(model, move.item, move.transform);
    default: fatalError("panneal", 2);
  }
}

void Annealer::applyMove(const AnnealMove& move) {
  switch (move.kind) {
    case kGroupMove: applyGroupMove(model, move.item, move.target); break;
    case kIoMove: applyIoMove(model, move.ioItem, move.slot); break;
    case kTransformMove: applyTransform(model, move.item, move.transform); break;
    default: fatalError("panneal", 3);
  }
}

int placerThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int threads = profileInt("Place and Route", "PlacerThreads", cores > 0 ? cores : 1);
  return threads < 1 ? 1 : (threads > TriesAhead::kMaxThreads ? TriesAhead::kMaxThreads : threads);
}

int runAnnealing(PlacerRun& run) {
  PlacementModel& model = *run.model;
  int result = PHASE_DONE;
  {
    Annealer annealer(model);
    annealer.useThreads(placerThreads());
    if (annealer.hasMoves()) {
      double t = annealer.initialTemperature();
      annealer.showScore();
      annealer.freezeStuckObjects();
      if (annealer.hasMoves()) {
        while (!annealer.isDone()) {
          annealer.runTemperature(t);
          if (checkAbort() == 1) {
            result = PHASE_INTERRUPTED;
            break;
          }
          annealer.showScore();
          t = annealer.nextTemperature(t);
        }
        annealer.runTemperature(0);
      }
    }
    if (!assignIoSlots(model)) result = PHASE_FAILED;
    annealer.showScore();
    checkPlacementModel(model);   // while the annealer keeps the cells' nets
  }
  checkPlacementModel(model);
  return result;
}

}  // namespace tw
