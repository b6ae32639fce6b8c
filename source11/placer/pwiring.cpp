// The wiring model: net classes, the placement nets and their terminals' boxes, and the
// cost model over them.

#include "placer/pwiring.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "design/block.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sobject.h"
#include "foundation/util.h"
#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/pterminl.h"

namespace tw {

namespace {

// These are compared with the input index that findInputNet writes to `pin`.
constexpr int kClockPin = 3;
constexpr int kClearPin = 4;
// Instances nest at most this deep in any design the reader accepts; the walk stops there
// should a netlist loop back on itself.
constexpr int kMaxInstanceDepth = 64;

// Looks at the units directly on the net first. A clear pin settles the class at once, while a
// clock pin is remembered as a later sink may still be a clear pin. Only a net that is ordinary at
// this level is followed through instance pins into their blocks.
int classInBlock(const Block* block, const Net* net, int depth) {
  int netClass = kOrdinaryNet;
  TypedListIterator<NetSink> sinks = net->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    SObject* object = sink->sobject();
    if (object == nullptr || !object->isSFu()) continue;
    int pin = -1;
    // A unit counts by its first input on the net: X1 with CLK is no clock load.
    if (!object->findInputNet(net, pin)) continue;
    if (pin == kClearPin) return kClearNet;
    if (pin == kClockPin) netClass = kClockNet;
  }
  if (netClass != kOrdinaryNet || depth >= kMaxInstanceDepth) return netClass;
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    InstanceConnection* connection = sink->connection();
    // A pin is followed when it really is on this net, its port has a net inside and its instance
    // has a block; the recursive call uses the last two without testing.
    if (connection == nullptr || connection->net() != net || !pinHasInnerNet(connection) ||
        connection->instance()->block() == nullptr)
      continue;
    netClass = classInBlock(connection->instance()->block(), connection->port()->net(), depth + 1);
  }
  return netClass;
}

// A box grown point by point, in line: the corners that uniting one-cell boxes gives.
// Undefined points are left out.
struct PointBox {
  // While `empty` is set the four corners mean nothing, so the first point overwrites them; taking
  // a minimum against the initial zeros would stretch the box to the origin. Adding (2, 5) and
  // then (6, 3) gives (2, 3, 6, 5).
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool empty = true;

  void add(const Point& p) {
    if (p.isUndefined()) return;
    if (empty) {
      x1 = x2 = p.x;
      y1 = y2 = p.y;
      empty = false;
      return;
    }
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  Box box() const { return empty ? Box() : Box(x1, y1, x2, y2); }
};

// The box over an array of points (a net's line or overflow); in line, so that the corners
// stay in registers where each price takes them.
[[gnu::always_inline]] inline Box boxOfPoints(const Point* points, int count) {
  PointBox box;
  for (int k = 0; k < count; ++k) box.add(points[k]);
  return box.box();
}

// A net's share in a move's price: its box's cost against the cost cached for it, weighted.
inline double netShare(const NetBlock* net, const Box& box) {
  // Negative means the move makes the net cheaper: a cached cost of 12, a new cost of 9 and a
  // weight of 2 give -6. The cached cost must belong to the net's present points, or the share is
  // measured from the wrong base.
  return static_cast<double>(boxCost(net->axis, box) - net->cachedCost) * net->weight;
}

}  // namespace

// ---- PlacementNet ---------------------------------------------------------------------------

PlacementNet::PlacementNet(Net* net, int sinkEndpoints, int netClass, bool global)
    : net_(net),
      members_(sinkEndpoints + 1),
      weight_(static_cast<std::int16_t>(net->weight())),
      netClass_(static_cast<std::uint8_t>(netClass)),
      global_(global ? 1 : 0) {}

// A net without a design net behind it. It is global from the start, so the cost loops would pass
// over it, and describe falls back on the given name.
PlacementNet::PlacementNet(const char* name, int netClass)
    : net_(nullptr),
      members_(1),
      weight_(1),
      netClass_(static_cast<std::uint8_t>(netClass)),
      global_(1),
      specialName_(name) {}

String PlacementNet::describe() const { return net_ != nullptr ? net_->describe() : specialName_; }

// The source, when there is one, sits at index 0; hasSource_ tells whether that member is the
// source or just the first sink.
PlacerTerminal* PlacementNet::source() const { return hasSource_ ? member(0) : nullptr; }

void PlacementNet::setSource(PlacerTerminal* terminal) {
  // Clearing the source drops the flag alone: the terminal stays in the list and counts as an
  // ordinary member from then on.
  if (terminal == nullptr) {
    hasSource_ = 0;
    return;
  }
  // The former source leaves before the search, so the index found below is valid in the shortened
  // list. A terminal that is a sink already is moved to the front and not added twice.
  if (hasSource_) members_.remove(members_[0]);
  int index = members_.indexOf(terminal);
  if (index < 0) {
    members_.add(terminal);
    index = members_.count() - 1;
  }
  members_.swap(0, index);
  hasSource_ = 1;
}

void PlacementNet::addSink(PlacerTerminal* terminal) {
  // Guards against the source joining again as a sink. Repeated sinks are not caught here;
  // buildPlacementNets filters them before it calls.
  if (hasSource_ && members_[0] == terminal) return;
  members_.add(terminal);
}

PlacerTerminal* PlacementNet::memberFor(const Thing* object) const {
  return findMember(members_, object);
}

// Takes placed members alone, which is what fullCost and itemCost price. An unplaced item may
// still hold a trial point, and that must not count here.
Box PlacementNet::boundingBox() const {
  PointBox box;
  for (int i = 0; i < members_.count(); ++i)
    if (member(i)->isPlaced()) box.add(member(i)->position());
  return box.box();
}

// Takes each member whose point is defined, placed or not. The cached costs rest on this box, and
// the point arrays cover the same points.
Box PlacementNet::fullBox() const {
  PointBox box;
  for (int i = 0; i < members_.count(); ++i) box.add(member(i)->position());
  return box.box();
}

// Reads the net's own copies of the points and visits no terminal. It agrees with fullBox as long
// as points change through setPoint, which updates the copies too.
Box PlacementNet::pointBox() const { return boxOfPoints(pointData(), pointCount()); }

// ---- classification ---------------------------------------------------------------------------

int netClassInBlock(const Block* block, const Net* net) { return classInBlock(block, net, 0); }

int netClass(const Layout* layout, const Net* net) {
  return classInBlock(layout->block(), net, 0);
}

int classifyNet(const Layout* layout, const Net* net, bool& global) {
  int netClass = classInBlock(layout->block(), net, 0);
  // A net driven by a global block is global whatever its class. A clock or clear net is also
  // global when it has no source or comes from a port; an ordinary net from a port is not.
  global = net->isDrivenByGlobalBlock();
  if (!global && netClass != kOrdinaryNet) {
    const NetSource* source = net->source();
    global = source == nullptr || source->kind() == kPortEndpoint;
  }
  return netClass;
}

bool endpointAtBoundary(const Layout* layout, const NetSource* endpoint) {
  if (endpoint->kind() == kPortEndpoint) return true;
  // A pin counts as the boundary when it is on an IO block owned directly by the layout's block.
  // An IO block further down, inside an instance, does not count.
  if (endpoint->kind() != kPinEndpoint) return false;
  const SObject* object = endpoint->sobject();
  return object != nullptr && object->isSIob() && object->owner() == layout->block();
}

void classifyLayoutNets(PlacementModel* model, const Layout* layout) {
  // The flags start at their neutral values and the walk moves each one way: a rule is switched on
  // by the first non-global net of its class, and boundaryNetsOnly is cleared by the first net
  // that contradicts it.
  model->clockNets = model->clearNets = 0;
  model->clockRule = model->clearRule = 0;
  model->boundaryNetsOnly = 1;
  TypedListIterator<Net> nets = layout->netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    bool global = false;
    switch (classifyNet(layout, net, global)) {
      case kClockNet:
        ++model->clockNets;
        if (!global) model->clockRule = 1;
        break;
      case kClearNet:
        ++model->clearNets;
        if (!global) model->clearRule = 1;
        break;
      case kOrdinaryNet: {
        // Once the flag is cleared no further net can change it, so the endpoint checks are
        // skipped.
        if (global || !model->boundaryNetsOnly) break;
        const NetSource* source = net->source();
        if (source == nullptr) {
          model->boundaryNetsOnly = 0;
          break;
        }
        // A source at the boundary is enough. Otherwise each sink must be there: a unit driving
        // two IO blocks keeps the flag, a unit driving another unit clears it.
        if (endpointAtBoundary(layout, source)) break;
        TypedListIterator<NetSink> sinks = net->sinkIterator();
        for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
          if (!endpointAtBoundary(layout, sink)) {
            model->boundaryNetsOnly = 0;
            break;
          }
        break;
      }
      case kConstantNet:
        break;
      default:
        fatalError("pwiring", 247);
    }
  }
}

