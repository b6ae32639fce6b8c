/*
 * Implements the behaviour shared by logical netlist objects: serial numbers, naming through the
 * owner block, net slots per pin, and the keyword pairs a reader did not recognise. A connection
 * has two sides, the slot in the object that points to a net and the source or sink endpoint in
 * the net that points back. The plain setters change the slot only, while outputNetOrNew() and its
 * siblings set both sides, and disconnectPins() removes endpoints but leaves the slots. The
 * virtual defaults describe an object with one output and no member primitives. NamedType's
 * conversions and the reader for names after a keyword are here as well.
 */
#include "design/sobject.h"

#include <ostream>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

bool SObject::checkOwnSource(const Net* net, const PtrList& members, int& status) const {
  // A null net and a net without a source both pass, so only a net that already has a driver can
  // fail.
  NetSource* source = net != nullptr ? net->source() : nullptr;
  if (source == nullptr) return true;
  Thing* driver = source->object();
  // The member list is searched only for a pin endpoint; a source of another kind passes only when
  // its object is the holder itself.
  if (driver == this || (source->kind() == kPinEndpoint && members.findNode(driver) != nullptr))
    return true;
  reportMessage(Severity::Error, MessageModule::Reader, owner()->describe(),
                kMsgAttemptToRespecifySource, net->describe());
  raiseStatus(status, kStatusError);
  return false;
}

bool readRecordName(int& status, const char* keyword, std::istream& in, const String& context,
                    String& name) {
  // Taken before the read, so that the message gives the line where the name was expected even if
  // the read moves past it.
  int line = currentLineNumber();
  if (readSymbol(in, name) && !inputEnded(in)) return true;
  raiseStatus(status, kStatusError);
  if (!inputEnded(in))
    reportMessage(Severity::Error, MessageModule::Reader, context, kMsgMissingNetName, keyword,
                  line, readerFileName());
  return false;
}

namespace {

// Holds the last number handed out, not the next one: after three objects it reads 3, and the
// fourth gets 4.
std::uint32_t serialCounter = 0;

// The list every object without members iterates.
const PtrList& noMembers() {
  // Made on first use and never deleted, so iterators over it stay valid even while static objects
  // are destroyed at program exit.
  static const PtrList* empty = new PtrList;
  return *empty;
}

}  // namespace

std::uint32_t currentSerialNumber() { return serialCounter; }
// Objects that outlive this call keep their serials, so new ones, counting from 1 again, can share
// a number with them.
void resetSerialNumbers() { serialCounter = 0; }

// ---- construction --------------------------------------------------------------------------

SObject::SObject(int inputs, int outputs, Block* owner)
    : owner_(owner),
      serial_(++serialCounter),
      inputSlots_(static_cast<std::uint8_t>(inputs > 0 ? inputs : 0)),
      outputSlots_(static_cast<std::uint8_t>(outputs > 0 ? outputs : 0)) {
  // The initialisers above have already narrowed the counts to a byte, where 256 would become 0,
  // so the check looks at the raw arguments.
  TW_CHECK(inputs < 256 && outputs < 256);
  // The trailing parentheses zero the array: a null slot means an unconnected pin.
  if (inputSlots_ > 0) inputNets_ = new Net*[inputSlots_]();
  if (outputSlots_ > 0) outputNets_ = new Net*[outputSlots_]();
}

// Frees the slot arrays but not the nets they point to. Endpoints that nets still hold for this
// object are not taken off here; disconnectPins() does that.
SObject::~SObject() {
  delete[] inputNets_;
  delete[] outputNets_;
  if (extras_ != nullptr) {
    extras_->deleteAll();
    delete extras_;
  }
}

void SObject::setName(const String& name) {
  // The block's rename has to store the name with assignName(), which it reaches as a friend;
  // calling setName() from there would come straight back here.
  if (owner_ != nullptr)
    owner_->renameSObject(this, name);
  else
    assignName(name);
}

// ---- file record ---------------------------------------------------------------------------

void SObject::readBegin(int& status, std::istream& in, Thing* context) {
  readObjectName(status, in, context);
}

void SObject::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  readExtraProperty(status, keyword, in, context);
  // Runs whether or not a value was found, so the stream ends up behind the sub-record. From (KEY
  // A B) the pair KEY and A is kept and B is passed over.
  skipToListEnd(in);
}

void SObject::writeBody(int& status, std::ostream& out, int indent) {
  writeExtraProperties(status, out, indent);
}

void SObject::readObjectName(int&, std::istream& in, Thing* context) {
  String name;
  readSymbol(in, name);
  name.toUpper();
  // The owner first, so that the name is filed in the right block. A context that is no
  // block (an object read on its own) leaves the owner the factory gave.
  if (Block* block = dynamic_cast<Block*>(context)) owner_ = block;
  setName(name);
}

