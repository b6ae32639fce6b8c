// The destination lists of the outputs: where the wires of each multiplexer kind end, in
// list order, at the chip edges and inside, on the default die of 128 cells per side; the
// top tile's count of computed lists; the restricted list of a constant line.

#include <algorithm>
#include <memory>

#include "design/block.h"
#include "design/phlay.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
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

class DestinationsTest : public test::TileTest {
protected:
  PhOutput* output(const PhCoord& coord) { return top().muxObjectCreate(coord)->outputAt(0); }
  std::vector<std::string> destinationsOf(const PhCoord& coord) {
    PhOutput* out = output(coord);
    out->computeDestinations();
    PtrList* list = out->destinationList();
    return list != nullptr ? test::inputTexts(*list) : std::vector<std::string>();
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
  EXPECT_EQ(out->destinationList(), nullptr);
  TypedListIterator<PhInput> it = out->destinationIterator();
  ASSERT_NE(it.first(), nullptr);
  EXPECT_EQ(top().destinationListCount(), 1);
  out->destinationIterator();   // already computed: nothing more
  EXPECT_EQ(top().destinationListCount(), 1);
  EXPECT_EQ(out->destinationList()->count(), 3);

  // Release with a user: the list goes all the same, but the output must stay.
  it.first()->attachDriver(out);
  EXPECT_FALSE(out->release(0));
  EXPECT_EQ(out->destinationList(), nullptr);
  EXPECT_EQ(top().destinationListCount(), 0);
  EXPECT_FALSE(out->release(1));   // nothing left to drop
  EXPECT_EQ(top().destinationListCount(), 0);

  out->computeDestinations();
  EXPECT_FALSE(out->release(2));   // the router's mode keeps everything
  EXPECT_NE(out->destinationList(), nullptr);
  top().release(1);
  EXPECT_EQ(out->destinationList(), nullptr);
  EXPECT_EQ(top().destinationListCount(), 0);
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
    std::vector<std::string> texts = test::inputTexts(*out->destinationList());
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
