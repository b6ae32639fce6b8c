// The editor's hit tests: the sites' hit areas and pin points, the first-hit scans and the
// per-cell index against them, and the layout's indexed selection membership.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../router/routertest.h"
#include "device/dpoint.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "draw/drawhit.h"
#include "draw/drawmgr.h"

namespace tw {
namespace {

using test::RoutedLayoutTest;

// A net from a unit at (2, 2) to X1 of a unit at (5, 5), and a unit of its own at (9, 1).
class HitTest : public RoutedLayoutTest {
protected:
  // The sinks are rebuilt last because the net needs both its source and its X1 sink pin before
  // its connection can be collected.
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    a = placedUnit(top_, layout_, 2, 2);
    b = placedUnit(top_, layout_, 5, 5);
    c = placedUnit(top_, layout_, 9, 1);
    net = netFrom(top_, "N", a);
    net->addSinkPin(b, SFu::X1);
    rebuildNetSinks(layout_);
  }

  // The drawing point of a cell. The tests add a site's local offsets to it to get the point they
  // probe.
  static Point cellPoint(int x, int y) { return cellToDrawing(Point(x, y)); }

  SFu *a = nullptr, *b = nullptr, *c = nullptr;
  Net* net = nullptr;
};

TEST_F(HitTest, SitesAreHitInsideTheirAreasOnly) {
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(a, site));
  // The area runs from 32 to 64 on both axes with its edges included: (32, 32) and (64, 64) hit,
  // while x = 31 or y = 65 is one unit outside.
  const Point at = cellPoint(2, 2);
  EXPECT_TRUE(site->hitTest(at + Point(32, 32)));
  EXPECT_TRUE(site->hitTest(at + Point(64, 64)));
  EXPECT_FALSE(site->hitTest(at + Point(31, 48)));
  EXPECT_FALSE(site->hitTest(at + Point(48, 65)));
  PhObject* hit = nullptr;
  EXPECT_TRUE(siteAt(layout_, at + Point(48, 48), hit));
  EXPECT_EQ(hit, site);
  // An empty cell's function unit is hit but maps nothing.
  layout_->topTile()->cellCreate(Point(7, 7))->fuCreate();
  // The return value tells whether something is mapped at the site, not whether a site was hit. A
  // caller that gets false may still find hit set, as here.
  EXPECT_FALSE(siteAt(layout_, cellPoint(7, 7) + Point(48, 48), hit));
  EXPECT_NE(hit, nullptr);
  // I/O blocks by their side; a global line never.
  const struct { Side side; Point inside, outside; } iobs[] = {
      {Side::BOTTOM, Point(2, 32), Point(1, 32)},   {Side::TOP, Point(94, 56), Point(94, 57)},
      {Side::LEFT, Point(62, 64), Point(63, 64)},   {Side::RIGHT, Point(26, 94), Point(25, 94)},
  };
  // Each pair of points differs by one unit across a single edge, so it fixes that edge exactly.
  // On the left side, for instance, x = 62 is inside and x = 63 is not.
  for (const auto& k : iobs) {
    PhObject* iob = layout_->topTile()->siteCreate(IobCoord(k.side, 4));
    Point base = iob->constCoord()->drawPoint();
    EXPECT_TRUE(iob->hitTest(base + k.inside)) << k.side.value();
    EXPECT_FALSE(iob->hitTest(base + k.outside)) << k.side.value();
  }
  PhObject* global = layout_->topTile()->siteCreate(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_CLK)));
  EXPECT_FALSE(global->hitTest(Point(0, 0)));
}

