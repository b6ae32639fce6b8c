// The destination lists of the outputs: where the wires of each multiplexer kind end, in
// list order, at the chip edges and inside, on the default die of 128 cells per side; the
// top tile's count of computed lists; the restricted list of a constant line.

#include <algorithm>
#include <memory>

#include "design/block.h"
#include "design/phlay.h"
#include "device/die.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routemux.h"
#include "graphtest.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::pinText;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST, NC = Direction::N_CLOCK, SC = Direction::S_CLEAR;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;

// A level-0 multiplexer at the far end of a 4-cell block is a near multiplexer.
std::string route(int x, int y, Level l, Direction d) {
  RouteMuxCoord c(Point(x, y), l, d);
  if (l == L0 && c.isAlignedForLevel(L1)) return pinText(NearMuxCoord(Point(x, y), d));
  return pinText(c);
}
std::string farMux(int x, int y, Direction d) { return pinText(FarMuxCoord(Point(x, y), d)); }
std::string outMux(int x, int y, Direction d) { return pinText(OutMuxCoord(Point(x, y), d)); }
std::string fuMux(int x, int y, int i) { return pinText(PfuMuxCoord(Point(x, y), i)); }
std::string edge(Level l, Direction d, int q) { return pinText(EdgeMuxCoord::fromDirection(l, d, q)); }
std::string edgeAt(Level l, Side s, int q) { return pinText(EdgeMuxCoord(l, s, q)); }
std::string unit(int x, int y, int input = 0) { return pinText(PfuCoord(Point(x, y)), input); }
std::string iob(Side s, int q, int input = 0) { return pinText(IobCoord(s, q), input); }

class DestinationsTest : public test::TileTest {
protected:
  PhOutput* output(const PhCoord& coord) { return top().muxObjectCreate(coord)->outputAt(0); }
  std::vector<std::string> destinationsOf(const PhCoord& coord) {
    PhOutput* out = output(coord);
    return test::inputTexts(out->destinations());
  }
};

TEST_F(DestinationsTest, WiresOfEachLevel) {
  struct Case {
    const char* what;
    CoordPtr coord;
    std::vector<std::string> expected;
  };
  std::vector<std::string> wireNorth;   // a length-4 wire ending in the top row
  for (int y = 124; y < 128; ++y)
    for (int i = 0; i < 3; ++i) wireNorth.push_back(fuMux(5, y, i));
  wireNorth.insert(wireNorth.end(), {farMux(5, 127, N), edge(L0, S, 5), route(5, 127, L1, N),
                                     route(5, 127, L2, N), edge(L2, S, 5), edge(L3, S, 5)});
  std::vector<std::string> sixteenNorth;   // a length-16 wire ending in the top row
  for (int y = 115; y < 127; y += 4)
    sixteenNorth.insert(sixteenNorth.end(),
                        {route(5, y, L1, N), farMux(5, y, N), route(5, y + 1, L1, S)});
  sixteenNorth.insert(sixteenNorth.end(), {route(5, 127, L1, N), farMux(5, 127, N),
                                           edge(L1, S, 5), route(5, 127, L2, N), edge(L3, S, 5)});
  std::vector<std::string> sixteenEast;   // inside: the level-2 wire goes on, no edge
  for (int x = 19; x < 35; x += 4)
    sixteenEast.insert(sixteenEast.end(),
                       {route(x, 6, L1, E), farMux(x, 6, E), route(x + 1, 6, L1, W)});
  sixteenEast.push_back(route(31, 6, L2, E));

  Case cases[] = {
      {"a neighbour wire entering at the bottom edge starts the clock chain too",
       CoordPtr(new EdgeMuxCoord(L0, Side::BOTTOM, 5)),
       {fuMux(5, 0, 0), fuMux(5, 0, 1), fuMux(5, 0, 2), route(5, 0, L0, N), route(5, 0, L0, E),
        route(5, 0, L0, W), edge(L1, NC, 5)}},
      {"an inner neighbour wire into a block end", CoordPtr(new RouteMuxCoord(Point(6, 6), L0, N)),
       {fuMux(6, 7, 0), fuMux(6, 7, 1), fuMux(6, 7, 2), route(6, 7, L0, N), route(6, 7, L0, E),
        route(6, 7, L0, W)}},
      {"a length-4 wire ending in the top row", CoordPtr(new RouteMuxCoord(Point(5, 123), L1, N)),
       wireNorth},
      {"a near multiplexer in the top row",
       CoordPtr(new NearMuxCoord(Point(5, 127), N)),
       {outMux(5, 127, N), route(5, 127, L1, N), edge(L1, S, 5), route(5, 127, L2, N),
        edge(L2, S, 5), edge(L3, S, 5)}},
      {"an inner near multiplexer", CoordPtr(new NearMuxCoord(Point(8, 6), W)),
       {outMux(8, 6, W), route(8, 6, L1, W), route(7, 6, L1, E)}},
      {"a far multiplexer", CoordPtr(new FarMuxCoord(Point(8, 6), W)), {outMux(8, 6, W)}},
      {"a length-16 wire ending on the chip edge", CoordPtr(new RouteMuxCoord(Point(5, 111), L2, N)),
       sixteenNorth},
      {"an inner length-16 wire", CoordPtr(new RouteMuxCoord(Point(15, 6), L2, E)), sixteenEast},
      {"a chain multiplexer on the chip edge ends its chain",
       CoordPtr(new RouteMuxCoord(Point(5, 127), L1, NC)), {}},
      {"the clear chain's multiplexer in row 0", CoordPtr(new RouteMuxCoord(Point(5, 0), L2, SC)), {}},
  };
  for (Case& c : cases) EXPECT_EQ(destinationsOf(*c.coord), c.expected) << c.what;
}

