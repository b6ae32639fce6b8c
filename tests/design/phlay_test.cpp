// Layouts: their entries for the block's instances, the unplaced counts through the layout
// hierarchy, the layout states, the selection and the placement table.

#include "design/ensmngr.h"
#include "design/layserv.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "layouttest.h"
#include "router/laysinks.h"
#include "router/layserv.h"
#include "router/routeopt.h"

namespace tw {
namespace {

class LayoutBasicsTest : public test::LayoutTest {
protected:
  // A chain of blocks, each placing one instance of the next: names[0] is the top.
  std::vector<Layout*> chain(const std::vector<const char*>& names) {
    std::vector<LayoutBlock*> blocks;
    for (const char* name : names) blocks.push_back(addBlock(name));
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
      blocks[i]->getOrCreateInstance(String(names[i + 1]), String("U"));
    std::vector<Layout*> layouts;
    for (LayoutBlock* block : blocks) layouts.push_back(block->defaultLayout());
    for (Layout* layout : layouts) layout->linkSubLayouts();
    return layouts;
  }
  static InstanceRef* only(Layout* layout) { return layout->instanceIterator().first(); }
};

TEST_F(LayoutBasicsTest, DescriptionNamesBlockAndLayout) {
  LayoutBlock* top = addBlock("TOP");
  EXPECT_EQ(top->defaultLayout()->describe(), "Block TOP: Layout DEFAULT");
}

// Entries made earlier keep their positions; only new instances get entries, and the
// entries of instances the block does not have go. Once counted, the counts follow.
TEST_F(LayoutBasicsTest, SyncKeepsExistingEntries) {
  LayoutBlock* sub = addBlock("SUB");
  LayoutBlock* top = addBlock("TOP");
  Instance* u1 = top->getOrCreateInstance(String("SUB"), String("U1"));
  Instance* u2 = top->getOrCreateInstance(String("SUB"), String("U2"));
  // A layout as read from a file written before U2 existed and after an instance went.
  Layout* layout = top->createLayout(false);
  InstanceRef* r1 = newInstanceRef(u1);
  r1->setPosition(Point(4, 5));
  layout->addInstanceRef(r1);
  Instance foreign(sub);
  layout->addInstanceRef(newInstanceRef(&foreign));
  layout->addInstanceRef(newInstanceRef(u1));   // a second entry of the same instance
  layout->finishSetUp();

  auto entries = [&] {
    std::vector<const Instance*> list;
    TypedListIterator<InstanceRef> it = layout->instanceIterator();
    for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) list.push_back(ref->instance());
    return list;
  };
  EXPECT_EQ(entries(), (std::vector<const Instance*>{u1, u2}));
  EXPECT_EQ(layout->instanceRefOf(u1), r1);
  EXPECT_EQ(r1->position(), Point(4, 5));
  EXPECT_EQ(layout->unplacedCount(), 1);

