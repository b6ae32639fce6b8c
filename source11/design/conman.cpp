/*
 * Keeps a block's typed constraints in one doubly linked chain and decides where each new one
 * goes. canAttach runs findPlace and stores its answer in checked_, stamped with changes_; attach
 * takes that answer over if nothing has moved since, and otherwise runs the check again, where a
 * refusal is fatal. Callers therefore ask canAttach first. attach and detach both keep the owner's
 * firstConstraint, kindCounts_ and changes_ in step with the links, and findKind trusts those
 * counts to skip a walk.
 */
#include "design/conman.h"

#include "design/block.h"
#include "design/constrnt.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

bool appliesTo(const Constraint* c, const Layout* layout) {
  return layout == nullptr || c->layout() == nullptr || c->layout() == layout;
}

// The kinds that exclude a new constraint of the given kind from an owner, in the order
// they are looked for; ConstraintType::NONE ends the list.
struct Exclusions {
  // Room for two kinds and the closing -1. Entries left out of an initialiser become 0, which is
  // not negative, so a reader has to stop at the first -1 and not run to the end of the array.
  int kinds[3];
};

// Each exclusion is entered from both sides, so the outcome does not depend on which of the two
// kinds was attached first. A new pair needs both entries as well.
Exclusions exclusionsOf(ConstraintType kind) {
  switch (kind.value()) {
    case ConstraintType::RLOC: return {{ConstraintType::LOC, ConstraintType::ADDRESS, -1}};
    case ConstraintType::LOC: return {{ConstraintType::RLOC, ConstraintType::ADDRESS, -1}};
    case ConstraintType::ADDRESS: return {{ConstraintType::RLOC, ConstraintType::LOC, -1}};
    case ConstraintType::CMOS: return {{ConstraintType::TTL, -1}};
    case ConstraintType::TTL: return {{ConstraintType::CMOS, -1}};
    case ConstraintType::NODELAY: return {{ConstraintType::MIDDELAY, -1}};
    case ConstraintType::MIDDELAY: return {{ConstraintType::NODELAY, -1}};
    default: return {{-1}};
  }
}

}  // namespace

ConstraintManager::~ConstraintManager() {
  // The owners are not touched: the block may have destroyed some of them (its layouts)
  // already.
  while (head_ != nullptr) {
    Constraint* c = head_;
    head_ = c->next_;
    // The link has to be read before the entry is destroyed, and clearing manager_ means the entry
    // no longer counts as part of the chain while its destructor runs.
    c->manager_ = nullptr;
    delete c;
  }
}

Constraint* ConstraintManager::first(const Layout* layout) const { return next(nullptr, layout); }

Constraint* ConstraintManager::next(const Constraint* entry, const Layout* layout) const {
  Constraint* c = entry != nullptr ? entry->next_ : head_;
  while (c != nullptr && !appliesTo(c, layout)) c = c->next_;
  return c;
}

// Codes outside the range share the last slot with the last named kind. A count of zero proves
// that a kind is absent, but a count above zero proves nothing, so findKind still compares the
// kind of each entry.
int ConstraintManager::kindSlot(int kind) {
  return kind >= 0 && kind < ConstraintType::kNameCount ? kind : ConstraintType::kNameCount - 1;
}

Constraint* ConstraintManager::findKind(ConstraintType kind, const Constraint* after,
                                        const Layout* layout) const {
  // An entry of another manager, or of none, is walked on from as before.
  if ((after == nullptr || after->manager_ == this) && kindCounts_[kindSlot(kind.value())] == 0)
    return nullptr;
  Constraint* c = next(after, layout);
  while (c != nullptr && c->kind_ != kind.value()) c = next(c, layout);
  return c;
}

bool ConstraintManager::allowsMany(ConstraintType kind) {
  return kind == ConstraintType::ROUTE || kind == ConstraintType::RESERVE;
}

bool ConstraintManager::contains(const Constraint* constraint) const {
  return constraint != nullptr && constraint->manager_ == this;
}

bool ConstraintManager::findPrevious(const Constraint* constraint, Constraint*& previous) const {
  previous = nullptr;
  if (!contains(constraint)) return false;
  previous = constraint->prev_;
  return true;
}

