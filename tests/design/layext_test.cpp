// Layout extents and routing levels: the boxes of the contents, the selection and the
// routing, the highest wire levels used on each axis, whether the contents may move by an
// offset, and the chain of instances under a coordinate.

#include "design/ensmngr.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/routmxcd.h"
#include "layouttest.h"
#include "router/laysinks.h"
#include "router/routeopt.h"

namespace tw {
namespace {

class ExtentTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    top = addBlock("TOP");
  }

  // Drives a multiplexer's input from another multiplexer, so that both count as used.
  static void use(Layout* layout, const PhCoord& driven, const PhCoord& driver) {
    HighTile* tile = layout->topTile();
    tile->objectCreate(driven)->inputAt(0)->attachDriver(tile->objectCreate(driver)->outputAt(0));
  }

  LayoutBlock* top = nullptr;
};

TEST_F(ExtentTest, EmptyLayoutHasNoExtentAndUsesNoLevel) {
  Layout* layout = top->defaultLayout();
  Box box;
  EXPECT_FALSE(layout->contentsExtent(box, true));
  EXPECT_TRUE(box.isEmpty());
  EXPECT_FALSE(layout->routingExtent(box));   // no sink cache yet
  Level x, y;
  EXPECT_FALSE(layout->usedRoutingLevels(x, y));
  EXPECT_EQ(x, Level::LEVEL0);
  EXPECT_EQ(y, Level::LEVEL0);
  EXPECT_EQ(layout->fitsLevelGrid(Point(3, 3)), 2);
}

TEST_F(ExtentTest, LevelsFollowContentsRoutingAndOptions) {
  // An IOB on the left side needs wires along the whole chip in x.
  SIob* iob = top->createAutoNamedIob();
  SFu* fu = unitOf(top);
  Layout* layout = top->defaultLayout();
  ASSERT_TRUE(layout->placeObject(iob, IobCoord(Side::LEFT, 7), false));
  ASSERT_TRUE(layout->placeObject(fu, PfuCoord(Point(4, 3)), false));
  Level x, y;
  EXPECT_TRUE(layout->usedRoutingLevels(x, y));
  EXPECT_EQ(x, Level::LEVEL3);
  EXPECT_EQ(y, Level::LEVEL0);
  Box box;
  EXPECT_TRUE(layout->contentsExtent(box, true));
  EXPECT_EQ(box, Box(-1, 3, 4, 7));
  Box selected;
  EXPECT_FALSE(layout->contentsExtent(selected, false));
  layout->select(fu);
  EXPECT_TRUE(layout->contentsExtent(selected, false));
  EXPECT_EQ(selected, Box(4, 3, 4, 3));
  Box cells;
  EXPECT_TRUE(layout->usedCellExtent(cells));
  EXPECT_EQ(cells, Box(4, 3, 4, 3));

  // Only routing: a length-16 wire north counts in y alone; a magic wire counts length 4
  // on both axes; minimum levels of the options raise both and make the answer true.
  Layout* routed = addBlock("ROUTED")->defaultLayout();
  use(routed, RouteMuxCoord(Point(3, 15), Level::LEVEL2, Direction::NORTH),
      RouteMuxCoord(Point(3, 14), Level::LEVEL0, Direction::NORTH));
  EXPECT_FALSE(routed->usedRoutingLevels(x, y));
  EXPECT_EQ(x, Level::LEVEL0);
  EXPECT_EQ(y, Level::LEVEL2);
  routeOptionsOf(routed)->setMinLevels(Level::LEVEL1, Level::LEVEL1);
  EXPECT_TRUE(routed->usedRoutingLevels(x, y));
  EXPECT_EQ(x, Level::LEVEL1);
  EXPECT_EQ(y, Level::LEVEL2);
}

// The contents use length-4 wires north over a route box three cells high: a move by y must
// be a multiple of 4 or keep them inside one block of four rows.
TEST_F(ExtentTest, MovesMustKeepLongWiresAligned) {
  SFu* fu = unitOf(top);
  Layout* layout = top->defaultLayout();
  ASSERT_TRUE(layout->placeObject(fu, PfuCoord(Point(1, 1)), false));
  use(layout, RouteMuxCoord(Point(1, 3), Level::LEVEL1, Direction::NORTH),
      RouteMuxCoord(Point(1, 2), Level::LEVEL0, Direction::NORTH));
  RouteOptions* options = routeOptionsOf(layout);
  options->setRouteBox(Box(0, 0, 5, 2));
  options->markUserSet();
  struct Case {
    Point offset;
    int answer;
  } cases[] = {{Point(0, 2), 0}, {Point(0, 4), 1}, {Point(0, 1), 1}, {Point(7, 0), 1},
               {Point(0, -2), 1}, {Point(0, 3), 0}};
  for (const Case& k : cases) EXPECT_EQ(layout->fitsLevelGrid(k.offset), k.answer) << k.offset.text();
}

