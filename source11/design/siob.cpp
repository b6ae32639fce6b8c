/*
 * Folds the IO buffers of a pad into one object with numbered pin slots, and settles its direction
 * and speed. addPrimitive only chooses slots and records nets; connectPins later moves the net
 * endpoints from the members to those slots, and disconnectPins moves them back. Records take
 * another way in: readKeyword fills slots and members directly, and readEnd checks the drivers
 * before it connects. configureDirection supplies a missing enable and works out slow_ from FAST
 * constraints, so it needs the data slot, the members and the pad net in place first.
 */
#include "design/siob.h"

#include <ostream>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

bool carries(const ConstrainedThing* object, int kind) {
  return object->findOwnConstraint(kind, nullptr, nullptr) != nullptr;
}

// The device pin a CBUF's CSIGNAL constraint names; false when it has none.
bool csignalPin(const Primitive* cbuf, SpecialPin& pin) {
  // A missing constraint and a constraint without a code both give false, and pin is then left as
  // it was.
  Constraint* c = cbuf->findOwnConstraint(ConstraintType::CSIGNAL, nullptr, nullptr);
  const int* code = c != nullptr ? c->cSignal() : nullptr;
  if (code == nullptr) return false;
  pin = SpecialPin(*code);
  return true;
}

// The first three number input slots and the rest output slots, so the same value occurs in both
// groups. They must agree with the name tables at the end, because records find a slot through its
// name's position.
constexpr int kEnablePin = 0;     // ENTOPADA
constexpr int kDataToPad = 1;     // DTOPADA
constexpr int kCbufInput = 2;     // DFORPADB
constexpr int kDelayedData = 0;   // DELDATA
constexpr int kData = 1;          // DATA
constexpr int kCbufData = 2;      // DTOPADB
constexpr int kCbufEnable = 3;    // ENTOPADB

}  // namespace

SIob::SIob(Block* owner) : SObject(4, 6, owner) {}

// Only members that still name this IOB as holder are released; one that has moved to another
// holder is left alone.
SIob::~SIob() {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->holder() == this) p->setHolder(nullptr);
}

String SIob::describe() const { return String::format("IOB %s", name().c_str()); }

// ---- members ---------------------------------------------------------------------------------

TypedListIterator<Primitive> SIob::primitiveIterator() const {
  return TypedListIterator<Primitive>(members_);
}

void SIob::appendMember(Primitive* primitive) { members_.append(primitive); }

bool SIob::hasMember(const Primitive* primitive) const {
  return members_.findNode(primitive) != nullptr;
}

Primitive* SIob::findPrimitive(ElementType type) const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->elementType() == type.value()) return p;
  return nullptr;
}

// With members PULLDOWN, PULLUP in that order this returns false and hasPulldown returns true, so
// the two never both hold.
bool SIob::hasPullup() const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (p->elementType() == ElementType::PULLUP) return true;
    if (p->elementType() == ElementType::PULLDOWN) return false;
  }
  return false;
}

bool SIob::hasPulldown() const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (p->elementType() == ElementType::PULLDOWN) return true;
    if (p->elementType() == ElementType::PULLUP) return false;
  }
  return false;
}

bool SIob::lacksMidDelay() const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->elementType() == ElementType::IBUF && carries(p, ConstraintType::MIDDELAY))
      return false;
  return true;
}

void SIob::collectConstraints(PtrList& list) const {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->collectConstraints(list);
  SObject::collectConstraints(list);
}

// The IOB itself is named when no member drives the net found in the taken slot, as can happen
// with a slot filled from a record.
void SIob::reportConflict(const Primitive* member, const Primitive* offered) const {
  reportMessage(Severity::Warning, MessageModule::Map, owner()->describe(), kMsgCannotShareIob,
                member != nullptr ? member->describe() : describe(), offered->describe());
}

