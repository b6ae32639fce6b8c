/*
 * Holds constraints as written, before they are bound to objects, and the list that finds them
 * again quickly. A record gathers target, layout and value through its setters; has-flags say
 * which fields count, and clone, valueText and describe go by those flags. The type has to be set
 * before parseValue, since it selects the forms tried. A listed record calls its list when its
 * type or target changes and when it is destroyed, so that the list's chains stay in step with its
 * fields.
 */
#include "design/conrawcm.h"

#include <cstdio>
#include <functional>
#include <string_view>

#include "design/block.h"
#include "foundation/msgids.h"
#include "foundation/transfrm.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The chains a record of a list is in, and the two directions of each.
constexpr int kTypeChain = 0;
constexpr int kTargetChain = 1;
constexpr int kNonStructuralChain = 2;

// Takes a type and not a record, because changeType has to judge the type a record is about to get
// as well as the one it has.
bool isStructuralType(ConstraintType type) {
  return type == ConstraintType::FLATTEN || type == ConstraintType::REPLACE;
}
// The second index of chainLinks_, after the number of the chain.
constexpr int kNext = 0;
constexpr int kPrevious = 1;

}  // namespace

// ---- RawConstraint --------------------------------------------------------------------------

RawConstraint::RawConstraint() { reset(); }

RawConstraint::RawConstraint(Domain domain, Originator originator, Gravity gravity,
                             ConstraintType type)
    : domain_(domain), originator_(originator), gravity_(gravity), type_(type) {
  // reset leaves domain, originator, gravity and type alone, so the values just initialised
  // survive it.
  reset();
}

// A listed record may be deleted directly, since it unlinks itself. remove clears list_, so a
// record that was removed first is not unlinked twice.
RawConstraint::~RawConstraint() {
  if (list_ != nullptr) list_->remove(this);
}

// The list is told first: changeType finds the chains to leave by the old type, which is still in
// type_ at that point.
void RawConstraint::setType(ConstraintType type) {
  if (list_ != nullptr) list_->changeType(this, type);
  type_ = type;
}

// A record in a list keeps its links: only the list unlinks it.
void RawConstraint::reset() {
  // The record leaves its target chain because it is about to lose its target. Its type does not
  // change here, so its place in the list, in the type chain and among the non-structural records
  // stays.
  if (list_ == nullptr) next_ = prev_ = nullptr;
  else list_->unindexTarget(this);
  value_ = 0;
  // Only value_ and the flags are cleared. Names, text and points keep their old contents, which
  // count for nothing until a setter raises the flag again.
  hasTarget_ = hasLayout_ = hasString_ = hasAspect_ = hasTransform_ = false;
  hasValue_ = hasPair_ = hasSecondPair_ = hasEdge_ = hasDirectionLevel_ = false;
  refused_ = false;
}

// The copy belongs to no list and is not marked refused, whatever the original was; a caller that
// wants the mark sets it again, as settle does.
RawConstraint* RawConstraint::clone() const {
  auto* copy = new RawConstraint(domain_, originator_, gravity_, type_);
  if (hasTarget_) copy->setTarget(targetKind_, targetName_);
  // This works only after the target has been set: with no target yet, setTarget would take the
  // layout as the target itself.
  if (hasLayout_) copy->setTarget(NamedType(NamedType::LAYOUT), layoutName_);
  if (hasString_) copy->setString(text_);
  if (hasAspect_) copy->setAspect(text_);
  if (hasTransform_) copy->setTransform(text_);
  if (hasValue_) copy->setValue(value_);
  if (hasPair_) copy->setPair(pairA_.x, pairA_.y);
  if (hasSecondPair_) copy->setSecondPair(pairB_.x, pairB_.y);
  if (hasEdge_) copy->setEdgePosition(Side(pairA_.x), pairA_.y);
  if (hasDirectionLevel_) copy->setDirectionLevel(Direction(pairB_.x), Level(pairB_.y));
  return copy;
}

// A layout held beside the target comes first, then a target that is itself a layout; null means
// the record is not restricted to one. The pointer leads into the record, so it lives no longer
// than the record does.
const String* RawConstraint::layoutName() const {
  if (hasLayout_) return &layoutName_;
  if (targetIsLayout()) return &targetName_;
  return nullptr;
}

