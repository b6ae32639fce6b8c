// Preparing layouts: the contents of placed sub-layouts copied into their parents' tiles,
// the counts of the instantiations in force, conflicts that unplace an instance, and the
// tearing down of the copies before a layout that is copied somewhere is edited.

#include "design/sfu.h"
#include "device/phfu.h"
#include "device/phobject.h"
#include "layouttest.h"
#include "router/routeopt.h"

namespace tw {
namespace {

// T places A (of MA) at (10, 20); U places A' (of MA) at (30, 0); MA places B (of MB) at
// (2, 3); MB's function unit F sits at (1, 1). T's own function unit G sits at (5, 5).
class PrepareTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    mb = addBlock("MB");
    f = unitOf(mb);
    ma = addBlock("MA");
    t = addBlock("T");
    u = addBlock("U");
    g = unitOf(t);
    ma->getOrCreateInstance(String("MB"), String("B"));
    t->getOrCreateInstance(String("MA"), String("A"));
    u->getOrCreateInstance(String("MA"), String("A"));
    lb = mb->defaultLayout();
    la = ma->defaultLayout();
    lt = t->defaultLayout();
    lu = u->defaultLayout();
    for (Layout* l : {la, lt, lu}) l->linkSubLayouts();
    refB = la->instanceIterator().first();
    refT = lt->instanceIterator().first();
    refU = lu->instanceIterator().first();
    ASSERT_TRUE(lb->placeObject(f, PfuCoord(Point(1, 1)), false));
    ASSERT_TRUE(lt->placeObject(g, PfuCoord(Point(5, 5)), false));
    ASSERT_TRUE(la->placeInstance(refB, Point(2, 3), false));
    ASSERT_TRUE(lt->placeInstance(refT, Point(10, 20), false));
    ASSERT_TRUE(lu->placeInstance(refU, Point(30, 0), false));
  }

  // The object mapped at a cell of a layout's tiles and the reference it came through.
  static bool mapsAt(Layout* layout, const Point& p, SObject* object, InstanceRef* through) {
    PhObject* site = layout->topTile()->siteAt(PfuCoord(p));
    SObject* mapped = nullptr;
    return site != nullptr && site->mappedObject(mapped) && mapped == object &&
           site->instanceRef() == through;
  }
  static bool freeAt(Layout* layout, const Point& p) {
    PhObject* site = layout->topTile()->siteAt(PfuCoord(p));
    return site == nullptr || site->isFree();
  }
  std::vector<int> counts() {
    return {lt->instantiationCount(), lu->instantiationCount(), la->instantiationCount(),
            lb->instantiationCount()};
  }

  LayoutBlock *mb = nullptr, *ma = nullptr, *t = nullptr, *u = nullptr;
  SFu *f = nullptr, *g = nullptr;
  Layout *lb = nullptr, *la = nullptr, *lt = nullptr, *lu = nullptr;
  InstanceRef *refB = nullptr, *refT = nullptr, *refU = nullptr;
};

TEST_F(PrepareTest, CopiesGoDownTheHierarchyOnce) {
  EXPECT_EQ(prepareLayout(lt), 0);
  EXPECT_TRUE(lt->isPrepared());
  EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_TRUE(mapsAt(la, Point(3, 4), f, refB));
  EXPECT_TRUE(mapsAt(lt, Point(13, 24), f, refT));
  EXPECT_TRUE(mapsAt(lt, Point(5, 5), g, nullptr));
  EXPECT_EQ(prepareLayout(lt), 0);   // prepared already: nothing changes
  EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 1}));

  EXPECT_EQ(prepareLayout(lu), 0);
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_TRUE(mapsAt(lu, Point(33, 4), f, refU));
  EXPECT_FALSE(la->isPrepared());

  // Editing B tears every copy down first: T's and U's copies of A, A's copy of B.
  ASSERT_TRUE(lb->unplaceObject(f, false));
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(lt->isPrepared());
  EXPECT_FALSE(lu->isPrepared());
  EXPECT_TRUE(freeAt(lt, Point(13, 24)));
  EXPECT_TRUE(freeAt(lu, Point(33, 4)));
  EXPECT_TRUE(freeAt(la, Point(3, 4)));
  EXPECT_TRUE(mapsAt(lt, Point(5, 5), g, nullptr));   // T's own object stays
  EXPECT_FALSE(sawReport(49432));
}

