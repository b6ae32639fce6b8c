/*
 * Dissolves selected instances into the block that holds them, working from the bottom of the
 * hierarchy up, so a sub-block has had its own selected instances flattened before it is copied.
 * The walk hands each selected instance to flattenAndRemoveInstance, which copies the content,
 * then removes and deletes the instance. The sub-block is unmapped before copying, so its logic is
 * reached as free primitives. The copy functions turn inner nets into parent nets through
 * parentNetForSink and parentNetForSource, which is how objects copied one after another meet
 * again on the same net.
 */
#include "design/flatten.h"

#include <unordered_set>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"

namespace tw {

namespace {

// Whether a FLATTEN record selects the instance of the block: one of the block's naming it,
// or one of the instantiated block's that names no instance (all its instances).
bool isSelected(const Block* block, const Instance* instance) {
  // The parent's records are matched by instance name, so a record here affects this one instance
  // and not its siblings of the same block.
  if (block->rawConstraints().findByTypeAndTarget(ConstraintType::FLATTEN, NamedType::INSTANCE,
                                                  instance->name()) != nullptr)
    return true;
  // The instance must have a block here; walk() tests that before asking.
  const RawConstraintList& own = instance->block()->rawConstraints();
  for (RawConstraint* r = own.findByType(ConstraintType::FLATTEN); r != nullptr;
       r = own.findByType(ConstraintType::FLATTEN, r)) {
    // A record with no target at all counts like one with a target of another kind: both select
    // every instance of the block.
    if (r->targetKind() == nullptr || *r->targetKind() != NamedType::INSTANCE) return true;
  }
  return false;
}

// Depth-first walk over the block hierarchy. A block is in path_ while its instances are being
// visited and moves to done_ afterwards, so a block instantiated in many places is processed once,
// and meeting one that is still in path_ means the hierarchy loops.
class HierarchyFlattener {
public:
  // False when a block turned up inside itself.
  bool run(Block* top) {
    walk(top);
    return !cyclic_;
  }

private:
  void walk(Block* block) {
    // A finished block has already had its selected instances flattened, so a second visit has
    // nothing to do. A block still in progress is not in done_ and falls through to the cycle
    // test.
    if (done_.count(block) != 0) return;
    if (!path_.insert(block).second) {
      // The flag is only ever set, so the walk goes on with the remaining instances and run()
      // still reports the repetition at the end.
      cyclic_ = true;
      return;
    }
    TypedListIterator<Instance> it = block->instanceIterator();
    Instance* instance = it.first();
    while (instance != nullptr) {
      Block* sub = instance->block();
      if (sub != nullptr) walk(sub);
      // The iterator moves on before the flattening, which deletes the instance it stood on.
      Instance* next = it.next();
      // A sub-block still in path_ is this block or one that contains it. Its instance is left in
      // place, since copying a block that is only half processed into its own descendant would
      // never remove the repetition.
      if (sub != nullptr && path_.count(sub) == 0 && isSelected(block, instance))
        flattenAndRemoveInstance(block, instance);
      instance = next;
    }
    path_.erase(block);
    done_.insert(block);
  }

