// Replacement by REPLACE constraints, and the pruning of what it cut off into the block's
// replaced copy.
//
// A REPLACE on an INSTANCE with a library cell turns the instance into one primitive of that
// cell on the instance's nets; without a cell it removes the instance, and on a PRIM the
// primitive. The removed object's raw constraints, the REPLACE record among them, go to the
// replaced copy, which is written inside the block's file. REPLACE records are not written
// back, so a replacement is carried out once, when the file holding the record is read.

#include "files/srreplac.h"

#include <algorithm>
#include <vector>

#include "design/block.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/primtype.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

NamedType namedTypeOf(const SObject* object) {
  if (object->isPrimitive()) return NamedType(NamedType::PRIM);
  if (object->isSFu()) return NamedType(NamedType::FUNUNIT);
  if (object->isSIob()) return NamedType(NamedType::IOB);
  if (object->isSPad()) return NamedType(NamedType::PAD);
  return NamedType(NamedType::NONE);
}

void moveRawConstraints(NamedType kind, const String& name, Block* from, Block* to) {
  RawConstraintList& source = from->rawConstraints();
  RawConstraintList& target = to->rawConstraints();
  RawConstraint* record = source.findByTarget(kind, name);
  while (record != nullptr) {
    RawConstraint* next = source.findByTarget(kind, name, record);
    source.remove(record);
    if (target.canAdd(record))
      target.add(record);
    else
      delete record;
    record = next;
  }
}

bool hasGlobalConstraint(const Block* block, const ConstrainedThing* net) {
  const RawConstraintList& raw = block->rawConstraints();
  for (RawConstraint* r = raw.findByTypeAndTarget(ConstraintType::GLOBAL, NamedType::NET,
                                                   net->name());
       r != nullptr;
       r = raw.findByTypeAndTarget(ConstraintType::GLOBAL, NamedType::NET, net->name(), r))
    if (r->stringValue() != nullptr) return true;
  for (Constraint* c = net->findOwnConstraint(ConstraintType::GLOBAL, nullptr, nullptr);
       c != nullptr; c = net->findOwnConstraint(ConstraintType::GLOBAL, c, nullptr))
    if (c->globalSignal() != nullptr) return true;
  return false;
}

namespace {

// Takes every endpoint of the object off its nets, so that deleting it leaves no net
// pointing at it.
void detachEverywhere(SObject* object) {
  for (int pin = 0; pin < object->inputSlots(); ++pin)
    if (Net* net = object->inputNet(pin)) net->removeEndpointsOf(object);
  for (int pin = 0; pin < object->outputCount(); ++pin)
    if (Net* net = object->outputNet(pin)) net->removeEndpointsOf(object);
}

// Gives the instance's connections to the primitive, pin by pin: a connection named after
// an input or output pin of the primitive's element type hands its net over and goes. A
// connection naming no pin stays (and goes with the instance); each walk that passes it
// reports it.
void moveConnections(Block* block, Instance* instance, Primitive* primitive) {
  bool moved = true;
  while (moved) {
    moved = false;
    TypedListIterator<InstanceConnection> it = instance->connectionIterator();
    for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
      PinIndex pin;
      bool inverted;
      if (primitive->parseInputPinName(c->portName(), pin, inverted)) {
        primitive->SObject::setInputNet(pin.index(), c->net());
      } else if (primitive->parseOutputPinName(c->portName(), inverted)) {
        primitive->setOutputNet(0, c->net());
      } else {
        reportMessage(Severity::Warning, MessageModule::Constraints, block->describe(),
                      kMsgNoPortOnPrimitive, c->portName(), primitive->describe());
        continue;
      }
      instance->removeConnection(c);
      moved = true;
      break;
    }
  }
}

