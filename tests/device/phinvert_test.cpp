// Inversion compensation at the sites, on the shipped 48 x 48 die: a function unit's data
// inputs through its selectors and the exchange of X2 and X3, an I/O block's enable and
// data inputs, and the clock and clear inputs grouped by their driver.

#include "device/edgemxcd.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phinvert.h"
#include "device/phiob.h"
#include "device/routemux.h"
#include "tiletest.h"

namespace tw {
namespace {

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2;

class InversionTest : public test::TileTest {
protected:
  void SetUp() override {
    TileTest::SetUp();
    useShippedDie("8403");
  }

  PhMux& muxAt(const PhCoord& coord) { return *static_cast<PhMux*>(top().muxObjectCreate(coord)); }
  PhOutput* out(const PhCoord& coord) { return muxAt(coord).outputAt(0); }
  PhInput* in(const PhCoord& coord) { return muxAt(coord).inputAt(0); }
  PhFu& unit(int x, int y) { return *static_cast<PhFu*>(top().siteCreate(PfuCoord(Point(x, y)))); }
  PhIob& iob(Side s, int q) { return *static_cast<PhIob*>(top().siteCreate(IobCoord(s, q))); }
  PhOutput* line(GlobalSignal g) { return top().siteCreate(GlobalCoord(g))->outputAt(0); }
  // Attaches each coordinate's input to the previous one's output, the first to driver;
  // answers the last output.
  PhOutput* chain(PhOutput* driver, std::initializer_list<CoordPtr> coords) {
    for (const CoordPtr& c : coords) {
      in(*c)->attachDriver(driver);
      driver = out(*c);
    }
    return driver;
  }
  static CoordPtr route(int x, int y, Level l, Direction d) {
    return CoordPtr(new RouteMuxCoord(Point(x, y), l, d));
  }
  static CoordPtr nearMux(int x, int y, Direction d) { return CoordPtr(new NearMuxCoord(Point(x, y), d)); }
  static CoordPtr outMux(int x, int y, Direction d) { return CoordPtr(new OutMuxCoord(Point(x, y), d)); }
  static CoordPtr fuMux(int x, int y, int i) { return CoordPtr(new PfuMuxCoord(Point(x, y), i)); }
  static void setSelectors(PhFu& fu, int y2, int y3) {
    fu.setY2Select(static_cast<uint8_t>(y2));
    fu.setY3Select(static_cast<uint8_t>(y3));
  }

