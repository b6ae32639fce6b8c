// Pre-routing: the fixed chains from the global lines and the input multiplexers of the
// sink pins.

#include "design/sglobal.h"
#include "device/edgemxcd.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "router/layprert.h"
#include "routertest.h"

namespace tw {
namespace {

// Fixture for the two pre-routing passes. Tests build nets and sinks first, collect the
// connections, run the passes, then compare the multiplexers found behind each pin with the
// expected ones.
class PrerouteTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    // The read comes before the block is made. Rows 2 and 125, used below, lie near opposite edges
    // only on a die this tall.
    readDie(test::completeDieLines(8));   // 128 cells a side
    block_ = addBlock("G");
    layout_ = block_->defaultLayout();
  }
  // Makes the block's global line for the signal the source of a named net. The net is set as the
  // line's output before the pins are connected.
  Net* globalNet(int signal, const char* name) {
    GlobalBlock* line = block_->globalBlockFor(GlobalSignal(signal));
    Net* net = block_->getOrCreateNet(String(name));
    line->setFirstOutputNet(net);
    line->connectPins(block_);
    return net;
  }
  // Places a unit, adds its pin to the net and returns the physical input at the unit's site. Call
  // it before collect(), or the new connection is not among those collected.
  PhInput* sinkPin(Net* net, int x, int y, int pin) {
    SFu* unit = placedUnit(block_, layout_, x, y);
    net->addSinkPin(unit, pin);
    return layout_->placedObjectOf(unit)->inputAt(pin);
  }
  // Expected multiplexers are compared by pointer, so this relies on the tile giving the same
  // object for the same coordinate.
  PhConn* mux(const PhCoord& c) { return layout_->topTile()->muxObjectCreate(c); }
  // The drivers' owners back from the input, up to the first that is not a multiplexer.
  static std::vector<PhConn*> chainOf(PhInput* input) {
    // An undriven input gives an empty chain. The walk follows input 0 only and ends early at a
    // multiplexer whose input 0 is undriven, so the last entry may itself be a multiplexer.
    std::vector<PhConn*> chain;
    for (PhOutput* d = input->driver(); d != nullptr;) {
      chain.push_back(d->owner());
      if (!d->owner()->isOnMux()) break;
      PhInput* next = nullptr;
      if (!d->owner()->peekInput(next, 0) || next == nullptr) break;
      d = next->driver();
    }
    return chain;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
};

TEST_F(PrerouteTest, GlobalLinesTakeTheirFixedChains) {
  Net* zero = globalNet(GlobalSignal::GLOBAL_ZERO, "Z");
  Net* one = globalNet(GlobalSignal::GLOBAL_ONE, "O");
  Net* clear = globalNet(GlobalSignal::GLOBAL_CLR, "R");
  Net* clock = globalNet(GlobalSignal::GLOBAL_CLK, "K");
  Net* g1 = globalNet(GlobalSignal::GLOBAL_G1, "G");
  PhInput* zeroX2 = sinkPin(zero, 5, 2, SFu::X2);
  PhInput* oneX1 = sinkPin(one, 5, 125, SFu::X1);
  PhInput* clr = sinkPin(clear, 7, 40, SFu::CLR);
  PhInput* clk = sinkPin(clock, 9, 40, SFu::CLK);
  PhInput* g1X3 = sinkPin(g1, 9, 9, SFu::X3);
  PhInput* sensitive = sinkPin(one, 11, 11, SFu::CLK);   // ONE into a clock keeps its phase
  // Global blocks get their sites here, ahead of collecting, so the connections can start from a
  // placed source.
  layout_->placeGlobalBlocks();
  collect(layout_);

  prerouteGlobals(layout_);
  preconnectInputMuxes(layout_);

  // Four owners: the pin's input multiplexer (X2 is number 1), two edge multiplexers of column 5
  // and the global site. Row 2 expects the NORTH edge, row 125 below the SOUTH one.
  const std::vector<PhConn*> zeroChain = chainOf(zeroX2);
  ASSERT_EQ(zeroChain.size(), 4u);
  EXPECT_EQ(zeroChain[0], mux(PfuMuxCoord(Point(5, 2), 1)));
  EXPECT_EQ(zeroChain[1], mux(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::NORTH, 5)));
  EXPECT_EQ(zeroChain[2], mux(EdgeMuxCoord::fromDirection(Level::LEVEL3, Direction::NORTH, 5)));
  EXPECT_TRUE(zeroChain[3]->constCoord()->isGlobal());

