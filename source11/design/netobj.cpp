/*
 * Keeps a net's endpoint records: which port, instance connection or object pin drives it and
 * which ones it feeds. The set and add methods build endpoints on the net's side only; they do not
 * point the attached object back at the net. Taking endpoints off has two forms: replaceSource and
 * detachAll also ask the object to let go through disconnect, while clearSource and the remove
 * methods leave the object's own reference alone. The net owns its endpoints. Once a net has
 * enough sinks, a SinkIndex over the list nodes must follow every change of the sink list.
 */
#include "design/netobj.h"

#include <algorithm>
#include <unordered_map>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/sobject.h"
#include "design/sprim.h"
#include "foundation/util.h"

namespace tw {

namespace {

// A net indexes its sinks by object from this many sinks on; below it a walk is cheaper.
constexpr int kSinkIndexThreshold = 16;

// Pins from 3 up on a function unit, and all pins of other objects, fail this test and get single
// sinks from addSinkPin.
bool isMultiPinCandidate(const SObject* object, int pin) {
  return object->isSFu() && pin >= 0 && pin < 3;
}

// Mask 6 (pins 1 and 2) gives 1. A mask without any of the bits 0..2 gives 3, one past the last
// pin.
int lowestPin(int mask) {
  for (int pin = 0; pin < 3; ++pin)
    if (mask & (1 << pin)) return pin;
  return 3;
}

}  // namespace

// ---- endpoints -----------------------------------------------------------------------------

NetSource::NetSource(Thing* object, int kind, int pin, bool multiPin)
    : object_(object),
      pin_(static_cast<std::uint8_t>(pin)),
      kind_(static_cast<std::uint8_t>(kind)),
      multiPin_(multiPin ? 1 : 0) {}

NetSource::NetSource(Port* port) : NetSource(port, kPortEndpoint, 0, false) {}
NetSource::NetSource(InstanceConnection* connection)
    : NetSource(connection, kConnectionEndpoint, 0, false) {}
NetSource::NetSource(SObject* object, int pin) : NetSource(object, kPinEndpoint, pin, false) {}

// For a multi-pin sink pin_ holds a mask from the start: pin 2 is stored as 4, where a single sink
// stores 2.
NetSink::NetSink(SObject* object, int pin, bool multiPin)
    : NetSource(object, kPinEndpoint, multiPin ? (1 << pin) : pin, multiPin) {
  if (multiPin) TW_CHECK(pin >= 0 && pin < 3);
}

// The kind is the only record of what object_ really is, so port, connection and sobject test it
// before the downcast and answer null for another kind.
Port* NetSource::port() const {
  return kind_ == kPortEndpoint ? static_cast<Port*>(object_) : nullptr;
}

InstanceConnection* NetSource::connection() const {
  return kind_ == kConnectionEndpoint ? static_cast<InstanceConnection*>(object_) : nullptr;
}

SObject* NetSource::sobject() const {
  return kind_ == kPinEndpoint ? static_cast<SObject*>(object_) : nullptr;
}

Primitive* NetSource::primitive() const {
  SObject* object = sobject();
  return object != nullptr && object->isPrimitive() ? static_cast<Primitive*>(object) : nullptr;
}

// The multi-pin flag must match too, because pin_ reads differently with it: 2 is pin 2 of a
// single sink, but the mask of pin 1 on a multi-pin one.
bool NetSource::sameEndpoint(const NetSource& other) const {
  return object_ == other.object_ && kind_ == other.kind_ && pin_ == other.pin_ &&
         multiPin_ == other.multiPin_;
}

namespace {

// Ports and connections hold one net each; it is cleared only when it is this net.
bool disconnectTerminal(const NetSource& end, Net* net) {
  // A true answer means that the end is a port or connection and needs no pin handling, even when
  // it holds a different net and nothing was cleared.
  if (Port* port = end.port()) {
    if (port->net() == net) port->setNet(nullptr);
    return true;
  }
  if (InstanceConnection* connection = end.connection()) {
    if (connection->net() == net) connection->clearNet();
    return true;
  }
  return false;
}

}  // namespace

void NetSource::disconnect(Net* net) {
  if (disconnectTerminal(*this, net)) return;
  if (kind_ != kPinEndpoint) fatalError("netobj", 49);
  sobject()->clearOutputNet(net, pin_);
}

void NetSink::disconnect(Net* net) {
  if (disconnectTerminal(*this, net)) return;
  if (kind_ != kPinEndpoint) fatalError("netobj", 87);
  if (!isMultiPin()) {
    sobject()->clearInputNet(net, pin_);
    return;
  }
  // One record stands for up to three input pins, and each has to let go of the net by itself:
  // mask 5 clears pins 0 and 2.
  for (int pin = 0; pin < 3; ++pin)
    if (pin_ & (1 << pin)) sobject()->clearInputNet(net, pin);
}

String NetSource::describe() const {
  switch (kind_) {
    case kPortEndpoint:
      return String::format("Net Source %s, Port %s", object_->describe().c_str(),
                            port()->name().c_str());
    case kConnectionEndpoint:
      return String::format("Net Source %s, Connect", object_->describe().c_str());
    case kPinEndpoint: {
      SObject* object = sobject();
      String text = object->describe();
      if (object->isSFu() || object->isPrimitive())
        return String::format("Net Source %s, output %s", text.c_str(),
                              SObject::defaultOutputName(pin_));
      if (object->isSIob())
        return String::format("Net Source %s, output %s", text.c_str(), iobOutputPinName(pin_));
      if (object->isGlobalBlock()) return String::format("Net Source is global %s", text.c_str());
      return String::format("Net Source %s, output unknown", text.c_str());
    }
    default:
      return String("Net Source Unknown");
  }
}

String NetSink::describe() const {
  switch (kind_) {
    case kPortEndpoint:
      return String::format("Net Sink %s, Port %s", object_->describe().c_str(),
                            port()->name().c_str());
    case kConnectionEndpoint:
      return String::format("Net Sink %s, Connect", object_->describe().c_str());
    case kPinEndpoint: {
      SObject* object = sobject();
      String text = object->describe();
      if (object->isSFu()) {
        // A multi-pin sink is named by the lowest pin it covers.
        int pin = isMultiPin() ? lowestPin(pin_) % 3 : pin_;
        return String::format("Net Sink %s, input %s", text.c_str(), sfuInputName(pin).c_str());
      }
      if (object->isPrimitive())
        return String::format("Net Sink %s, input %s", text.c_str(),
                              SObject::defaultInputName(pin_));
      if (object->isSIob())
        return String::format("Net Sink %s, input %s", text.c_str(), iobInputPinName(pin_));
      if (object->isGlobalBlock()) return String::format("Net Sink is global %s", text.c_str());
      return String::format("Net Sink %s, input unknown", text.c_str());
    }
    default:
      return String("Net Sink Unknown");
  }
}

// Meant for multi-pin sinks only, since it treats pin_ as a mask: mask 1 with pin 2 added becomes
// 5. Adding a pin already there changes nothing.
void NetSink::addPin(int pin) {
  if (pin < 0 || pin > 2) fatalError("netobj", 202);
  pin_ = static_cast<std::uint8_t>(pin_ | (1 << pin));
}

// May leave the mask at 0. Such a sink covers nothing and NetSinkPinIterator::first refuses it, so
// the caller has to unlink it, as removeSinkPin does.
void NetSink::removePin(int pin) {
  if (pin < 0 || pin > 2) fatalError("netobj", 227);
  pin_ = static_cast<std::uint8_t>(pin_ & ~(1 << pin));
}

bool NetSink::covers(int pin) const {
  if (isMultiPin()) return pin >= 0 && pin < 3 && (pin_ & (1 << pin)) != 0;
  return pin_ == pin;
}

// ---- pins of a sink ------------------------------------------------------------------------

int NetSinkPinIterator::first() {
  if (!sink_->isMultiPin()) return pin_ = sink_->pin();
  // An empty mask offers no pin to start from, so it is fatal rather than an empty walk.
  if ((sink_->pin() & 7) == 0) fatalError("netobj", 302);
  return pin_ = lowestPin(sink_->pin());
}

int NetSinkPinIterator::next() {
  // Gives one past the sink's only pin, which contains refuses, so the loop body runs once.
  if (!sink_->isMultiPin()) return ++pin_;
  if (pin_ < 0 || pin_ > 2) fatalError("netobj", 333);
  // The pin just visited must still be in the mask; taking it off the sink during the walk ends
  // here.
  if ((sink_->pin() & (1 << pin_)) == 0) fatalError("netobj", 354);
  for (int pin = pin_ + 1; pin < 3; ++pin)
    if (sink_->pin() & (1 << pin)) return pin_ = pin;
  return pin_ = 3;
}

bool NetSinkPinIterator::contains(int pin) const {
  if (!sink_->isMultiPin()) return pin == sink_->pin();
  // Tests the range and not the mask. That is enough for the loop, as first and next give only
  // pins of the mask or the end value 3. To ask about an arbitrary pin, use NetSink::covers.
  return pin >= 0 && pin < 3;
}

// ---- sink index --------------------------------------------------------------------------------

namespace {

NetSink* sinkOf(const ListNode* node) { return static_cast<NetSink*>(node->item); }

}  // namespace

// The list nodes of each object's sinks, in list order.
class Net::SinkIndex {
public:
  // Adding from the head on gives each object's nodes in list order; later sinks are appended at
  // the tail, which keeps it so.
  explicit SinkIndex(const PtrList& sinks) {
    for (ListNode* node = sinks.headNode(); node != nullptr; node = node->next) add(node);
  }
  void add(ListNode* node) { nodes_[sinkOf(node)->object()].push_back(node); }
  // Reads the object through the sink, so it must run while the sink is alive. The node must have
  // been added before: the result of the search is erased unchecked.
  void erase(ListNode* node) {
    auto found = nodes_.find(sinkOf(node)->object());
    if (found == nodes_.end()) return;
    std::vector<ListNode*>& nodes = found->second;
    nodes.erase(std::find(nodes.begin(), nodes.end(), node));
    // has tests only for the key, so an object without nodes must not keep an empty entry.
    if (nodes.empty()) nodes_.erase(found);
  }
  bool has(const Thing* object) const { return nodes_.count(object) != 0; }
  // Returns a copy, so a caller can unlink sinks while walking the result, although each unlink
  // changes the stored vector.
  std::vector<ListNode*> on(const Thing* object) const {
    auto found = nodes_.find(object);
    return found == nodes_.end() ? std::vector<ListNode*>() : found->second;
  }

private:
  std::unordered_map<const Thing*, std::vector<ListNode*>> nodes_;
};

// ---- Net ----------------------------------------------------------------------------------------

Net::Net(const String& name) : ConstrainedThing(name) {}

Net::~Net() {
  delete source_;
  sinkIndex_.reset();
  sinks_.deleteAll();
  if (inouts_ != nullptr) {
    inouts_->deleteAll();
    delete inouts_;
  }
}

String Net::describe() const { return String::format("Net %s", name().c_str()); }

void Net::appendSink(NetSink* sink) {
  sinks_.append(sink);
  // An existing index takes just the new node. Otherwise the sink that brings the count to 16
  // builds the index from the whole list, itself included. Later removals do not drop the index
  // when the count falls below 16 again.
  if (sinkIndex_ != nullptr)
    sinkIndex_->add(sinks_.tailNode());
  else if (sinks_.count() >= kSinkIndexThreshold)
    sinkIndex_ = std::make_unique<SinkIndex>(sinks_);
}

void Net::unlinkSink(ListNode* node) {
  NetSink* sink = sinkOf(node);
  // The index finds its entry through the sink's object, so it goes first, before the node is
  // unlinked and the sink deleted.
  if (sinkIndex_ != nullptr) sinkIndex_->erase(node);
  sinks_.unlink(node);
  delete sink;
}

std::vector<ListNode*> Net::sinkNodesOn(const Thing* object) const {
  if (sinkIndex_ != nullptr) return sinkIndex_->on(object);
  std::vector<ListNode*> nodes;
  for (ListNode* node = sinks_.headNode(); node != nullptr; node = node->next)
    if (sinkOf(node)->object() == object) nodes.push_back(node);
  return nodes;
}

bool Net::isAttachedElsewhere(const Thing* object) const {
  if (hasSinkOn(object)) return true;
  if (inouts_ == nullptr) return false;
  for (ListNode* node = inouts_->headNode(); node != nullptr; node = node->next)
    if (static_cast<NetSource*>(node->item)->object() == object) return true;
  return false;
}

// Takes ownership of the endpoint: it becomes the source, or is deleted as a repeat of the present
// one.
void Net::replaceSource(NetSource* endpoint) {
  if (source_ != nullptr) {
    if (source_->sameEndpoint(*endpoint)) {
      delete endpoint;
      return;
    }
    // One source only: the earlier one goes, and its object lets go of the net unless the
    // object is still attached to it as a sink or inout endpoint.
    NetSource* old = source_;
    source_ = nullptr;
    if (!isAttachedElsewhere(old->object())) old->disconnect(this);
    delete old;
  }
  source_ = endpoint;
}

// Takes ownership as well, and compares objects only: a second inout endpoint on the same object
// is deleted and the first one stays.
void Net::addInout(NetSource* endpoint) {
  PtrList& list = inoutEndpoints();
  for (ListNode* node = list.headNode(); node != nullptr; node = node->next) {
    if (static_cast<NetSource*>(node->item)->object() == endpoint->object()) {
      delete endpoint;
      return;
    }
  }
  list.append(endpoint);
}

void Net::setSourcePort(Port* port) {
  auto* endpoint = new NetSource(port);
  if (port->direction() == Port::kInout)
    addInout(endpoint);
  else
    replaceSource(endpoint);
}

void Net::setSourceConnection(InstanceConnection* connection) {
  auto* endpoint = new NetSource(connection);
  Port* port = connection->port();
  // A connection not yet bound to a port has no known direction and is taken as a plain source.
  if (port != nullptr && port->direction() == Port::kInout)
    addInout(endpoint);
  else
    replaceSource(endpoint);
}

void Net::setSourcePin(SObject* object, int pin) { replaceSource(new NetSource(object, pin)); }

void Net::addSinkPort(Port* port) { appendSink(new NetSink(port)); }

void Net::addSinkConnection(InstanceConnection* connection) {
  appendSink(new NetSink(connection));
}

NetSink* Net::findMultiPinSink(const Thing* object) const {
  for (ListNode* node : sinkNodesOn(object))
    if (sinkOf(node)->isMultiPin()) return sinkOf(node);
  return nullptr;
}

void Net::addSinkPin(SObject* object, int pin) {
  if (!isMultiPinCandidate(object, pin)) {
    appendSink(new NetSink(object, pin, false));
    return;
  }
  // Joining an existing sink only widens its mask, so neither the sink count nor the index
  // changes: adding pins 0 and 2 of one unit leaves one sink with mask 5.
  if (NetSink* sink = findMultiPinSink(object)) {
    sink->addPin(pin);
    return;
  }
  appendSink(new NetSink(object, pin, true));
}

// The driving object is not told; use this where its reference to the net is dealt with elsewhere.
void Net::clearSource() {
  delete source_;
  source_ = nullptr;
}

bool Net::dropSourceOf(const Thing* object) {
  if (!isSourceObject(object)) return false;
  clearSource();
  return true;
}

bool Net::isSourceObject(const Thing* object) const {
  return source_ != nullptr && source_->object() == object;
}

bool Net::hasSinkOn(const Thing* object) const {
  if (sinkIndex_ != nullptr) return sinkIndex_->has(object);
  for (ListNode* node = sinks_.headNode(); node != nullptr; node = node->next)
    if (sinkOf(node)->object() == object) return true;
  return false;
}

bool Net::removeSinksOf(const Thing* object) {
  // The nodes are collected before the first is unlinked, so the deletions cannot disturb the
  // search.
  std::vector<ListNode*> nodes = sinkNodesOn(object);
  for (ListNode* node : nodes) unlinkSink(node);
  return !nodes.empty();
}

bool Net::removeSinkPin(const Thing* object, int pin) {
  for (ListNode* node : sinkNodesOn(object)) {
    NetSink* sink = sinkOf(node);
    if (!sink->covers(pin)) continue;
    if (sink->isMultiPin()) {
      sink->removePin(pin);
      // A sink with an empty mask must not stay in the list, because walking its pins is fatal.
      // With mask 5, removing pin 0 leaves 4 and the sink stays; removing pin 2 as well deletes
      // it.
      if ((sink->pin() & 7) == 0) unlinkSink(node);
    } else {
      unlinkSink(node);
    }
    return true;
  }
  return false;
}

bool Net::removeEndpointsOf(const Thing* object) {
  bool found = removeSinksOf(object);
  if (inouts_ != nullptr) {
    ListNode* node = inouts_->headNode();
    while (node != nullptr) {
      // The next node is read first, since unlinking takes the present one out of the list.
      ListNode* next = node->next;
      auto* endpoint = static_cast<NetSource*>(node->item);
      if (endpoint->object() == object) {
        inouts_->unlink(node);
        delete endpoint;
        found = true;
      }
      node = next;
    }
  }
  // dropSourceOf stands on the left so that it runs in any case; after found, the short circuit
  // would leave the source behind.
  return dropSourceOf(object) || found;
}

void Net::detachAll() {
  if (source_ != nullptr) {
    NetSource* source = source_;
    // The net gives up the source before its object is asked to let go, so it no longer shows an
    // endpoint about to be deleted.
    source_ = nullptr;
    source->disconnect(this);
    delete source;
  }
  // The index holds nodes of the list that is emptied next, so it goes before the first one is
  // popped.
  sinkIndex_.reset();
  while (Thing* item = sinks_.popHead()) {
    auto* sink = static_cast<NetSink*>(item);
    sink->disconnect(this);
    delete sink;
  }
  // The inout endpoints go too: a port or connection left on them would point at a net
  // that no longer holds it.
  if (inouts_ != nullptr) {
    while (Thing* item = inouts_->popHead()) {
      auto* endpoint = static_cast<NetSource*>(item);
      endpoint->disconnect(this);
      delete endpoint;
    }
  }
}

bool Net::hasInoutEndpoints() const { return inouts_ != nullptr && !inouts_->isEmpty(); }

PtrList& Net::inoutEndpoints() {
  if (inouts_ == nullptr) inouts_ = new PtrList;
  return *inouts_;
}

bool Net::useFirstInoutAsSource() {
  if (!hasInoutEndpoints()) return false;
  // The source is an endpoint of its own on the same object and pin: the inout list and
  // the source each own theirs, so neither is deleted twice.
  auto* first = static_cast<NetSource*>(inouts_->firstItem());
  replaceSource(first->clone());
  return true;
}

namespace {

// The net inside the instantiated block of the connection's port.
const Net* innerNetOf(const InstanceConnection* connection) {
  // A connection not yet bound is resolved by port name in the instance's block. The answer is
  // null when there is no such port or the port has no net.
  Port* port = connection->port();
  if (port == nullptr) {
    Instance* instance = connection->instance();
    if (instance != nullptr && instance->block() != nullptr)
      port = instance->block()->findPort(connection->portName());
  }
  return port != nullptr ? port->net() : nullptr;
}

}  // namespace

int Net::countPinSinks() const {
  std::vector<const Net*> path;
  return countPinSinks(path);
}

int Net::countPinSinks(std::vector<const Net*>& path) const {
  // A net met again on the way down belongs to a block that instantiates itself: counting
  // it again would never end.
  if (std::find(path.begin(), path.end(), this) != path.end()) return 0;
  path.push_back(this);
  int count = 0;
  // A net driven from inside an instance may feed pins in there too, so the source connection is
  // followed down like a sink connection.
  if (source_ != nullptr && source_->kind() == kConnectionEndpoint) {
    if (const Net* inner = innerNetOf(source_->connection())) count += inner->countPinSinks(path);
  }
  for (ListNode* node = sinks_.headNode(); node != nullptr; node = node->next) {
    NetSink* sink = sinkOf(node);
    // Counts endpoints, so a multi-pin sink adds 1 whatever its mask holds. Port sinks add
    // nothing: they lead up out of the block.
    if (sink->kind() == kPinEndpoint) {
      ++count;
    } else if (sink->kind() == kConnectionEndpoint) {
      if (const Net* inner = innerNetOf(sink->connection())) count += inner->countPinSinks(path);
    }
  }
  // Only nets on the present way down are barred. Two instances of one block, whose inner net has
  // 3 pin sinks, therefore count 6.
  path.pop_back();
  return count;
}

int Net::countSinkObjects() {
  // Each object ranks where it first appears: the grouping does not depend on addresses,
  // so two runs order the sinks alike.
  std::unordered_map<const Thing*, int> rank;
  // The rank is the number of objects met so far, and emplace leaves a known object's rank alone.
  // Sinks on A, B, A, C give A 0, B 1, C 2; the sort then puts both sinks of A first and the
  // answer is 3.
  for (ListNode* node = sinks_.headNode(); node != nullptr; node = node->next)
    rank.emplace(sinkOf(node)->object(), static_cast<int>(rank.size()));
  sinks_.sortWith([&rank](const Thing* a, const Thing* b) {
    return rank.at(static_cast<const NetSink*>(a)->object()) <
           rank.at(static_cast<const NetSink*>(b)->object());
  });
  // The index refers to list nodes in list order, so it is made anew from the sorted list.
  if (sinkIndex_ != nullptr) sinkIndex_ = std::make_unique<SinkIndex>(sinks_);
  return static_cast<int>(rank.size());
}

void Net::collectConstraints(PtrList& list) const {
  for (Constraint* c = firstOwnConstraint(nullptr); c != nullptr;
       c = nextOwnConstraint(c, nullptr))
    list.append(c);
}

// ---- ports and connections -------------------------------------------------------------------

Port::~Port() {
  // Endpoints hold a bare pointer to the port, so they must leave the net before the port is gone.
  if (net_ != nullptr) net_->removeEndpointsOf(this);
}

String Port::describe() const { return String::format("Port %s", name().c_str()); }

InstanceConnection::~InstanceConnection() {
  // Covers the sink, inout and source entries at once, as a connection can have more than one of
  // them on its net.
  if (net_ != nullptr) net_->removeEndpointsOf(this);
}

String InstanceConnection::describe() const {
  return String::format("Connect %s", portName_.c_str());
}

}  // namespace tw
