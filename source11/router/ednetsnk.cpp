// One connection's ends in the owning layout's device, its route-order key, its route
// state and its texts.

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "design/block.h"
#include "design/ensmngr.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "device/aobject.h"
#include "device/phcoord.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "router/ednet.h"
#include "router/laysinks.h"

namespace tw {

namespace {

// The source endpoint that really drives the signal: down through instance connections to
// the pin or port inside.
const NetSource* innermostSource(const NetSource* endpoint) {
  // Each step takes the net on the inner side of the connection's port and asks for that net's
  // source. Only the netlist is followed, so placement plays no part. A connection without a port,
  // a port without a net or a net without a source ends the walk with null.
  while (endpoint != nullptr && endpoint->kind() == kConnectionEndpoint) {
    Port* port = endpoint->connection()->port();
    Net* inner = port != nullptr ? port->net() : nullptr;
    endpoint = inner != nullptr ? inner->source() : nullptr;
  }
  return endpoint;
}

// Walks back from a pin along its route towards the source, calling `visit` on every input
// passed (the pin first). True when the source is reached; false at an undriven input, at
// a driver that is not a routing multiplexer, or on a loop.
template <class Visit>
bool walkBack(PhInput* pin, const PhOutput* source, Visit visit) {
  std::unordered_set<const PhInput*> seen;
  // An input is entered only if it was not seen before, so a closed chain of multiplexers ends the
  // loop with false instead of running forever.
  for (PhInput* in = pin; in != nullptr && seen.insert(in).second;) {
    // The visit comes before the driver is looked at, so the callback also receives an input that
    // turns out to be undriven.
    visit(in);
    PhOutput* driver = in->driver();
    if (driver == nullptr) return false;
    if (driver == source) return true;
    PhConn* owner = driver->owner();
    // A driver that is neither the wanted source nor a multiplexer output is some other site's
    // output: the route exists but belongs to a different source.
    if (!owner->isOnMux()) return false;
    in = nullptr;
    if (!owner->throughInputCreate(in, driver)) return false;
  }
  return false;
}

PhObject* siteOf(PhConn* object) { return object != nullptr ? object->asObject() : nullptr; }

// The text of an end that has no physical pin.
String unplacedEndText(const NetSource* endpoint) {
  if (endpoint != nullptr && endpoint->kind() == kPortEndpoint) return String("PORT");
  if (endpoint != nullptr && endpoint->kind() == kPinEndpoint) return endpoint->sobject()->describe();
  // Reached for a null endpoint and for an instance connection.
  return String("UNPLACED");
}

}  // namespace

bool isPhaseSensitive(const Net* net, const NetSource* source, const NetSink* sink) {
  if (source == nullptr || sink == nullptr) return false;
  SObject* s = source->sobject();
  SObject* t = sink->sobject();
  if (s == nullptr || t == nullptr) return false;
  if (s->isSFu()) {
    // A unit's combinational output may be inverted freely unless it is shared.
    bool shared = static_cast<SFu*>(s)->isRegisterOnOutput() ||
                  (net != nullptr && (net->sinkCount() > 1 || net->countPinSinks() > 1));
    // A unit whose output is not registered and has a single load is never phase sensitive,
    // whatever the sink is.
    if (!shared) return false;
  } else if (!s->isSIob() && !s->isGlobalBlock()) {
    return false;
  }
  const int p = sink->pin();
  if (t->isSFu()) {
    // On a unit, just the single-pin clock and clear loads count; data inputs and multi-pin sinks
    // do not.
    if (sink->isMultiPin() || (p != SFu::CLK && p != SFu::CLR)) return false;
    if (!s->isGlobalBlock()) return true;
    GlobalSignal signal = static_cast<GlobalBlock*>(s)->signal();
    // From a global block, GLOBAL_ONE counts on both clock and clear, GLOBAL_ZERO on the clock
    // alone, and a register-access line on both. Any other global signal answers false.
    return signal == GlobalSignal::GLOBAL_ONE ||
           (signal == GlobalSignal::GLOBAL_ZERO && p == SFu::CLK) || signal.isRegisterAccess();
  }
  if (t->isSIob()) return p == 1 || p == 2;   // DTOPADA, DFORPADB
  return t->isGlobalBlock();
}

// ---- RouteSink ---------------------------------------------------------------------------------

RouteSink::RouteSink(Layout* layout, Net* net, NetSource* source, NetSink* sink, int sourceNode,
                     int sinkNode)
    : layout_(layout), net_(net), source_(source), sink_(sink), sourceNode_(sourceNode),
      sinkNode_(sinkNode) {
  // The check needs the pin that drives the signal, which may lie inside nested instances, while
  // source_ keeps the endpoint as given. If either end is not a pin, needsPhaseCheck_ keeps its
  // initial value.
  const NetSource* driver = innermostSource(source);
  if (driver != nullptr && driver->kind() == kPinEndpoint && sink != nullptr &&
      sink->kind() == kPinEndpoint)
    needsPhaseCheck_ = isPhaseSensitive(net, driver, sink);
}

RouteSink::~RouteSink() {
  layout_ = nullptr;
  net_ = nullptr;
  source_ = nullptr;
  sink_ = nullptr;
  routeOrder_ = -1;
}

bool RouteSink::isRouteAtTop() const { return net_ != nullptr && net_->isRouteAtTop(); }

// Finds the layout that holds a node's objects and where that layout lies within layout_. Node 0,
// a layout without an ensemble and a node without an instance all mean layout_ itself at offset
// (0, 0).
bool RouteSink::resolveNode(int node, Layout*& layout, Point& offset) const {
  layout = layout_;
  offset = Point(0, 0);
  EnsembleManager* index = layout_->ensemble();
  if (node == 0 || index == nullptr) return true;
  EnsembleCursor cursor(*index, node);
  InstanceRef* ref = cursor.instanceRef();
  if (ref == nullptr) return true;
  layout = ref->layout();
  if (layout == nullptr) return false;
  // Positions are relative to the parent, so they are summed up to the root: an instance at (4, 2)
  // inside one at (10, 20) gives (14, 22). One unplaced ancestor makes the whole position unknown.
  for (; ref != nullptr; ref = cursor.toParent()) {
    if (!ref->isPlaced()) return false;
    offset = offset + ref->position();
  }
  return true;
}

namespace {

// Inside a routing action of the layout (an open RouteEndsScope), placement and binding hold
// still: the end found first is kept under the scope's serial for the rest of it.
template <class End, class Find>
End* endKeptForAction(Layout* layout, uint64_t& serial, End*& kept, Find find) {
  const uint64_t now = routeEndsScopeSerial(layout);
  // Serial 0 means that no scope is open, and then the end is searched for on every call. Within a
  // scope a null result is kept too, so placing an object in mid-scope would not be noticed.
  if (now != 0 && now == serial) return kept;
  kept = find();
  serial = now;
  return kept;
}

}  // namespace

PhOutput* RouteSink::physicalSource() const {
  return endKeptForAction(layout_, sourceSerial_, keptSource_, [this] { return findPhysicalSource(); });
}

PhInput* RouteSink::physicalSink() const {
  return endKeptForAction(layout_, sinkSerial_, keptSink_, [this] { return findPhysicalSink(); });
}

PhOutput* RouteSink::findPhysicalSource() const {
  Layout* at = nullptr;
  Point offset;
  if (source_ == nullptr || !resolveNode(sourceNode_, at, offset)) return nullptr;
  PhOutput* output = nullptr;
  // The walk down adds further instance positions to the offset, which already holds the position
  // of the source's node.
  return endpointPhysicalOutput(layout_, source_, at, offset, output) ? output : nullptr;
}

PhInput* RouteSink::findPhysicalSink() const {
  Layout* at = nullptr;
  Point offset;
  if (sink_ == nullptr || sink_->kind() != kPinEndpoint) return nullptr;
  if (!resolveNode(sinkNode_, at, offset)) return nullptr;
  PhObject* site = nullptr;
  if (!at->findPlacement(sink_->sobject(), site)) return nullptr;
  const PhCoord& coord = *site->constCoord();
  AObject* tile = layout_->topTileObject();
  if (!coord.isGlobal()) {
    bool ok = false;
    CoordPtr moved = coord.translated(offset, false, ok);
    if (!ok) return nullptr;
    NetSinkPinIterator pins(sink_);
    // For a multi-pin sink this is the first pin only; RouteSinkIterator supplies the others from
    // the same owner.
    return tile->siteCreate(*moved)->inputAt(pins.first());
  }
  // A load of a global line is reached by driving the line: through the IOB at the device
  // pin that feeds it.
  SpecialPin pin;
  if (!coord.globalSignal().toSpecialPin(pin)) return nullptr;
  IobCoord feeder(pin.dieSide(), pin.diePosition());
  PhOutput* source = physicalSource();
  // The source already sits at the IOB that feeds the line, so there is nothing to route and the
  // sink is null.
  if (source != nullptr && source->owner()->constCoord()->equals(feeder)) return nullptr;
  return tile->siteCreate(feeder)->inputAt(2);
}

void RouteSink::updateRouteOrder() { computeRouteOrder(physicalSource(), physicalSink()); }

// Combines net weight, distance and position into one number; -1 means that an end is missing. For
// example, from (2, 3) to (10, 5) at weight 10: dx = 8 and dy = 2 give w = 12*2 + 8*8 = 88, c = 2
// + 3 = 5, and the order is 90*88 + 5 = 7925.
void RouteSink::computeRouteOrder(PhOutput* source, PhInput* sink) {
  routeOrder_ = -1;
  if (source == nullptr || sink == nullptr) return;
  int w = 10;
  int c = 0;
  const PhCoord& from = *source->owner()->constCoord();
  // A global source has no grid point, so its connections keep the fixed w = 10 and c = 0.
  if (!from.isGlobal()) {
    Point a = from.gridPoint();
    Point b = sink->owner()->constCoord()->gridPoint();
    int dx = std::abs(a.x - b.x);
    int dy = std::abs(a.y - b.y);
    c = std::min(a.x, b.x) + std::min(a.y, b.y);
    w = dx + dy == 0 ? 40 : 12 * std::min(dx, dy) + 8 * std::max(dx, dy);
  }
  // The cap at 99 keeps 100 - p at 1 or more.
  int p = std::min(net_ != nullptr ? net_->weight() : 10, 99);
  // Above weight 60 distance no longer counts: weight 80 gives 20. Below weight 10 the key is
  // close to 200000, again without distance. In between, distance scales the key.
  int key = p > 60 ? 100 - p : p < 10 ? 200000 - p : (100 - p) * w;
  routeOrder_ = key + c;
}

bool RouteSink::isRouted() const {
  PhOutput* source = physicalSource();
  if (source == nullptr) return false;
  RouteSinkIterator pins(this);
  // Every pin of a multi-pin sink must lead back to the source. With a source but no physical sink
  // the loop does not run and the answer is true.
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next())
    if (!walkBack(pin, source, [](PhInput*) {})) return false;
  return true;
}

