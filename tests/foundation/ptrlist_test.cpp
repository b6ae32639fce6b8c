/*
 * Exercises the doubly linked pointer list, its iterators, its stable sort and the node pool
 * behind it. Most tests change a list and then pass it through checkedItems, which verifies the
 * links in both directions before handing back the items for comparison. Items belong to the
 * tests, since the list deletes them only in deleteAll. The pool's counts are shared by all lists,
 * so its test measures against a starting count and needs every node released before it can reset
 * the pool.
 */
#include <memory>
#include <vector>

#include "foundation/ptrlist.h"
#include "testsupport.h"

namespace tw {
namespace {

// The key decides the sort order; the tag records the insertion position, which shows whether
// equal keys kept their order.
struct Item : Thing {
  explicit Item(int k, int t = 0) : key(k), tag(t) {}
  int key;
  int tag;
};

// Subtraction gives the sign the sort needs; the keys here are small, so it cannot overflow.
int byKey(const Thing* a, const Thing* b) {
  return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

// Walks the list both ways and checks that the links agree with each other and the count.
std::vector<Thing*> checkedItems(const PtrList& list) {
  std::vector<Thing*> forward;
  ListNode* prev = nullptr;
  for (ListNode* n = list.headNode(); n != nullptr; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    forward.push_back(n->item);
    prev = n;
  }
  // After the walk prev is the last node visited, or null for an empty list, and the tail must be
  // the same.
  EXPECT_EQ(list.tailNode(), prev);
  EXPECT_EQ(static_cast<int>(forward.size()), list.count());
  EXPECT_EQ(list.isEmpty(), forward.empty());
  return forward;
}

class PtrListTest : public test::EngineTest {
protected:
  // Keys 1 to 4, owned by the fixture, so they outlive the lists that the tests declare locally.
  Item a{1}, b{2}, c{3}, d{4};
};

TEST_F(PtrListTest, EmptyListAnswersNullEverywhere) {
  PtrList list;
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.firstItem(), nullptr);
  EXPECT_EQ(list.popHead(), nullptr);
  EXPECT_EQ(list.popTail(), nullptr);
  EXPECT_EQ(list.remove(&a), nullptr);
  EXPECT_EQ(list.unlink(nullptr), nullptr);
  ListIterator it(list);
  EXPECT_EQ(it.first(), nullptr);
  EXPECT_EQ(it.last(), nullptr);
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_EQ(it.prev(), nullptr);
  EXPECT_FALSE(it.contains(&a));
  list.sort(&byKey);
  EXPECT_TRUE(checkedItems(list).empty());
}

TEST_F(PtrListTest, EndsGrowAndShrinkInOrder) {
  PtrList list;
  EXPECT_EQ(list.append(&b), &b);
  EXPECT_EQ(list.prepend(&a), &a);
  list.append(&c);
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&a, &b, &c}));
  EXPECT_EQ(list.firstItem(), &a);
  EXPECT_EQ(list.lastItem(), &c);
  EXPECT_EQ(list.popTail(), &c);
  EXPECT_EQ(list.popHead(), &a);
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&b}));
  EXPECT_EQ(list.popTail(), &b);
  EXPECT_TRUE(checkedItems(list).empty());
  // Null is what firstItem and the pops answer for an empty list, so it is refused as an item.
  EXPECT_THROW(list.append(nullptr), test::ProgramEnded);
}

TEST_F(PtrListTest, RemoveTakesTheOccurrenceNearestTheHead) {
  PtrList list;
  // The same item may be in a list more than once, each time with a node of its own.
  for (Item* i : {&a, &b, &a, &c}) list.append(i);
  EXPECT_EQ(list.findNode(&a), list.headNode());
  EXPECT_EQ(list.remove(&a), &a);
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&b, &a, &c}));
  EXPECT_EQ(list.remove(&d), nullptr);
  EXPECT_EQ(list.count(), 3);
}

TEST_F(PtrListTest, UnlinkAnswersTheFollowingNodeOrTheHeadAfterTheTail) {
  PtrList list;
  for (Item* i : {&a, &b, &c}) list.append(i);
  ListNode* head = list.headNode();
  EXPECT_EQ(list.unlink(list.tailNode()), head);
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&a, &b}));
  // Fetched before the unlinking, because the head's next link is not to be relied on once that
  // node is released.
  ListNode* second = list.headNode()->next;
  EXPECT_EQ(list.unlink(list.headNode()), second);
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&b}));
  EXPECT_EQ(list.unlink(list.headNode()), nullptr);   // the last node: no head left
  EXPECT_TRUE(checkedItems(list).empty());
}