// Three steps: validity for the block, the place in the owner's run, then the exclusions. With
// entries of the same kind from originators 1 and 3, a new one from 2 passes 1, stops at 3 and
// goes between them. Nothing is linked here.
bool ConstraintManager::findPlace(Constraint* c, Constraint*& previous) {
  previous = nullptr;
  if (!c->isValidFor(block_)) return false;
  ConstrainedThing* owner = c->owner();
  const Layout* layout = c->layout();
  ConstraintType kind = c->kind();
  Originator originator = c->originator();

  // Keep the owner's run ordered: same kinds by originator, the newest of equals first.
  // (A constraint already in a chain knows it and was refused before: the walk need not
  // look for it in the rest of the run.)
  for (Constraint* e = owner->firstOwnConstraint(layout); e != nullptr;
       e = owner->nextOwnConstraint(e, layout)) {
    if (e->kind().equals(kind)) {
      // An equal originator ends the walk before previous moves on, so a new ROUTE or RESERVE
      // lands ahead of its equals. For other kinds it is a duplicate, though only among entries
      // that the walk for this layout yields.
      if (e->originator().value() == originator.value()) {
        if (allowsMany(kind)) break;
        reportMessage(Severity::Warning, MessageModule::Constraints, block_->describe(),
                      kMsgConstraintTypeAlreadyApplied, c->describe());
        return false;
      }
      if (e->originator() > originator.value()) break;
    }
    previous = e;
  }
  // No entry was passed, so the constraint goes ahead of the owner's whole run. Its predecessor is
  // then the entry before that run, which belongs to another owner or is null at the head of the
  // chain.
  if (previous == nullptr && owner->firstConstraint() != nullptr &&
      !findPrevious(owner->firstConstraint(), previous))
    fatalError("conman", 283);

  for (int excluded : exclusionsOf(kind).kinds) {
    if (excluded < 0) break;
    if (owner->findOwnConstraint(excluded, nullptr, layout) != nullptr) {
      reportMessage(Severity::Warning, MessageModule::Constraints, block_->describe(),
                    kMsgConstraintConflicts, kind.name(), c->ownerLabel(),
                    ConstraintType(excluded).name());
      return false;
    }
  }
  return true;
}

bool ConstraintManager::canAttach(Constraint* constraint) {
  if (constraint == nullptr || constraint->owner() == nullptr) return false;
  if (constraint->manager_ != nullptr) fatalError("conman", 249);
  Constraint* previous = nullptr;
  if (!findPlace(constraint, previous)) return false;
  // Owner, layout, kind and originator are stored too, because findPlace depended on them:
  // changing one of them before attach makes the stored place worthless.
  checked_ = Checked{constraint, constraint->owner(), constraint->layout(),
                     constraint->kind_, constraint->originator_, previous, changes_};
  return true;
}

void ConstraintManager::attach(Constraint* c) {
  if (c == nullptr || c->owner() == nullptr) fatalError("conman", 142);
  if (c->manager_ != nullptr) fatalError("conman", 249);
  Constraint* previous = nullptr;
  // The check canAttach has just made stands while the chain is unchanged: its validity
  // check may have asked the user or loaded a part, so it is not made twice.
  bool checked = checked_.constraint == c && checked_.owner == c->owner() &&
                 checked_.layout == c->layout() && checked_.kind == c->kind_ &&
                 checked_.originator == c->originator_ && checked_.changes == changes_;
  if (checked)
    previous = checked_.previous;
  else if (!findPlace(c, previous))
    fatalError("conman", 142);
  // An answer serves a single attach.
  checked_ = Checked{};

  ConstrainedThing* owner = c->owner();
  if (previous == nullptr) {
    c->prev_ = nullptr;
    c->next_ = head_;
    if (head_ != nullptr) head_->prev_ = c;
    head_ = c;
    owner->setFirstConstraint(c);
  } else {
    c->prev_ = previous;
    c->next_ = previous->next_;
    if (c->next_ != nullptr) c->next_->prev_ = c;
    previous->next_ = c;
    // When the predecessor belongs to another owner, the new entry opens its owner's run. In a
    // chain A1, B1, a new entry of B placed ahead of B1 follows A1 and becomes B's first.
    if (previous->owner() != owner) owner->setFirstConstraint(c);
  }
  c->manager_ = this;
  ++kindCounts_[kindSlot(c->kind_)];
  ++changes_;
}

// Ownership passes to the caller, who has to delete the constraint or attach it again.
Constraint* ConstraintManager::detach(Constraint* c) {
  if (!contains(c)) fatalError("conman", 174);
  if (c->prev_ != nullptr)
    c->prev_->next_ = c->next_;
  else
    head_ = c->next_;
  if (c->next_ != nullptr) c->next_->prev_ = c->prev_;
  ConstrainedThing* owner = c->owner();
  if (owner != nullptr && owner->firstConstraint() == c) {
    // Runs are consecutive, so the next entry either belongs to the same owner and becomes its
    // first, or the owner has none left.
    Constraint* following = c->next_;
    owner->setFirstConstraint(following != nullptr && following->owner() == owner ? following
                                                                                  : nullptr);
  }
  c->next_ = c->prev_ = nullptr;
  c->manager_ = nullptr;
  --kindCounts_[kindSlot(c->kind_)];
  ++changes_;
  return c;
}

void ConstraintManager::deleteAllOf(ConstrainedThing* owner) {
  if (owner == nullptr) return;
  // detach moves the owner's first constraint on, so asking for the first again walks through the
  // run until it is empty.
  while (Constraint* c = owner->firstOwnConstraint(nullptr)) {
    if (!contains(c)) fatalError("conman", 174);
    delete detach(c);
  }
}

void ConstraintManager::deleteAll() {
  while (head_ != nullptr) delete detach(head_);
}

}  // namespace tw
