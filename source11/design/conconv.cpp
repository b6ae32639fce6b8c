// Conversion of a block's raw constraints into typed constraints on its objects, and the
// carrying of INIT and PROTECT constraints into the registers of function units.

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/sdparse.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"

namespace tw {

namespace {

void reportCannotProcess(const Block* block, const RawConstraint* r) {
  reportMessage(Severity::Error, MessageModule::Constraints, block->describe(),
                kMsgCannotProcessDesign, r->describe());
}

// What became of a raw record that its conversion handled.
enum class Outcome { Applied, Refused, Failed };

// Attaches the record's typed constraint, or destroys it when the manager refuses it. Null:
// not made (already reported). A critical record that cannot be applied is reported: the
// block cannot be processed.
Outcome applyOrRefuse(Block* block, const RawConstraint* r, Constraint* c) {
  if (c != nullptr) {
    ConstraintManager& manager = block->constraints();
    if (manager.canAttach(c)) {
      manager.attach(c);
      return Outcome::Applied;
    }
    delete c;
  }
  if (!r->isCritical()) return Outcome::Refused;
  reportCannotProcess(block, r);
  return Outcome::Failed;
}

// A list none of whose items could be read applies nothing: the record is refused whole
// and kept as written.
Constraint* unlessNothingParsed(Constraint* c, const String& unparsed) {
  if (c == nullptr || unparsed.isEmpty() || c->entries() == nullptr ||
      c->entries()->firstItem() != nullptr)
    return c;
  delete c;
  return nullptr;
}

// A handled record leaves the list once applied. One that could not be applied stays as it
// was written, marked, so that the block's file keeps it. Of a list whose text was applied
// only in part, the items left out stay in a record of their own, so that the applied ones
// are not applied twice when the file is read again.
void settle(RawConstraintList& raw, RawConstraint* r, Outcome outcome, const String& unparsed) {
  if (outcome != Outcome::Applied) {
    r->markRefused();
    return;
  }
  if (!unparsed.isEmpty()) {
    RawConstraint* rest = r->clone();
    rest->setString(unparsed);
    rest->markRefused();
    if (raw.canAdd(rest))
      raw.add(rest);
    else
      delete rest;
  }
  raw.remove(r);
  delete r;
}

// A record without a target is meant for the block.
void targetBlockByDefault(RawConstraint* r, const Block* block) {
  if (r->targetName() == nullptr) r->setTarget(NamedType(NamedType::BLOCK), block->name());
}

}  // namespace

ConstrainedThing* findConstraintTarget(const String& name, NamedType kind, Block* block) {
  if (block == nullptr) return nullptr;
  switch (kind.value()) {
    case NamedType::PORT: return block->findPort(name);
    case NamedType::IOB: return block->findIob(name);
    case NamedType::INSTANCE: return block->findInstance(name);
    case NamedType::PRIM: return block->findPrimitive(name);
    case NamedType::PAD: return block->findPad(name);
    case NamedType::FUNUNIT: return block->findFunctionUnit(name);
    case NamedType::NET: return block->findNet(name);
    case NamedType::BLOCK: return block->name() == name ? block : nullptr;
    default: return nullptr;
  }
}

Constraint* RawConstraint::makeConstraint(ConstrainedThing* target, Block* block,
                                          String* unparsed) const {
  String context = block != nullptr ? block->describe() : String();
  if (target == nullptr) {
    reportNotApplied(context);
    return nullptr;
  }
  NamedType kind = targetKind_;
  ConstraintType type = type_;
  Constraint* c = nullptr;
  switch (type.value()) {
    case ConstraintType::BBOX:
      if (hasAspect_) {
        AspectType aspect = AspectType::parse(text_);
        if (aspect.isValid()) c = new IntConstraint(target, kind, type, aspect.value());
      } else if (hasPair_) {
        c = new PairConstraint(target, kind, type, pairA_);
      }
      break;
    case ConstraintType::RLOC:
    case ConstraintType::LOC:
      if (hasPair_)
        c = new PairConstraint(target, kind, type, pairA_);
      else if (hasEdge_)
        c = new EdgeConstraint(target, kind, type, Side(pairA_.x), pairA_.y);
      else if (hasString_ && type == ConstraintType::LOC)
        c = new StringConstraint(target, kind, type, text_);
      break;
    case ConstraintType::ALIGN:
    case ConstraintType::RTMAX:
      if (hasPair_) c = new PairConstraint(target, kind, type, pairA_);
      break;
    case ConstraintType::GLOBAL:
      if (hasString_) {
        GlobalSignal signal = GlobalSignal::parseName(text_);
        if (signal.isSignal()) c = new IntConstraint(target, kind, type, signal.value());
      }
      break;
    case ConstraintType::CSIGNAL:
      if (hasString_) {
        SpecialPin pin = SpecialPin::fromName(text_);
        if (pin.isValid()) c = new IntConstraint(target, kind, type, pin.value());
      }
      break;
    case ConstraintType::RSIGNAL:
      if (hasString_ && text_.find(':') >= 0) {
        String signalName, primitiveName;
        text_.split(signalName, ':', primitiveName);
        ConstrainedThing* primitive =
            findConstraintTarget(primitiveName, NamedType(NamedType::PRIM), block);
        GlobalSignal signal = GlobalSignal::parseName(signalName);
        if (primitive != nullptr && signal.isSignal())
          c = new SignalConstraint(target, kind, primitive, NamedType(NamedType::PRIM),
                                   signal.value());
      }
      break;
    case ConstraintType::TFORM:
      if (hasTransform_) {
        Transform t = Transform::fromName(text_.view());
        if (t.isDefined())
          c = new IntConstraint(target, kind, type, t.value());
        else if (text_ == "ANY")
          c = new IntConstraint(target, kind, type, Transform::UNDEFINED);
      }
      break;
    case ConstraintType::W:
    case ConstraintType::REGBIT:
    case ConstraintType::INIT:
    case ConstraintType::ADDRESS:
      if (hasValue_) c = new ValueConstraint(target, kind, type, value_);
      break;
    case ConstraintType::PART:
    case ConstraintType::REGNAME:
    case ConstraintType::FASTPIN:
    case ConstraintType::GROUP:
    case ConstraintType::MAPGROUP:
    case ConstraintType::OVERLAP:
      if (hasString_) c = new StringConstraint(target, kind, type, text_);
      break;
    case ConstraintType::ROUTE:
      if (hasString_ && checkDesignatorList(text_)) {
        auto* list = new ListConstraint(target, kind, type);
        list->parseRouteEntries(text_, block, unparsed);
        c = list;
      }
      break;
    case ConstraintType::RESERVE:
      if (hasString_) {
        auto* list = new ListConstraint(target, kind, type);
        list->parseReserveItems(text_, block, unparsed);
        c = list;
      } else if (hasPair_ && hasSecondPair_) {
        c = new BoxConstraint(target, kind, type, Box(pairA_, pairB_));
      } else if (hasEdge_) {
        c = new EdgeConstraint(target, kind, type, Side(pairA_.x), pairA_.y);
      }
      break;
    case ConstraintType::RTDEFER:
    case ConstraintType::RTTOP:
    case ConstraintType::PROTECT:
    case ConstraintType::CMOS:
    case ConstraintType::TTL:
    case ConstraintType::NODELAY:
    case ConstraintType::MIDDELAY:
    case ConstraintType::FAST:
    case ConstraintType::PRESERVE:
    case ConstraintType::RECONFIG: c = new FlagConstraint(target, kind, type); break;
    default: break;   // FLATTEN and REPLACE stay raw; 33 and 34 name no kind
  }
  if (c == nullptr) {
    reportNotApplied(context);
    return nullptr;
  }
  c->setOriginator(originator_);
  c->setGravity(gravity_);
  return c;
}

// A plain block converts what it can place now: the records restricted to a layout and
// those whose object it lacks wait for the block's own conversion once its layouts exist.
// Structural records stay for flattening and replacement; the walks pass them by without
// visiting them, since a block is converted again after each instance it flattens.
bool Block::convertRawConstraints() {
  bool ok = true;
  RawConstraintList& raw = rawConstraints();
  RawConstraint* following = nullptr;
  for (RawConstraint* r = raw.nextNonStructural(nullptr); r != nullptr; r = following) {
    following = raw.nextNonStructural(r);
    if (r->isRefused() || r->layoutName() != nullptr) continue;
    targetBlockByDefault(r, this);
    ConstrainedThing* target = findConstraintTarget(*r->targetName(), *r->targetKind(), this);
    if (target == nullptr) continue;
    String unparsed;
    Constraint* c = unlessNothingParsed(r->makeConstraint(target, this, &unparsed), unparsed);
    Outcome outcome = applyOrRefuse(this, r, c);
    if (outcome == Outcome::Failed) ok = false;
    settle(raw, r, outcome, unparsed);
  }
  return ok;
}

// Every record but the structural ones is handled: applied, or kept as refused.
bool LayoutBlock::convertRawConstraints() {
  bool ok = true;
  RawConstraintList& raw = rawConstraints();
  RawConstraint* following = nullptr;
  for (RawConstraint* r = raw.nextNonStructural(nullptr); r != nullptr; r = following) {
    following = raw.nextNonStructural(r);
    if (r->isRefused()) continue;
    targetBlockByDefault(r, this);
    ConstrainedThing* target =
        r->targetIsLayout() ? findLayout(*r->targetName())
                            : findConstraintTarget(*r->targetName(), *r->targetKind(), this);
    String unparsed;
    Constraint* c = unlessNothingParsed(r->makeConstraint(target, this, &unparsed), unparsed);
    if (c != nullptr && r->layoutName() != nullptr) {
      Layout* layout = findLayout(*r->layoutName());
      if (layout != nullptr) {
        c->setLayout(layout);
      } else {
        r->reportNotApplied(describe());
        delete c;
        c = nullptr;
      }
    }
    Outcome outcome = applyOrRefuse(this, r, c);
    if (outcome == Outcome::Failed) ok = false;
    settle(raw, r, outcome, unparsed);
  }
  return ok;
}

void applyInitConstraints(Block* block) {
  const ConstraintManager& manager = block->constraints();
  ConstraintType init(ConstraintType::INIT);
  for (Constraint* c = manager.findKind(init, nullptr, nullptr); c != nullptr;
       c = manager.findKind(init, c, nullptr)) {
    int value = c->value() != nullptr ? *c->value() : -1;
    if (value != 0 && value != 1) {
      reportMessage(Severity::Error, MessageModule::Constraints, block->describe(),
                    kMsgBadInitialValue, c->owner()->describe());
      value = 0;
    }
    if (c->ownerKind() != NamedType::PRIM) continue;
    SFu* unit = static_cast<Primitive*>(c->owner())->functionUnit();
    std::uint8_t present = 0;
    // A register value read with the function unit stands.
    if (unit != nullptr && !unit->regVal(present))
      unit->setRegVal(static_cast<std::uint8_t>(value));
  }
}

void applyProtectConstraints(Block* block) {
  const ConstraintManager& manager = block->constraints();
  ConstraintType protect(ConstraintType::PROTECT);
  for (Constraint* c = manager.findKind(protect, nullptr, nullptr); c != nullptr;
       c = manager.findKind(protect, c, nullptr)) {
    if (c->ownerKind() != NamedType::PRIM) continue;
    SFu* unit = static_cast<Primitive*>(c->owner())->functionUnit();
    if (unit != nullptr) unit->setRegisterProtected(true);
  }
}

}  // namespace tw