TEST_F(DestinationsTest, WiresIntoTheSites) {
  std::vector<std::string> clock, clear;
  for (int y = 124; y < 128; ++y) clock.push_back(unit(5, y, PhFu::CLK));
  clock.push_back(route(5, 127, L1, N));   // no clock link beyond the top row
  for (int y = 15; y >= 0; --y) clear.push_back(unit(5, y, PhFu::CLR));
  struct Case {
    const char* what;
    CoordPtr coord;
    std::vector<std::string> expected;
  };
  Case cases[] = {
      {"an output multiplexer facing off the chip drives the I/O block's data",
       CoordPtr(new OutMuxCoord(Point(5, 127), N)), {iob(Side::TOP, 5, PhIob::DTOPADA)}},
      {"a length-4 multiplexer facing off the chip drives the enable",
       CoordPtr(new RouteMuxCoord(Point(5, 127), L1, N)), {iob(Side::TOP, 5, PhIob::ENTOPADA)}},
      {"a length-16 multiplexer facing off the chip drives the second data input",
       CoordPtr(new RouteMuxCoord(Point(0, 9), L2, W)), {iob(Side::LEFT, 9, PhIob::DFORPADB)}},
      {"the clock chain's last link", CoordPtr(new RouteMuxCoord(Point(5, 123), L1, NC)), clock},
      {"the clear chain's last link", CoordPtr(new RouteMuxCoord(Point(5, 16), L2, SC)), clear},
      {"the X1 input multiplexer feeds the unit only", CoordPtr(new PfuMuxCoord(Point(3, 4), 0)),
       {unit(3, 4)}},
      {"the X3 input multiplexer also feeds the magic multiplexer",
       CoordPtr(new PfuMuxCoord(Point(3, 4), 2)),
       {unit(3, 4, PhFu::X3), pinText(MagicMuxCoord(Point(3, 4)))}},
  };
  for (Case& c : cases) EXPECT_EQ(destinationsOf(*c.coord), c.expected) << c.what;

  auto listOf = [&](const PhCoord& site, int output) {
    PhOutput* out = top().siteCreate(site)->outputAt(output);
    return test::inputTexts(out->destinations());
  };
  EXPECT_EQ(listOf(PfuCoord(Point(4, 4)), 0),
            (std::vector<std::string>{route(4, 4, L0, N), route(4, 4, L0, S), route(4, 4, L0, E),
                                      route(4, 4, L0, W)}));
  EXPECT_EQ(listOf(PadCoord(Side::RIGHT, 7), 0), (std::vector<std::string>{iob(Side::RIGHT, 7, 3)}));
  const Side T = Side::TOP, B = Side::BOTTOM;
  EXPECT_EQ(listOf(IobCoord(T, 6), PhIob::DELDATA),
            (std::vector<std::string>{edgeAt(L1, T, 6), edgeAt(L2, T, 6), edgeAt(L3, T, 6),
                                      edge(L2, SC, 6)}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::DELDATA),
            (std::vector<std::string>{edgeAt(L1, B, 6), edgeAt(L2, B, 6), edgeAt(L3, B, 6),
                                      edge(L1, NC, 6)}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::DATA), (std::vector<std::string>{edgeAt(L0, B, 6)}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::DTOPADB),
            (std::vector<std::string>{edgeAt(L1, B, 6), edgeAt(L2, B, 6)}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::ENTOPADB),
            (std::vector<std::string>{edgeAt(L1, B, 6), edgeAt(L3, B, 6)}));
  EXPECT_EQ(listOf(IobCoord(Side::LEFT, 6), PhIob::ENTOPADB),
            (std::vector<std::string>{edgeAt(L1, Side::LEFT, 6)}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::DTOPAD), (std::vector<std::string>{pinText(PadCoord(B, 6))}));
  EXPECT_EQ(listOf(IobCoord(B, 6), PhIob::GSIG), std::vector<std::string>{});   // no special pin
}

