#include "design/constrnt.h"

#include <cstdio>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sprim.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The room a list's text has in messages and summaries.
constexpr int kListTextBudget = 512;

int elementTypeOf(const ConstrainedThing* owner) {
  return static_cast<const Primitive*>(owner)->elementType().value();
}

}  // namespace

// ---- ConstrainedThing: the walks over its own constraints -----------------------------------

namespace {
bool appliesTo(const Constraint* entry, const Layout* layout) {
  return entry->layout() == nullptr || entry->layout() == layout;
}
}  // namespace

Constraint* ConstrainedThing::firstOwnConstraint(const Layout* layout) const {
  if (layout == nullptr) return firstConstraint_;
  Constraint* entry = firstConstraint_;
  while (entry != nullptr) {
    if (entry->owner() != this) return nullptr;
    if (appliesTo(entry, layout)) return entry;
    entry = entry->next();
  }
  return nullptr;
}

Constraint* ConstrainedThing::nextOwnConstraint(const Constraint* entry,
                                                const Layout* layout) const {
  Constraint* e = entry ? entry->next() : firstOwnConstraint(layout);
  if (layout == nullptr) return (e != nullptr && e->owner() == this) ? e : nullptr;
  for (; e != nullptr; e = e->next()) {
    if (e->owner() != this) return nullptr;
    if (appliesTo(e, layout)) return e;
  }
  return nullptr;
}

Constraint* ConstrainedThing::findOwnConstraint(int type, const Constraint* after,
                                                const Layout* layout) const {
  Constraint* e = nextOwnConstraint(after, layout);
  while (e != nullptr && e->kindCode() != type) e = nextOwnConstraint(e, layout);
  return e;
}

// ---- Constraint -----------------------------------------------------------------------------

Constraint::Constraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind)
    : owner_(owner),
      ownerKind_(static_cast<std::uint8_t>(ownerKind.value())),
      kind_(static_cast<std::uint8_t>(kind.value())) {}

Constraint::~Constraint() {
  if (manager_ != nullptr) manager_->detach(this);
}

Domain Constraint::domain() const {
  ConstraintType k = kind();
  if (k == ConstraintType::FLATTEN || k == ConstraintType::REPLACE)
    return Domain(Domain::STRUCTURAL);
  return k.isValid() ? Domain(Domain::PHYSICAL) : Domain(Domain::kCount);
}

void Constraint::setLayout(Layout* layout) {
  layout_ = layout;
  if (const PtrList* list = entries()) {
    TypedListIterator<Constraint> it(*list);
    for (Constraint* e = it.first(); e != nullptr; e = it.next()) e->setLayout(layout);
  }
}

void Constraint::setOriginator(Originator originator) {
  originator_ = static_cast<std::uint8_t>(originator.value());
  if (const PtrList* list = entries()) {
    TypedListIterator<Constraint> it(*list);
    for (Constraint* e = it.first(); e != nullptr; e = it.next()) e->setOriginator(originator);
  }
}

void Constraint::setGravity(Gravity gravity) {
  gravity_ = static_cast<std::uint8_t>(gravity.value());
  if (const PtrList* list = entries()) {
    TypedListIterator<Constraint> it(*list);
    for (Constraint* e = it.first(); e != nullptr; e = it.next()) e->setGravity(gravity);
  }
}

Constraint* Constraint::finishClone(Constraint* copy) const {
  copy->setLayout(layout_);
  copy->setOriginator(originator());
  copy->setGravity(gravity());
  return copy;
}

String Constraint::ownerName() const { return owner_ != nullptr ? owner_->name() : String(); }

String Constraint::ownerLabel() const {
  return String::format("%s %s", ownerKind().name(), ownerName().c_str());
}

bool Constraint::isOnLogicPrimitive() const {
  if (ownerKind_ != NamedType::PRIM || owner_ == nullptr) return false;
  int t = elementTypeOf(owner_);
  return t >= ElementType::MUX && t <= ElementType::ZERO;
}

bool Constraint::isOnGatePrimitive() const {
  return isOnLogicPrimitive() && elementTypeOf(owner_) != ElementType::REG;
}

bool Constraint::isOnRegister() const {
  return ownerKind_ == NamedType::PRIM && owner_ != nullptr &&
         elementTypeOf(owner_) == ElementType::REG;
}

bool Constraint::isOnIoBuffer() const {
  if (ownerKind_ != NamedType::PRIM || owner_ == nullptr) return false;
  int t = elementTypeOf(owner_);
  return t >= ElementType::IBUF && t <= ElementType::PULLDOWN;
}