  std::unordered_set<const Block*> done_;
  std::unordered_set<const Block*> path_;
  bool cyclic_ = false;
};

// What the copied object does on the net: it reads it (Sink) or drives it (Source). It decides
// which endpoint of the instance's connection gives way.
enum class NetRole { Sink, Source };

// Maps an inner net to the parent in three steps: prefixed name, port connection, new net. For
// instance U3 and inner net N1 the name is "U3\N1"; if N1 is on a port that U3 connects to parent
// net BUS, the answer is BUS, otherwise "U3\N1" is created.
Net* parentNet(Block* parent, Instance* instance, Net* net, NetRole role) {
  String name = hierarchyPrefix(instance) + net->name();
  // This lookup comes first so that later requests for a net without a connected port return the
  // net made by the first request.
  if (Net* same = parent->findNet(name)) return same;
  if (InstanceConnection* connection = instance->findConnectionOfPort(net)) {
    if (Net* outer = connection->net()) {
      // The copies take the place of the instance's endpoint on the parent's net.
      if (role == NetRole::Sink) {
        // Several copied sinks can ask for the same outer net. The first request takes the
        // connection's sinks off, and the test lets later ones pass.
        if (outer->hasSinkOn(connection)) outer->removeSinksOf(connection);
      } else if (outer->isSourceObject(connection)) {
        // Reached only while the connection itself is the source; clearing without that test would
        // also drop a driver that a copy had already set on the net.
        outer->clearSource();
      }
      return outer;
    }
  }
  return parent->getOrCreateNet(name);
}

// The primitive standing in the parent for one output of a constant global-net block.
void copyConstantOutput(Block* parent, Instance* instance, GlobalBlock* global, Net* output,
                        const String& name) {
  // All constants of one signal share the parent's single block and its first output net, the
  // level. The net is created on first use and reused by every later buffer.
  GlobalBlock* constant = parent->globalBlockFor(global->signal());
  Net* level = constant->firstOutputNet();
  if (level == nullptr) {
    level = parent->newAutoNet();
    constant->setFirstOutputNet(level);
    level->setSourcePin(constant, 0);
  }
  Primitive* buffer = parent->createAutoNamedPrimitive(ElementType::BUF);
  buffer->setName(name);
  // A link is held at both ends: the net lists the pin as a sink and the primitive records the net
  // as its input. Both calls are needed.
  level->addSinkPin(buffer, 0);
  buffer->setInputNet(0, level);
  // Asking in the source role takes the instance's connection off as driver, if it was one, before
  // the buffer becomes the source.
  Net* out = parentNetForSource(parent, instance, output);
  buffer->setFirstOutputNet(out);
  out->setSourcePin(buffer, 0);
}

}  // namespace

// ---- the walk ---------------------------------------------------------------------------------

String hierarchyPrefix(const Instance* instance) {
  const char separator[2] = {kHierarchySeparator, '\0'};
  return instance->name() + separator;
}

// A null block counts as a hierarchy without repetition.
bool flattenHierarchy(Block* block) {
  if (block == nullptr) return true;
  HierarchyFlattener flattener;
  return flattener.run(block);
}

void flattenAndRemoveInstance(Block* parent, Instance* instance) {
  // The copying reads the instance's name, block and connections, so the instance can be removed
  // and deleted only after it.
  flattenInstance(parent, instance);
  parent->removeInstance(instance);
  delete instance;
  int status = kStatusClean;
  parent->markIoNets(status);
}

void flattenInstance(Block* parent, Instance* instance) {
  Block* sub = instance->block();
  // With the block as its own parent, the loops below would add to the very lists they walk.
  // Nothing is copied then.
  if (sub == nullptr || sub == parent) return;
  // Units and IOBs have to go first: the holder tests below then skip only primitives of
  // global-net blocks. Flattening a second instance of the same block finds nothing left to unmap.
  unmapBlock(sub);
  TypedListIterator<Instance> instances = sub->instanceIterator();
  for (Instance* x = instances.first(); x != nullptr; x = instances.next())
    copySubInstance(parent, instance, x);
  TypedListIterator<GlobalBlock> globals = sub->globalBlockIterator();
  for (GlobalBlock* g = globals.first(); g != nullptr; g = globals.next())
    copyGlobalBlock(parent, instance, g);
  TypedListIterator<SPad> pads = sub->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
    copyPad(parent, instance, pad);
  // Primitives held by a global-net block are not copied: the block's copy stands for them.
  TypedListIterator<Primitive> logic = sub->primitiveIterator();
  for (Primitive* p = logic.first(); p != nullptr; p = logic.next())
    if (p->holder() == nullptr) copyPrimitive(parent, instance, p);
  TypedListIterator<Primitive> buffers = sub->ioBufferIterator();
  for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next())
    if (p->holder() == nullptr) copyPrimitive(parent, instance, p);
  // Constraints follow the objects because some are copied onto primitives, which must exist in
  // the parent by then. The raw records are converted last, when the transfer has added its own.
  transferFlattenConstraints(parent, instance);
  parent->convertRawConstraints();
}

// ---- unmapping --------------------------------------------------------------------------------

void dissolveSObject(Block*, SObject* object) {
  // Members stay in the block as free primitives. The cleared holder is what lets flattenInstance
  // copy them afterwards.
  object->disconnectPins();
  TypedListIterator<Primitive> it = object->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->setHolder(nullptr);
}

void unmapBlock(Block* block) {
  // The units are gathered first because removing and deleting them would pull the list from under
  // the iterator. Each is dissolved before its deletion so that no primitive keeps a holder that
  // is gone.
  std::vector<SFu*> units;
  TypedListIterator<SFu> fus = block->functionUnitIterator();
  for (SFu* unit = fus.first(); unit != nullptr; unit = fus.next()) units.push_back(unit);
  for (SFu* unit : units) {
    dissolveSObject(block, unit);
    block->removeFunctionUnit(unit);   // with its own typed constraints
    delete unit;
  }
  std::vector<SIob*> iobs;
  TypedListIterator<SIob> it = block->iobIterator();
  for (SIob* iob = it.first(); iob != nullptr; iob = it.next()) iobs.push_back(iob);
  for (SIob* iob : iobs) {
    dissolveSObject(block, iob);
    block->removeIob(iob);
    delete iob;
  }
}

// ---- nets -------------------------------------------------------------------------------------

Net* parentNetForSink(Block* parent, Instance* instance, Net* net) {
  return parentNet(parent, instance, net, NetRole::Sink);
}

Net* parentNetForSource(Block* parent, Instance* instance, Net* net) {
  return parentNet(parent, instance, net, NetRole::Source);
}

// ---- copies -----------------------------------------------------------------------------------