  const std::vector<PhConn*> oneChain = chainOf(oneX1);
  ASSERT_EQ(oneChain.size(), 4u);
  EXPECT_EQ(oneChain[0], mux(PfuMuxCoord(Point(5, 125), 0)));
  EXPECT_EQ(oneChain[1], mux(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::SOUTH, 5)));
  EXPECT_EQ(oneChain[2], mux(EdgeMuxCoord::fromDirection(Level::LEVEL3, Direction::SOUTH, 5)));

  const std::vector<PhConn*> clrChain = chainOf(clr);
  ASSERT_EQ(clrChain.size(), 2u);
  EXPECT_EQ(clrChain[0], mux(RouteMuxCoord(Point(7, 48), Level::LEVEL2, Direction::S_CLEAR)));
  const std::vector<PhConn*> clkChain = chainOf(clk);
  ASSERT_EQ(clkChain.size(), 2u);
  EXPECT_EQ(clkChain[0], mux(RouteMuxCoord(Point(9, 39), Level::LEVEL1, Direction::N_CLOCK)));

  // G1 and the phase-sensitive clock are only pre-connected where a multiplexer serves.
  const std::vector<PhConn*> g1Chain = chainOf(g1X3);
  // Length 1 means the input multiplexer drives the pin while its own input is still open.
  ASSERT_EQ(g1Chain.size(), 1u);
  EXPECT_EQ(g1Chain[0], mux(PfuMuxCoord(Point(9, 9), 2)));
  EXPECT_FALSE(sensitive->isDriven());
}

TEST_F(PrerouteTest, AnInputMultiplexerInUseIsLeftAlone) {
  SFu* a = placedUnit(block_, layout_, 3, 3);
  Net* n = netFrom(block_, "N", a);
  PhInput* x2 = sinkPin(n, 6, 6, SFu::X2);
  PhInput* x3 = sinkPin(n, 6, 7, SFu::X3);
  // This is the multiplexer of x2's own pin. Its input is already driven from N's source, but its
  // output is not attached to x2; even use by the same net keeps the pass away.
  PhConn* busy = mux(PfuMuxCoord(Point(6, 6), 1));
  busy->inputAt(0)->attachDriver(layout_->placedObjectOf(a)->outputAt(0));
  collect(layout_);
  preconnectInputMuxes(layout_);
  EXPECT_FALSE(x2->isDriven());
  EXPECT_EQ(x3->driver(), mux(PfuMuxCoord(Point(6, 7), 2))->outputAt(0));
  EXPECT_FALSE(mux(PfuMuxCoord(Point(6, 7), 2))->inputAt(0)->isDriven());
}

TEST_F(PrerouteTest, PreroutedAndGlobalNetSinks) {
  Net* zero = globalNet(GlobalSignal::GLOBAL_ZERO, "Z");
  Net* g1 = globalNet(GlobalSignal::GLOBAL_G1, "G");
  Net* n = netFrom(block_, "N", placedUnit(block_, layout_, 3, 3));
  sinkPin(zero, 5, 2, SFu::X2);
  sinkPin(g1, 9, 9, SFu::X3);   // G1 has no fixed chain into a data input
  sinkPin(n, 6, 6, SFu::X2);
  layout_->placeGlobalBlocks();
  const struct {
    Net* net;
    bool prerouted;
  } cases[] = {{zero, true}, {g1, false}, {n, false}};
  // Neither pass runs in this test, so isPrerouted() has to answer before a chain is attached.
  const std::vector<RouteSink*> sinks = collect(layout_);
  ASSERT_EQ(sinks.size(), 3u);
  for (const auto& c : cases) {
    for (RouteSink* s : sinks) {
      if (s->net() != c.net) continue;
      EXPECT_EQ(s->isPrerouted(), c.prerouted) << c.net->name().c_str();
      EXPECT_FALSE(s->isGlobalNet()) << c.net->name().c_str();
    }
  }
  // A connection whose source is the GLOBAL_NET line's own terminal is on a global net.
  Net* line = globalNet(GlobalSignal::GLOBAL_NET, "L");
  sinkPin(line, 7, 7, SFu::X1);
  TypedListIterator<NetSink> loads = line->sinkIterator();
  // Built by hand because the net was made after collect(); both node numbers are 0, the top
  // layout itself.
  RouteSink onLine(layout_, line, line->source(), loads.first(), 0, 0);
  EXPECT_TRUE(onLine.isGlobalNet());
  EXPECT_FALSE(onLine.isPrerouted());
}

}  // namespace
}  // namespace tw