bool RouteSink::routeEnds(PhOutput*& source, PhInput*& d1, PhInput*& d2, PhInput*& d3) const {
  source = physicalSource();
  d1 = d2 = d3 = nullptr;
  bool ok = source != nullptr;
  RouteSinkIterator pins(this);
  int k = 0;
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next(), ++k) {
    (k == 0 ? d1 : k == 1 ? d2 : d3) = pin;
    // After a first failure the walks are skipped, but the loop goes on so that the remaining pins
    // are still handed out.
    ok = ok && walkBack(pin, source, [](PhInput*) {});
  }
  return ok;
}

bool RouteSink::isGlobalNet() const { return isGlobalNetTerminal(source_); }

bool RouteSink::hasRoutedSegment() const {
  // A partial route answers false even if it has untagged inputs. Tagged inputs are the ones that
  // HighTile::disconnectDriver refuses to detach, so true means that part of the route can be
  // removed.
  if (!isRouted()) return false;
  PhOutput* source = physicalSource();
  bool untagged = false;
  RouteSinkIterator pins(this);
  for (PhInput* pin = pins.first(); pin != nullptr && !untagged; pin = pins.next())
    walkBack(pin, source, [&](PhInput* in) { untagged = untagged || !in->hasTag(); });
  return untagged;
}