TEST_F(HitTest, APadIsHitBesideTheIobThatServesIt) {
  std::vector<std::string> lines = dieLines();
  setIobLine(lines, "B5", "IOB B5 B5 B6");
  setIobLine(lines, "B6", "IOB B6 B5 NONE");
  // The edited lines count only once the die is read again, so this comes before the pads' sites
  // are created and tested.
  readDie(lines);
  // Pad B6 is served by the I/O block at B5; no site names pad B5's place.
  PhObject* served = layout_->topTile()->siteCreate(PadCoord(Side::BOTTOM, 6));
  PhObject* orphan = layout_->topTile()->siteCreate(PadCoord(Side::BOTTOM, 5));
  const Point iob5 = IobCoord(Side::BOTTOM, 5).drawPoint();
  EXPECT_TRUE(served->hitTest(iob5 + Point(48, 10)));
  EXPECT_FALSE(served->hitTest(IobCoord(Side::BOTTOM, 6).drawPoint() + Point(48, 10)));
  // Samples the whole cell at 25 by 25 points, borders included, to show that the pad without a
  // serving block is hit nowhere in it.
  for (int x = 0; x <= 96; x += 4)
    for (int y = 0; y <= 96; y += 4) EXPECT_FALSE(orphan->hitTest(iob5 + Point(x, y)));
}

TEST_F(HitTest, PinPointsOfFunctionUnitsIobsAndGlobalLines) {
  PhObject* fu = nullptr;
  ASSERT_TRUE(layout_->findPlacement(a, fu));
  // Pin points are local to the site: the unit stands at cell (2, 2), yet its output is at (60,
  // 48) with no cell offset added.
  EXPECT_EQ(fu->outputPinPoint(fu->outputAt(0)), Point(60, 48));
  EXPECT_EQ(fu->inputPinPoint(fu->inputAt(SFu::CLK)), Point(54, 46));
  EXPECT_EQ(fu->inputPinPoint(fu->inputAt(SFu::X3)), Point(36, 60));
  PhObject* iob = layout_->topTile()->siteCreate(IobCoord(Side::LEFT, 3));
  EXPECT_EQ(iob->inputPinPoint(iob->inputAt(PhIob::DTOPADA)), Point(58, 28));
  EXPECT_EQ(iob->outputPinPoint(iob->outputAt(PhIob::ENTOPADB)), Point(56, 60));
  PhObject* global = layout_->topTile()->siteCreate(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_G1)));
  EXPECT_EQ(global->outputPinPoint(global->outputAt(0)), Point(0, 0));
  // A pad draws no pins.
  PhObject* pad = layout_->topTile()->siteCreate(PadCoord(Side::LEFT, 3));
  // Asking a pad for a pin point ends in ProgramEnded, whereas the global line above answers (0,
  // 0).
  EXPECT_THROW(pad->outputPinPoint(pad->outputAt(0)), test::ProgramEnded);
}

TEST_F(HitTest, ASourcePinIsHitFromTwoUnitsAwayNotThree) {
  const Point pin = cellPoint(2, 2) + fuOutputPin;
  DrawManager dm(layout_);
  // The tolerance applies to each axis separately, so the hit area is a square: (-2, 2) still hits
  // although it lies about 2.8 units away.
  for (Point off : {Point(2, 0), Point(-2, 2), Point(0, -2)}) {
    Net* found = nullptr;
    EXPECT_TRUE(netAt(layout_, pin + off, found));
    EXPECT_EQ(found, net);
    EXPECT_TRUE(dm.netAt(pin + off, found));
    EXPECT_EQ(found, net);
  }
  for (Point off : {Point(3, 0), Point(0, -3), Point(3, 3)}) {
    Net* found = nullptr;
    EXPECT_FALSE(netAt(layout_, pin + off, found));
    EXPECT_FALSE(dm.netAt(pin + off, found));
  }
  RouteSink* sink = nullptr;
  const Point x1 = cellPoint(5, 5) + fuInputPin[SFu::X1];
  EXPECT_TRUE(dm.connectionAt(x1 + Point(-2, 2), sink));
  EXPECT_EQ(sink->net(), net);
  EXPECT_FALSE(dm.connectionAt(x1 + Point(-3, 0), sink));
  EXPECT_EQ(dm.lastSinkOfNet(net), sink == nullptr ? dm.lastSinkOfNet(net) : sink);
}