// Target and layout may come in either order. INSTANCE U1 followed by LAYOUT L1 stores L1 beside
// U1; LAYOUT L1 followed by INSTANCE U1 first makes L1 the target, then moves it to layoutName_
// when U1 arrives. A second LAYOUT leaves the target alone and sets layoutName_.
void RawConstraint::setTarget(NamedType kind, const String& name) {
  if (hasTarget_ && kind == NamedType::LAYOUT) {
    layoutName_ = name;
    hasLayout_ = true;
    return;
  }
  if (targetIsLayout()) {
    layoutName_ = targetName_;
    hasLayout_ = true;
  }
  // The key of the target chain is built from the kind and name in the record, so the record has
  // to leave the old chain before they change and join the new one after.
  if (list_ != nullptr) list_->unindexTarget(this);
  targetKind_ = kind;
  targetName_ = name;
  hasTarget_ = true;
  if (list_ != nullptr) list_->indexTarget(this);
}

// String, aspect and transform share text_; the flag alone tells how the text is to be read.
void RawConstraint::setString(const String& text) {
  text_ = text;
  hasString_ = true;
}

void RawConstraint::setAspect(const String& text) {
  text_ = text;
  hasAspect_ = true;
}

void RawConstraint::setTransform(const String& text) {
  text_ = text;
  hasTransform_ = true;
}

void RawConstraint::setValue(int value) {
  value_ = value;
  hasValue_ = true;
}

void RawConstraint::setPair(int x, int y) {
  pairA_ = Point(x, y);
  hasPair_ = true;
}

void RawConstraint::setSecondPair(int x, int y) {
  pairB_ = Point(x, y);
  hasSecondPair_ = true;
}

// Shares pairA_ with setPair: x holds the side's code and y the index, which is how makeConstraint
// and valueText take them apart again.
void RawConstraint::setEdgePosition(Side side, int index) {
  pairA_ = Point(side.value(), index);
  hasEdge_ = true;
}

// Shares pairB_ with setSecondPair, with the direction's code in x and the level in y.
void RawConstraint::setDirectionLevel(Direction direction, Level level) {
  pairB_ = Point(direction.value(), level.value());
  hasDirectionLevel_ = true;
}

// A record without a target counts as meant for the block, in line with the conversion, which
// fills in the block's name for it.
bool RawConstraint::targetIsBlock() const {
  return !hasTarget_ || targetKind_ == NamedType::BLOCK;
}

bool RawConstraint::targetIsLayout() const {
  return hasTarget_ && targetKind_ == NamedType::LAYOUT;
}

bool RawConstraint::isStructural() const { return isStructuralType(type_); }

// For these types a constraint that cannot be applied fails the conversion of the whole block with
// an error; for the others the record is merely kept and marked refused.
bool RawConstraint::isCritical() const {
  return isStructural() || type_ == ConstraintType::PART || type_ == ConstraintType::CSIGNAL ||
         type_ == ConstraintType::RSIGNAL;
}

// ---- value parsing ----------------------------------------------------------------------------

