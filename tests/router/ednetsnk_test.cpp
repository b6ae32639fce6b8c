// One connection: its physical ends through the instance hierarchy, its route-order key,
// its pins, its route state and its texts.

#include <map>

#include "design/constrnt.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "router/ednet.h"
#include "router/laysinks.h"
#include "routertest.h"

namespace tw {
namespace {

// Builds small placed blocks, collects their connections as RouteSink objects and checks what each
// one works out from the layout. The physical ends are looked up from the logical pins through the
// placement and, for instances, through the positions of the sub-layouts, so units and instances
// have to be placed before the ends are asked for. The route-order key is stored and is valid
// after updateRouteOrder. Whether a connection is routed follows from the drivers attached between
// its two ends, which one test sets up by hand.
class RouteSinkTest : public test::RouterTest {
protected:
  // A block "K<n>" whose unit at `from` drives the unit at `to` (pin X1), at the priority.
  RouteSink* twoCellConnection(Point from, Point to, int priority) {
    // The counter gives each call its own block name, so one test can make several connections.
    LayoutBlock* block = addBlock(("K" + std::to_string(blocks_++)).c_str());
    Layout* layout = block->defaultLayout();
    SFu* a = placedUnit(block, layout, from.x, from.y);
    // When both points are the same, one unit drives its own pin, as a cell cannot take a second
    // unit.
    SFu* b = from == to ? a : placedUnit(block, layout, to.x, to.y);
    Net* n = netFrom(block, "N", a);
    n->addSinkPin(b, SFu::X1);
    n->setWeight(priority);
    std::vector<RouteSink*> sinks = collect(layout);
    EXPECT_EQ(sinks.size(), 1u);
    // The key is not worked out when the connection is collected, so it is brought up to date
    // before the caller reads it.
    sinks[0]->updateRouteOrder();
    return sinks[0];
  }

