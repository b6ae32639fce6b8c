// The transmission rules of the multiplexers: boxes and levels, the clock columns, the cell
// inputs, magic wires over a RECONFIG cell, and joining the net's own route.

#include "design/constrnt.h"
#include "design/contype.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "device/magicmux.h"
#include "device/phconn.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "router/edprop.h"
#include "router/laysinks.h"
#include "router/transmit.h"
#include "routertest.h"

namespace tw {
namespace {

class TransmitTest : public test::RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    source_ = placedUnit(top_, layout_, 40, 40);
    net_ = netFrom(top_, "N", source_);
    options_ = routeOptionsOf(layout_);
    out_ = layout_->placedObjectOf(source_)->outputAt(0);
    sinkUnit_ = placedUnit(top_, layout_, 44, 44);
    target_ = layout_->placedObjectOf(sinkUnit_)->inputAt(SFu::X1);
  }

  // The unit's input pin on the net, both ways.
  static void join(Net* net, SFu* unit, int pin) {
    net->addSinkPin(unit, pin);
    unit->setInputNet(pin, net);
  }
  PhConn* at(const PhCoord& coord) { return layout_->topTile()->objectCreate(coord); }
  bool expands(PhConn* mux, Net* net = nullptr) {
    bool expand = false;
    EXPECT_EQ(mux->transmit(out_, target_, net != nullptr ? net : net_, expand), kRouteFailed);
    return expand;
  }
  void setBoxes(const Box& box) {
    options_->setRouteBox(box);
    options_->setConnectionBox(box.x1, box.y1, box.x2, box.y2, false);
  }

  SFu* source_ = nullptr;
  SFu* sinkUnit_ = nullptr;
  Net* net_ = nullptr;
  RouteOptions* options_ = nullptr;
  PhOutput* out_ = nullptr;
  PhInput* target_ = nullptr;
};

