/*
 * Carries the route constraints of a layout into its RouteOptions and, for designator paths, into
 * connections on the device. The pass takes one kind at a time, walks the block's constraints of
 * that kind, skips those that name another layout, and hands each of the rest to the function for
 * its kind. These functions share state through the options: one flag tells that the levels came
 * from a constraint, another that the box did, and both decide how later constraints are treated.
 * The order of the kinds therefore matters, above all RTMAX before ALIGN.
 */
#include "router/rtanal.h"

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/phlay.h"
#include "device/aobject.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/routmxcd.h"
#include "device/sdstring.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// Levels from Local up to each axis's index (none with -1); magic wires with Length 4 on
// both axes, clock wires with Length 4 in y.
void allowLevelsUpTo(RouteOptions* options, int ix, int iy) {
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
    options->setAllowsX(Level(l), l <= ix);
    options->setAllowsY(Level(l), l <= iy);
  }
  // Reads back the levels just stored, so it must follow the loop.
  options->setAllowsMagic(options->allowsX(Level::LEVEL1) && options->allowsY(Level::LEVEL1));
  options->setAllowsClock(options->allowsY(Level::LEVEL1));
}

// Whether the input is fed from the output already: directly, or for an output
// multiplexer through the far multiplexer of its wire.
bool isConnectedFrom(PhInput* in, PhOutput* out) {
  PhOutput* driver = in->driver();
  if (driver == out) return true;
  const PhCoord& at = *in->owner()->constCoord();
  // Only an output multiplexer can be fed through a far multiplexer, so for other inputs the
  // direct test above was final.
  if (driver == nullptr || !at.isOutMux()) return false;
  const PhCoord& from = *driver->owner()->constCoord();
  // The driver counts as the far end of the same wire only when it shares both the cell and the
  // direction.
  if (!from.isFarMux() || !(from.point() == at.point()) || from.direction() != at.direction())
    return false;
  PhInput* farInput = nullptr;
  // The accepted chain is out, the far multiplexer's input 0, its output, then in. A far
  // multiplexer whose input does not exist yet is not connected.
  return driver->owner()->peekInput(farInput, 0) && farInput != nullptr &&
         farInput->driver() == out;
}

// The resource a designator names in the layout's device, made when missing; null for a
// place off the die.
PhConn* designatedObject(HighTile* tile, const Designator& d) {
  if (d.coord() == nullptr || !tile->isValidCoord(*d.coord())) return nullptr;
  return tile->objectCreate(*d.coord());
}

// A resource with one pin of a kind answers it for every index.
bool hasPinSlot(int slots, int index) {
  // With four slots the indexes 0 to 3 pass; with none, nothing does.
  return slots == 1 || (slots > 1 && index >= 0 && index < slots);
}

}  // namespace

int levelIndexOfLength(int length) {
  // Zero stands for the chip length and is answered before the search by real wire length. A
  // length of 4 gives 1, and 5 gives -1, which allowLevelsUpTo takes as no level at all.
  if (length == 0) return Level::LEVEL3;
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l)
    if (Die::wireLength(Level(l)) == length) return l;
  return -1;
}

void applyRouteConstraints(RouteOptions* options) {
  static const ConstraintType kOrder[] = {ConstraintType::RTMAX,   ConstraintType::ALIGN,
                                          ConstraintType::RTDEFER, ConstraintType::RTTOP,
                                          ConstraintType::ROUTE,   ConstraintType::BBOX};
  for (ConstraintType kind : kOrder) applyRouteConstraintKind(options, kind);
  // Set whatever the single constraints returned, so load() does not run the pass again while the
  // layout keeps routes.
  options->setConstraintsApplied(true);
}

bool constraintAppliesToLayout(const RouteOptions* options, const Constraint* constraint) {
  return constraint->layout() == nullptr || constraint->layout() == options->layout();
}

bool applyRouteConstraintKind(RouteOptions* options, ConstraintType kind) {
  ConstraintManager& manager = options->layout()->block()->constraints();
  // Each search resumes after the constraint found last, so c must still be in the manager when
  // its function returns.
  for (Constraint* c = manager.findKind(kind, nullptr, nullptr); c != nullptr;
       c = manager.findKind(kind, c, nullptr)) {
    if (!constraintAppliesToLayout(options, c)) continue;
    // BBOX, RTDEFER and RTTOP act on the whole layout, so one attached to anything else is passed
    // over. The other kinds are applied wherever they are attached.
    const bool onBlockOrLayout = c->isOnBlock() || c->isOnLayout();
    switch (kind.value()) {
      case ConstraintType::BBOX:
        if (onBlockOrLayout) applyRouteBboxConstraint(options, c);
        break;
      case ConstraintType::ALIGN: applyAlignConstraint(options, c); break;
      case ConstraintType::RTMAX: applyRtmaxConstraint(options, c); break;
      case ConstraintType::RTDEFER:
        if (onBlockOrLayout) applyRtdeferConstraint(options, c);
        break;
      case ConstraintType::ROUTE: applyRouteListConstraint(options, c); break;
      case ConstraintType::RTTOP:
        if (onBlockOrLayout) applyRttopConstraint(options, c);
        break;
      default: fatalError("rtanal", 113);
    }
  }
  return true;
}