bool buildPlacementNets(PlacementModel* model, const Layout* layout) {
  // Links to the point arrays of nets built before go first.
  if (model->terminals != nullptr)
    for (Thing* t : *model->terminals) static_cast<PlacerTerminal*>(t)->netSlots.clear();
  // Terminals by the design object they stand for: an endpoint's object is one of these.
  std::unordered_map<const Thing*, PlacerTerminal*> terminalOf;
  // Terminals without a design object are left out. Should two share an object, emplace keeps the
  // first. The endpoint's object is the key, so createAllTerminals must have run before.
  if (model->terminals != nullptr)
    for (Thing* t : *model->terminals) {
      PlacerTerminal* terminal = static_cast<PlacerTerminal*>(t);
      if (terminal->designObject() != nullptr) terminalOf.emplace(terminal->designObject(), terminal);
    }
  auto find = [&](const NetSource* endpoint) -> PlacerTerminal* {
    if (endpoint == nullptr) return nullptr;
    auto it = terminalOf.find(endpoint->object());
    return it == terminalOf.end() ? nullptr : it->second;
  };

  int netCount = 0;
  TypedListIterator<Net> nets = layout->netIterator();
  for (Net* net = nets.first(); net != nullptr; net = nets.next()) {
    // The first walk just counts uses, as each item's user array is allocated from that count. The
    // second walk, which fills the arrays, visits the same nets.
    ++netCount;
    if (PlacerTerminal* t = find(net->source()); t != nullptr && t->placeable() != nullptr)
      t->placeable()->addUse();
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
      if (PlacerTerminal* t = find(sink); t != nullptr && t->placeable() != nullptr)
        t->placeable()->addUse();
  }
  // This must stand between the two walks: after the last addUse and before the first users->add.
  for (int i = 0; i < model->items.count(); ++i) model->item(i)->createUsers();
  for (int i = 0; i < model->ioItems.count(); ++i) model->ioItem(i)->createUsers();

  delete model->nets;
  model->nets = new PtrArray(netCount);
  // The net (by its turn in the walk) that last took each terminal as a member, so that a
  // unit on several pins of one net joins it once. Not by the net's address: a net with no
  // member is deleted at once and the next one may be made at the same address.
  std::unordered_map<const PlacerTerminal*, int> memberOf;
  int turn = 0;
  for (Net* net = nets.first(); net != nullptr; net = nets.next(), ++turn) {
    bool global = false;
    int netClass = classifyNet(layout, net, global);
    // The sink count sizes the member list for the case that each sink joins; repeated or unknown
    // endpoints leave room unused.
    PlacementNet* pnet = new PlacementNet(net, net->sinkCount(), netClass, global);
    int orientation = 2;
    bool mixed = false;
    PlacerTerminal* source = find(net->source());
    if (source != nullptr) {
      pnet->setSource(source);
      // Marks the source as taken in this turn, so a unit that also loads the net it drives joins
      // once, as the source.
      memberOf[source] = turn;
      orientation = source->axis();
      if (source->placeable() != nullptr) source->placeable()->users->add(pnet);
    }
    int counted = 0;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      PlacerTerminal* t = find(sink);
      if (t == nullptr) continue;
      auto seen = memberOf.find(t);
      if (seen != memberOf.end() && seen->second == turn) continue;
      memberOf[t] = turn;
      ++counted;
      pnet->addSink(t);
      if (t->placeable() != nullptr) t->placeable()->users->add(pnet);
      // A vertical pin meeting a horizontal one marks the net as mixed. Otherwise the sink's axis
      // replaces the one held, so with a single sink the result is that sink's own axis: a source
      // of 0 and a sink of 2 end as 2.
      const int sinkOrientation = t->axis();
      if ((sinkOrientation == 0 && orientation == 1) || (sinkOrientation == 1 && orientation == 0))
        mixed = true;
      else
        orientation = sinkOrientation;
    }
    // A net without a sink terminal has no wire to price. The source's item has listed the net
    // already, so it is taken out of the users before the delete; a dangling pointer would stay
    // there otherwise.
    if (counted == 0) {
      if (source != nullptr && source->placeable() != nullptr)
        source->placeable()->users->remove(pnet);
      delete pnet;
      continue;
    }
    model->nets->add(pnet);
    // Only a net with a single sink gets a preferred axis. The numbering turns round here: pins
    // with axis 0 give the net axis 1, and pins with axis 1 give it axis 0.
    if (counted == 1 && !mixed) {
      if (orientation == 0) pnet->setAxis(1);
      else if (orientation == 1) pnet->setAxis(0);
    }
  }

  // The four special nets are not put in model->nets, so no cost loop meets them. They are made
  // before the items work out their clock and clear nets, which receive the model and may need
  // them.
  model->globalZero = new PlacementNet("GlobalZero", kConstantNet);
  model->globalOne = new PlacementNet("GlobalOne", kConstantNet);
  model->unknownClock = new PlacementNet("UnknownClock", kClockNet);
  model->unknownClear = new PlacementNet("UnknownClear", kClearNet);

  for (int i = 0; i < model->items.count(); ++i) {
    model->item(i)->computeClockNets(*model);
    model->item(i)->computeClearNets(*model);
  }

  // Several clock (clear) nets cannot all ride the one global line: each is wired.
  for (int cls : {static_cast<int>(kClockNet), static_cast<int>(kClearNet)}) {
    // With one net of the class, or none, the global line suffices. With more, the flags are
    // cleared before the cost model is built, because buildNetBlocks gives points to non-global
    // nets alone and a later change would leave a priced net without any.
    if ((cls == kClockNet ? model->clockNets : model->clearNets) <= 1) continue;
    for (Thing* t : *model->nets) {
      PlacementNet* pnet = static_cast<PlacementNet*>(t);
      if (pnet->netClass() == cls && pnet->isGlobal()) pnet->clearGlobal();
    }
    (cls == kClockNet ? model->clockRule : model->clearRule) = 1;
  }

  // The cost model comes last, when the net list and the global flags are final. Its blocks also
  // take up the terminals' slots, which were cleared at the top of this function.
  delete model->cost;
  model->cost = new PlacementCost(model);
  model->cost->buildNetBlocks();
  // The spans, which no move changes.
  for (int i = 0; i < model->items.count(); ++i)
    model->item(i)->span = model->cost->spanOf(model->item(i));
  return true;
}

// ---- cost ---------------------------------------------------------------------------------

int boxCost(const PlacementNet* net, const Box& box) { return boxCost(net->axis(), box); }

// The charge grows with the distance from the edges of an aligned block whose size follows the
// span. A span of 5 uses blocks of 4, so m is 3: the point (5, 6) has remainders 1 and 2, each 1
// away from 0 or 3, and costs 8. At (4, 6) the x remainder is 0 and the charge is 0.
int misalignment(const Point& point, int span) {
  // An item driving at most two sinks may stand anywhere free of charge.
  if (span <= 2) return 0;
  const int grid = span <= 8 ? 4 : (span <= 32 ? 16 : 64);
  const int m = grid - 1;
  // The mask works as a remainder because each grid is a power of two.
  const int rx = point.x & m;
  const int ry = point.y & m;
  const int dx = std::min(std::abs(rx - m), rx);
  const int dy = std::min(std::abs(ry - m), ry);
  // The smaller distance counts, so lying on a block edge in one direction is enough to avoid the
  // charge.
  return 8 * std::min(dx, dy);
}

namespace {

double netCost(const PlacementNet* net) {
  return static_cast<double>(boxCost(net, net->boundingBox())) * net->weight();
}

PlacementNet* userOf(const Position* item, int i) { return item->users->item<PlacementNet>(i); }

// An item may have no user array, and that reads as no nets. userOf has no such test, so loops
// must be bounded by this count.
int userCount(const Position* item) { return item->users != nullptr ? item->users->count() : 0; }

}  // namespace