TEST_F(PrepareTest, LayoutWithoutPlacedInstancesOnlyCounts) {
  EXPECT_EQ(prepareLayout(lb), 0);
  EXPECT_EQ(lb->instantiationCount(), 1);
  EXPECT_TRUE(lb->isPrepared());
  EXPECT_EQ(lb->uninstantiate(), 0);
  EXPECT_EQ(lb->instantiationCount(), 0);
  EXPECT_FALSE(lb->isPrepared());
  // Prepared once and taken back, the next preparation instantiates again.
  EXPECT_EQ(prepareLayout(lt), 0);
  EXPECT_EQ(lt->uninstantiate(), 0);
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(freeAt(lt, Point(13, 24)));
  EXPECT_EQ(prepareLayout(lt), 0);
  EXPECT_TRUE(mapsAt(lt, Point(13, 24), f, refT));
}

// An instance whose contents collide with what the parent holds is unplaced, reported
// and left uninstantiated; the other instances are still copied.
TEST_F(PrepareTest, ConflictUnplacesTheInstance) {
  ASSERT_TRUE(lt->unplaceObject(g, false));
  ASSERT_TRUE(lt->placeObject(g, PfuCoord(Point(13, 24)), false));
  const int unplaced = lt->unplacedCount();
  EXPECT_EQ(prepareLayout(lt), 2);
  EXPECT_FALSE(refT->isPlaced());
  EXPECT_EQ(lt->unplacedCount(), unplaced + 1);
  EXPECT_EQ(la->instantiationCount(), 0);
  EXPECT_EQ(lb->instantiationCount(), 0);
  EXPECT_TRUE(freeAt(la, Point(3, 4)));
  EXPECT_TRUE(mapsAt(lt, Point(13, 24), g, nullptr));
  // The conflict asked for the routing clean-up, which the preparation then ran.
  EXPECT_FALSE(routeOptionsOf(lt)->needsPreparation());

  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].id, 49432);
  EXPECT_EQ(reports()[0].severity, static_cast<int>(Severity::Info));
  EXPECT_NE(reports()[0].text.find("Instantiation problem at (13,24). Transferring Block MA: "
                                   "Layout DEFAULT to or from Block T: Layout DEFAULT"),
            std::string::npos)
      << reports()[0].text;
  EXPECT_EQ(reports()[1].id, 49173);
  EXPECT_NE(reports()[1].text.find("Placement conflict - unplace Instance A"), std::string::npos);

  // Placing it again on the prepared layout instantiates at once; a conflicting place is
  // refused and not recorded.
  CommandSession* session = getEditSession();
  session->beginCommand(String("Place"));
  EXPECT_FALSE(lt->placeInstance(refT, Point(10, 20), true));
  EXPECT_EQ(session->undoRecordCount(), 0);
  EXPECT_FALSE(refT->isPlaced());
  EXPECT_TRUE(lt->placeInstance(refT, Point(0, 30), true));
  EXPECT_EQ(session->undoRecordCount(), 1);
  EXPECT_TRUE(mapsAt(lt, Point(3, 34), f, refT));
  EXPECT_EQ(la->instantiationCount(), 1);
  ASSERT_TRUE(session->undo());
  EXPECT_TRUE(freeAt(lt, Point(3, 34)));
  EXPECT_EQ(la->instantiationCount(), 0);
}

// An instance that leaves its block takes its copies out of the prepared layouts first.
TEST_F(PrepareTest, RemovedInstanceLeavesTheTiles) {
  ASSERT_EQ(prepareLayout(lt), 0);
  ASSERT_TRUE(lb->unplaceObject(f, false));   // tears the copies down
  ASSERT_EQ(prepareLayout(lt), 0);
  EXPECT_EQ(lt->unplacedInsideCount(), 1);
  Instance* a = refT->instance();
  t->removeInstance(a);
  delete a;
  EXPECT_TRUE(lt->instanceIterator().first() == nullptr);
  EXPECT_EQ(lt->unplacedCount(), 0);
  EXPECT_EQ(lt->unplacedInsideCount(), 0);
  EXPECT_EQ(la->instantiationCount(), 0);
  TypedListIterator<Layout> parents = la->parentIterator();
  EXPECT_EQ(parents.first(), lu);
  EXPECT_EQ(parents.next(), nullptr);
}

}  // namespace
}  // namespace tw