namespace {

enum Shape { ASPECT, PAIR, EDGE, STRING, NUMBER, TRANSFORM, FLAG, NOTHING };

// The shapes tried for each type, in order, ending with NOTHING.
struct ShapeList {
  // Four entries hold the longest list, the three forms of LOC and the closing NOTHING. Entries
  // left out would read as ASPECT, whose value is 0, so each list needs its NOTHING.
  Shape shapes[4];
};

ShapeList shapesFor(ConstraintType type) {
  switch (type.value()) {
    case ConstraintType::BBOX: return {{ASPECT, PAIR, NOTHING}};
    case ConstraintType::RLOC: return {{PAIR, EDGE, NOTHING}};
    // STRING comes last because it accepts any text that is not empty; placed earlier, it would
    // swallow X3Y4 before PAIR saw it.
    case ConstraintType::LOC: return {{PAIR, EDGE, STRING, NOTHING}};
    case ConstraintType::ALIGN:
    case ConstraintType::RTMAX: return {{PAIR, NOTHING}};
    case ConstraintType::W:
    case ConstraintType::REGBIT:
    case ConstraintType::INIT:
    case ConstraintType::ADDRESS: return {{NUMBER, NOTHING}};
    case ConstraintType::TFORM: return {{TRANSFORM, NOTHING}};
    case ConstraintType::GLOBAL:
    case ConstraintType::ROUTE:
    case ConstraintType::PART:
    case ConstraintType::REGNAME:
    case ConstraintType::CSIGNAL:
    case ConstraintType::RSIGNAL:
    case ConstraintType::FASTPIN:
    case ConstraintType::GROUP:
    case ConstraintType::MAPGROUP:
    case ConstraintType::RESERVE:
    case ConstraintType::REPLACE:
    case ConstraintType::OVERLAP:
    case ConstraintType::UNKNOWN: return {{STRING, NOTHING}};
    case ConstraintType::RTDEFER:
    case ConstraintType::RTTOP:
    case ConstraintType::PROTECT:
    case ConstraintType::CMOS:
    case ConstraintType::TTL:
    case ConstraintType::NODELAY:
    case ConstraintType::MIDDELAY:
    case ConstraintType::FAST:
    case ConstraintType::PRESERVE:
    case ConstraintType::FLATTEN:
    case ConstraintType::RECONFIG: return {{FLAG, NOTHING}};
    default: return {{NOTHING}};
  }
}

// "IOB_%c%d", else "PORT_%c%d": the side and the index. A form that converts with a letter
// that names no side fails the shape; the other form is not tried then.
bool parseEdge(const char* text, Side& side, int& index) {
  char letter = 0;
  int number = 0;
  // Both the letter and the number have to convert for a form to match. PORT_T12 fails the first
  // form at its P, then yields T and 12 from the second; the result now depends on whether T names
  // a side.
  if (std::sscanf(text, "IOB_%c%d", &letter, &number) != 2 &&
      std::sscanf(text, "PORT_%c%d", &letter, &number) != 2)
    return false;
  side = Side::fromLetter(letter);
  index = number;
  return side != Side::NONE;
}

}  // namespace

// Tries the forms of the record's type in order and stores the first that fits. A setter runs only
// once its form has matched, so a false result leaves the record as it was.
bool RawConstraint::parseValue(const String& original) {
  String text = original;
  // The patterns below are written in capitals, so lower case input has to be raised first. Text
  // that is stored is therefore in capitals too; the caller's string is not changed.
  text.toUpper();
  const char* t = text.c_str();
  for (Shape shape : shapesFor(type_).shapes) {
    switch (shape) {
      case NOTHING: return false;
      // A flag carries no value, so any text at all makes it fail, and nothing is stored on
      // success.
      case FLAG: return text.isEmpty();
      case ASPECT:
        if (AspectType::parse(text).isValid()) {
          setAspect(text);
          return true;
        }
        break;
      case PAIR: {
        int x = 0, y = 0;
        // The count of conversions tells the forms apart: X3Y4 gives 2 and the pair 3, 4, while X3
        // alone gives 1 and moves on to the next form.
        if (std::sscanf(t, "X%dY%d", &x, &y) == 2) {
          setPair(x, y);
          return true;
        }
        break;
      }
      case EDGE: {
        Side side;
        int index = 0;
        if (parseEdge(t, side, index)) {
          setEdgePosition(side, index);
          return true;
        }
        break;
      }
      case STRING:
        if (!text.isEmpty()) {
          setString(text);
          return true;
        }
        break;
      case NUMBER: {
        unsigned hex = 0;
        int number = 0;
        // Hexadecimal has to be tried first. For 0x1F, raised to 0X1F, this gives 31; the decimal
        // form would stop at the X and accept the leading 0 as the value.
        if (std::sscanf(t, "0X%x", &hex) == 1) {
          setValue(static_cast<int>(hex));
          return true;
        }
        if (std::sscanf(t, "%d", &number) == 1) {
          setValue(number);
          return true;
        }
        break;
      }
      case TRANSFORM:
        // ANY is accepted here by its spelling and stays text; makeConstraint later turns it into
        // Transform::UNDEFINED.
        if (text == "ANY" || Transform::fromName(text.view()).isDefined()) {
          setTransform(text);
          return true;
        }
        break;
    }
  }
  return false;
}

