// Tracing a routed signal through multiplexers: back to its real driver with the parity of
// the inversions on the way, forward to the first real sink, whether a driver reaches an
// input (with the far multiplexer's detour), the near and far multiplexers' shared bits,
// and chains of multiplexers that close on themselves.

#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/routemux.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "graphtest.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::FakeResource;
using test::FakeSource;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2;

class TraceTest : public test::ChainTest {};

// A unit's output through a neighbour-level multiplexer (which does not invert what a
// unit drives) into the X1 multiplexer of the next cell (which inverts), and on through
// two more neighbour-level multiplexers (which invert what a multiplexer drives).
TEST_F(TraceTest, TracingBackCountsTheInversions) {
  RouteMuxCoord local(Point(4, 4), L0, N), next(Point(4, 5), L0, N), above(Point(4, 6), L0, N);
  PfuMuxCoord x1(Point(4, 5), 0);
  PhOutput* unit = unitOutput(Point(4, 4));
  chain(unit, {&local, &x1});
  chain(out(local), {&next, &above});

  PtrList path;
  ASSERT_TRUE(in(x1)->traceDriver(path));
  EXPECT_EQ(path.count(), 2);
  EXPECT_EQ(path.firstItem(), in(x1));
  EXPECT_EQ(path.lastItem(), in(local));
  PhOutput* driver = nullptr;
  EXPECT_TRUE(in(x1)->inversionFromDriver(driver));   // one inverting hop
  EXPECT_EQ(driver, unit);
  EXPECT_TRUE(in(next)->isInverted());                // one
  driver = nullptr;
  EXPECT_FALSE(in(above)->inversionFromDriver(driver));   // two
  EXPECT_EQ(driver, unit);
  EXPECT_FALSE(in(local)->isInverted());

  // Driven directly by the unit: a path of one input.
  PtrList direct;
  EXPECT_TRUE(in(local)->traceDriver(direct));
  EXPECT_EQ(direct.count(), 1);
}

TEST_F(TraceTest, ChainsWithoutARealDriver) {
  RouteMuxCoord a(Point(8, 8), L0, N), b(Point(8, 9), L0, N);
  PhInput* undriven = in(a);
  in(b)->attachDriver(out(a));
  PtrList path;
  EXPECT_FALSE(undriven->traceDriver(path));
  EXPECT_FALSE(in(b)->traceDriver(path));   // the chain ends at an undriven input
  PhOutput* driver = unitOutput(Point(0, 0));
  EXPECT_FALSE(in(b)->inversionFromDriver(driver));
  EXPECT_EQ(driver, nullptr);

  // Back to itself.
  in(a)->attachDriver(out(b));
  PtrList loop;
  EXPECT_FALSE(in(a)->traceDriver(loop));
  EXPECT_EQ(in(a)->logicalNet(), nullptr);
}

// Four neighbour-level multiplexers round a 2 x 2 square drive each other in a ring; an
// input fed from the ring never meets itself on the way back, and the walks must still
// end.
TEST_F(TraceTest, ARingBehindTheInputEndsTheWalks) {
  RouteMuxCoord east(Point(1, 1), L0, E), north(Point(2, 1), L0, N), west(Point(2, 2), L0, W),
      south(Point(1, 2), L0, S);
  chain(out(south), {&east, &north, &west, &south});
  PhConn* sink = nullptr;
  int index = -1;
  EXPECT_FALSE(out(north)->firstRealSink(sink, index));
  PfuMuxCoord x1(Point(2, 1), 0);
  in(x1)->attachDriver(out(east));

  PtrList path;
  EXPECT_FALSE(in(x1)->traceDriver(path));
  PhOutput* driver = unitOutput(Point(0, 0));
  EXPECT_FALSE(in(x1)->inversionFromDriver(driver));
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(in(x1)->logicalNet(), nullptr);
}

TEST_F(TraceTest, RegisterAccessLinesCarryNoNet) {
  RouteMuxCoord local(Point(5, 5), L0, N);
  in(local)->attachDriver(lineOutput(GlobalSignal::GLOBAL_RDEN));
  EXPECT_EQ(in(local)->logicalNet(), nullptr);
}

