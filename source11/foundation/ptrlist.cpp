/*
 * Keeps object pointers in a doubly linked list whose nodes come from one process-wide pool.
 * Adding takes a node from the pool; the removals end in unlink, which repairs the neighbours and
 * the list's ends and gives the node back. Sorting relinks the same nodes. An iterator holds a
 * bare node pointer, so removing its node during a walk has to go through removeCurrent to keep it
 * valid.
 */
#include "foundation/ptrlist.h"

#include <vector>

namespace tw {

// ---- node pool -------------------------------------------------------------------------------

namespace {
// In pooled builds freeNodes + inUse equals the nodes in all blocks: the first allocation leaves
// 499 free and 1 in use.
struct NodePool {
  ListNode* freeList = nullptr;
  std::vector<ListNode*> blocks;
  int freeNodes = 0;
  int inUse = 0;
};

NodePool& nodePool() {
  // Lives for the whole process: lists may be emptied during static destruction.
  static NodePool* pool = new NodePool;
  return *pool;
}

ListNode* allocListNode(Thing* item) {
  NodePool& pool = nodePool();
  ++pool.inUse;
#if defined(TW_POOL_PASSTHROUGH)
  return new ListNode{item, nullptr, nullptr};
#else
  if (pool.freeList == nullptr) {
    // Value-initialised: every field null, then threaded in address order.
    ListNode* block = new ListNode[kListNodeBlock]();
    // Stops one short, so the last node keeps its null next and ends the free list.
    for (int i = 0; i + 1 < kListNodeBlock; ++i) block[i].next = &block[i + 1];
    pool.blocks.push_back(block);
    pool.freeList = block;
    pool.freeNodes += kListNodeBlock;
  }
  ListNode* node = pool.freeList;
  pool.freeList = node->next;
  --pool.freeNodes;
  node->item = item;
  node->next = nullptr;
  node->prev = nullptr;
  return node;
#endif
}

void freeListNode(ListNode* node) {
  NodePool& pool = nodePool();
  --pool.inUse;
#if defined(TW_POOL_PASSTHROUGH)
  delete node;
#else
  node->item = nullptr;
  node->prev = nullptr;
  node->next = pool.freeList;
  pool.freeList = node;
  ++pool.freeNodes;
#endif
}
}  // namespace

ListNodePoolStats listNodePoolStats() {
  const NodePool& pool = nodePool();
  return {static_cast<int>(pool.blocks.size()), pool.freeNodes, pool.inUse};
}

// Pooled nodes lie inside the blocks, so a single one still in a list stops the reset with nothing
// changed.
bool resetListNodePool() {
  NodePool& pool = nodePool();
  if (pool.inUse != 0) return false;
  for (ListNode* block : pool.blocks) delete[] block;
  pool.blocks.clear();
  pool.freeList = nullptr;
  pool.freeNodes = 0;
  return true;
}

// ---- PtrList ---------------------------------------------------------------------------------

PtrList::~PtrList() { PtrList::clear(); }

void PtrList::clear() {
  while (head_ != nullptr) popHead();
}

Thing* PtrList::append(Thing* item) {
  // A null item would read as "empty" to popHead and popTail.
  TW_CHECK(item != nullptr);
  ListNode* node = allocListNode(item);
  node->prev = tail_;
  if (tail_ != nullptr)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  ++count_;
  return item;
}

Thing* PtrList::prepend(Thing* item) {
  TW_CHECK(item != nullptr);
  ListNode* node = allocListNode(item);
  node->next = head_;
  if (head_ != nullptr)
    head_->prev = node;
  else
    tail_ = node;
  head_ = node;
  ++count_;
  return item;
}

ListNode* PtrList::unlink(ListNode* node) {
  if (node == nullptr) return nullptr;
  // Read now, because freeListNode reuses next for the free list.
  ListNode* following = node->next;
  if (node->prev != nullptr)
    node->prev->next = node->next;
  else
    head_ = node->next;
  if (node->next != nullptr)
    node->next->prev = node->prev;
  else
    tail_ = node->prev;
  freeListNode(node);
  --count_;
  return following != nullptr ? following : head_;
}

Thing* PtrList::removeCurrent(ListIterator& iterator) {
  TW_CHECK(iterator.list_ == this);
  ListNode* node = iterator.node_;
  if (node == nullptr) return nullptr;
  // Steps on while the node is still linked. From the tail it ends on no node and answers null,
  // where unlink would answer the head.
  iterator.node_ = node->next;
  unlink(node);
  return iterator.current();
}

Thing* PtrList::remove(const Thing* item) {
  ListNode* node = findNode(item);
  if (node == nullptr) return nullptr;
  // Saved first, because the released node loses its item.
  Thing* held = node->item;
  unlink(node);
  return held;
}

// Each occurrence is deleted, so an item may stand in the list only once.
void PtrList::deleteAll() {
  while (Thing* item = popHead()) delete item;
}

ListNode* PtrList::findNode(const Thing* item) const {
  for (ListNode* node = head_; node != nullptr; node = node->next)
    if (node->item == item) return node;
  return nullptr;
}

Thing* PtrList::popHead() {
  if (head_ == nullptr) return nullptr;
  Thing* item = head_->item;
  unlink(head_);
  return item;
}

Thing* PtrList::popTail() {
  if (tail_ == nullptr) return nullptr;
  Thing* item = tail_->item;
  unlink(tail_);
  return item;
}

void PtrList::sort(ItemCompare compare) {
  sortWith([compare](const Thing* a, const Thing* b) { return compare(a, b) < 0; });
}

// Rebuilds the links from the sorted array; n must be at least 1, which sortWith's early return
// ensures.
void PtrList::relink(ListNode** nodes, int n) {
  for (int i = 0; i < n; ++i) {
    nodes[i]->prev = i > 0 ? nodes[i - 1] : nullptr;
    nodes[i]->next = i + 1 < n ? nodes[i + 1] : nullptr;
  }
  head_ = nodes[0];
  tail_ = nodes[n - 1];
}

// ---- ListIterator ----------------------------------------------------------------------------

Thing* ListIterator::first() {
  node_ = list_->headNode();
  return current();
}

Thing* ListIterator::last() {
  node_ = list_->tailNode();
  return current();
}

Thing* ListIterator::next() {
  if (node_ != nullptr) node_ = node_->next;
  return current();
}

// On a list A, B, going back from B gives A, then null, then B again.
Thing* ListIterator::prev() {
  if (node_ == nullptr) return last();
  node_ = node_->prev;
  return current();
}

// After a miss the iterator stands on no node.
bool ListIterator::contains(const Thing* item) {
  for (Thing* t = first(); t != nullptr; t = next())
    if (t == item) return true;
  return false;
}

}  // namespace tw