  int blocks_ = 0;
};

TEST_F(RouteSinkTest, RouteOrderKeys) {
  // For priorities 10 to 60 the key is (100 - priority) * w plus the smaller x and the smaller y
  // of the two ends: (2, 5) to (5, 6) gives 90 * 36 + 2 + 5 = 3247. Above 60 the factor stands
  // alone, so 61 gives 39 + 7, and 150 is cut to 99 and gives 1 + 7. Below 10 the base is 200000 -
  // priority, which puts 9 behind the others. Smaller keys come first.
  struct Case {
    Point from, to;
    int priority, key;
  } cases[] = {
      {Point(3, 5), Point(3, 5), 10, 3600 + 8},     // same cell: w = 40
      {Point(2, 5), Point(5, 6), 10, 3240 + 7},     // dx 3, dy 1: w = 36
      {Point(2, 5), Point(5, 6), 61, 39 + 7},       // above 60: length does not count
      {Point(2, 5), Point(5, 6), 9, 199991 + 7},    // below 10: last
      {Point(2, 5), Point(5, 6), 150, 1 + 7},       // counts as 99
      {Point(9, 1), Point(0, 20), 10, 90 * (12 * 9 + 8 * 19) + 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(twoCellConnection(k.from, k.to, k.priority)->routeOrder(), k.key)
        << k.from.text() << k.to.text() << k.priority;
}

// Inside a routing action the ends found first are kept; they are found again in the next
// action, and outside any action, after the sink's unit has moved.
TEST_F(RouteSinkTest, PhysicalEndsAreKeptOnlyForOneRoutingAction) {
  RouteSink* sink = twoCellConnection(Point(2, 2), Point(5, 6), 10);
  Layout* layout = sink->layout();
  SFu* unit = static_cast<SFu*>(sink->sinkEndpoint()->sobject());
  // Asks the connection again at each call, so a changed answer shows up.
  auto sinkCell = [sink] { return sink->physicalSink()->owner()->constCoord()->point(); };
  {
    // The ends found are kept until this object goes out of scope at the closing brace.
    RouteEndsScope action(layout);
    EXPECT_EQ(sinkCell(), Point(5, 6));
  }
  // Two moves are made because an end kept from the first lookup after the action would show up as
  // wrong only on the second.
  for (Point moved : {Point(7, 1), Point(8, 2)}) {
    ASSERT_TRUE(layout->unplaceObject(unit, false));
    ASSERT_TRUE(layout->placeObject(unit, PfuCoord(moved), false));
    EXPECT_EQ(sinkCell(), moved);
  }
  {
    RouteEndsScope action(layout);
    EXPECT_EQ(sinkCell(), Point(8, 2));
    // The unit moves while the action still holds the end at (8, 2). Leaving the scope must drop
    // that end, or the next action would not find (9, 3).
    ASSERT_TRUE(layout->unplaceObject(unit, false));
    ASSERT_TRUE(layout->placeObject(unit, PfuCoord(Point(9, 3)), false));
  }
  {
    RouteEndsScope action(layout);
    EXPECT_EQ(sinkCell(), Point(9, 3));
    EXPECT_EQ(sink->physicalSource()->owner()->constCoord()->point(), Point(2, 2));
  }
}

TEST_F(RouteSinkTest, GlobalSourceAndUnresolvedPinsGiveFixedKeys) {
  // A clock line feeding a unit's clock: no length, no corner term.
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  GlobalBlock* clock = top->globalBlockFor(GlobalSignal::GLOBAL_CLK);
  Net* line = top->getOrCreateNet(String("CK"));
  clock->setFirstOutputNet(line);
  clock->connectPins(top);
  SFu* u = placedUnit(top, layout, 7, 9);
  line->addSinkPin(u, SFu::CLK);
  // Gives the clock block its place in the layout; without it the line would have no physical
  // source.
  layout->placeGlobalBlocks();
  // Both ends of a second net unplaced.
  Net* loose = netFrom(top, "LOOSE", unitOf(top));
  loose->addSinkPin(unitOf(top), SFu::X2);
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 2u);
  for (RouteSink* s : sinks) s->updateRouteOrder();
  // Nets are walked in the block's order, not the order made.
  if (sinks[0]->net() != line) std::swap(sinks[0], sinks[1]);
  EXPECT_TRUE(sinks[0]->physicalSource()->owner()->constCoord()->isGlobal());
  // The key is the same for any sink cell: (7, 9) does not enter into it.
  EXPECT_EQ(sinks[0]->routeOrder(), 900);
  EXPECT_EQ(sinks[1]->physicalSource(), nullptr);
  EXPECT_EQ(sinks[1]->physicalSink(), nullptr);
  // With neither end placed there is no distance to measure, and the key is 0.
  EXPECT_EQ(sinks[1]->routeOrder(), 0);
}

// TOP places U1 (of MID) at (4, 0); MID places U2 (of LEAF) at (0, 8); LEAF's unit at (3, 2)
// drives its output port, which comes up as the source of TOP's net N.
TEST_F(RouteSinkTest, DeepSourceIsFoundAtItsSitePlusTheInstancePositions) {
  LayoutBlock* leaf = addBlock("LEAF");
  LayoutBlock* mid = addBlock("MID");
  LayoutBlock* top = addBlock("TOP");
  Net* inner = netFrom(leaf, "Q", unitOf(leaf));
  Port* out = leaf->getOrCreatePort(Port::kOut, String("Q"), inner);
  Instance* u2 = mid->getOrCreateInstance(String("LEAF"), String("U2"));
  Net* m = mid->getOrCreateNet(String("M"));
  InstanceConnection* c2 = u2->findOrCreateConnection(String("Q"), m);
  // The connection is tied to LEAF's output port before it is made the source of M, so that a
  // search from M can go on into LEAF. The same is done one level up for U1 and N.
  c2->setPort(out);
  // Both makeSource calls share this status, and it is checked once after the second.
  int status = 0;
  c2->makeSource(status);
  Port* mout = mid->getOrCreatePort(Port::kOut, String("MQ"), m);
  Instance* u1 = top->getOrCreateInstance(String("MID"), String("U1"));
  Net* n = top->getOrCreateNet(String("N"));
  InstanceConnection* c1 = u1->findOrCreateConnection(String("MQ"), n);
  c1->setPort(mout);
  c1->makeSource(status);
  ASSERT_EQ(status, 0);

  Layout* leafLayout = leaf->defaultLayout();
  Layout* midLayout = mid->defaultLayout();
  Layout* layout = top->defaultLayout();
  SFu* sink = placedUnit(top, layout, 20, 20);
  n->addSinkPin(sink, SFu::X1);
  ASSERT_TRUE(leafLayout->placeObject(static_cast<SFu*>(inner->source()->sobject()),
                                      PfuCoord(Point(3, 2)), false));
  // The links are made from the inside out: MID gets its LEAF layout before TOP takes in MID.
  midLayout->linkSubLayouts();
  layout->linkSubLayouts();
  ASSERT_TRUE(midLayout->placeInstance(midLayout->instanceIterator().first(), Point(0, 8), false));
  ASSERT_TRUE(layout->placeInstance(layout->instanceIterator().first(), Point(4, 0), false));

  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 1u);
  PhOutput* source = sinks[0]->physicalSource();
  ASSERT_NE(source, nullptr);
  // The positions add up: (3, 2) in LEAF, (0, 8) for U2 and (4, 0) for U1 give (7, 10).
  EXPECT_EQ(sitePoint(source->owner()), Point(7, 10));
  // The output belongs to a site of TOP's own layout, not to the one in LEAF's layout, which all
  // instances of LEAF would share.
  EXPECT_EQ(source->owner()->siteTile()->layout(), layout);
  PhOutput* again = nullptr;
  EXPECT_TRUE(netPhysicalSource(layout, n, again));
  EXPECT_EQ(again, source);
  EXPECT_EQ(sitePoint(sinks[0]->physicalSink()->owner()), Point(20, 20));

  // Unplacing the inner instance loses the source; a port-sourced net has none.
  midLayout->unplaceInstance(midLayout->instanceIterator().first(), false);
  // One unplaced level is enough to break the chain, although U1 and the unit itself are still
  // placed.
  EXPECT_EQ(sinks[0]->physicalSource(), nullptr);
  Net* fromPort = leaf->getOrCreateNet(String("P"));
  leaf->getOrCreatePort(Port::kIn, String("P"), fromPort);
  EXPECT_FALSE(netPhysicalSource(leafLayout, fromPort, again));
}

// SUB's register line REGDATA is driven for the register of the unit at row 5; the
// instance sits at y = 16, so the line's output is that of row 21.
TEST_F(RouteSinkTest, RegisterLineOutputFollowsTheRegistersRow) {
  LayoutBlock* sub = addBlock("SUB");
  LayoutBlock* top = addBlock("TOP");
  Layout* subLayout = sub->defaultLayout();
  SFu* holder = placedUnit(sub, subLayout, 2, 5);
  Primitive* reg = sub->findOrCreatePrimitive(String("REG1"), ElementType::REG);
  // REG1 has no position of its own; its row is that of the unit that holds it, at (2, 5).
  reg->setHolder(holder);
  auto* cbuf = new Primitive(sub, ElementType(ElementType::CBUF));
  cbuf->setName(String("CB1"));
  sub->addIoBufferPrimitive(cbuf);
  Net* r = sub->getOrCreateNet(String("R"));
  cbuf->setOutputNet(0, r);
  // This constraint ties the buffer to REG1, which is how the search gets from the line's driver
  // to a row.
  test::attachConstraint(*sub, new SignalConstraint(cbuf, NamedType(NamedType::PRIM), reg,
                                                    NamedType(NamedType::PRIM),
                                                    GlobalSignal::GLOBAL_REGDATA));
  // The buffer must also be a member of the REGDATA block, since the source found below is an
  // output of a global block.
  sub->globalBlockFor(GlobalSignal::GLOBAL_REGDATA)->addMember(cbuf);
  r->addSinkPin(placedUnit(sub, subLayout, 6, 6), SFu::X1);
  subLayout->placeGlobalBlocks();
  top->getOrCreateInstance(String("SUB"), String("U"));
  Layout* layout = top->defaultLayout();
  layout->linkSubLayouts();
  ASSERT_TRUE(layout->placeInstance(layout->instanceIterator().first(), Point(0, 16), false));

  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 1u);
  EXPECT_EQ(sinks[0]->sourceNode(), 1);
  PhOutput* source = sinks[0]->physicalSource();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->owner()->constCoord()->isGlobal());
  // The output index is the row in TOP: 16 for the instance plus 5 for the register.
  EXPECT_EQ(source->owner()->outputIndex(source), 21);
  // The sink moves by the same offset: 6 + 16 = 22.
  EXPECT_EQ(sitePoint(sinks[0]->physicalSink()->owner()), Point(6, 22));
  Point at;
  // Asked within SUB's own layout, the position comes without the instance's offset.
  EXPECT_TRUE(rsignalPosition(subLayout, r->source(), at));
  EXPECT_EQ(at, Point(2, 5));
}

