/*
 * Copies a placed layout into another through a transform, from the inside out: each level works
 * out its offset, fills and places its instances by recursion, then places its own function units.
 * When routing is asked for, the Local wires in front of cell inputs are rebuilt by walking the
 * source from each input back towards its driver. That step compares the cells placed on both
 * sides, so it must follow placement, and the router runs last. A failed placement is reported and
 * the transfer goes on, so the result can be partly placed.
 */
#include "session/edtrans.h"

#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "device/aobject.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phobject.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "session/actrec.h"

namespace tw {

namespace {

// The base multiplied exponent times; 1 for an exponent below 1.
int intPower(int base, int exponent) {
  int result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

Point transformed(Point p, Transform t) { return p.transform(t); }

// Attaches the undriven input to the output, nothing recorded; false when the input is
// driven already (the pin's chain is left there).
bool link(PhInput* input, PhOutput* output) {
  if (input->isDriven()) return false;
  input->attachDriver(output);
  return true;
}

PhInput* muxInput(PhConn* mux) { return mux->inputAt(0); }

PhOutput* driverOfInput0(PhConn* object) {
  PhInput* input = nullptr;
  if (!object->peekInput(input, 0) || input == nullptr) return nullptr;
  return input->driver();
}

// One cell back against the direction; whether the step crossed a 4-cell boundary.
bool stepBackAgainst(Point& c, Direction d) {
  // Going back along a NORTH wire from y = 4 gives 3, and 3 % 4 is 3, a crossing; from 6 it gives
  // 5, no crossing. The point moves in both cases.
  switch (d.value()) {
    case Direction::NORTH: --c.y; return c.y % 4 == 3;
    case Direction::SOUTH: ++c.y; return c.y % 4 == 0;
    case Direction::EAST: --c.x; return c.x % 4 == 3;
    case Direction::WEST: ++c.x; return c.x % 4 == 0;
    default: fatalError("edtrans", 242);
  }
  return false;
}

bool isLocalRouteMux(const PhCoord& c) { return c.isRouteMux() && c.level() == Level::LEVEL0; }

// Rebuilds in the destination the chain of Local wires that feeds one cell input of the
// source, with the transformed directions.
void transferPinChain(AObject* sourceTile, AObject* destTile, PhObject* destCell,
                      const Point& s, const Point& q, int pin, Transform t) {
  PhConn* sourceMux = sourceTile->muxObjectCreate(PfuMuxCoord(s, pin));
  PhConn* m = destTile->muxObjectCreate(PfuMuxCoord(q, pin));
  if (!link(destCell->inputAt(pin), m->outputAt(0))) return;
  // From here c is the destination cell reached so far and m the mux whose input 0 still needs a
  // driver; both move upstream together.
  Point c = q;
  for (PhOutput* d = driverOfInput0(sourceMux); d != nullptr;) {
    PhConn* b = d->owner();
    const PhCoord& bc = *b->constCoord();
    if (!bc.isMux()) {
      if (bc.isPfu()) link(muxInput(m), destTile->siteCreate(PfuCoord(c))->outputAt(0));
      return;
    }
    if (!isLocalRouteMux(bc)) return;
    const Direction dt = bc.direction().transform(t);
    PhOutput* next = driverOfInput0(b);
    // Near muxes of the source are skipped, not copied: where 4-cell boundaries fall depends on
    // the destination position, so the crossing test below creates them anew.
    if (bc.isNearMux()) {
      d = next;
      continue;
    }
    if (next == nullptr) return;
    const PhCoord& nc = *next->owner()->constCoord();
    // Checked before anything is created, so that no wire is added whose own feed this walk could
    // not follow.
    if (!nc.isPfu() && !nc.isNearMux() && !isLocalRouteMux(nc)) return;
    if (stepBackAgainst(c, dt)) {
      PhConn* out = destTile->muxObjectCreate(OutMuxCoord(c, dt));
      // An input that is driven already, for instance by a chain built for another pin, ends the
      // walk and keeps its driver.
      if (!link(muxInput(m), out->outputAt(0))) return;
      PhConn* near = destTile->muxObjectCreate(NearMuxCoord(c, dt));
      if (!link(muxInput(out), near->outputAt(0))) return;
      m = near;
    } else {
      PhConn* route = destTile->muxObjectCreate(RouteMuxCoord(c, Level::LEVEL0, dt));
      if (!link(muxInput(m), route->outputAt(0))) return;
      m = route;
    }
    d = next;
  }
}

void transferLocalRouting(Layout* dest, Layout* source, Transform t, const Point& o) {
  AObject* sourceTile = source->topTileObject();
  AObject* destTile = dest->topTileObject();
  LayoutSinkIterator sinks(source);
  for (RouteSink* s = sinks.first(); s != nullptr; s = sinks.next()) {
    RouteSinkIterator pins(s);
    for (PhInput* p = pins.first(); p != nullptr; p = pins.next()) {
      PhConn* owner = p->owner();
      const PhCoord& at = *owner->constCoord();
      if (!at.isPfu()) continue;
      const Point sp = at.point();
      const Point q = transformed(sp, t) + o;
      PhObject* destCell = destTile->siteAt(PfuCoord(q));
      SObject* here = nullptr;
      SObject* there = nullptr;
      // A chain is copied only where both cells hold the same object; a cell that could not be
      // placed is left to the router.
      if (destCell == nullptr || !static_cast<PhObject*>(owner)->mappedObject(here) ||
          !destCell->mappedObject(there) || here != there)
        continue;
      const int pin = owner->inputIndex(p);
      if (!p->isDriven() || pin < 0 || pin >= 3) continue;
      transferPinChain(sourceTile, destTile, destCell, sp, q, pin, t);
    }
  }
}

void reportPlacementProblem(Layout* dest, const String& what, const Point& p) {
  reportMessage(Severity::Warning, MessageModule::Place, dest->describe(),
                kMsgTransformedPlacementProblem, what, p.text());
}

}  // namespace

Point transferLayoutOffset(Layout* source, Transform transform) {
  resetRouting(source);
  const RouteOptions* options = routeOptionsOf(source);
  if (options->routeBoxDisabled()) return Point(kUndefinedCoord, kUndefinedCoord);
  Level x = Level::LEVEL0, y = Level::LEVEL0;
  source->usedRoutingLevels(x, y);
  // The grid is 4 to the power of the level, separately for x and y: a level of value 2 gives 16
  // cells.
  return options->routeBox().alignedTransformOffset(transform, intPower(4, x), intPower(4, y));
}

Point transferLayout(Layout* dest, Layout* source, Transform t, bool route) {
  const Point o = transferLayoutOffset(source, t);
  if (o.x == kUndefinedCoord) return o;
  // The offset is still answered, because the caller needs it to place the instance. A block used
  // several times thus has its finished layout reused.
  if (isLayoutComplete(dest)) return o;
  const String name = t.constraintText();

  auto refs = source->instanceIterator();
  for (InstanceRef* r = refs.first(); r != nullptr; r = refs.next()) {
    Layout* inner = r->layout();
    auto* block = dynamic_cast<LayoutBlock*>(r->instance()->block());
    // An unbound reference has nothing to transfer.
    if (inner == nullptr || block == nullptr) continue;
    Layout* innerDest = block->findOrCreateLayout(name);
    const Point inner0 = transferLayout(innerDest, inner, t, route);
    if (inner0.x == kUndefinedCoord) continue;
    InstanceRef* destRef = dest->instanceRefOf(r->instance());
    if (destRef == nullptr) continue;
    destRef->setLayoutName(name, dest);
    Layout* placed = destRef->resolveLayout(dest);
    // The inner layout's contents were already shifted by inner0, so that shift is taken out
    // again. With a transformed position of (-4, 0), o = (8, 0) and inner0 = (4, 0), the instance
    // goes to (0, 0).
    const Point p = transformed(r->position(), t) + o - inner0;
    if (placed == nullptr || placed->fitsLevelGrid(p) == 0 ||
        !dest->placeInstance(destRef, p, false))
      reportPlacementProblem(dest, destRef->describe(), p);
  }

  auto units = dest->functionUnitIterator();
  for (SFu* f = units.first(); f != nullptr; f = units.next()) {
    PhObject* site = nullptr;
    // Units come from the destination and are looked up in the source; one without a placement
    // there stays unplaced, with no warning.
    if (!source->findPlacement(f, site)) continue;
    const Point p = transformed(site->constCoord()->point(), t) + o;
    if (!dest->placeObject(f, PfuCoord(p), false)) reportPlacementProblem(dest, f->describe(), p);
  }

  if (dest->iobIterator().first() != nullptr)
    reportMessage(Severity::Warning, MessageModule::Editor, source->describe(),
                  kMsgTransformLeftIobsUnplaced, dest->describe());

  if (route) {
    prepareLayout(dest);
    // Runs before the route action, so the router starts with these chains in place and has only
    // the remaining connections to make.
    transferLocalRouting(dest, source, t, o);
    LayoutActionRecord record(LayoutActionRecord::kRoute);
    runLayoutAction(dest, record);
  }
  return o;
}

}  // namespace tw