TEST_F(ExtentTest, RoutingAndSelectionExtents) {
  SFu* a = unitOf(top);
  SFu* b = unitOf(top);
  SFu* c = unitOf(top);
  Net* n = top->getOrCreateNet(String("N"));
  n->setSourcePin(a, 0);
  n->addSinkPin(b, SFu::CLK);
  n->addSinkPin(c, SFu::X1);
  LayoutBlock* sub = addBlock("SUB");
  SFu* inner = unitOf(sub);
  top->getOrCreateInstance(String("SUB"), String("U"));
  Layout* subLayout = sub->defaultLayout();
  ASSERT_TRUE(subLayout->placeObject(inner, PfuCoord(Point(2, 1)), false));
  Layout* layout = top->defaultLayout();
  layout->linkSubLayouts();
  ASSERT_TRUE(layout->placeObject(a, PfuCoord(Point(2, 2)), false));
  ASSERT_TRUE(layout->placeObject(b, PfuCoord(Point(6, 5)), false));
  ASSERT_TRUE(layout->placeObject(c, PfuCoord(Point(2, 9)), false));
  InstanceRef* ref = layout->instanceIterator().first();
  ASSERT_TRUE(layout->placeInstance(ref, Point(20, 30), false));

  // The connection to b's clock is routed through (2,3) and (2,4).
  HighTile* tile = layout->topTile();
  PhOutput* source = layout->placedObjectOf(a)->outputAt(0);
  PhConn* m1 = tile->objectCreate(RouteMuxCoord(Point(2, 3), Level::LEVEL0, Direction::NORTH));
  PhConn* m2 = tile->objectCreate(RouteMuxCoord(Point(2, 4), Level::LEVEL0, Direction::NORTH));
  m1->inputAt(0)->attachDriver(source);
  m2->inputAt(0)->attachDriver(m1->outputAt(0));
  PhInput* clock = layout->placedObjectOf(b)->inputAt(SFu::CLK);
  clock->attachDriver(m2->outputAt(0));

  rebuildNetSinks(layout);
  ASSERT_EQ(layout->ensemble()->sinkCount(), 2);
  RouteSink* toClock = LayoutSinkIterator(layout).first();
  ASSERT_EQ(toClock->physicalSource(), source);
  ASSERT_EQ(toClock->physicalSink(), clock);

  // The clock input reaches up to the clock line of its 4-cell block.
  Box routing;
  EXPECT_TRUE(layout->routingExtent(routing));
  EXPECT_EQ(routing, Box(2, 2, 6, 9));
  Box clockOnly;
  layout->unplaceObject(c, false);
  EXPECT_TRUE(layout->routingExtent(clockOnly));
  EXPECT_EQ(clockOnly, Box(2, 2, 6, 8));
  ASSERT_TRUE(layout->placeObject(c, PfuCoord(Point(2, 9)), false));

  // With routes: the selected connection's path; then the selected instance's contents.
  layout->selectSink(toClock);
  ref->select();
  Box selection;
  EXPECT_TRUE(layout->selectionExtent(selection, true));
  EXPECT_EQ(selection, Box(2, 2, 22, 31));
  Box withoutRoutes;
  EXPECT_TRUE(layout->selectionExtent(withoutRoutes, false));
  EXPECT_EQ(withoutRoutes, Box(22, 31, 22, 31));
  EXPECT_FALSE(sawReport(49501));

  // A path that arrives from something other than a multiplexer is reported once.
  m1->inputAt(0)->detachDriver();
  m1->inputAt(0)->attachDriver(layout->placedObjectOf(c)->outputAt(0));
  Box broken;
  layout->selectionExtent(broken, true);
  EXPECT_TRUE(sawReport(49501));
}

TEST_F(ExtentTest, InstancePathFollowsTheCopies) {
  LayoutBlock* leaf = addBlock("LEAF");
  SFu* f = unitOf(leaf);
  LayoutBlock* mid = addBlock("MID");
  mid->getOrCreateInstance(String("LEAF"), String("U2"));
  SFu* own = unitOf(top);
  top->getOrCreateInstance(String("MID"), String("U1"));
  Layout* leafLayout = leaf->defaultLayout();
  Layout* midLayout = mid->defaultLayout();
  Layout* topLayout = top->defaultLayout();
  midLayout->linkSubLayouts();
  topLayout->linkSubLayouts();
  ASSERT_TRUE(leafLayout->placeObject(f, PfuCoord(Point(3, 2)), false));
  InstanceRef* r2 = midLayout->instanceIterator().first();
  InstanceRef* r1 = topLayout->instanceIterator().first();
  ASSERT_TRUE(midLayout->placeInstance(r2, Point(2, 1), false));
  ASSERT_TRUE(topLayout->placeInstance(r1, Point(8, 4), false));
  ASSERT_TRUE(topLayout->placeObject(own, PfuCoord(Point(0, 0)), false));
  ASSERT_EQ(prepareLayout(topLayout), 0);

  PtrList path;
  EXPECT_TRUE(topLayout->instancePathAt(PfuCoord(Point(13, 7)), path));
  ASSERT_EQ(path.count(), 2);
  EXPECT_EQ(path.firstItem(), r1);
  EXPECT_EQ(path.lastItem(), r2);
  PtrList none;
  EXPECT_TRUE(topLayout->instancePathAt(PfuCoord(Point(0, 0)), none));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_FALSE(topLayout->instancePathAt(PfuCoord(Point(1, 1)), none));
}

}  // namespace
}  // namespace tw