// ---- texts and reports --------------------------------------------------------------------------

String RawConstraint::valueText() const {
  String result;
  // An empty text still shows as (NULL), so a value that was set but is empty can be told from one
  // that was not set.
  if (hasString_ || hasAspect_ || hasTransform_) result += text_.isEmpty() ? "(NULL)" : text_;
  if (hasValue_) result += String::format("%d", value_);
  if (hasPair_) result += String::format("X%dY%d", pairA_.x, pairA_.y);
  if (hasSecondPair_) result += String::format(", X%dY%d", pairB_.x, pairB_.y);
  if (hasEdge_) {
    Side side(pairA_.x);
    // The code comes from a plain int, so its range is checked before a name is asked for; the
    // index follows in either case.
    result += side.value() >= 0 && side.value() < 4 ? side.name() : "(UNDEFINED SIDE)";
    result += String::format(" %d", pairA_.y);
  }
  if (hasDirectionLevel_) {
    Direction direction(pairB_.x);
    if (direction.value() >= 0 && direction.value() < 4)
      result += String::format(", %s", direction.nameText());
    else
      result += ", (UNDEFINED DIRECTION)";
    result += String::format(" %d", pairB_.y);
  }
  return result;
}

// Builds a phrase such as: the type name, then of "X3Y4", then for and the target, then on LAYOUT
// L1. A block target is left out, and so is the layout when the target is itself a layout and has
// been named already.
String RawConstraint::describe() const {
  String result(type_.name());
  String value = valueText();
  if (!value.isEmpty()) result += String::format(" of \"%s\"", value.c_str());
  if (hasTarget_ && !targetIsBlock()) {
    result += " for ";
    if (targetKind_.isValid()) {
      result += targetKind_.name();
      result += " ";
    }
    result += targetName_;
  }
  if (hasLayout_ && !targetIsLayout())
    result += String::format(" on LAYOUT %s", layoutName_.c_str());
  return result;
}

void RawConstraint::reportNotApplied(const String& context, const String* offending) const {
  // Without an offending piece, the whole record is described in a warning with the message of its
  // type. With one, that piece alone is quoted in an error.
  if (offending == nullptr)
    reportMessage(Severity::Warning, MessageModule::Constraints, context, type_.messageId(),
                  describe());
  else
    reportMessage(Severity::Error, MessageModule::Constraints, context, kMsgCannotInterpret,
                  *offending);
}

// Only FLATTEN is restricted: it takes no text, and its target is an instance, the block or none.
// A refusal is reported here, so callers need not report it again; the block serves only as
// context for the message.
bool RawConstraint::isValidFor(const Block* block) const {
  if (type_ != ConstraintType::FLATTEN) return true;
  bool targetOk = !hasTarget_ || targetKind_ == NamedType::INSTANCE ||
                  targetKind_ == NamedType::BLOCK;
  if (targetOk && !hasString_) return true;
  reportNotApplied(block != nullptr ? block->describe() : String());
  return false;
}

// ---- RawConstraintList ---------------------------------------------------------------------------
//
// Besides the list itself, every record of the list is in the chain of its type, when it has
// a target in the chain of that target, and when it is not structural in the chain of such
// records; every chain keeps list order. Records only join at the front, so a record's age
// (the count of additions when it joined) falls along the list: a record whose type or
// target changes in the list finds its place in its new chain by age, and so does a find
// that continues after a record outside the chain asked for.

RawConstraintList::~RawConstraintList() { deleteAll(); }

std::size_t RawConstraintList::TargetKeyHash::operator()(const TargetKey& key) const {
  return std::hash<std::string_view>()(key.name.view()) * 31u + static_cast<unsigned>(key.kind);
}

// Codes outside the named range share one slot, so a type chain may mix types. That is why the
// finds compare the type again after choosing a chain.
int RawConstraintList::typeSlot(ConstraintType type) {
  int v = type.value();
  return v >= 0 && v < ConstraintType::kNameCount ? v : ConstraintType::NONE;
}

