// Carrying the constraints of a flattened instance's block into the parent.

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/flatten.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- treatments -------------------------------------------------------------------------------

bool prefixTargetOfKind(RawConstraint* record, const String& prefix, NamedType kind) {
  // Changes the record only if its target is of the given kind and has a name. The prefix is
  // joined on as it stands, so it must bring its own separator: "A/" and "ff" give "A/ff".
  const NamedType* target = record->targetKind();
  const String* name = record->targetName();
  if (target == nullptr || name == nullptr || name->isEmpty() || *target != kind.value())
    return false;
  String prefixed = prefix + *name;
  record->setTarget(kind, prefixed);
  return true;
}

// Renames targets that are copied into the parent under a prefixed name. False means nothing was
// changed, which some callers take as a reason to drop the record and others ignore.
bool prefixTarget(RawConstraint* record, const String& prefix) {
  const NamedType* target = record->targetKind();
  if (target == nullptr) return false;
  switch (target->value()) {
    case NamedType::INSTANCE:
    case NamedType::PRIM:
    case NamedType::PAD:
    case NamedType::NET: return prefixTargetOfKind(record, prefix, *target);
    default: return false;
  }
}

namespace {

// The name the parent knows a net of the instance's block by: its flattened copy, else the
// parent net the instance connects to the net's port. Empty when there is neither.
String parentNetName(const String& name, const String& prefix, Block* parent,
                     Instance* instance) {
  // The copy is looked up first. With prefix "A/", net "d" becomes "A/d" if the parent has such a
  // net; if not, and "d" sits on a port that the instance connects to "bus", the answer is "bus".
  String copied = prefix + name;
  if (parent->findNet(copied) != nullptr) return copied;
  Block* sub = instance->block();
  Net* inner = sub != nullptr ? sub->findNet(name) : nullptr;
  Net* outer = inner != nullptr ? instance->netOfPort(inner) : nullptr;
  return outer != nullptr ? outer->name() : String();
}

bool isNetTarget(const RawConstraint* record) {
  return record->targetKind() != nullptr && *record->targetKind() == NamedType::NET;
}

// The text of every entry of a ROUTE list: the display text stops at a length.
String routeText(const Constraint* c) {
  // A constraint without an entry list gives its plain text; otherwise the entries are joined with
  // semicolons, so "a" and "b" become "a;b".
  const PtrList* entries = c->entries();
  if (entries == nullptr) return c->valueText();
  String text;
  for (ListNode* node = entries->headNode(); node != nullptr; node = node->next) {
    if (!text.isEmpty()) text += ";";
    text += static_cast<const Constraint*>(node->item)->valueText();
  }
  return text;
}

// The values of a typed constraint of the instance's block, as a raw record carries them.
void copyValue(const Constraint* c, RawConstraint* record) {
  const Point* pair = c->pair();
  // An edge position needs both parts; a side without an index is treated as no position.
  bool edge = c->side() != nullptr && c->index() != nullptr;
  switch (c->kind().value()) {
    case ConstraintType::BBOX:
      if (pair != nullptr)
        record->setPair(pair->x, pair->y);
      else
        record->setAspect(c->valueText());
      break;
    case ConstraintType::RLOC:
      if (pair != nullptr)
        record->setPair(pair->x, pair->y);
      else if (edge)
        record->setEdgePosition(*c->side(), *c->index());
      break;
    case ConstraintType::LOC:
      if (pair != nullptr)
        record->setPair(pair->x, pair->y);
      else if (edge)
        record->setEdgePosition(*c->side(), *c->index());
      else
        record->setString(c->valueText());
      break;
    case ConstraintType::ALIGN:
    case ConstraintType::RTMAX:
      if (pair != nullptr) record->setPair(pair->x, pair->y);
      break;
    case ConstraintType::W:
    case ConstraintType::REGBIT:
    case ConstraintType::INIT:
    case ConstraintType::ADDRESS:
      if (c->value() != nullptr) record->setValue(*c->value());
      break;
    case ConstraintType::ROUTE: record->setString(routeText(c)); break;
    case ConstraintType::TFORM: record->setTransform(c->valueText()); break;
    case ConstraintType::GLOBAL:
    case ConstraintType::CSIGNAL:
    case ConstraintType::RSIGNAL:
    case ConstraintType::REGNAME:
    case ConstraintType::GROUP:
    case ConstraintType::MAPGROUP:
    case ConstraintType::FASTPIN:
    case ConstraintType::OVERLAP: record->setString(c->valueText()); break;
    default: break;   // flags
  }
}

// Filters typed and raw constraints alike. Both callers deal with RESERVE before asking, since it
// is reported instead of being dropped silently.
bool isCarried(int kind) {
  return kind != ConstraintType::RTDEFER && kind != ConstraintType::PART &&
         kind != ConstraintType::REPLACE && kind != ConstraintType::RESERVE;
}

}  // namespace

