/*
 * Stands one object in for a global line, so that the primitives behind the line keep their place
 * in the block while this object drives their nets. Members arrive through addMember or through
 * PRIMREF fields, output nets through addMember or OUT fields, and connectPins then takes the
 * source endpoints over from the members. The position of a net in outputs_ is its pin number, so
 * code that removes a net must also renumber the sources. When a record is read, readBegin settles
 * the signal, readKeyword fills the lists and readEnd connects the pins. checkDriver looks at the
 * input net's source, so it has to wait until the driving buffers are connected.
 */
#include "design/sglobal.h"

#include <ostream>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

GlobalBlock::GlobalBlock(Block* owner, GlobalSignal signal)
    : SObject(1, 0, owner), signal_(signal) {}

// A member whose holder has since become another object keeps that holder; only pointers to this
// object are cleared, as they would dangle.
GlobalBlock::~GlobalBlock() {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->holder() == this) p->setHolder(nullptr);
}

String GlobalBlock::describe() const { return signal_.longName(); }

// ---- pins ------------------------------------------------------------------------------------

void GlobalBlock::clearInputNet(Net* net, int pin) {
  // The net is compared as well as the pin, so a call about an earlier net cannot empty a slot
  // that already holds a newer one.
  if (pin == 0 && inputNet(0) == net) setInputNet(0, nullptr);
}

void GlobalBlock::clearOutputNet(Net* net, int) { dropNet(net); }

void GlobalBlock::dropNet(const Net* net) {
  if (net == nullptr) return;
  if (inputNet(0) == net) setInputNet(0, nullptr);
  // Removing a net shifts the ones behind it, so the numbers need repair only when the list really
  // held the net.
  if (outputs_.remove(net) != nullptr) renumberSources();
}

// With outputs A, B, C on pins 0, 1, 2, dropping A leaves B at position 0 while its source still
// says pin 1; the walk gives B pin 0 and C pin 1. Nets without a source, or driven by another
// object, are passed over.
void GlobalBlock::renumberSources() {
  int i = 0;
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next, ++i) {
    auto* net = static_cast<Net*>(node->item);
    NetSource* source = net->source();
    if (source != nullptr && source->object() == this && source->pin() != i) {
      // Cleared first: replacing the source would have this object let go of the net.
      net->clearSource();
      net->setSourcePin(this, i);
    }
  }
}

void GlobalBlock::setOutputNet(int, Net* net) {
  if (net != nullptr) outputs_.append(net);
}

Net* GlobalBlock::firstOutputNet() const { return static_cast<Net*>(outputs_.firstItem()); }

// The pin is found by counting along the list, so the cost grows with the pin number; a negative
// pin matches nothing and gives null.
Net* GlobalBlock::outputNet(int pin) const {
  int i = 0;
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next, ++i)
    if (i == pin) return static_cast<Net*>(node->item);
  return nullptr;
}

void GlobalBlock::setFirstOutputNet(Net* net) {
  if (net != nullptr && outputs_.findNode(net) == nullptr) outputs_.append(net);
}

TypedListIterator<Net> GlobalBlock::outputNetIterator() const {
  return TypedListIterator<Net>(outputs_);
}

Net* GlobalBlock::nextOutputNet(const Net* after) const {
  if (after == nullptr) return firstOutputNet();
  ListNode* node = outputs_.findNode(after);
  return node != nullptr && node->next != nullptr ? static_cast<Net*>(node->next->item) : nullptr;
}

// The members must let go first: the loop claims only nets without a source, and a net still
// driven by a member would be passed over. Nets this object already drives are skipped too, so a
// repeated call does not add a second source. The input net is not handled here.
void GlobalBlock::connectPins(Block*) {
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->disconnectPins();
  int i = 0;
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next, ++i) {
    auto* net = static_cast<Net*>(node->item);
    if (net->source() == nullptr) net->setSourcePin(this, i);
  }
}

// Runs connectPins backwards: this object's sources go first, so that the members find their
// output nets free when they reconnect.
void GlobalBlock::disconnectPins() {
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next)
    static_cast<Net*>(node->item)->dropSourceOf(this);
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) p->connectPins(owner());
}

