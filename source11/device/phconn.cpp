/*
 * Keeps the pins of a resource and the connections between pins. An input points to the one output
 * that drives it; the output and its owner hold counts of their loads, which attach and
 * detachDriver keep in step while raising the wiring generation. Pins are made on first request,
 * found without creation by the peek methods, and given up through release. Tracing goes back from
 * input to driver through input 0 of each multiplexer, to find the real source, the inversion or
 * the net. The reach and attach methods decide whether a candidate may drive an input, directly or
 * by way of a far multiplexer.
 */
#include "device/phconn.h"

#include <algorithm>
#include <vector>

#include "device/aobject.h"
#include "device/fnomux.h"
#include "device/phobject.h"
#include "device/phcoord.h"
#include "device/phwire.h"
#include "device/routmxcd.h"
#include "foundation/util.h"

namespace tw {

namespace {
// generation rises on rewiring and on deletion, resources on deletion alone, so a value stamped
// with resources outlives a change of wiring but not the loss of a pin.
uint64_t generation = 1;
uint64_t resources = 1;
}  // namespace

uint64_t wiringGeneration() { return generation; }
void noteWiringChange() { ++generation; }

uint64_t resourceGeneration() { return resources; }
// Both counters rise because a new object can be given the address of a deleted one, and a value
// kept by address must then not be taken for current.
void noteResourceDeleted() {
  ++resources;
  ++generation;
}

// ---- PhInput -----------------------------------------------------------------------------

// Stamp 0 is never current, so an input made before any search carries no mark.
uint32_t PhInput::searchStamp_ = 1;

void PhInput::nextSearchStamp() {
  // The increment after 4294967295 wraps to 0, the value reserved for inputs without a mark, so it
  // moves on to 1.
  if (++searchStamp_ == 0) searchStamp_ = 1;
}

// Inputs are made late, when the owner may already have loads. noteLoadsOnInputs reaches existing
// inputs only, so a new one has to copy the flag itself.
PhInput::PhInput(PhConn* owner) : PhPin(owner), ownerHasLoads_(owner->attachedLoads() != 0) {}

PhInput::~PhInput() { noteResourceDeleted(); }

String PhInput::describe() const {
  String name;
  owner_->inputNameOf(name, const_cast<PhInput*>(this));
  return name;
}

// Mode 2 clears the search mark and keeps the input. True, meaning that the caller may delete it,
// comes only in mode 0 and for an undriven input, so that no driver still counts it.
bool PhInput::release(int mode) {
  if (mode == 2) {
    clearPropagationMark();
    return false;
  }
  return mode == 0 && driver_ == nullptr;
}

// The drawing of connections is defined with the layout drawing (draw/phdraw.cpp).

PhOutput* PhInput::attach(uint32_t tag, PhOutput* driver) {
  // The former driver must give up its counts before the pointer is overwritten. This also clears
  // the tag, so the new tag is stored afterwards.
  if (driver_ != nullptr) detach();
  tag_ = tag;
  driver_ = driver;
  // The owner is told while driver_ is already the new one but the driver's counts have not yet
  // risen.
  owner_->inputDriverChanged(this);
  noteWiringChange();
  if (driver_ != nullptr) {
    ++driver_->useCount_;
    // useCount_ belongs to one output, attachedLoads_ to all outputs of the resource. The flag on
    // the inputs changes only between no load and one, so later loads need no update.
    if (++driver_->owner_->attachedLoads_ == 1) driver_->owner_->noteLoadsOnInputs();
  }
  return driver;
}

void PhInput::detach() {
  detachDriver();
  tag_ = 0;
}

// Unlike detach, this leaves the tag in place. An undriven input answers null and its owner is not
// told, but the generation rises all the same.
PhOutput* PhInput::detachDriver() {
  PhOutput* former = driver_;
  if (former != nullptr) {
    --former->useCount_;
    if (--former->owner_->attachedLoads_ == 0) former->owner_->noteLoadsOnInputs();
  }
  driver_ = nullptr;
  if (former != nullptr) owner_->inputDriverChanged(this);
  noteWiringChange();
  return former;
}

// ---- PhInput: tracing through multiplexers ------------------------------------------------

namespace {

// The input through which a multiplexer passes on what drives it; null for a resource that
// is not a multiplexer or a multiplexer whose input was never made.
PhInput* passedInput(PhOutput* out) {
  PhConn* owner = out->owner();
  if (!owner->isOnMux()) return nullptr;
  PhInput* input;
  owner->peekInput(input, 0);
  return input;
}

bool holds(const std::vector<PhInput*>& walked, const PhInput* input) {
  return std::find(walked.begin(), walked.end(), input) != walked.end();
}

PhObject* siteOf(PhConn* resource) { return resource != nullptr ? resource->asObject() : nullptr; }

}  // namespace

// A chain of multiplexers that closes on itself, through this input or behind it, has no
// real driver.
bool PhInput::traceDriver(PtrList& path) {
  if (driver_ == nullptr) return false;
  std::vector<PhInput*> walked{this};
  // The path starts with this input and gains one input per multiplexer passed. For a function
  // unit driving multiplexer M, which drives this input, it holds this input and then M's, whose
  // driver is the real one. When the trace fails, the path keeps what was walked so far.
  path.append(this);
  PhOutput* out = driver_;
  while (out->owner()->isOnMux()) {
    // inputAt makes a missing input, so a trace can add a pin; being undriven, it ends the trace.
    PhInput* input = out->owner()->inputAt(0);
    if (holds(walked, input) || !input->isDriven()) return false;
    walked.push_back(input);
    path.append(input);
    out = input->driver();
  }
  return true;
}

bool PhInput::inversionFromDriver(PhOutput*& driver) {
  PtrList path;
  // False also stands for a chain without a source, so a caller that must tell the two apart looks
  // at driver, which is null in that case.
  if (!traceDriver(path)) {
    driver = nullptr;
    return false;
  }
  driver = static_cast<PhInput*>(path.lastItem())->driver();
  bool inverted = false;
  // Only the parity counts: two inverting steps on the path cancel out, three invert.
  for (ListNode* node = path.tailNode(); node != nullptr; node = node->prev) {
    auto* input = static_cast<PhInput*>(node->item);
    if (input->owner()->isInvertingFrom(input->driver())) inverted = !inverted;
  }
  return inverted;
}

bool PhInput::isInverted() {
  PhOutput* driver;
  return inversionFromDriver(driver);
}

// Back to the source of the chain, whose mapping names the net; a chain that no source
// drives takes the net of the first real sink it leads to. The register-access lines
// carry no net.
Net* PhInput::logicalNet() {
  Net* net = nullptr;
  // An input of a site needs no walk: the site resolves the net from the input's index. The last
  // argument is true for an input index and false for an output index.
  if (!owner_->isOnMux()) {
    if (PhObject* site = siteOf(owner_)) site->resolveMappedNet(net, owner_->inputIndex(this), true);
    return net;
  }
  std::vector<PhInput*> walked{this};
  for (PhOutput* out = driver_; out != nullptr;) {
    PhConn* source = out->owner();
    if (!source->isOnMux()) {
      const PhCoord& c = *source->constCoord();
      if (c.isGlobal() && c.globalSignal().isRegisterAccess()) return nullptr;
      if (PhObject* site = siteOf(source)) site->resolveMappedNet(net, source->outputIndex(out), false);
      return net;
    }
    PhInput* input = passedInput(out);
    if (input == nullptr) break;
    // Coming back to this multiplexer, or to an input already walked, means a closed ring, which
    // has no net.
    if (input->owner() == owner_ || holds(walked, input)) return nullptr;
    walked.push_back(input);
    out = input->driver();
  }
  PhOutput* through = nullptr;
  // Reached when the chain ends undriven: the search turns forward, through this multiplexer's own
  // output to a real sink.
  if (!owner_->throughOutputCreate(this, through) || through == nullptr) return nullptr;
  PhConn* sink;
  int index;
  if (!through->firstRealSink(sink, index)) return nullptr;
  if (PhObject* site = siteOf(sink)) site->resolveMappedNet(net, index, true);
  return net;
}

// An output multiplexer is also reached through the far multiplexer of its cell: the far
// multiplexer is then attached to the driver and stands in for it. A driver that cannot
// reach the far multiplexer either does not reach this input.
bool PhInput::reachFromDriver(PhOutput*& driver, bool dropComputedList) {
  if (driver->owner()->isOnGlobal()) return true;
  PhOutput* given = driver;
  bool computedHere = !given->hasDestinationList();
  std::span<PhInput* const> reached = given->destinations();
  bool direct = std::find(reached.begin(), reached.end(), this) != reached.end();
  // The list is dropped only if this call computed it, so one that existed before stays. The
  // search above must come first, since the span refers to the list being released.
  if (dropComputedList && computedHere) given->release(1);
  if (direct) return true;

  const PhCoord& c = *owner_->constCoord();
  if (!c.isOutMux()) return false;
  PhConn* far = owner_->siteTile()->muxObjectCreate(FarMuxCoord(c.point(), c.direction()));
  PhOutput* farOutput = far->outputAt(0);
  PhOutput* viaFar = farOutput;
  // Both hops must hold before anything is attached: the far multiplexer's output to this input,
  // then the given driver to the far multiplexer's input. The caller learns of the detour by
  // driver coming back as the far output.
  if (!reachFromDriver(viaFar, dropComputedList)) return false;
  PhInput* farInput = far->inputAt(0);
  if (!farInput->reachFromDriver(given, dropComputedList)) return false;
  farInput->attachDriver(given);
  driver = farOutput;
  return true;
}

// The far multiplexer's input must have been free (or driven by the candidate already)
// and its partner must agree, else it is put back as it was.
bool PhInput::attachReachable(PhOutput* candidate, bool askPartner) {
  if (isDriven()) return false;
  // The partner is asked first: reachFromDriver may already have attached the far
  // multiplexer when it answers.
  if (askPartner && !partnerMuxAccepts(candidate)) return false;
  // The far input's driver and tag are saved before reachFromDriver, which may replace them.
  PhInput* farInput = nullptr;
  PhOutput* farDriver = nullptr;
  uint32_t farTag = 0;
  const PhCoord& at = *owner_->constCoord();
  if (at.isOutMux()) {
    PhConn* far = owner_->siteTile()->muxObjectCreate(FarMuxCoord(at.point(), at.direction()));
    farInput = far->inputAt(0);
    farDriver = farInput->driver();
    farTag = farInput->tag();
  }
  PhOutput* driver = candidate;
  bool reached = reachFromDriver(driver, true);
  if (reached && driver != candidate && farInput != nullptr) {
    // Three cases follow a detour. If the candidate already drove the far input, it is accepted as
    // it stands. If the far input was free, it is detached again first, because partnerMuxAccepts
    // refuses a driven input, and then the partner decides. If another driver held it, the detour
    // is refused and that driver is put back with its tag.
    bool accepted = farDriver == candidate;
    if (farDriver == nullptr) {
      farInput->detach();
      accepted = farInput->partnerMuxAccepts(candidate);
    }
    if (accepted)
      farInput->attach(farTag, candidate);
    else if (farDriver != nullptr)
      farInput->attach(farTag, farDriver);
    reached = accepted;
  }
  if (!reached) return false;
  // Here driver is the candidate itself, or the far multiplexer's output when the detour was
  // taken.
  attach(0, driver);
  return true;
}

bool PhInput::partnerMuxAccepts(PhOutput* candidate) {
  if (driver_ != nullptr) return false;
  const PhCoord& c = *owner_->constCoord();
  if (!c.isFarOrNear()) return true;
  // The cast relies on near and far coordinates belonging to PhBlockEndMux objects alone. Other
  // kinds have no partner and have accepted above.
  return static_cast<PhBlockEndMux*>(owner_)->partner()->pairedWith(candidate);
}

// Looks through one multiplexer at most. Unless throughMux comes back true, the coordinate is that
// of this input's own resource, not of its driver.
const PhCoord* PhInput::sourceCoord(bool& throughMux) {
  throughMux = false;
  if (driver_ != nullptr) {
    PhInput* passed = nullptr;
    if (driver_->owner()->throughInputCreate(passed, driver_) && passed != nullptr &&
        passed->isDriven()) {
      throughMux = true;
      return passed->driver()->owner()->constCoord();
    }
  }
  return owner_->constCoord();
}

// ---- PhOutput ----------------------------------------------------------------------------

PhOutput::~PhOutput() {
  // A multiplexer's input may keep this output for the maze search.
  PhInput* in = nullptr;
  if (owner_->peekInput(in, 0) && in->searchOutput() == this) in->setSearchOutput(nullptr);
  freeDestinations();
  noteResourceDeleted();   // a value kept by this output's address is stale
}

String PhOutput::describe() const {
  String name;
  owner_->outputNameOf(name, const_cast<PhOutput*>(this));
  return name;
}

// Modes other than 2 drop the destination list, even when the output is in use and has to stay.
bool PhOutput::release(int mode) {
  if (mode == 2) return false;
  dropDestinations();
  return mode == 0 && useCount_ == 0;
}

// ---- PhConn: pins ------------------------------------------------------------------------

template <class Pin>
Pin*& PhConn::slot(PinSlots<Pin>& pins, int count, int i) {
  // A single pin is held directly and more than one in an array. Below two the index is ignored
  // and not checked, so callers rule out a count of zero first.
  if (count < 2) return pins.one;
  if (i < 0 || i >= count) TW_FATAL();
  return pins.many[i];
}

PhConn::PhConn(int inputCount, int outputCount, AObject* siteTile)
    : inputSlots_(static_cast<int16_t>(inputCount)),
      outputSlots_(static_cast<int16_t>(outputCount)),
      siteTile_(siteTile) {
  // The trailing parentheses set the array to null, which marks pins not yet made.
  if (inputCount >= 2)
    inputs_.many = new PhInput*[inputCount]();
  else
    inputs_.one = nullptr;
  if (outputCount >= 2)
    outputs_.many = new PhOutput*[outputCount]();
  else
    outputs_.one = nullptr;
}

void PhConn::noteLoadsOnInputs() {
  for (int i = 0; i < inputSlots_; ++i)
    if (PhInput* input = slot(inputs_, inputSlots_, i)) input->ownerHasLoads_ = attachedLoads_ != 0;
}

PhConn::~PhConn() {
  noteResourceDeleted();
  // Inputs go first and their slots are emptied, because the destructor of an output looks at
  // input 0 and must not find a deleted one.
  for (int i = inputSlots_ - 1; i >= 0; --i) {
    PhInput*& input = slot(inputs_, inputSlots_, i);
    delete input;
    input = nullptr;
  }
  for (int i = outputSlots_ - 1; i >= 0; --i) {
    PhOutput*& output = slot(outputs_, outputSlots_, i);
    delete output;
    output = nullptr;
  }
  if (inputSlots_ >= 2) delete[] inputs_.many;
  if (outputSlots_ >= 2) delete[] outputs_.many;
}

bool PhConn::peekInputSlot(PhInput*& input, int i) const {
  input = nullptr;
  if (inputSlots_ == 0) return false;
  auto& self = const_cast<PhConn&>(*this);
  input = slot(self.inputs_, inputSlots_, i);
  return input != nullptr;
}

bool PhConn::peekOutputSlot(PhOutput*& output, int i) const {
  output = nullptr;
  if (outputSlots_ == 0) return false;
  auto& self = const_cast<PhConn&>(*this);
  output = slot(self.outputs_, outputSlots_, i);
  return output != nullptr;
}

PhInput* PhConn::inputAtSlot(int i) {
  if (inputSlots_ == 0) TW_FATAL();
  PhInput*& input = slot(inputs_, inputSlots_, i);
  if (input == nullptr) {
    input = new PhInput(this);
    // The slot is already filled, so the hook can find the new input through its owner.
    inputMade(input);
  }
  return input;
}

PhOutput* PhConn::outputAtSlot(int i) {
  if (outputSlots_ == 0) TW_FATAL();
  PhOutput*& output = slot(outputs_, outputSlots_, i);
  if (output == nullptr) output = new PhOutput(this);
  return output;
}

// Peeks only, so looking up a pin creates none. A pin of another resource gives index -1.
bool PhConn::findInput(const PhInput* input, int& index) const {
  for (int i = inputSlots_ - 1; i >= 0; --i) {
    PhInput* candidate;
    if (peekInput(candidate, i) && candidate == input) {
      index = i;
      return true;
    }
  }
  index = -1;
  return false;
}

bool PhConn::findOutput(const PhOutput* output, int& index) const {
  for (int i = outputSlots_ - 1; i >= 0; --i) {
    PhOutput* candidate;
    if (peekOutput(candidate, i) && candidate == output) {
      index = i;
      return true;
    }
  }
  index = -1;
  return false;
}

int PhConn::inputIndex(const PhInput* input) const {
  int index;
  findInput(input, index);
  return index;
}

int PhConn::outputIndex(const PhOutput* output) const {
  int index;
  findOutput(output, index);
  return index;
}

// Empties the slot without deleting the pin, which stays with the caller.
void PhConn::clearInput(int i) {
  if (inputSlots_ > 0) slot(inputs_, inputSlots_, i) = nullptr;
}

void PhConn::clearOutput(int i) {
  if (outputSlots_ > 0) slot(outputs_, outputSlots_, i) = nullptr;
}

Layout* PhConn::layout() const { return siteTile_->layout(); }

bool PhConn::isOnPfu() { return coord()->isPfu(); }
bool PhConn::isOnIob() { return coord()->isIob(); }
bool PhConn::isOnGlobal() { return coord()->isGlobal(); }
bool PhConn::isOnMux() { return coord()->isMux(); }

// A single destination carries no load of its own.
void PhConn::addFanoutLoads(DelayAccumulator& delay, int outputIndex,
                            const std::function<bool(const PhInput&)>& accepts) {
  PhOutput* output;
  if (!peekOutput(output, outputIndex) || output == nullptr) return;
  bool computedHere = !output->hasDestinationList();
  std::span<PhInput* const> reached = output->destinations();
  if (reached.size() > 1) {
    for (PhInput* input : reached)
      if (!accepts || accepts(*input))
        input->owner()->addInputLoad(delay, input->owner()->inputIndex(input), output);
  }
  // On an output, release frees the list and merely answers whether the pin could go; nothing is
  // deleted here, so the result is ignored.
  if (computedHere) output->release(0);
}

void PhConn::removeFromSite() { siteTile_->deleteObjectAt(*coord()); }

// Pins never made count as released. Existing pins answer true only in mode 0, so in other modes
// the result is false as soon as one pin exists.
bool PhConn::release(int mode) {
  bool all = true;
  for (int i = inputSlots_ - 1; i >= 0; --i) {
    PhInput* input;
    if (!peekInput(input, i)) continue;
    if (!input->release(mode)) {
      all = false;
    } else if (mode == 0) {
      clearInput(i);
      delete input;
    }
  }
  for (int i = outputSlots_ - 1; i >= 0; --i) {
    PhOutput* output;
    if (!peekOutput(output, i)) continue;
    if (!output->release(mode)) {
      all = false;
    } else if (mode == 0) {
      clearOutput(i);
      delete output;
    }
  }
  return all;
}

// ---- PhConn: defaults of the contract ----------------------------------------------------

bool PhConn::isInvertingFrom(PhOutput*) { return false; }
// The defaults come in two sorts: a fatal report where a kind must supply its own answer before it
// is asked, and a false or empty answer where the operation may simply not apply.
bool PhConn::inputDriver(PhOutput*&) { TW_FATAL(); }
bool PhConn::isUsed() { TW_FATAL(); }
void PhConn::destinations(DestinationBuilder&, PhOutput*) {}
void PhConn::sources(PtrList&, PhInput*) { TW_FATAL(); }
void PhConn::transfer(TransferContext&) {}

void PhConn::transferConnections(TransferContext& context) {
  for (int i = 0; i < inputCount(); ++i) {
    PhInput* input;
    if (peekInput(input, i) && input->isDriven()) input->transfer(context);
  }
}

bool PhConn::invertOutput() { return false; }

// 255 is the code for a driver that cannot be selected, so by default a resource selects none.
bool PhConn::selectCodeFor(uint8_t& code, PhOutput*) {
  code = 255;
  return false;
}

void PhConn::unsupportedOperation(int, int) { TW_FATAL(); }
bool PhConn::selectCode(uint8_t&) { TW_FATAL(); }
int PhConn::inClass(PhInput*) { TW_FATAL(); }
int PhConn::outClass(PhInput*, PhOutput*) { TW_FATAL(); }

void PhConn::inputNameOf(String& out, PhInput* input) { inputName(out, inputIndex(input)); }
void PhConn::inputName(String&, int) { TW_FATAL(); }
void PhConn::outputNameOf(String& out, PhOutput* output) { outputName(out, outputIndex(output)); }
void PhConn::outputName(String&, int) { TW_FATAL(); }

// By default nothing passes through a resource, so sourceCoord does not look behind it.
bool PhConn::throughInputCreate(PhInput*&, PhOutput*) { return false; }
bool PhConn::throughInput(PhInput*&, PhOutput*) { return false; }
bool PhConn::throughOutputCreate(PhInput*, PhOutput*&) { return false; }
bool PhConn::throughOutput(PhInput*, PhOutput*&) { return false; }

// The delay operations are defined with the delay models (timing/dlyconn).

int PhConn::transmit(PhOutput*, PhInput*, Net*, bool&) { TW_FATAL(); }

// draw, drawInputs and drawOutputTo are defined with the layout drawing
// (draw/phdraw.cpp).
Point PhConn::outputPinPoint(PhOutput*) { TW_FATAL(); }
Point PhConn::inputPinPoint(PhInput*) { TW_FATAL(); }

}  // namespace tw