// Offering a member again succeeds without changing anything. Each case makes its refusals before
// it sets a slot, which is what keeps a refused IOB unchanged; a new case must keep that order.
// Types other than the five handled here end in fatalError, so callers have to filter.
bool SIob::addPrimitive(Primitive* p) {
  if (hasMember(p)) return true;
  switch (p->elementType().value()) {
    case ElementType::IBUF: {
      // The two kinds of IBUF use different outputs, so one with NODELAY on DATA and one without
      // on DELDATA fit in the same IOB; a second of either kind finds its slot taken.
      int pin = carries(p, ConstraintType::NODELAY) ? kData : kDelayedData;
      if (Net* taken = outputNet(pin)) {
        const Primitive* member = nullptr;
        TypedListIterator<Primitive> it = primitiveIterator();
        for (Primitive* m = it.first(); m != nullptr && member == nullptr; m = it.next())
          if (m->firstOutputNet() == taken) member = m;
        reportConflict(member, p);
        return false;
      }
      setOutputNet(pin, p->firstOutputNet());
      padNet_ = p->firstInputNet();
      break;
    }
    case ElementType::OBUF: {
      if (Primitive* other = findPrimitive(ElementType::OBUF)) {
        reportConflict(other, p);
        return false;
      }
      Net* enable = p->inputNet(1);
      // An OBUF without an enable net drives its pad all the time, expressed as the zero net
      // without inversion, the same setting configureDirection gives an output.
      if (enable == nullptr) {
        enable = owner()->globalBlockFor(GlobalSignal::GLOBAL_ZERO)->ensureOutputNet();
        enableInverted_ = false;
      } else {
        // The flag is the opposite of the buffer's own inversion: a plain enable pin sets it, and
        // an inverted one clears it.
        enableInverted_ = !p->isPinInverted(1);
      }
      setInputNet(kDataToPad, p->inputNet(0));
      setInputNet(kEnablePin, enable);
      padNet_ = p->firstOutputNet();
      break;
    }
    case ElementType::CBUF: {
      // The input net decides the case. A CBUF with one needs at most the DFORPADB slot; a CBUF
      // without one is placed by its output, in the slot its CSIGNAL pin calls for.
      if (Net* in = p->firstInputNet()) {
        // A CBUF reading the IOB's own input data needs no pin of its own.
        if (in != outputNet(kData)) {
          if (inputNet(kCbufInput) != nullptr) return false;
          setInputNet(kCbufInput, in);
        }
      } else {
        SpecialPin pin;
        // Without a CSIGNAL code there is no telling the data slot from the enable slot, so the
        // CBUF is refused.
        if (!csignalPin(p, pin)) return false;
        if (Net* out = p->firstOutputNet()) {
          int slot = pin.isEnablePin() ? kCbufEnable : kCbufData;
          if (outputNet(slot) != nullptr) return false;
          setOutputNet(slot, out);
        }
      }
      break;
    }
    case ElementType::PULLUP:
    // Pull elements take no slot and are not refused; hasPullup and hasPulldown find them among
    // the members.
    case ElementType::PULLDOWN:
      break;
    default:
      fatalError("siob", 581);
  }
  p->setHolder(this);
  members_.append(p);
  // An IOB made without a name carries its members' names.
  setName(name() + p->name());
  return true;
}

// ---- pins on nets ----------------------------------------------------------------------------

bool SIob::hasSinkPin(const Net* net, int pin) const {
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next())
    if (sink->object() == this && sink->kind() == kPinEndpoint && sink->pin() == pin) return true;
  return false;
}

// The members let go first, so that their endpoints do not stay beside the IOB's. Sinks are added
// only where missing, because configureDirection may already have made the enable's, and a
// repeated call must not double them.
void SIob::connectPins(Block*) {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->disconnectPins();
  for (int i = 0; i < inputCount(); ++i) {
    Net* net = inputNet(i);
    if (net != nullptr && !hasSinkPin(net, i)) net->addSinkPin(this, i);
  }
  for (int i = 0; i < outputCount(); ++i) {
    Net* net = outputNet(i);
    // Any other remaining source is replaced, not respected, which is why readEnd looks for
    // foreign drivers before it calls this.
    if (net == nullptr || net->isSourceObject(this)) continue;
    // Cleared first: replacing the source would have the old driver let go of the net.
    if (net->source() != nullptr) net->clearSource();
    net->setSourcePin(this, i);
  }
}

// The IOB's endpoints go before the members reconnect; otherwise the members would meet nets the
// IOB still drives.
void SIob::disconnectPins() {
  for (int i = 0; i < inputCount(); ++i)
    if (Net* net = inputNet(i)) net->removeSinksOf(this);
  for (int i = 0; i < outputCount(); ++i)
    if (Net* net = outputNet(i)) net->dropSourceOf(this);
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->connectPins(owner());
}

// ---- direction -------------------------------------------------------------------------------

void SIob::configureDirection(int&, Block* block) {
  // An enable net that is already present leaves the direction and the inversion as they are.
  if (inputNet(kEnablePin) == nullptr) {
    bool output = inputNet(kDataToPad) != nullptr;
    reportMessage(Severity::Info, MessageModule::Reader, block->describe(),
                  output ? kMsgConfiguringForOutput : kMsgConfiguringForInput, describe());
    Net* zero = block->globalBlockFor(GlobalSignal::GLOBAL_ZERO)->ensureOutputNet();
    // This makes the sink at once, so the enable is connected even when connectPins has run
    // before.
    setInputNet(kEnablePin, block->addSinkToNamedNet(zero->name(), this, kEnablePin));
    // An input IOB never drives its pad: its enable is the inverted zero.
    enableInverted_ = !output;
  }
  // The speed is worked out on each call, whatever happened to the enable, and overwrites an
  // earlier setSlow. Members are searched first; the pads are tried only when no member has FAST
  // and a pad net is known.
  bool fast = false;
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr && !fast; p = it.next())
    fast = carries(p, ConstraintType::FAST);
  if (!fast && padNet_ != nullptr) {
    TypedListIterator<SPad> pads = block->padIterator();
    for (SPad* pad = pads.first(); pad != nullptr && !fast; pad = pads.next())
      if (pad->net() == padNet_) fast = carries(pad, ConstraintType::FAST);
  }
  slow_ = !fast;
}

