/*
 * Reads, writes, connects and dumps the primitives of a block. A record is read in a fixed order:
 * readBegin() sets the element type, and readKeyword() needs that type to tell pin names from
 * other keywords. Pin records attach the primitive to nets through the owner block, so the slots
 * and the nets' endpoints are filled together. Inversion is kept apart from the nets, as a bit
 * mask for inputs and a flag for the output, and appears in the file as part of the pin name. A
 * primitive may have a holder, and then disconnecting and the inside-net questions depend on which
 * nets the holder also has on its own pins.
 */
#include "design/sprim.h"

#include <iostream>

#include "design/block.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Whether one of the object's sinks on the net stands for the pin.
bool hasSinkFor(const Net* net, const SObject* object, int pin) {
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next())
    if (sink->sobject() == object && sink->covers(pin)) return true;
  return false;
}

String describeOf(const Thing* context) { return context ? context->describe() : String(); }

}  // namespace

// ---- construction ----------------------------------------------------------------------------

Primitive::Primitive(Block* owner, ElementType type) : SObject(3, 1, owner), type_(type) {}

// Copies the type, the inversions and the library cell. Name, nets, holder and extra pairs are not
// taken over, and the copy gets a serial number of its own, so it starts unconnected.
Primitive::Primitive(Block* owner, const Primitive& other)
    : SObject(3, 1, owner),
      invertedMask_(other.invertedMask_),
      outputInverted_(other.outputInverted_),
      type_(other.type_),
      libraryCell_(other.libraryCell_) {}

Primitive::~Primitive() = default;

// The element type and the net slots are left as they are.
void Primitive::clearFields() {
  holder_ = nullptr;
  invertedMask_ = 0;
  outputInverted_ = 0;
  libraryCell_ = 0;
}

// ---- the record ------------------------------------------------------------------------------

void Primitive::readBegin(int& status, std::istream& in, Thing* context) {
  bool known = readElementType(in, type_);
  // The name is read even after an unknown type, because it follows in the record and the message
  // below quotes it.
  readObjectName(status, in, context);
  if (!known) {
    raiseStatus(status, kStatusError);
    if (!inputEnded(in))   // a type cut by the end of the file: the end is what is said
      reportMessage(Severity::Error, MessageModule::Reader, describeOf(context),
                    kMsgUnrecognizedPrimitiveType, name());
  }
}

void Primitive::readKeyword(int& status, const char* keyword, std::istream& in,
                            Thing* context) {
  String key(keyword);
  PinIndex pin;
  bool inverted;
  // Pin names are looked up for this primitive's type, so a keyword that is a pin only on some
  // other type falls through to the extra pairs.
  if (parseInputPinName(key, pin, inverted))
    readInputPin(status, keyword, pin, inverted, in, context);
  else if (parseOutputPinName(key, inverted))
    readOutputPin(status, keyword, inverted, in, context);
  else if (key == "ETYPE")
    readLibraryCell(status, in, context);
  else
    readExtraProperty(status, keyword, in, context);
  // A single skip serves all branches, so the helpers may return early on an error and the reader
  // still resumes behind the sub-record.
  skipToListEnd(in);
}

void Primitive::readInputPin(int& status, const char* keyword, PinIndex pin, bool inverted,
                             std::istream& in, Thing* context) {
  String netName;
  if (!readRecordName(status, keyword, in, describeOf(context), netName)) return;
  TW_CHECK(owner() != nullptr);
  // A pin named twice keeps the later net; the earlier net must not keep a sink for it.
  if (Net* earlier = inputNet(pin.index())) earlier->removeSinkPin(this, pin.index());
  // Must follow the removal above: when both records name the same net, removing afterwards would
  // take away the sink just added.
  Net* net = owner()->addSinkToNamedNet(netName, this, pin.index());
  SObject::setInputNet(pin.index(), net);
  if (inverted) setPinInverted(pin);
}