void RouteSink::markPath() const {
  PhOutput* source = physicalSource();
  if (source == nullptr) return;
  RouteSinkIterator pins(this);
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
    walkBack(pin, source, [&](PhInput* in) {
      // walkBack also visits the undriven input at which an incomplete route stops; it carries no
      // connection to mark.
      if (!in->isDriven()) return;
      if (selected_)
        in->select();
      else
        in->deselect();
    });
  }
}

String RouteSink::netPathName() const {
  String path;
  if (EnsembleManager* index = layout_->ensemble(); index != nullptr && sourceNode_ != 0) {
    EnsembleCursor cursor(*index, sourceNode_);
    // Innermost first: each instance as the walk up to the root meets it.
    for (InstanceRef* ref = cursor.instanceRef(); ref != nullptr; ref = cursor.toParent())
      path = String::format("%s%s\\", path.c_str(), ref->instanceName().c_str());
  }
  // With the source in instance B inside instance A, net N reads B\A\N. A source in the layout
  // itself gives the bare net name.
  return String::format("%s%s", path.c_str(), net_ != nullptr ? net_->name().c_str() : "");
}

String RouteSink::sourceText() const {
  String text("??");
  if (PhOutput* source = physicalSource()) {
    SObject* object = nullptr;
    PhObject* site = siteOf(source->owner());
    // The question marks stay when the physical output exists but no design object is mapped to
    // its site.
    if (site != nullptr && site->mappedObject(object)) text = object->describe();
  } else {
    text = unplacedEndText(source_);
  }
  return text;
}

