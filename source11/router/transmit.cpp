// Signal transmission through the device's resources during the maze search: each kind of
// multiplexer's rule for whether the search may continue through it.

#include "router/transmit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "design/constrnt.h"
#include "design/contype.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/fnomux.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/laysinks.h"
#include "router/loopguard.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// The options of the search under way; null outside a search.
const RouteOptions* gSearchOptions = nullptr;

const RouteOptions& optionsFor(PhConn* resource) {
  return gSearchOptions != nullptr ? *gSearchOptions : *routeOptionsOf(resource->layout());
}

// The number of the routing action around the search under way (its RouteEndsScope), 0
// when none is open or no search is under way.
uint64_t gSearchAction = 0;

}  // namespace

OfferBounds::OfferBounds(const RouteOptions& options, uint64_t action)
    : magic_(options.allowsMagic() && options.allowsX(Level::LEVEL1) && options.allowsY(Level::LEVEL1)),
      action_(action) {
  for (int d = Direction::NORTH; d <= Direction::WEST; ++d)
    for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l)
      if (allowsOnAxis(options, Direction(d), Level(l)))
        levels_[d] |= static_cast<uint8_t>(1u << l);
  const Box& user = options.routeBox();
  const Box& conn = options.connectionBox();
  if (user.empty || conn.empty) return;
  // The overlap of the boxes; widened per direction by the cell just before its low or
  // high edge, which boxTestPoint moves in.
  const long long x1 = std::max(user.x1, conn.x1), x2 = std::min(user.x2, conn.x2);
  const long long y1 = std::max(user.y1, conn.y1), y2 = std::min(user.y2, conn.y2);
  if (x1 > x2 || y1 > y2) return;
  overlap_ = true;
  inside_ = Range{static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2 - x1),
                  static_cast<uint32_t>(y2 - y1)};
  auto set = [&](int d, long long ax1, long long ay1, long long ax2, long long ay2) {
    ranges_[d] = Range{static_cast<uint32_t>(ax1), static_cast<uint32_t>(ay1),
                       static_cast<uint32_t>(ax2 - ax1), static_cast<uint32_t>(ay2 - ay1)};
  };
  set(Direction::NORTH, x1, y1 - 1, x2, y2);
  set(Direction::SOUTH, x1, y1, x2, y2 + 1);
  set(Direction::EAST, x1 - 1, y1, x2, y2);
  set(Direction::WEST, x1, y1, x2 + 1, y2);
}

TransmitScope::TransmitScope(Layout* layout) : action_(routeEndsScopeSerial(layout)) {
  gSearchOptions = routeOptionsOf(layout);
  gSearchAction = action_;
}

TransmitScope::~TransmitScope() {
  gSearchOptions = nullptr;
  gSearchAction = 0;
}

namespace {

// The net that the logical object mapped on the site uses at the input pin; null when the
// site is free or the pin carries no net.
Net* siteInputNet(PhObject* site, int pin) {
  SObject* object = nullptr;
  if (site == nullptr || !site->mappedObject(object)) return nullptr;
  if (pin >= object->inputCount()) return nullptr;
  Net* net = nullptr;
  site->resolveMappedNet(net, pin, true);
  return net;
}

PhObject* existingSite(HighTile* top, const PhCoord& coord) {
  PhConn* found = top->objectAt(coord);
  return found != nullptr ? found->asObject() : nullptr;
}

// The I/O block site just beyond the chip edge that a compass multiplexer's wire runs into.
PhObject* iobBeyondEdge(PhMux* mux) {
  Direction d = mux->direction();
  // NORTH meets the TOP side, SOUTH the BOTTOM, EAST the RIGHT, WEST the LEFT: the side's
  // code is that of the opposite direction.
  Side side(d.opposite().value());
  IobCoord iob(side, positionAlongEdge(mux->constCoord()->point(), d));
  return existingSite(mux->siteTile()->top(), iob);
}

MuxFacts factsOf(PhMux* mux) {
  const PhCoord* at = mux->constCoord();
  Direction d = mux->direction();
  return {d, mux->level(), at->gridPoint(), at->isFarMux(), isCompass(d) && at->isOnChipEdge()};
}

// A cell that a clock or clear column feeds and whose logical unit uses that pin for a net.
struct ColumnLoad {
  Net* net;
  Point cell;
};

// The loads of each column met during one routing action, by the column multiplexer's
// output. Placement and binding hold still inside the action's RouteEndsScope, so a column
// is looked at once per action instead of at every search that offers it.
struct ColumnLoadCache {
  uint64_t scope = 0;
  std::unordered_map<const PhOutput*, std::vector<ColumnLoad>> byOutput;
  // In front of the map, by the multiplexer's cell and kind (clock, clear): the output met
  // there last and its loads in the map, so that a look-up mostly reads one slot. A slot
  // counts only under the scope that filled it.
  struct Front {
    uint64_t scope = 0;
    const PhOutput* out = nullptr;
    const std::vector<ColumnLoad>* loads = nullptr;
  };
  std::vector<Front> front;
  unsigned side = 0;