// Adds the sinks of the nets the item drives; nets on which it is just a sink add nothing. An item
// driving nets of 3 and 2 sinks has a span of 5.
int PlacementCost::spanOf(Position* item) const {
  int span = 0;
  for (int i = 0; i < userCount(item); ++i) {
    PlacementNet* net = userOf(item, i);
    PlacerTerminal* source = net->source();
    if (source != nullptr && source->placeable() == item) span += net->sinkCount();
  }
  return span;
}

// Adds the weighted box costs of the non-global nets to the alignment charge of placed one-cell
// items. It is computed from the terminals and not from the caches, so it can serve as the
// starting value for running sums.
double PlacementCost::fullCost() const {
  double total = 0;
  if (model_->nets != nullptr)
    for (Thing* t : *model_->nets) {
      PlacementNet* net = static_cast<PlacementNet*>(t);
      if (!net->isGlobal()) total += netCost(net);
    }
  for (int i = 0; i < model_->items.count(); ++i) {
    Placeable* item = model_->item(i);
    if (item->placed && item->cellCount() == 1)
      total += misalignment(item->position(), spanOf(item));
  }
  return total;
}

// An unweighted average for judging a result, apart from the cost being minimised. A box 4 wide
// and 2 high adds 4 + 2 + 2 = 8. A net with an empty box adds nothing but still counts in the
// divisor.
double PlacementCost::score() const {
  if (model_->nets == nullptr) return 0;
  double sum = 0;
  int count = 0;
  for (Thing* t : *model_->nets) {
    PlacementNet* net = static_cast<PlacementNet*>(t);
    if (net->isGlobal()) continue;
    ++count;
    Box box = net->boundingBox();
    if (box.empty) continue;
    const int w = box.x2 - box.x1;
    const int h = box.y2 - box.y1;
    sum += w + h + std::min(w, h);
  }
  return count == 0 ? 0 : sum / count;
}

// Refreshes the base that the move deltas subtract. It uses fullBox and not boundingBox, since the
// deltas also look at each defined point.
void PlacementCost::cacheNetCosts() {
  if (model_->nets == nullptr) return;
  for (Thing* t : *model_->nets) {
    PlacementNet* net = static_cast<PlacementNet*>(t);
    net->setCachedBoxCost(boxCost(net, net->fullBox()));
  }
}

// Adds the whole cost of each net on the item. Two items on one net each report it in full, so
// these sums cannot simply be added to a total.
double PlacementCost::itemCost(Position* item) const {
  double total = 0;
  for (int i = 0; i < userCount(item); ++i) {
    PlacementNet* net = userOf(item, i);
    if (!net->isGlobal()) total += netCost(net);
  }
  return total;
}

namespace {

// Evaluates `cost` with the item placed at the trial position, then puts the placed flag back
// and, for an item that was placed, its position; an unplaced item keeps the trial position.
template <class Cost>
double costAtTrial(Position* item, const Point& position, Cost cost) {
  // The flag and point are saved before the trial changes them. The flag has to be set while the
  // cost runs, since boundingBox skips unplaced members and the item's own pins would be missing.
  const std::uint8_t wasPlaced = item->placed;
  const Point old = item->position();
  item->setPosition(position);
  item->placed = 1;
  double result = cost();
  item->placed = wasPlaced;
  if (wasPlaced) item->setPosition(old);
  return result;
}

}  // namespace

double PlacementCost::itemCostAt(Position* item, const Point& position) const {
  return costAtTrial(item, position, [&] { return itemCost(item); });
}

// ---- trial costs ------------------------------------------------------------------------------

TrialCost::TrialCost(const PlacementModel& model, Position* item)
    : model_(model), item_(item), reference_(model.referenceMode) {
  // In reference mode nothing is prepared, because at() then goes through itemCostAt, which moves
  // the item for each trial.
  if (reference_) return;
  nets_.reserve(static_cast<std::size_t>(userCount(item)));
  for (int i = 0; i < userCount(item); ++i) {
    PlacementNet* net = userOf(item, i);
    // Left out as the full cost leaves it out: a move would otherwise be charged for a net
    // that no placement's cost counts.
    if (net->isGlobal()) continue;
    // Each net is split once into the box of the other placed members and the item's own pins. A
    // trial then adds just those pins, so its price does not grow with the number of other
    // members. The other items must stay put while this object is in use.
    PointBox others;
    NetPart part{};
    part.firstPin = static_cast<int>(pins_.size());
    for (int k = 0; k < net->memberCount(); ++k) {
      PlacerTerminal* t = net->member(k);
      // The offset is taken under the item's present transform; after a turn a new object is
      // needed.
      if (t->placeable() == item) pins_.push_back(t->pinOffset());
      else if (t->isPlaced()) others.add(t->position());
    }
    // The pins of the different nets lie one after another in pins_, and each part keeps its first
    // index and its count.
    part.pinCount = static_cast<int>(pins_.size()) - part.firstPin;
    part.x1 = others.x1;
    part.y1 = others.y1;
    part.x2 = others.x2;
    part.y2 = others.y2;
    part.empty = others.empty;
    part.axis = net->axis();
    part.weight = net->weight();
    nets_.push_back(part);
  }
}

TrialCost::~TrialCost() {
  // itemCostAt leaves an unplaced item on its last trial point. The quick path does not move it
  // during trials, so the destructor sets that point, and both modes leave the same state behind.
  if (reference_ || item_->placed || last_.isUndefined()) return;
  item_->setPosition(last_);
}

double TrialCost::at(const Point& position) {
  if (reference_) return model_.cost->itemCostAt(item_, position);
  // Remembered for the destructor, which leaves an unplaced item there.
  last_ = position;
  double total = 0;
  for (const NetPart& part : nets_) {
    PointBox box;
    box.x1 = part.x1;
    box.y1 = part.y1;
    box.x2 = part.x2;
    box.y2 = part.y2;
    box.empty = part.empty;
    // An undefined position prices the other members alone. Otherwise, with others at (2, 2, 4,
    // 4), the position (6, 3) and a pin offset of (1, 0), the point (7, 3) widens the box to (2,
    // 2, 7, 4).
    if (position.isDefined())
      for (int k = 0; k < part.pinCount; ++k) box.add(position + pins_[static_cast<std::size_t>(part.firstPin + k)]);
    total += static_cast<double>(boxCost(part.axis, box.box())) * part.weight;
  }
  return total;
}

double PlacementCost::ioItemCost(Position* item) const {
  double total = 0;
  for (int i = 0; i < userCount(item); ++i) {
    PlacementNet* net = userOf(item, i);
    // Restricts the cost to plain two-ended nets, one source and one sink. On these the place of
    // the IO item is directly judged by the one other end.
    if (net->isGlobal() || net->sinkCount() != 1 || net->memberCount() != 2) continue;
    PlacerTerminal* a = net->member(0);
    PlacerTerminal* b = net->member(1);
    if (a->ioItem() == nullptr && b->ioItem() == nullptr) continue;
    PointBox box;
    if (a->isPlaced()) box.add(a->position());
    if (b->isPlaced()) box.add(b->position());
    total += static_cast<double>(boxCost(net, box.box())) * net->weight();
  }
  return total;
}

double PlacementCost::ioItemCostAt(Position* item, const Point& position) const {
  return costAtTrial(item, position, [&] { return ioItemCost(item); });
}

// Both ends are included, and a range with last below first costs 0. A net joining two items of
// the range is counted once for each of them.
double PlacementCost::rangeCost(int first, int last) const {
  double total = 0;
  for (int i = first; i <= last; ++i) total += itemCost(model_->item(i));
  return total;
}