// The shipped 48 x 48 die has its clock pin at LEFT 23: that I/O block drives the clock line.
// On every shipped die the neighbour-level multiplexer of an edge cell facing out of the
// chip is a near multiplexer, which reaches the I/O block through the output multiplexer;
// a routing multiplexer of the neighbour or the chip-length level facing off the chip has
// no wire to follow and ends the program.
TEST_F(DestinationsTest, OnlyLength4And16RoutingMultiplexersFaceOffTheChip) {
  for (const char* device : {"8403", "8404", "8406", "8410"}) {
    SCOPED_TRACE(device);
    useShippedDie(device);
    const int last = Die::cellsPerSide() - 1;
    for (int q = 0; q <= last; ++q) {
      for (auto [cell, d] : {std::pair{Point(q, 0), S}, std::pair{Point(q, last), N},
                             std::pair{Point(0, q), W}, std::pair{Point(last, q), E}}) {
        PhConn* made = top().muxObjectCreate(RouteMuxCoord(cell, L0, d));
        ASSERT_NE(dynamic_cast<PhNearMux*>(made), nullptr) << test::taggedText(*made->constCoord());
      }
    }
  }
  useShippedDie("8410");
  for (Level level : {L0, L3}) {
    SCOPED_TRACE(level.name());
    PhRouteMux offChip(Point(5, 127), level, N, &top());
    DestinationBuilder list;
    EXPECT_THROW(offChip.destinations(list, offChip.outputAt(0)), test::ProgramEnded);
    EXPECT_TRUE(list.isEmpty());
  }
}

TEST_F(DestinationsTest, TheClockPinDrivesTheClockLine) {
  useShippedDie("8403");
  PhOutput* gsig = top().siteCreate(IobCoord(Side::LEFT, 23))->outputAt(PhIob::GSIG);
  EXPECT_EQ(test::inputTexts(gsig->destinations()),
            std::vector<std::string>{pinText(GlobalCoord(GlobalSignal::GLOBAL_CLK))});
}