TEST_F(RouteSinkTest, GlobalLineLoadIsReachedThroughTheFeedingIob) {
  // Unit a drives G1's line; the line feeds unit b's clock.
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  GlobalBlock* g1 = top->globalBlockFor(GlobalSignal::GLOBAL_G1);
  Net* n = netFrom(top, "N", placedUnit(top, layout, 1, 1));
  // The net lists the block as a sink and the block gets the net as its input; the two sides are
  // set separately.
  n->addSinkPin(g1, 0);
  g1->setInputNet(0, n);
  layout->placeGlobalBlocks();
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 1u);
  // The signal names a special pin, and the die side and position of that pin say which IOB the
  // connection must end at.
  SpecialPin pin;
  ASSERT_TRUE(GlobalSignal(GlobalSignal::GLOBAL_G1).toSpecialPin(pin));
  PhInput* sink = sinks[0]->physicalSink();
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(sink->owner()->constCoord()->equals(IobCoord(pin.dieSide(), pin.diePosition())));
  EXPECT_EQ(sink->owner()->inputIndex(sink), 2);
}

TEST_F(RouteSinkTest, MultiPinSinkYieldsEachPinThenNull) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  Net* n = netFrom(top, "N", placedUnit(top, layout, 1, 1));
  SFu* b = placedUnit(top, layout, 4, 4);
  n->addSinkPin(b, SFu::X1);
  n->addSinkPin(b, SFu::X3);
  std::vector<RouteSink*> sinks = collect(layout);
  // Two pins of one unit on the same net make one connection, not two.
  ASSERT_EQ(sinks.size(), 1u);
  RouteSinkIterator pins(sinks[0]);
  PhConn* site = layout->placedObjectOf(b);
  // The pins come in order, X1 before X3, and null marks the end.
  EXPECT_EQ(pins.first(), site->inputAt(SFu::X1));
  EXPECT_EQ(pins.next(), site->inputAt(SFu::X3));
  EXPECT_EQ(pins.next(), nullptr);
}

