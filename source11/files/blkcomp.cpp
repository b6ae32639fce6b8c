// The completion of a block read from its file. The steps run in a fixed order: instances
// must be resolved (their blocks read) before their ports can be bound, the IO nets must be
// set apart before the nets are checked, and default weights go on only after the register
// clears have their nets. A block read with any warning is left as read: its file is not
// trusted enough to complete.

#include "files/blkcomp.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Register pins.
constexpr int kRegD = 0;
constexpr int kRegClk = 1;
constexpr int kRegClr = 2;
// The same clear input as numbered on the function unit that holds a register. A clear tied low
// inside a unit is therefore set twice, on pin 2 of the register and on pin 4 of the unit.
constexpr int kSfuClr = 4;

// Default routing weights.
constexpr int kRegisterControlWeight = 56;
constexpr int kInputBufferOutputWeight = 53;
constexpr int kOutputBufferDataWeight = 59;
constexpr int kBufferInputWeight = 53;
constexpr int kGlobalInputWeight = 50;
constexpr int kConstantGlobalWeight = 20;
constexpr int kGlobalOutputWeight = 40;

// Falls back to the default input name when the primitive has no name for the pin, so a report can
// always name the input it means.
const char* inputPinName(const Primitive* p, int pin) {
  const char* name = p->pinName(PinIndex(pin), p->isPinInverted(PinIndex(pin)), 0);
  return name != nullptr ? name : SObject::defaultInputName(pin);
}

// Reports and marks the status in one step, so a check can go on to the next object after an error
// and the caller still learns of it.
void reportError(const Block* block, int& status, int id, MsgArg a1 = MsgArg(),
                 MsgArg a2 = MsgArg(), MsgArg a3 = MsgArg()) {
  reportMessage(Severity::Error, MessageModule::Reader, block->describe(), id, a1, a2, a3);
  raiseStatus(status, kStatusError);
}

// Takes no status: a warning given while completing a block does not stop the later steps.
void reportWarning(const Block* block, int id, MsgArg a1 = MsgArg(), MsgArg a2 = MsgArg()) {
  reportMessage(Severity::Warning, MessageModule::Reader, block->describe(), id, a1, a2);
}

bool isPortEndpoint(const NetSource* endpoint) {
  return endpoint != nullptr && endpoint->kind() == kPortEndpoint;
}

// Needs the instance outputs bound first, since a net driven by an instance would otherwise count
// as having no source. A net without a source gets that one report and is not looked at further.
void checkNets(Block* block, int& status) {
  TypedListIterator<Net> it = block->netIterator();
  for (Net* net = it.first(); net != nullptr; net = it.next()) {
    NetSource* source = net->source();
    if (source == nullptr) {
      reportError(block, status, kMsgNoSource, net->describe());
      continue;
    }
    // Only a net driven by a port can join an input port straight to an output port. The break
    // below keeps it to one report per net: a port that feeds two other ports gives one error, not
    // two.
    if (!isPortEndpoint(source)) continue;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      if (sink->kind() == kPortEndpoint) {
        reportError(block, status, kMsgConnectedToInputAndOutput, net->describe());
        break;
      }
    }
  }
}

// A register's unconnected inputs: CLR is tied to the block's zero unless the register is
// protected, D only warned of, CLK an error.
void checkRegisterInputs(Block* block, Primitive* reg, int& status) {
  // PROTECT on the register itself spares it the tie and the missing D warning, but not the
  // missing CLK error.
  bool isProtected = reg->findOwnConstraint(ConstraintType::PROTECT, nullptr, nullptr) != nullptr;
  if (reg->inputNet(kRegClr) == nullptr && !isProtected) {
    reportWarning(block, kMsgNoClearTyingLow, reg->describe());
    GlobalBlock* zero = block->globalBlockFor(GlobalSignal::GLOBAL_ZERO);
    // Output 0 of the zero block is reused once it has a net, so the registers tied low in one
    // block share that net.
    Net* low = zero->outputNetOrNew(0);
    reg->setInputNet(kRegClr, low);
    // A register inside a function unit is wired through the unit, so the unit's pin must be set
    // too and the unit makes the connection; a register on its own connects its own pins.
    if (SFu* unit = reg->functionUnit()) {
      unit->setInputNet(kSfuClr, low);
      unit->connectPins(block);
    } else {
      reg->connectPins(block);
    }
  }
  if (reg->inputNet(kRegD) == nullptr && !isProtected)
    reportWarning(block, kMsgMissingInput, "D", reg->describe());
  if (reg->inputNet(kRegClk) == nullptr)
    reportError(block, status, kMsgMissingInput, "CLK", reg->describe());
}