bool applyRtmaxConstraint(RouteOptions* options, const Constraint* constraint) {
  // ALIGN sets the same flag, so an RTMAX that came after an ALIGN would be ignored.
  if (options->levelsFromConstraint()) return false;
  const Point* pair = constraint->pair();
  if (pair == nullptr) return false;
  // A pair of 16 and 4 allows levels 0 to 2 in x and 0 to 1 in y, which also turns on magic and
  // clock wires. A constraint without a pair has returned above with the flag clear, so a later
  // RTMAX can still count.
  allowLevelsUpTo(options, levelIndexOfLength(pair->x), levelIndexOfLength(pair->y));
  options->setLevelsFromConstraint(true);
  return true;
}

bool applyAlignConstraint(RouteOptions* options, const Constraint* constraint) {
  const Point* pair = constraint->pair();
  if (pair == nullptr) return false;
  const int ix = levelIndexOfLength(pair->x);
  const int iy = levelIndexOfLength(pair->y);
  // The flag may come from an earlier ALIGN as well: with two of them and no RTMAX, the first sets
  // the allowed levels and the second the minimums.
  if (options->levelsFromConstraint()) {
    // A length that names no level leaves that minimum at Local.
    options->setMinLevels(Level(ix < 0 ? 0 : ix), Level(iy < 0 ? 0 : iy));
  } else {
    allowLevelsUpTo(options, ix, iy);
    // Hands the present minimums back unchanged; the call serves only to set hasMinLevels.
    options->setMinLevels(options->minLevelX(), options->minLevelY());
  }
  // Keeps load() from putting the default levels in place of these.
  options->setLevelsFromConstraint(true);
  return true;
}

bool applyRtdeferConstraint(RouteOptions* options, const Constraint*) {
  options->setDeferConnections(true);
  // The option alone would not reach the connections that exist already, so they are deferred
  // here.
  deferAllSinks(options->layout());
  return true;
}

bool applyRttopConstraint(RouteOptions* options, const Constraint*) {
  markAllNetsRouteAtTop(options->layout());
  return true;
}

bool applyRouteListConstraint(RouteOptions* options, const Constraint* constraint) {
  if (const PtrList* entries = constraint->entries()) {
    bool ok = true;
    TypedListIterator<Constraint> it(*entries);
    // The recursive call stands before the && so that it runs even after a failure; one bad entry
    // still makes the whole list false.
    for (Constraint* entry = it.first(); entry != nullptr; entry = it.next())
      ok = applyRouteListConstraint(options, entry) && ok;
    return ok;
  }
  const PtrList* designators = constraint->designators();
  // A constraint with neither entries nor designators has nothing to connect and counts as done.
  if (designators == nullptr) return true;
  const bool ok = applyRoutePairs(options, *designators);
  // The report is made for a single path only, so a failing list gives one pair of messages for
  // each bad path and none for itself.
  if (!ok) {
    const String net = constraint->ownerName();
    reportMessage(Severity::Warning, MessageModule::RouteConstraints,
                  options->layout()->block()->name(), kMsgRouteIncorrect, net);
    reportMessage(Severity::Info, MessageModule::RouteConstraints, net, kMsgText,
                  String::format("Route constraint is %s", constraint->valueText().c_str()));
  }
  return ok;
}

bool applyRouteBboxConstraint(RouteOptions* options, const Constraint* constraint) {
  if (options->boxFromConstraint()) return false;
  const Point* pair = constraint->pair();
  if (pair == nullptr) return false;
  // Must be set before the fit: on a top block, fitRouteBox replaces the box with the whole chip
  // while this flag is clear.
  options->setBoxFromConstraint(true);
  // The pair holds a width and a height, while box bounds are inclusive: 32 by 20 is passed on as
  // 0..31 and 0..19.
  fitRouteBox(options, Box(0, 0, pair->x - 1, pair->y - 1));
  return true;
}

bool applyRoutePairs(RouteOptions* options, const PtrList& designators) {
  Layout* layout = options->layout();
  HighTile* tile = layout->topTile();
  TypedListIterator<Designator> it(designators);
  Designator* a = it.first();
  if (a == nullptr) return true;
  // Each designator between the ends serves twice, as the input of one pair and then the output of
  // the next: A, B, C connects A to B, then B to C. A lone designator forms no pair and succeeds.
  for (Designator* b = it.next(); b != nullptr; a = b, b = it.next()) {
    PhConn* from = designatedObject(tile, *a);
    PhConn* to = designatedObject(tile, *b);
    if (from == nullptr || to == nullptr) return false;
    // Checked before outputAt and inputAt are called, so neither is asked for an index beyond its
    // slots.
    if (!hasPinSlot(from->outputSlots(), a->outputIndex()) ||
        !hasPinSlot(to->inputSlots(), b->inputIndex()))
      return false;
    PhOutput* out = from->outputAt(a->outputIndex());
    PhInput* in = to->inputAt(b->inputIndex());
    // Lets a path that is already partly or wholly routed be applied again. When a later pair
    // fails, the pairs connected before it are not taken back here.
    if (isConnectedFrom(in, out)) continue;
    // A pair that stays unconnected (driven by another output, or refused by the wire's
    // partner) fails the path.
    if (!in->attachReachable(out, true)) return false;
  }
  return true;
}

}  // namespace tw