double PlacementCost::plainGroupMoveDelta(PlacementGroup* group, const Point& offset,
                                          PlacementGroup* partner) const {
  // The scratch group is handled differently: its members are recognised by their marks instead of
  // their group pointer, and nets shared with the partner are skipped.
  const bool scratch = group == model_->annealData;
  auto inGroup = [](const PlacementGroup* g, const Position* p) {
    if (g == nullptr || p == nullptr) return false;
    for (int i = 0; i < g->memberCount(); ++i)
      if (g->member(i) == p) return true;
    return false;
  };
  // A net on several members of the group must be priced once. The first member to reach it stamps
  // its block, and the others see the stamp and pass on.
  const std::uint32_t stamp = nextStamp();
  double delta = 0;
  for (int m = 0; m < group->memberCount(); ++m) {
    Placeable* item = group->member(m);
    for (int u = 0; u < userCount(item); ++u) {
      PlacementNet* net = userOf(item, u);
      if (net->isGlobal() || net->block->visitStamp == stamp) continue;
      net->block->visitStamp = stamp;
      PointBox box;
      bool leftOut = false;
      for (int k = 0; k < net->memberCount() && !leftOut; ++k) {
        PlacerTerminal* t = net->member(k);
        Point p = t->position();
        Placeable* core = t->coreItem();
        if (core != nullptr && p.isDefined()) {
          if (scratch) {
            // The partner's delta has priced this net with both sides moved; counting it again
            // would double its share.
            if (inGroup(partner, core)) leftOut = true;
            else if (core->moveMark) p += offset;
          } else if (core->group == group) {
            // Group members go forward by the offset while marked items outside the group go back
            // by it, as the two sides change places.
            p += offset;
          } else if (core->moveMark) {
            p -= offset;
          }
        }
        box.add(p);
      }
      if (leftOut) continue;
      // The new box takes in each defined point, and so does the cached cost; mixing in a box of
      // placed members alone would give a false difference.
      delta += static_cast<double>(boxCost(net, box.box()) - net->cachedBoxCost()) * net->weight();
    }
    // Adds the change in the alignment charge, which applies to one-cell items with a defined
    // point, as it does in the full cost.
    if (item->cellCount() == 1 && item->position().isDefined()) {
      const int span = spanOf(item);
      delta += misalignment(item->position() + offset, span) -
               misalignment(item->position(), span);
    }
  }
  return delta;
}

double PlacementCost::plainIoMoveDelta(IoPosition* item, int slot, bool countShared) const {
  const ShortPoint& sp = model_->slotPoints[slot];
  const Point target(sp.x, sp.y);
  const IoPosition* other = model_->ioSlots[slot];
  // For the slot the item already holds there is no second party; without this the item would be
  // moved as its own occupant.
  if (other == item) other = nullptr;
  double delta = 0;
  for (int u = 0; u < userCount(item); ++u) {
    PlacementNet* net = userOf(item, u);
    if (net->isGlobal()) continue;
    bool touchesOther = false;
    PointBox box;
    for (int k = 0; k < net->memberCount(); ++k) {
      PlacerTerminal* t = net->member(k);
      Point p = t->position();
      if (t->placeable() == item) p = target;
      else if (other != nullptr && t->placeable() == other) {
        // The occupant is priced at the item's present point, which makes the move an exchange.
        p = item->position();
        touchesOther = true;
      }
      box.add(p);
    }
    // A swap is priced in two halves. The nets joining both items are counted in one half, so the
    // other passes false to leave them out.
    if (touchesOther && !countShared) continue;
    delta += static_cast<double>(boxCost(net, box.box()) - net->cachedBoxCost()) * net->weight();
  }
  return delta;
}

std::uint32_t PlacementCost::nextStamp() const {
  // A fresh stamp makes each net unvisited at once, with no loop to clear marks. Zero is the value
  // written when the marks are reset, so it is not handed out: after a wrap the counter restarts
  // at 1.
  if (++visitStamp_ == 0) {
    // Wrapped around: no net may keep a stamp that a later delta could take for its own.
    if (model_->nets != nullptr)
      for (NetBlock& block : blocks_) {
        block.visitStamp = 0;
        block.leftOutStamp = 0;
      }
    visitStamp_ = 1;
  }
  return visitStamp_;
}

namespace {

// Nets with more points than this keep their boxes while the annealer runs; smaller ones are
// scanned as fast as the edges would be counted.
constexpr int kKeptBoxMinPoints = 8;

}  // namespace

void PlacementCost::buildNetBlocks() {
  blocks_.clear();
  overflow_.clear();
  kept_.clear();
  if (model_->nets == nullptr) return;
  // Both arrays are sized before any point is linked: neither moves afterwards.
  std::size_t overflow = 0;
  // Counts the points of the nets too large for the block's own storage. Terminals are going to
  // hold addresses into these arrays, so growing them later would leave those addresses dangling.
  for (Thing* t : *model_->nets) {
    auto* net = static_cast<PlacementNet*>(t);
    if (!net->isGlobal() && net->memberCount() > NetBlock::kInlinePoints)
      overflow += static_cast<std::size_t>(net->memberCount());
  }
  blocks_.resize(static_cast<std::size_t>(model_->nets->count()));
  kept_.resize(blocks_.size());
  // Lets code holding just a block find its net, by the block's index in the array.
  owners_.resize(blocks_.size());
  overflow_.resize(overflow);
  overflow = 0;
  int index = 0;
  for (Thing* t : *model_->nets) {
    auto* net = static_cast<PlacementNet*>(t);
    owners_[static_cast<std::size_t>(index)] = net;
    NetBlock& block = blocks_[static_cast<std::size_t>(index++)];
    net->block = &block;
    block.cachedCost = net->cachedBoxCost();
    block.weight = static_cast<std::int16_t>(net->weight());
    block.axis = static_cast<std::uint8_t>(net->axis());
    // A global net keeps its block but gets no points, and its members get no slots for it, so a
    // walk over a terminal's slots meets priced nets alone.
    if (net->isGlobal()) continue;
    block.count = net->memberCount();
    // Small nets keep their points inside the block itself; larger ones take the next free stretch
    // of the shared overflow array.
    if (block.count <= NetBlock::kInlinePoints) {
      block.points = block.inlinePoints;
    } else {
      block.points = overflow_.data() + overflow;
      overflow += static_cast<std::size_t>(block.count);
    }
    for (int k = 0; k < block.count; ++k) {
      PlacerTerminal* member = net->member(k);
      block.points[k] = member->position();
      // From here on setPoint writes to this address whenever the member moves. The slots of an
      // earlier build must be gone by now, or it would write into freed blocks too.
      member->netSlots.push_back({&block, &block.points[k]});
    }
  }
  // Each unit gets a direct pointer to its terminal's slots. This waits until each net is linked,
  // since a further push_back could move the vector's storage.
  for (int i = 0; i < model_->items.count(); ++i) {
    Placeable* item = model_->item(i);
    if (item->kind != kUnitPlaceable) continue;
    auto* unit = static_cast<PlaceableObject*>(item);
    unit->netSlots = unit->terminal != nullptr ? unit->terminal->netSlots.data() : nullptr;
    unit->netSlotCount =
        unit->terminal != nullptr ? static_cast<int>(unit->terminal->netSlots.size()) : 0;
  }
}

void PlacementCost::keepBoxes(bool keep) {
  // Kept boxes are off in reference mode, which is meant to price from the terminals. Turning them
  // on rescans the boxes of the larger nets, so a call also brings stale ones up to date.
  boxesKept_ = keep && !model_->referenceMode;
  for (NetBlock& block : blocks_) {
    block.boxKept = boxesKept_ && block.count > kKeptBoxMinPoints;
    if (block.boxKept) keepBox(&block);
  }
}

PlacementCost::KeptBox PlacementCost::scannedBox(const NetBlock* net) {
  KeptBox scanned;
  // A first pass finds the box, a second counts the points on each edge. For (1, 1), (1, 4) and
  // (3, 4) the counts are left 2, right 1, low y 1, high y 2; a corner point counts on two edges.
  scanned.box = boxOfPoints(net->points, net->count);
  if (scanned.box.empty) return scanned;
  for (int k = 0; k < net->count; ++k) {
    const Point& p = net->points[k];
    if (p.isUndefined()) continue;
    scanned.edgeCounts[0] += p.x == scanned.box.x1;
    scanned.edgeCounts[1] += p.x == scanned.box.x2;
    scanned.edgeCounts[2] += p.y == scanned.box.y1;
    scanned.edgeCounts[3] += p.y == scanned.box.y2;
  }
  return scanned;
}

void PlacementCost::keepBox(const NetBlock* net) const {
  // The block's offset in blocks_ is also its index in kept_, so `net` has to be an element of
  // that array and not a copy.
  KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  const KeptBox scanned = scannedBox(net);
  kept.box = scanned.box;
  std::copy(scanned.edgeCounts, scanned.edgeCounts + 4, kept.edgeCounts);
}

// Sets the cached cost after a move has been made. Each path gives the cost of the box over the
// defined points: from the terminals in reference mode, from the kept box where there is one, and
// otherwise by a scan of the point array.
void PlacementCost::recacheNet(PlacementNet* net) const {
  if (model_->referenceMode) {
    net->setCachedBoxCost(boxCost(net, net->fullBox()));
  } else if (net->block != nullptr && net->block->boxKept) {
    net->setCachedBoxCost(boxCost(net, updateKeptBox(net->block)));
  } else {
    net->setCachedBoxCost(boxCost(net, net->pointBox()));
  }
}