  // The slot of the multiplexer's cell and kind; null off the die.
  Front* frontOf(const PhMux* mux) {
    const auto n = static_cast<unsigned>(Die::cellsPerSide());
    if (n != side) {
      front.assign(static_cast<std::size_t>(n) * n * 2, Front());
      side = n;
    }
    const Point p = mux->constCoord()->gridPoint();
    if (static_cast<unsigned>(p.x) >= side || static_cast<unsigned>(p.y) >= side) return nullptr;
    const std::size_t cell = static_cast<std::size_t>(p.y) * side + static_cast<unsigned>(p.x);
    return &front[cell * 2 + (mux->direction() == Direction::S_CLEAR ? 1 : 0)];
  }
};
ColumnLoadCache gColumnLoads;

}  // namespace

CellNotes::Entry* CellNotes::entryOnDie(const Point& cell) {
  const auto side = static_cast<unsigned>(Die::cellsPerSide());
  if (side != side_) {
    entries_.assign(static_cast<std::size_t>(side) * side, Entry());
    side_ = side;
  }
  return const_cast<Entry*>(entry(cell));
}

void CellNotes::noteNet(uint64_t action, const Point& cell, int pin, Net* net) {
  if (Entry* e = entryOnDie(cell)) {
    e->action[pin] = action;
    e->net[pin - 1] = net;
  }
}

void CellNotes::noteReconfigured(uint64_t action, const Point& cell, bool reconfigured) {
  if (Entry* e = entryOnDie(cell)) {
    e->action[0] = action;
    e->reconfigured = reconfigured;
  }
}

void CellNotes::clear() {
  entries_.clear();
  side_ = 0;
}

void resetTransmitScope() {
  gSearchOptions = nullptr;
  gSearchAction = 0;
  gColumnLoads = ColumnLoadCache();
  cellNotes().clear();
}