void SObject::readExtraProperty(int& status, const char* keyword, std::istream& in, Thing*) {
  String value;
  if (!readSymbol(in, value)) {
    raiseStatus(status, kStatusError);
    return;
  }
  // Both entries are added only once the value has been read, so keywords and values alternate: (A
  // 1) (B 2) is stored as A, 1, B, 2. writeExtraProperties() depends on this order.
  PtrList& list = extraPropertyList();
  list.append(new NamedThing(String(keyword)));
  list.append(new NamedThing(value));
}

void SObject::writeExtraProperties(int&, std::ostream& out, int) {
  if (extras_ == nullptr) return;
  ListIterator it(*extras_);
  for (Thing* key = it.first(); key != nullptr; key = it.next()) {
    // Advances the same iterator a second time, so each round uses up one keyword and its value.
    Thing* value = it.next();
    // extraPropertyList() hands out the list itself, so its length could be odd; a last keyword
    // without a value is not written.
    if (value == nullptr) break;
    out << '(' << static_cast<NamedThing*>(key)->name() << ' '
        << static_cast<NamedThing*>(value)->name() << ") ";
  }
}

// ---- virtual pin operations ------------------------------------------------------------------

bool SObject::isBufferType() const { return false; }

void SObject::clearInputNet(Net* net, int pin) {
  // Empties the slot only; the net's own list of sinks is not changed.
  if (inputNet(pin) == net) setInputNet(pin, nullptr);
}

void SObject::clearOutputNet(Net* net, int pin) {
  if (outputNet(pin) == net) setOutputNet(pin, nullptr);
}

// This is 1 whatever number of slots the constructor made, so a class with no output slot or
// several pins in use must override it to keep the loops over outputs right.
int SObject::outputCount() const { return 1; }
bool SObject::isSingleOutputKind() const { return false; }

void SObject::setOutputNet(int pin, Net* net) {
  TW_CHECK(pin >= 0 && pin < outputSlots_);
  outputNets_[pin] = net;
}

Net* SObject::firstOutputNet() const { return outputNet(0); }

Net* SObject::outputNet(int pin) const {
  // The bound is the number of slots, not outputCount(), so slots beyond the counted pins can be
  // reached too.
  TW_CHECK(pin >= 0 && pin < outputSlots_);
  return outputNets_[pin];
}

void SObject::setFirstOutputNet(Net* net) { setOutputNet(0, net); }

bool SObject::findOutputNet(const Net* net, int& pin) const {
  for (int i = 0; i < outputCount(); ++i) {
    if (outputNet(i) == net) {
      pin = i;
      return true;
    }
  }
  return false;
}

bool SObject::hasOutputNet(const Net* net) const {
  // Needed because findOutputNet() would match a null net with the first unconnected pin and
  // answer true.
  if (net == nullptr) return false;
  int pin;
  return findOutputNet(net, pin);
}

void SObject::connectPins(Block*) {}

void SObject::disconnectPins() {
  // Since the slots keep their nets, an override of connectPins() can later attach the object to
  // the same nets again.
  for (int i = 0; i < inputCount(); ++i) {
    if (Net* net = inputNet(i)) net->removeSinksOf(this);
  }
  // Only this object's own source: another driver of the net stays.
  if (Net* net = firstOutputNet()) net->dropSourceOf(this);
}

bool SObject::isPrimitive() const { return false; }
bool SObject::isGlobalBlock() const { return false; }
bool SObject::isSFu() const { return false; }
bool SObject::isSIob() const { return false; }
bool SObject::isSPad() const { return false; }

void SObject::collectConstraints(PtrList& list) const {
  for (Constraint* c = firstOwnConstraint(nullptr); c != nullptr;
       c = nextOwnConstraint(c, nullptr))
    list.append(c);
}

TypedListIterator<Primitive> SObject::primitiveIterator() const {
  return TypedListIterator<Primitive>(noMembers());
}

bool SObject::hasPrimitives() const { return false; }

bool SObject::physicalCoord(const Point&, PhCoord*&) const {
  // No return follows, so this function relies on fatalError() not coming back.
  fatalError("sobject", 33);
}

int SObject::sobjectType() const { return 5; }

// ---- input slots ---------------------------------------------------------------------------

Net* SObject::inputNet(int pin) const {
  TW_CHECK(pin >= 0 && pin < inputSlots_);
  return inputNets_[pin];
}

void SObject::setInputNet(int pin, Net* net) {
  TW_CHECK(pin >= 0 && pin < inputSlots_);
  inputNets_[pin] = net;
}

