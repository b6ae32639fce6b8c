#pragma once
// ConstraintManager: the one chain of a block's typed constraints. The entries of one owner
// are consecutive; the owner's firstConstraint points to the first of them. The manager owns
// every entry of its chain.
//
// Only the walks and deletions the block needs so far; attaching and the validity checks
// come with the constraints themselves.

namespace tw {

class Block;
class ConstrainedThing;
class Constraint;
class Layout;

class ConstraintManager {
public:
  explicit ConstraintManager(Block* block) : block_(block) {}
  ConstraintManager(const ConstraintManager&) = delete;
  ConstraintManager& operator=(const ConstraintManager&) = delete;
  // Deletes every entry.
  ~ConstraintManager();

  Block* block() const { return block_; }
  // The first entry, or the next after `previous`, that applies to the layout (an entry
  // without a layout applies to all; a null layout takes every entry).
  Constraint* first(const Layout* layout) const;
  Constraint* next(const Constraint* previous, const Layout* layout) const;

  // Detaches and deletes every entry of the owner.
  void deleteAllOf(ConstrainedThing* owner);
  void deleteAll();

private:
  Block* block_;
  Constraint* head_ = nullptr;
};

}  // namespace tw
