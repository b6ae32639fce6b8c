/*
 * Keeps a function unit's pins, nets, members and configuration in step. While connected, the unit
 * stands on the nets in place of its members: setInputNet and setOutputNet move endpoints one pin
 * at a time, connectPins and disconnectPins exchange the whole set. Membership is held in members_
 * and in the primitive's holder, and the net code reads the holder to tell inside from outside, so
 * a primitive must be a member before nets are rewired around it. The configuration's family tells
 * assignInputs where select, A and B go on X1 to X3. Inversions change the configuration, except
 * where inverting a select swaps X2 and X3.
 */
#include "design/sfu.h"

#include "design/block.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr int kUnitInputs = 5;

// The types isFunctionUnitType accepts, less REG, so that a search for the unit's logic passes
// over its register.
bool isCombinationalType(ElementType type) {
  switch (type.value()) {
    case ElementType::MUX:
    case ElementType::AND:
    case ElementType::BUF:
    case ElementType::ONE:
    case ElementType::OR:
    case ElementType::XOR:
    case ElementType::ZERO: return true;
    default: return false;
  }
}

}  // namespace

// A pin outside 0-4 gives an empty string instead of failing.
String sfuInputName(int pin) {
  static const char* const kNames[kUnitInputs] = {"X1", "X2", "X3", "CLK", "CLR"};
  return String(pin >= 0 && pin < kUnitInputs ? kNames[pin] : "");
}

// The register-protected flag is passed along with the configuration, so the family may depend on
// it; set the flag before laying out inputs by family.
int CombConfig::family(const SFu& unit, int config) {
  return family(config, unit.isRegisterProtected());
}

// ---- construction ----------------------------------------------------------------------------

SFu::SFu(Block* owner) : SObject(kUnitInputs, 1, owner) {}

SFu::~SFu() {
  // Members are unlinked, not deleted. The holder is cleared only where it still names this unit,
  // so a primitive that has since gone to another holder keeps that one.
  while (Thing* item = members_.popHead()) {
    auto* member = static_cast<Primitive*>(item);
    if (member->holder() == this) member->setHolder(nullptr);
  }
}

String SFu::describe() const { return String::format("Fn Unit %s", name().c_str()); }
int SFu::inputCount() const { return kUnitInputs; }
bool SFu::isSingleOutputKind() const { return true; }
bool SFu::isSFu() const { return true; }
int SFu::sobjectType() const { return 1; }
bool SFu::hasPrimitives() const { return true; }

TypedListIterator<Primitive> SFu::primitiveIterator() const {
  return TypedListIterator<Primitive>(members_);
}

void SFu::collectConstraints(PtrList& list) const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    member->collectConstraints(list);
  SObject::collectConstraints(list);
}

// ---- pins and nets ---------------------------------------------------------------------------

void SFu::removeMemberSinks(Net* net) const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    net->removeSinksOf(member);
}

void SFu::setInputNet(int pin, Net* net) {
  TW_CHECK(pin >= 0 && pin < kUnitInputs);
  // The old sink goes first, while inputNet still returns the old net. Passing the net already on
  // the pin ends with one sink, removed here and added again below.
  if (Net* old = inputNet(pin)) old->removeSinkPin(this, pin);
  // The unit's pin now speaks for the members; their own sinks left on the net would count the
  // same load twice.
  if (net != nullptr) removeMemberSinks(net);
  SObject::setInputNet(pin, net);
  if (net != nullptr) net->addSinkPin(this, pin);
}

void SFu::setOutputNet(int pin, Net* net) {
  if (Net* old = outputNet(pin)) old->dropSourceOf(this);
  if (net != nullptr) {
    Primitive* driver = net->source() != nullptr ? net->source()->primitive() : nullptr;
    // A member that still drives the net gives up the source before the unit takes it over.
    if (driver != nullptr && driver->holder() == this) net->clearSource();
    net->setSourcePin(this, 0);
    removeMemberSinks(net);
  }
  SObject::setOutputNet(pin, net);
}

void SFu::connectClockOrClear(int pin, Net* net) {
  TW_CHECK(pin == CLK || pin == CLR);
  setInputNet(pin, net);
}

namespace {

bool hasSinkFor(const Net* net, const SObject* object, int pin) {
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next())
    if (sink->sobject() == object && sink->covers(pin)) return true;
  return false;
}

}  // namespace

void SFu::connectPins(Block*) {
  TypedListIterator<Primitive> it = primitiveIterator();
  // The members' endpoints go before the unit's are made, and internal nets are marked last, once
  // the unit's endpoints are in place.
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    member->disconnectPins();
  for (int pin = 0; pin < kUnitInputs; ++pin) {
    Net* net = inputNet(pin);
    // Once per pin, so that connecting twice leaves one endpoint.
    if (net != nullptr && !hasSinkFor(net, this, pin)) net->addSinkPin(this, pin);
  }
  if (Net* out = firstOutputNet()) out->setSourcePin(this, 0);
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    member->markInternalNets();
}

void SFu::disconnectPins() {
  // Only the endpoints go. The unit's pins keep their net pointers, which is what lets connectPins
  // put the endpoints back later.
  for (int pin = 0; pin < kUnitInputs; ++pin)
    if (Net* net = inputNet(pin)) net->removeSinkPin(this, pin);
  if (Net* out = firstOutputNet()) out->dropSourceOf(this);
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    member->connectPins(owner());
}

bool SFu::hasOutsideSink(const Net* net) const {
  if (net == nullptr) return false;
  // Sinks on the unit or its members are passed over, so the first foreign sink decides; a net
  // without sinks reaches nothing.
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    SObject* object = sink->sobject();
    if (object == nullptr) return true;   // a port or an instance connection
    if (object == this) continue;
    if (!object->isPrimitive()) return true;
    if (static_cast<Primitive*>(object)->holder() != this) return true;
  }
  return false;
}