TEST_F(RouteSinkTest, RouteStateFollowsTheDriversBackToTheSource) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  SFu* a = placedUnit(top, layout, 2, 2);
  SFu* b = placedUnit(top, layout, 2, 4);
  Net* n = netFrom(top, "N", a);
  n->addSinkPin(b, SFu::CLK);
  RouteSink* sink = collect(layout)[0];
  EXPECT_FALSE(sink->isRouted());
  // One connection without a route is enough for the layout to count as unrouted.
  EXPECT_TRUE(isLayoutUnrouted(layout));
  PhOutput* source = sink->physicalSource();
  PhInput* clock = sink->physicalSink();

  // Through one multiplexer, attached by routing.
  HighTile* tile = layout->topTile();
  // The multiplexer sits at (2, 3), between the source at (2, 2) and the sink at (2, 4).
  PhConn* m = tile->objectCreate(RouteMuxCoord(Point(2, 3), Level::LEVEL0, Direction::NORTH));
  // The two attachments form the whole route: source to multiplexer input, multiplexer output to
  // clock pin.
  m->inputAt(0)->attachDriver(source);
  clock->attachDriver(m->outputAt(0));
  // The check starts at the clock pin and goes back over the drivers: multiplexer output, its
  // input, then the source.
  EXPECT_TRUE(sink->isRouted());
  EXPECT_TRUE(sink->hasRoutedSegment());
  EXPECT_FALSE(isLayoutUnrouted(layout));
  PhOutput* from = nullptr;
  PhInput *d1 = nullptr, *d2 = nullptr, *d3 = nullptr;
  // Returns the source and up to three sink pins; this connection has one pin, so the second is
  // null.
  EXPECT_TRUE(sink->routeEnds(from, d1, d2, d3));
  EXPECT_EQ(from, source);
  EXPECT_EQ(d1, clock);
  EXPECT_EQ(d2, nullptr);

  sink->select();
  // markPath carries the connection's own selected state over to the pins along its route, so
  // after deselect it has to run again to clear them.
  sink->markPath();
  EXPECT_TRUE(clock->isSelected());
  EXPECT_TRUE(m->inputAt(0)->isSelected());
  sink->deselect();
  sink->markPath();
  EXPECT_FALSE(clock->isSelected());
  EXPECT_FALSE(m->inputAt(0)->isSelected());

  // A sink driven by something else is not routed; a deferred connection is no longer
  // unrouted.
  clock->detachDriver();
  // The pin has a driver again, but it is an output of b itself, so the way back does not end at
  // the source of N. Having a driver is therefore not enough to be routed.
  clock->attachDriver(layout->placedObjectOf(b)->outputAt(0));
  EXPECT_FALSE(sink->isRouted());
  EXPECT_FALSE(sink->routeEnds(from, d1, d2, d3));
  EXPECT_TRUE(isLayoutUnrouted(layout));
  // The connection itself still has no route; deferring it just takes it out of the layout's
  // check.
  sink->setDeferred(true);
  EXPECT_FALSE(isLayoutUnrouted(layout));
}