bool SObject::hasInputNet(const Net* net) const {
  int pin;
  return findInputNet(net, pin);
}

bool SObject::findInputNet(const Net* net, int& pin) const {
  // Unlike findOutputNet(), a null net matches nothing here, so this cannot be used to look for a
  // free pin. On failure the pin argument keeps its old value.
  if (net == nullptr) return false;
  for (int i = 0; i < inputCount(); ++i) {
    if (inputNet(i) == net) {
      pin = i;
      return true;
    }
  }
  return false;
}

const char* SObject::defaultInputName(int) { return "IN"; }
const char* SObject::defaultOutputName(int) { return "OUT"; }

// ---- nets by name ----------------------------------------------------------------------------

Net* SObject::outputNetOrNew(int pin) {
  if (Net* net = outputNet(pin)) return net;
  TW_CHECK(owner_ != nullptr);
  Net* net = owner_->newAutoNet();
  // Both sides are set: the slot points to the net, and the block makes this pin the net's source.
  setOutputNet(pin, net);
  owner_->setSourceOfNamedNet(net->name(), this, pin);
  return net;
}

Net* SObject::ensureOutputNet() {
  // Works through the virtual first-output accessors, so a class that keeps its output net
  // elsewhere is served as well.
  if (Net* net = firstOutputNet()) return net;
  TW_CHECK(owner_ != nullptr);
  Net* net = owner_->newAutoNet();
  setFirstOutputNet(net);
  net->setSourcePin(this, 0);
  return net;
}

Net* SObject::outputNetOrNamed(const String& name, int pin) {
  // A net already on the pin wins and the name is ignored: with CLK in the slot, asking for RST
  // returns CLK.
  if (Net* net = outputNet(pin)) return net;
  TW_CHECK(owner_ != nullptr);
  Net* net = owner_->setSourceOfNamedNet(name, this, pin);
  setOutputNet(pin, net);
  return net;
}

Net* SObject::inputNetOrNamed(const String& name, int pin) {
  if (Net* net = inputNet(pin)) return net;
  TW_CHECK(owner_ != nullptr);
  Net* net = owner_->addSinkToNamedNet(name, this, pin);
  setInputNet(pin, net);
  return net;
}

// Works in two steps: find the output pin whose net has this source, then the member whose first
// output is that net. Without members the result is null.
Primitive* SObject::primitiveDrivingOutput(const NetSource* source) const {
  Net* driven = nullptr;
  for (int i = 0; i < outputCount() && driven == nullptr; ++i) {
    Net* net = outputNet(i);
    if (net != nullptr && net->source() == source) driven = net;
  }
  if (driven == nullptr) return nullptr;
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->firstOutputNet() == driven) return p;
  return nullptr;
}

// ---- extras and descriptions ------------------------------------------------------------------

bool SObject::extraProperties(PtrList*& list) const {
  list = extras_;
  return extras_ != nullptr;
}

PtrList& SObject::extraPropertyList() {
  // Asking for the list creates it, after which extraProperties() answers true even while it is
  // empty.
  if (extras_ == nullptr) extras_ = new PtrList;
  return *extras_;
}

String SObject::describePrimitives() const {
  String text;
  bool first = true;
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (!first) text += "/";
    first = false;
    // Cell index 0 means none is recorded, and the element type's name stands in. Members named A,
    // B and C give A/B/C.
    text += p->libraryCell() != 0 ? p->libraryCellName() : String(p->elementType().name());
  }
  return text;
}

// ---- NamedType ---------------------------------------------------------------------------------

namespace {

// The order must match the enumerators, since the stored value is the index. The empty last entry
// belongs to NONE.
const char* const kNamedTypeNames[NamedType::kCount] = {
    "LAYOUT", "PORT", "IOB", "INSTANCE", "PRIM", "PAD", "FUNUNIT", "NET", "BLOCK", ""};
// Every conversion to an integer goes through this table.
const int kNamedTypeValues[NamedType::kCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

// An invalid value skips the table and comes back unchanged, so printNamedType() can report 12 as
// "Value 12".
int NamedType::value() const { return isValid() ? kNamedTypeValues[value_] : value_; }

const char* NamedType::name() const { return isValid() ? kNamedTypeNames[value_] : ""; }

void printNamedType(std::ostream& out, const NamedType& kind) {
  // NONE counts as valid, so it prints as empty text without a warning.
  if (kind.isValid()) {
    out << kind.name();
    return;
  }
  reportMessage(Severity::Warning, MessageModule::Constraints, String("NamedType"),
                kMsgInternalError, String::format("Value %d", kind.value()));
  out << "IGNORE";
}

}  // namespace tw