TEST_F(TransmitTest, BoxesAndLevelsDecideThePlainMultiplexers) {
  setBoxes(Box(0, 10, 47, 47));
  for (int l = 0; l < 4; ++l) {
    options_->setAllowsX(Level(l), true);
    options_->setAllowsY(Level(l), true);
  }
  options_->setAllowsX(Level::LEVEL2, false);
  struct Case {
    Point p;
    Level level;
    Direction d;
    bool expands;
  } cases[] = {
      {Point(5, 9), Level::LEVEL0, Direction::NORTH, true},    // moved up onto the edge
      {Point(5, 8), Level::LEVEL0, Direction::NORTH, false},
      {Point(5, 9), Level::LEVEL0, Direction::SOUTH, false},
      {Point(7, 20), Level::LEVEL1, Direction::EAST, true},
      {Point(15, 16), Level::LEVEL2, Direction::EAST, false},   // Length 16 forbidden in X
      {Point(0, 15), Level::LEVEL2, Direction::NORTH, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expands(at(RouteMuxCoord(c.p, c.level, c.d))), c.expands)
        << c.p.text().c_str() << " " << c.d.nameText();
}

TEST_F(TransmitTest, CellInputMultiplexersGuardInputsOfOtherNets) {
  setBoxes(Box(0, 0, 47, 47));
  SFu* cell = placedUnit(top_, layout_, 8, 8);
  Net* other = netFrom(top_, "OTHER", placedUnit(top_, layout_, 1, 1));
  join(other, cell, SFu::X3);
  EXPECT_TRUE(expands(at(PfuMuxCoord(Point(8, 8), 0))));   // X1 is free
  EXPECT_TRUE(expands(at(PfuMuxCoord(Point(8, 8), 1))));   // X2 unused
  EXPECT_FALSE(expands(at(PfuMuxCoord(Point(8, 8), 2))));  // X3 carries OTHER
  // The cell's own input as the target is always entered.
  target_ = layout_->placedObjectOf(cell)->inputAt(SFu::X3);
  EXPECT_TRUE(expands(at(PfuMuxCoord(Point(8, 8), 2))));
}

TEST_F(TransmitTest, MagicWiresNeedTheirOptionAndStayOffReconfiguredCells) {
  setBoxes(Box(0, 0, 47, 47));
  options_->setAllowsMagic(true);
  options_->setAllowsX(Level::LEVEL1, true);
  options_->setAllowsY(Level::LEVEL1, true);
  SFu* cell = placedUnit(top_, layout_, 9, 9);
  EXPECT_TRUE(expands(at(MagicMuxCoord(Point(9, 9)))));
  // A RECONFIG gate of the cell's unit keeps magic wires off the cell.
  Primitive* gate = test::addPrimitives(*top_, "(PRIM AND G (I0 A) (I1 B) (O C))");
  cell->addMember(gate);
  test::attachConstraint(*top_, new FlagConstraint(gate, NamedType(NamedType::PRIM),
                                                    ConstraintType(ConstraintType::RECONFIG)));
  EXPECT_FALSE(expands(at(MagicMuxCoord(Point(9, 9)))));
  options_->setAllowsMagic(false);
  EXPECT_FALSE(expands(at(MagicMuxCoord(Point(10, 10)))));
}

// A clock column that feeds a cell of another net is never used; with a cell of the
// connection's own net in it too, the contention is reported with the other net's rows.
TEST_F(TransmitTest, ClockColumnOfAnotherNetIsRefused) {
  setBoxes(Box(0, 0, 47, 47));
  PhConn* clock = at(RouteMuxCoord(Point(6, 3), Level::LEVEL1, Direction::N_CLOCK));
  std::vector<PhInput*> loads;
  auto it = clock->outputAt(0)->destinationIterator();
  for (PhInput* in = it.first(); in != nullptr; in = it.next())
    if (in->owner()->isOnPfu()) loads.push_back(in);
  ASSERT_GE(loads.size(), 3u);
  EXPECT_TRUE(expands(clock));
  Net* other = netFrom(top_, "OTHER", placedUnit(top_, layout_, 1, 1));
  auto placeLoad = [&](PhInput* in, Net* net) {
    Point p = sitePoint(in->owner());
    join(net, placedUnit(top_, layout_, p.x, p.y), SFu::CLK);
    return p;
  };
  Point a = placeLoad(loads[0], other);
  EXPECT_FALSE(expands(clock));
  EXPECT_FALSE(sawReport(kMsgContentiousRouting));
  Point b = placeLoad(loads[1], other);
  Point own = placeLoad(loads[2], net_);
  EXPECT_FALSE(expands(clock));
  std::vector<std::string> texts = reportTexts(kMsgContentiousRouting);
  ASSERT_EQ(texts.size(), 1u);
  std::string range = "column " + std::to_string(own.x) + " from y = " +
                      std::to_string(std::min(a.y, b.y)) + " to y = " +
                      std::to_string(std::max(a.y, b.y));
  EXPECT_NE(texts[0].find("Clock"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find(range), std::string::npos) << texts[0];
  // Inside a routing action's scope the column's loads are looked at once and kept: the
  // answer and the report stay those of the plain rule, at every offer.
  {
    RouteEndsScope scope(layout_);
    EXPECT_FALSE(expands(clock));
    EXPECT_FALSE(expands(clock));
  }
  std::vector<std::string> again = reportTexts(kMsgContentiousRouting);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2], texts[0]);
}

// The search meets a multiplexer whose output drives the rest of the net's own route: the
// route is joined and committed back to the source.
TEST_F(TransmitTest, OwnNetsRouteIsJoined) {
  PhInput* sinkPin = target_;
  join(net_, sinkUnit_, SFu::X1);
  PhOutput* source = out_;
  RiseFallPair record;
  ASSERT_EQ(routeConnection(kModeRoute, net_, source, sinkPin, record), kRouteDone);
  // The chain from the sink back to the input the source drives.
  std::vector<PhInput*> chain;
  for (PhInput* in = sinkPin; in->driver() != source;) {
    chain.push_back(in);
    ASSERT_TRUE(in->driver()->owner()->throughInput(in, in->driver()));
  }
  ASSERT_GE(chain.size(), 3u);
  PhInput* cut = chain.back();
  PhMux* mux = static_cast<PhMux*>(cut->owner());
  cut->detachDriver();
  // A free destination of the chain's next multiplexer is the new target.
  PhConn* next = chain[chain.size() - 2]->owner();
  PhInput* free = nullptr;
  auto it = next->outputAt(0)->destinationIterator();
  for (PhInput* in = it.first(); in != nullptr && free == nullptr; in = it.next())
    if (!in->isDriven() && in != chain[chain.size() - 3]) free = in;
  ASSERT_NE(free, nullptr);

  routeQueue().reset(source);
  bool expand = false;
  EXPECT_EQ(joinExistingRoute(mux, source, free, net_, expand), kRouteDone);
  EXPECT_TRUE(expand);
  EXPECT_EQ(free->driver(), next->outputAt(0));
  EXPECT_EQ(cut->driver(), source);
  PhInput* last = nullptr;
  EXPECT_EQ(traceToSource(sinkPin, source, last), kRouteDone);
}

}  // namespace
}  // namespace tw