// Carries out one REPLACE record on an instance with a library cell. False, with the
// instance left in place, when the cell names no primitive.
bool replaceInstanceByCell(Block* block, Instance* instance, const String& cell) {
  ElementType type;
  bool outputInverted, input0Inverted, input1Inverted;
  if (!classifyPrimitive(cell, type, outputInverted, input0Inverted, input1Inverted)) {
    reportMessage(Severity::Warning, MessageModule::Constraints, block->describe(),
                  kMsgNoPrimitiveCell, cell, instance->describe());
    return false;
  }
  const String& name = instance->name();
  Primitive* primitive = block->findOrCreatePrimitive(name, type);
  // The cell's inversions belong to the primitive: a NAND2 is an AND with its output
  // inverted.
  if (outputInverted) primitive->setOutputInverted();
  if (input0Inverted) primitive->setPinInverted(PinIndex(0));
  if (input1Inverted) primitive->setPinInverted(PinIndex(1));
  int libraryCell;
  if (findLibraryCell(cell, libraryCell)) primitive->setLibraryCell(libraryCell);
  moveConnections(block, instance, primitive);
  primitive->connectPins(block);
  RawConstraintList& raw = block->rawConstraints();
  for (RawConstraint* r = raw.findByTarget(NamedType::INSTANCE, name); r != nullptr;) {
    RawConstraint* next = raw.findByTarget(NamedType::INSTANCE, name, r);
    if (r->type() != ConstraintType::REPLACE) r->setTarget(NamedType(NamedType::PRIM), name);
    r = next;
  }
  return true;
}

}  // namespace

void Block::applyReplaceConstraints() {
  std::vector<RawConstraint*> records;
  RawConstraintList& raw = rawConstraints();
  for (RawConstraint* r = raw.findByType(ConstraintType::REPLACE); r != nullptr;
       r = raw.findByType(ConstraintType::REPLACE, r)) {
    const NamedType* kind = r->targetKind();
    if (kind != nullptr && *kind == NamedType::PORT)
      replacedCopy();
    else
      records.push_back(r);
  }
  for (RawConstraint* record : records) {
    const NamedType* kind = record->targetKind();
    if (kind == nullptr) continue;
    String name = *record->targetName();
    if (*kind == NamedType::INSTANCE) {
      Instance* instance = findInstance(name);
      if (instance == nullptr) continue;
      if (const String* cell = record->stringValue())
        if (!replaceInstanceByCell(this, instance, *cell)) continue;
      moveRawConstraints(NamedType(NamedType::INSTANCE), name, this, replacedCopy());
      removeInstance(instance);
      delete instance;
    } else if (*kind == NamedType::PRIM) {
      Primitive* primitive = findPrimitive(name);
      // A primitive that a function unit or IOB holds is part of it; it stays.
      if (primitive == nullptr || primitive->holder() != nullptr) continue;
      moveRawConstraints(NamedType(NamedType::PRIM), name, this, replacedCopy());
      detachEverywhere(primitive);
      removePrimitive(primitive);
      delete primitive;
    }
  }
}

// ---- pruning ---------------------------------------------------------------------------------

namespace {

class Pruner {
public:
  Pruner(Block* block, Block* copy) : block_(block), copy_(copy) {}

  bool run() {
    bool anything = false;
    for (;;) {
      while (scan()) anything = true;
      if (objects_.empty() && ports_.empty()) return anything;
      workOffQueues();
      anything = true;
    }
  }

private:
  // Handles the first net of interest that matches a case; false when none does.
  bool scan() {
    TypedListIterator<Net> it = block_->netIterator();
    for (Net* net = it.first(); net != nullptr; net = it.next()) {
      Net* copyNet = copy_->findNet(net->name());
      if (copyNet == nullptr) continue;
      bool global = hasGlobalConstraint(block_, net);
      bool driven = net->source() != nullptr;
      bool loaded = net->sinkCount() > 0;
      if (!driven && !global) {
        moveLoads(net, copyNet);
        return true;
      }
      if (driven && !loaded && !global) {
        moveDriver(net, copyNet);
        return true;
      }
      if (!driven && !loaded && global) {
        moveRawConstraints(NamedType(NamedType::NET), net->name(), block_, copy_);
        block_->deleteNet(net);
        return true;
      }
    }
    return false;
  }

  // The net lost its driver: its loads move to the copy.
  void moveLoads(Net* net, Net* copyNet) {
    TypedListIterator<NetSink> it = net->sinkIterator();
    for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
      if (SObject* object = sink->sobject()) {
        SObject* copy = copy_->findOrCreateSObjectLike(object);
        NetSinkPinIterator pins(sink);
        for (int pin = pins.first(); pins.contains(pin); pin = pins.next())
          copy->inputNetOrNamed(net->name(), pin);
        queue(object);
      } else if (Port* port = sink->port()) {
        copy_->getOrCreatePort(port->direction(), port->name(), copyNet);
        if (std::find(ports_.begin(), ports_.end(), port) == ports_.end()) ports_.push_back(port);
      } else if (InstanceConnection* c = sink->connection()) {
        Instance* instance = c->instance();
        Instance* copy = copy_->getOrCreateInstance(instance->blockName(), instance->name());
        copy->findOrCreateConnection(c->portName(), copyNet);
      }
    }
    block_->deleteNet(net);
  }

