#pragma once
// RawConstraint: a constraint as it was read, from a "(CONSTRAINT " record of a block file
// or from a netlist property: its kind, the kind and name of the object it is meant for, an
// optional layout name and a value in one of several shapes, each with a flag saying
// whether it is present. RawConstraintList: a block's raw constraints until the block
// converts them into typed constraints; the records that are not converted (FLATTEN,
// REPLACE, and those whose object the block lacks) stay for flattening and netlist import,
// and those the block could not apply stay as written, for its file.
//
// Shapes that share a field: the text holds the STRING, ASPECT or TX value; the first pair
// holds a PAIR or an edge position (side code, index); the second pair a second PAIR or a
// direction and level code. Setting one shape leaves the other's flag alone, so the field
// holds what was stored last.

#include <cstdint>
#include <unordered_map>

#include "design/contype.h"
#include "design/sobject.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class Constraint;
class RawConstraint;
class RawConstraintList;

// The records of one list that share a type, or a target: a chain through the records in
// list order.
struct RawConstraintChain {
  RawConstraint* head = nullptr;
  RawConstraint* tail = nullptr;
  int count = 0;
};

class RawConstraint : public Thing {
public:
  RawConstraint();
  RawConstraint(Domain domain, Originator originator, Gravity gravity, ConstraintType type);
  // A record still in a list leaves it first.
  ~RawConstraint() override;

  // Clears the value and every presence flag; a record in no list loses its links too.
  void reset();
  // A new record with the same enumerations and every present part; in no list.
  RawConstraint* clone() const;

  RawConstraint* next() const { return next_; }
  Domain domain() const { return domain_; }
  Originator originator() const { return originator_; }
  Gravity gravity() const { return gravity_; }
  ConstraintType type() const { return type_; }
  void setDomain(Domain domain) { domain_ = domain; }
  void setOriginator(Originator originator) { originator_ = originator; }
  void setGravity(Gravity gravity) { gravity_ = gravity; }
  void setType(ConstraintType type);

  // Null when the part is absent.
  const NamedType* targetKind() const { return hasTarget_ ? &targetKind_ : nullptr; }
  const String* targetName() const { return hasTarget_ ? &targetName_ : nullptr; }
  const String* stringValue() const { return hasString_ ? &text_ : nullptr; }
  const Point* pairValue() const { return hasPair_ ? &pairA_ : nullptr; }
  const int* edgeSide() const { return hasEdge_ ? &pairA_.x : nullptr; }
  const int* edgeIndex() const { return hasEdge_ ? &pairA_.y : nullptr; }
  // The layout restriction; else the target's name when the target is a LAYOUT.
  const String* layoutName() const;

  // The raw fields, whatever the flags say.
  const String& text() const { return text_; }
  int value() const { return value_; }
  const Point& pairA() const { return pairA_; }
  const Point& pairB() const { return pairB_; }

  bool hasTarget() const { return hasTarget_; }
  bool hasLayout() const { return hasLayout_; }
  bool hasString() const { return hasString_; }
  bool hasAspect() const { return hasAspect_; }
  bool hasTransform() const { return hasTransform_; }
  bool hasValue() const { return hasValue_; }
  bool hasPair() const { return hasPair_; }
  bool hasSecondPair() const { return hasSecondPair_; }
  bool hasEdge() const { return hasEdge_; }
  bool hasDirectionLevel() const { return hasDirectionLevel_; }

  // A LAYOUT named while another target is set becomes the layout restriction; a new
  // target replaces an earlier one, moving a LAYOUT target's name to the restriction. So a
  // layout named before or after the object restricts the constraint on that object.
  void setTarget(NamedType kind, const String& name);
  void setString(const String& text);
  void setAspect(const String& text);
  void setTransform(const String& text);
  void setValue(int value);
  void setPair(int x, int y);
  void setSecondPair(int x, int y);
  void setEdgePosition(Side side, int index);
  void setDirectionLevel(Direction direction, Level level);

  bool targetIsBlock() const;   // no target, or a BLOCK target
  bool targetIsLayout() const;
  bool isFromWorkbench() const { return originator_ == Originator::WORKBENCH; }
  bool isStructural() const;    // FLATTEN or REPLACE
  // A block whose critical constraint cannot be applied cannot be processed.
  bool isCritical() const;      // PART, CSIGNAL, RSIGNAL, FLATTEN or REPLACE

  // Fills the value of a record whose type is set from a netlist property text: the first
  // shape of the type's list that the upper-cased text fits is stored. False, with the
  // record unchanged, when none fits. Never reports.
  bool parseValue(const String& text);

  // The CONSTRAINT record (files/conwrite). Reading takes the enclosing block (or design)
  // as its context for the reports; a bad header or part raises the status.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;

  // The type's name, the value text in quotes, the target and the layout restriction.
  String describe() const override;
  String valueText() const;

  // Without an offending text: a WARNING "Cannot apply %s" with the type's message and the
  // record's description. With one: an ERROR "Cannot interpret %s" naming that text.
  void reportNotApplied(const String& context, const String* offending = nullptr) const;

  // Asked of structural records before they join a block's list: FLATTEN needs no target
  // or an INSTANCE or BLOCK target and no STRING value (refused with a report); REPLACE
  // always holds.
  bool isValidFor(const Block* block) const;

  // The typed constraint this record stands for on the target, or null after reporting
  // why. Its originator and gravity are the record's; the caller sets its layout. The items
  // of a ROUTE or RESERVE text that the list could not hold go to `unparsed` (see
  // ListConstraint).
  Constraint* makeConstraint(ConstrainedThing* target, Block* block,
                             String* unparsed = nullptr) const;