TEST_F(PtrListTest, IteratorWalksBothWays) {
  PtrList list;
  for (Item* i : {&a, &b, &c}) list.append(i);
  ListIterator it(list);
  EXPECT_EQ(it.prev(), &c);   // on no node prev acts as last
  EXPECT_EQ(it.prev(), &b);
  EXPECT_EQ(it.prev(), &a);
  EXPECT_EQ(it.prev(), nullptr);
  EXPECT_EQ(it.next(), nullptr);   // stays off the list
  EXPECT_EQ(it.first(), &a);
  EXPECT_EQ(it.next(), &b);
  // A copy starts at the same node but moves on its own: it is still at b after the original has
  // run off the end.
  ListIterator copy(it);
  EXPECT_EQ(it.next(), &c);
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_EQ(copy.current(), &b);
  EXPECT_TRUE(copy.contains(&c));
  // A successful contains leaves the iterator on the node it found, and a failed one leaves it on
  // no node, so calling it in the middle of a walk loses the place.
  EXPECT_EQ(copy.current(), &c);
  EXPECT_FALSE(copy.contains(&d));
  EXPECT_EQ(copy.current(), nullptr);

  TypedListIterator<Item> typed(list);
  int sum = 0;
  for (Item* i = typed.first(); i != nullptr; i = typed.next()) sum += i->key;
  EXPECT_EQ(sum, 6);
  // Calls through the base class must reach the same list as the typed iterator.
  Iterator& abstract = typed;
  EXPECT_EQ(abstract.last(), &c);
}

TEST_F(PtrListTest, RemoveCurrentWhileWalkingVisitsEveryItemOnce) {
  PtrList list;
  for (Item* i : {&a, &b, &c, &d}) list.append(i);
  ListIterator it(list);
  std::vector<Thing*> visited;
  // The loop header has no step because removeCurrent does it: it takes out the current node,
  // moves the iterator to the following one and answers that item, or null at the end.
  for (Thing* t = it.first(); t != nullptr;) {
    visited.push_back(t);
    t = list.removeCurrent(it);
  }
  EXPECT_EQ(visited, (std::vector<Thing*>{&a, &b, &c, &d}));
  EXPECT_TRUE(checkedItems(list).empty());

  // Removing some on the way keeps the rest linked.
  for (Item* i : {&a, &b, &c, &d}) list.append(i);
  // Exactly one of the two calls may advance per turn; calling next after removeCurrent would skip
  // an item. The even keys 2 and 4 go, and the last removal also covers the tail.
  for (Thing* t = it.first(); t != nullptr;)
    t = static_cast<Item*>(t)->key % 2 == 0 ? list.removeCurrent(it) : it.next();
  EXPECT_EQ(checkedItems(list), (std::vector<Thing*>{&a, &c}));
  EXPECT_EQ(list.removeCurrent(it), nullptr);   // on no node
  PtrList other;
  ListIterator foreign(other);
  // An iterator over another list ends the program, while one of this list that is on no node
  // merely gets null.
  EXPECT_THROW(list.removeCurrent(foreign), test::ProgramEnded);
}