// On false the record keeps its old target, which is a name from the block and not from the
// parent, so the caller must not add it to the parent's list.
bool retargetNetConstraint(RawConstraint* record, const String& prefix, Block* parent,
                           Instance* instance) {
  if (!isNetTarget(record) || record->targetName() == nullptr) return false;
  String name = parentNetName(*record->targetName(), prefix, parent, instance);
  if (name.isEmpty()) return false;
  record->setTarget(NamedType(NamedType::NET), name);
  return true;
}

bool prependStringValue(RawConstraint* record, const String& prefix) {
  const String* value = record->stringValue();
  if (value == nullptr) return false;
  String prefixed = prefix + *value;
  record->setString(prefixed);
  return true;
}

// When the record has no pair, the caller's variable is left as it was; rawEdge behaves the same
// way. Use the outputs only after a true answer.
bool rawPair(const RawConstraint* record, Point& pair) {
  if (record->pairValue() == nullptr) return false;
  pair = *record->pairValue();
  return true;
}

bool rawEdge(const RawConstraint* record, Side& side, int& index) {
  if (record->edgeSide() == nullptr || record->edgeIndex() == nullptr) return false;
  side = Side(*record->edgeSide());
  index = *record->edgeIndex();
  return true;
}

// Replaces an existing pair but never gives one to a record that had none, so a shift cannot
// change the form of a constraint.
void setRawPair(RawConstraint* record, const Point& pair) {
  if (record->hasPair()) record->setPair(pair.x, pair.y);
}

void setRawEdge(RawConstraint* record, Side side, int index) {
  if (record->hasEdge()) record->setEdgePosition(side, index);
}

// ---- the transfer -----------------------------------------------------------------------------

namespace {

// Copies the constraints of one instance's block into the parent's raw list, renaming targets and
// moving relative positions on the way. Each new record has a single owner at a time: it is handed
// to add, which stores or deletes it, or deleted where it is turned down. The block's own
// constraints are only read.
class ConstraintCarrier {
public:
  ConstraintCarrier(Block* parent, Instance* instance)
      : parent_(parent),
        instance_(instance),
        sub_(instance->block()),
        prefix_(hierarchyPrefix(instance)),
        list_(parent->rawConstraints()) {
    // Only the instance's own RLOC is taken. instanceRloc_ doubles as the flag that offset_ is
    // valid, so the two are set together.
    const Constraint* rloc = instance->findOwnConstraint(ConstraintType::RLOC, nullptr, nullptr);
    // An RLOC of the instance without a pair gives no offset: nothing is shifted.
    if (rloc != nullptr && rloc->pair() != nullptr) {
      instanceRloc_ = rloc;
      offset_ = *rloc->pair();
    }
  }

  void run() {
    // The constructor accepts an instance without a block, but the steps below all use sub_ and
    // need this test.
    if (sub_ == nullptr) return;
    carryTypedConstraints();
    carryRawConstraints();
    // Has to follow the two carrying steps, because it acts only if neither of them put an RLOC
    // into the parent's list.
    placeCopiesRelatively();
    carryInstanceConstraints();
  }

private:
  void carryTypedConstraints();
  void carryRawConstraints();
  void placeCopiesRelatively();
  void carryInstanceConstraints();
  // The treatments of a record by its kind; false when the record is not to be carried.
  bool treat(RawConstraint* record);
  bool treatNet(RawConstraint* record);
  // Moves a pair, else an edge position, by the instance's offset.
  void shift(RawConstraint* record);
  void carryOverlap(RawConstraint* record, bool onInstance, const String& instanceName);
  bool hasOverlapOn(const String& instanceName) const;
  void reportReserve();
  // Into the parent's list, or destroyed. Answers whether it went in.
  bool add(RawConstraint* record);