TEST_F(DestinationsTest, GlobalLines) {
  auto listOf = [&](int signal, int output) {
    PhOutput* out = top().siteCreate(GlobalCoord(GlobalSignal(signal)))->outputAt(output);
    return test::inputTexts(out->destinations());
  };
  const Side Lf = Side::LEFT, Rt = Side::RIGHT, T = Side::TOP, B = Side::BOTTOM;
  EXPECT_EQ(listOf(GlobalSignal::GLOBAL_WREN, 5),
            (std::vector<std::string>{edgeAt(L3, Lf, 5), edgeAt(L3, Rt, 5)}));
  EXPECT_EQ(listOf(GlobalSignal::GLOBAL_RDEN, 7),
            (std::vector<std::string>{edgeAt(L2, Lf, 7), edgeAt(L2, Rt, 7)}));
  EXPECT_EQ(listOf(GlobalSignal::GLOBAL_REGDATA, 7),
            (std::vector<std::string>{edgeAt(L3, Lf, 7), edgeAt(L3, Rt, 7)}));
  EXPECT_EQ(listOf(GlobalSignal::GLOBAL_REGWORD, 7),
            (std::vector<std::string>{edgeAt(L2, T, 7), edgeAt(L3, T, 7), edgeAt(L2, B, 7),
                                      edgeAt(L3, B, 7)}));

  // The constants: every wire leaving the chip edge, the clear chain's entries and links
  // and the clock chain's entries: (17 + N / 16) x N entries.
  std::vector<std::string> one = listOf(GlobalSignal::GLOBAL_ONE, 0);
  EXPECT_EQ(one.size(), 3200u);
  EXPECT_EQ(std::vector<std::string>(one.begin(), one.begin() + 4),
            (std::vector<std::string>{farMux(0, 0, S), route(0, 0, L1, S), route(0, 0, L2, S),
                                      edgeAt(L3, B, 0)}));
  EXPECT_EQ(one[16 * 128], edge(L2, SC, 0));
  EXPECT_EQ(one[17 * 128], route(0, 16, L2, SC));
  EXPECT_EQ(one.back(), edge(L1, NC, 127));

  // The global nets: both chains' entries, then the clear and the clock links.
  std::vector<std::string> clk = listOf(GlobalSignal::GLOBAL_CLK, 0);
  EXPECT_EQ(clk.size(), 128u * (2 + 7 + 31));
  EXPECT_EQ(clk[0], edge(L1, NC, 0));
  EXPECT_EQ(clk[1], edge(L2, SC, 0));
  EXPECT_EQ(clk[256], route(0, 16, L2, SC));
  EXPECT_EQ(clk[256 + 7 * 128], route(0, 3, L1, NC));
  EXPECT_EQ(clk.back(), route(127, 123, L1, NC));
}

TEST_F(DestinationsTest, ConstantLinesOfASubBlockDoNotEnterTheClockChain) {
  LayoutBlock block;
  block.clearProvisionalTop();
  Layout layout(&block);
  top_ = std::make_unique<HighTile>(&layout);
  PhOutput* zero = top().siteCreate(GlobalCoord(GlobalSignal::GLOBAL_ZERO))->outputAt(0);
  std::vector<std::string> texts = test::inputTexts(zero->destinations());
  EXPECT_EQ(texts.size(), 3200u - 128u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), edge(L1, NC, 5)), 0);
  top_.reset();
}

// The sources of the sites' inputs: the clock from the clock chain of the 4-row block
// below, the clear from the clear chain of the 16-row block above, the data inputs from
// the input multiplexers; the I/O blocks from the edge cell; pads have none.
TEST_F(DestinationsTest, SourcesOfTheSites) {
  auto sourcesOf = [&](const PhCoord& site, int input) {
    PhConn* r = top().siteCreate(site);
    PtrList list;
    r->sources(list, r->inputAt(input));
    return test::outputTexts(list);
  };
  using Texts = std::vector<std::string>;
  auto fu = [](int x, int y) { return PfuCoord(Point(x, y)); };
  EXPECT_EQ(sourcesOf(fu(7, 5), PhFu::CLK), Texts{route(7, 3, L1, NC)});
  EXPECT_EQ(sourcesOf(fu(7, 4), PhFu::CLK), Texts{route(7, 3, L1, NC)});
  EXPECT_EQ(sourcesOf(fu(7, 2), PhFu::CLK), Texts{edge(L1, NC, 7)});
  EXPECT_EQ(sourcesOf(fu(7, 5), PhFu::CLR), Texts{route(7, 16, L2, SC)});
  EXPECT_EQ(sourcesOf(fu(7, 111), PhFu::CLR), Texts{route(7, 112, L2, SC)});
  EXPECT_EQ(sourcesOf(fu(7, 112), PhFu::CLR), Texts{edge(L2, SC, 7)});
  EXPECT_EQ(sourcesOf(fu(7, 5), PhFu::X2), Texts{pinText(PfuMuxCoord(Point(7, 5), 1))});
  EXPECT_EQ(sourcesOf(IobCoord(Side::RIGHT, 7), PhIob::DFORPADB), Texts{route(127, 7, L2, E)});
  EXPECT_EQ(sourcesOf(IobCoord(Side::BOTTOM, 7), PhIob::DTOPADA), Texts{outMux(7, 0, S)});
  EXPECT_EQ(sourcesOf(IobCoord(Side::TOP, 7), PhIob::ENTOPADA), Texts{route(7, 127, L1, N)});
  EXPECT_EQ(sourcesOf(PadCoord(Side::TOP, 7), 0), Texts{});
  // An input of another resource adds nothing.
  PhConn* unit = top().siteCreate(fu(7, 5));
  PtrList list;
  unit->sources(list, top().siteCreate(fu(8, 5))->inputAt(PhFu::CLK));
  EXPECT_TRUE(list.isEmpty());
}

