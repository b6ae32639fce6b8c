#include "design/conman.h"

#include "design/constrnt.h"

namespace tw {

namespace {

bool appliesTo(const Constraint* c, const Layout* layout) {
  return layout == nullptr || c->layout() == nullptr || c->layout() == layout;
}

}  // namespace

ConstraintManager::~ConstraintManager() { deleteAll(); }

Constraint* ConstraintManager::first(const Layout* layout) const {
  Constraint* c = head_;
  while (c != nullptr && !appliesTo(c, layout)) c = c->next();
  return c;
}

Constraint* ConstraintManager::next(const Constraint* previous, const Layout* layout) const {
  Constraint* c = previous != nullptr ? previous->next() : head_;
  while (c != nullptr && !appliesTo(c, layout)) c = c->next();
  return c;
}

void ConstraintManager::deleteAllOf(ConstrainedThing* owner) {
  if (owner == nullptr || owner->firstConstraint() == nullptr) return;
  Constraint* previous = nullptr;
  Constraint* c = head_;
  while (c != nullptr) {
    Constraint* next = c->next();
    if (c->owner() == owner) {
      if (previous != nullptr)
        previous->setNext(next);
      else
        head_ = next;
      delete c;
    } else {
      previous = c;
    }
    c = next;
  }
  owner->setFirstConstraint(nullptr);
}

// The owners are not touched: they may be gone already when the block is deleted.
void ConstraintManager::deleteAll() {
  while (head_ != nullptr) {
    Constraint* c = head_;
    head_ = c->next();
    delete c;
  }
}

}  // namespace tw