bool Constraint::isOnIbuf() const {
  return ownerKind_ == NamedType::PRIM && owner_ != nullptr &&
         elementTypeOf(owner_) == ElementType::IBUF;
}

bool Constraint::isOnObuf() const {
  return ownerKind_ == NamedType::PRIM && owner_ != nullptr &&
         elementTypeOf(owner_) == ElementType::OBUF;
}

bool Constraint::isOnCbuf() const {
  return ownerKind_ == NamedType::PRIM && owner_ != nullptr &&
         elementTypeOf(owner_) == ElementType::CBUF;
}

bool Constraint::isOnFlattenedInstance(const Block* block) const {
  if (ownerKind_ != NamedType::INSTANCE || owner_ == nullptr) return false;
  if (block != nullptr &&
      block->rawConstraints().findByTypeAndTarget(ConstraintType(ConstraintType::FLATTEN),
                                                  NamedType(NamedType::INSTANCE),
                                                  owner_->name()) != nullptr)
    return true;
  const Block* inner = static_cast<const Instance*>(owner_)->block();
  if (inner == nullptr) return false;
  const RawConstraintList& raw = inner->rawConstraints();
  for (RawConstraint* r = raw.findByType(ConstraintType(ConstraintType::FLATTEN)); r != nullptr;
       r = raw.findByType(ConstraintType(ConstraintType::FLATTEN), r))
    if (r->targetIsBlock()) return true;
  return false;
}

void Constraint::reportNotApplied(const String& context) const {
  reportMessage(Severity::Warning, MessageModule::Constraints, context, kind().messageId(),
                describe());
}

namespace {

String describeConstraint(const Constraint& c, bool withRouteValue) {
  String result(c.kind().name());
  if (withRouteValue || c.kind() != ConstraintType::ROUTE) {
    String value = c.valueText();
    if (!value.isEmpty()) result += String::format(" of \"%s\"", value.c_str());
  }
  if (!c.isOnBlock()) result += String::format(" for %s", c.ownerLabel().c_str());
  if (c.layout() != nullptr && !c.isOnLayout())
    result += String::format(" on LAYOUT %s", c.layout()->name().c_str());
  return result;
}

}  // namespace

String Constraint::describe() const { return describeConstraint(*this, false); }

String Constraint::describeWithValue() const { return describeConstraint(*this, true); }

const int* Constraint::bboxAspect() const { return nullptr; }
const int* Constraint::cSignal() const { return nullptr; }
const int* Constraint::globalSignal() const { return nullptr; }
const int* Constraint::transform() const { return nullptr; }
const Point* Constraint::pair() const { return nullptr; }
const Side* Constraint::side() const { return nullptr; }
const int* Constraint::index() const { return nullptr; }
const Box* Constraint::box() const { return nullptr; }
const String* Constraint::text() const { return nullptr; }
const int* Constraint::value() const { return nullptr; }
const PtrList* Constraint::entries() const { return nullptr; }
const PtrList* Constraint::designators() const { return nullptr; }
ConstrainedThing* Constraint::signalObject() const { return nullptr; }

// ---- the value classes ------------------------------------------------------------------------

Constraint* Constraint::cloneFor(ConstrainedThing* owner) const {
  Constraint* copy = clone();
  copy->owner_ = owner;
  if (const PtrList* list = copy->entries())
    for (ListNode* node = list->headNode(); node != nullptr; node = node->next)
      static_cast<Constraint*>(node->item)->owner_ = owner;
  return copy;
}

FlagConstraint::FlagConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind)
    : Constraint(owner, ownerKind, kind) {
  if (ownerKind == NamedType::LAYOUT) setLayout(static_cast<Layout*>(owner));
}

Constraint* FlagConstraint::clone() const {
  return finishClone(new FlagConstraint(owner(), ownerKind(), kind()));
}

String FlagConstraint::valueText() const { return String(); }

IntConstraint::IntConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                             int value)
    : Constraint(owner, ownerKind, kind), value_(value) {}

const int* IntConstraint::bboxAspect() const {
  return kind() == ConstraintType::BBOX ? &value_ : nullptr;
}

const int* IntConstraint::cSignal() const {
  return kind() == ConstraintType::CSIGNAL ? &value_ : nullptr;
}

const int* IntConstraint::globalSignal() const {
  return kind() == ConstraintType::GLOBAL || kind() == ConstraintType::RSIGNAL ? &value_
                                                                                : nullptr;
}

const int* IntConstraint::transform() const {
  return kind() == ConstraintType::TFORM ? &value_ : nullptr;
}

Constraint* IntConstraint::clone() const {
  return finishClone(new IntConstraint(owner(), ownerKind(), kind(), value_));
}

