// Net terminal positions: the placed end of a net nearest a corner of the placer's region,
// or the centroid of the placed ends, through placed instances.

#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phpad.h"
#include "device/phterm.h"
#include "layouttest.h"

namespace tw {
namespace {

class TerminalTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
  }

  // A net of a new block driven by a function unit at `from` (none: by a port) with
  // function-unit sinks at the points, in order; every unit is placed in the block's layout.
  Net* netOf(const char* name, const Point* from, std::vector<Point> sinks, Layout*& layout) {
    LayoutBlock* top = addBlock(name);
    Net* net = top->newAutoNet();
    std::vector<std::pair<SFu*, Point>> units;
    if (from != nullptr) {
      SFu* source = unitOf(top);
      net->setSourcePin(source, 0);
      units.emplace_back(source, *from);
    } else {
      top->getOrCreatePort(Port::kIn, String("P") + net->name(), net);
    }
    for (const Point& p : sinks) {
      SFu* sink = unitOf(top);
      net->addSinkPin(sink, 0);
      units.emplace_back(sink, p);
    }
    layout = top->defaultLayout();
    for (auto& [unit, p] : units) EXPECT_TRUE(layout->placeObject(unit, PfuCoord(p), false));
    return net;
  }

  PlacementRegion region{10, 10};
};

TEST_F(TerminalTest, NearestToACornerOrTheCentroid) {
  struct Case {
    const char* what;
    bool hasSource;
    Point source;
    std::vector<Point> sinks;
    Point answer;
    Box box;
  } cases[] = {
      {"only the source", true, Point(3, 4), {}, Point(3, 4), Box(3, 4, 3, 4)},
      // The sink on the left edge is nearer a corner than the source: it takes that side.
      {"edge sink", true, Point(3, 4), {Point(0, 5)}, Point(0, 5), Box(0, 4, 3, 5)},
      // The source is nearer a corner: it keeps every side, and the centroid is the answer.
      {"source nearer", true, Point(1, 1), {Point(0, 5)}, Point(1, 3), Box(0, 1, 1, 5)},
      {"opposite corners", false, Point(), {Point(2, 2), Point(7, 7)}, Point(5, 5),
       Box(2, 2, 7, 7)},
      // Equal distance from the bottom: the one nearer a corner wins that side.
      {"nearer corner", false, Point(), {Point(5, 0), Point(2, 0)}, Point(2, 0), Box(2, 0, 5, 0)},
      // A tie of that too: the earlier stays.
      {"tie", false, Point(), {Point(1, 0), Point(8, 0), Point(4, 9)}, Point(1, 0),
       Box(1, 0, 8, 9)},
  };
  for (const Case& k : cases) {
    Layout* layout = nullptr;
    Net* net = netOf(k.what, k.hasSource ? &k.source : nullptr, k.sinks, layout);
    Point answer;
    Box box;
    region.terminalBoxAndCentroid(answer, layout, net, box);
    EXPECT_EQ(answer, k.answer) << k.what;
    EXPECT_EQ(box, k.box) << k.what;
  }
}

// Pads, global lines and the block's ports count for nothing; a placed instance counts at
// its position plus the answer inside it, an unplaced one not at all.
TEST_F(TerminalTest, OnlyCellsIobsAndPlacedInstancesCount) {
  LayoutBlock* sub = addBlock("SUB");
  LayoutBlock* top = addBlock("TOP");
  Net* inner = sub->getOrCreateNet(String("N"));
  Port* port = sub->getOrCreatePort(Port::kIn, String("A"), inner);
  SFu* deep = unitOf(sub);
  inner->addSinkPin(deep, 0);
  Instance* u = top->getOrCreateInstance(String("SUB"), String("U"));
  Net* net = top->getOrCreateNet(String("X"));
  SPad* pad = top->createAutoNamedPad();
  net->setSourcePin(pad, 0);
  u->findOrCreateConnection(String("A"), net)->setPort(port);
  GlobalBlock* line = top->findOrCreateGlobalBlock(String("ONE"), GlobalSignal::GLOBAL_ONE);
  net->addSinkPin(line, 0);
  top->getOrCreatePort(Port::kOut, String("Y"), net);

  Layout* subLayout = sub->defaultLayout();
  ASSERT_TRUE(subLayout->placeObject(deep, PfuCoord(Point(1, 2)), false));
  Layout* layout = top->defaultLayout();
  layout->linkSubLayouts();
  ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::LEFT, 4), false));

  Point answer;
  Box box;
  region.terminalBoxAndCentroid(answer, layout, net, box);
  EXPECT_TRUE(answer.isUndefined());
  EXPECT_TRUE(box.isEmpty());

  ASSERT_TRUE(layout->placeInstance(layout->instanceRefOf(u), Point(10, 20), false));
  region.terminalBoxAndCentroid(answer, layout, net, box);
  EXPECT_EQ(answer, Point(11, 22));
  EXPECT_EQ(box, Box(11, 22, 11, 22));

  int distances[4];
  EXPECT_EQ(region.cornerDistance(Point(2, 8), distances), 3);
  EXPECT_EQ(std::vector<int>(distances, distances + 4), (std::vector<int>{8, 1, 2, 7}));
}

}  // namespace
}  // namespace tw