void PlacementCost::recacheUnitNets(const PlaceableObject* unit) const {
  for (int k = 0; k < unit->netSlotCount; ++k) {
    NetBlock* net = unit->netSlots[k].net;
    net->cachedCost = boxCost(net->axis, net->boxKept ? updateKeptBox(net)
                                                      : boxOfPoints(net->points, net->count));
    // The cost is held both in the block and in the net. The two must match, as different delta
    // functions read different ones; cachesAgree checks this.
    owners_[static_cast<std::size_t>(net - blocks_.data())]->storeCachedBoxCost(net->cachedCost);
  }
}

const Box& PlacementCost::updateKeptBox(const NetBlock* net) const {
  KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  // Without noted moves for this net, the box can be brought up to date by a full scan alone.
  if (!keptMovesOpen_ || kept.moveStamp != keptMoveStamp_) {
    keepBox(net);
  } else if (kept.firstMove >= 0) {
    // The first of the move's nets to be recached: the later ones find the box taken.
    if (!keptBoxFromMoves(net)) keepBox(net);
    // The moves may be applied once: a second application would take the same points off the edges
    // again. A net shared by two moved units comes here twice, and the second call returns the
    // finished box.
    kept.firstMove = -1;
  }
  return kept.box;
}

namespace {

// A moved point leaves the kept box's edges it lay on: each edge's count of points on it.
inline void leaveEdges(const Box& box, const Point& from, int count[4]) {
  // Each comparison subtracts 1 when the point was on that edge. In a box one column wide, a point
  // leaves the left and the right edge together.
  count[0] -= from.x == box.x1;
  count[1] -= from.x == box.x2;
  count[2] -= from.y == box.y1;
  count[3] -= from.y == box.y2;
}

// A moved point arrives: an edge it passes moves out to it with the point alone on it.
inline void reachEdges(Box& box, const Point& to, int count[4]) {
  // When a point passes the edge, the former edge points now lie inside, so the count restarts at
  // 1. With the left edge at 3 holding two points, an arrival at x = 1 gives edge 1 and count 1.
  if (to.x < box.x1) {
    box.x1 = to.x;
    count[0] = 1;
  } else if (to.x == box.x1) {
    ++count[0];
  }
  if (to.x > box.x2) {
    box.x2 = to.x;
    count[1] = 1;
  } else if (to.x == box.x2) {
    ++count[1];
  }
  if (to.y < box.y1) {
    box.y1 = to.y;
    count[2] = 1;
  } else if (to.y == box.y1) {
    ++count[2];
  }
  if (to.y > box.y2) {
    box.y2 = to.y;
    count[3] = 1;
  } else if (to.y == box.y2) {
    ++count[3];
  }
}

}  // namespace

void PlacementCost::beginKeptMoves() const {
  // Opens a record of the points about to move. The order is begin, note each unit while it still
  // stands at its old place, move them, recache their nets, end. With no kept boxes there is
  // nothing to record.
  if (!boxesKept_) return;
  if (++keptMoveStamp_ == 0) {
    // After a wrap an old stamp could equal a new one and make a stale chain look current.
    for (KeptBox& kept : kept_) kept.moveStamp = 0;
    keptMoveStamp_ = 1;
  }
  keptMoves_.clear();
  keptMovesOpen_ = true;
}

void PlacementCost::noteKeptMoves(const PlaceableObject* unit) const {
  if (!keptMovesOpen_) return;
  for (int k = 0; k < unit->netSlotCount; ++k) {
    const PlacerTerminal::NetSlot& slot = unit->netSlots[k];
    if (!slot.net->boxKept) continue;
    KeptBox& kept = kept_[static_cast<std::size_t>(slot.net - blocks_.data())];
    // The first point noted on a net in this move starts a new chain, so what an earlier move left
    // in firstMove is not followed.
    if (kept.moveStamp != keptMoveStamp_) {
      kept.moveStamp = keptMoveStamp_;
      kept.firstMove = -1;
    }
    // Stores the old point by value and the address where the new one will appear; noting after
    // the move would make the two equal. The chain links are indexes, which stay valid when the
    // vector grows.
    keptMoves_.push_back({*slot.point, slot.point, kept.firstMove});
    kept.firstMove = static_cast<int>(keptMoves_.size()) - 1;
  }
}

void PlacementCost::endKeptMoves() const {
  // With the record closed, a later recache scans the points again and does not look for noted
  // moves.
  keptMovesOpen_ = false;
  keptMoves_.clear();
}

// keptBoxAfter over the noted points, from where each stood to where it now is.
bool PlacementCost::keptBoxFromMoves(const NetBlock* net) const {
  // The new places are read through the stored addresses now, so the units must have moved
  // already. Box and counts are worked out in local copies, and a failed attempt leaves the kept
  // entry as it was for the caller to rescan.
  KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  Box box;
  int count[4];
  if (!keptBoxAfter(
          net,
          [&](auto visit) {
            for (int m = kept.firstMove; m >= 0; m = keptMoves_[static_cast<std::size_t>(m)].next)
              if (!visit(keptMoves_[static_cast<std::size_t>(m)].from,
                         *keptMoves_[static_cast<std::size_t>(m)].point))
                return false;
            return true;
          },
          box, count))
    return false;
  kept.box = box;
  std::copy(count, count + 4, kept.edgeCounts);
  return true;
}

bool PlacementCost::cachesAgree() const {
  // A consistency check: each non-global net is scanned afresh and compared with both cached costs
  // and, where a box is kept, with its corners and edge counts. Wrong counts matter even when the
  // box is right, as the next move relies on them.
  for (const NetBlock& block : blocks_) {
    const PlacementNet* net = owners_[static_cast<std::size_t>(&block - blocks_.data())];
    if (net->isGlobal()) continue;
    const KeptBox scanned = scannedBox(&block);
    const int cost = boxCost(block.axis, scanned.box);
    if (block.cachedCost != cost || net->cachedBoxCost() != cost) return false;
    if (!block.boxKept) continue;
    const KeptBox& kept = kept_[static_cast<std::size_t>(&block - blocks_.data())];
    if (!(kept.box == scanned.box) ||
        !std::equal(kept.edgeCounts, kept.edgeCounts + 4, scanned.edgeCounts))
      return false;
  }
  return true;
}

// Takes each moved point off the edges it lies on, then puts each where it goes: an edge
// left with no point and not reached again would need every point to find its place.
template <class EachMoved>
bool PlacementCost::keptBoxAfter(const NetBlock* net, EachMoved eachMoved, Box& box,
                                 int count[4]) const {
  const KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  box = kept.box;
  if (box.empty) return false;
  std::copy(kept.edgeCounts, kept.edgeCounts + 4, count);
  // Departures are taken before arrivals because they are compared with the old edges; an arrival
  // could shift an edge first and hide a departure from it.
  const bool defined = eachMoved([&](const Point& from, const Point&) {
    // An undefined point was not in the box or its counts, so there is nothing to take off; the
    // caller scans instead.
    if (from.isUndefined()) return false;
    leaveEdges(box, from, count);
    return true;
  });
  if (!defined) return false;
  eachMoved([&](const Point&, const Point& to) {
    reachEdges(box, to, count);
    return true;
  });
  // Take a right edge at 8 held by one point. If it moves to 10, the edge follows with count 1 and
  // the box stands. If it moves to 5, the count stays 0 and the new edge is unknown, so the answer
  // is false.
  return count[0] > 0 && count[1] > 0 && count[2] > 0 && count[3] > 0;
}

// keptBoxAfter over the cost model's own moved points, written out: the annealer's thread
// runs it at nearly every try, and the generic form costs it some instructions.
bool PlacementCost::movedKeptBox(const NetBlock* net, Box& box) const {
  const KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  box = kept.box;
  if (box.empty) return false;
  int count[4] = {kept.edgeCounts[0], kept.edgeCounts[1], kept.edgeCounts[2], kept.edgeCounts[3]};
  // The chain is walked twice, departures first. The output box may be half changed when this
  // returns false, so the caller must not use it then.
  for (int m = net->firstMoved; m >= 0; m = moved_[static_cast<std::size_t>(m)].next) {
    const Point from = *moved_[static_cast<std::size_t>(m)].point;
    if (from.isUndefined()) return false;
    leaveEdges(box, from, count);
  }
  for (int m = net->firstMoved; m >= 0; m = moved_[static_cast<std::size_t>(m)].next) {
    const Point to = moved_[static_cast<std::size_t>(m)].to;
    reachEdges(box, to, count);
  }
  return count[0] > 0 && count[1] > 0 && count[2] > 0 && count[3] > 0;
}