  DriverSet sources_;
};

// ---- function units ----------------------------------------------------------------------

// X2 and X3 of the unit at (4, 5) through their input multiplexers (which invert) from a
// neighbour-level multiplexer driven by the unit below (which does not).
TEST_F(InversionTest, InvertedDataInputsToggleTheSelectors) {
  PhFu& below = unit(4, 4);
  PhFu& fu = unit(4, 5);
  PhOutput* local = chain(below.outputAt(0), {route(4, 4, L0, N)});
  fu.inputAt(PhFu::X2)->attachDriver(chain(local, {fuMux(4, 5, 1)}));

  setSelectors(fu, 0, 1);
  fu.adjustInputSelectors(sources_);
  EXPECT_EQ(fu.y2Select(), 2);
  EXPECT_EQ(fu.y3Select(), 1);   // X3 is not there: not inverted
  EXPECT_TRUE(sources_.contains(below.outputAt(0)));

  // Without both selectors nothing is touched.
  fu.setY3Select(PhFu::kUnset);
  fu.adjustInputSelectors(sources_);
  EXPECT_EQ(fu.y2Select(), 2);
}

TEST_F(InversionTest, ExchangingX2AndX3) {
  PhFu& fu = unit(4, 5);
  PhOutput* a = out(*route(4, 4, L0, N));
  PhOutput* b = out(*route(3, 5, L0, E));
  PhMux& muxA = muxAt(*fuMux(4, 5, 1));
  PhMux& muxB = muxAt(*fuMux(4, 5, 2));
  muxA.inputAt(0)->attachDriver(a);
  muxB.inputAt(0)->attachDriver(b);
  fu.inputAt(PhFu::X2)->attachDriver(muxA.outputAt(0));
  fu.inputAt(PhFu::X3)->attachDriver(muxB.outputAt(0));
  PhInput* magic = in(MagicMuxCoord(Point(4, 5)));
  magic->attachDriver(muxA.outputAt(0));
  setSelectors(fu, 0, 2);

  // X1 undriven: nothing changes, the selectors neither.
  fu.swapX2X3();
  EXPECT_EQ(muxA.inputAt(0)->driver(), a);
  EXPECT_EQ(fu.y2Select(), 0);
  EXPECT_EQ(fu.y3Select(), 2);

  fu.inputAt(PhFu::X1)->attachDriver(chain(a, {fuMux(4, 5, 0)}));
  fu.swapX2X3();
  EXPECT_EQ(muxA.inputAt(0)->driver(), b);
  EXPECT_EQ(muxB.inputAt(0)->driver(), a);
  EXPECT_EQ(fu.inputAt(PhFu::X2)->driver(), muxA.outputAt(0));
  EXPECT_EQ(fu.inputAt(PhFu::X3)->driver(), muxB.outputAt(0));
  EXPECT_EQ(magic->driver(), muxB.outputAt(0));   // the magic wire keeps its signal
  EXPECT_EQ(fu.y2Select(), 3);
  EXPECT_EQ(fu.y3Select(), 0);
  EXPECT_EQ(a->useCount(), 2);   // muxB and the X1 multiplexer
  EXPECT_EQ(b->useCount(), 1);

  // A magic multiplexer fed from elsewhere cannot follow.
  magic->attachDriver(a);
  EXPECT_THROW(fu.swapX2X3(), test::ProgramEnded);
}

TEST_F(InversionTest, AnInvertedX1ExchangesX2AndX3) {
  PhFu& below = unit(4, 4);
  PhFu& fu = unit(4, 5);
  PhOutput* local = chain(below.outputAt(0), {route(4, 4, L0, N)});
  fu.inputAt(PhFu::X1)->attachDriver(chain(local, {fuMux(4, 5, 0)}));
  PhMux& muxB = muxAt(*fuMux(4, 5, 2));
  muxB.inputAt(0)->attachDriver(local);
  fu.inputAt(PhFu::X3)->attachDriver(muxB.outputAt(0));
  setSelectors(fu, 1, 3);
  fu.adjustInputSelectors(sources_);
  // X3 inverted: y3 3 stays; X1 inverted: X3's signal moves to X2, the selectors swap.
  EXPECT_EQ(fu.inputAt(PhFu::X2)->driver(), muxAt(*fuMux(4, 5, 1)).outputAt(0));
  EXPECT_FALSE(fu.inputAt(PhFu::X3)->isDriven());
  EXPECT_EQ(fu.y2Select(), 1);
  EXPECT_EQ(fu.y3Select(), 3);
}

// ---- I/O blocks ----------------------------------------------------------------------------

TEST_F(InversionTest, AnInvertedEnableFlipsThePolarity) {
  PhIob& block = iob(Side::TOP, 5);
  bool before = block.enableInverted();
  // The constant ONE always arrives inverted.
  in(*route(5, 47, L1, N))->attachDriver(line(GlobalSignal::GLOBAL_ONE));
  block.inputAt(PhIob::ENTOPADA)->attachDriver(out(*route(5, 47, L1, N)));
  EXPECT_TRUE(block.checkInversions(sources_));
  EXPECT_NE(block.enableInverted(), before);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(sources_.count(), 0);   // global lines are not kept
}

// The data input passes the output multiplexer facing off the chip, which the I/O block
// inverts: the driving unit makes up for it unless its polarity is already taken.
TEST_F(InversionTest, AnInvertedDataInputInvertsTheDrivingUnit) {
  PhIob& block = iob(Side::TOP, 5);
  PhFu& fu = unit(5, 47);
  fu.setRegisterOnOutput(false);
  setSelectors(fu, 0, 0);
  block.inputAt(PhIob::DTOPADA)->attachDriver(
      chain(fu.outputAt(0), {nearMux(5, 47, N), outMux(5, 47, N)}));
  ASSERT_TRUE(block.inputAt(PhIob::DTOPADA)->isInverted());

  EXPECT_TRUE(block.checkInversions(sources_));
  EXPECT_TRUE(fu.outputInverted());
  EXPECT_EQ(fu.y2Select(), 2);
  EXPECT_TRUE(sources_.contains(fu.outputAt(0)));

  // Now its polarity is taken: a second look reports the inversion.
  EXPECT_FALSE(block.checkInversions(sources_));
  EXPECT_TRUE(sawReport(49425));
  EXPECT_TRUE(fu.outputInverted());
}

// ---- clock and clear -----------------------------------------------------------------------

// The unit at (3, 3) reaches the clock of (3, 4) through its own column's chain (one
// inversion) and the clock of (4, 4) through the next column's (two).
class ClockTest : public InversionTest {
protected:
  void drive(bool ownColumn, bool nextColumn) {
    PhOutput* source = unit(3, 3).outputAt(0);
    if (ownColumn) {
      PhOutput* link = chain(source, {nearMux(3, 3, N), outMux(3, 3, N), route(3, 3, L1, Direction::N_CLOCK)});
      unit(3, 4).inputAt(PhFu::CLK)->attachDriver(link);
    }
    if (nextColumn) {
      PhOutput* link = chain(source, {nearMux(3, 3, E), outMux(3, 3, E), nearMux(4, 3, N),
                                      outMux(4, 3, N), route(4, 3, L1, Direction::N_CLOCK)});
      unit(4, 4).inputAt(PhFu::CLK)->attachDriver(link);
    }
  }
};

TEST_F(ClockTest, AllSinksInvertedInvertTheDriver) {
  drive(true, false);
  PhFu& driver = unit(3, 3);
  driver.setRegisterOnOutput(false);
  setSelectors(driver, 1, 0);
  EXPECT_TRUE(checkClockClearInversion(top(), sources_));
  EXPECT_TRUE(driver.outputInverted());
  EXPECT_EQ(driver.y2Select(), 3);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ClockTest, ADriverThatCannotInvertIsReported) {
  drive(true, false);
  unit(3, 3).setRegisterOnOutput(true);
  EXPECT_FALSE(checkClockClearInversion(top(), sources_));
  EXPECT_TRUE(sawReport(49438));
}

TEST_F(ClockTest, SinksThatDisagreeAreAConflict) {
  drive(true, true);
  EXPECT_FALSE(checkClockClearInversion(top(), sources_));
  EXPECT_TRUE(sawReport(49439));
  EXPECT_FALSE(unit(3, 3).outputInverted());
}

// The global clock reaches row 0 through the chain's entry and row 5 through the first
// link, neither inverting: one group, nothing to do.
TEST_F(ClockTest, AGlobalClockSeenTheSameEverywhere) {
  PhOutput* clk = line(GlobalSignal::GLOBAL_CLK);
  unit(3, 0).inputAt(PhFu::CLK)->attachDriver(
      chain(clk, {CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(L1, Direction::N_CLOCK, 3)))}));
  unit(3, 5).inputAt(PhFu::CLK)->attachDriver(chain(clk, {route(3, 3, L1, Direction::N_CLOCK)}));
  EXPECT_TRUE(checkClockClearInversion(top(), sources_));
  EXPECT_TRUE(reports().empty());
}

// A driver whose polarity a data input relies on conflicts even when no clear input sees
// it inverted.
TEST_F(ClockTest, AClearDriverThatAlsoFeedsDataIsAConflict) {
  PhFu& driver = unit(3, 32);
  PhOutput* link = chain(driver.outputAt(0), {nearMux(3, 32, S), outMux(3, 32, S),
                                              route(3, 32, L2, Direction::S_CLEAR)});
  unit(3, 31).inputAt(PhFu::CLR)->attachDriver(link);
  EXPECT_TRUE(checkClockClearInversion(top(), sources_));
  sources_.add(driver.outputAt(0));
  EXPECT_FALSE(checkClockClearInversion(top(), sources_));
  EXPECT_TRUE(sawReport(49447));
}

}  // namespace
}  // namespace tw