  Block* parent_;
  Instance* instance_;
  Block* sub_;
  String prefix_;
  RawConstraintList& list_;
  const Constraint* instanceRloc_ = nullptr;
  Point offset_;
  // Set once an RLOC record has entered the parent's list while the instance has an offset; the
  // offset then needs no record of its own.
  bool offsetApplied_ = false;
};

bool ConstraintCarrier::add(RawConstraint* record) {
  // A record the list turns down is deleted here, so callers must not touch it after the call,
  // whatever the answer.
  if (!list_.canAdd(record)) {
    delete record;
    return false;
  }
  // Read before the hand-over, since the record belongs to the list afterwards.
  bool rloc = record->type() == ConstraintType::RLOC;
  list_.add(record);
  if (rloc && instanceRloc_ != nullptr) offsetApplied_ = true;
  return true;
}

// With an offset of (2, 3), the pair (1, 1) becomes (3, 4). An edge position moves only along its
// edge: index 4 becomes 6 on the top or bottom and 7 on the other sides.
void ConstraintCarrier::shift(RawConstraint* record) {
  if (instanceRloc_ == nullptr) return;
  Point pair;
  Side side;
  int index;
  if (rawPair(record, pair))
    setRawPair(record, Point(pair.x + offset_.x, pair.y + offset_.y));
  else if (rawEdge(record, side, index))
    setRawEdge(record, side, index + (side.isTopOrBottom() ? offset_.x : offset_.y));
}

// Records that do not target a net pass unchanged; false is kept for nets the parent cannot name.
bool ConstraintCarrier::treatNet(RawConstraint* record) {
  // A net that has neither a copy nor a port the instance connects is gone from the parent:
  // the record would name an unrelated net there, or none.
  return !isNetTarget(record) || retargetNetConstraint(record, prefix_, parent_, instance_);
}

// Edits the record in place and decides whether it goes on. The caller still owns it and has to
// delete it on false.
bool ConstraintCarrier::treat(RawConstraint* record) {
  switch (record->type().value()) {
    case ConstraintType::BBOX:
    case ConstraintType::LOC:
    case ConstraintType::ALIGN:
    case ConstraintType::GLOBAL:
    case ConstraintType::RTMAX:
    case ConstraintType::REGBIT:
    case ConstraintType::PROTECT:
    case ConstraintType::INIT:
    case ConstraintType::ADDRESS:
    case ConstraintType::CSIGNAL:
    case ConstraintType::RSIGNAL:
    case ConstraintType::TFORM:
    case ConstraintType::NODELAY:
    case ConstraintType::MIDDELAY:
    case ConstraintType::FAST:
    case ConstraintType::PRESERVE:
    // Here the target decides: a record without a name, or aimed at a kind that prefixTarget does
    // not handle, is dropped.
    case ConstraintType::RECONFIG: return prefixTarget(record, prefix_);
    case ConstraintType::RLOC:
      // The result is ignored on purpose of keeping the record: an RLOC goes on and is shifted
      // even if its target was not renamed.
      prefixTarget(record, prefix_);
      shift(record);
      return true;
    case ConstraintType::W:
    case ConstraintType::RTTOP: return treatNet(record);
    case ConstraintType::ROUTE:
      if (!treatNet(record)) return false;
      // Only a pair is moved; the test keeps shift from falling through to an edge position.
      if (record->hasPair()) shift(record);
      return true;
    case ConstraintType::REGNAME:
    case ConstraintType::GROUP:
    case ConstraintType::MAPGROUP:
      prefixTarget(record, prefix_);
      // The value is a name too and gets the prefix as well. Group "g" from instances with
      // prefixes "A/" and "B/" becomes "A/g" and "B/g", so the two copies are not merged into one
      // group.
      prependStringValue(record, prefix_);
      return true;
    case ConstraintType::CMOS:
    // Goes over unchanged, as no target has to be renamed.
    case ConstraintType::TTL: return true;
    case ConstraintType::FASTPIN: {
      // A primitive target is renamed here and a net target by the next call. Each ignores the
      // other's kind, so a false answer from this one is no reason to stop.
      prefixTargetOfKind(record, prefix_, NamedType(NamedType::PRIM));
      if (!treatNet(record)) return false;
      // The value names the net the primitive reads fast; that net has a new name too.
      const String* value = record->stringValue();
      if (value != nullptr) {
        String name = parentNetName(*value, prefix_, parent_, instance_);
        // Without a name in the parent the value stays as it was, and the record is still carried.
        if (!name.isEmpty()) record->setString(name);
      }
      return true;
    }
    case ConstraintType::FLATTEN:
      return prefixTargetOfKind(record, prefix_, NamedType(NamedType::INSTANCE));
    // OVERLAP and RESERVE do not get this far, because both callers branch off for them first.
    default: return false;   // RTDEFER, PART, REPLACE, and records without a kind
  }
}

// Looks in the parent's list under the prefixed name, so it also sees records added earlier in the
// same transfer.
bool ConstraintCarrier::hasOverlapOn(const String& instanceName) const {
  return list_.findByTypeAndTarget(ConstraintType::OVERLAP, NamedType::INSTANCE,
                                   prefix_ + instanceName) != nullptr;
}

// An OVERLAP on one instance of the block follows that instance's copy; any other applies
// to every instance of the block.
void ConstraintCarrier::carryOverlap(RawConstraint* record, bool onInstance,
                                     const String& instanceName) {
  // Takes over the record on every path. The first OVERLAP to reach an instance's copy wins,
  // whether it was set on that instance or on the whole block, and later ones are dropped.
  if (onInstance) {
    if (hasOverlapOn(instanceName) ||
        !prefixTargetOfKind(record, prefix_, NamedType(NamedType::INSTANCE))) {
      delete record;
      return;
    }
    add(record);
    return;
  }
  TypedListIterator<Instance> it = sub_->instanceIterator();
  for (Instance* x = it.first(); x != nullptr; x = it.next()) {
    // If the block holds x and y, and x already has an OVERLAP in the parent, only y gets a copy
    // of the block-wide one.
    if (hasOverlapOn(x->name())) continue;
    RawConstraint* copy = record->clone();
    copy->setTarget(NamedType(NamedType::INSTANCE), prefix_ + x->name());
    add(copy);
  }
  // The record served only as a pattern for the clones and never entered the list itself.
  delete record;
}

void ConstraintCarrier::reportReserve() {
  reportMessage(Severity::Info, MessageModule::Constraints, parent_->describe(), kMsgText,
                String::format("No support for flattening RESERVE constraint in instance %s",
                               instance_->name().c_str()));
}

// Typed constraints have no raw record to clone, so one is built for each, with a fixed domain,
// originator and gravity. These go in before the raw ones, which gives them precedence where the
// list or the OVERLAP test refuses a second record.
void ConstraintCarrier::carryTypedConstraints() {
  ConstraintManager& manager = sub_->constraints();
  for (Constraint* c = manager.first(nullptr); c != nullptr; c = manager.next(c, nullptr)) {
    int kind = c->kind().value();
    if (kind == ConstraintType::RESERVE) {
      reportReserve();
      continue;
    }
    if (!isCarried(kind)) continue;
    auto* record = new RawConstraint(Domain(Domain::STRUCTURAL),
                                     Originator(Originator::SCHEMATICS),
                                     Gravity(Gravity::REQUIRED), c->kind());
    // CMOS and TTL are left without a target, and treat passes them on in that form.
    if (kind != ConstraintType::CMOS && kind != ConstraintType::TTL)
      record->setTarget(c->ownerKind(), c->ownerName());
    // The value has to be in place before treat runs, because treat shifts positions and prefixes
    // names inside it.
    copyValue(c, record);
    if (kind == ConstraintType::OVERLAP) {
      carryOverlap(record, c->isOnInstance(), c->ownerName());
    } else if (treat(record)) {
      add(record);
    } else {
      delete record;
    }
  }
}

void ConstraintCarrier::carryRawConstraints() {
  const RawConstraintList& own = sub_->rawConstraints();
  for (RawConstraint* r = own.next(nullptr); r != nullptr; r = own.next(r)) {
    // One the block could not apply is kept for its own file only.
    if (r->isRefused()) continue;
    int kind = r->type().value();
    if (kind == ConstraintType::RESERVE) {
      reportReserve();
      continue;
    }
    if (!isCarried(kind)) continue;
    // Work is done on a clone, so that renaming and shifting leave the block's own record as it
    // was for other instances of the block.
    RawConstraint* record = r->clone();
    if (kind == ConstraintType::OVERLAP) {
      // A raw record does not say directly whether it is meant for one instance, so this is read
      // from its target: an INSTANCE with a name that is not empty.
      bool onInstance = r->targetKind() != nullptr && *r->targetKind() == NamedType::INSTANCE &&
                        r->targetName() != nullptr && !r->targetName()->isEmpty();
      carryOverlap(record, onInstance, onInstance ? *r->targetName() : String());
    } else if (treat(record)) {
      add(record);
    } else {
      delete record;
    }
  }
}

// Passes the instance's RLOC on to a single copied element when no carried RLOC has taken up the
// offset. The choice is the first REG primitive, then the last instance of the block, then the
// first primitive of any type.
void ConstraintCarrier::placeCopiesRelatively() {
  if (instanceRloc_ == nullptr || offsetApplied_) return;
  auto record = [this](NamedType kind, const String& name) {
    // The new record takes its domain, originator and gravity from the instance's RLOC; the caller
    // hands it straight to add.
    auto* r = new RawConstraint(instanceRloc_->domain(), instanceRloc_->originator(),
                                instanceRloc_->gravity(), ConstraintType(ConstraintType::RLOC));
    r->setPair(offset_.x, offset_.y);
    r->setTarget(kind, prefix_ + name);
    return r;
  };
  TypedListIterator<Primitive> logic = sub_->primitiveIterator();
  for (Primitive* p = logic.first(); p != nullptr; p = logic.next()) {
    if (p->elementType() != ElementType::REG) continue;
    // Only the first REG is tried. If the list refuses it, the search moves on to the instances
    // and not to the next REG.
    if (add(record(NamedType(NamedType::PRIM), p->name()))) return;
    break;
  }
  TypedListIterator<Instance> instances = sub_->instanceIterator();
  if (Instance* last = instances.last()) {
    add(record(NamedType(NamedType::INSTANCE), last->name()));
    // Ends here even if the list refused the record; the last fallback is for blocks without
    // instances.
    return;
  }
  if (Primitive* first = logic.first()) add(record(NamedType(NamedType::PRIM), first->name()));
}

// Spreads each constraint set on the instance itself over the primitives of its block, since the
// instance will no longer be there to hold it. One constraint can become many records, or none if
// no primitive is of a fitting type.
void ConstraintCarrier::carryInstanceConstraints() {
  for (Constraint* c = instance_->firstOwnConstraint(nullptr); c != nullptr;
       c = instance_->nextOwnConstraint(c, nullptr)) {
    int kind = c->kind().value();
    // Pairs constraint kinds with the element types that take them: INIT goes to REG, NODELAY to
    // IBUF and FAST to OBUF. Kinds not listed, RLOC among them, reach no primitive here.
    auto receives = [kind](const Primitive* p) {
      ElementType type = p->elementType();
      switch (kind) {
        case ConstraintType::REGNAME:
        case ConstraintType::REGBIT:
        case ConstraintType::INIT:
        case ConstraintType::ADDRESS:
        case ConstraintType::PROTECT: return type == ElementType::REG;
        case ConstraintType::NODELAY:
        case ConstraintType::MIDDELAY: return type == ElementType::IBUF;
        case ConstraintType::FAST: return type == ElementType::OBUF;
        case ConstraintType::PRESERVE:
        case ConstraintType::GROUP:
        case ConstraintType::MAPGROUP: return !type.isIoBuffer();
        default: return false;
      }
    };
    auto carry = [&](Primitive* p) {
      if (!receives(p)) return;
      auto* r = new RawConstraint(c->domain(), c->originator(), c->gravity(), c->kind());
      r->setTarget(NamedType(NamedType::PRIM), prefix_ + p->name());
      // The text is copied without the prefix, unlike in treat; only the target name is changed.
      // Text and value are copied independently, so a record may get both or neither.
      if (c->text() != nullptr) r->setString(*c->text());
      if (c->value() != nullptr) r->setValue(*c->value());
      add(r);
    };
    TypedListIterator<Primitive> logic = sub_->primitiveIterator();
    for (Primitive* p = logic.first(); p != nullptr; p = logic.next()) carry(p);
    // I/O buffers have an iterator of their own, and without this pass NODELAY, MIDDELAY and FAST
    // could miss the buffers they are meant for.
    TypedListIterator<Primitive> buffers = sub_->ioBufferIterator();
    for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next()) carry(p);
  }
}

}  // namespace

// Needs the block's nets to be copied into the parent already, and the instance's connections to
// be still in place, because net names are looked up in both.
void transferFlattenConstraints(Block* parent, Instance* instance) {
  ConstraintCarrier carrier(parent, instance);
  carrier.run();
}

}  // namespace tw
