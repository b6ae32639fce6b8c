#pragma once
// Support for the router tests: a 48 x 48 die, blocks with function units placed by cell,
// and nets made pin by pin.

#include "design/ensmngr.h"
#include "design/netobj.h"
#include "device/phfu.h"
#include "layouttest.h"
#include "router/laysinks.h"
#include "router/routeopt.h"

namespace tw::test {

class RouterTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
  }

  // A function unit of the block placed in the layout at the cell.
  static SFu* placedUnit(Block* block, Layout* layout, int x, int y) {
    SFu* unit = unitOf(block);
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }
  // A net of the block driven by the unit's output.
  static Net* netFrom(Block* block, const char* name, SObject* source) {
    Net* net = block->getOrCreateNet(String(name));
    net->setSourcePin(source, 0);
    return net;
  }
  // The layout's connections in cache order, collected afresh.
  static std::vector<RouteSink*> collect(Layout* layout) {
    rebuildNetSinks(layout);
    std::vector<RouteSink*> sinks;
    LayoutSinkIterator it(layout);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) sinks.push_back(s);
    return sinks;
  }
  static Point sitePoint(const PhConn* object) { return object->constCoord()->point(); }
};

// A router test on the default layout of a block "TOP".
class RoutedLayoutTest : public RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    top_ = addBlock("TOP");
    layout_ = top_->defaultLayout();
  }

  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
};

}  // namespace tw::test