const RawConstraintChain* RawConstraintList::findTargetChain(NamedType kind,
                                                             const String& name) const {
  // Null when no record of the list names the target, since unindexTarget drops a chain as soon as
  // it is empty.
  auto found = targetChains_.find(TargetKey{kind.value(), name});
  return found != targetChains_.end() ? &found->second : nullptr;
}

// From both ends at once, so a place near either end is found at once: the records added
// last sit at the front, and records retargeted in list order go to the back.
RawConstraint* RawConstraintList::firstInChainAfter(const RawConstraintChain& chain, int which,
                                                    const RawConstraint* after, bool inChain) {
  // Returns the first record in the chain older than the given one, null if there is none. In a
  // chain with ages 9, 7, 4, 2, a record of age 3 finds neither end decisive in the first round;
  // in the second, the back end stands at 4, which is younger, so its successor 2 is the answer.
  if (after == nullptr) return chain.head;
  // A member of the chain already knows its successor, so no search by age is needed. The caller
  // has to be sure of the membership, because the links of a chain the record is not in are null.
  if (inChain) return after->chainLinks_[which][kNext];
  std::uint64_t age = after->age_;
  RawConstraint* front = chain.head;
  RawConstraint* back = chain.tail;
  while (true) {
    // An empty chain ends here with null, which linkInChain takes to mean the end of the chain.
    if (front == nullptr || front->age_ < age) return front;
    if (back == nullptr) return chain.head;
    if (back->age_ > age) return back->chainLinks_[which][kNext];
    front = front->chainLinks_[which][kNext];
    back = back->chainLinks_[which][kPrevious];
  }
}

// The record needs its age and must not be in this chain yet. Without an older record to stand
// before, it goes after the tail; a missing neighbour on either side makes it the new head or
// tail.
void RawConstraintList::linkInChain(RawConstraintChain& chain, int which, RawConstraint* record) {
  RawConstraint* following = firstInChainAfter(chain, which, record, false);
  RawConstraint* preceding =
      following != nullptr ? following->chainLinks_[which][kPrevious] : chain.tail;
  record->chainLinks_[which][kNext] = following;
  record->chainLinks_[which][kPrevious] = preceding;
  if (preceding != nullptr) preceding->chainLinks_[which][kNext] = record;
  else chain.head = record;
  if (following != nullptr) following->chainLinks_[which][kPrevious] = record;
  else chain.tail = record;
  ++chain.count;
}

// The record has to be in exactly this chain, which is not checked. Its age stays, so it can take
// its proper place in another chain afterwards.
void RawConstraintList::unlinkFromChain(RawConstraintChain& chain, int which,
                                        RawConstraint* record) {
  RawConstraint* following = record->chainLinks_[which][kNext];
  RawConstraint* preceding = record->chainLinks_[which][kPrevious];
  if (preceding != nullptr) preceding->chainLinks_[which][kNext] = following;
  else chain.head = following;
  if (following != nullptr) following->chainLinks_[which][kPrevious] = preceding;
  else chain.tail = preceding;
  record->chainLinks_[which][kNext] = record->chainLinks_[which][kPrevious] = nullptr;
  --chain.count;
}

void RawConstraintList::indexTarget(RawConstraint* record) {
  // A record that is already in a target chain is left there; linking it twice would corrupt the
  // links and the count.
  if (!record->hasTarget_ || record->targetChain_ != nullptr) return;
  RawConstraintChain& chain =
      targetChains_[TargetKey{record->targetKind_.value(), record->targetName_}];
  linkInChain(chain, kTargetChain, record);
  // The record keeps the address of the map's value, so the map has to leave its values in place
  // while it grows, as std::unordered_map does.
  record->targetChain_ = &chain;
}

// Before the record's target changes: the chain is found again by the target it still has.
void RawConstraintList::unindexTarget(RawConstraint* record) {
  RawConstraintChain* chain = record->targetChain_;
  if (chain == nullptr) return;
  unlinkFromChain(*chain, kTargetChain, record);
  record->targetChain_ = nullptr;
  // Empty chains are dropped, which keeps the map down to targets in use. The chain pointer must
  // not be used after this.
  if (chain->count == 0)
    targetChains_.erase(TargetKey{record->targetKind_.value(), record->targetName_});
}

