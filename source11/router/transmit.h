#pragma once
// Signal transmission through the device's resources during the maze search: whether the
// search may continue through a resource, join the net's existing route there, or stop.
// The per-class rules are the resources' transmit operations (defined in transmit.cpp).

#include <cstdint>
#include <vector>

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

  // The number of the routing action around the search (its RouteEndsScope), 0 for none.
  uint64_t action() const { return action_; }

private:
  uint64_t action_;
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
// Set with the routing, far and near multiplexers whose wire faces the chip edge.
constexpr uint32_t kTraitFacesChipEdge = 1u << 24;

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

// What the search's offers read of the routing options, worked out once per search: the
// levels each axis allows and, for each compass direction, the points whose box test
// (boxTestPoint, then insideBoxes) passes. A multiplexer just outside a box edge that it
// travels into is tested one cell further on, so each direction's range reaches one point
// back along its axis; when the two boxes do not overlap, no point passes. The options
// must not change while the bounds are in use.
class OfferBounds {
public:
  explicit OfferBounds(const RouteOptions& options, uint64_t action = 0);
  // The number of the routing action around the search (0 for none), under which the
  // offers read the cells' notes.
  uint64_t action() const { return action_; }

  // allowsOnAxis for a compass direction.
  bool allows(Direction d, Level level) const {
    return (levels_[d.value()] >> level.value() & 1u) != 0;
  }
  // Whether the options allow magic wires: magic and Length 4 on both axes.
  bool allowsMagic() const { return magic_; }
  // insideBoxes(options, p).
  bool contains(const Point& p) const {
    return overlap_ && static_cast<uint32_t>(p.x) - inside_.x1 <= inside_.width &&
           static_cast<uint32_t>(p.y) - inside_.y1 <= inside_.height;
  }
  // insideBoxes(options, boxTestPoint(facts, options)) for a compass direction.
  bool passes(Direction d, const Point& p) const {
    const Range& r = ranges_[d.value()];
    return overlap_ && static_cast<uint32_t>(p.x) - r.x1 <= r.width &&
           static_cast<uint32_t>(p.y) - r.y1 <= r.height;
  }

private:
  // Unsigned offsets from the low corner, so that one comparison tests both ends.
  struct Range {
    uint32_t x1 = 0, y1 = 0, width = 0, height = 0;
  };
  Range ranges_[4];
  Range inside_;
  uint8_t levels_[4] = {};
  bool overlap_ = false;
  bool magic_ = false;
  uint64_t action_ = 0;
};

// What the search notes of the cells during one routing action, by the cell's point:
// placement and binding hold still inside the action's RouteEndsScope, so the net a cell's
// unit uses at X2 or X3 (null for none), and whether the unit is reconfigured, are looked up
// once per action, and the offers to the cell's input and magic multiplexers read neither
// the multiplexer nor the cell. A note counts only under the number of the action that made
// it (never under 0: no action open).
class CellNotes {
public:
  // True with the net when the cell's pin (1 for X2, 2 for X3) was noted under the action.
  bool notedNet(uint64_t action, const Point& cell, int pin, Net*& net) const {
    const Entry* e = entry(cell);
    if (action == 0 || e == nullptr || e->action[pin] != action) return false;
    net = e->net[pin - 1];
    return true;
  }
  // True with the answer when whether the cell's unit is reconfigured was noted.
  bool notedReconfigured(uint64_t action, const Point& cell, bool& reconfigured) const {
    const Entry* e = entry(cell);
    if (action == 0 || e == nullptr || e->action[0] != action) return false;
    reconfigured = e->reconfigured;
    return true;
  }
  // The table takes the size of the die in use when it has another.
  void noteNet(uint64_t action, const Point& cell, int pin, Net* net);
  void noteReconfigured(uint64_t action, const Point& cell, bool reconfigured);
  void clear();

private:
  struct Entry {
    uint64_t action[3] = {};   // of the reconfigured note, then of X2's and X3's net
    Net* net[2] = {};
    bool reconfigured = false;
  };
  const Entry* entry(const Point& cell) const {
    if (static_cast<unsigned>(cell.x) >= side_ || static_cast<unsigned>(cell.y) >= side_) return nullptr;
    return &entries_[static_cast<std::size_t>(cell.y) * side_ + static_cast<unsigned>(cell.x)];
  }
  Entry* entryOnDie(const Point& cell);

