// Script arrays: key order, insert-or-find against find, stable element storage, and the
// same answers as a plain unbalanced search tree on shuffled keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "script/scrarray.h"
#include "scripttest.h"

namespace tw::test {
namespace {

// Pins down how an array with 32-bit integer keys orders, finds and creates elements, first
// through its C++ interface and then through script indexing. insertOrFind() adds an undefined
// element for an absent key while find() leaves the array alone, and count() and the printed text
// tell the two apart. ReferenceTree is given the same shuffled keys and supplies the expected
// count, order and membership.
std::string printed(const ScriptArray& a) {
  std::ostringstream out;
  a.print(out);
  return out.str();
}

// The plain reference: an unbalanced binary search tree without duplicates.
struct ReferenceTree {
  struct Node {
    std::int32_t key;
    std::unique_ptr<Node> left, right;
  };
  std::unique_ptr<Node> root;
  int count = 0;

  void insert(std::int32_t key) {
    // Points to the link that owns the next node, not to the node, so an empty root and an empty
    // child are filled by the same assignment.
    std::unique_ptr<Node>* at = &root;
    while (*at) {
      if (key == (*at)->key) return;
      at = key < (*at)->key ? &(*at)->left : &(*at)->right;
    }
    *at = std::make_unique<Node>(Node{key, nullptr, nullptr});
    ++count;
  }
  bool contains(std::int32_t key) const {
    const Node* n = root.get();
    while (n && n->key != key) n = key < n->key ? n->left.get() : n->right.get();
    return n != nullptr;
  }
  void inOrder(const Node* n, std::vector<std::int32_t>& out) const {
    // Depth stays small for shuffled keys.
    if (!n) return;
    inOrder(n->left.get(), out);
    out.push_back(n->key);
    inOrder(n->right.get(), out);
  }
};

TEST(ScriptArrayTest, KeysPrintInAscendingOrder) {
  ScriptArray a;
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(printed(a), "");
  // Keys go in as 2, 0, 1, -1 and print by signed value. Each element is followed by a blank, the
  // last one too.
  a.insertOrFind(2) = ScriptValue(2.0f);
  a.insertOrFind(0) = ScriptValue(0.0f);
  a.insertOrFind(1) = ScriptValue(1.0f);
  a.insertOrFind(-1) = ScriptValue("m");
  EXPECT_EQ(printed(a), "\"m\" 0 1 2 ");
}

TEST(ScriptArrayTest, FindLeavesTheArrayAndInsertOrFindCreates) {
  ScriptArray a;
  for (int k = 0; k < 3; ++k) a.insertOrFind(k) = ScriptValue(static_cast<float>(k));
  EXPECT_FALSE(a.find(5).isDefined());
  EXPECT_EQ(a.count(), 3);
  EXPECT_FALSE(a.insertOrFind(5).isDefined());
  EXPECT_EQ(a.count(), 4);
  // The extreme keys catch an ordering that subtracts, as INT_MAX - INT_MIN does not fit in 32
  // bits.
  a.insertOrFind(INT_MIN) = ScriptValue(-1.0f);
  a.insertOrFind(INT_MAX) = ScriptValue(1.0f);
  EXPECT_EQ(a.find(INT_MIN).number(), -1.0f);
  EXPECT_EQ(a.find(INT_MAX).number(), 1.0f);
  EXPECT_EQ(printed(a), "-1 0 1 2 (undef) 1 ");
}

TEST(ScriptArrayTest, SameAnswersAsAPlainTreeOnShuffledKeys) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> any(INT_MIN, INT_MAX);
  std::vector<std::int32_t> keys;
  // A third of the keys come from the whole range. The other 2000 fall on -250 to 249, each value
  // four times, so duplicates are certain.
  for (int i = 0; i < 3000; ++i) keys.push_back(i % 3 == 0 ? any(random) : i % 500 - 250);
  std::shuffle(keys.begin(), keys.end(), random);
  ScriptArray a;
  ReferenceTree reference;
  for (std::int32_t k : keys) {
    // A repeated key stores the same value again, so insertion order cannot change the printed
    // text.
    a.insertOrFind(k) = ScriptValue(static_cast<float>(k % 1000));
    reference.insert(k);
  }
  EXPECT_EQ(a.count(), reference.count);
  std::vector<std::int32_t> order;
  reference.inOrder(reference.root.get(), order);
  std::ostringstream expected;
  for (std::int32_t k : order) expected << ScriptValue(static_cast<float>(k % 1000)) << ' ';
  EXPECT_EQ(printed(a), expected.str());
  for (int i = 0; i < 2000; ++i) {
    // Even i probes -1000 to 998 in steps of two: i = 1000 gives 0, which is present.
    std::int32_t probe = i % 2 ? any(random) : i - 1000;
    EXPECT_EQ(a.find(probe).isDefined(), reference.contains(probe)) << probe;
  }
}

TEST(ScriptArrayTest, AnElementStaysWhereItIsWhileTheArrayGrows) {
  ScriptArray a;
  ScriptValue* first = &a.insertOrFind(0);
  *first = ScriptValue("first");
  // If growth moved elements, as a vector does, first would dangle after these insertions.
  for (int k = 1; k < 20000; ++k) a.insertOrFind(k);
  EXPECT_EQ(&a.insertOrFind(0), first);
  EXPECT_STREQ(first->text(), "first");
}

class ScriptIndexTest : public ScriptTest {};

TEST_F(ScriptIndexTest, IndexingReadsAndWritesElements) {
  setVar("a", ScriptValue(new ScriptArray));
  // Reading a[3] creates an undefined element, so three entries print though two were assigned.
  runAll("a[1] = 5; a[0] = \"x\"; n = a[3]; m = a[1] + 1; c = sizeof a;");
  EXPECT_EQ(var("a").printText(), "\"x\" 5 (undef) ");
  EXPECT_EQ(number("m"), 6.0f);
  EXPECT_EQ(number("c"), 3.0f);   // the count after a[3] was read
  EXPECT_EQ(var("a").list()->count(), 3);
  EXPECT_FALSE(var("n").isDefined());
}

TEST_F(ScriptIndexTest, IndexingWhatIsNoListChangesNothing) {
  runAll("x = 5; x[0] = 1;");
  EXPECT_EQ(number("x"), 5.0f);
  setVar("a", ScriptValue(new ScriptArray));
  // 1/0 is infinite and gives no integer key, so no element may appear.
  run("a[1/0] = 1;");
  EXPECT_EQ(var("a").list()->count(), 0);
}

}  // namespace
}  // namespace tw::test
