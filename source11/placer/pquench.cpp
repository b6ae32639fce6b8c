/*
 * Improves a finished placement greedily, accepting no uphill moves. Each pass puts every movable
 * single item in its cheapest fitting place, then gives transformable items the transform that
 * lowers the cost most, and finally reassigns the IO slots. Passes end when one changes nothing,
 * at the pass limit, on a failed assignment or on an abort. Only a normal end goes on to try
 * shifting the whole placement towards the origin. All steps work on the one shared model, so an
 * item taken out must be put back before the next is handled.
 */
#include "placer/pquench.h"

#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/panneal.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/poptimal.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// Stands for no candidate yet, so real costs must stay well below it.
constexpr double kNoCost = 1.0e30;

// A group of one item that may move.
Placeable* movableSingle(const PlacementGroup* group) {
  if (group->fixed || group->memberCount() != 1) return nullptr;
  Placeable* item = group->member(0);
  return item->fixed ? nullptr : item;
}

template <class Visit>
void forEachGroup(const PlacementModel& model, Visit visit) {
  if (model.groups == nullptr) return;
  for (int i = 0; i < model.groups->count(); ++i)
    visit(model.groups->item<PlacementGroup>(i));
}

}  // namespace

// Counts the steps of one pass exactly as the two loops tick them; an item that can both move and
// transform counts twice. A changed filter there must be changed here too.
Quench::Quench(PlacerRun& owner) : run(owner), model(*owner.model) {
  forEachGroup(model, [&](PlacementGroup* group) {
    if (movableSingle(group) != nullptr) ++total;
    for (int m = 0; m < group->memberCount(); ++m)
      if (mayTransform(group->member(m))) ++total;
  });
}

void Quench::startPass() {
  done = 0;
  lastPercent = -1;
  ++pass;
}

// Reports before counting, so with four steps the ticks show 0, 25, 50 and 75, and the extra tick
// at the end of quench shows 100.
void Quench::tick() {
  const int percent =
      done <= 0 ? 0 : (total <= 0 ? 100 : roundToInt(static_cast<double>(done) / total * 100.0));
  if (percent > lastPercent) {
    showProgressText(
        String(formatMessage("Final phase pass %d is %d%% complete", pass, percent).c_str()), 3);
    lastPercent = percent;
  }
  ++done;
}

// The item must already be out of the grid, so that its own cells do not block candidates. Among
// equal costs the first place visited wins.
void Quench::bestPosition(Placeable* item) {
  double best = kNoCost;
  Point bestPoint;
  TrialCost trial(model, item);
  model.forEachFit(item, [&](const Point& p) {
    const double cost = trial.at(p);
    if (cost < best) {
      best = cost;
      bestPoint = p;
    }
  });
  if (nearlyEqual(best, kNoCost)) fatalError("pquench", 321);
  model.putItem(item, bestPoint);
}

bool Quench::relocateSingles() {
  bool moved = false;
  forEachGroup(model, [&](PlacementGroup* group) {
    Placeable* item = movableSingle(group);
    if (item == nullptr) return;
    const Point old = item->position();
    model.takeOutItem(item);
    bestPosition(item);
    if (item->position() != old) moved = true;
    tick();
  });
  return moved;
}

void Quench::bestTransform(Placeable* item) {
  double best = kNoCost;
  Transform chosen = Transform::NONE;
  for (int code = Transform::ROT90; code <= Transform::REF135; ++code) {
    const Transform t(code);
    if (!canTransform(model, item, t)) continue;
    const double delta = transformDelta(model, item, t);
    if (delta < best) {
      best = delta;
      chosen = t;
    }
  }
  // Deltas are relative to the present transform, so only a negative one is a gain: of -2, 3 and
  // -5 the last is applied, while 0 and 3 leave the item alone.
  if (best < 0) applyTransform(model, item, chosen);
}

bool Quench::retransformAll() {
  bool changed = false;
  forEachGroup(model, [&](PlacementGroup* group) {
    for (int m = 0; m < group->memberCount(); ++m) {
      Placeable* item = group->member(m);
      if (!mayTransform(item)) continue;
      const Transform old = item->transform;
      bestTransform(item);
      if (item->transform != old) changed = true;
      tick();
    }
  });
  return changed;
}

Point lowestCorner(const PlacementModel& model) {
  Point corner(model.width, model.height);
  // One fixed item rules out a common shift, so the corner is reported as the origin.
  for (int i = 0; i < model.items.count(); ++i)
    if (model.item(i)->fixed) return Point(0, 0);
  for (int i = 0; i < model.items.count(); ++i) {
    const Placeable* item = model.item(i);
    if (item->position().isUndefined()) continue;
    // Each axis has its own minimum: items at (3, 7) and (5, 2) give (3, 2), the largest shift
    // that keeps both inside.
    corner.x = std::min(corner.x, item->x);
    corner.y = std::min(corner.y, item->y);
  }
  if (corner.x == model.width) corner.x = 0;
  if (corner.y == model.height) corner.y = 0;
  return corner;
}

bool shiftAll(PlacementModel& model, const Point& offset) {
  // All movable items leave before any returns; otherwise a neighbour not yet shifted could block
  // the next place. A false result leaves the grid partly filled, and the caller must restore it.
  for (int i = 0; i < model.items.count(); ++i)
    if (!model.item(i)->fixed && model.item(i)->placed) model.takeOutItem(model.item(i));
  for (int i = 0; i < model.items.count(); ++i) {
    Placeable* item = model.item(i);
    if (item->fixed) continue;
    const Point p = item->position() - offset;
    if (!model.fits(item, p)) return false;
    model.putItem(item, p);
  }
  return true;
}

bool Quench::shiftToOrigin() {
  const Point corner = lowestCorner(model);
  if (corner == Point(0, 0)) return false;
  model.saveAllPositions();
  double best = model.cost->score();
  Point bestOffset(0, 0);
  for (int dx = 0; dx <= corner.x; ++dx)
    for (int dy = 0; dy <= corner.y; ++dy) {
      const Point offset(dx, dy);
      if (shiftAll(model, offset) && assignIoSlots(model)) {
        const double c = model.cost->score();
        // Equality is accepted, so among equal scores the offset tried last wins, which favours
        // larger shifts.
        if (c <= best) {
          best = c;
          bestOffset = offset;
        }
      }
      // Offsets are relative to the saved positions, so each trial is undone, even a successful
      // one, and the winner is applied again afterwards.
      model.restoreAllPositions();
    }
  if (bestOffset == Point(0, 0)) return false;
  if (shiftAll(model, bestOffset) && assignIoSlots(model)) return true;
  model.restoreAllPositions();
  return false;
}

int quench(PlacerRun& run) {
  KeptCellNets kept(*run.model);
  Quench q(run);
  int result = PHASE_DONE;
  while (q.pass < Quench::kMaxPasses) {
    q.startPass();
    const bool moved = q.relocateSingles();
    const bool changed = q.retransformAll();
    // Runs before the abort and convergence checks, so those exits leave slots assigned for the
    // latest item positions.
    if (!assignIoSlots(q.model)) {
      result = PHASE_FAILED;
      break;
    }
    if (checkAbort() == 1) {
      result = PHASE_INTERRUPTED;
      break;
    }
    if (!moved && !changed) break;
  }
  if (result == PHASE_DONE) q.shiftToOrigin();
  q.tick();
  checkPlacementModel(q.model);
  return result;
}

}  // namespace tw
