/*
 * Implements instances of blocks, which own their port connections, and references that bind an
 * instance to a layout of its block. Connections are found by port name or by the inner net on the
 * port. An InstanceRef stores a layout name and binds the layout itself only when resolveLayout is
 * called; setLayoutName drops that binding so that the next call looks it up again. Binding and
 * renaming both advance a shared edit counter.
 */
#include "design/instance.h"

#include "design/block.h"
#include "design/constrnt.h"
#include "design/phlay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- Instance ----------------------------------------------------------------------------

Instance::~Instance() {
  while (Thing* item = connections_.popHead()) delete item;
}

String Instance::describe() const { return String::format("Instance %s", name().c_str()); }

// An instance held by a block is renamed through that block, so that the block takes part in the
// change; a free one just takes the name.
void Instance::setName(const String& name) {
  if (parent_ != nullptr)
    parent_->renameInstance(this, name);
  else
    assignName(name);
}

InstanceConnection* Instance::newConnection() {
  auto* connection = new InstanceConnection(this);
  // The list owns the connection: the destructor deletes whatever is still in it.
  connections_.append(connection);
  return connection;
}

// Appends to the list without clearing it; the list receives the constraints' own pointers, not
// copies.
void Instance::collectConstraints(PtrList& list) const {
  for (Constraint* c = firstOwnConstraint(nullptr); c != nullptr;
       c = nextOwnConstraint(c, nullptr))
    list.append(c);
}

InstanceConnection* Instance::findConnection(const String& portName) const {
  TypedListIterator<InstanceConnection> it = connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next())
    if (c->portName() == portName) return c;
  return nullptr;
}

// The net matters only for a new connection. One that already exists under the port name is
// returned with the net it has, even if that differs from the argument.
InstanceConnection* Instance::findOrCreateConnection(const String& portName, Net* net) {
  if (InstanceConnection* found = findConnection(portName)) return found;
  InstanceConnection* connection = newConnection();
  connection->setNet(net);
  // A new connection starts as a reader of the net; a caller that wants it to drive has to set
  // that itself.
  if (net != nullptr) net->addSinkConnection(connection);
  connection->setPortName(portName);
  return connection;
}

bool Instance::removeConnection(InstanceConnection* connection) {
  // Only a connection of this instance: another's stays where it is.
  if (connections_.remove(connection) == nullptr) return false;
  delete connection;   // takes itself off its net
  return true;
}

// Goes from a net inside the block to the port on it, then to this instance's connection for that
// port. Null when there is no block, the net is on no port, or the port has no connection here.
// Flattening relies on this to decide whether an inner net merges with an outer one.
InstanceConnection* Instance::findConnectionOfPort(const Net* innerNet) const {
  if (block_ == nullptr) return nullptr;
  Port* port = block_->findPortOnNet(innerNet);
  if (port == nullptr) return nullptr;
  TypedListIterator<InstanceConnection> it = connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next())
    if (c->port() == port) return c;
  return nullptr;
}

// Null has two meanings here: no connection for the net, or a connection without a net.
Net* Instance::netOfPort(const Net* innerNet) const {
  InstanceConnection* connection = findConnectionOfPort(innerNet);
  return connection != nullptr ? connection->net() : nullptr;
}

// ---- InstanceRef ---------------------------------------------------------------------------

InstanceRef* newInstanceRef(Instance* instance) { return new InstanceRef(instance); }

// Copes with a missing instance or layout because resolveLayout uses it in its error report. An
// unplaced reference to U3 without a layout reads "Instance U3: (no layout) (unplaced)".
String InstanceRef::describe() const {
  String text = instance_ != nullptr ? instance_->describe() : String("??");
  text += ": ";
  text += layout_ != nullptr ? layout_->describe() : String("(no layout)");
  if (position_.isUndefined()) return text + " (unplaced)";
  return text + " at " + position_.text();
}

// Unlike describe(), these accessors need an instance to be set.
const String& InstanceRef::instanceName() const { return instance_->name(); }
const String& InstanceRef::blockName() const { return instance_->blockName(); }

TypedListIterator<InstanceConnection> InstanceRef::connectionIterator() const {
  return instance_->connectionIterator();
}

namespace {

const PtrList& noLayouts() {
  // Allocated once and never destroyed, so an iterator over the list stays valid however long it
  // is kept.
  static const PtrList* empty = new PtrList;
  return *empty;
}

}  // namespace

TypedListIterator<Layout> InstanceRef::blockLayoutIterator() const {
  // The cast gives null for a missing block as well as for one that keeps no layouts; both yield
  // an empty iteration.
  auto* block = instance_ != nullptr ? dynamic_cast<LayoutBlock*>(instance_->block()) : nullptr;
  if (block == nullptr) return TypedListIterator<Layout>(noLayouts());
  return block->layoutIterator();
}

namespace {
// Counts layout edits for the whole program. A stored stamp that still equals the current one
// means no edit was noted in between.
uint64_t editStamp = 0;
}  // namespace

uint64_t layoutEditStamp() { return editStamp; }
void noteLayoutEdit() { ++editStamp; }

Layout* InstanceRef::resolveLayout(Layout* parent) {
  // Once bound, the layout is returned as it is; the parent argument is then ignored, and neither
  // user nor parent is added again.
  if (layout_ != nullptr) return layout_;
  noteLayoutEdit();
  if (instance_ == nullptr || instance_->block() == nullptr) {
    reportMessage(Severity::Fatal, MessageModule::System, describe(), kMsgNoBlockFor,
                  instance_ != nullptr ? instance_->describe() : String("??"));
    TW_FATAL();   // not reached: a FATAL report ends the program
  }
  // Only a block that keeps layouts can give one.
  auto* block = dynamic_cast<LayoutBlock*>(instance_->block());
  TW_CHECK(block != nullptr);
  if (layoutName_.isEmpty()) {
    layout_ = block->defaultLayout();
    // The default layout's name is recorded, so a later lookup by name refers to that same layout.
    layoutName_ = layout_->name();
  } else {
    layout_ = block->findOrCreateLayout(layoutName_);
  }
  layout_->addUser();
  if (parent != nullptr) layout_->addParent(parent);
  return layout_;
}

void InstanceRef::setLayoutName(const String& name, Layout* parent) {
  Layout* bound = layout_;
  // The old layout is unlinked from the parent while its pointer is still at hand.
  if (bound != nullptr && parent != nullptr) bound->removeParent(parent);
  layoutName_ = name;
  // Clearing the binding makes the next resolveLayout call look up the new name; an empty name
  // then selects the block's default layout.
  layout_ = nullptr;
  noteLayoutEdit();
  // The parent is relinked last, when this reference already carries the new name and no longer
  // the old layout.
  if (bound != nullptr && parent != nullptr) parent->linkSubLayouts();
}

}  // namespace tw