TEST_F(TraceTest, ReachingAnInputFromADriver) {
  // A global line reaches anything, and nothing is computed for it.
  PhOutput* line = lineOutput(GlobalSignal::GLOBAL_CLK);
  PhOutput* driver = line;
  EXPECT_TRUE(in(RouteMuxCoord(Point(9, 9), L0, E))->reachFromDriver(driver, false));
  EXPECT_FALSE(line->hasDestinationList());

  // A direct destination; the list computed for the question is dropped again.
  PhOutput* near = out(NearMuxCoord(Point(5, 7), N));
  driver = near;
  EXPECT_TRUE(in(OutMuxCoord(Point(5, 7), N))->reachFromDriver(driver, true));
  EXPECT_EQ(driver, near);
  EXPECT_FALSE(near->hasDestinationList());
  EXPECT_EQ(top().destinationListCount(), 0);

  // The length-4 wire from below ends at the far multiplexer, which stands in for it at
  // the output multiplexer and is attached to it.
  PhOutput* wire = out(RouteMuxCoord(Point(5, 3), L1, N));
  driver = wire;
  PhInput* outIn = in(OutMuxCoord(Point(5, 7), N));
  EXPECT_TRUE(outIn->reachFromDriver(driver, false));
  PhMux& far = muxAt(FarMuxCoord(Point(5, 7), N));
  EXPECT_EQ(driver, far.outputAt(0));
  EXPECT_EQ(far.inputAt(0)->driver(), wire);

  // A driver that reaches neither is refused and attaches nothing.
  far.inputAt(0)->detach();
  PhOutput* elsewhere = out(RouteMuxCoord(Point(9, 9), L0, E));
  driver = elsewhere;
  EXPECT_FALSE(outIn->reachFromDriver(driver, false));
  EXPECT_EQ(driver, elsewhere);
  EXPECT_FALSE(far.inputAt(0)->isDriven());
  EXPECT_FALSE(in(RouteMuxCoord(Point(1, 1), L0, E))->reachFromDriver(driver, false));
}

// The near and far multiplexers of a cell share their two low select bits.
TEST_F(TraceTest, PartnerMultiplexersMustShareTheirBits) {
  PhInput* nearIn = in(NearMuxCoord(Point(5, 7), N));
  PhInput* farIn = in(FarMuxCoord(Point(5, 7), N));
  PhOutput* unit = unitOutput(Point(5, 7));                   // near code 0
  PhOutput* below = out(RouteMuxCoord(Point(5, 6), L0, N));   // near code 1
  EXPECT_TRUE(nearIn->partnerMuxAccepts(below));   // the far multiplexer is free
  farIn->attachDriver(out(RouteMuxCoord(Point(5, 3), L1, N)));   // far code 4
  EXPECT_TRUE(nearIn->partnerMuxAccepts(unit));
  EXPECT_FALSE(nearIn->partnerMuxAccepts(below));
  // A driven input accepts nothing; the far side asks the near multiplexer.
  EXPECT_FALSE(farIn->partnerMuxAccepts(out(RouteMuxCoord(Point(5, 3), L1, N))));
  farIn->detach();
  nearIn->attachDriver(below);
  EXPECT_TRUE(farIn->partnerMuxAccepts(out(RouteMuxCoord(Point(5, 15), L2, N))));   // code 5
  EXPECT_FALSE(farIn->partnerMuxAccepts(out(RouteMuxCoord(Point(5, 12), L1, S))));  // code 6
  // Any other input.
  EXPECT_TRUE(in(RouteMuxCoord(Point(9, 9), L0, E))->partnerMuxAccepts(below));
}