// The magic wire of cell (0, 126) comes from the north edge of its block, which is the
// chip's top edge: a top block reaches the chip-edge multiplexers there, a sub-block does
// not.
TEST_F(DestinationsTest, MagicWiresReachTheChipEdgeOnlyInTopBlocks) {
  std::vector<std::string> inner = {farMux(0, 127, N), route(0, 127, L1, N), route(0, 126, L1, W),
                                    edge(L1, S, 0), route(0, 127, L2, N)};
  std::vector<std::string> all = inner;
  all.insert(all.end(), {edge(L2, S, 0), edge(L3, S, 0)});
  EXPECT_EQ(destinationsOf(MagicMuxCoord(Point(0, 126))), all);

  LayoutBlock block;
  block.clearProvisionalTop();
  Layout layout(&block);
  top_ = std::make_unique<HighTile>(&layout);
  EXPECT_EQ(destinationsOf(MagicMuxCoord(Point(0, 126))), inner);
  top_.reset();
  block.setAnchoredY();
  top_ = std::make_unique<HighTile>(&layout);
  EXPECT_EQ(destinationsOf(MagicMuxCoord(Point(0, 126))), all);
  top_.reset();
}

// The chip-length wire from the left edge, on the smallest die (48 cells, 3 tiles).
TEST_F(DestinationsTest, ChipLengthWire) {
  test::useDie(3);
  std::vector<std::string> expected = {edgeAt(L1, Side::LEFT, 5), edgeAt(L2, Side::LEFT, 5),
                                       route(0, 5, L1, W), route(0, 5, L2, W)};
  for (int tile = 0; tile < 3; ++tile) {
    for (int k = 0; k < 4; ++k) {
      int x = 16 * tile + 4 * k + 3;
      expected.push_back(route(x, 5, L1, E));
      expected.push_back(x == 47 ? edge(L1, W, 5) : route(x + 1, 5, L1, W));
    }
    int x = 16 * tile + 15;
    expected.push_back(route(x, 5, L2, E));
    expected.push_back(x == 47 ? edge(L2, W, 5) : route(x + 1, 5, L2, W));
  }
  EXPECT_EQ(destinationsOf(EdgeMuxCoord(L3, Side::LEFT, 5)), expected);

  // Northwards the clock chain starts at every block edge but the last; the bottom side's
  // chain entry comes before the wire.
  std::vector<std::string> north = destinationsOf(EdgeMuxCoord(L3, Side::BOTTOM, 5));
  EXPECT_EQ(north[4], edge(L1, NC, 5));
  EXPECT_EQ(north[7], route(5, 3, L1, NC));
  EXPECT_EQ(std::count(north.begin(), north.end(), route(5, 47, L1, NC)), 0);
  std::vector<std::string> south = destinationsOf(EdgeMuxCoord(L3, Side::TOP, 5));
  EXPECT_EQ(south[4], edge(L2, SC, 5));
  EXPECT_EQ(std::count(south.begin(), south.end(), route(5, 32, L2, SC)), 1);
  EXPECT_EQ(std::count(south.begin(), south.end(), route(5, 0, L2, SC)), 0);
}