void Primitive::readOutputPin(int& status, const char* keyword, bool inverted,
                              std::istream& in, Thing* context) {
  String netName;
  if (!readRecordName(status, keyword, in, describeOf(context), netName)) return;
  TW_CHECK(owner() != nullptr);
  // An output named twice: the earlier net loses this primitive as its source.
  if (Net* earlier = firstOutputNet()) earlier->dropSourceOf(this);
  Net* net = nullptr;
  // The name 0 stands for no net: the slot becomes null, but an inversion given by the pin name is
  // still recorded.
  if (netName != "0") {
    // Net names made through a block are upper case; look the net up as it would be made.
    netName.toUpper();
    net = owner()->findNet(netName);
    // An undriven net, a missing one and one already driven by this primitive are all accepted;
    // only another driver is an error.
    if (net != nullptr && net->source() != nullptr && !net->isSourceObject(this)) {
      // The other driver stays the net's source; this primitive just keeps the net in its output
      // slot.
      raiseStatus(status, kStatusError);
      reportMessage(Severity::Error, MessageModule::Reader, owner()->describe(),
                    kMsgAttemptToRespecifySource, net->name());
    } else {
      net = owner()->setSourceOfNamedNet(netName, this, 0);
    }
  }
  SObject::setOutputNet(0, net);
  if (inverted) setOutputInverted();
}

void Primitive::readLibraryCell(int& status, std::istream& in, Thing* context) {
  String cell;
  int index;
  // If the cell cannot be read or is unknown, libraryCell_ keeps its earlier value.
  if (readSymbol(in, cell) && findLibraryCell(cell, index)) {
    libraryCell_ = static_cast<std::uint8_t>(index);
    return;
  }
  raiseStatus(status, kStatusError);
  if (inputEnded(in)) return;   // a name cut by the end of the file
  Block* block = owner();
  // The message quotes the primitive's name, not the cell text that was not recognised.
  reportMessage(Severity::Error, MessageModule::Reader,
                block ? block->describe() : describeOf(context), kMsgUnrecognisedEdifType, name());
}

void Primitive::readEnd(int&, Thing*) {}

// Leaves the parenthesis open; the last output of writeBody() closes it, so the two belong
// together in this order.
void Primitive::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(PRIM ";
  writeElementTypeName(out, type_);
  out << ' ' << name();
}

void Primitive::writeBody(int&, std::ostream& out, int) {
  // A pin that the pin table cannot name for this type is left out: a name-less pin could
  // not be read back.
  for (PinIndex pin(0); pin < inputCount(); ++pin) {
    Net* net = inputNet(pin.index());
    // The inversion travels in the pin name, and parseInputPinName() recovers it when the record
    // is read back.
    const char* pinText = pinName(pin, isPinInverted(pin), 0);
    if (net != nullptr && pinText != nullptr)
      out << " (" << pinText << ' ' << net->name() << ')';
  }
  if (Net* net = firstOutputNet()) {
    if (const char* pinText = pinName(PinIndex(0), isOutputInverted(), 1))
      out << " (" << pinText << ' ' << net->name() << ')';
  }
  if (hasLibraryCell()) out << " (ETYPE " << libraryCellName() << ')';
  // Sub-records the reader kept without knowing them go back as they came.
  PtrList* extras;
  // Written here and not by writeExtraProperties(), because that puts the blank after each pair,
  // while this record puts it in front, as it does for the pins.
  if (extraProperties(extras)) {
    ListIterator it(*extras);
    for (Thing* key = it.first(); key != nullptr; key = it.next()) {
      Thing* value = it.next();
      if (value == nullptr) break;
      out << " (" << static_cast<NamedThing*>(key)->name() << ' '
          << static_cast<NamedThing*>(value)->name() << ')';
    }
  }
  out << ')';
}

String Primitive::describe() const { return String::format("Primitive %s", name().c_str()); }

// ---- pins ------------------------------------------------------------------------------------

int Primitive::inputCount() const { return type_.inputCount(); }
bool Primitive::isBufferType() const { return type_.isBufferType(); }
int Primitive::outputCount() const { return 1; }
bool Primitive::isSingleOutputKind() const { return true; }
bool Primitive::isPrimitive() const { return true; }