// The wiring rule of the near and far multiplexers by the drivers' places, against the
// shared bits of their select codes in the routing table.
TEST_F(TraceTest, ExpectedWireSources) {
  const PfuCoord unit(Point(5, 7));
  const MagicMuxCoord magic(Point(5, 7));
  const GlobalCoord zero(GlobalSignal::GLOBAL_ZERO);
  struct Case {
    Direction d;
    const PhCoord& user;
    const PhCoord& source;
    bool expected;
  };
  RouteMuxCoord l0N(Point(5, 6), L0, N), l0E(Point(4, 7), L0, E), l0W(Point(6, 7), L0, W),
      l1N(Point(5, 3), L1, N), l2N(Point(5, 15), L2, N), l1S(Point(5, 12), L1, S);
  const Case cases[] = {
      {N, unit, l1N, true},    {N, unit, l2N, false},  {N, l0N, l2N, true},
      {N, l0E, l1S, true},     {N, l0E, zero, true},   {N, unit, zero, false},
      {N, l0W, magic, true},   {N, l0N, magic, false}, {N, unit, magic, false},
      {S, unit, RouteMuxCoord(Point(5, 16), L2, S), true},
      {E, l0N, magic, true},   {W, unit, zero, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isExpectedWireSource(c.d, c.user, c.source), c.expected)
        << c.d.name().c_str() << " " << test::taggedText(c.user) << " / "
        << test::taggedText(c.source);
}

TEST_F(TraceTest, SourceCoordinates) {
  RouteMuxCoord local(Point(4, 4), L0, N);
  PfuMuxCoord x1(Point(4, 5), 0);
  bool through = true;
  EXPECT_TRUE(in(x1)->sourceCoord(through)->equals(x1));
  EXPECT_FALSE(through);
  in(x1)->attachDriver(out(local));
  EXPECT_TRUE(in(x1)->sourceCoord(through)->equals(x1));   // the multiplexer's input is free
  EXPECT_FALSE(through);
  in(local)->attachDriver(unitOutput(Point(4, 4)));
  EXPECT_TRUE(in(x1)->sourceCoord(through)->equals(PfuCoord(Point(4, 4))));
  EXPECT_TRUE(through);
}

// A unit's output through a neighbour-level multiplexer and the X2 input multiplexer of
// the next cell into that cell's unit: the path's designators, their text, and the text
// read back into the same resources and pins.
TEST_F(TraceTest, DesignatorsOfARoutedPath) {
  FakeResource sinkUnit(PfuCoord(Point(4, 5)), 5, 1, &top());
  RouteMuxCoord local(Point(4, 4), L0, N);
  PfuMuxCoord x2(Point(4, 5), 1);
  PhOutput* unit = unitOutput(Point(4, 4));
  chain(unit, {&local, &x2});
  PhInput* sink = sinkUnit.inputAt(1);
  sink->attachDriver(out(x2));

  PtrList path;
  ASSERT_TRUE(connectionPathDesignators(unit, sink, path));
  String text;
  ASSERT_TRUE(designatorListText(text, path));
  EXPECT_EQ(text, "x4y4f,x4y4n1,x4y5i1,x4y5i1");
  PtrList read;
  ASSERT_TRUE(parseDesignatorList(text, read));
  ASSERT_EQ(read.count(), path.count());
  auto pins = [](const PtrList& list) {
    std::vector<std::string> texts;
    TypedListIterator<Designator> it(list);
    for (Designator* d = it.first(); d != nullptr; d = it.next())
      texts.push_back(test::pinText(*d->coord(), d->inputIndex()) + " out " +
                      std::to_string(d->outputIndex()));
    return texts;
  };
  EXPECT_EQ(pins(path), (std::vector<std::string>{"PFU 4 4 out 0", "ROUTEMUX 4 4 NORTH 0 out 0",
                                                  "PFUMUX 4 5 PFU_X2 out 0", "PFU 4 5 #1 out 0"}));
  EXPECT_EQ(pins(read), pins(path));
  read.deleteAll();
  path.deleteAll();

  // Chains that do not reach the source are refused and leave the list alone.
  PhOutput* otherUnit = unitOutput(Point(9, 9));
  EXPECT_FALSE(connectionPathDesignators(otherUnit, sink, path));
  in(local)->detach();
  EXPECT_FALSE(connectionPathDesignators(unit, sink, path));
  in(local)->attachDriver(out(x2));   // a ring behind the sink
  EXPECT_FALSE(connectionPathDesignators(unit, sink, path));
  EXPECT_TRUE(path.isEmpty());
}

// A unit at (4, 4) drives its output net Y through a neighbour-level multiplexer and the X1
// input multiplexer of (4, 5) into the unit there, whose X1 carries net B.
TEST_F(TraceTest, TheNetAnInputCarries) {
  Design design;
  LayoutBlock* block = test::addBlock(design, "B1");
  Net* y = block->getOrCreateNet(String("Y"));
  Net* b = block->getOrCreateNet(String("B"));
  SFu* driving = block->createAutoNamedFunctionUnit();
  driving->setOutputNet(0, y);
  SFu* driven = block->createAutoNamedFunctionUnit();
  driven->setInputNet(0, b);
  PhObject* from = top().siteCreate(PfuCoord(Point(4, 4)));
  PhObject* to = top().siteCreate(PfuCoord(Point(4, 5)));
  from->map(driving, nullptr);
  to->map(driven, nullptr);

  RouteMuxCoord local(Point(4, 4), L0, N);
  PfuMuxCoord x1(Point(4, 5), 0);
  chain(from->outputAt(0), {&local, &x1});
  to->inputAt(PhFu::X1)->attachDriver(out(x1));

  EXPECT_EQ(in(x1)->logicalNet(), y);
  EXPECT_EQ(to->inputAt(PhFu::X1)->logicalNet(), b);   // a site answers its own pin's net
  PhConn* sink = nullptr;
  int index = -1;
  ASSERT_TRUE(out(local)->firstRealSink(sink, index));
  EXPECT_EQ(sink, to);
  EXPECT_EQ(index, PhFu::X1);

  // Without a driver the chain takes the net of the unit it leads to.
  in(local)->detach();
  EXPECT_EQ(in(x1)->logicalNet(), b);
  to->unmap(driven, nullptr);
  from->unmap(driving, nullptr);
}

}  // namespace
}  // namespace tw
