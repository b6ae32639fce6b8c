// The ensemble index of a layout's instance hierarchy, its cursor, and the array and
// ordering of the route sinks it holds.

#include <memory>

#include "design/ensmngr.h"
#include "design/sfu.h"
#include "layouttest.h"
#include "router/laysinks.h"

namespace tw {
namespace {

// ROOT places A (of MA, which places C of MC) and B (of MB).
class EnsembleTest : public test::LayoutTest {
protected:
  // References are taken from the top down. refA and refB come from the root's linked layout, and
  // refC comes from the layout that refA leads to, so that one has to be linked as well before C
  // is looked up in it.
  void SetUp() override {
    LayoutTest::SetUp();
    mc = addBlock("MC");
    ma = addBlock("MA");
    mb = addBlock("MB");
    root = addBlock("ROOT");
    c = ma->getOrCreateInstance(String("MC"), String("C"));
    a = root->getOrCreateInstance(String("MA"), String("A"));
    b = root->getOrCreateInstance(String("MB"), String("B"));
    rootLayout = root->defaultLayout();
    rootLayout->linkSubLayouts();
    refA = rootLayout->instanceRefOf(a);
    refB = rootLayout->instanceRefOf(b);
    refA->layout()->linkSubLayouts();
    refC = refA->layout()->instanceRefOf(c);
  }

