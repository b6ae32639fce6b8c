/*
 * Builds and tears down a block and keeps its ports, instances, nets and layouts. An added net
 * lies in one of two lists, ordinary or IO; netPlaces_ remembers its list node and netIndex_ finds
 * it by name, and addNet, markIoNet, renameNet and deleteNet must keep these in step. The remove
 * methods drop an object's constraints and unlink it but leave the deletion to the caller, whereas
 * deleteNet deletes the net as well. A LayoutBlock adds layouts, whose references to an instance
 * must go before the instance does.
 */
#include "design/block.h"

#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "foundation/util.h"

namespace tw {

namespace {

template <class T>
void deleteItems(PtrList& list) {
  while (Thing* item = list.popHead()) delete static_cast<T*>(item);
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

Block::Block(Design* design)
    : rawConstraints_(new RawConstraintList(this)),
      constraints_(new ConstraintManager(this)),
      design_(design) {}

Block::~Block() {
  delete replacedCopy_;
  delete rawConstraints_;
  // Gone before the objects are, so their destructors must not reach for the block's constraints.
  delete constraints_;
  // Ports and instance connections take their endpoints off the nets as they go, so they
  // go while the nets are still there. The objects that hold primitives go before the
  // primitives: they give their members back.
  deleteItems<Port>(ports_);
  deleteItems<SObject>(functionUnits_);
  deleteItems<SObject>(iobs_);
  deleteItems<SObject>(globalBlocks_);
  if (globalNetBlocks_ != nullptr) deleteItems<SObject>(*globalNetBlocks_);
  deleteItems<SObject>(primitives_);
  deleteItems<SObject>(ioBuffers_);
  deleteItems<SObject>(pads_);
  deleteItems<Instance>(instances_);
  // markIoNet moves a net from nets_ to ioNets_ instead of listing it in both, so no net is
  // deleted twice here.
  deleteItems<Net>(nets_);
  deleteItems<Net>(ioNets_);
}

String Block::describe() const { return String::format("Block %s", name().c_str()); }

void Block::setVersion(int major, int minor) {
  // Just the low 16 bits are kept: 65537 is stored as 1.
  versionMajor_ = static_cast<std::uint16_t>(major);
  versionMinor_ = static_cast<std::uint16_t>(minor);
}

// ---- virtual factories -----------------------------------------------------------------------

void Block::removeInstance(Instance* instance) {
  constraints_->deleteAllOf(instance);
  instances_.remove(instance);
  if (instanceIndex_ != nullptr) instanceIndex_->remove(instance);
}

Instance* Block::createInstance() { return new Instance(this); }
Port* Block::createPort() { return new Port; }
SFu* Block::newFunctionUnit() { return new SFu(this); }
SIob* Block::createIob() { return new SIob(this); }
GlobalBlock* Block::createGlobalBlock() { return new GlobalBlock(this, GlobalBlock::kNoSignal); }
SPad* Block::createPad() { return new SPad(this); }
bool Block::hasLayouts() const { return false; }

// ---- ports ---------------------------------------------------------------------------------

void Block::addPort(Port* port) { ports_.append(port); }

void Block::removePort(Port* port) {
  constraints_->deleteAllOf(port);
  ports_.remove(port);
}

Port* Block::findPort(const String& name) const {
  TypedListIterator<Port> it = portIterator();
  for (Port* port = it.first(); port != nullptr; port = it.next())
    if (port->name() == name) return port;
  return nullptr;
}

// `direction` is used for a new port alone; an existing port keeps its own, and the joins below go
// by that.
Port* Block::getOrCreatePort(int direction, const String& name, Net* net) {
  Port* port = findPort(name);
  if (port == nullptr) {
    port = createPort();
    addPort(port);
    port->setName(name);
    port->setDirection(direction);
    port->setNet(net);
  }
  // Without a net to join, an existing port is returned with its connection unchanged.
  if (net == nullptr) return port;
  // Joined to the net given, not to a net looked up by its name: a net whose name is not
  // upper case would otherwise get a twin.
  int d = port->direction();
  // Inside the block an input port drives its net and an output port takes from it; an inout port
  // does both, so it becomes source and then sink. The tests keep a repeated call from joining the
  // port twice.
  if ((d == Port::kIn || d == Port::kInout) && !net->isSourceObject(port)) {
    net->setSourcePort(port);
    port->setNet(net);
  }
  if ((d == Port::kOut || d == Port::kInout) && !net->hasSinkOn(port)) {
    net->addSinkPort(port);
    port->setNet(net);
  }
  return port;
}

// A null net gives the first port that has no net.
Port* Block::findPortOnNet(const Net* net) const {
  TypedListIterator<Port> it = portIterator();
  for (Port* port = it.first(); port != nullptr; port = it.next())
    if (port->net() == net) return port;
  return nullptr;
}

// ---- instances -----------------------------------------------------------------------------

NameHashTable& Block::instanceIndex() {
  if (instanceIndex_ == nullptr) {
    instanceIndex_ = std::make_unique<NameHashTable>();
    TypedListIterator<Instance> it = instanceIterator();
    for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
      instanceIndex_->insert(instance);
  }
  return *instanceIndex_;
}

void Block::addInstance(Instance* instance) {
  instances_.append(instance);
  if (instanceIndex_ != nullptr) instanceIndex_->insert(instance);
}

Instance* Block::findInstance(const String& name) {
  return static_cast<Instance*>(instanceIndex().find(name));
}

Instance* Block::getOrCreateInstance(const String& blockName, const String& instanceName) {
  // An instance of that name is returned even when it refers to a different block.
  if (Instance* found = findInstance(instanceName)) return found;
  Instance* instance = createInstance();
  instance->setName(instanceName);
  instance->setBlockName(blockName);
  // The block may not be in the design yet, and design_ may be null. The instance then has just
  // the block name, and the hierarchy walks skip it while its block is null.
  Block* block = design_ != nullptr ? design_->findBlock(blockName) : nullptr;
  addInstance(instance);
  if (block != nullptr) instance->setBlock(block);
  return instance;
}

void Block::renameInstance(Instance* instance, const String& name) {
  bool filed = instanceIndex_ != nullptr && instanceIndex_->remove(instance);
  instance->assignName(name);
  if (filed) instanceIndex_->insert(instance);
}

// ---- nets ------------------------------------------------------------------------------------

void Block::addNet(Net* net) {
  // Prepending makes the new node the head, which the next line records. With the node at hand a
  // net can be unlinked without searching the list.
  nets_.prepend(net);
  netPlaces_[net] = NetPlace{nets_.headNode(), false};
  netIndex_.insert(net);
}

Net* Block::findNet(const String& name) const { return static_cast<Net*>(netIndex_.find(name)); }

Net* Block::getOrCreateNet(const String& name) {
  // Lookup and creation both use the upper-case name, so clk and CLK give one net. addNet does not
  // convert, so a net added under a lower-case name is not found through here.
  String upper = name;
  upper.toUpper();
  if (Net* net = findNet(upper)) return net;
  auto* net = new Net(upper);
  addNet(net);
  return net;
}

Net* Block::newAutoNet() {
  String name = signalNameGenerator().next();
  while (findNet(name) != nullptr) name = signalNameGenerator().next();
  auto* net = new Net(name);
  addNet(net);
  return net;
}

void Block::renameNet(Net* net, const String& name) {
  // Removed while it still has the old name, by which the table files it. Its place is keyed by
  // the net's address and needs no change.
  bool filed = netIndex_.remove(net);
  net->setName(name);
  if (filed) netIndex_.insert(net);
}

void Block::markIoNet(Net* net) {
  // A net that did not come through addNet gets an empty entry here and is simply appended to the
  // IO list. One already marked stays where it is.
  NetPlace& place = netPlaces_[net];
  if (place.io) return;
  if (place.node != nullptr) nets_.unlink(place.node);
  ioNets_.append(net);
  // The old node is gone, so the entry must point to the new one, or deleteNet would unlink a dead
  // node.
  place = NetPlace{ioNets_.tailNode(), true};
}

void Block::deleteNet(Net* net) {
  // The constraints, the list, the place map, the name index, the endpoints and the loose
  // references are cleared before the delete; a pointer left in one of them would outlive the net.
  constraints_->deleteAllOf(net);
  auto place = netPlaces_.find(net);
  if (place != netPlaces_.end()) {
    (place->second.io ? ioNets_ : nets_).unlink(place->second.node);
    netPlaces_.erase(place);
  }
  netIndex_.remove(net);
  net->detachAll();
  forgetNet(net);
  delete net;
}

// The references to a net that are no endpoints of it: a global-net block's outputs (a net
// a member still drives), an IOB's pad net and a pad's net.
void Block::forgetNet(const Net* net) {
  const PtrList* globals[] = {&globalBlocks_, globalNetBlocks_.get()};
  for (const PtrList* list : globals) {
    if (list == nullptr) continue;
    for (ListNode* node = list->headNode(); node != nullptr; node = node->next)
      static_cast<GlobalBlock*>(node->item)->dropNet(net);
  }
  for (ListNode* node = iobs_.headNode(); node != nullptr; node = node->next) {
    auto* iob = static_cast<SIob*>(node->item);
    if (iob->padNet() == net) iob->setPadNet(nullptr);
  }
  for (ListNode* node = pads_.headNode(); node != nullptr; node = node->next) {
    auto* pad = static_cast<SPad*>(node->item);
    if (pad->net() == net) pad->setNet(nullptr);
  }
}

// Like the other by-name connectors below, creates a missing net under the upper-case name and
// returns the net it joined.
Net* Block::connectSinkByName(const String& netName, InstanceConnection* connection) {
  Net* net = getOrCreateNet(netName);
  net->addSinkConnection(connection);
  return net;
}

Net* Block::connectSourceByName(const String& netName, Port* port) {
  Net* net = getOrCreateNet(netName);
  net->setSourcePort(port);
  return net;
}

Net* Block::connectPortAsSink(const String& netName, Port* port) {
  Net* net = getOrCreateNet(netName);
  net->addSinkPort(port);
  return net;
}

Net* Block::addSinkToNamedNet(const String& netName, SObject* object, int pin) {
  Net* net = getOrCreateNet(netName);
  net->addSinkPin(object, pin);
  return net;
}

Net* Block::setSourceOfNamedNet(const String& netName, SObject* object, int pin) {
  Net* net = getOrCreateNet(netName);
  net->setSourcePin(object, pin);
  return net;
}

// ---- constraints ---------------------------------------------------------------------------

void Block::collectConstraints(PtrList& list) const {
  // Pointers are appended to what the list already holds; the constraints stay with the manager.
  for (Constraint* c = constraints_->first(nullptr); c != nullptr;
       c = constraints_->next(c, nullptr))
    list.append(c);
}

// ---- LayoutBlock ---------------------------------------------------------------------------

LayoutBlock::~LayoutBlock() { deleteItems<Layout>(layouts_); }

bool LayoutBlock::hasLayouts() const { return true; }

TypedListIterator<Layout> LayoutBlock::layoutIterator() const {
  return TypedListIterator<Layout>(layouts_);
}

void LayoutBlock::removeInstance(Instance* instance) {
  TypedListIterator<Layout> it = layoutIterator();
  for (Layout* layout = it.first(); layout != nullptr; layout = it.next()) {
    // A reference left behind would point to an instance that has left the block. Removing it
    // changes the layout's own list, not layouts_, so the walk can go on.
    if (InstanceRef* ref = layout->instanceRefOf(instance)) {
      layout->removeInstanceRef(ref);
      delete ref;
    }
  }
  Block::removeInstance(instance);
}

Layout* LayoutBlock::findLayout(const String& name) const {
  TypedListIterator<Layout> it = layoutIterator();
  for (Layout* layout = it.first(); layout != nullptr; layout = it.next())
    if (layout->name() == name) return layout;
  return nullptr;
}

Layout* LayoutBlock::createLayout(bool complete) {
  auto* layout = new Layout(this);
  // The layout is set up before it joins the list and has no name yet; the callers here set it
  // afterwards.
  if (complete) layout->finishSetUp();
  layouts_.append(layout);
  return layout;
}

Layout* LayoutBlock::defaultLayout() {
  // A layout named DEFAULT comes first, then the first layout under whatever name; a new one is
  // made just when the list is empty.
  if (Layout* layout = findLayout(String("DEFAULT"))) return layout;
  if (Layout* first = static_cast<Layout*>(layouts_.firstItem())) return first;
  Layout* layout = createLayout(true);
  layout->setName(String("DEFAULT"));
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    ref->setLayoutName(String("DEFAULT"), layout);
  return layout;
}

Layout* LayoutBlock::findOrCreateLayout(const String& name) {
  if (Layout* layout = findLayout(name)) return layout;
  // Tested after the lookup, so a layout whose name really is empty would be found first.
  // Otherwise an empty name means the default layout, not a new nameless one.
  if (name.isEmpty()) return defaultLayout();
  Layout* layout = createLayout(true);
  layout->setName(name);
  return layout;
}

}  // namespace tw