TEST_F(PtrListTest, SortIsStableAndKeepsNodes) {
  struct Case {
    std::vector<int> keys;
  };
  const Case cases[] = {{{}}, {{5}}, {{2, 1}}, {{1, 2}}, {{3, 3, 3, 3}},
                        {{4, 1, 3, 1, 2, 4, 0, 3}}, {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7}}};
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Item>> items;
    PtrList list;
    for (int k : c.keys) {
      // The size is read before the item is added, so the tags count 0, 1, 2 in insertion order.
      items.push_back(std::make_unique<Item>(k, static_cast<int>(items.size())));
      list.append(items.back().get());
    }
    ListNode* firstNode = list.headNode();
    list.sort(&byKey);
    std::vector<Thing*> sorted = checkedItems(list);
    ASSERT_EQ(sorted.size(), c.keys.size());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      auto* p = static_cast<Item*>(sorted[i - 1]);
      auto* q = static_cast<Item*>(sorted[i]);
      // Equal keys must have rising tags. In the case starting 4, 1, 3, 1 the two items with key 1
      // carry tags 1 and 3 and have to come out in that order.
      EXPECT_TRUE(p->key < q->key || (p->key == q->key && p->tag < q->tag));
    }
    // An empty case has no node and no items[0] to look up.
    if (firstNode != nullptr) {
      // Sorting relinks nodes and does not move items between them: for keys 2, 1 the former head
      // node ends up as the tail and still holds the 2. Node pointers held across a sort therefore
      // keep their item.
      EXPECT_EQ(list.findNode(items[0].get()), firstNode);
    }
  }

  // Long enough to leave the local buffer.
  std::vector<std::unique_ptr<Item>> many;
  PtrList list;
  for (int i = 0; i < 200; ++i) {
    // The keys run 0, 4, 8, 1, 5 and so on through all 11 values, so 200 items give 18 or 19 equal
    // keys each and test stability in a long list too.
    many.push_back(std::make_unique<Item>((i * 37) % 11, i));
    list.append(many.back().get());
  }
  list.sort(&byKey);
  std::vector<Thing*> sorted = checkedItems(list);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    auto* p = static_cast<Item*>(sorted[i - 1]);
    auto* q = static_cast<Item*>(sorted[i]);
    ASSERT_TRUE(p->key < q->key || (p->key == q->key && p->tag < q->tag));
  }
}

struct Counted : Thing {
  explicit Counted(int* deaths) : deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST_F(PtrListTest, ClearLeavesItemsAndDeleteAllDeletesThem) {
  int deaths = 0;
  // A local object, so a list that deleted it would raise the count; its own destructor runs only
  // after the checks.
  Counted kept(&deaths);
  {
    PtrList list;
    list.append(&kept);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    // Put back so that the list is not empty when its destructor runs.
    list.append(&kept);
  }   // the destructor clears too
  EXPECT_EQ(deaths, 0);

  PtrList owning;
  // Only the list knows these objects, so deleteAll has to free them; clear would leak them.
  for (int i = 0; i < 3; ++i) owning.append(new Counted(&deaths));
  owning.deleteAll();
  EXPECT_EQ(deaths, 3);
  EXPECT_TRUE(checkedItems(owning).empty());
}

TEST_F(PtrListTest, NodePoolReusesReleasedNodes) {
  // Nodes may already be in use elsewhere, hence differences and not absolute counts.
  ListNodePoolStats start = listNodePoolStats();
  PtrList list;
  for (int i = 0; i < 3; ++i) list.append(&a);
  EXPECT_EQ(listNodePoolStats().nodesInUse, start.nodesInUse + 3);
  list.clear();
  EXPECT_EQ(listNodePoolStats().nodesInUse, start.nodesInUse);
#if defined(TW_POOL_PASSTHROUGH)
  // Skipping returns from the test here, with the counts above already checked in either build.
  GTEST_SKIP() << "nodes come from the heap one by one in this build";
#else
  // A fresh pool takes one block of 500 at the first node and no more until it runs dry.
  ASSERT_TRUE(resetListNodePool());
  list.append(&a);
  EXPECT_EQ(listNodePoolStats().blocks, 1);
  EXPECT_EQ(listNodePoolStats().freeNodes, kListNodeBlock - 1);
  ListNode* node = list.headNode();
  list.clear();
  list.append(&b);
  EXPECT_EQ(list.headNode(), node);   // the released node heads the free list
  // Starts at 1 because the node holding b is already taken: 499 more use up the block of 500
  // without a second one, and the next append needs it.
  for (int i = 1; i < kListNodeBlock; ++i) list.append(&a);
  EXPECT_EQ(listNodePoolStats().blocks, 1);
  list.append(&a);
  EXPECT_EQ(listNodePoolStats().blocks, 2);
  EXPECT_FALSE(resetListNodePool());   // nodes in use: nothing is freed
  list.clear();
  EXPECT_TRUE(resetListNodePool());
  EXPECT_EQ(listNodePoolStats().blocks, 0);
#endif
}

}  // namespace
}  // namespace tw