  Instance* u3 = top->getOrCreateInstance(String("SUB"), String("U3"));
  layout->syncInstances();
  EXPECT_EQ(entries(), (std::vector<const Instance*>{u1, u2, u3}));
  EXPECT_EQ(layout->unplacedCount(), 2);
  layout->syncInstances();   // nothing to do
  EXPECT_EQ(layout->unplacedCount(), 2);
  EXPECT_EQ(layout->instanceRefOf(u1), r1);
}

TEST_F(LayoutBasicsTest, BlockWithoutInstancesCountsOnlyItself) {
  Layout* layout = addBlock("LONE")->defaultLayout();
  layout->syncInstances();
  EXPECT_TRUE(layout->instanceIterator().first() == nullptr);
  int a = 0, b = 0, c = 0;
  layout->countLayoutStates(a, b, c);
  EXPECT_EQ(a + b + c, 1);
  EXPECT_EQ(c, 1);
}

// Unplacing one item three levels down raises the inside count of every ancestor by one and
// marks each of them as needing preparation.
TEST_F(LayoutBasicsTest, UnplacedCountsFlowUpTheLayouts) {
  std::vector<Layout*> l = chain({"T", "A", "B", "C"});
  // Every layout but C has its one unplaced entry; inside counts add up below.
  EXPECT_EQ(l[0]->unplacedCount(), 1);
  EXPECT_EQ(l[0]->unplacedInsideCount(), 2);
  EXPECT_EQ(l[1]->unplacedInsideCount(), 1);
  for (Layout* layout : l) {
    InstanceRef* ref = only(layout);
    if (ref != nullptr) layout->placeInstance(ref, Point(1, 1), false);
  }
  for (Layout* layout : l) {
    EXPECT_EQ(layout->unplacedCount(), 0);
    EXPECT_EQ(layout->unplacedInsideCount(), 0);
    if (layout->routeOptions() != nullptr) layout->routeOptions()->clearNeedsPreparation();
  }
  l[2]->unplaceInstance(only(l[2]), false);
  EXPECT_EQ(l[2]->unplacedCount(), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(l[i]->unplacedInsideCount(), 1);
    ASSERT_NE(l[i]->routeOptions(), nullptr);
    EXPECT_TRUE(l[i]->routeOptions()->needsPreparation());
  }
  EXPECT_EQ(layoutState(l[0]), 2);
  EXPECT_EQ(layoutState(l[2]), 1);
  EXPECT_EQ(layoutState(l[3]), 3);
  int a = 0, b = 0, c = 0;
  l[0]->countLayoutStates(a, b, c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 1);
}

// A layout bound to two instances of one parent lists the parent once and adds its counts
// to the parent's inside count once.
TEST_F(LayoutBasicsTest, ParentListedOnceForTwoInstances) {
  LayoutBlock* sub = addBlock("SUB");
  LayoutBlock* top = addBlock("TOP");
  sub->createAutoNamedFunctionUnit();   // unplaced in SUB's layout
  top->getOrCreateInstance(String("SUB"), String("U1"));
  top->getOrCreateInstance(String("SUB"), String("U2"));
  Layout* subLayout = sub->defaultLayout();
  Layout* topLayout = top->defaultLayout();
  topLayout->linkSubLayouts();
  int parents = 0;
  TypedListIterator<Layout> it = subLayout->parentIterator();
  for (Layout* p = it.first(); p != nullptr; p = it.next()) {
    EXPECT_EQ(p, topLayout);
    ++parents;
  }
  EXPECT_EQ(parents, 1);
  EXPECT_EQ(subLayout->userCount(), 2);
  EXPECT_EQ(topLayout->unplacedCount(), 2);
  EXPECT_EQ(topLayout->unplacedInsideCount(), 1);
  int a = 0, b = 0, c = 0;
  topLayout->countLayoutStates(a, b, c);
  EXPECT_EQ(a, 3);   // the top and, once per instance, SUB
}

TEST_F(LayoutBasicsTest, SelectionCountsByMode) {
  LayoutBlock* sub = addBlock("SUB");
  LayoutBlock* top = addBlock("TOP");
  top->getOrCreateInstance(String("SUB"), String("U1"));
  top->getOrCreateInstance(String("SUB"), String("U2"));
  SFu* f1 = top->createAutoNamedFunctionUnit();
  SFu* f2 = top->createAutoNamedFunctionUnit();
  SIob* iob = top->createAutoNamedIob();
  Net* n = top->getOrCreateNet(String("N"));
  n->setSourcePin(f1, 0);
  n->addSinkPin(f2, 0);
  Layout* layout = top->defaultLayout();
  layout->select(f1);
  layout->select(f2);
  layout->select(f2);
  only(layout)->select();
  EXPECT_TRUE(layout->isSelected(f1));
  EXPECT_FALSE(layout->isSelected(iob));

  // The one route sink of the layout, selected.
  rebuildNetSinks(layout);
  ASSERT_EQ(layout->ensemble()->sinkCount(), 1);
  RouteSink* sink = LayoutSinkIterator(layout).first();
  layout->selectSink(sink);

  struct Case {
    int mode, count;
  } cases[] = {{1, 3}, {2, 1}, {3, 2}, {4, 1}, {0, 0}, {5, 0}};
  for (const Case& k : cases) EXPECT_EQ(layout->countSelected(k.mode), k.count) << k.mode;
  layout->deselect(f1);
  layout->deselectSink(sink);
  EXPECT_EQ(layout->countSelected(1), 2);
  EXPECT_EQ(layout->countSelected(2), 0);
  (void)sub;
}

TEST_F(LayoutBasicsTest, PlacedObjectOfAnUnplacedObjectIsAnInternalError) {
  LayoutBlock* top = addBlock("TOP");
  SFu* fu = top->createAutoNamedFunctionUnit();
  Layout* layout = top->defaultLayout();
  PhObject* site = nullptr;
  EXPECT_FALSE(layout->findPlacement(fu, site));
  EXPECT_EQ(site, nullptr);
  EXPECT_FALSE(layout->isPlaced(fu));
  EXPECT_THROW(layout->placedObjectOf(fu), test::ProgramEnded);
}

// A program that never installed the layouts' services learns so at its first layout, not
// later from a layout without its timing analyser.
TEST_F(LayoutBasicsTest, LayoutWithoutServicesIsAnInternalError) {
  LayoutBlock* top = addBlock("TOP");
  setLayoutServices(nullptr);
  EXPECT_THROW(top->createLayout(true), test::ProgramEnded);
  installLayoutServices();
}

TEST_F(LayoutBasicsTest, DeviceImageIsRebuiltOnlyWhenStale) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  EXPECT_TRUE(layout->isImageStale());
  HighTile* image = layout->deviceImage();
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(layout->isImageStale());
  EXPECT_EQ(layout->deviceImage(), image);
  EXPECT_EQ(image->layout(), layout);
  layout->markModified();
  EXPECT_TRUE(layout->block()->isModified());
  EXPECT_TRUE(layout->isImageStale());
}

}  // namespace
}  // namespace tw