// Runs after the register's inputs are checked, so a clear just tied low gets 56 here. The
// constant weight of 20 comes later, in addGlobalBlockWeights, and finds the net already weighted.
// Pins without a net are passed over by addDefaultWeight.
void addDefaultWeights(Block* block, Primitive* p) {
  ElementType type = p->elementType();
  if (type == ElementType::REG) {
    addDefaultWeight(p->inputNet(kRegClk), kRegisterControlWeight, block);
    addDefaultWeight(p->inputNet(kRegClr), kRegisterControlWeight, block);
  }
  // CBUF is matched here for its outputs and again below for its inputs, so the nets on both sides
  // of it get a weight.
  if (type == ElementType::IBUF || type == ElementType::CBUF)
    for (int pin = 0; pin < p->outputCount(); ++pin)
      addDefaultWeight(p->outputNet(pin), kInputBufferOutputWeight, block);
  if (type == ElementType::OBUF) {
    addDefaultWeight(p->inputNet(0), kOutputBufferDataWeight, block);
    addDefaultWeight(p->inputNet(1), kBufferInputWeight, block);
  }
  if (type == ElementType::CBUF)
    for (int pin = 0; pin < p->inputCount(); ++pin)
      addDefaultWeight(p->inputNet(pin), kBufferInputWeight, block);
}

// For anything but a register only the first free input is reported: a gate with two open inputs
// gives one error. A register goes to checkRegisterInputs instead, because there each pin has its
// own rule.
void checkPrimitive(Block* block, Primitive* p, int& status) {
  ElementType type = p->elementType();
  PinIndex free;
  if (p->firstFreeInput(free)) {
    if (type == ElementType::REG)
      checkRegisterInputs(block, p, status);
    else
      reportError(block, status, kMsgMissingInput, inputPinName(p, free.index()), p->describe());
  }
  if (p->firstOutputNet() == nullptr && type != ElementType::CBUF && type != ElementType::PULLUP &&
      type != ElementType::PULLDOWN)
    reportWarning(block, kMsgNoOutput, p->describe());
  // Either constraint is enough; the error comes only when the buffer has neither CSIGNAL nor
  // RSIGNAL of its own.
  if (type == ElementType::CBUF &&
      p->findOwnConstraint(ConstraintType::CSIGNAL, nullptr, nullptr) == nullptr &&
      p->findOwnConstraint(ConstraintType::RSIGNAL, nullptr, nullptr) == nullptr)
    reportError(block, status, kMsgControlBufferNeedsConstraint, p->describe());
  addDefaultWeights(block, p);
}

void checkPrimitives(Block* block, int& status) {
  // Tying a clear low may add a global-net block and a net, never a primitive; the lists
  // are walked as they stand.
  TypedListIterator<Primitive> logic = block->primitiveIterator();
  for (Primitive* p = logic.first(); p != nullptr; p = logic.next())
    checkPrimitive(block, p, status);
  TypedListIterator<Primitive> buffers = block->ioBufferIterator();
  for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next())
    checkPrimitive(block, p, status);
}

void makeGlobalNetBlocks(Block* block) {
  // Collected first: the global-net blocks made below add endpoints, not constraints, but
  // the walk must not depend on that.
  std::vector<Net*> nets;
  const ConstraintManager& manager = block->constraints();
  ConstraintType global(ConstraintType::GLOBAL);
  // Each search resumes after the constraint found last, and a null start finds the first. GLOBAL
  // constraints on other owners are passed over, which is what makes the cast to Net valid.
  for (const Constraint* c = manager.findKind(global, nullptr, nullptr); c != nullptr;
       c = manager.findKind(global, c, nullptr))
    if (c->isOnNet()) nets.push_back(static_cast<Net*>(c->owner()));
  for (Net* net : nets) {
    // The choice rests on the sources as they stand now, so it has to follow bindInstancePorts,
    // which makes sources of the connections to instance outputs.
    if (net->source() == nullptr)
      block->globalNetBlockForInput(net);
    else
      block->globalNetBlockForOutput(net);
  }
}