double PlacementCost::netDelta(NetBlock* net) const {
  Box kept;
  if (net->boxKept && movedKeptBox(net, kept))
    return netShare(net, kept);
  // The fallback writes the new points into the array, scans it and puts the old ones back. For
  // that moment the shared points are wrong, so no other thread may be reading them; the pricing
  // for other threads goes through the ahead functions.
  for (int m = net->firstMoved; m >= 0; m = moved_[static_cast<std::size_t>(m)].next) {
    MovedPoint& moved = moved_[static_cast<std::size_t>(m)];
    moved.from = *moved.point;
    *moved.point = moved.to;
  }
  const Box box = boxOfPoints(net->points, net->count);
  // The restore must cover the same chain before the function returns, since the terminals still
  // report the old points.
  for (int m = net->firstMoved; m >= 0; m = moved_[static_cast<std::size_t>(m)].next) {
    const MovedPoint& moved = moved_[static_cast<std::size_t>(m)];
    *moved.point = moved.from;
  }
  return netShare(net, box);
}

namespace {

// Calls visit (terminal) for each terminal of a cell item.
template <class Visit>
void forEachTerminal(Placeable* item, Visit visit) {
  // A unit has at most one terminal, a sized item a list. An item of another kind, or one without
  // terminals, gets no call.
  if (item->kind == kUnitPlaceable) {
    auto* unit = static_cast<PlaceableObject*>(item);
    if (unit->terminal != nullptr) visit(unit->terminal);
  } else if (item->kind == kSizedPlaceable) {
    auto* sized = static_cast<SizedPlaceable*>(item);
    if (sized->terminals != nullptr)
      for (Thing* t : *sized->terminals) visit(static_cast<PlacerTerminal*>(t));
  }
}

}  // namespace

// The nets of the group's members (each once), over their point arrays with the moved points
// in place: the group's members by the offset and, when the group is not the annealer's
// scratch group, the items marked for the swap by minus the offset. For the scratch group,
// a net that also reaches a member of the partner is left out (the partner's delta has
// counted it). The same values as rebuilding each box from every member, which the
// referenceMode does.
double PlacementCost::groupMoveDelta(PlacementGroup* group, const Point& offset,
                                     PlacementGroup* partner) const {
  if (model_->referenceMode) return plainGroupMoveDelta(group, offset, partner);
  const bool scratch = group == model_->annealData;
  const std::uint32_t stamp = nextStamp();
  moved_.clear();
  taken_.clear();
  // The partner's nets are stamped first, so the collection below can skip them. A partner
  // terminal without a defined point does not exclude its net, the same rule as in
  // plainGroupMoveDelta.
  if (scratch && partner != nullptr)
    for (int m = 0; m < partner->memberCount(); ++m)
      forEachTerminal(partner->member(m), [&](PlacerTerminal* t) {
        if (t->position().isUndefined()) return;
        for (const PlacerTerminal::NetSlot& slot : t->netSlots) slot.net->leftOutStamp = stamp;
      });
  // Each moved point; `open` takes a net not taken yet.
  auto move = [&](Placeable* item, const Point& shift, bool open) {
    forEachTerminal(item, [&](PlacerTerminal* t) {
      const Point p = t->position();
      for (const PlacerTerminal::NetSlot& slot : t->netSlots) {
        NetBlock* net = slot.net;
        if (net->leftOutStamp == stamp) continue;
        if (net->visitStamp != stamp) {
          // An item moving back matters here just on nets the group reaches; a net it has to
          // itself is not part of this delta.
          if (!open) continue;
          net->visitStamp = stamp;
          net->firstMoved = -1;
          taken_.push_back(net);
        }
        // A point not yet defined stays where it is (out of the box).
        if (p.isUndefined()) continue;
        // Each moved point is pushed in front of its net's chain, and `from` stays empty until
        // netDelta fills it.
        moved_.push_back({slot.point, p + shift, Point(), net->firstMoved});
        net->firstMoved = static_cast<int>(moved_.size()) - 1;
      }
    });
  };
  // The group goes first because it decides which nets are taken. The marked items then add their
  // points to those nets.
  for (int m = 0; m < group->memberCount(); ++m) move(group->member(m), offset, true);
  PlacementGroup* marked = model_->annealData;
  if (!scratch && marked != nullptr)
    for (int m = 0; m < marked->memberCount(); ++m)
      if (marked->member(m)->moveMark && marked->member(m)->group != group)
        move(marked->member(m), Point(0, 0) - offset, false);
  double delta = 0;
  // Pricing waits until the chains are complete; a net priced earlier could miss a second point
  // that moves on it.
  for (NetBlock* net : taken_) delta += netDelta(net);
  for (int m = 0; m < group->memberCount(); ++m) {
    Placeable* item = group->member(m);
    if (item->cellCount() == 1 && item->position().isDefined()) {
      // The span stored on the item saves the walk over its nets; a negative value means it has
      // not been set.
      const int span = item->span >= 0 ? item->span : spanOf(item);
      delta += misalignment(item->position() + offset, span) -
               misalignment(item->position(), span);
    }
  }
  return delta;
}

namespace {

// The unit's nets first, each with the other's point where it shares the net, then the
// other's own nets; the lines of all of them are fetched at once before any is priced.
// price (net, point, to, shared point or null, its to) prices one net with its moved points.
template <class Price>
double unitDeltaOver(const PlacementCost& cost, PlaceableObject* unit, PlaceableObject* other,
                     const Point& offset, Price price) {
  // Prices one unit moving by the offset, or two units changing places. With the unit at (2, 3),
  // the offset (4, 0) and the other at (6, 3), the first goes to (6, 3) and the second back to (2,
  // 3).
  const PlacerNetSlot* own = unit->netSlots;
  const PlacerNetSlot* ownEnd = own + unit->netSlotCount;
  const PlacerNetSlot* theirs = other != nullptr ? other->netSlots : nullptr;
  const PlacerNetSlot* theirsEnd = other != nullptr ? theirs + other->netSlotCount : nullptr;
  for (const PlacerNetSlot* slot = own; slot != ownEnd; ++slot) prefetchLine(slot->net);
  for (const PlacerNetSlot* slot = theirs; slot != theirsEnd; ++slot) prefetchLine(slot->net);
  const Point back = Point(0, 0) - offset;
  double delta = 0;
  // A unit's point is its position (its one terminal follows it).
  const Point ownTo = unit->position() + offset;
  for (const PlacerNetSlot* slot = own; slot != ownEnd; ++slot) {
    // A net on both units has to be priced once with both points moved. Pricing it for each unit
    // alone would describe two layouts that do not occur.
    const PlacerNetSlot* match = nullptr;
    for (const PlacerNetSlot* shared = theirs; shared != theirsEnd; ++shared)
      if (shared->net == slot->net) {
        match = shared;
        break;
      }
    delta += match != nullptr
                 ? price(slot->net, slot->point, ownTo, match->point, other->position() + back)
                 : price(slot->net, slot->point, ownTo, nullptr, Point());
  }
  if (other != nullptr) {
    const Point theirTo = other->position() + back;
    for (const PlacerNetSlot* slot = theirs; slot != theirsEnd; ++slot) {
      bool shared = false;
      // Nets shared with the first unit were priced in the loop above and are skipped here.
      for (const PlacerNetSlot* mine = own; mine != ownEnd; ++mine)
        shared = shared || mine->net == slot->net;
      if (shared) continue;
      delta += price(slot->net, slot->point, theirTo, nullptr, Point());
    }
  }
  auto misaligned = [&](Placeable* item, const Point& shift) {
    const int span = item->span >= 0 ? item->span : cost.spanOf(item);
    return misalignment(item->position() + shift, span) - misalignment(item->position(), span);
  };
  delta += misaligned(unit, offset);
  if (other != nullptr) delta += misaligned(other, back);
  return delta;
}

}  // namespace