// Unlike the base version, this ignores the net argument and empties the slot whatever it holds.
void Primitive::clearInputNet(Net*, int pin) { SObject::setInputNet(pin, nullptr); }
void Primitive::clearOutputNet(Net*, int) { SObject::setOutputNet(0, nullptr); }

void Primitive::connectPins(Block*) {
  for (PinIndex pin(0); pin < inputCount(); ++pin) {
    Net* net = inputNet(pin.index());
    // Adds only what is missing, so repeated calls make no second sink. The test is per pin: a net
    // on pins 0 and 1 needs both covered.
    if (net != nullptr && !hasSinkFor(net, this, pin.index())) net->addSinkPin(this, pin.index());
  }
  Net* out = firstOutputNet();
  if (out != nullptr && !out->isSourceObject(this)) out->setSourcePin(this, 0);
}

void Primitive::disconnectPins() {
  // A free primitive stands for itself: its endpoints go as any object's do.
  if (holder_ == nullptr) {
    SObject::disconnectPins();
    return;
  }
  for (PinIndex pin(0); pin < inputCount(); ++pin) {
    Net* net = inputNet(pin.index());
    // For a held primitive only nets that also reach the holder's pins lose their endpoints. A net
    // that runs between two members and is on no pin of the holder keeps them.
    if (net != nullptr && (holder_->hasInputNet(net) || holder_->firstOutputNet() == net))
      net->removeSinksOf(this);
  }
  Net* out = firstOutputNet();
  // The net may be driven by the holder or something else by now, so the source is cleared only
  // when it is this very primitive.
  if (out != nullptr && out->source() != nullptr &&
      (holder_->hasOutputNet(out) || holder_->hasInputNet(out)) &&
      out->source()->primitive() == this)
    out->clearSource();
}

bool Primitive::parseInputPin(const String& name, PinIndex& pin) {
  bool inverted;
  // The tw:: prefix picks the free function that needs no element type; the member of the same
  // name would look only at this type's pins. The inversion is read but not passed on.
  return tw::parseInputPinName(name, pin, inverted);
}

bool Primitive::parseOutputPin(const String& name) {
  bool inverted;
  return tw::parseOutputPinName(name, inverted);
}

const char* Primitive::pinName(PinIndex pin, bool inverted, int direction) const {
  return primitivePinName(type_, pin, inverted, direction);
}

bool Primitive::parseInputPinName(const String& name, PinIndex& pin, bool& inverted) const {
  return parseInputPinNameOf(type_, name, pin, inverted);
}

bool Primitive::parseOutputPinName(const String& name, bool& inverted) const {
  return parseOutputPinNameOf(type_, name, inverted);
}

bool Primitive::isPinInverted(PinIndex pin) const {
  int i = pin.value();
  // The range test keeps the shift inside the 16-bit mask; any other pin number simply reads as
  // not inverted.
  return i >= 0 && i < 16 && (invertedMask_ & (1u << i)) != 0;
}

int Primitive::setPinInverted(PinIndex pin) {
  int i = pin.value();
  // Stricter than the query above, because only three input slots exist. Inverting pins 0 and 2
  // gives the mask 1 + 4 = 5.
  TW_CHECK(i >= 0 && i < 3);
  invertedMask_ = static_cast<std::uint16_t>(invertedMask_ | (1u << i));
  return i;
}

// ---- library cell, holder and questions ------------------------------------------------------

void Primitive::setLibraryCell(int index) {
  TW_CHECK(index >= 0 && index < kLibraryCellCount);
  libraryCell_ = static_cast<std::uint8_t>(index);
}

String Primitive::libraryCellName() const { return tw::libraryCellName(libraryCell_); }

String Primitive::elementTypeName() const { return String(type_.name()); }

SFu* Primitive::functionUnit() const {
  // A constant can be held by a global-net block: that is no function unit.
  if (!type_.isFunctionUnitType() || holder_ == nullptr || !holder_->isSFu()) return nullptr;
  // The cast is valid only because isSFu() was asked above.
  return static_cast<SFu*>(holder_);
}