// Comes last in readEnd so that a zero block made while tying clears is checked and weighted with
// the others.
void settleGlobalBlocks(Block* block, int& status) {
  TypedListIterator<GlobalBlock> it = block->globalBlockIterator();
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next()) g->checkDriver(status, block);
  addGlobalBlockWeights(block);
}

}  // namespace

void addGlobalBlockWeights(Block* block) {
  TypedListIterator<GlobalBlock> it = block->globalBlockIterator();
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next()) {
    addDefaultWeight(g->inputNet(0), kGlobalInputWeight, block);
    // Only the constant zero and one get the lower output weight, 20 instead of 40. The input
    // weight is tried on every global block, and an input without a net is ignored.
    bool constant =
        g->signal() == GlobalSignal::GLOBAL_ZERO || g->signal() == GlobalSignal::GLOBAL_ONE;
    for (int pin = 0; pin < g->outputCount(); ++pin)
      addDefaultWeight(g->outputNet(pin), constant ? kConstantGlobalWeight : kGlobalOutputWeight,
                       block);
  }
}

// The first weight on a net stays, so the order of the callers decides between roles. A net from a
// global block to a register clock gets 56 in checkPrimitives, and the later 40 is turned down
// here. Returns true only when a weight was attached.
bool addDefaultWeight(Net* net, int value, Block* block) {
  if (net == nullptr || net->findOwnConstraint(ConstraintType::W, nullptr, nullptr) != nullptr)
    return false;
  auto* weight =
      new ValueConstraint(net, NamedType(NamedType::NET), ConstraintType(ConstraintType::W), value);
  ConstraintManager& manager = block->constraints();
  // A refused constraint never passes to the manager, so it is deleted here.
  if (!manager.canAttach(weight)) {
    delete weight;
    return false;
  }
  manager.attach(weight);
  return true;
}

// Up to the binding of ports, a status that is not clean ends the completion. From markIoNets on,
// errors are only gathered in the status and the remaining steps still run, so one read reports
// what all of them find. That is also why the results of the bind and check calls are not tested.
void Block::readEnd(int& status, Thing* context) {
  if (!isLoaded() || isReplacedCopy()) return;
  applyReplaceConstraints();
  if (status != kStatusClean) return;
  // The context need not be a design; the block's own design then serves. If that is null too,
  // resolveInstances uses the blocks the instances already hold.
  auto* design = dynamic_cast<Design*>(context);
  if (design == nullptr) design = this->design();
  if (!resolveInstances(status, design)) {
    raiseStatus(status, kStatusError);
    return;
  }
  // An instantiated block whose file failed to read has said so; binding against what it
  // holds would only add a report for every port it lacks.
  if (status != kStatusClean) return;
  markIoNets(status);
  bindInstancePorts(status);
  checkInstanceConnections(status);
  pruneIntoReplacedCopy();
  // The plain block's conversion: what needs the layouts waits until the design is open.
  if (!Block::convertRawConstraints()) raiseStatus(status, kStatusError);
  makeGlobalNetBlocks(this);
  checkNets(this, status);
  checkPrimitives(this, status);
  checkFreeIoBuffers(status);
  TypedListIterator<SIob> iobs = iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
    iob->configureDirection(status, this);
  settleGlobalBlocks(this, status);
}

// Goes on after a failure so that every instance without a block is named. True means only that
// each instance has a block: the status may still have been raised while reading one, so readEnd
// tests it separately.
bool Block::resolveInstances(int& status, Design* design) {
  bool ok = true;
  TypedListIterator<Instance> it = instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    Block* block =
        design != nullptr ? design->resolveInstanceBlock(status, instance) : instance->block();
    if (block != nullptr) continue;
    String what = instance->blockName().isEmpty()
                      ? instance->describe()
                      : String::format("%s of %s", instance->describe().c_str(),
                                       instance->blockName().c_str());
    reportError(this, status, kMsgCannotLoad, what);
    ok = false;
  }
  return ok;
}