// Runs while the record still has its old type; setType assigns the new one afterwards. The
// non-structural chain changes only when the record crosses between the two groups, so FLATTEN to
// REPLACE moves it in the type chains alone.
void RawConstraintList::changeType(RawConstraint* record, ConstraintType type) {
  bool wasStructural = record->isStructural();
  if (wasStructural && !isStructuralType(type))
    linkInChain(nonStructural_, kNonStructuralChain, record);
  else if (!wasStructural && isStructuralType(type))
    unlinkFromChain(nonStructural_, kNonStructuralChain, record);
  int from = typeSlot(record->type_);
  int to = typeSlot(type);
  // Equal slots need not mean equal types, as codes outside the range share one; the record's
  // place by age is right in both cases.
  if (from == to) return;
  unlinkFromChain(typeChains_[from], kTypeChain, record);
  linkInChain(typeChains_[to], kTypeChain, record);
}

RawConstraint* RawConstraintList::next(const RawConstraint* record) const {
  // Null asks for the first record, and the last record gives null, so one call form serves a
  // whole loop. previous mirrors this from the tail.
  return record != nullptr ? record->next_ : head_;
}

RawConstraint* RawConstraintList::previous(const RawConstraint* record) const {
  return record != nullptr ? record->prev_ : tail_;
}

// A find that continues after a record of another list, or of none, walks on from it as the
// plain list walk would.
RawConstraint* RawConstraintList::findByType(ConstraintType type,
                                             const RawConstraint* after) const {
  if (after != nullptr && !contains(after)) {
    for (RawConstraint* r = after->next_; r != nullptr; r = r->next_)
      if (r->type_.equals(type)) return r;
    return nullptr;
  }
  int slot = typeSlot(type);
  const RawConstraintChain& chain = typeChains_[slot];
  // If the starting record is in the same chain, its own link leads on; otherwise the search
  // resumes at the first record of the chain that is older than it.
  bool inChain = after != nullptr && typeSlot(after->type_) == slot;
  for (RawConstraint* r = firstInChainAfter(chain, kTypeChain, after, inChain); r != nullptr;
       r = r->chainLinks_[kTypeChain][kNext])
    if (r->type_.equals(type)) return r;
  return nullptr;
}

RawConstraint* RawConstraintList::findByTarget(NamedType kind, const String& name,
                                               const RawConstraint* after) const {
  if (after != nullptr && !contains(after)) {
    for (RawConstraint* r = after->next_; r != nullptr; r = r->next_)
      if (r->hasTarget_ && r->targetKind_.equals(kind) && r->targetName_ == name) return r;
    return nullptr;
  }
  const RawConstraintChain* chain = findTargetChain(kind, name);
  if (chain == nullptr) return nullptr;
  bool inChain = after != nullptr && after->targetChain_ == chain;
  // The chain is keyed by kind and name, so its next record matches without another comparison.
  return firstInChainAfter(*chain, kTargetChain, after, inChain);
}

// Walks the shorter of the two chains.
RawConstraint* RawConstraintList::findByTypeAndTarget(ConstraintType type, NamedType kind,
                                                      const String& name,
                                                      const RawConstraint* after) const {
  // Tests both conditions, because whichever chain is walked vouches for only one of them, and the
  // plain walk for neither.
  auto matches = [&](const RawConstraint* r) {
    return r->type_.equals(type) && r->hasTarget_ && r->targetKind_.equals(kind) &&
           r->targetName_ == name;
  };
  if (after != nullptr && !contains(after)) {
    for (RawConstraint* r = after->next_; r != nullptr; r = r->next_)
      if (matches(r)) return r;
    return nullptr;
  }
  int slot = typeSlot(type);
  const RawConstraintChain& ofType = typeChains_[slot];
  if (ofType.count == 0) return nullptr;
  const RawConstraintChain* ofTarget = findTargetChain(kind, name);
  if (ofTarget == nullptr) return nullptr;
  int which = kTargetChain;
  const RawConstraintChain* chain = ofTarget;
  bool inChain = after != nullptr && after->targetChain_ == ofTarget;
  // With 40 records of the type and 3 for the target, the 3 are walked; a tie also goes to the
  // target chain. inChain has to be worked out afresh here, since it speaks of the chain actually
  // walked.
  if (ofType.count < ofTarget->count) {
    which = kTypeChain;
    chain = &ofType;
    inChain = after != nullptr && typeSlot(after->type_) == slot;
  }
  for (RawConstraint* r = firstInChainAfter(*chain, which, after, inChain); r != nullptr;
       r = r->chainLinks_[which][kNext])
    if (matches(r)) return r;
  return nullptr;
}

