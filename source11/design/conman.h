#pragma once
// ConstraintManager: the one chain of all typed constraints of a block's objects, its
// layouts and the block itself. It decides where a new constraint goes and refuses it when
// it is invalid for the block, when the same kind from the same originator is already on
// the object (ROUTE and RESERVE excepted), or when the object carries a kind that excludes
// it. The manager owns every constraint in its chain.
//
// Invariants, relied on by the walks of ConstrainedThing:
//   - the entries of one owner are consecutive, and the owner's firstConstraint is the
//     first of them (null when it has none);
//   - within an owner's run, entries of one kind are ordered by originator, smaller first;
//     several ROUTE or RESERVE entries of one originator lie newest first;
//   - no entry is in the chain twice.
// The chain is linked both ways, so attaching and detaching cost the length of the owner's
// run, not of the chain. The manager counts its entries of each kind, so that looking for a
// kind the block does not hold, which the placer and the mapper do for every kind, costs
// nothing.
//
// A constraint without a layout applies to every layout of the block; every walk that takes
// a layout yields the entries without one or with that one, a null layout all entries.

#include "design/contype.h"
#include "design/sobject.h"
#include "foundation/tstring.h"

namespace tw {

class Block;
class ConstrainedThing;
class Constraint;
class Layout;
class RawConstraint;
class Thing;

class ConstraintManager {
public:
  explicit ConstraintManager(Block* block) : block_(block) {}
  ConstraintManager(const ConstraintManager&) = delete;
  ConstraintManager& operator=(const ConstraintManager&) = delete;
  // Destroys every entry.
  ~ConstraintManager();

  Block* block() const { return block_; }
  bool isEmpty() const { return head_ == nullptr; }

  Constraint* first(const Layout* layout) const;
  // The first entry after `entry` (null: from the start) that applies to the layout.
  Constraint* next(const Constraint* entry, const Layout* layout) const;
  // The first entry after `after` that applies to the layout and is of the kind.
  Constraint* findKind(ConstraintType kind, const Constraint* after,
                       const Layout* layout) const;

  // Whether attach would take the constraint; a refusal is reported (WARNING).
  bool canAttach(Constraint* constraint);
  // Inserts the constraint where the check puts it and takes it over. A constraint that
  // canAttach refuses is a fatal report.
  void attach(Constraint* constraint);
  // Unlinks the constraint and hands it back; one not in the chain is a fatal report.
  Constraint* detach(Constraint* constraint);
  // Detaches and destroys every entry of the owner.
  void deleteAllOf(ConstrainedThing* owner);
  // Detaches and destroys every entry; the owners must still be alive. (Destroying the
  // manager destroys the entries without touching their owners.)
  void deleteAll();

  bool contains(const Constraint* constraint) const;
  // True when the constraint is in the chain, with the entry before it (null for the first).
  bool findPrevious(const Constraint* constraint, Constraint*& previous) const;

  // ROUTE and RESERVE: one owner may carry several from one originator.
  static bool allowsMany(ConstraintType kind);

private:
  // The insertion check: false after reporting a refusal; else the entry after which the
  // constraint goes (null: the start of the chain).
  bool findPlace(Constraint* constraint, Constraint*& previous);
  // A constraint whose chain links say it is in this chain.
  bool isLinked(const Constraint* constraint) const;
  // The slot of kindCounts_ for a kind code; the last one holds every code outside the
  // named kinds.
  static int kindSlot(int kind);

  // The answer of the last successful canAttach, which attach takes while nothing has
  // changed since.
  struct Checked {
    const Constraint* constraint = nullptr;
    const ConstrainedThing* owner = nullptr;
    const Layout* layout = nullptr;
    int kind = -1;
    int originator = -1;
    Constraint* previous = nullptr;
    unsigned changes = 0;
  };

  Block* block_;
  Constraint* head_ = nullptr;
  unsigned changes_ = 0;   // raised by every attach and detach
  Checked checked_;
  int kindCounts_[ConstraintType::kNameCount] = {};
};

// The object of the block that a raw record names: ports, IOBs, instances, primitives,
// pads, function units and nets by their block lookups; the block itself by its name.
// Layouts and any other kind: none.
ConstrainedThing* findConstraintTarget(const String& name, NamedType kind, Block* block);

// Carry the INIT values and PROTECT flags of a block's constraints into the registers of
// the function units that hold the constrained primitives.
void applyInitConstraints(Block* block);
void applyProtectConstraints(Block* block);

}  // namespace tw