void copySubInstance(Block* parent, Instance* instance, Instance* subInstance) {
  Instance* copy = parent->createInstance();
  copy->setName(hierarchyPrefix(instance) + subInstance->name());
  // The copy instantiates the same block as the original; nothing below it is duplicated.
  // Sub-instance ADD of instance U3 becomes "U3\ADD".
  copy->setBlock(subInstance->block());
  copy->setBlockName(subInstance->blockName());
  parent->addInstance(copy);
  TypedListIterator<InstanceConnection> it = subInstance->connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
    InstanceConnection* connection = copy->newConnection();
    connection->setPort(c->port());
    connection->setPortName(c->portName());
    // An unconnected port keeps its connection, with port and name but no net.
    if (c->net() == nullptr) continue;
    int direction = c->port() != nullptr ? c->port()->direction() : Port::kUnset;
    if (direction == Port::kOut) {
      Net* net = parentNetForSource(parent, instance, c->net());
      connection->setNet(net);
      net->setSourceConnection(connection);
    } else {
      // An inout connection reads the net and may drive it; one whose direction is not
      // known yet is kept as a reader.
      Net* net = parentNetForSink(parent, instance, c->net());
      connection->setNet(net);
      net->addSinkConnection(connection);
      if (direction == Port::kInout) net->setSourceConnection(connection);
    }
  }
}

// Constants become buffers, one per driven net, while any other signal is merged into the parent's
// own block for that signal, so the parent does not gain a second block for the same global line.
void copyGlobalBlock(Block* parent, Instance* instance, GlobalBlock* global) {
  String name = hierarchyPrefix(instance) + global->name();
  int signal = global->signal();
  if (signal == GlobalSignal::GLOBAL_ZERO || signal == GlobalSignal::GLOBAL_ONE) {
    // One buffer from the parent's constant for each net the constant drove; a block with
    // no output net drives nothing and leaves nothing behind.
    int k = 0;
    for (Net* out = global->firstOutputNet(); out != nullptr; out = global->nextOutputNet(out)) {
      // For a block named VCC in instance U3 with three output nets, the buffers are "U3\VCC",
      // "U3\VCC_1" and "U3\VCC_2".
      copyConstantOutput(parent, instance, global, out,
                         k == 0 ? name : name + String::format("_%d", k));
      ++k;
    }
    return;
  }
  GlobalBlock* target = parent->globalBlockFor(signal);
  if (Net* in = global->firstInputNet()) {
    Net* net = parentNetForSink(parent, instance, in);
    target->setFirstInputNet(net);
    net->addSinkPin(target, 0);
  }
  // Every net the line drove, not only the first: each keeps its driver.
  for (Net* out = global->firstOutputNet(); out != nullptr; out = global->nextOutputNet(out)) {
    Net* net = parentNetForSource(parent, instance, out);
    target->setFirstOutputNet(net);
    // The pin is looked up after the net is attached to the block, so that the net's source names
    // the output that really carries it; with several outputs that need not be pin 0.
    int pin = 0;
    target->findOutputNet(net, pin);
    net->setSourcePin(target, pin);
  }
}

void copyPad(Block* parent, Instance* instance, SPad* pad) {
  SPad* copy = parent->createPad();
  copy->setName(hierarchyPrefix(instance) + pad->name());
  parent->addPad(copy);
  // The net is looked up in the sink role, so a driver on the parent's net is left alone.
  if (pad->net() != nullptr) copy->setNet(parentNetForSink(parent, instance, pad->net()));
}

void copyPrimitive(Block* parent, Instance* instance, Primitive* primitive) {
  auto* copy = new Primitive(parent, *primitive);
  copy->setName(hierarchyPrefix(instance) + primitive->name());
  for (PinIndex pin(0); pin < primitive->inputCount(); ++pin) {
    Net* net = primitive->inputNet(pin.index());
    if (net == nullptr) continue;
    Net* outer = parentNetForSink(parent, instance, net);
    // The net must also list the primitive as a sink; if it does not, the copy's input is not
    // connected. The parent net has been looked up or created by then all the same.
    if (!net->hasSinkOn(primitive)) continue;
    outer->addSinkPin(copy, pin.index());
    copy->setInputNet(pin.index(), outer);
  }
  if (Net* out = primitive->firstOutputNet()) {
    Net* outer = parentNetForSource(parent, instance, out);
    // Only a primitive that the inner net names as its source takes over the outer net; otherwise
    // the outer net's source is not set to the copy.
    if (out->isSourceObject(primitive)) {
      outer->setSourcePin(copy, 0);
      copy->setFirstOutputNet(outer);
    }
  }
  // IO buffers live in a list of their own, which flattenInstance also walks separately, so the
  // copy has to go into the matching list of the parent.
  if (primitive->elementType().isIoBuffer())
    parent->addIoBufferPrimitive(copy);
  else
    parent->addPrimitive(copy);
}

}  // namespace tw