// A loop that removes records has to fetch the following one first, as the conversions do, because
// remove clears the links. Records added meanwhile join at the front, behind such a walk, and are
// not met by it.
RawConstraint* RawConstraintList::nextNonStructural(const RawConstraint* after) const {
  if (after != nullptr && !contains(after)) {
    for (RawConstraint* r = after->next_; r != nullptr; r = r->next_)
      if (!r->isStructural()) return r;
    return nullptr;
  }
  bool inChain = after != nullptr && !after->isStructural();
  return firstInChainAfter(nonStructural_, kNonStructuralChain, after, inChain);
}

// The question to ask before add, which treats the same refusals as fatal. A structural record
// that is invalid has been reported by the time this returns; null and a record already in a list
// are refused silently.
bool RawConstraintList::canAdd(const RawConstraint* record) const {
  if (record == nullptr) return false;
  if (record->isStructural() && !record->isValidFor(owner_)) return false;
  return record->list_ == nullptr;
}

// Takes the record over: it stays in the list until it is removed or deleted, and deleteAll
// destroys what is left.
void RawConstraintList::add(RawConstraint* record) {
  if (record == nullptr || record->list_ != nullptr) fatalError("conrawcm", 129);
  if (record->isStructural() && !record->isValidFor(owner_)) fatalError("conrawcm", 129);
  record->list_ = this;
  record->prev_ = nullptr;
  record->next_ = head_;
  if (head_ != nullptr) head_->prev_ = record;
  else tail_ = record;
  head_ = record;
  ++count_;
  // The newest record: the front of both its chains.
  record->age_ = ++lastAge_;
  linkInChain(typeChains_[typeSlot(record->type_)], kTypeChain, record);
  if (!record->isStructural()) linkInChain(nonStructural_, kNonStructuralChain, record);
  indexTarget(record);
}

// Unlinks without destroying; the record is the caller's again. The side chains are left while
// type and target still lead to them.
void RawConstraintList::remove(RawConstraint* record) {
  if (!contains(record)) fatalError("conrawcm", 150);
  unindexTarget(record);
  unlinkFromChain(typeChains_[typeSlot(record->type_)], kTypeChain, record);
  if (!record->isStructural()) unlinkFromChain(nonStructural_, kNonStructuralChain, record);
  if (record->prev_ != nullptr)
    record->prev_->next_ = record->next_;
  else
    head_ = record->next_;
  if (record->next_ != nullptr)
    record->next_->prev_ = record->prev_;
  else
    tail_ = record->prev_;
  record->next_ = record->prev_ = nullptr;
  record->list_ = nullptr;
  // A record added again gets a new age and joins as the newest, whatever place it had before.
  record->age_ = 0;
  --count_;
}

void RawConstraintList::removeForTarget(NamedType kind, const String& name) {
  const RawConstraintChain* chain = findTargetChain(kind, name);
  // The chain goes with its last record.
  RawConstraint* r = chain != nullptr ? chain->head : nullptr;
  // The successor is read before remove clears the link. From here on the loop holds records only,
  // not the chain, which no longer exists once its last record is gone.
  while (r != nullptr) {
    RawConstraint* following = r->chainLinks_[kTargetChain][kNext];
    remove(r);
    delete r;
    r = following;
  }
}

// Takes the head again each time, since remove moves it on. Also run by the destructor, whose body
// executes while the chains and the map it updates are still alive.
void RawConstraintList::deleteAll() {
  while (head_ != nullptr) {
    RawConstraint* r = head_;
    remove(r);
    delete r;
  }
}

}  // namespace tw