TEST_F(RouteSinkTest, TextsNameTheNetPathAndBothEnds) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  Net* n = top->getOrCreateNet(String("N"));
  // N gets its signal from this port, so its text says PORT where M's names a unit.
  top->getOrCreatePort(Port::kIn, String("N"), n);
  // This unit is not placed, so its text ends without a pin name; the placed sink of M gets one in
  // brackets.
  SFu* cell = unitOf(top);
  n->addSinkPin(cell, SFu::X2);
  Net* m = netFrom(top, "M", placedUnit(top, layout, 1, 1));
  SFu* b = placedUnit(top, layout, 3, 1);
  m->addSinkPin(b, SFu::CLK);
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 2u);
  if (sinks[0]->net() != n) std::swap(sinks[0], sinks[1]);
  EXPECT_EQ(sinks[0]->describe().str(), "N: PORT->" + cell->describe().str());
  PhInput* clock = sinks[1]->physicalSink();
  String pin;
  // The expected pin name is taken from the site, so the test does not depend on how the device
  // spells it.
  clock->owner()->inputNameOf(pin, clock);
  EXPECT_EQ(sinks[1]->describe().str(), "M: " + m->source()->sobject()->describe().str() + "->" +
                                            b->describe().str() + " [" + pin.str() + "]");
}