String RouteSink::sinkText() const {
  String text("??");
  if (PhInput* input = physicalSink()) {
    SObject* object = nullptr;
    PhConn* owner = input->owner();
    PhObject* site = siteOf(owner);
    if (site != nullptr && site->mappedObject(object)) {
      // The pin name is added only where the object has more than one input and the description
      // alone would be ambiguous.
      if (object->inputCount() == 1) {
        text = object->describe();
      } else {
        String pin;
        owner->inputNameOf(pin, input);
        text = String::format("%s [%s]", object->describe().c_str(), pin.c_str());
      }
    } else if (owner->isOnIob()) {
      owner->inputNameOf(text, input);
    }
  } else {
    text = unplacedEndText(sink_);
  }
  return text;
}

String RouteSink::describe() const {
  return String::format("%s: %s->%s", netPathName().c_str(), sourceText().c_str(),
                        sinkText().c_str());
}

// ---- RouteSinkIterator -------------------------------------------------------------------------

RouteSinkIterator::RouteSinkIterator(const RouteSink* sink)
    : sink_(sink), pins_(sink->sinkEndpoint()),
      multiPin_(sink->sinkEndpoint() != nullptr && sink->sinkEndpoint()->isMultiPin()) {}

// Must be called before next(), because it sets the owner from which next() takes the further
// pins. Without a physical sink the owner is null and the iteration is empty.
PhInput* RouteSinkIterator::first() {
  PhInput* input = sink_->physicalSink();
  if (multiPin_) {
    pin_ = pins_.first();
    owner_ = input != nullptr ? input->owner() : nullptr;
  }
  return input;
}

PhInput* RouteSinkIterator::next() {
  if (!multiPin_ || owner_ == nullptr) return nullptr;
  pin_ = pins_.next();
  // The pin iterator has run past its last pin when the value it returns is not one of the sink's
  // pins.
  if (!pins_.contains(pin_)) return nullptr;
  return owner_->inputAt(pin_);
}

}  // namespace tw