  LayoutBlock *mc = nullptr, *ma = nullptr, *mb = nullptr, *root = nullptr;
  Instance *a = nullptr, *b = nullptr, *c = nullptr;
  Layout* rootLayout = nullptr;
  InstanceRef *refA = nullptr, *refB = nullptr, *refC = nullptr;
};

// The walk visits an instance's content before its next sibling, which gives root 0, A 1, C 2, B
// 3. B therefore has index 3 but parent 0, while C, numbered right after A, has parent 1.
TEST_F(EnsembleTest, NodesFollowTheHierarchyInPreOrder) {
  EnsembleManager index(rootLayout);
  index.build();
  ASSERT_EQ(index.nodeCount(), 4);
  const EnsembleNodeArray& nodes = *index.nodes();
  // Node 0 stands for the root layout itself, which no reference places, so its instanceRef is
  // null.
  EXPECT_EQ(nodes.node(0)->instanceRef, nullptr);
  EXPECT_EQ(nodes.node(1)->instanceRef, refA);
  EXPECT_EQ(nodes.node(1)->parent, 0);
  EXPECT_EQ(nodes.node(2)->instanceRef, refC);
  EXPECT_EQ(nodes.node(2)->parent, 1);
  EXPECT_EQ(nodes.node(3)->instanceRef, refB);
  EXPECT_EQ(nodes.node(3)->parent, 0);
  EXPECT_EQ(nodes[4], nullptr);   // the array is of exactly the counted size

  // a and b are two pieces of one path from the root, walked one after the other: {A, C} with {}
  // and {A} with {C} both end at node 2. A result of 0 is ambiguous, since the empty path and a
  // path that cannot be followed both give it.
  struct Case {
    std::vector<InstanceRef*> a, b;
    int index;
  } cases[] = {
      {{}, {}, 0}, {{refA, refC}, {}, 2}, {{refB}, {}, 3}, {{refA}, {refC}, 2},
      {{}, {refB}, 3}, {{refC}, {}, 0},   // C is not directly in the root
  };
  for (const Case& k : cases) {
    PtrList pa, pb;
    for (InstanceRef* r : k.a) pa.append(r);
    for (InstanceRef* r : k.b) pb.append(r);
    // indexOfPath takes a single list, so it can be compared only where the second piece is empty;
    // there both lookups must agree.
    if (k.b.empty()) {
      EXPECT_EQ(index.indexOfPath(pa), k.index);
    }
    EXPECT_EQ(index.indexOfPaths(pa, &pb), k.index);
  }

  // The cursor starts on C. topAncestor leaves it where it is, whereas toParent moves it: the
  // first call steps to A, the second to the root and so returns null. The order of these checks
  // matters.
  EnsembleCursor cursor(index, 2);
  EXPECT_EQ(cursor.instanceRef(), refC);
  EXPECT_EQ(cursor.topAncestor(), refA);
  EXPECT_EQ(cursor.toParent(), refA);
  EXPECT_EQ(cursor.toParent(), nullptr);
  EXPECT_EQ(EnsembleCursor(index, 0).topAncestor(), nullptr);
}

// A layout that places nothing gets no node array at all, not an array with a lone root. Cursor
// and lookups must cope with the null array, and even a path through refA, which this layout does
// not hold, gives 0.
TEST_F(EnsembleTest, LayoutWithoutInstancesHasNoNodes) {
  EnsembleManager index(refB->layout());
  index.build();
  EXPECT_EQ(index.nodeCount(), 0);
  EXPECT_EQ(index.nodes(), nullptr);
  EXPECT_EQ(EnsembleCursor(index, 0).instanceRef(), nullptr);
  PtrList empty;
  EXPECT_EQ(index.indexOfPath(empty), 0);
  PtrList some;
  some.append(refA);
  EXPECT_EQ(index.indexOfPaths(some, nullptr), 0);
}

// Relinking replaces the reference pointers in the existing nodes and keeps their numbers, so C
// stays node 2 although its reference is a new object.
TEST_F(EnsembleTest, RelinkPointsTheSubtreeAtNewReferences) {
  EnsembleManager index(rootLayout);
  index.build();
  Layout* maLayout = refA->layout();
  maLayout->removeInstanceRef(refC);
  InstanceRef* fresh = maLayout->newInstanceRef(c);
  maLayout->addInstanceRef(fresh);
  fresh->resolveLayout(maLayout);
  index.relinkSubtree(refA);
  EXPECT_EQ(index.nodes()->node(2)->instanceRef, fresh);
  EXPECT_EQ(index.nodes()->node(3)->instanceRef, refB);   // outside the subtree
  // Removing a reference from the layout does not delete it. It is deleted here only after the
  // relink, when node 2 no longer points at it.
  delete refC;

  // A node that names another instance than the layout holds is an internal error.
  Instance* other = ma->getOrCreateInstance(String("MC"), String("D"));
  // Taking fresh out and adding it again after the reference to D puts D where the index expects
  // C.
  maLayout->removeInstanceRef(fresh);
  maLayout->addInstanceRef(maLayout->newInstanceRef(other));
  maLayout->addInstanceRef(fresh);
  EXPECT_THROW(index.relinkSubtree(refA), test::ProgramEnded);
}

// The third case also covers a negative order: -1 sorts ahead of the others but reads back as 0,
// hence the std::max in the comparison.
TEST_F(EnsembleTest, SinksAreSortedOnlyWhenOutOfOrder) {
  Net* p = root->getOrCreateNet(String("P"));
  p->setSourcePin(root->createAutoNamedFunctionUnit(), 0);
  for (int k = 0; k < 4; ++k) p->addSinkPin(root->createAutoNamedFunctionUnit(), 0);
  struct Case {
    std::vector<int> orders, sorted;
  } cases[] = {{{1, 2, 2, 5}, {1, 2, 2, 5}}, {{3, 1}, {1, 3}}, {{5, -1, 2, 2}, {-1, 2, 2, 5}}};
  for (const Case& k : cases) {
    EnsembleManager index(rootLayout);
    index.build();
    index.allocateSinks(4);
    // The count is the allocated size, already 4 before the first sink is added. The second case
    // fills only two of the four places.
    EXPECT_EQ(index.sinkCount(), 4);
    std::vector<RouteSink*> made;
    for (int order : k.orders) {
      auto* sink = new RouteSink(rootLayout, p, p->source(), nullptr, 0, 0);
      sink->setRouteOrder(order);
      made.push_back(sink);
      index.addSink(sink);
    }
    index.sortSinksIfNeeded(&compareRouteOrder);
    RouteSink* const* items = index.sinkItems();
    for (std::size_t i = 0; i < k.sorted.size(); ++i)
      EXPECT_EQ(items[i]->routeOrder(), std::max(k.sorted[i], 0));
    if (k.orders == k.sorted) {   // in order: untouched, so equal keys keep their order
      for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(items[i], made[i]);
    }
    index.clearSinks();
    EXPECT_EQ(index.sinkItems(), nullptr);
    EXPECT_FALSE(index.hasSinks());
    EXPECT_FALSE(index.isSinkCountStale());
  }
}

// Allocating for zero sinks is valid and gives a count of 0, but the array does not grow: the
// first addSink ends the program.
TEST_F(EnsembleTest, FullSinkArrayIsAnInternalError) {
  EnsembleManager index(rootLayout);
  index.build();
  index.allocateSinks(0);
  EXPECT_EQ(index.sinkCount(), 0);
  auto sink = std::make_unique<RouteSink>(rootLayout, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_THROW(index.addSink(sink.get()), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
