#pragma once
// Signal transmission through the device's resources during the maze search: whether the
// search may continue through a resource, join the net's existing route there, or stop.
// The per-class rules are the resources' transmit operations (defined in transmit.cpp).

#include <cstdint>

#include "device/fnomux.h"
#include "device/routemux.h"
#include "foundation/directn.h"
#include "router/edprop.h"
#include "router/routeopt.h"

namespace tw {

class Layout;
class Net;

// The first step of every multiplexer rule when the multiplexer's output already drives
// something: joins that route when it carries the connection's net (or no net); 0 when
// the route was committed through it, else 3.
int joinExistingRoute(PhMux* mux, PhOutput* output, PhInput* target, Net* net, bool& expand);
// Whether the search may enter a cell input from the output: any input but X2 and X3; those
// only when a connection of the layout runs from the output's real driver to that input.
bool isUsableCellInput(PhOutput* output, PhInput* input);

// The routing options of the layout whose maze search is under way, for the rules to read
// without asking each resource for its layout: every resource the search offers belongs to
// that layout's tile tree. Outside a search the rules ask the resource.
class TransmitScope {
public:
  explicit TransmitScope(Layout* layout);
  ~TransmitScope();
  TransmitScope(const TransmitScope&) = delete;
  TransmitScope& operator=(const TransmitScope&) = delete;
};
// No search under way and no clock or clear column's loads kept. For tests (progstat,
// through resetRouteQueue).
void resetTransmitScope();

// ---- the search's offer of one input ------------------------------------------------------

// The kinds of owner, the low byte of PhInput::searchTraits; bytes 1 and 2 hold the
// direction and level of the routing, far and near multiplexers.
enum OwnerKind : uint32_t {
  kOwnerUnknown = 0,   // not yet offered
  kOwnerSite = 1,      // a cell, I/O block, pad or global line: never passes a signal on
  kOwnerRouteMux = 2,
  kOwnerFarMux = 3,
  kOwnerNearMux = 4,
  kOwnerOutMux = 5,    // expands unless it drives something
  kOwnerFuMux = 6,     // a cell-input multiplexer: byte 2 its input index (X1 always expands)
  kOwnerMagicMux = 7,
  kOwnerOther = 8,     // every other kind: through PhInput::transmit
};

inline bool isCompass(Direction d) { return d.value() <= Direction::WEST; }

// What the generic rule reads of a multiplexer's coordinate.
struct MuxFacts {
  Direction d;
  Level level;
  Point grid;
  bool farMux;
  bool compassOnChipEdge;
};

// The point tested against the boxes: moved one cell into a box that the multiplexer sits
// just outside of, in its direction of travel.
inline Point boxTestPoint(const MuxFacts& mux, const RouteOptions& options) {
  Point p = mux.grid;
  const Box& user = options.routeBox();
  const Box& conn = options.connectionBox();
  auto justBelow = [](int v, int edge, bool off) { return !off && v == edge - 1; };
  auto justAbove = [](int v, int edge, bool off) { return !off && v == edge + 1; };
  switch (mux.d.value()) {
    case Direction::NORTH:
    case Direction::N_CLOCK:
      if (justBelow(p.y, user.y1, user.empty) || justBelow(p.y, conn.y1, conn.empty)) ++p.y;
      break;
    case Direction::SOUTH:
    case Direction::S_CLEAR:
      if (justAbove(p.y, user.y2, user.empty) || justAbove(p.y, conn.y2, conn.empty)) --p.y;
      break;
    case Direction::EAST:
      if (justBelow(p.x, user.x1, user.empty) || justBelow(p.x, conn.x1, conn.empty)) ++p.x;
      break;
    case Direction::WEST:
      if (justAbove(p.x, user.x2, user.empty) || justAbove(p.x, conn.x2, conn.empty)) --p.x;
      break;
    default:
      TW_FATAL();
  }
  return p;
}

inline bool insideBoxes(const RouteOptions& options, const Point& p) {
  return options.routeBoxContains(p) && options.connectionBoxContains(p);
}

// Whether the options allow the level on the axis of a compass direction.
inline bool allowsOnAxis(const RouteOptions& options, Direction d, Level level) {
  return d == Direction::NORTH || d == Direction::SOUTH ? options.allowsY(level)
                                                        : options.allowsX(level);
}

// The owner's rule for an input that is neither driven nor marked, as PhInput::transmit
// answers it; the input learns its owner's kind first, and the kinds it knows are called
// without the virtual dispatch.
int offerToOwner(PhInput* in, PhOutput* output, PhInput* target, Net* net, bool& expand);

// The offer of an input that is neither driven nor marked to the search, answered as
// PhInput::transmit answers it (marking included). The commonest cases are decided here
// from the kind the input keeps of its owner, without the owner's virtual rule: sites; a
// multiplexer that expands whatever the driver; a routing, far or near multiplexer that
// drives nothing, away from the chip edge and off the clock and clear chains, which (past
// the far and near multiplexers' wire check) the generic rule's level and box tests
// decide. Every other offer goes to the owner's rule. lastCell is the die's last cell
// index. Inlined into the search's loop: it runs for every offer.
[[gnu::always_inline]] inline int offerInput(PhInput* in, PhOutput* output, PhInput* target, Net* net,
                      const RouteOptions& options, int lastCell, bool& expand) {
  uint32_t traits = in->searchTraits();
  uint32_t kind = traits & 0xffu;
  expand = false;
  if (kind == kOwnerSite) {
    markNode(output, in);
    return kRouteFailed;
  }
  if ((kind == kOwnerOutMux || (kind == kOwnerFuMux && (traits >> 16 & 0xffu) == 0)) &&
      in->owner()->attachedLoads() == 0) {
    expand = true;
    return kRouteFailed;
  }
  if (kind < kOwnerRouteMux || kind > kOwnerNearMux || in->owner()->attachedLoads() != 0)
    return offerToOwner(in, output, target, net, expand);
  PhConn* owner = in->owner();
  Direction d(static_cast<int>(traits >> 8 & 0xffu));
  if (!isCompass(d)) return offerToOwner(in, output, target, net, expand);
  const RouteMuxCoord* at;
  // Whether the answer holds for every driver, so that an input that does not expand is
  // marked as visited.
  bool sameForEveryDriver = true;
  if (kind == kOwnerRouteMux) {
    at = &static_cast<PhRouteMux*>(owner)->typedCoord();
  } else {
    // The wire check: a driven partner's driver must take the same select bits as this
    // driver; a free partner accepts every driver.
    PhBlockEndMux* partner = static_cast<PhBlockEndMux*>(owner)->partner();
    PhInput* partnerInput = nullptr;
    if (partner->peekInput(partnerInput, 0) && partnerInput != nullptr &&
        partnerInput->isDriven()) {
      if (!partner->pairedWith(output)) return kRouteFailed;
      sameForEveryDriver = false;
    }
    at = kind == kOwnerFarMux
             ? static_cast<const RouteMuxCoord*>(&static_cast<PhFarMux*>(owner)->typedCoord())
             : static_cast<const RouteMuxCoord*>(&static_cast<PhNearMux*>(owner)->typedCoord());
  }
  // The chip edge brings the I/O block beyond it into the rules.
  if (at->facesChipEdge(lastCell)) return offerToOwner(in, output, target, net, expand);
  MuxFacts facts{d, Level(static_cast<int>(traits >> 16 & 0xffu)), at->shortPoint(),
                 kind == kOwnerFarMux, false};
  if (allowsOnAxis(options, d, facts.level)) expand = insideBoxes(options, boxTestPoint(facts, options));
  if (!expand && sameForEveryDriver) markNode(output, in);
  return kRouteFailed;
}

// The output a multiplexer's input feeds, for an input whose owner's kind is known to be a
// multiplexer; null otherwise.
inline PhOutput* knownMuxOutput(const PhInput* in) {
  uint32_t kind = in->searchTraits() & 0xffu;
  if (kind < kOwnerRouteMux || kind > kOwnerMagicMux) return nullptr;
  return in->owner()->outputAt(0);
}

}  // namespace tw
