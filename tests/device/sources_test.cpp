// The source lists of the multiplexers: which wires the device's pattern brings to each
// kind, in the order of the lists, at the chip edges and inside, on the default die of 128
// cells per side. The multiplexers stand on a tile that makes stand-ins for what they name.

#include <functional>
#include <memory>

#include "design/block.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routemux.h"
#include "device/ymux.h"
#include "graphtest.h"

namespace tw {
namespace {

using test::GraphTile;
using test::ProgramEnded;
using test::pinText;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST, NC = Direction::N_CLOCK, SC = Direction::S_CLEAR;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;
const Side B = Side::BOTTOM, T = Side::TOP, Lf = Side::LEFT, Rt = Side::RIGHT;

// These helpers name a pin by building its coordinate and asking for its text. The expected lists
// are then compared as strings with outputTexts, and no resource has to exist for them.
std::string route(int x, int y, Level l, Direction d) { return pinText(RouteMuxCoord(Point(x, y), l, d)); }
std::string nearMux(int x, int y, Direction d) { return pinText(NearMuxCoord(Point(x, y), d)); }
std::string farMux(int x, int y, Direction d) { return pinText(FarMuxCoord(Point(x, y), d)); }
std::string outMux(int x, int y, Direction d) { return pinText(OutMuxCoord(Point(x, y), d)); }
std::string magic(int x, int y) { return pinText(MagicMuxCoord(Point(x, y))); }
std::string fuMux(int x, int y, int i) { return pinText(PfuMuxCoord(Point(x, y), i)); }
std::string fu(int x, int y) { return pinText(PfuCoord(Point(x, y))); }
// Names an edge multiplexer by the direction in which it drives into the chip: N enters at the
// bottom, S at the top, E at the left and W at the right. The next helper names the same kind by
// its side instead.
std::string edge(Level l, Direction d, int q) { return pinText(EdgeMuxCoord::fromDirection(l, d, q)); }
std::string edgeAt(Level l, Side s, int q) { return pinText(EdgeMuxCoord(l, s, q)); }
// The last argument is the output of the block, which matters because an I/O block drives
// different wires from different outputs.
std::string iob(Side s, int q, int output = 0) { return pinText(IobCoord(s, q), output); }
// For the register lines the output number is the position along the edge, so global(REGWORD, 5)
// is the line at position 5.
std::string global(int g, int output = 0) { return pinText(GlobalCoord(GlobalSignal(g)), output); }

// Held as int so that they can be passed to global, which takes the signal as a number.
const int ZERO = GlobalSignal::GLOBAL_ZERO, ONE = GlobalSignal::GLOBAL_ONE,
          CLK = GlobalSignal::GLOBAL_CLK, CLR = GlobalSignal::GLOBAL_CLR,
          G1 = GlobalSignal::GLOBAL_G1, G2 = GlobalSignal::GLOBAL_G2,
          RDEN = GlobalSignal::GLOBAL_RDEN, WREN = GlobalSignal::GLOBAL_WREN,
          REGDATA = GlobalSignal::GLOBAL_REGDATA, REGWORD = GlobalSignal::GLOBAL_REGWORD;

using MakeMux = std::function<PhMux*(AObject*)>;

// The multiplexer is not built yet, because the tile it stands on belongs to the fixture and is
// handed in later. The arguments are captured by value since the function runs after this call has
// returned.
MakeMux routeAt(int x, int y, Level l, Direction d) {
  return [=](AObject* t) { return new PhRouteMux(Point(x, y), l, d, t); };
}
MakeMux nearAt(int x, int y, Direction d) {
  return [=](AObject* t) { return new PhNearMux(Point(x, y), d, t); };
}
MakeMux farAt(int x, int y, Direction d) {
  return [=](AObject* t) { return new PhFarMux(Point(x, y), d, t); };
}
// Takes a direction, not a side, so it pairs with edge in the expected lists.
MakeMux edgeMuxAt(Level l, Direction d, int q) {
  return [=](AObject* t) { return new PhEdgeMux(l, d, q, t); };
}

// The expected texts are compared as a whole vector: a missing wire, an extra one or two in the
// wrong order all fail.
struct SourceCase {
  const char* what;
  MakeMux make;
  std::vector<std::string> expected;
};

class SourcesTest : public test::DeviceTest {
protected:
  // Builds the multiplexer on the tile, asks for the sources of its input 0 and returns their
  // texts in list order. The multiplexer lives until the texts have been made.
  std::vector<std::string> sourcesOf(const MakeMux& make) {
    std::unique_ptr<PhMux> mux(make(&tile_));
    PtrList list;
    mux->sources(list, mux->inputAt(0));
    return test::outputTexts(list);
  }
  // Any block set on this tile affects the lists built after it in the same test. Each test gets a
  // fresh tile with its own fixture.
  GraphTile tile_;
};

// Wires of length 4 and 16 start at the last cell of their block in the direction they run. The
// north one at (5,7) therefore takes the length-4 wire from y 3, which is 7 - 4, while the
// length-16 wire behind it would start at 7 - 16, below the chip, so the edge multiplexer replaces
// it. A wire coming the other way starts at the first cell of a later block: from x 15, the west
// length-4 wire is the one at 20, which covers 19 down to 16.
TEST_F(SourcesTest, TileMultiplexers) {
  // Three edge rules recur in these cases. A wire that would start outside the chip is replaced by
  // the edge multiplexer of its direction and level. Where nothing lies ahead, as at x 127 going
  // east, the two constants take the place of the opposing wires. A length-1 neighbour at the far
  // end of its block, such as (4,3) going north, gives its output multiplexer. The clock chain
  // climbs in steps of 4 and the clear chain descends in steps of 16, so rows 3 and 112 are where
  // each takes its edge entry.
  const SourceCase cases[] = {
      {"an inner neighbour-level multiplexer: its unit and the wires from three sides",
       routeAt(5, 5, L0, N),
       {fu(5, 5), route(5, 4, L0, N), route(4, 5, L0, E), route(6, 5, L0, W)}},
      {"the same in row 0: the edge multiplexer below", routeAt(5, 0, L0, N),
       {fu(5, 0), edge(L0, N, 5), route(4, 0, L0, E), route(6, 0, L0, W)}},
      {"neighbours at the far end of their blocks give their output multiplexers",
       routeAt(4, 4, L0, N),
       {fu(4, 4), outMux(4, 3, N), outMux(3, 4, E), route(5, 4, L0, W)}},
      {"a near multiplexer has the same wiring", nearAt(5, 7, N),
       {fu(5, 7), route(5, 6, L0, N), route(4, 7, L0, E), route(6, 7, L0, W)}},
      {"an inner length-4 multiplexer", routeAt(5, 7, L1, N),
       {route(5, 3, L1, NC), edge(L3, N, 5), edge(L3, S, 5), nearMux(5, 7, N), nearMux(5, 8, S),
        route(5, 3, L1, N), edge(L2, N, 5), route(5, 16, L2, S), magic(5, 7), magic(5, 5),
        magic(5, 9)}},
      {"a length-4 multiplexer in the last column: constants ahead, no forward wire",
       routeAt(127, 6, L1, E),
       {edge(L3, E, 6), edge(L3, W, 6), nearMux(127, 6, E), global(ZERO), global(ONE),
        route(123, 6, L1, E), route(111, 6, L2, E), magic(127, 6), magic(125, 6)}},
      {"the clock multiplexer of the first block takes the chain's entry", routeAt(7, 3, L1, NC),
       {global(CLK), global(CLR), global(G1), global(G2), edgeAt(L3, B, 7), edge(L1, NC, 7),
        outMux(7, 3, N)}},
      {"a higher clock multiplexer takes the link below", routeAt(7, 7, L1, NC),
       {global(CLK), global(CLR), global(G1), global(G2), edgeAt(L3, B, 7), route(7, 3, L1, NC),
        outMux(7, 7, N)}},
      {"the clear multiplexer of the top block takes the chain's entry", routeAt(7, 112, L2, SC),
       {global(CLK), global(CLR), global(G1), global(G2), global(ZERO), global(ONE),
        edgeAt(L3, T, 7), edge(L2, SC, 7), outMux(7, 112, S)}},
      {"a lower clear multiplexer takes the link above", routeAt(7, 96, L2, SC),
       {global(CLK), global(CLR), global(G1), global(G2), global(ZERO), global(ONE),
        edgeAt(L3, T, 7), route(7, 112, L2, SC), outMux(7, 96, S)}},
      {"a length-16 multiplexer", routeAt(15, 6, L2, E),
       {edge(L3, E, 6), edge(L3, W, 6), nearMux(15, 6, E), nearMux(16, 6, W), route(11, 6, L1, E),
        route(20, 6, L1, W), edge(L2, E, 6), magic(15, 6)}},
      {"a far multiplexer on the top edge: the constants stand for the wire ahead",
       farAt(5, 127, N),
       {route(5, 123, L1, N), global(ZERO), global(ONE), route(5, 111, L2, N), magic(5, 127)}},
      {"a far multiplexer in the first block: the wires behind enter at the edge",
       farAt(6, 3, N), {edge(L1, N, 6), route(6, 8, L1, S), edge(L2, N, 6), magic(6, 2)}},
      {"a far multiplexer driving east", farAt(11, 6, E),
       {route(7, 6, L1, E), route(16, 6, L1, W), edge(L2, E, 6), magic(11, 6)}},
      {"an output multiplexer: its near, then its far multiplexer",
       [](AObject* t) { return new PhOutMux(Point(5, 7), N, t); },
       {nearMux(5, 7, N), farMux(5, 7, N)}},
      {"a magic multiplexer: the X2 and X3 input multiplexers",
       [](AObject* t) { return new PhMagicMux(Point(5, 6), t); }, {fuMux(5, 6, 1), fuMux(5, 6, 2)}},
      {"the input multiplexers of the corner cell",
       [](AObject* t) { return new PhFuMux(Point(0, 0), 2, t); },
       {edge(L0, N, 0), route(0, 1, L0, S), edge(L0, E, 0), route(1, 0, L0, W), edge(L1, N, 0),
        route(0, 4, L1, S), edge(L1, E, 0), route(4, 0, L1, W)}},
      {"the input multiplexers of an inner cell",
       [](AObject* t) { return new PhFuMux(Point(4, 8), 0, t); },
       {outMux(4, 7, N), route(4, 9, L0, S), outMux(3, 8, E), route(5, 8, L0, W),
        route(4, 7, L1, N), route(4, 12, L1, S), route(3, 8, L1, E), route(8, 8, L1, W)}},
      {"the input multiplexers near the east and north edges",
       [](AObject* t) { return new PhFuMux(Point(127, 126), 1, t); },
       {route(127, 125, L0, N), route(127, 127, L0, S), route(126, 126, L0, E), edge(L0, W, 126),
        route(127, 123, L1, N), edge(L1, S, 127), route(123, 126, L1, E), edge(L1, W, 126)}},
  };
  // The name of the case is printed because the comparison itself shows only the pin texts.
  for (const SourceCase& c : cases) EXPECT_EQ(sourcesOf(c.make), c.expected) << c.what;
}

// The wires that reach an edge are those whose run ends at the edge cell. On the left these are
// the west wires from x 4 and x 16, on the right the east wires from 123 (123 + 4 is 127), and on
// top the north wires from 123 and 111 (111 + 16 is 127).
TEST_F(SourcesTest, ChipEdgeMultiplexers) {
  // Lengths 4 and 16 take the chip-length wires of both sides, their own side first and the
  // opposite one after the I/O block's outputs. The magic wire comes from one cell inside the
  // edge, such as (1,6) on the left or (126,9) on the right, and stands last, which the anchoring
  // test below relies on. The clock chain enters from the bottom and the clear chain from the top.
  const SourceCase cases[] = {
      {"neighbour level: the I/O block's data and the length-4 wire ending at the edge cell",
       edgeMuxAt(L0, N, 9), {iob(B, 9, 1), route(9, 4, L1, S)}},
      {"length 4 on the left", edgeMuxAt(L1, E, 6),
       {edgeAt(L3, Lf, 6), iob(Lf, 6), iob(Lf, 6, 2), iob(Lf, 6, 3), edgeAt(L3, Rt, 6),
        nearMux(0, 6, W), route(16, 6, L2, W), magic(1, 6)}},
      {"the clock chain's entry: no wire of the cells, the global lines last",
       edgeMuxAt(L1, NC, 4),
       {edgeAt(L3, B, 4), iob(B, 4), edge(L0, N, 4), global(ZERO), global(ONE), global(CLK),
        global(CLR), global(G1), global(G2)}},
      {"the clear chain's entry", edgeMuxAt(L2, SC, 4),
       {edgeAt(L3, T, 4), iob(T, 4), edge(L0, S, 4), global(ZERO), global(ONE), global(CLK),
        global(CLR), global(G1), global(G2)}},
      {"length 16 on the bottom: the register word line at the position, then the magic wire",
       edgeMuxAt(L2, N, 5),
       {edgeAt(L3, B, 5), iob(B, 5), iob(B, 5, 2), edgeAt(L3, T, 5), nearMux(5, 0, S),
        route(5, 4, L1, S), global(REGWORD, 5), magic(5, 1)}},
      {"length 16 on the right: the read enable", edgeMuxAt(L2, W, 9),
       {edgeAt(L3, Rt, 9), iob(Rt, 9), iob(Rt, 9, 2), edgeAt(L3, Lf, 9), nearMux(127, 9, E),
        route(123, 9, L1, E), global(RDEN, 9), magic(126, 9)}},
      {"chip length on the left", edgeMuxAt(L3, E, 6),
       {iob(Lf, 6), global(REGDATA, 6), global(WREN, 6), global(ZERO), global(ONE),
        nearMux(0, 6, W), route(4, 6, L1, W), route(16, 6, L2, W), magic(1, 6)}},
      {"chip length on the top", edgeMuxAt(L3, S, 6),
       {iob(T, 6), iob(T, 6, 3), global(REGWORD, 6), global(ZERO), global(ONE),
        nearMux(6, 127, N), route(6, 123, L1, N), route(6, 111, L2, N), magic(6, 126)}},
  };
  for (const SourceCase& c : cases) EXPECT_EQ(sourcesOf(c.make), c.expected) << c.what;
}

// Where the chip edge is not the layout's own edge, the length-16 and chip-length edge
// multiplexers leave out their magic wires, and the clock chain's entry the constant lines.
TEST_F(SourcesTest, ChipEdgeWiresFollowTheBlockAnchoring) {
  // With the provisional top cleared and neither axis anchored, the chip edge no longer counts as
  // the layout's own edge. The steps below add one axis at a time and build on each other, so
  // their order matters.
  LayoutBlock block;
  block.clearProvisionalTop();
  tile_.setBlock(&block);
  // Looks only at the last source, where these edge multiplexers put their magic wire. The empty
  // check comes first because back() needs an element.
  auto hasMagic = [&](const MakeMux& make) {
    std::vector<std::string> list = sourcesOf(make);
    return !list.empty() && list.back().rfind("MAGICMUX", 0) == 0;
  };
  EXPECT_FALSE(hasMagic(edgeMuxAt(L2, N, 5)));
  EXPECT_FALSE(hasMagic(edgeMuxAt(L3, E, 5)));
  EXPECT_TRUE(hasMagic(edgeMuxAt(L1, N, 5)));   // the length-4 edge keeps its magic wire
  // Compared with the unblocked tile, only the two constants are gone; the remaining lines keep
  // their order.
  EXPECT_EQ(sourcesOf(edgeMuxAt(L1, NC, 4)),
            (std::vector<std::string>{edgeAt(L3, B, 4), iob(B, 4), edge(L0, N, 4), global(CLK),
                                      global(CLR), global(G1), global(G2)}));
  // The vertical anchor brings the magic wires back for multiplexers that drive north or south.
  // The one driving west still lacks its wire until the horizontal axis is anchored too.
  block.setAnchoredY();
  EXPECT_TRUE(hasMagic(edgeMuxAt(L2, N, 5)));
  EXPECT_TRUE(hasMagic(edgeMuxAt(L3, S, 5)));
  EXPECT_FALSE(hasMagic(edgeMuxAt(L2, W, 5)));
  block.setAnchoredX();
  EXPECT_TRUE(hasMagic(edgeMuxAt(L2, W, 5)));
}

TEST_F(SourcesTest, KindsWithoutSourcesEndTheProgram) {
  // Both failing calls use this one list, so the last check shows that each ends the program
  // before adding anything.
  PtrList list;
  PhYMux y(&tile_, 3, 4);
  EXPECT_THROW(y.sources(list, y.inputAt(0)), ProgramEnded);
  // A neighbour-level multiplexer on the chip edge is always a near multiplexer.
  PhRouteMux onEdge(Point(5, 127), L0, N, &tile_);
  // At y 127 a north multiplexer has no neighbour to drive, so asking this class for its sources
  // is a programming error and not an empty result.
  EXPECT_THROW(onEdge.sources(list, onEdge.inputAt(0)), ProgramEnded);
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace
}  // namespace tw