  std::vector<Entry> entries_;
  unsigned side_ = 0;
};
// The program's notes (cleared by resetTransmitScope).
inline CellNotes gCellNotes;
inline CellNotes& cellNotes() { return gCellNotes; }

// What the search keeps of an output's owner (PhOutput::searchTraits, 0 until learned): that
// it is known, whether the owner is a Local routing multiplexer of a cell (the output then
// keeps the cell's point, for the Local zones), and in bits 8-23 the owner's place as
// wireSourceCode, for the near and far multiplexers' wire check.
constexpr uint32_t kOutputKnown = 1;
constexpr uint32_t kOutputLocalRoute = 2;
constexpr int kOutputWireCodeShift = 8;
// Reads the owner and keeps what it learns on the output; answers the traits.
uint32_t learnOutputTraits(PhOutput* output);
// The output's traits, learned at the first call.
inline uint32_t outputTraits(PhOutput* output) {
  uint32_t traits = output->searchTraits();
  return traits != 0 ? traits : learnOutputTraits(output);
}

// The owner's rule for an input that is neither driven nor marked, as PhInput::transmit
// answers it; the input learns its owner's kind first, and the kinds it knows are called
// without the virtual dispatch.
int offerToOwner(PhInput* in, PhOutput* output, PhInput* target, Net* net, bool& expand);

// Whether the owner of a multiplexer's input drives something, as the input keeps it.
inline bool ownerDrives(const PhInput* in) { return in->ownerHasLoads(); }

// Whether the summary is an X1 cell-input multiplexer's (which expands whatever the driver,
// unless it drives something).
inline bool isX1Traits(uint32_t traits) {
  return (traits & 0xffu) == kOwnerFuMux && (traits >> 16 & 0xffu) == 0;
}
inline bool isX1Mux(const PhInput* in) { return isX1Traits(in->searchTraits()); }

// The output a multiplexer's input feeds, for an input whose owner's kind is known to be a
// multiplexer (kept on the input from then on); null otherwise.
inline PhOutput* knownMuxOutput(PhInput* in) {
  if (PhOutput* fed = in->searchOutput()) return fed;
  uint32_t kind = in->searchTraits() & 0xffu;
  if (kind < kOwnerRouteMux || kind > kOwnerMagicMux) return nullptr;
  PhOutput* fed = in->owner()->outputAt(0);
  in->setSearchOutput(fed);
  return fed;
}

// Whether a cell-input multiplexer's output drives its cell's pin and nothing else: its list
// starts with the pin.
inline bool drivesItsPinAlone(PhInput* in) {
  PhOutput* fed = knownMuxOutput(in);
  if (fed == nullptr || fed->useCount() != 1) return false;
  const std::span<PhInput* const> list = fed->destinations();
  return !list.empty() && list[0]->driver() == fed;
}

