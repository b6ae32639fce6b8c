// The layout transfer: the offset, the placement of the function units, the Local routing
// rebuilt with turned directions, and what is left alone.

#include "design/constrnt.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "layouttest.h"
#include "router/routeopt.h"
#include "session/edtrans.h"

namespace tw {
namespace {

class TransferTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    block_ = addBlock("T");
    source_ = block_->defaultLayout();
  }
  SFu* placed(Layout* layout, int x, int y) {
    SFu* unit = unitOf(block_);
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }
  // The source's route box, kept as the user set it.
  void fixRouteBox(const Box& box) {
    RouteOptions* options = routeOptionsOf(source_);
    options->setRouteBox(box);
    options->markUserSet();
  }
  PhConn* mux(Layout* layout, const PhCoord& c) {
    return layout->topTile()->muxObjectCreate(c);
  }

  LayoutBlock* block_ = nullptr;
  Layout* source_ = nullptr;
};

TEST_F(TransferTest, UnturnedLayoutKeepsItsPositionsAndACompleteDestinationStays) {
  SFu* a = placed(source_, 2, 5);
  fixRouteBox(Box(0, 0, 30, 20));
  Layout* dest = block_->findOrCreateLayout(String("COPY"));
  EXPECT_EQ(transferLayout(dest, source_, Transform::NONE, false), Point(0, 0));
  PhObject* site = nullptr;
  ASSERT_TRUE(dest->findPlacement(a, site));
  EXPECT_EQ(site->constCoord()->point(), Point(2, 5));
  // Complete now: a second transfer changes nothing and still answers the offset.
  ASSERT_TRUE(source_->unplaceObject(a, false));
  ASSERT_TRUE(source_->placeObject(a, PfuCoord(Point(9, 9)), false));
  EXPECT_EQ(transferLayout(dest, source_, Transform::NONE, false), Point(0, 0));
  ASSERT_TRUE(dest->findPlacement(a, site));
  EXPECT_EQ(site->constCoord()->point(), Point(2, 5));
}

TEST_F(TransferTest, SourceWithoutRouteBoxTransfersNothing) {
  // Nothing placed: the source has no route box.
  unitOf(block_);
  Layout* dest = block_->findOrCreateLayout(String("COPY"));
  EXPECT_EQ(transferLayout(dest, source_, Transform::ROT90, false).x, kUndefinedCoord);
  EXPECT_EQ(dest->unplacedCount(), 1);
}

TEST_F(TransferTest, IobsAreLeftUnplacedWithOneWarning) {
  placed(source_, 2, 5);
  block_->createAutoNamedIob();
  block_->createAutoNamedIob();
  fixRouteBox(Box(0, 0, 30, 20));
  Layout* dest = block_->findOrCreateLayout(String("COPY"));
  transferLayout(dest, source_, Transform::REF90, false);
  EXPECT_EQ(reportTexts(kMsgTransformLeftIobsUnplaced).size(), 1u);
}

TEST_F(TransferTest, LocalHopIsRebuiltWithTheTurnedDirection) {
  SFu* a = placed(source_, 2, 5);
  SFu* b = placed(source_, 3, 5);
  Net* n = block_->getOrCreateNet(String("N"));
  n->setSourcePin(a, 0);
  n->addSinkPin(b, SFu::X2);
  // b's X2 from a through a Local wire driving east.
  PhConn* east = mux(source_, RouteMuxCoord(Point(2, 5), Level::LEVEL0, Direction::EAST));
  PhConn* input = mux(source_, PfuMuxCoord(Point(3, 5), 1));
  east->inputAt(0)->attachDriver(source_->placedObjectOf(a)->outputAt(0));
  input->inputAt(0)->attachDriver(east->outputAt(0));
  source_->placedObjectOf(b)->inputAt(SFu::X2)->attachDriver(input->outputAt(0));
  fixRouteBox(Box(0, 0, 30, 20));

  Layout* dest = block_->findOrCreateLayout(Transform(Transform::ROT180).constraintText());
  // The destination's connections deferred, so that the final route leaves the rebuilt
  // chain as the transfer made it.
  auto* defer = new FlagConstraint(block_, NamedType::BLOCK, ConstraintType::RTDEFER);
  defer->setLayout(dest);
  test::attachConstraint(*block_, defer);
  const Point o = transferLayout(dest, source_, Transform::ROT180, true);
  ASSERT_NE(o.x, kUndefinedCoord);
  const Point a2 = Point(-2, -5) + o;
  const Point b2 = Point(-3, -5) + o;
  PhConn* aSite = dest->placedObjectOf(a);
  PhConn* bSite = dest->placedObjectOf(b);
  ASSERT_EQ(aSite->constCoord()->point(), a2);
  ASSERT_EQ(bSite->constCoord()->point(), b2);
  PhConn* x2 = mux(dest, PfuMuxCoord(b2, 1));
  EXPECT_EQ(bSite->inputAt(SFu::X2)->driver(), x2->outputAt(0));
  // The walk steps back with x + 1 to a's cell; a 4-cell boundary there takes an output and
  // a near multiplexer.
  if (a2.x % 4 == 0) {
    PhConn* out = mux(dest, OutMuxCoord(a2, Direction::WEST));
    PhConn* near = mux(dest, NearMuxCoord(a2, Direction::WEST));
    EXPECT_EQ(x2->inputAt(0)->driver(), out->outputAt(0));
    EXPECT_EQ(out->inputAt(0)->driver(), near->outputAt(0));
    EXPECT_EQ(near->inputAt(0)->driver(), aSite->outputAt(0));
  } else {
    PhConn* west = mux(dest, RouteMuxCoord(a2, Level::LEVEL0, Direction::WEST));
    EXPECT_EQ(x2->inputAt(0)->driver(), west->outputAt(0));
    EXPECT_EQ(west->inputAt(0)->driver(), aSite->outputAt(0));
  }
}

}  // namespace
}  // namespace tw