namespace {

void collectColumnLoads(PhOutput* out, std::vector<ColumnLoad>& loads) {
  for (PhInput* in : out->destinations()) {
    PhConn* owner = in->owner();
    if (!owner->isOnPfu()) continue;
    Net* used = siteInputNet(owner->asObject(), owner->inputIndex(in));
    if (used != nullptr) loads.push_back({used, owner->constCoord()->point()});
  }
}

// The column's loads, from the cache inside a scope of the multiplexer's layout, else
// collected into scratch. During a search the multiplexer belongs to the searched layout,
// whose scope the search holds.
const std::vector<ColumnLoad>& columnLoads(PhMux* mux, PhOutput* out,
                                           std::vector<ColumnLoad>& scratch) {
  uint64_t scope = gSearchOptions != nullptr ? gSearchAction : routeEndsScopeSerial(mux->layout());
  if (scope == 0) {
    collectColumnLoads(out, scratch);
    return scratch;
  }
  if (gColumnLoads.scope != scope) {
    gColumnLoads.byOutput.clear();
    gColumnLoads.scope = scope;
  }
  ColumnLoadCache::Front* front = gColumnLoads.frontOf(mux);
  if (front != nullptr && front->scope == scope && front->out == out) return *front->loads;
  auto [entry, made] = gColumnLoads.byOutput.try_emplace(out);
  if (made) collectColumnLoads(out, entry->second);
  if (front != nullptr) *front = {scope, out, &entry->second};
  return entry->second;
}

// The clock and clear columns: a column that feeds cells of another net is never used;
// when it also feeds the connection's own net the contention is reported.
bool clockColumnFree(PhMux* mux, PhInput* target, Net* net) {
  PhOutput* out = mux->outputAt(0);
  int own = 0, other = 0, ownX = 0, lowY = INT_MAX, highY = INT_MIN;
  std::vector<ColumnLoad> scratch;
  for (const ColumnLoad& load : columnLoads(mux, out, scratch)) {
    Net* used = load.net;
    const Point& p = load.cell;
    if (used == net) {
      ++own;
      ownX = p.x;
    } else {
      ++other;
      lowY = std::min(lowY, p.y);
      highY = std::max(highY, p.y);
    }
  }
  if (other == 0) return true;
  if (own > 0) {
    Layout* layout = mux->layout();
    String where = lowY == highY ? String::format("column %d at y = %d", ownX, lowY)
                                 : String::format("column %d from y = %d to y = %d", ownX, lowY, highY);
    reportMessage(Severity::Warning, MessageModule::Route,
                  layout != nullptr ? layout->describe() : String(), kMsgContentiousRouting,
                  target->owner()->constCoord()->text(),
                  mux->direction() == Direction::N_CLOCK ? "Clock" : "Clear", where);
  }
  return false;
}

// The rule of the plain routing multiplexers: the levels allowed on the axis, the I/O block
// at the chip edge, the boxes.
int genericRule(PhMux* mux, const MuxFacts& facts, PhInput* target, Net* net, bool& expand) {
  const RouteOptions& options = optionsFor(mux);
  Level level = facts.level;
  switch (facts.d.value()) {
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::EAST:
    case Direction::WEST:
      if (!allowsOnAxis(options, facts.d, level)) return kRouteFailed;
      break;
    case Direction::N_CLOCK:
    case Direction::S_CLEAR:
      if (!clockColumnFree(mux, target, net)) return kRouteFailed;
      break;
    default:
      TW_FATAL();
  }
  if (facts.compassOnChipEdge) {
    // The far multiplexer's own rule has looked at the block's data input already.
    const int pin = facts.farMux ? -1 : iobInputFedAtLevel(level);
    PhObject* iob = pin >= 0 ? iobBeyondEdge(mux) : nullptr;
    Net* used = siteInputNet(iob, pin);
    if (used != nullptr && used != net) return kRouteFailed;
  }
  expand = insideBoxes(options, boxTestPoint(facts, options));
  return kRouteFailed;
}

int genericRule(PhMux* mux, PhInput* target, Net* net, bool& expand) {
  return genericRule(mux, factsOf(mux), target, net, expand);
}

// A RECONFIG constraint on the unit or on one of its gates.
bool isReconfigured(SObject* unit) {
  if (unit->findOwnConstraint(ConstraintType::RECONFIG, nullptr, nullptr) != nullptr) return true;
  if (!unit->hasPrimitives()) return false;
  auto it = unit->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->findOwnConstraint(ConstraintType::RECONFIG, nullptr, nullptr) != nullptr) return true;
  return false;
}

// The output's use count, read from the multiplexer itself (its one output's count).
bool outputDrives(PhMux* mux) { return mux->attachedLoads() != 0; }

// The near and far multiplexers' rule; near answers whether a walk back from the I/O block
// that ends at a real driver expands.
int blockEndRule(PhMux* mux, PhOutput* output, PhInput* target, Net* net, bool& expand,
                 bool expandAtDriver) {
  if (outputDrives(mux)) return joinExistingRoute(mux, output, target, net, expand);
  if (!mux->inputAt(0)->partnerMuxAccepts(output)) return kRouteFailed;
  if (isCompass(mux->direction()) && mux->constCoord()->isOnChipEdge()) {
    PhObject* iob = iobBeyondEdge(mux);
    if (siteInputNet(iob, 1) != nullptr) {
      PhInput* in = iob->inputAt(1);
      LoopGuard guard;
      for (;;) {
        PhOutput* driver = in->driver();
        if (driver == nullptr || guard.revisits(in)) {
          expand = in == target;
          break;
        }
        PhInput* next = nullptr;
        if (!driver->owner()->throughInputCreate(next, driver)) {
          expand = expandAtDriver;
          break;
        }
        in = next;
      }
      return kRouteFailed;
    }
  }
  return genericRule(mux, target, net, expand);
}

}  // namespace

namespace {

// Whether a near or far multiplexer's answer is the same for every driver the search may
// offer: its output drives nothing (no route to join, which depends on the driver) and its
// partner's input is free (the wire check then accepts any driver). The rest of the rule
// reads only the options, the boxes and routes that stay as they are during one search.
bool judgesEveryDriverAlike(PhConn* owner) {
  auto* mux = static_cast<PhBlockEndMux*>(owner);
  if (outputDrives(mux)) return false;
  PhInput* partnerInput = nullptr;
  return !mux->partner()->peekInput(partnerInput, 0) || partnerInput == nullptr ||
         !partnerInput->isDriven();
}

}  // namespace