// Pairs ports with connections by name. Example: for a block with ports A, B and Q and an instance
// connecting A and Q, both are bound, and B is an error if it is an input with a net inside the
// block.
bool Block::bindInstancePorts(int& status) {
  bool ok = true;
  TypedListIterator<Instance> it = instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    Block* block = instance->block();
    if (block == nullptr) continue;
    TypedListIterator<Port> ports = block->portIterator();
    for (Port* port = ports.first(); port != nullptr; port = ports.next()) {
      InstanceConnection* connection = instance->findConnection(port->name());
      if (connection != nullptr) {
        connection->setPort(port);
        // An output port of the inner block drives the net outside it, so the connection becomes
        // that net's source; checkNets relies on this.
        if (port->direction() == Port::kOut) connection->makeSource(status);
        continue;
      }
      // A port with no net inside its block may be left open without a report. Of the rest, an
      // open input is an error, an open output a warning, and other directions pass silently.
      if (port->net() == nullptr) continue;
      if (port->direction() == Port::kIn) {
        reportError(this, status, kMsgPortUnconnected, port->describe(), instance->describe());
        ok = false;
      } else if (port->direction() == Port::kOut) {
        reportWarning(this, kMsgPortUnconnected, port->describe(), instance->describe());
      }
    }
  }
  return ok;
}

// Must follow bindInstancePorts: a connection still without a port is one whose name matched no
// port of the instance's block.
bool Block::checkInstanceConnections(int& status) {
  bool ok = true;
  TypedListIterator<Instance> it = instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    TypedListIterator<InstanceConnection> connections = instance->connectionIterator();
    for (InstanceConnection* c = connections.first(); c != nullptr; c = connections.next()) {
      if (c->port() != nullptr) continue;
      String net = c->net() != nullptr ? c->net()->describe() : c->describe();
      String block = instance->block() != nullptr
                         ? instance->block()->describe()
                         : String::format("Block %s", instance->blockName().c_str());
      reportError(this, status, kMsgConnectsToUnknownPort, net, c->portName(), block);
      ok = false;
    }
  }
  return ok;
}

// Works in two passes because a pull may be listed before the buffer on its net; pulls are judged
// only once all buffers have been seen.
bool Block::checkFreeIoBuffers(int& status) {
  // Per pad-side net: whether an IBUF or OBUF is there.
  std::unordered_map<std::string, bool> buffered;
  std::vector<Primitive*> pulls;
  TypedListIterator<Primitive> it = ioBufferIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    ElementType type = p->elementType();
    bool pull = type == ElementType::PULLUP || type == ElementType::PULLDOWN;
    bool buffer = type == ElementType::IBUF || type == ElementType::OBUF;
    bool inIob = p->holder() != nullptr && p->holder()->isSIob();
    if (inIob || (!pull && !buffer)) continue;
    // The pad is on the output side of an OBUF, but on input 0 of an IBUF and of a pull.
    Net* padNet = type == ElementType::OBUF ? p->firstOutputNet() : p->inputNet(0);
    if (padNet == nullptr) {
      status = kStatusError;
      if (type == ElementType::OBUF)
        reportMessage(Severity::Error, MessageModule::Reader, describe(), kMsgNoOutput,
                      p->describe());
      else
        reportMessage(Severity::Error, MessageModule::Reader, describe(), kMsgMissingInput,
                      inputPinName(p, 0), p->describe());
      continue;
    }
    // The lookup adds false for a new net and leaves an existing entry alone, so a pull met after
    // its buffer does not clear the mark.
    bool& hasBuffer = buffered[padNet->name().str()];
    if (buffer) hasBuffer = true;
    if (pull) pulls.push_back(p);
  }
  for (Primitive* p : pulls) {
    // Not null here: pulls without a net on input 0 were reported in the first pass and never
    // collected.
    Net* padNet = p->inputNet(0);
    if (buffered[padNet->name().str()]) continue;
    status = kStatusError;
    reportMessage(Severity::Error, MessageModule::Reader, describe(), kMsgPullBadlyConnected,
                  p->name());
  }
  return status == kStatusClean;
}

}  // namespace tw