  // The net lost its loads: its driver moves to the copy.
  void moveDriver(Net* net, Net* copyNet) {
    NetSource* source = net->source();
    String name = net->name();
    if (SObject* object = source->sobject()) {
      int pin = source->pin();
      copy_->findOrCreateSObjectLike(object)->outputNetOrNamed(name, pin);
      bool otherOutput = false;
      for (int i = 0; i < object->outputCount(); ++i) {
        Net* out = object->outputNet(i);
        if (out != nullptr && out != net) otherOutput = true;
      }
      moveRawConstraints(NamedType(NamedType::NET), name, block_, copy_);
      block_->deleteNet(net);
      if (!otherOutput) moveWhole(object);
    } else if (Port* port = source->port()) {
      copy_->getOrCreatePort(port->direction(), port->name(), copyNet);
      block_->deleteNet(net);
      ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
      block_->removePort(port);
      delete port;
    } else if (InstanceConnection* c = source->connection()) {
      Instance* instance = c->instance();
      Instance* copy = copy_->getOrCreateInstance(instance->blockName(), instance->name());
      copy->findOrCreateConnection(c->portName(), copyNet);
      block_->deleteNet(net);
      instance->removeConnection(c);
      if (!drivesAnything(instance)) moveWhole(instance, copy);
    }
  }

  // An instance still driving a net stays; one bound only to inputs goes.
  static bool drivesAnything(const Instance* instance) {
    TypedListIterator<InstanceConnection> it = instance->connectionIterator();
    for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
      Port* port = c->port();
      if (port != nullptr && (port->direction() == Port::kOut || port->direction() == Port::kInout))
        return true;
    }
    return false;
  }

  void moveWhole(Instance* instance, Instance* copy) {
    while (InstanceConnection* c = instance->connectionIterator().first()) {
      Net* copyNet = c->net() != nullptr ? copy_->getOrCreateNet(c->net()->name()) : nullptr;
      copy->findOrCreateConnection(c->portName(), copyNet);
      instance->removeConnection(c);
    }
    String name = instance->name();
    block_->removeInstance(instance);
    block_->rawConstraints().removeForTarget(NamedType(NamedType::INSTANCE), name);
    delete instance;
  }

  // An object whose only output net went: its inputs follow it into the copy.
  void moveWhole(SObject* object) {
    SObject* copy = copy_->findOrCreateSObjectLike(object);
    for (int pin = 0; pin < object->inputSlots(); ++pin) {
      Net* in = object->inputNet(pin);
      if (in == nullptr) continue;
      copy->inputNetOrNamed(in->name(), pin);
      in->removeSinkPin(object, pin);
      object->clearInputNet(in, pin);
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    remove(object);
  }

  void workOffQueues() {
    std::vector<SObject*> objects;
    objects.swap(objects_);
    for (SObject* object : objects) {
      SObject* copy = copy_->findOrCreateSObjectLike(object);
      for (int pin = 0; pin < object->inputSlots(); ++pin) {
        Net* in = object->inputNet(pin);
        if (in == nullptr) continue;
        copy->inputNetOrNamed(in->name(), pin);
        in->removeSinkPin(object, pin);
        object->clearInputNet(in, pin);
      }
      for (int pin = object->outputCount() - 1; pin >= 0; --pin) {
        Net* out = object->outputNet(pin);
        if (out == nullptr) continue;
        copy->outputNetOrNamed(out->name(), pin);
        out->dropSourceOf(object);
        object->clearOutputNet(out, pin);
      }
      remove(object);
    }
    std::vector<Port*> ports;
    ports.swap(ports_);
    for (Port* port : ports) {
      block_->removePort(port);
      delete port;
    }
  }

  // Out of the block with its raw constraints, endpoints and all.
  void remove(SObject* object) {
    String name = object->name();
    NamedType kind = namedTypeOf(object);
    detachEverywhere(object);
    block_->removeSObject(object);
    if (kind != NamedType::NONE) block_->rawConstraints().removeForTarget(kind, name);
    delete object;
  }

  void queue(SObject* object) {
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end())
      objects_.push_back(object);
  }

  Block* block_;
  Block* copy_;
  std::vector<SObject*> objects_;
  std::vector<Port*> ports_;
};

}  // namespace

bool Block::pruneIntoReplacedCopy() {
  if (replacedCopy_ == nullptr) return false;
  return Pruner(this, replacedCopy_).run();
}

}  // namespace tw