// ---- the record ------------------------------------------------------------------------------

namespace {

// The pin a record keyword names: an input (0..2) or an output (0..3) of the record's pin
// table, ENTOPADA_B as input 0 with the enable inverted.
bool parseRecordPin(const String& key, bool& input, int& pin, bool& inverted) {
  // The _B form is tested by itself because the name table holds only the plain names.
  inverted = false;
  if (key == "ENTOPADA_B") {
    input = true;
    pin = kEnablePin;
    inverted = true;
    return true;
  }
  // The limits are the counted pins, so DTOPADA gives input pin 1, while DFROMPAD, which has a
  // name but lies beyond the count, is not accepted as a record pin.
  for (int i = 0; i < 3; ++i) {
    if (key == iobInputPinName(i)) {
      input = true;
      pin = i;
      return true;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (key == iobOutputPinName(i)) {
      input = false;
      pin = i;
      return true;
    }
  }
  return false;
}

}  // namespace

void SIob::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  Block* block = owner();
  TW_CHECK(block != nullptr);
  String key(keyword);
  bool input = false;
  bool inverted = false;
  int pin = 0;
  bool isPin = parseRecordPin(key, input, pin, inverted);
  // Unknown keywords are sorted out before a name is read, so that readUnknownKeyword gets the
  // field with its contents still unread.
  if (!isPin && key != "DIO" && key != "PRIMREF") {
    readUnknownKeyword(status, keyword, in, context);
    return;
  }
  String name;
  if (!readRecordName(status, keyword, in, block->describe(), name)) {
    skipToListEnd(in);
    return;
  }
  if (isPin) {
    Net* net = block->getOrCreateNet(name);
    if (input) {
      setInputNet(pin, net);
      // Only the _B form touches the flag; plain ENTOPADA leaves it as it stands, which is false
      // in a new IOB.
      if (inverted) enableInverted_ = true;
    } else {
      setOutputNet(pin, net);
    }
  } else if (key == "DIO") {
    padNet_ = block->getOrCreateNet(name);
  } else {
    name.toUpper();
    if (Primitive* p = block->findPrimitive(name)) {
      // addPrimitive is bypassed on purpose of the record: the slots come from its own pin fields,
      // and the IOB's name must not grow by the member's.
      if (!hasMember(p)) members_.append(p);
      p->setHolder(this);
    } else {
      reportMessage(Severity::Error, MessageModule::Reader, block->describe(),
                    kMsgCouldntFindPrimitive, describe(), name);
      raiseStatus(status, kStatusError);
    }
  }
  skipToListEnd(in);
}

void SIob::readEnd(int& status, Thing*) {
  // An IOB whose record the end of the file cut is not judged: its members may be missing.
  if (inputCutShort()) return;
  // All counted outputs are checked even after a failure. If one fails, connectPins is not called,
  // as it would take the net away from its other driver.
  bool failed = false;
  for (int i = 0; i < outputCount(); ++i) failed |= !checkOwnSource(outputNet(i), members_, status);
  if (!failed) connectPins(owner());
}

// Empty slots are left out. An inverted enable on net EN is written as (ENTOPADA_B EN), the form
// parseRecordPin turns back into pin 0 with the flag set. The slow flag is not part of the record;
// configureDirection derives it again.
void SIob::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(IOB " << name();
  for (int i = 0; i < inputCount(); ++i) {
    if (Net* net = inputNet(i)) {
      out << " (" << iobInputPinName(i) << (i == kEnablePin && enableInverted_ ? "_B" : "")
          << ' ' << net->name() << ')';
    }
  }
  for (int i = 0; i < outputCount(); ++i)
    if (Net* net = outputNet(i)) out << " (" << iobOutputPinName(i) << ' ' << net->name() << ')';
  if (padNet_ != nullptr) out << " (DIO " << padNet_->name() << ')';
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    writeIndent(out, indent + 1);
    out << "(PRIMREF " << p->name() << ')';
  }
  out << ')';
}

void SIob::writeBody(int&, std::ostream&, int) {}

// ---- pin names -------------------------------------------------------------------------------

const char* iobInputPinName(int pin) {
  // The tables cover all slots, including those beyond inputCount and outputCount, and an index
  // outside them gives an empty string instead of a null pointer.
  static const char* const kNames[] = {"ENTOPADA", "DTOPADA", "DFORPADB", "DFROMPAD"};
  return pin >= 0 && pin < 4 ? kNames[pin] : "";
}

const char* iobOutputPinName(int pin) {
  static const char* const kNames[] = {"DELDATA", "DATA", "DTOPADB", "ENTOPADB", "DTOPAD", "GSIG"};
  return pin >= 0 && pin < 6 ? kNames[pin] : "";
}

}  // namespace tw