TypedListIterator<Primitive> GlobalBlock::primitiveIterator() const {
  return TypedListIterator<Primitive>(members_);
}

// ---- members ---------------------------------------------------------------------------------

bool GlobalBlock::hasMember(const Primitive* primitive) const {
  return members_.findNode(primitive) != nullptr;
}

// The output net and the holder are entered before connectPins, which walks both lists. A
// primitive that is already a member is not listed twice, and one whose output net is already
// listed adds no further pin.
bool GlobalBlock::addMember(Primitive* primitive) {
  if (!hasMember(primitive)) members_.append(primitive);
  setFirstOutputNet(primitive->firstOutputNet());
  primitive->setHolder(this);
  connectPins(owner());
  return true;
}

// ---- the record ------------------------------------------------------------------------------

void GlobalBlock::readBegin(int& status, std::istream& in, Thing* context) {
  readObjectName(status, in, context);
  TW_CHECK(owner() != nullptr);
  String text;
  readSymbol(in, text);
  // A record cut by the end of the input stops here, before a possibly shortened signal name is
  // judged.
  if (fieldCutByEnd(status, in)) return;
  // The file's signal name is taken as written: a name in another letter case is unknown.
  GlobalSignal signal = GlobalSignal::parseLongName(text);
  // After an unknown name signal_ keeps the value given at construction, and the duplicate test
  // below is skipped.
  if (!signal.isSignal()) {
    reportMessage(Severity::Warning, MessageModule::Reader, owner()->describe(), kMsgUnknownGlobal,
                  text);
    raiseStatus(status, kStatusError);
    return;
  }
  // Stored before the duplicate test because describe() takes its text from signal_, and the
  // message should name the signal just read.
  signal_ = signal;
  // The search may find this very object if the block already lists it, which is no duplicate.
  GlobalBlock* other = owner()->findGlobalBlock(signal);
  if (other != nullptr && other != this) {
    reportMessage(Severity::Error, MessageModule::Reader, owner()->describe(), kMsgDuplicateGlobal,
                  describe());
    raiseStatus(status, kStatusError);
  }
}

void GlobalBlock::readKeyword(int& status, const char* keyword, std::istream& in,
                              Thing* context) {
  Block* block = owner();
  TW_CHECK(block != nullptr);
  String key(keyword);
  String name;
  if (key == "OUT" || key == "O") {
    // Only the list is filled here; the net gets its source in readEnd, once the members are known
    // too.
    if (readRecordName(status, keyword, in, block->describe(), name))
      setFirstOutputNet(block->getOrCreateNet(name));
  } else if (key == "IN" || key == "I") {
    if (readRecordName(status, keyword, in, block->describe(), name)) {
      // An input named twice keeps the later net; the earlier net loses this sink.
      if (Net* earlier = inputNet(0)) earlier->removeSinkPin(this, 0);
      setInputNet(0, block->addSinkToNamedNet(name, this, 0));
    }
  } else if (key == "PRIMREF") {
    if (readRecordName(status, keyword, in, block->describe(), name)) {
      // The primitive is looked up by its upper-case name, so a reference in lower case is turned
      // before the search; net names are passed on as read.
      name.toUpper();
      if (Primitive* p = block->findPrimitive(name)) {
        // Unlike addMember, this adds no output net and connects nothing: the outputs come from
        // the OUT fields and readEnd does the connecting.
        if (!hasMember(p)) members_.append(p);
        p->setHolder(this);
      } else {
        reportMessage(Severity::Error, MessageModule::Reader, block->describe(),
                      kMsgCouldntFindPrimitive, describe(), name);
        raiseStatus(status, kStatusError);
      }
    }
  } else {
    readUnknownKeyword(status, keyword, in, context);
    return;
  }
  skipToListEnd(in);
}

// The check goes on after a failure, so one pass covers the whole output list. A single failure
// leaves all pins unconnected, and the members then keep their endpoints.
void GlobalBlock::readEnd(int& status, Thing*) {
  bool failed = false;
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next)
    failed |= !checkOwnSource(static_cast<Net*>(node->item), members_, status);
  if (!failed) connectPins(owner());
}