// As movedKeptBox and netDelta take a unit move's one or two points, in the same order, but
// with the moved points in registers: nearly every try prices its nets here.
inline bool PlacementCost::unitKeptBox(const NetBlock* net, const Point* point, const Point& to,
                                       const Point* shared, const Point& sharedTo,
                                       Box& box) const {
  if (!net->boxKept) return false;
  const KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  box = kept.box;
  const Point from = *point;
  // Without a shared point the unit's own point stands in, so one condition covers both cases.
  const Point sharedFrom = shared != nullptr ? *shared : from;
  if (box.empty || from.isUndefined() || sharedFrom.isUndefined()) return false;
  int count[4] = {kept.edgeCounts[0], kept.edgeCounts[1], kept.edgeCounts[2],
                  kept.edgeCounts[3]};
  // Both points leave before either arrives. The zero test at the end then shows whether an edge
  // has lost its last point.
  if (shared != nullptr) leaveEdges(box, sharedFrom, count);
  leaveEdges(box, from, count);
  if (shared != nullptr) reachEdges(box, sharedTo, count);
  reachEdges(box, to, count);
  return count[0] > 0 && count[1] > 0 && count[2] > 0 && count[3] > 0;
}

inline Box PlacementCost::unitMovedBox(const NetBlock* net, const Point* point, const Point& to,
                                       const Point* shared, const Point& sharedTo,
                                       bool& keptGave) const {
  Box kept;
  keptGave = unitKeptBox(net, point, to, shared, sharedTo, kept);
  if (keptGave) return kept;
  PointBox box;
  const Point* end = net->points + net->count;
  // The moved points are recognised by their address in the array and not by their value, as two
  // members may stand on the same cell. Nothing is written, which lets the ahead pricing use this
  // on shared arrays.
  for (const Point* at = net->points; at != end; ++at)
    box.add(at == point ? to : (at == shared ? sharedTo : *at));
  return box.box();
}

double PlacementCost::unitMoveDelta(PlaceableObject* unit, PlaceableObject* other,
                                    const Point& offset) const {
  return unitDeltaOver(*this, unit, other, offset,
                       [&](NetBlock* net, Point* point, const Point& to, Point* shared,
                           const Point& sharedTo) {
                         Box box;
                         if (!unitKeptBox(net, point, to, shared, sharedTo, box)) {
                           // Moved in place (as the list of moved points would be), the
                           // scan takes every point alike.
                           const Point from = *point;
                           // Both old points are saved before either is overwritten and put back
                           // right after the scan, so the arrays change for the length of one
                           // net's pricing.
                           const Point sharedFrom = shared != nullptr ? *shared : Point();
                           if (shared != nullptr) *shared = sharedTo;
                           *point = to;
                           box = boxOfPoints(net->points, net->count);
                           if (shared != nullptr) *shared = sharedFrom;
                           *point = from;
                         }
                         return netShare(net, box);
                       });
}

// The item's nets over their point arrays with the item at the slot and the slot's occupant,
// if any, where the item is now.
double PlacementCost::ioMoveDelta(IoPosition* item, int slot, bool countShared) const {
  // The plain form also serves an IO item without a terminal, since there are then no slots to
  // walk.
  if (model_->referenceMode || item->terminal == nullptr)
    return plainIoMoveDelta(item, slot, countShared);
  const ShortPoint& sp = model_->slotPoints[slot];
  const Point target(sp.x, sp.y);
  const IoPosition* other = model_->ioSlots[slot];
  if (other == item) other = nullptr;
  moved_.clear();
  double delta = 0;
  for (const PlacerTerminal::NetSlot& own : item->terminal->netSlots) {
    NetBlock* net = own.net;
    moved_.clear();
    // This entry ends its chain with -1; an occupant on the same net is pushed next and links to
    // index 0. The chain thus starts at the last entry pushed.
    moved_.push_back({own.point, target, Point(), -1});
    bool touchesOther = false;
    if (other != nullptr && other->terminal != nullptr)
      for (const PlacerTerminal::NetSlot& theirs : other->terminal->netSlots)
        if (theirs.net == net) {
          moved_.push_back({theirs.point, item->position(), Point(), 0});
          touchesOther = true;
        }
    // Leaves the net to the other half of the swap, which counts it with both items moved.
    if (touchesOther && !countShared) continue;
    net->firstMoved = static_cast<int>(moved_.size()) - 1;
    delta += netDelta(net);
  }
  return delta;
}

// ---- pricing on other threads ----------------------------------------------------------------

double PlacementCost::aheadNetDelta(AheadScratch& scratch, const NetBlock* net,
                                    int first) const {
  // Does what netDelta does with the chains in the caller's scratch, so shared data is read and
  // not changed. Each thread needs a scratch of its own.
  const auto& moved = scratch.moved;
  Box kept;
  int counts[4];
  if (net->boxKept && keptBoxAfter(
                          net,
                          [&](auto visit) {
                            for (int m = first; m >= 0; m = moved[static_cast<std::size_t>(m)].next)
                              if (!visit(*moved[static_cast<std::size_t>(m)].point,
                                         moved[static_cast<std::size_t>(m)].to))
                                return false;
                            return true;
                          },
                          kept, counts)) {
    const double price = netShare(net, kept);
    // Notes the net with the price that rested on its kept box; the nets that had a kept box but
    // needed a scan go to `scanned` instead.
    scratch.keptPrices.push_back({net, price});
    return price;
  }
  if (net->boxKept) scratch.scanned.push_back(net);
  PointBox box;
  for (int k = 0; k < net->count; ++k) {
    const Point* at = net->points + k;
    Point p = *at;
    // Looks for the array point's address in the chain and takes the new place from there, in
    // place of the temporary writes of netDelta.
    for (int m = first; m >= 0; m = moved[static_cast<std::size_t>(m)].next)
      if (moved[static_cast<std::size_t>(m)].point == at) {
        p = moved[static_cast<std::size_t>(m)].to;
        break;
      }
    box.add(p);
  }
  return netShare(net, box.box());
}

// Gives the price of a group and the items it displaces in two rounds: the group's nets with both
// sides moved, then the displaced items' remaining nets. Each net is counted in one round only.
double PlacementCost::aheadGroupMoveDelta(AheadScratch& scratch, const PlacementGroup* group,
                                          const Point& offset, Placeable* const* displaced,
                                          int displacedCount) const {
  // Searches the list of taken nets. The stamps that groupMoveDelta uses lie in the shared blocks,
  // and writing them would disturb other threads.
  auto find = [&](const NetBlock* net) -> AheadScratch::Taken* {
    for (AheadScratch::Taken& t : scratch.taken)
      if (t.net == net) return &t;
    return nullptr;
  };
  // Each moved point, as groupMoveDelta's; `open` takes a net not taken yet.
  auto move = [&](Placeable* item, const Point& shift, bool open) {
    forEachTerminal(item, [&](PlacerTerminal* t) {
      const Point p = t->position();
      for (const PlacerTerminal::NetSlot& slot : t->netSlots) {
        AheadScratch::Taken* taken = find(slot.net);
        if (taken == nullptr) {
          if (!open) continue;
          scratch.taken.push_back({slot.net, -1, false});
          // The pointer into `taken` is good until the next push_back. It is used before the loop
          // goes on and looked up again for the next slot.
          taken = &scratch.taken.back();
        } else if (taken->leftOut) {
          continue;
        }
        // The net has been taken by now, so it is priced even if this point stays out of the box.
        if (p.isUndefined()) continue;
        scratch.moved.push_back({slot.point, p + shift, taken->firstMoved});
        taken->firstMoved = static_cast<int>(scratch.moved.size()) - 1;
      }
    });
  };
  auto misaligned = [&](const Placeable* item, const Point& shift) {
    // Items of several cells and items without a point carry no alignment charge.
    if (item->cellCount() != 1 || !item->position().isDefined()) return 0;
    const int span = item->span >= 0 ? item->span : spanOf(const_cast<Placeable*>(item));
    return misalignment(item->position() + shift, span) - misalignment(item->position(), span);
  };
  auto priced = [&] {
    double delta = 0;
    for (const AheadScratch::Taken& t : scratch.taken)
      if (!t.leftOut) delta += aheadNetDelta(scratch, t.net, t.firstMoved);
    return delta;
  };
  // The group with the displaced items moving back on the nets it reaches.
  scratch.moved.clear();
  scratch.taken.clear();
  for (int m = 0; m < group->memberCount(); ++m) move(group->member(m), offset, true);
  const Point back = Point(0, 0) - offset;
  for (int d = 0; d < displacedCount; ++d) move(displaced[d], back, false);
  // The price is drawn before the second round clears the lists.
  double delta = priced();
  for (int m = 0; m < group->memberCount(); ++m) delta += misaligned(group->member(m), offset);
  if (displacedCount == 0) return delta;
  // The displaced items on their other nets: those reaching a placed point of the group are
  // counted above.
  scratch.moved.clear();
  // The lists are emptied, then the nets the group reaches are entered as left out. Without these
  // entries a net between the group and a displaced item would be counted in both rounds.
  scratch.taken.clear();
  for (int m = 0; m < group->memberCount(); ++m)
    forEachTerminal(group->member(m), [&](PlacerTerminal* t) {
      if (t->position().isUndefined()) return;
      for (const PlacerTerminal::NetSlot& slot : t->netSlots)
        if (find(slot.net) == nullptr) scratch.taken.push_back({slot.net, -1, true});
    });
  for (int d = 0; d < displacedCount; ++d) move(displaced[d], back, true);
  delta += priced();
  for (int d = 0; d < displacedCount; ++d) delta += misaligned(displaced[d], back);
  return delta;
}

