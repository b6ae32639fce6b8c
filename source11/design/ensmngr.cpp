/*
 * Numbers a layout's tree of instance references in one array, answers lookups on it, and stores
 * the route sinks of the same layout. The tree is counted first and the array then filled to that
 * size, so both walks must visit the same references. Path lookups, relinking and the cursor all
 * rest on the pre-order numbering and the parent indices it yields. The sinks live apart from the
 * nodes: a new allocation drops the old ones, and sorting touches them only when they are out of
 * order. A cursor keeps a pointer to the node array, so it must not be used after a rebuild.
 */
#include "design/ensmngr.h"

#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"

namespace tw {

EnsembleManager::~EnsembleManager() {
  clearSinks();
  if (nodes_ != nullptr) {
    for (int i = 0; i < nodes_->count(); ++i) delete nodes_->node(i);
    delete nodes_;
  }
}

// ---- the index -------------------------------------------------------------------------------

int EnsembleManager::countNodes(Layout* layout) const {
  int count = 0;
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) {
    ++count;
    // A reference without a layout counts as a leaf; fill makes the same choice, which keeps the
    // count and the numbering in step.
    if (ref->layout() != nullptr) count += countNodes(ref->layout());
  }
  return count;
}

int EnsembleManager::fill(Layout* layout, int parent) {
  int last = nodes_->count() - 1;
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) {
    nodes_->add(new EnsembleNode(ref, parent));
    // The new node's index is one past the last node of the subtree before it. If the root holds A
    // and B, and A holds C, then A is 1, C is 2 and B is 3, with parents 0, 1 and 0.
    int own = last + 1;
    last = ref->layout() != nullptr ? fill(ref->layout(), own) : own;
  }
  return last;
}

void EnsembleManager::build() {
  if (nodes_ != nullptr) {
    for (int i = 0; i < nodes_->count(); ++i) delete nodes_->node(i);
    delete nodes_;
    nodes_ = nullptr;
  }
  nodeCount_ = 0;
  int count = countNodes(layout_);
  if (count == 0) return;
  // One more than the references, for the root node that countNodes leaves out.
  nodeCount_ = count + 1;
  nodes_ = new EnsembleNodeArray(nodeCount_);
  nodes_->add(new EnsembleNode(nullptr, 0));
  fill(layout_, 0);
}

// Matches the references of the path one after another against the nodes from `from` on;
// p is the node matched last. Answers the node of the last reference, or -1 when one of
// them is not found.
int EnsembleManager::scanPath(const PtrList& path, int& p, int from) const {
  ListIterator it(path);
  Thing* item = it.first();
  int k = from;
  for (; item != nullptr; item = it.next()) {
    // The search only moves forward, which is enough because a child always has a higher index
    // than its parent.
    while (k < nodeCount_ && !(nodes_->node(k)->instanceRef == item && nodes_->node(k)->parent == p))
      ++k;
    if (k >= nodeCount_) return -1;
    p = k++;
  }
  return p;
}

int EnsembleManager::indexOfPath(const PtrList& path) const {
  if (path.isEmpty() || nodes_ == nullptr) return 0;
  int p = 0;
  int found = scanPath(path, p, 1);
  return found < 0 ? 0 : found;
}

int EnsembleManager::indexOfPaths(const PtrList& a, const PtrList* b) const {
  if (nodes_ == nullptr) return 0;
  if (a.isEmpty() && (b == nullptr || b->isEmpty())) return 0;
  int p = 0;
  if (scanPath(a, p, 1) < 0) return 0;
  // Path b carries on from the node that path a ended at; with an empty a, p is still 0 and b
  // starts at the children of the root.
  if (b != nullptr && scanPath(*b, p, p + 1) < 0) return 0;
  return p;
}

int EnsembleManager::relink(Layout* layout, int j) {
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) {
    if (j >= nodeCount_) fatalError("ensmngr", 245);
    EnsembleNode* node = nodes_->node(j);
    // Replaced references must come in the old order and stand for the same instances, because
    // nodes are matched by position alone.
    if (node->instanceRef == nullptr || node->instanceRef->instance() != ref->instance())
      fatalError("ensmngr", 245);
    node->instanceRef = ref;
    // The recursion returns the index just past the child's subtree, where the next sibling's node
    // is expected.
    j = ref->layout() != nullptr ? relink(ref->layout(), j + 1) : j + 1;
  }
  return j;
}

void EnsembleManager::relinkSubtree(InstanceRef* reference) {
  if (nodes_ == nullptr) return;
  int i = 1;
  while (i < nodeCount_ && nodes_->node(i)->instanceRef != reference) ++i;
  if (i >= nodeCount_ || reference->layout() == nullptr) return;
  noteLayoutEdit();
  int j = i + 1;
  while (j < nodeCount_) {
    if (nodes_->node(j)->parent == i)
      j = relink(reference->layout(), j);
    else
      ++j;
  }
}

// ---- the route sinks ---------------------------------------------------------------------

void EnsembleManager::allocateSinks(int count) {
  clearSinks();
  sinkCount_ = count;
  sinks_ = new RouteSinkArray(count);
}

void EnsembleManager::addSink(Thing* sink) {
  if (sinks_ == nullptr) TW_FATAL();
  sinks_->add(sink);
  noteLayoutEdit();
}

RouteSink* const* EnsembleManager::sinkItems() const {
  return sinks_ != nullptr ? reinterpret_cast<RouteSink* const*>(sinks_->items()) : nullptr;
}

void EnsembleManager::sortSinksIfNeeded(ItemCompare compareOrder) {
  if (sinkCount_ == 0 || sinks_ == nullptr) return;
  int n = sinks_->count();
  bool ordered = true;
  // With fewer than two sinks the loop never runs, so sort is never given an upper bound below its
  // lower one.
  for (int i = 1; i < n && ordered; ++i)
    ordered = compareOrder((*sinks_)[i], (*sinks_)[i - 1]) >= 0;
  if (ordered) return;
  noteLayoutEdit();
  sinks_->sort(compareOrder, 0, n - 1);
}

void EnsembleManager::clearSinks() {
  if (sinks_ == nullptr) return;
  noteLayoutEdit();
  // Deleted as the objects they are (the router's connections).
  for (int i = 0; i < sinks_->count(); ++i) delete (*sinks_)[i];
  delete sinks_;
  sinks_ = nullptr;
  sinkCount_ = 0;
}

// ---- the cursor ------------------------------------------------------------------------------

InstanceRef* EnsembleCursor::instanceRef() const {
  return nodes_ != nullptr ? nodes_->node(start_)->instanceRef : nullptr;
}

InstanceRef* EnsembleCursor::toParent() {
  if (nodes_ == nullptr) return nullptr;
  // The root is its own parent, so further calls stay at node 0 and keep answering null.
  current_ = nodes_->node(current_)->parent;
  return nodes_->node(current_)->instanceRef;
}

InstanceRef* EnsembleCursor::topAncestor() const {
  if (nodes_ == nullptr || start_ == 0) return nullptr;
  // Climbs from the start node, whatever toParent has done to the current one, until the parent is
  // the root.
  int k = start_;
  while (nodes_->node(k)->parent != 0) k = nodes_->node(k)->parent;
  return nodes_->node(k)->instanceRef;
}

}  // namespace tw