// The index answers as the scans do at every point around the pins and sites, and follows
// a move of the source.
TEST_F(HitTest, TheIndexAnswersAsThePlainScans) {
  // With these pins each of the three units is both a source and a sink, so the comparison meets
  // pins of two different nets on the same unit.
  Net* second = netFrom(top_, "M", c);
  second->addSinkPin(b, SFu::X2);
  second->addSinkPin(a, SFu::X1);
  net->addSinkPin(c, SFu::CLK);
  rebuildNetSinks(layout_);
  // The same manager serves both comparisons. An index it kept from before the move would
  // therefore show up as a difference in the second one.
  DrawManager dm(layout_);
  // A failing ASSERT leaves only this lambda, so the test body still goes on to the move.
  auto compareAround = [&](const char* when) {
    // A pin's hit square spans offsets -2 to 2, five units, so a step of 5 puts exactly one sample
    // per axis in it and no pin in the range is stepped over.
    for (int x = cellToDrawing(1); x < cellToDrawing(11); x += 5) {
      for (int y = cellToDrawing(0); y < cellToDrawing(7); y += 5) {
        Point p(x, y);
        Net *plainNet = nullptr, *fastNet = nullptr;
        RouteSink *plainSink = nullptr, *fastSink = nullptr;
        PhObject *plainSite = nullptr, *fastSite = nullptr;
        ASSERT_EQ(netAt(layout_, p, plainNet), dm.netAt(p, fastNet)) << when << " " << x << "," << y;
        // Compared on misses too, so both lookups must leave the same pointer behind when they
        // return false.
        ASSERT_EQ(plainNet, fastNet);
        ASSERT_EQ(connectionAt(layout_, p, plainSink), dm.connectionAt(p, fastSink)) << when;
        ASSERT_EQ(plainSink, fastSink);
        ASSERT_EQ(hitSiteAtByScan(layout_->topTile(), p, plainSite),
                  hitSiteAt(layout_->topTile(), p, fastSite));
        ASSERT_EQ(plainSite, fastSite);
      }
    }
  };
  compareAround("first");
  ASSERT_TRUE(layout_->unplaceObject(c, false));
  ASSERT_TRUE(layout_->placeObject(c, PfuCoord(Point(3, 4)), false));
  compareAround("after a move");
  // Agreement alone would not show that the move was seen, so the source pin is also looked up at
  // its new cell.
  Net* found = nullptr;
  EXPECT_TRUE(dm.netAt(cellPoint(3, 4) + fuOutputPin, found));
  EXPECT_EQ(found, second);
}

// Membership comes from an index; the list keeps the order of selection.
TEST_F(HitTest, SelectionMembershipMatchesTheSelectionList) {
  std::vector<SFu*> units;
  for (int i = 0; i < 40; ++i) units.push_back(unitOf(top_));
  // The fixed seed gives the same sequence of steps on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<SObject*> order;
  for (int step = 0; step < 400; ++step) {
    SFu* unit = units[random() % units.size()];
    bool listed = std::find(order.begin(), order.end(), unit) != order.end();
    if (random() % 2 == 0) {
      // Selecting a unit again keeps its place: A, B, A gives A, B. Only a deselect in between
      // moves it to the end, giving B, A.
      layout_->select(unit);
      if (!listed) order.push_back(unit);
    } else {
      // Half the steps deselect whether or not the unit is selected, so removing one that is not
      // in the list must change nothing.
      layout_->deselect(unit);
      order.erase(std::remove(order.begin(), order.end(), unit), order.end());
    }
    // All 40 units are asked after each step, which also catches a change that disturbs the
    // membership of another unit.
    for (SFu* u : units)
      ASSERT_EQ(layout_->isSelected(u), std::find(order.begin(), order.end(), u) != order.end());
  }
  // Comparing the whole sequence checks the order and also that no unit is listed twice.
  std::vector<SObject*> listedNow;
  TypedListIterator<SObject> it = selectedItemsOf(layout_);
  for (SObject* o = it.first(); o != nullptr; o = it.next()) listedNow.push_back(o);
  EXPECT_EQ(listedNow, order);
}

}  // namespace
}  // namespace tw