// unitMoveDelta, reading only.
double PlacementCost::aheadUnitMoveDelta(AheadScratch& scratch, const PlaceableObject* unit,
                                         const PlaceableObject* other, const Point& offset) const {
  // The casts let this share the walk of unitMoveDelta. They hold because the walk reads the units
  // and the pricing step given here reads the points without writing.
  return unitDeltaOver(
      *this, const_cast<PlaceableObject*>(unit), const_cast<PlaceableObject*>(other), offset,
      [&](NetBlock* net, const Point* point, const Point& to, const Point* shared,
          const Point& sharedTo) {
        bool kept;
        const Box box = unitMovedBox(net, point, to, shared, sharedTo, kept);
        const double price = netShare(net, box);
        // Records whether the price came from the kept box or, for a net that has one, from a
        // scan, as aheadNetDelta does.
        if (kept) scratch.keptPrices.push_back({net, price});
        else if (net->boxKept) scratch.scanned.push_back(net);
        return price;
      });
}

double PlacementCost::aheadNetPrice(AheadScratch& scratch, const NetBlock* net,
                                    const PlaceableObject* const* units, const Point* shifts,
                                    int count) const {
  // Prices a single net with several units moved, each by its own shift. Units that are not on the
  // net, or have no point, add nothing to the chain; with an empty chain the net is priced where
  // it stands.
  scratch.moved.clear();
  int first = -1;
  for (int u = 0; u < count; ++u) {
    const Point p = units[u]->position();
    if (p.isUndefined()) continue;
    for (int k = 0; k < units[u]->netSlotCount; ++k)
      if (units[u]->netSlots[k].net == net) {
        scratch.moved.push_back({units[u]->netSlots[k].point, p + shifts[u], first});
        first = static_cast<int>(scratch.moved.size()) - 1;
      }
  }
  return aheadNetDelta(scratch, net, first);
}

double PlacementCost::aheadIoPart(AheadScratch& scratch, const IoPosition* item, int slot,
                                  bool countShared) const {
  if (item->terminal == nullptr)
    return plainIoMoveDelta(const_cast<IoPosition*>(item), slot, countShared);
  const ShortPoint& sp = model_->slotPoints[slot];
  const Point target(sp.x, sp.y);
  const IoPosition* other = model_->ioSlots[slot];
  if (other == item) other = nullptr;
  double delta = 0;
  for (const PlacerTerminal::NetSlot& own : item->terminal->netSlots) {
    // The list is rebuilt for each net, so it holds the item's point and at most the occupant's;
    // index 0 is therefore the right link for the second entry.
    scratch.moved.clear();
    scratch.moved.push_back({own.point, target, -1});
    bool touchesOther = false;
    if (other != nullptr && other->terminal != nullptr)
      for (const PlacerTerminal::NetSlot& theirs : other->terminal->netSlots)
        if (theirs.net == own.net) {
          scratch.moved.push_back({theirs.point, item->position(), 0});
          touchesOther = true;
        }
    if (touchesOther && !countShared) continue;
    delta += aheadNetDelta(scratch, own.net, static_cast<int>(scratch.moved.size()) - 1);
  }
  return delta;
}

double PlacementCost::aheadIoMoveDelta(AheadScratch& scratch, const IoPosition* item,
                                       int slot) const {
  // The first half moves the item and counts the shared nets. The second moves the occupant to the
  // item's slot without them, so a net joining the two is charged once.
  double delta = aheadIoPart(scratch, item, slot, true);
  if (const IoPosition* occupant = model_->ioSlots[slot])
    delta += aheadIoPart(scratch, occupant, item->slot, false);
  return delta;
}

bool PlacementCost::insideKeptBox(const NetBlock* net, const Point& p) const {
  if (!net->boxKept) return false;
  const Box& box = kept_[static_cast<std::size_t>(net - blocks_.data())].box;
  // The comparisons are strict: a point on an edge is not inside, because its leaving would change
  // that edge's count.
  return !box.empty && p.isDefined() && p.x > box.x1 && p.x < box.x2 && p.y > box.y1 &&
         p.y < box.y2;
}

int PlacementCost::keptEdgesOf(const NetBlock* net, const Point& p, int counts[4]) const {
  if (!net->boxKept) return -1;
  const KeptBox& kept = kept_[static_cast<std::size_t>(net - blocks_.data())];
  const Box& box = kept.box;
  // Gives -1 when no answer can be drawn from the kept box, which is different from 0, a point
  // strictly inside. The counts are written just when the result is not -1.
  if (box.empty || p.isUndefined() || p.x < box.x1 || p.x > box.x2 || p.y < box.y1 ||
      p.y > box.y2)
    return -1;
  std::copy(kept.edgeCounts, kept.edgeCounts + 4, counts);
  // One bit for each edge: 1 low x, 2 high x, 4 low y, 8 high y. In the box (2, 2, 6, 5) the point
  // (2, 5) gives 1 + 8 = 9.
  return (p.x == box.x1 ? 1 : 0) | (p.x == box.x2 ? 2 : 0) | (p.y == box.y1 ? 4 : 0) |
         (p.y == box.y2 ? 8 : 0);
}

bool PlacementCost::keptBoxStays(const NetBlock* net, const Point& from, const Point& to) const {
  // A point going from strictly inside to strictly inside changes no corner and no edge count. The
  // answer holds for this one point; others moving on the net need their own test.
  return insideKeptBox(net, from) && insideKeptBox(net, to);
}

bool PlacementCost::movesInsideKeptBox(const NetBlock* net, const Point& from,
                                       const Point& to) const {
  // An unchanged box gives a price of exactly 0 only if the cached cost was taken from that box,
  // so this is checked as well.
  return keptBoxStays(net, from, to) &&
         net->cachedCost ==
             boxCost(net->axis, kept_[static_cast<std::size_t>(net - blocks_.data())].box);
}

// ---- statistics ---------------------------------------------------------------------------

void PlacementCost::startStatistics() {
  // The present cost is the first sample, so the mean and the extremes are defined before any move
  // is recorded.
  samples_ = 1;
  // The full cost is computed at the first start alone; later starts go on from the running value.
  // The caches are filled at that time too, since the deltas to be recorded are measured from
  // them.
  if (++starts_ == 1) {
    cacheNetCosts();
    current_ = fullCost();
  }
  sum_ = minimum_ = maximum_ = current_;
  sumSquares_ = current_ * current_;
  maxStep_ = 0;
}

void PlacementCost::record(double delta) {
  // The cost is carried forward by the accepted delta and not recomputed, so a change that is not
  // recorded here puts the later samples off.
  current_ += delta;
  ++samples_;
  if (current_ < minimum_) minimum_ = current_;
  else if (current_ > maximum_) maximum_ = current_;
  if (std::fabs(delta) > maxStep_) maxStep_ = std::fabs(delta);
  sum_ += current_;
  sumSquares_ += current_ * current_;
}

bool PlacementCost::isFrozen() const {
  // True when the whole range was covered by one step. Costs of 100, 104, 100 have a range of 4
  // and a largest step of 4, so the test holds; 100, 104, 108 have a range of 8 and it fails. With
  // no move recorded both are 0 and it also holds.
  return std::fabs((maximum_ - minimum_) - maxStep_) < 0.0001;
}

double PlacementCost::mean() const { return samples_ < 1 ? 0 : sum_ / samples_; }

double PlacementCost::deviation() const {
  if (samples_ < 1) return 0;
  const double m = mean();
  // The mean of the squares less the square of the mean: samples 2 and 4 give 10 - 9 = 1. Rounding
  // can take nearly equal samples slightly below zero, and the test below keeps that out of the
  // square root.
  const double v = sumSquares_ / samples_ - m * m;
  return v > 0 ? std::sqrt(v) : 0;
}

}  // namespace tw
