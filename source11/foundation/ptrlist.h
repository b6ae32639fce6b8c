#pragma once
// PtrList: the general container of object pointers, a doubly linked list whose nodes come
// from one shared node pool. It holds only non-null items and owns them only when
// deleteAll is called. ListIterator walks it in both directions; TypedListIterator is the
// same walk answering the items' own class.

#include "foundation/array.h"
#include "foundation/iterator.h"

namespace tw {

struct ListNode {
  Thing* item;
  ListNode* next;
  ListNode* prev;
};

class ListIterator;

class PtrList {
public:
  PtrList() = default;
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;
  virtual ~PtrList();

  virtual bool isEmpty() const { return head_ == nullptr; }
  virtual int count() const { return count_; }
  // Empties the list; the items are left alone.
  virtual void clear();
  virtual Thing* prepend(Thing* item);   // answers the item
  // Takes the node out and gives it back to the pool; answers the node that followed it,
  // or the new head when it was the tail. A null node answers null.
  virtual ListNode* unlink(ListNode* node);
  // Moves the iterator on to the next node, then takes out the node it stood on; answers
  // the item it now stands on. The way to remove while walking.
  virtual Thing* removeCurrent(ListIterator& iterator);
  // Takes out the occurrence nearest the head; answers the item, or null when absent.
  virtual Thing* remove(const Thing* item);
  virtual ListNode* headNode() const { return head_; }
  virtual ListNode* tailNode() const { return tail_; }
  virtual Thing* firstItem() const { return head_ ? head_->item : nullptr; }
  // Empties the list, deleting every item.
  virtual void deleteAll();

  Thing* append(Thing* item);   // answers the item
  Thing* lastItem() const { return tail_ ? tail_->item : nullptr; }
  ListNode* findNode(const Thing* item) const;
  Thing* popHead();   // null when empty
  Thing* popTail();

  // Orders the items by compare (a, b) < 0: a before b; equal items keep their order.
  // The nodes stay the same, so an iterator keeps standing on its item.
  void sort(ItemCompare compare);
  template <class Before>
  void sortWith(Before before);

private:
  void relink(ListNode** nodes, int n);

  ListNode* head_ = nullptr;
  ListNode* tail_ = nullptr;
  int count_ = 0;
};

class ListIterator : public Iterator {
public:
  explicit ListIterator(const PtrList& list) : list_(&list) {}
  ListIterator(const ListIterator& other) : Iterator(), list_(other.list_), node_(other.node_) {}
  ListIterator& operator=(const ListIterator&) = default;

  Thing* first() override;
  Thing* last() override;
  // Past the tail the iterator stands on no node and answers null; on no node it stays
  // there and answers null.
  Thing* next() override;
  // On no node it acts as last.
  Thing* prev() override;
  // Walks from the head until the item is met; the iterator stays where the walk stopped.
  bool contains(const Thing* item) override;

  const PtrList* list() const { return list_; }
  ListNode* node() const { return node_; }
  Thing* current() const { return node_ ? node_->item : nullptr; }

private:
  friend class PtrList;
  const PtrList* list_;
  ListNode* node_ = nullptr;
};

// The iterator that containers hand out over lists of one class of item.
template <class T>
class TypedListIterator : public ListIterator {
public:
  explicit TypedListIterator(const PtrList& list) : ListIterator(list) {}

  T* first() override { return static_cast<T*>(ListIterator::first()); }
  T* last() override { return static_cast<T*>(ListIterator::last()); }
  T* next() override { return static_cast<T*>(ListIterator::next()); }
  T* prev() override { return static_cast<T*>(ListIterator::prev()); }
};

// The shared node pool: a free list refilled with blocks of 500 nodes that are never given
// back. (Builds with TW_POOL_PASSTHROUGH hand out single heap nodes instead, so that the
// sanitizers see a node used after its release.)
struct ListNodePoolStats {
  int blocks;       // blocks taken from the system
  int freeNodes;    // nodes on the free list
  int nodesInUse;   // nodes held by lists
};
ListNodePoolStats listNodePoolStats();
constexpr int kListNodeBlock = 500;
// For tests: back to the state of a fresh program (no blocks, empty free list). Possible
// only while no list holds a node; answers whether it was done.
bool resetListNodePool();

template <class Before>
void PtrList::sortWith(Before before) {
  if (count_ < 2) return;
  constexpr int kLocal = 64;
  ListNode* local[kLocal];
  std::unique_ptr<ListNode*[]> heap;
  ListNode** nodes = local;
  if (count_ > kLocal) {
    heap.reset(new ListNode*[count_]);
    nodes = heap.get();
  }
  int n = 0;
  for (ListNode* node = head_; node != nullptr; node = node->next) nodes[n++] = node;
  stableSortRange(nodes, n,
                  [&before](const ListNode* a, const ListNode* b) { return before(a->item, b->item); });
  relink(nodes, n);
}

}  // namespace tw