  // A record its block's conversion could not apply. It stays in the list as it was written,
  // so that saving the block writes it back and nothing the user wrote is lost; later
  // conversions pass it by, having reported it once. A copy is not marked: in another
  // block or design it is tried afresh.
  bool isRefused() const { return refused_; }
  void markRefused() { refused_ = true; }

private:
  friend class RawConstraintList;

  // The list's own links and its indexes, kept by the list while the record is in it: the
  // chain of the record's type, that of its target (none without a target) and that of the
  // records that are not structural, each in list order, and the record's age, which orders
  // the records of a list as the list does. So the
  // type and the target of a record in a list change only through setType, setTarget and
  // reset (the record reader fills records before they join a list).
  RawConstraint* next_ = nullptr;
  RawConstraint* prev_ = nullptr;
  RawConstraintList* list_ = nullptr;
  RawConstraint* chainLinks_[3][2] = {};   // [type, target or not structural][next or previous]
  RawConstraintChain* targetChain_ = nullptr;
  std::uint64_t age_ = 0;
  Domain domain_ = Domain(Domain::STRUCTURAL);
  Originator originator_ = Originator(Originator::UNSPECIFIED);
  Gravity gravity_ = Gravity(Gravity::INFORMATION);
  ConstraintType type_ = ConstraintType(ConstraintType::UNKNOWN);
  NamedType targetKind_ = NamedType(NamedType::NONE);
  String targetName_;
  String layoutName_;
  String text_;
  int value_ = 0;
  Point pairA_;
  Point pairB_;
  bool hasTarget_ = false;
  bool hasLayout_ = false;
  bool hasString_ = false;
  bool hasAspect_ = false;
  bool hasTransform_ = false;
  bool hasValue_ = false;
  bool hasPair_ = false;
  bool hasSecondPair_ = false;
  bool hasEdge_ = false;
  bool hasDirectionLevel_ = false;
  bool refused_ = false;
};

// Newest first: records are added at the front. The list owns its records. Each record
// knows its list and its neighbours, so membership, adding and removing take constant time
// however long the list grows. The finds answer exactly what a walk of the list would, but
// walk only the records of the type or of the target asked for: a netlist import asks for a
// (type, target) pair once per property, and a block drops and moves the records of one
// object at a time.
class RawConstraintList {
public:
  explicit RawConstraintList(Block* owner = nullptr) : owner_(owner) {}
  RawConstraintList(const RawConstraintList&) = delete;
  RawConstraintList& operator=(const RawConstraintList&) = delete;
  // Destroys every record.
  virtual ~RawConstraintList();

  Block* owner() const { return owner_; }
  void setOwner(Block* owner) { owner_ = owner; }
  bool isEmpty() const { return head_ == nullptr; }
  int count() const { return count_; }

  // The record after the given one; the first for null.
  RawConstraint* next(const RawConstraint* record) const;
  // The record before the given one; the last (the oldest) for null. Walks in the order
  // the records were added.
  RawConstraint* previous(const RawConstraint* record) const;
  // The first record after `after` (null: from the first) of the type, the target, or both.
  // Names compare character for character.
  RawConstraint* findByType(ConstraintType type, const RawConstraint* after = nullptr) const;
  RawConstraint* findByTarget(NamedType kind, const String& name,
                              const RawConstraint* after = nullptr) const;
  RawConstraint* findByTypeAndTarget(ConstraintType type, NamedType kind, const String& name,
                                     const RawConstraint* after = nullptr) const;
  // The first record after `after` (null: from the first) that is not structural: the walk
  // of a conversion, which leaves FLATTEN and REPLACE records where they are however many
  // the list holds.
  RawConstraint* nextNonStructural(const RawConstraint* after) const;
  bool contains(const RawConstraint* record) const { return record && record->list_ == this; }

  // False for a structural record that its validity check refuses (reported there), and for
  // a record already in a list.
  bool canAdd(const RawConstraint* record) const;
  // Puts the record at the front; a record that canAdd refuses is a fatal report.
  void add(RawConstraint* record);
  // Unlinks the record and hands it back; a record not in the list is a fatal report.
  void remove(RawConstraint* record);
  // Unlinks and destroys every record that findByTarget finds.
  void removeForTarget(NamedType kind, const String& name);
  void deleteAll();

private:
  friend class RawConstraint;

  struct TargetKey {
    int kind;
    String name;
    bool operator==(const TargetKey& other) const {
      return kind == other.kind && name == other.name;
    }
  };
  struct TargetKeyHash {
    std::size_t operator()(const TargetKey& key) const;
  };

  static int typeSlot(ConstraintType type);
  const RawConstraintChain* findTargetChain(NamedType kind, const String& name) const;
  // The first record of the chain that stands after `after` (a record of this list) in list
  // order; `inChain` says that `after` is itself in the chain.
  static RawConstraint* firstInChainAfter(const RawConstraintChain& chain, int which,
                                          const RawConstraint* after, bool inChain);
  static void linkInChain(RawConstraintChain& chain, int which, RawConstraint* record);
  static void unlinkFromChain(RawConstraintChain& chain, int which, RawConstraint* record);
  // Kept in step by the record's setters while it is in the list.
  void indexTarget(RawConstraint* record);
  void unindexTarget(RawConstraint* record);
  void changeType(RawConstraint* record, ConstraintType type);

  Block* owner_;
  RawConstraint* head_ = nullptr;
  RawConstraint* tail_ = nullptr;
  int count_ = 0;
  std::uint64_t lastAge_ = 0;
  // One chain per type; the last slot holds every invalid type.
  RawConstraintChain typeChains_[ConstraintType::kNameCount];
  RawConstraintChain nonStructural_;
  std::unordered_map<TargetKey, RawConstraintChain, TargetKeyHash> targetChains_;
};

}  // namespace tw