// The offer of an input that is neither driven nor marked to the search, answered as
// PhInput::transmit answers it (marking included). The commonest cases are decided here
// from the kind the input keeps of its owner, without the owner's virtual rule: sites; a
// multiplexer that expands whatever the driver; a routing, far or near multiplexer that
// drives nothing, away from the chip edge and off the clock and clear chains, which (past
// the far and near multiplexers' wire check) the generic rule's level and box tests
// decide. Every other offer goes to the owner's rule. Inlined into the search's loop: it
// runs for every offer.
[[gnu::always_inline]] inline int offerInput(PhInput* in, PhOutput* output, PhInput* target, Net* net,
                                             const OfferBounds& bounds, bool& expand) {
  uint32_t traits = in->searchTraits();
  uint32_t kind = traits & 0xffu;
  expand = false;
  if (kind == kOwnerSite) {
    markNode(output, in);
    return kRouteFailed;
  }
  if ((kind == kOwnerOutMux || isX1Traits(traits)) && !ownerDrives(in)) {
    expand = true;
    return kRouteFailed;
  }
  // A magic multiplexer expands where the options allow magic wires, inside the boxes,
  // over a cell whose unit is not reconfigured.
  if (kind == kOwnerMagicMux && !ownerDrives(in)) {
    const Point cell = in->searchPoint();
    bool reconfigured = false;
    if (!bounds.allowsMagic() || !bounds.contains(cell)) {
      markNode(output, in);
      return kRouteFailed;
    }
    if (cellNotes().notedReconfigured(bounds.action(), cell, reconfigured)) {
      expand = !reconfigured;
      if (reconfigured) markNode(output, in);
      return kRouteFailed;
    }
    return offerToOwner(in, output, target, net, expand);
  }
  // An X2 or X3 multiplexer whose cell's unit uses no net at that pin expands.
  // A multiplexer connected to its pin ahead of the route (it drives the pin alone) joins
  // no route when the cell's unit uses another net there: refused for every driver.
  if (kind == kOwnerFuMux) {
    const int pin = static_cast<int>(traits >> 16 & 0xffu);
    Net* used = nullptr;
    if (pin != 0 && cellNotes().notedNet(bounds.action(), in->searchPoint(), pin, used)) {
      if (!ownerDrives(in)) {
        if (used == nullptr) {
          expand = true;
          return kRouteFailed;
        }
      } else if (used != nullptr && used != net && drivesItsPinAlone(in)) {
        markNode(output, in);
        return kRouteFailed;
      }
    }
    return offerToOwner(in, output, target, net, expand);
  }
  if (kind < kOwnerRouteMux || kind > kOwnerNearMux || ownerDrives(in))
    return offerToOwner(in, output, target, net, expand);
  Direction d(static_cast<int>(traits >> 8 & 0xffu));
  // The chip edge brings the I/O block beyond it into the rules.
  if (!isCompass(d) || (traits & kTraitFacesChipEdge) != 0)
    return offerToOwner(in, output, target, net, expand);
  // Whether the answer holds for every driver, so that an input that does not expand is
  // marked as visited.
  bool sameForEveryDriver = true;
  if (kind != kOwnerRouteMux && in->partnerMayBeDriven()) {
    // The wire check: a driven partner's driver must take the same select bits as this
    // driver; a free partner accepts every driver. The input knows when its partner's input
    // is not driven, and from where it is driven, without reading the partner.
    if (const uint16_t partnerCode = in->partnerDriverCode()) {
      const auto candidate = static_cast<uint16_t>(outputTraits(output) >> kOutputWireCodeShift);
      // The near multiplexer's driver is the user, the far one's the source.
      const bool near = kind == kOwnerNearMux;
      if (!isExpectedWireSource(d, near ? candidate : partnerCode, near ? partnerCode : candidate))
        return kRouteFailed;
      sameForEveryDriver = false;
    } else {
      PhBlockEndMux* partner = static_cast<PhBlockEndMux*>(in->owner())->partner();
      PhInput* partnerInput = nullptr;
      if (partner->peekInput(partnerInput, 0) && partnerInput != nullptr &&
          partnerInput->isDriven()) {
        if (!partner->pairedWith(output)) return kRouteFailed;
        sameForEveryDriver = false;
      }
    }
  }
  if (bounds.allows(d, Level(static_cast<int>(traits >> 16 & 0xffu))))
    expand = bounds.passes(d, in->searchPoint());
  if (!expand && sameForEveryDriver) markNode(output, in);
  return kRouteFailed;
}


}  // namespace tw