void GlobalBlock::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  // A signal that was never recognised has no name; a word keeps the record readable, and
  // reading it back reports the unknown signal again.
  String signal = signal_.longName();
  // The OUT fields follow list order, and reading appends them in the same order, so pin numbers
  // survive a round trip.
  out << "(GLOBLOCK " << name() << ' ' << (signal.isEmpty() ? String("NONE") : signal) << ' ';
  for (ListNode* node = outputs_.headNode(); node != nullptr; node = node->next)
    out << " (OUT " << static_cast<Net*>(node->item)->name() << ')';
  if (Net* in = inputNet(0)) out << " (IN " << in->name() << ')';
  TypedListIterator<Primitive> it = primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    writeIndent(out, indent + 1);
    out << "(PRIMREF " << p->name() << ')';
  }
  out << ')';
}

void GlobalBlock::writeBody(int&, std::ostream&, int) {}

namespace {

bool carries(const ConstrainedThing* object, int kind) {
  return object->findOwnConstraint(kind, nullptr, nullptr) != nullptr;
}

}  // namespace

// Without an input net there is nothing to judge. A source that is neither a port nor an IBUF
// passes for signals other than the two constants.
void GlobalBlock::checkDriver(int& status, Thing* context) {
  Net* in = inputNet(0);
  if (in == nullptr) return;
  NetSource* source = in->source();
  // The constants have no device pin to be driven from.
  bool illegal = signal_ == GlobalSignal::GLOBAL_ZERO || signal_ == GlobalSignal::GLOBAL_ONE ||
                 source == nullptr || source->kind() == kPortEndpoint;
  // The source may be null when illegal is already set, so it is read only otherwise.
  Primitive* ibuf = illegal ? nullptr : source->primitive();
  if (ibuf != nullptr && ibuf->elementType() == ElementType::IBUF) {
    ConstraintManager& manager = owner()->constraints();
    // MIDDELAY goes first: the manager would refuse NODELAY beside it.
    if (Constraint* middelay =
            ibuf->findOwnConstraint(ConstraintType::MIDDELAY, nullptr, nullptr)) {
      reportMessage(Severity::Warning, MessageModule::Reader, owner()->describe(),
                    kMsgRemovingIllegalMiddelay, ibuf->name());
      delete manager.detach(middelay);
    }
    // An IBUF that already has NODELAY passes whatever its number of sinks. Without it, a net with
    // two sink objects makes the driver illegal, although a MIDDELAY found above has been removed
    // by then.
    if (!carries(ibuf, ConstraintType::NODELAY)) {
      // A pin that feeds the global line alone takes the fast path onto it.
      if (in->countSinkObjects() <= 1) {
        Constraint* nodelay = new FlagConstraint(ibuf, NamedType(NamedType::PRIM),
                                                 ConstraintType(ConstraintType::NODELAY));
        // A refusal is reported by the manager; only an attached constraint is announced.
        if (manager.canAttach(nodelay)) {
          manager.attach(nodelay);
          reportMessage(Severity::Info, MessageModule::Reader, owner()->describe(),
                        kMsgAddedNodelay, ibuf->describe());
        } else {
          // A refused constraint was never attached, so it is freed here; the driver still counts
          // as legal.
          delete nodelay;
        }
      } else {
        illegal = true;
      }
    }
  }
  if (illegal) {
    reportMessage(Severity::Warning, MessageModule::Reader,
                  context != nullptr ? context->describe() : String(), kMsgDrivenIllegally, name());
    raiseStatus(status, kStatusError);
  }
}

// ---- free functions --------------------------------------------------------------------------

bool isGlobalNetTerminal(const NetSource* endpoint) {
  // The kind is tested before the object is looked at, and isGlobalBlock guards the cast below.
  if (endpoint == nullptr || endpoint->kind() != kPinEndpoint) return false;
  const SObject* object = endpoint->sobject();
  return object != nullptr && object->isGlobalBlock() &&
         static_cast<const GlobalBlock*>(object)->signal().isGlobalNet();
}

const char* globalOutputName() { return "GLOBAL Output"; }

}  // namespace tw