String IntConstraint::valueText() const {
  switch (kind().value()) {
    case ConstraintType::BBOX:
      if (AspectType(value_).isValid()) return String(AspectType(value_).name());
      break;
    case ConstraintType::GLOBAL:
      if (GlobalSignal(value_).isSignal()) return GlobalSignal(value_).shortName();
      break;
    case ConstraintType::CSIGNAL:
      if (SpecialPin(value_).isValid()) return SpecialPin(value_).name();
      break;
    case ConstraintType::TFORM: return String(Transform::fromIndex(value_).name());
    default: break;
  }
  return String("UNDEFINED");
}

SignalConstraint::SignalConstraint(ConstrainedThing* owner, NamedType ownerKind,
                                   ConstrainedThing* signalObject, NamedType signalObjectKind,
                                   int signal)
    : IntConstraint(owner, ownerKind, ConstraintType(ConstraintType::RSIGNAL), signal),
      signalObject_(signalObject),
      signalObjectKind_(static_cast<std::uint8_t>(signalObjectKind.value())) {}

Constraint* SignalConstraint::clone() const {
  return finishClone(
      new SignalConstraint(owner(), ownerKind(), signalObject_, signalObjectKind(), value_));
}

String SignalConstraint::valueText() const {
  String signal = GlobalSignal(value_).isSignal() ? GlobalSignal(value_).shortName() : String();
  String object = signalObject_ != nullptr ? signalObject_->name() : String();
  return String::format("%s:%s", signal.c_str(), object.c_str());
}

PairConstraint::PairConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                               const Point& pair)
    : Constraint(owner, ownerKind, kind), pair_(pair) {}

Constraint* PairConstraint::clone() const {
  return finishClone(new PairConstraint(owner(), ownerKind(), kind(), pair_));
}

String PairConstraint::valueText() const { return String::format("X%dY%d", pair_.x, pair_.y); }

EdgeConstraint::EdgeConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                               Side side, int index)
    : Constraint(owner, ownerKind, kind), side_(side), index_(index) {}

Constraint* EdgeConstraint::clone() const {
  return finishClone(new EdgeConstraint(owner(), ownerKind(), kind(), side_, index_));
}

// A side outside the four (refused by the validity check, whose warning still shows it)
// reads as its code.
String EdgeConstraint::valueText() const {
  if (side_.value() >= Side::BOTTOM && side_.value() <= Side::RIGHT)
    return String::format("%s %d", side_.name(), index_);
  return String::format("(SIDE %d) %d", side_.value(), index_);
}

BoxConstraint::BoxConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind,
                             const Box& box)
    : Constraint(owner, ownerKind, kind), box_(box) {}

Constraint* BoxConstraint::clone() const {
  return finishClone(new BoxConstraint(owner(), ownerKind(), kind(), box_));
}

String BoxConstraint::valueText() const {
  if (box_.isEmpty()) return String("EMPTY");
  return String::format("X%dY%d, X%dY%d", box_.x1, box_.y1, box_.x2, box_.y2);
}

StringConstraint::StringConstraint(ConstrainedThing* owner, NamedType ownerKind,
                                   ConstraintType kind, const String& text)
    : Constraint(owner, ownerKind, kind), text_(text) {}

Constraint* StringConstraint::clone() const {
  return finishClone(new StringConstraint(owner(), ownerKind(), kind(), text_));
}

ValueConstraint::ValueConstraint(ConstrainedThing* owner, NamedType ownerKind,
                                 ConstraintType kind, int value)
    : Constraint(owner, ownerKind, kind), value_(value) {}

Constraint* ValueConstraint::clone() const {
  return finishClone(new ValueConstraint(owner(), ownerKind(), kind(), value_));
}

String ValueConstraint::valueText() const {
  if (kind() == ConstraintType::ADDRESS)
    return String::format("0x%x", static_cast<unsigned>(value_));
  return String::format("%d", value_);
}

// ---- lists --------------------------------------------------------------------------------------

ListConstraint::ListConstraint(ConstrainedThing* owner, NamedType ownerKind, ConstraintType kind)
    : Constraint(owner, ownerKind, kind) {}

ListConstraint::~ListConstraint() { entries_.deleteAll(); }

Constraint* ListConstraint::clone() const {
  auto* copy = new ListConstraint(owner(), ownerKind(), kind());
  TypedListIterator<Constraint> it(entries_);
  for (Constraint* e = it.first(); e != nullptr; e = it.next()) copy->entries_.append(e->clone());
  return finishClone(copy);
}