bool Primitive::isRegisterWithoutData() const {
  return type_ == ElementType::REG && inputNet(0) == nullptr;
}

bool Primitive::firstFreeInput(PinIndex& pin) const {
  // The number of inputs considered is set per type here, not taken from inputCount(). An AND with
  // input 0 taken yields pin 1; with both taken the answer is false. Types not listed have no free
  // input, and the pin argument is then left alone.
  int usable;
  switch (type_.value()) {
    case ElementType::MUX:
    case ElementType::REG: usable = 3; break;
    case ElementType::AND:
    case ElementType::OR:
    case ElementType::XOR: usable = 2; break;
    case ElementType::BUF:
    case ElementType::PULLUP:
    case ElementType::PULLDOWN: usable = 1; break;
    default: return false;
  }
  for (int i = 0; i < usable; ++i) {
    if (inputNet(i) == nullptr) {
      pin = PinIndex(i);
      return true;
    }
  }
  return false;
}

bool Primitive::isNetInsideFunctionUnit(const Net* net) const {
  if (holder_ == nullptr || net == nullptr) return false;
  // Inside means the holder shows the net neither on an input nor on its first output. A primitive
  // without a holder has no inside, so the answer above is false.
  return !holder_->hasInputNet(net) && holder_->firstOutputNet() != net;
}

void Primitive::markInternalNets() {
  Block* block = owner();
  if (block == nullptr) return;
  for (PinIndex pin(0); pin < inputCount(); ++pin) {
    Net* net = inputNet(pin.index());
    // Null nets need no test of their own, since isNetInsideFunctionUnit() answers false for them.
    if (isNetInsideFunctionUnit(net)) block->markIoNet(net);
  }
  Net* out = firstOutputNet();
  if (isNetInsideFunctionUnit(out)) block->markIoNet(out);
}

// ---- dump ------------------------------------------------------------------------------------

void Primitive::dump() { dumpTo(std::cout); }

void Primitive::writeNetOf(std::ostream& out, const Net* net) const {
  if (net == nullptr) {
    out << "-Null-";
    return;
  }
  // An undriven net N1 with two sinks prints as "N1 -UnDriven- fan: 2".
  out << net->name();
  if (net->source() == nullptr) out << " -UnDriven-";
  out << " fan: " << net->sinkCount();
}

void Primitive::dumpTo(std::ostream& out) const {
  if (isOutputInverted()) out << '~';
  out << type_.name();
  if (invertedMask_ != 0) {
    for (PinIndex pin(0); pin < inputCount(); ++pin) {
      if (!isPinInverted(pin)) continue;
      // The plain name is asked for, since the inversion is already shown by the tilde.
      if (const char* pinText = pinName(pin, false, 0)) out << '~' << pinText;
    }
  }
  out << "  " << name() << '\n';
  if (holder_ != nullptr)
    out << "mapped to sfu: " << holder_->name() << '\n';
  else
    out << "Not mapped\n";
  out << "ID: " << serial() << '\n';
  if (owner() != nullptr)
    out << "Block: " << owner()->name() << '\n';
  else
    out << "No Block\n";
  for (PinIndex pin(0); pin < inputCount(); ++pin) {
    const char* pinText = pinName(pin, isPinInverted(pin), 0);
    // Inputs the type has no name for are skipped, while an output without a name is still listed
    // below under the default one.
    if (pinText == nullptr) continue;
    out << pinText << ": ";
    writeNetOf(out, inputNet(pin.index()));
    out << '\n';
  }
  for (int i = 0; i < outputCount(); ++i) {
    const char* pinText = pinName(PinIndex(i), isOutputInverted(), 1);
    out << (pinText != nullptr ? pinText : defaultOutputName(i)) << ": ";
    // Tested here so that an open output reads "Not connected"; an open input gets "-Null-" from
    // writeNetOf().
    if (const Net* net = outputNet(i))
      writeNetOf(out, net);
    else
      out << "Not connected";
    out << '\n';
  }
  out << '\n';
}

}  // namespace tw