int PhInput::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  expand = false;
  if (isDriven() || hasPropagationMark()) return kRouteFailed;
  int status = owner_->transmit(output, target, net, expand);
  // Near and far multiplexers judge each offered driver anew (their wire check), so they
  // are not marked as visited, unless every driver would get the same answer.
  if (!expand && (!owner_->constCoord()->isFarOrNear() ||
                  (searchShortcuts() && judgesEveryDriverAlike(owner_))))
    markNode(output, this);
  return status;
}

namespace {

uint32_t describeOwner(PhConn* owner) {
  if (owner->asObject() != nullptr) return kOwnerSite;
  const std::type_info& type = typeid(*owner);
  if (type == typeid(PhOutMux)) return kOwnerOutMux;
  if (type == typeid(PhMagicMux)) return kOwnerMagicMux;
  if (type == typeid(PhFuMux))
    return kOwnerFuMux | static_cast<uint32_t>(owner->constCoord()->inputIndex()) << 16;
  uint32_t kind = kOwnerOther;
  if (type == typeid(PhRouteMux))
    kind = kOwnerRouteMux;
  else if (type == typeid(PhFarMux))
    kind = kOwnerFarMux;
  else if (type == typeid(PhNearMux))
    kind = kOwnerNearMux;
  if (kind == kOwnerOther) return kind;
  auto* mux = static_cast<PhMux*>(owner);
  auto* at = static_cast<const RouteMuxCoord*>(mux->constCoord());
  uint32_t edge = at->facesChipEdge(Die::cellsPerSide() - 1) ? kTraitFacesChipEdge : 0;
  return kind | static_cast<uint32_t>(mux->direction().value()) << 8 |
         static_cast<uint32_t>(mux->level().value()) << 16 | edge;
}

// The summary of the owner, and what the input keeps of a multiplexer beside it: its cell
// and, when it exists, its output.
void learnOwner(PhInput* in) {
  PhConn* owner = in->owner();
  uint32_t traits = describeOwner(owner);
  uint32_t kind = traits & 0xffu;
  if ((kind >= kOwnerRouteMux && kind <= kOwnerNearMux) || kind == kOwnerFuMux || kind == kOwnerMagicMux)
    in->setSearchPoint(owner->constCoord()->shortPoint());
  PhOutput* fed = nullptr;
  if (kind >= kOwnerRouteMux && kind <= kOwnerMagicMux && owner->peekOutput(fed, 0))
    in->setSearchOutput(fed);
  in->setSearchTraits(traits);
}

}  // namespace

uint32_t learnOutputTraits(PhOutput* output) {
  const PhCoord* at = output->owner()->constCoord();
  const bool local = at->isTileMux() && at->isRouteMux() && at->level() == Level::LEVEL0;
  const uint32_t traits = kOutputKnown | (local ? kOutputLocalRoute : 0) |
                          static_cast<uint32_t>(wireSourceCode(*at)) << kOutputWireCodeShift;
  output->setSearchTraits(traits, local ? at->gridPoint() : Point());
  return traits;
}

int offerToOwner(PhInput* in, PhOutput* output, PhInput* target, Net* net, bool& expand) {
  uint32_t kind = in->searchTraits() & 0xffu;
  if (kind == kOwnerUnknown) {
    learnOwner(in);
    kind = in->searchTraits() & 0xffu;
  }
  // The kinds that are neither near nor far: their rule, then the mark of an input that
  // does not expand (as PhInput::transmit does).
  PhConn* owner = in->owner();
  int status;
  expand = false;
  switch (kind) {
    case kOwnerRouteMux:
      status = static_cast<PhRouteMux*>(owner)->PhMux::transmit(output, target, net, expand);
      break;
    case kOwnerOutMux:
      status = static_cast<PhOutMux*>(owner)->PhOutMux::transmit(output, target, net, expand);
      break;
    case kOwnerFuMux:
      status = static_cast<PhFuMux*>(owner)->PhFuMux::transmit(output, target, net, expand);
      break;
    case kOwnerMagicMux:
      status = static_cast<PhMagicMux*>(owner)->PhMagicMux::transmit(output, target, net, expand);
      break;
    default:
      return in->transmit(output, target, net, expand);
  }
  if (!expand) markNode(output, in);
  return status;
}