// ---- members ---------------------------------------------------------------------------------

void SFu::appendMember(Primitive* primitive) {
  // memberCount_ is left alone here: absorbPrimitive counts its own primitive, and the clock and
  // clear buffers stay out of the limit of two that canAbsorb tests.
  members_.append(primitive);
  primitive->setHolder(this);
}

void SFu::addMember(Primitive* primitive) {
  appendMember(primitive);
  if (primitive->elementType() == ElementType::REG) registerPresent_ = 1;
}

Primitive* SFu::findLogicPrimitive(const Primitive* after) const {
  // Starting after a member walks on from it; a null or foreign primitive starts at the
  // head, passing over that primitive.
  ListNode* node = after != nullptr ? members_.findNode(after) : nullptr;
  node = node != nullptr ? node->next : members_.headNode();
  for (; node != nullptr; node = node->next) {
    auto* member = static_cast<Primitive*>(node->item);
    if (member != after && isCombinationalType(member->elementType())) return member;
  }
  return nullptr;
}

Primitive* SFu::findRegister() const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* member = it.first(); member != nullptr; member = it.next())
    if (member->elementType() == ElementType::REG) return member;
  return nullptr;
}

// ---- configuration and register --------------------------------------------------------------

void SFu::setConfiguration(int config) {
  TW_CHECK(config >= 0 && config < CombConfig::NUM_CONFIGS);
  config_ = config;
}

bool SFu::usesRegisterOutput() const { return CombConfig::readsRegisterOutput(config_); }

bool SFu::isRegisterOutputUsed() const {
  // Needs a REG among the members; registerPresent_ alone, as the fast-pin path sets it, is not
  // enough.
  return hasRegister() && (regOnOut_ != 0 || usesRegisterOutput());
}

bool SFu::isRegisterOutputUnused() const { return !isRegisterOutputUsed(); }

bool SFu::hasUnprotectedRegister() const { return hasRegister() && regProtect_ == 0; }

bool SFu::regVal(std::uint8_t& value) const {
  // With no value given, the caller's variable is left untouched.
  if (regValSet_ == 0) return false;
  value = regValue_;
  return true;
}

void SFu::setRegVal(std::uint8_t value) {
  regValSet_ = 1;
  regValue_ = value;
}

// ---- inversions and input assignment ---------------------------------------------------------

bool SFu::applyTransform(CombConfig::Transform transform) {
  int result = CombConfig::transformed(config_, transform);
  if (result == CombConfig::kUndefined) return false;
  // The swap leaves config_ as it is: "select ? A : B" with the select inverted equals "select ? B
  // : A", so exchanging the nets on X2 and X3 is the whole change.
  if (result == CombConfig::kSwapDataInputs)
    swapDataInputs();
  else
    config_ = result;
  return true;
}

void SFu::invertOutput() {
  if (!applyTransform(CombConfig::Complement)) TW_FATAL();
}

void SFu::invertOperandA() {
  if (!applyTransform(CombConfig::InvertA)) TW_FATAL();
}

void SFu::invertOperandB() {
  if (!applyTransform(CombConfig::InvertB)) TW_FATAL();
}

void SFu::invertSelect() {
  if (!applyTransform(CombConfig::InvertSelect)) TW_FATAL();
}

void SFu::swapDataInputs() {
  Net* x2 = inputNet(X2);
  Net* x3 = inputNet(X3);
  // Both nets are read beforehand because this call overwrites X2.
  setInputNet(X2, x3);
  setInputNet(X3, x2);
}

void SFu::assignInputs(Net* select, Net* a, Net* b) {
  // Family 0 leaves X1-X3 as they are; every other family sets all three.
  int fam = family();
  if (fam == 0) return;
  // Pins the family does not use stay null here and lose their old net in the final loop. Example:
  // family 6 with a on net n gives X1 = n, X2 = n and X3 no net.
  Net* x[3] = {nullptr, nullptr, nullptr};
  switch (fam) {
    case 1: x[1] = a; x[2] = a; break;
    case 2: x[0] = a; x[1] = b; x[2] = b; break;
    case 3: x[0] = a; break;
    case 4: x[0] = a; x[1] = a; x[2] = b; break;
    case 5: x[0] = a; x[1] = b; x[2] = a; break;
    case 6: x[0] = a; x[1] = a; break;
    case 7: x[0] = a; x[2] = a; break;
    case 8:
    case 9: {
      // X1 takes the operand on the fast pin, the other goes to X3 (family 8) or X2 (9).
      bool aIsFast = a != nullptr && a == fastPinNet_;
      bool bIsFast = b != nullptr && b == fastPinNet_;
      if (!aIsFast && !bIsFast) TW_FATAL();
      x[0] = aIsFast ? a : b;
      x[fam == 9 ? 1 : 2] = aIsFast ? b : a;
      break;
    }
    case 10: x[0] = select; x[1] = a; x[2] = b; break;
    case 11: x[0] = select; x[1] = a; break;
    case 12: x[0] = select; x[2] = a; break;
    case 13: x[0] = select; break;
    default: TW_FATAL();
  }
  for (int pin = X1; pin <= X3; ++pin) setInputNet(pin, x[pin]);
}

bool SFu::checkConfigInputs() const {
  // The pairs mirror assignInputs: where it puts one operand on two pins, those pins must agree.
  // Family 5, for example, puts A on both X1 and X3.
  switch (family()) {
    case 1:
    case 2: return inputNet(X2) == inputNet(X3);
    case 4:
    case 6: return inputNet(X1) == inputNet(X2);
    case 5:
    case 7: return inputNet(X1) == inputNet(X3);
    default: return true;
  }
}

}  // namespace tw
