// The routing clean-up: routing into empty or wrongly fed sites, dangling chains, tagged
// inputs, the forced unroutes and the check of magic wires.

#include "design/sglobal.h"
#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "router/layclean.h"
#include "routertest.h"

namespace tw {
namespace {

class CleanUpTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    block_ = addBlock("C");
    layout_ = block_->defaultLayout();
  }
  HighTile* tile() { return layout_->topTile(); }
  PhConn* siteOf(SFu* unit) { return layout_->placedObjectOf(unit); }
  PhConn* inputMux(Point p, int pin) { return tile()->muxObjectCreate(PfuMuxCoord(p, pin)); }
  // The unit's pin fed from the driver through its input multiplexer.
  PhConn* feedThroughMux(SFu* unit, int pin, PhOutput* driver) {
    PhConn* site = siteOf(unit);
    PhConn* mux = inputMux(site->constCoord()->point(), pin);
    mux->inputAt(0)->attachDriver(driver);
    site->inputAt(pin)->attachDriver(mux->outputAt(0));
    return mux;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
};

TEST_F(CleanUpTest, RoutingIntoSitesIsKeptOnlyWhereItsNetExpectsIt) {
  SFu* a = placedUnit(block_, layout_, 2, 2);
  SFu* b = placedUnit(block_, layout_, 5, 5);
  SFu* c = placedUnit(block_, layout_, 8, 8);
  SFu* gone = placedUnit(block_, layout_, 9, 3);
  Net* n = netFrom(block_, "N", a);
  n->addSinkPin(b, SFu::X2);
  Net* m = netFrom(block_, "M", c);
  m->addSinkPin(gone, SFu::X3);
  // The units' own pins name the nets, as mapping leaves them.
  a->setOutputNet(0, n);
  b->setInputNet(SFu::X2, n);
  c->setOutputNet(0, m);
  gone->setInputNet(SFu::X3, m);
  PhOutput* aOut = siteOf(a)->outputAt(0);
  PhOutput* cOut = siteOf(c)->outputAt(0);
  // Right: N from a into b's X2. Wrong: c's net M into b's X3, which carries no M.
  PhConn* right = feedThroughMux(b, SFu::X2, aOut);
  PhConn* wrong = feedThroughMux(b, SFu::X3, cOut);
  // A clock line into b stays whatever b is.
  PhConn* clock = tile()->siteCreate(GlobalCoord(GlobalSignal::GLOBAL_CLK));
  siteOf(b)->inputAt(SFu::CLK)->attachDriver(clock->outputAt(0));
  // A cell that loses its unit loses its routing; an empty IOB keeps its own.
  PhConn* emptyCell = feedThroughMux(gone, SFu::X3, cOut);
  PhConn* goneSite = siteOf(gone);
  ASSERT_TRUE(layout_->unplaceObject(gone, false));
  PhConn* iob = tile()->siteCreate(IobCoord(Side::LEFT, 5));
  iob->inputAt(1)->attachDriver(aOut);
  // A multiplexer driving nothing, one tagged the same, and the chain behind the first.
  PhConn* lone = inputMux(Point(12, 12), 1);
  PhConn* behind = tile()->muxObjectCreate(RouteMuxCoord(Point(12, 11), Level::LEVEL0, Direction::NORTH));
  behind->inputAt(0)->attachDriver(aOut);
  lone->inputAt(0)->attachDriver(behind->outputAt(0));
  PhConn* tagged = inputMux(Point(13, 12), 2);
  tagged->inputAt(0)->attach(7, aOut);

  cleanUpLayoutRouting(layout_);

  EXPECT_EQ(siteOf(b)->inputAt(SFu::X2)->driver(), right->outputAt(0));
  EXPECT_EQ(right->inputAt(0)->driver(), aOut);
  EXPECT_FALSE(siteOf(b)->inputAt(SFu::X3)->isDriven());
  EXPECT_FALSE(wrong->inputAt(0)->isDriven());
  EXPECT_EQ(siteOf(b)->inputAt(SFu::CLK)->driver(), clock->outputAt(0));
  EXPECT_FALSE(goneSite->inputAt(SFu::X3)->isDriven());
  EXPECT_FALSE(emptyCell->inputAt(0)->isDriven());
  EXPECT_EQ(iob->inputAt(1)->driver(), aOut);
  EXPECT_FALSE(lone->inputAt(0)->isDriven());
  EXPECT_FALSE(behind->inputAt(0)->isDriven());
  EXPECT_EQ(tagged->inputAt(0)->driver(), aOut);
}

TEST_F(CleanUpTest, ForcedUnrouteOfAListKeepsWhatOtherConnectionsShare) {
  SFu* a = placedUnit(block_, layout_, 2, 2);
  SFu* b = placedUnit(block_, layout_, 5, 5);
  SFu* c = placedUnit(block_, layout_, 6, 5);
  Net* n = netFrom(block_, "N", a);
  n->addSinkPin(b, SFu::X2);
  n->addSinkPin(c, SFu::X3);
  PhOutput* aOut = siteOf(a)->outputAt(0);
  // Both pins share one route multiplexer behind their input multiplexers.
  PhConn* shared = tile()->muxObjectCreate(RouteMuxCoord(Point(5, 4), Level::LEVEL0, Direction::NORTH));
  shared->inputAt(0)->attachDriver(aOut);
  PhConn* x2 = feedThroughMux(b, SFu::X2, shared->outputAt(0));
  PhConn* x3 = feedThroughMux(c, SFu::X3, shared->outputAt(0));
  std::vector<RouteSink*> sinks = collect(layout_);
  ASSERT_EQ(sinks.size(), 2u);
  RouteSink* first = sinks[0]->physicalSink() == siteOf(b)->inputAt(SFu::X2) ? sinks[0] : sinks[1];
  PtrList one;
  one.append(first);
  EXPECT_FALSE(forceUnrouteSinkList(layout_, one));
  EXPECT_FALSE(siteOf(b)->inputAt(SFu::X2)->isDriven());
  EXPECT_FALSE(x2->inputAt(0)->isDriven());
  EXPECT_EQ(shared->inputAt(0)->driver(), aOut);
  EXPECT_TRUE(x3->inputAt(0)->isDriven());
  EXPECT_FALSE(shared->inputAt(0)->isMarked());
  // The whole layout: nothing is kept, and a list of every connection needs no protection.
  EXPECT_TRUE(forceUnrouteLayout(layout_));
  EXPECT_FALSE(shared->inputAt(0)->isDriven());
  EXPECT_FALSE(siteOf(c)->inputAt(SFu::X3)->isDriven());
  PtrList all;
  for (RouteSink* s : sinks) all.append(s);
  EXPECT_TRUE(forceUnrouteSinkList(layout_, all));
}

TEST_F(CleanUpTest, MagicWireIntoItsOwnCellIsReported) {
  SFu* a = placedUnit(block_, layout_, 2, 2);
  SFu* b = placedUnit(block_, layout_, 5, 5);
  netFrom(block_, "N", a)->addSinkPin(b, SFu::X2);
  collect(layout_);
  EXPECT_TRUE(checkMagicRouting(layout_));
  EXPECT_FALSE(sawReport(kMsgMagicRoutingProblem));
  PhConn* magic = tile()->muxObjectCreate(MagicMuxCoord(Point(5, 5)));
  magic->inputAt(0)->attachDriver(siteOf(a)->outputAt(0));
  feedThroughMux(b, SFu::X2, magic->outputAt(0));
  EXPECT_FALSE(checkMagicRouting(layout_));
  EXPECT_TRUE(sawReport(kMsgMagicRoutingProblem));
}

}  // namespace
}  // namespace tw