TEST_F(DestinationsTest, ComputedListsAreCountedOnTheTopTile) {
  PhOutput* out = output(NearMuxCoord(Point(8, 6), W));
  EXPECT_FALSE(out->hasDestinationList());
  ASSERT_FALSE(out->destinations().empty());
  EXPECT_EQ(top().destinationListCount(), 1);
  const std::vector<PhInput*> first(out->destinations().begin(), out->destinations().end());
  out->destinations();   // already computed: nothing more
  out->computeDestinations();
  EXPECT_EQ(top().destinationListCount(), 1);
  EXPECT_EQ(out->destinations().size(), 3u);

  // Release with a user: the list goes all the same, but the output must stay.
  first[0]->attachDriver(out);
  EXPECT_FALSE(out->release(0));
  EXPECT_FALSE(out->hasDestinationList());
  EXPECT_EQ(top().destinationListCount(), 0);
  EXPECT_FALSE(out->release(1));   // nothing left to drop
  EXPECT_EQ(top().destinationListCount(), 0);

  // A multiplexer whose wire ends at the chip edge reaches nothing: not counted.
  output(RouteMuxCoord(Point(5, 127), L1, NC))->computeDestinations();
  EXPECT_EQ(top().destinationListCount(), 0);

  out->computeDestinations();
  EXPECT_FALSE(out->release(2));   // the router's mode keeps everything
  EXPECT_TRUE(out->hasDestinationList());
  top().release(1);
  EXPECT_FALSE(out->hasDestinationList());
  EXPECT_EQ(top().destinationListCount(), 0);
  // Computed again, the list holds the same inputs in the same order.
  EXPECT_EQ(std::vector<PhInput*>(out->destinations().begin(), out->destinations().end()), first);
}

// The maze search walks one output's list while the lists of the outputs it reaches are
// computed and dropped: the walk keeps seeing the same entries at the same place.
TEST_F(DestinationsTest, AWalkedListStaysWhileOtherListsAreComputedAndDropped) {
  PhOutput* wire = output(RouteMuxCoord(Point(15, 6), L2, E));
  std::span<PhInput* const> walked = wire->destinations();
  const std::vector<PhInput*> copy(walked.begin(), walked.end());
  std::size_t seen = 0;
  for (PhInput* input : walked) {
    ASSERT_EQ(input, copy[seen++]);
    PhOutput* fed = input->owner()->outputAt(0);
    ASSERT_FALSE(fed->destinations().empty());
    for (PhInput* next : fed->destinations()) next->owner()->outputAt(0)->destinations();
    fed->release(1);
  }
  EXPECT_EQ(seen, copy.size());
  EXPECT_EQ(wire->destinations().data(), walked.data());
}

// A constant line tied to one I/O block needs only the edge positions beside it; every
// group of the list uses the same positions. The list counts as computed, so that dropping
// it keeps the top tile's count right.
TEST_F(DestinationsTest, ConstantLineNearOneIob) {
  auto positionsOf = [&](Side s, int q) {
    PhOutput* out = output(RouteMuxCoord(Point(64, 64), L0, E));   // any output will do
    out->release(1);
    int before = top().destinationListCount();
    computeEdgeDestinationsNear(*out, s, q);
    EXPECT_EQ(top().destinationListCount(), before + 1);
    std::vector<std::string> texts = test::inputTexts(out->destinations());
    out->release(1);
    EXPECT_EQ(top().destinationListCount(), before);
    return texts;
  };
  auto expectedAt = [&](Side s, int lo, int hi) {
    Direction o = s == Side::LEFT ? W : s == Side::RIGHT ? E : s == Side::TOP ? N : S;
    auto cell = [&](int p) {
      return s == Side::LEFT ? Point(0, p) : s == Side::RIGHT ? Point(127, p)
             : s == Side::TOP ? Point(p, 127) : Point(p, 0);
    };
    std::vector<std::string> texts;
    for (int p = lo; p <= hi; ++p)
      texts.insert(texts.end(),
                   {farMux(cell(p).x, cell(p).y, o), route(cell(p).x, cell(p).y, L1, o),
                    route(cell(p).x, cell(p).y, L2, o), edgeAt(L3, s, p)});
    for (int p = lo; p <= hi; ++p) texts.push_back(edge(L2, SC, p));
    for (int y = 16; y < 128; y += 16)
      for (int x = lo; x <= hi; ++x) texts.push_back(route(x, y, L2, SC));
    for (int p = lo; p <= hi; ++p) texts.push_back(edge(L1, NC, p));
    return texts;
  };
  EXPECT_EQ(positionsOf(Side::LEFT, 0), expectedAt(Side::LEFT, 0, 1));
  EXPECT_EQ(positionsOf(Side::TOP, 127), expectedAt(Side::TOP, 126, 127));
  EXPECT_EQ(positionsOf(Side::BOTTOM, 40), expectedAt(Side::BOTTOM, 39, 41));
}

}  // namespace
}  // namespace tw