String ListConstraint::valueText() const {
  std::string result;
  int budget = kListTextBudget;
  TypedListIterator<Constraint> it(entries_);
  for (Constraint* e = it.first(); e != nullptr; e = it.next()) {
    if (budget < kListTextBudget) {
      budget -= 2;
      if (budget > 0) result += "; ";
    }
    String text = e->valueText();
    budget -= text.length();
    if (budget > 0) result += text.view();
  }
  if (budget <= 0) {
    reportMessage(Severity::Info, MessageModule::Constraints,
                  owner() != nullptr ? owner()->describe() : String(), kMsgText,
                  String::format("%s string exceeds maximum size (%d) - curtailed", kind().name(),
                                 kListTextBudget));
    result += "...";
  }
  return String(std::string_view(result));
}

void ListConstraint::appendEntry(Constraint* entry) {
  entry->setLayout(layout());
  entry->setOriginator(originator());
  entry->setGravity(gravity());
  entries_.append(entry);
}

Constraint* ListConstraint::addEntry(PtrList* designators) {
  auto* entry = new ListEntryConstraint(owner(), ownerKind(), kind(), designators);
  appendEntry(entry);
  return entry;
}

namespace {

// Cuts the text at each ";" (String::split), the part after the last one included, so a
// text ending in ";" ends with an empty part.
template <class Handle>
void forEachPart(const String& text, Handle handle) {
  String rest = text;
  String before, after;
  while (rest.find(';') >= 0) {
    rest.split(before, ';', after);
    handle(before);
    rest = after;
  }
  handle(rest);
}

// Adds a skipped item to the caller's gathering, as written. An empty item (a text ending
// in ";") holds nothing to keep.
void gatherUnparsed(String* unparsed, const String& item) {
  if (unparsed == nullptr || item.isEmpty()) return;
  if (!unparsed->isEmpty()) *unparsed += ";";
  *unparsed += item;
}

bool parseCorner(const String& text, Point& p) {
  int x = 0, y = 0;
  if (std::sscanf(text.c_str(), "X%dY%d", &x, &y) != 2) return false;
  if (x == kUndefinedCoord || y == kUndefinedCoord) return false;
  p = Point(x, y);
  return true;
}

}  // namespace

void ListConstraint::parseReserveItems(const String& text, const Thing* context,
                                       String* unparsed) {
  String contextText = context != nullptr ? context->describe() : String();
  forEachPart(text, [&](const String& item) {
    Constraint* entry = nullptr;
    if (item.find(',') >= 0) {
      String first, second;
      item.split(first, ',', second);
      Point a, b;
      if (parseCorner(first, a) && parseCorner(second, b))
        entry = new BoxConstraint(owner(), ownerKind(), kind(), Box(a, b));
    } else {
      char letter = 0;
      int number = 0;
      if (std::sscanf(item.c_str(), "IOB_%c%d", &letter, &number) == 2 &&
          Side::fromLetter(letter) != Side::NONE)
        entry = new EdgeConstraint(owner(), ownerKind(), kind(), Side::fromLetter(letter), number);
    }
    if (entry != nullptr) {
      appendEntry(entry);
    } else {
      reportNotApplied(contextText);
      gatherUnparsed(unparsed, item);
    }
  });
}

void ListConstraint::parseRouteEntries(const String& text, const Thing* context,
                                       String* unparsed) {
  String contextText = context != nullptr ? context->describe() : String();
  forEachPart(text, [&](const String& part) {
    auto* designators = new PtrList;
    if (parseDesignatorList(part, *designators)) {
      addEntry(designators);
    } else {
      designators->deleteAll();
      delete designators;
      reportNotApplied(contextText);
      gatherUnparsed(unparsed, part);
    }
  });
}

ListEntryConstraint::ListEntryConstraint(ConstrainedThing* owner, NamedType ownerKind,
                                         ConstraintType kind, PtrList* designators)
    : Constraint(owner, ownerKind, kind), designators_(designators) {}

ListEntryConstraint::~ListEntryConstraint() {
  if (designators_ != nullptr) {
    designators_->deleteAll();
    delete designators_;
  }
}

Constraint* ListEntryConstraint::clone() const {
  auto* copy = new PtrList;
  if (designators_ != nullptr) {
    TypedListIterator<Designator> it(*designators_);
    for (Designator* d = it.first(); d != nullptr; d = it.next()) copy->append(makeDesignator(*d));
  }
  return finishClone(new ListEntryConstraint(owner(), ownerKind(), kind(), copy));
}

String ListEntryConstraint::valueText() const {
  String text;
  if (designators_ == nullptr || !designatorListText(text, *designators_)) return String();
  return text;
}

}  // namespace tw