int PhObject::transmit(PhOutput*, PhInput*, Net*, bool& expand) {
  expand = false;
  return kRouteFailed;
}

int PhMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  if (outputDrives(this)) return joinExistingRoute(this, output, target, net, expand);
  return genericRule(this, target, net, expand);
}

int PhNearMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  return blockEndRule(this, output, target, net, expand, true);
}

int PhFarMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  return blockEndRule(this, output, target, net, expand, false);
}

int PhOutMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  if (outputDrives(this)) return joinExistingRoute(this, output, target, net, expand);
  expand = true;
  return kRouteFailed;
}

int PhFuMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  int index = coord_.inputIndex();
  // The cell's site, held by the cell that holds this multiplexer; the net its unit uses
  // at X2 or X3 is noted once per routing action (also while the multiplexer drives, for
  // the search's offer to read).
  Net* used = nullptr;
  if (index != 0) {
    CellNotes& notes = cellNotes();
    if (!notes.notedNet(gSearchAction, coord_.point(), index, used)) {
      used = siteInputNet(this->cell()->fu(), index);
      if (gSearchAction != 0) notes.noteNet(gSearchAction, coord_.point(), index, used);
    }
  }
  if (outputDrives(this)) return joinExistingRoute(this, output, target, net, expand);
  expand = true;
  if (index == 0 || used == nullptr) return kRouteFailed;
  PhInput* in = this->cell()->fu()->inputAt(index);
  if (in == target) return kRouteFailed;
  // An undriven input carries the net its cell uses there.
  Net* carried = in->isDriven() ? in->logicalNet() : used;
  expand = carried == nullptr || (carried == net && isUsableCellInput(output, in));
  return kRouteFailed;
}

int PhMagicMux::transmit(PhOutput* output, PhInput* target, Net* net, bool& expand) {
  if (outputDrives(this)) return joinExistingRoute(this, output, target, net, expand);
  const RouteOptions& options = optionsFor(this);
  if (!options.allowsMagic() || !options.allowsX(Level::LEVEL1) || !options.allowsY(Level::LEVEL1))
    return kRouteFailed;
  const Point at = coord_.point();
  if (!insideBoxes(options, at)) return kRouteFailed;
  CellNotes& notes = cellNotes();
  bool reconfigured = false;
  if (!notes.notedReconfigured(gSearchAction, at, reconfigured)) {
    // The cell's site, held by the cell that holds this multiplexer.
    LowTile* holder = this->cell();
    PhObject* cell = holder != nullptr ? holder->fu() : existingSite(siteTile()->top(), PfuCoord(at));
    SObject* unit = nullptr;
    reconfigured = cell != nullptr && cell->mappedObject(unit) && isReconfigured(unit);
    if (gSearchAction != 0) notes.noteReconfigured(gSearchAction, at, reconfigured);
  }
  expand = !reconfigured;
  return kRouteFailed;
}

int joinExistingRoute(PhMux* mux, PhOutput* output, PhInput* target, Net* net, bool& expand) {
  if (mux->inputCount() != 1 || mux->outputCount() != 1) TW_FATAL();
  PhOutput* out = mux->outputAt(0);
  for (PhInput* in : out->destinations()) {
    if (in->driver() != out) continue;
    Net* carried = in->logicalNet();
    if (carried != nullptr && (carried != net || !isUsableCellInput(output, in))) continue;
    PhInput* muxIn = mux->inputAt(0);
    if (!muxIn->hasPropagationMark()) markNode(output, muxIn);
    expand = true;
    if (expandExistingTree(out, target) == kRouteDone) return kRouteDone;
  }
  return kRouteFailed;
}

bool isUsableCellInput(PhOutput* output, PhInput* input) {
  PhConn* owner = input->owner();
  if (!owner->isOnPfu()) return true;
  int index = owner->inputIndex(input);
  if (index != 1 && index != 2) return true;
  // The real output the search comes from: back through each multiplexer's input, to its
  // driver or, while the search has not committed it, the output its mark records.
  PhOutput* real = output;
  LoopGuard guard;
  while (real != nullptr && real->owner()->isOnMux()) {
    PhInput* in = nullptr;
    if (!real->owner()->throughInput(in, real) || in == nullptr || guard.revisits(in)) return false;
    real = in->isDriven() ? in->driver() : in->propagationMark();
  }
  if (real == nullptr) return false;
  return layoutHasConnection(owner->layout(), real, input);
}

}  // namespace tw