// A net is named by the instances its source sits in, innermost first: TOP holds U1 (of
// MID), MID holds U2 (of LEAF); each block has a net between two of its own units.
TEST_F(RouteSinkTest, NetPathNamesTheInstancesInnermostFirst) {
  LayoutBlock* leaf = addBlock("LEAF");
  LayoutBlock* mid = addBlock("MID");
  LayoutBlock* top = addBlock("TOP");
  std::map<Net*, std::string> expected;
  // The first element is written as a std::pair so that the type of the whole list can be deduced.
  // The unit pair is the same in each block, so the paths differ by the instances alone.
  for (auto [block, path] : {std::pair{top, "Q"}, {mid, "U1\\Q"}, {leaf, "U2\\U1\\Q"}}) {
    Net* net = netFrom(block, "Q", unitOf(block));
    net->addSinkPin(unitOf(block), SFu::X1);
    expected[net] = path;
  }
  mid->getOrCreateInstance(String("LEAF"), String("U2"));
  top->getOrCreateInstance(String("MID"), String("U1"));
  Layout* midLayout = mid->defaultLayout();
  Layout* layout = top->defaultLayout();
  // MID comes first, so that its link to LEAF is there when TOP links to MID.
  for (Layout* l : {midLayout, layout}) {
    l->syncInstances();
    l->linkSubLayouts();
  }

  std::map<Net*, std::string> paths;
  // Collecting from TOP alone also yields the connections inside MID and LEAF.
  for (RouteSink* sink : collect(layout)) {
    paths[sink->net()] = sink->netPathName().str();
    const std::string text = sink->describe().str();
    EXPECT_EQ(text.rfind(paths[sink->net()] + ": ", 0), 0u) << text;
  }
  // Comparing the whole maps also shows that each of the three nets was found and that no other
  // net was.
  EXPECT_EQ(paths, expected);
}

TEST_F(RouteSinkTest, PhaseCheckFollowsSourceAndSinkPins) {
  // Nothing is placed in this test: the check works from the logical pins alone.
  LayoutBlock* top = addBlock("TOP");
  SFu* a = unitOf(top);
  SFu* b = unitOf(top);
  SFu* c = unitOf(top);
  GlobalBlock* one = top->globalBlockFor(GlobalSignal::GLOBAL_ONE);
  GlobalBlock* zero = top->globalBlockFor(GlobalSignal::GLOBAL_ZERO);
  // S has two sinks, which is what makes the output of a shared; T below has one.
  Net* shared = netFrom(top, "S", a);
  shared->addSinkPin(b, SFu::CLK);
  shared->addSinkPin(c, SFu::X1);
  Net* single = netFrom(top, "T", b);
  single->addSinkPin(c, SFu::CLK);
  Net* high = top->getOrCreateNet(String("H"));
  high->setSourcePin(one, 0);
  high->addSinkPin(c, SFu::CLR);
  Net* low = top->getOrCreateNet(String("L"));
  low->setSourcePin(zero, 0);
  low->addSinkPin(a, SFu::CLR);
  // Returns the sink at index k in the order of the net's list; k must be less than the number of
  // sinks.
  auto sinkOf = [](Net* net, int k) {
    TypedListIterator<NetSink> it = net->sinkIterator();
    NetSink* s = it.first();
    while (k-- > 0) s = it.next();
    return s;
  };
  struct Case {
    Net* net;
    int sink;
    bool sensitive;
  } cases[] = {
      {shared, 0, true},    // a shared output into a clock
      {shared, 1, false},   // ... into X1
      {single, 0, false},   // an unshared combinational output
      {high, 0, true},      // GLOBAL_ONE into a clear
      {low, 0, false},      // GLOBAL_ZERO only matters on a clock
  };
  for (const Case& k : cases)
    EXPECT_EQ(isPhaseSensitive(k.net, k.net->source(), sinkOf(k.net, k.sink)), k.sensitive)
        << k.net->name().str() << k.sink;
  // The same unshared net into the same clock pin becomes sensitive once its driver has a register
  // on the output.
  b->setRegisterOnOutput(true);
  EXPECT_TRUE(isPhaseSensitive(single, single->source(), sinkOf(single, 0)));
}

}  // namespace
}  // namespace tw
