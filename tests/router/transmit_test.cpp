// The transmission rules of the multiplexers: boxes and levels, the clock columns, the cell
// inputs, magic wires over a RECONFIG cell, and joining the net's own route.

#include "design/constrnt.h"
#include "design/contype.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/magicmux.h"
#include "device/phconn.h"
#include "device/phfumux.h"
#include "device/phiob.h"
#include "device/die.h"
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
  static void join(Net* net, SObject* unit, int pin) {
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

// The net a cell's unit uses at an X input is noted once per routing action: the next
// action sees a unit placed after the first one.
TEST_F(TransmitTest, CellInputNetIsNotedPerRoutingAction) {
  setBoxes(Box(0, 0, 47, 47));
  PhConn* x3 = at(PfuMuxCoord(Point(8, 8), 2));
  auto offeredInAnAction = [&] {
    RouteEndsScope action(layout_);
    TransmitScope search(layout_);
    bool first = expands(x3);
    EXPECT_EQ(expands(x3), first);
    return first;
  };
  EXPECT_TRUE(offeredInAnAction());   // the cell is free
  Net* other = netFrom(top_, "OTHER", placedUnit(top_, layout_, 1, 1));
  join(other, placedUnit(top_, layout_, 8, 8), SFu::X3);
  EXPECT_FALSE(offeredInAnAction());
  EXPECT_FALSE(expands(x3));   // outside an action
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
  for (PhInput* in : clock->outputAt(0)->destinations())
    if (in->owner()->isOnPfu()) loads.push_back(in);
  ASSERT_GE(loads.size(), 3u);
  EXPECT_TRUE(expands(clock));
  // Kept inside a routing action's scope, for that scope only (below, the loads differ).
  {
    RouteEndsScope scope(layout_);
    EXPECT_TRUE(expands(clock));
  }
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
  for (PhInput* in : next->outputAt(0)->destinations())
    if (free == nullptr && !in->isDriven() && in != chain[chain.size() - 3]) free = in;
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

// The bounds worked out once per search answer as the box test and the level switches do,
// for every point around the boxes and each compass direction: boxes that overlap, nest,
// touch, lie one cell apart, have their low edges one apart, and either box off.
TEST_F(TransmitTest, OfferBoundsAnswerAsTheBoxTest) {
  RouteOptions options(layout_);
  for (int l = 0; l < 4; ++l) {
    options.setAllowsX(Level(l), l % 2 == 0);
    options.setAllowsY(Level(l), l != 3);
  }
  struct Case {
    Box user;
    Box conn;
  };
  Box off;
  const Case cases[] = {
      {Box(2, 2, 9, 9), Box(4, 5, 12, 14)},   // overlapping
      {Box(0, 0, 15, 15), Box(4, 4, 7, 7)},   // nested
      {Box(2, 2, 5, 5), Box(6, 2, 9, 5)},     // side by side: no overlap
      {Box(2, 2, 5, 5), Box(5, 5, 9, 9)},     // one corner cell shared
      {Box(2, 2, 5, 5), Box(7, 2, 9, 5)},     // one cell apart
      {Box(3, 3, 8, 8), Box(4, 4, 8, 8)},     // low edges one apart
      {Box(3, 3, 8, 8), Box(3, 3, 8, 8)},     // the same box
      {off, Box(3, 3, 8, 8)},
      {Box(3, 3, 8, 8), off},
  };
  int passed = 0;
  for (const Case& c : cases) {
    options.setRouteBox(c.user);
    options.setConnectionBox(c.conn.x1, c.conn.y1, c.conn.x2, c.conn.y2, c.conn.empty);
    const OfferBounds bounds(options);
    for (int d = Direction::NORTH; d <= Direction::WEST; ++d) {
      for (int l = 0; l < 4; ++l)
        EXPECT_EQ(bounds.allows(Direction(d), Level(l)),
                  allowsOnAxis(options, Direction(d), Level(l)));
      for (int x = -1; x <= 17; ++x)
        for (int y = -1; y <= 17; ++y) {
          const MuxFacts facts{Direction(d), Level::LEVEL0, Point(x, y), false, false};
          const bool plain = insideBoxes(options, boxTestPoint(facts, options));
          ASSERT_EQ(bounds.passes(Direction(d), Point(x, y)), plain)
              << "direction " << d << " at " << x << "," << y << " case " << (&c - cases);
          passed += plain;
        }
    }
  }
  EXPECT_GT(passed, 0);
}

// A multiplexer's input keeps the multiplexer's output for the search: the offer then reads
// the output's loads, so a load attached later still sends the offer to the owner's rule;
// deleting the output clears what the input keeps, and the next expansion finds the new one.
TEST_F(TransmitTest, AnInputKeepsItsMultiplexersOutputUntilTheOutputGoes) {
  setBoxes(Box(0, 0, 47, 47));
  for (int l = 0; l < 4; ++l) {
    options_->setAllowsX(Level(l), true);
    options_->setAllowsY(Level(l), true);
  }
  const OfferBounds bounds(*options_);
  PhConn* mux = at(RouteMuxCoord(Point(20, 20), Level::LEVEL0, Direction::NORTH));
  PhInput* in = mux->inputAt(0);
  auto offer = [&](bool fast) {
    PhInput::nextSearchStamp();
    bool expand = false;
    int status = fast ? offerInput(in, out_, target_, net_, bounds, expand)
                      : in->transmit(out_, target_, net_, expand);
    return std::pair(status, expand);
  };
  EXPECT_EQ(offer(true), offer(false));
  EXPECT_TRUE(offer(true).second);
  PhOutput* fed = knownMuxOutput(in);
  ASSERT_EQ(fed, mux->outputAt(0));
  EXPECT_EQ(in->searchOutput(), fed);
  // A load on the output: the multiplexer now carries another route.
  PhInput* load = at(RouteMuxCoord(Point(20, 21), Level::LEVEL0, Direction::NORTH))->inputAt(0);
  load->attachDriver(fed);
  EXPECT_EQ(offer(true), offer(false));
  load->detach();
  // The input is driven, so releasing the multiplexer deletes only its output.
  in->attachDriver(out_);
  mux->release(0);
  EXPECT_EQ(in->searchOutput(), nullptr);
  in->detach();
  PhOutput* again = knownMuxOutput(in);
  EXPECT_EQ(again, mux->outputAt(0));
  EXPECT_EQ(in->searchOutput(), again);
}

// At the chip edge each multiplexer facing an I/O block keeps off the one input it feeds
// when that input carries another net: the Local wire the data DTOPADA (the near
// multiplexer's own look back), the Length 4 wire the enable ENTOPADA, the Length 16 wire
// DFORPADB. An input of another net that a multiplexer does not feed leaves it free.
TEST_F(TransmitTest, AtTheChipEdgeEachMultiplexerKeepsOffOnlyTheInputItFeeds) {
  const int last = Die::cellsPerSide() - 1;
  for (int l = 0; l < 4; ++l) {
    options_->setAllowsX(Level(l), true);
    options_->setAllowsY(Level(l), true);
  }
  setBoxes(Box(0, 0, last, last));
  Net* other = netFrom(top_, "OTHER", placedUnit(top_, layout_, 1, 1));
  struct Case {
    int position;
    int otherInput;
    bool local, length4, length16;   // whether each expands
  } cases[] = {
      {11, PhIob::ENTOPADA, true, false, true},
      {19, PhIob::DTOPADA, false, true, true},
      {27, PhIob::DFORPADB, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.otherInput);
    SIob* iob = top_->createAutoNamedIob();
    ASSERT_TRUE(layout_->placeObject(iob, IobCoord(Side::LEFT, c.position), false));
    join(other, iob, c.otherInput);
    const Point edge(0, c.position);
    EXPECT_EQ(expands(at(NearMuxCoord(edge, Direction::WEST))), c.local);
    EXPECT_EQ(expands(at(RouteMuxCoord(edge, Level::LEVEL1, Direction::WEST))), c.length4);
    EXPECT_EQ(expands(at(RouteMuxCoord(edge, Level::LEVEL2, Direction::WEST))), c.length16);
  }
}

// The search's offer decides the common kinds from what the input keeps of its owner: every
// answer (status, expansion, mark) is the owner's rule's, at the first offer (which learns
// the kind) and at later ones, from two drivers, inside and outside the boxes, at the chip
// edge before an I/O block of another net, with a far or near multiplexer's partner free
// and driven, with an output that already drives, and with cell-input multiplexers
// connected to their pins.
TEST_F(TransmitTest, TheSearchsOfferAnswersAsTheOwnersRule) {
  for (int l = 0; l < 4; ++l) {
    options_->setAllowsX(Level(l), l != 2);
    options_->setAllowsY(Level(l), true);
  }
  // Inside a routing action, where the rules note what they find of the cells.
  RouteEndsScope action(layout_);
  TransmitScope search(layout_);
  const int last = Die::cellsPerSide() - 1;
  // An I/O block at the left edge takes another net at its inputs 0 and 1: the Local wire
  // into it is refused, and the near multiplexer there looks back from its input 1.
  SIob* iob = top_->createAutoNamedIob();
  ASSERT_TRUE(layout_->placeObject(iob, IobCoord(Side::LEFT, 7), false));
  Net* other = netFrom(top_, "OTHER", placedUnit(top_, layout_, 1, 1));
  join(other, iob, 0);
  join(other, iob, 1);
  SFu* cell = placedUnit(top_, layout_, 12, 12);
  PhOutput* wire = at(RouteMuxCoord(Point(14, 8), Level::LEVEL0, Direction::EAST))->outputAt(0);
  auto withDrivenPartner = [&](const Point& p, PhOutput* driver, bool far) {
    PhConn* mux = far ? at(FarMuxCoord(p, Direction::EAST)) : at(NearMuxCoord(p, Direction::EAST));
    PhConn* partner = far ? at(NearMuxCoord(p, Direction::EAST)) : at(FarMuxCoord(p, Direction::EAST));
    partner->inputAt(0)->attachDriver(driver);
    return mux->inputAt(0);
  };
  PhConn* drivingMux = at(RouteMuxCoord(Point(6, 6), Level::LEVEL0, Direction::NORTH));
  layout_->placedObjectOf(cell)->inputAt(SFu::X2)->attachDriver(drivingMux->outputAt(0));
  // A cell that takes another net at X3, and one whose unit is reconfigured.
  join(other, placedUnit(top_, layout_, 20, 20), SFu::X3);
  SFu* reconfigured = placedUnit(top_, layout_, 22, 22);
  Primitive* gate = test::addPrimitives(*top_, "(PRIM AND G (I0 A) (I1 B) (O C))");
  reconfigured->addMember(gate);
  test::attachConstraint(*top_, new FlagConstraint(gate, NamedType(NamedType::PRIM),
                                                    ConstraintType(ConstraintType::RECONFIG)));
  // Cell-input multiplexers connected to their pins ahead of the route: another net's X2,
  // the connection's own X2, and another net's X3 whose multiplexer also drives the magic
  // multiplexer.
  auto preconnected = [&](Net* on, const Point& p, int pin) {
    SFu* unit = placedUnit(top_, layout_, p.x, p.y);
    join(on, unit, pin);
    PhConn* mux = at(PfuMuxCoord(p, pin));
    layout_->placedObjectOf(unit)->inputAt(pin)->attachDriver(mux->outputAt(0));
    return mux;
  };
  PhConn* otherX2 = preconnected(other, Point(24, 20), SFu::X2);
  PhConn* ownX2 = preconnected(net_, Point(26, 20), SFu::X2);
  PhConn* otherX3 = preconnected(other, Point(28, 20), SFu::X3);
  at(MagicMuxCoord(Point(28, 20)))->inputAt(0)->attachDriver(otherX3->outputAt(0));
  std::vector<PhInput*> inputs = {
      otherX2->inputAt(0),
      ownX2->inputAt(0),
      otherX3->inputAt(0),
      at(RouteMuxCoord(Point(5, 9), Level::LEVEL0, Direction::NORTH))->inputAt(0),
      at(RouteMuxCoord(Point(5, 1), Level::LEVEL0, Direction::NORTH))->inputAt(0),
      at(RouteMuxCoord(Point(5, 0), Level::LEVEL0, Direction::NORTH))->inputAt(0),
      at(RouteMuxCoord(Point(31, 9), Level::LEVEL0, Direction::WEST))->inputAt(0),
      at(RouteMuxCoord(Point(32, 9), Level::LEVEL1, Direction::WEST))->inputAt(0),
      at(RouteMuxCoord(Point(15, 16), Level::LEVEL2, Direction::EAST))->inputAt(0),   // not in X
      at(RouteMuxCoord(Point(0, 15), Level::LEVEL1, Direction::WEST))->inputAt(0),    // chip edge
      at(RouteMuxCoord(Point(0, 7), Level::LEVEL0, Direction::WEST))->inputAt(0),
      at(NearMuxCoord(Point(0, 7), Direction::WEST))->inputAt(0),
      at(FarMuxCoord(Point(0, 7), Direction::WEST))->inputAt(0),
      at(RouteMuxCoord(Point(6, 3), Level::LEVEL1, Direction::N_CLOCK))->inputAt(0),
      drivingMux->inputAt(0),
      at(FarMuxCoord(Point(8, 8), Direction::SOUTH))->inputAt(0),
      at(NearMuxCoord(Point(8, 12), Direction::WEST))->inputAt(0),
      at(FarMuxCoord(Point(40, 11), Direction::NORTH))->inputAt(0),
      withDrivenPartner(Point(15, 8), out_, true),
      withDrivenPartner(Point(19, 8), wire, false),
      withDrivenPartner(Point(35, 8), out_, true),
      withDrivenPartner(Point(39, 8), wire, false),
      at(OutMuxCoord(Point(11, 8), Direction::EAST))->inputAt(0),
      at(PfuMuxCoord(Point(12, 12), 0))->inputAt(0),
      at(PfuMuxCoord(Point(12, 12), 1))->inputAt(0),
      at(MagicMuxCoord(Point(9, 9)))->inputAt(0),
      layout_->placedObjectOf(cell)->inputAt(SFu::X3),
      at(PfuMuxCoord(Point(20, 20), 1))->inputAt(0),
      at(PfuMuxCoord(Point(20, 20), 2))->inputAt(0),
      at(MagicMuxCoord(Point(22, 22)))->inputAt(0),
      at(MagicMuxCoord(Point(1, 1)))->inputAt(0),   // outside the smaller box
  };
  struct Answer {
    int status;
    bool expand;
    PhOutput* mark;
    bool operator==(const Answer&) const = default;
  };
  auto offer = [&](PhInput* in, PhOutput* from, bool fast) {
    PhInput::nextSearchStamp();
    Answer a{0, false, nullptr};
    a.status = fast ? offerInput(in, from, target_, net_, OfferBounds(*options_, routeEndsScopeSerial(layout_)),
                                 a.expand)
                    : in->transmit(from, target_, net_, a.expand);
    a.mark = in->propagationMark();
    return a;
  };
  int expanded = 0, marked = 0;
  struct Pass {
    Box box;
    bool magic;
  };
  for (const Pass& pass : {Pass{Box(2, 2, 30, 30), true}, Pass{Box(0, 0, last, last), true},
                           Pass{Box(0, 0, last, last), false}}) {
    setBoxes(pass.box);
    options_->setAllowsMagic(pass.magic);
    for (PhOutput* from : {out_, wire})
      for (PhInput* in : inputs) {
        ASSERT_FALSE(in->isDriven()) << in->describe().c_str();
        Answer plain = offer(in, from, false);
        expanded += plain.expand;
        marked += plain.mark != nullptr;
        EXPECT_EQ(offer(in, from, true), plain) << in->describe().c_str();
        EXPECT_NE(in->searchTraits(), 0u) << in->describe().c_str();
        EXPECT_EQ(offer(in, from, true), plain) << in->describe().c_str();
      }
  }
  // Both answers occur.
  EXPECT_GT(expanded, 0);
  EXPECT_GT(marked, 0);
}

// The wire check of a near or far multiplexer whose partner is driven reads the partner's
// driver from what the input keeps: for each pair of drivers that the two multiplexers can
// take (and a cell's output, and a magic multiplexer's), in each direction, the search's
// offer answers as the owner's rule, and both answers occur.
TEST_F(TransmitTest, TheWireCheckKeepsThePartnersDriver) {
  setBoxes(Box(0, 0, Die::cellsPerSide() - 1, Die::cellsPerSide() - 1));
  RouteEndsScope action(layout_);
  TransmitScope search(layout_);
  int accepted = 0, refused = 0;
  for (int d = Direction::NORTH; d <= Direction::WEST; ++d)
    for (bool far : {false, true}) {
      // The far end of a 4-cell block in the direction.
      const Point ends[] = {{16, 11}, {16, 8}, {15, 10}, {16, 10}};
      const Point p = ends[d];
      PhConn* mux = far ? at(FarMuxCoord(p, Direction(d))) : at(NearMuxCoord(p, Direction(d)));
      PhConn* partner = far ? at(NearMuxCoord(p, Direction(d))) : at(FarMuxCoord(p, Direction(d)));
      PhInput* in = mux->inputAt(0);
      std::vector<PhOutput*> drivers = {out_, at(MagicMuxCoord(Point(9, 9)))->outputAt(0)};
      for (PhConn* m : {mux, partner}) {
        PtrList list;
        m->sources(list, m->inputAt(0));
        TypedListIterator<PhOutput> it(list);
        for (PhOutput* o = it.first(); o != nullptr; o = it.next()) drivers.push_back(o);
      }
      for (PhOutput* present : drivers) {
        partner->inputAt(0)->attachDriver(present);
        for (PhOutput* candidate : drivers) {
          bool plain = false, fast = false;
          PhInput::nextSearchStamp();
          in->transmit(candidate, target_, net_, plain);
          PhInput::nextSearchStamp();
          offerInput(in, candidate, target_, net_, OfferBounds(*options_, routeEndsScopeSerial(layout_)), fast);
          EXPECT_EQ(fast, plain) << in->describe().c_str() << " from " << candidate->describe().c_str()
                                 << " beside " << present->describe().c_str();
          (plain ? accepted : refused)++;
        }
        partner->inputAt(0)->detach();
      }
    }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}
}  // namespace
}  // namespace tw
