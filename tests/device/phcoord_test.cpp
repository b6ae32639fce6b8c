// Device coordinates: the pool, the block geometry, every coordinate kind's geometry
// (translated, otherEnd, muxCoordAt, tileSlot, the magic-wire lookups), their text forms
// and the multiplexer designators of the layout files.

#include <functional>
#include <sstream>

#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "fakeres.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

using test::ProgramEnded;
using test::taggedText;

// Short names keep the case tables readable. In the geometry N_CLOCK goes with NORTH and S_CLEAR
// with SOUTH: below, blockEdgePoint for SC answers the lowest row of the block, and a step along
// SC goes one row down.
const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST, NC = Direction::N_CLOCK, SC = Direction::S_CLEAR;
// The block sides behind the expected values are 1 cell at L0, 4 at L1, 16 at L2 and the whole die
// at L3. Only the last one depends on the die in use.
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;

// Comparing the tagged text is stricter than equals(), because the text starts with the kind word.
// A FARMUX and a level 1 ROUTEMUX at one cell are equal by equals() but differ here.
std::string tagged(const CoordPtr& c) { return taggedText(*c); }

// Gives the designator form without a kind word. For cell multiplexers this is the form
// readMuxDesignator parses, so the designator test feeds it back to the reader.
std::string fields(const PhCoord& c) {
  std::ostringstream out;
  c.writeFields(out);
  return out.str();
}

class CoordTest : public test::DeviceTest {};

// ---- pool ------------------------------------------------------------------------------

TEST(CoordPoolTest, RefillsABlockOf512CellsAndReusesTheLastFreed) {
  // A pool of its own, so the counts start from nothing and coordinates made elsewhere can't
  // disturb them.
  CoordPool pool;
  std::vector<char*> cells;
  // Takes exactly one block's worth of cells: the first call has to fetch the block and the last
  // one empties it, hence one block and no free cell afterwards.
  for (int i = 0; i < kCoordBlockCells; ++i) cells.push_back(static_cast<char*>(pool.allocate()));
  EXPECT_EQ(pool.blockCount(), 1);
  EXPECT_EQ(pool.freeCount(), 0);
  // A fresh block is handed out in ascending order without gaps, so neighbouring answers differ by
  // exactly one cell size.
  for (int i = 1; i < kCoordBlockCells; ++i) ASSERT_EQ(cells[i], cells[i - 1] + kCoordCellSize);
  pool.allocate();   // the 513th
  EXPECT_EQ(pool.blockCount(), 2);
  EXPECT_EQ(pool.freeCount(), kCoordBlockCells - 1);
  // Freed cells go on top of the free list, ahead of the 511 left in the second block, so the last
  // one freed comes back first: cells[3], then cells[7]. Releasing null must add nothing: 511 + 2
  // = 513, which is kCoordBlockCells + 1.
  pool.release(cells[7]);
  pool.release(cells[3]);
  pool.release(nullptr);
  EXPECT_EQ(pool.freeCount(), kCoordBlockCells + 1);
  EXPECT_EQ(pool.allocate(), cells[3]);
  EXPECT_EQ(pool.allocate(), cells[7]);
}

// ---- block geometry --------------------------------------------------------------------

TEST_F(CoordTest, BlockGeometry) {
  // Each coordinate is rounded down to a multiple of the block side. For (5, 18), L1 gives 4 and
  // 16, L2 gives 0 and 16, and L0 changes nothing as every cell is its own block.
  EXPECT_EQ(blockOrigin(Point(5, 18), L1), Point(4, 16));
  EXPECT_EQ(blockOrigin(Point(5, 18), L2), Point(0, 16));
  EXPECT_EQ(blockOrigin(Point(5, 18), L0), Point(5, 18));
  EXPECT_EQ(blockOrigin(Point(100, 18), L3), Point(0, 0));
  // The coordinate along the edge is taken from the last argument, the other one from the block.
  // For NORTH the row is 16 + 4 - 1 = 19 and the column 6; for EAST the column is 4 + 4 - 1 = 7
  // and the row 17.
  EXPECT_EQ(blockEdgePoint(Point(4, 16), L1, N, 6), Point(6, 19));
  EXPECT_EQ(blockEdgePoint(Point(4, 16), L1, E, 17), Point(7, 17));
  EXPECT_EQ(blockEdgePoint(Point(0, 0), L3, SC, 9), Point(9, 0));
  // The first argument is the block side in cells, not a Level. Column 7 is the last of its block
  // of four and so faces EAST; column 4 is the first and faces WEST only.
  EXPECT_TRUE(isOnBlockEdge(4, Point(7, 2), E));
  EXPECT_FALSE(isOnBlockEdge(4, Point(4, 2), E));
  EXPECT_TRUE(isOnBlockEdge(4, Point(4, 2), W));
  EXPECT_TRUE(isOnBlockEdge(16, Point(4, 15), NC));
  // A vertical direction crosses a horizontal edge, so the position along it is the column; for a
  // horizontal direction it is the row.
  EXPECT_EQ(positionAlongEdge(Point(3, 9), SC), 3);
  EXPECT_EQ(positionAlongEdge(Point(3, 9), W), 9);
  // Offsets are tested with this too, so negative multiples have to count: -8 is two L1 lengths
  // back.
  EXPECT_TRUE(isLevelMultiple(-8, L1));
  EXPECT_FALSE(isLevelMultiple(2, L1));
  EXPECT_TRUE(isLevelMultiple(-256, L3));
  // An EAST edge needs the column after the cell to be a multiple of the block side. 15 + 1 = 16
  // gives L2; 47 + 1 = 48 is three L2 blocks but no whole die, so still L2; 127 + 1 = 128 reaches
  // L3. For SOUTH the row itself counts: 4 is a multiple of 4 but not of 16.
  EXPECT_EQ(highestLevelAt(Point(15, 3), E), L2);
  EXPECT_EQ(highestLevelAt(Point(47, 3), E), L2);
  EXPECT_EQ(highestLevelAt(Point(127, 3), E), L3);
  EXPECT_EQ(highestLevelAt(Point(5, 4), S), L1);
  // Directions that cross no block edge, and a level past the four known ones, end the program
  // instead of giving some default answer.
  EXPECT_THROW(isOnBlockEdge(4, Point(1, 1), Direction::MAGIC), ProgramEnded);
  EXPECT_THROW(positionAlongEdge(Point(1, 1), Direction::PFU_X1), ProgramEnded);
  EXPECT_THROW(blockOrigin(Point(1, 1), Level(4)), ProgramEnded);
}

TEST_F(CoordTest, ChipLengthFollowsTheDie) {
  // The smaller die has 48 cells a side, so the cell that answered L2 in the block geometry test
  // now ends a chip length. The length of L3 therefore has to come from the die in use and can't
  // be a constant like 4 or 16.
  test::useDie(3);
  EXPECT_EQ(highestLevelAt(Point(47, 3), E), L3);
  EXPECT_EQ(blockOrigin(Point(47, 47), L3), Point(0, 0));
  EXPECT_TRUE(RouteMuxCoord(Point(47, 3), L3, E).isAlignedForLevel(L3));
  // Lying on the chip edge depends on the cell and the direction, not on the level: an L1
  // multiplexer in the last column qualifies as well.
  EXPECT_TRUE(RouteMuxCoord(Point(47, 3), L1, E).isOnChipEdge());
}

// ---- kinds -----------------------------------------------------------------------------

TEST_F(CoordTest, KindPredicatesOfEveryClass) {
  // One bit for each kind predicate. A coordinate usually answers to several of them: a far
  // multiplexer is also a routing, a cell and a general multiplexer, so its mask is the union of
  // those bits. A new predicate needs a bit here and a comparison in the loop.
  enum { PFU = 1, IOB = 2, GLOB = 4, PAD = 8, MUX = 16, TILE = 32, EDGE = 64, PFUMUX = 128,
         MAGIC = 256, ROUTE = 512, FAR = 1024, NEAR = 2048, FARNEAR = 4096, OUT = 8192 };
  struct Case {
    CoordPtr coord;
    int kinds;
  };
  // One row for each concrete coordinate class. The far, near and output rows use cell (1, 3) with
  // NORTH because row 3 ends a block of four, where these multiplexers exist.
  Case cases[] = {
      {CoordPtr(new PfuCoord(Point(1, 2))), PFU},
      {CoordPtr(new IobCoord(Side::LEFT, 2)), IOB},
      {CoordPtr(new GlobalCoord(GlobalSignal::GLOBAL_CLK)), GLOB},
      {CoordPtr(new PadCoord(Side::TOP, 2)), PAD},
      {CoordPtr(new EdgeMuxCoord(L1, Side::TOP, 2)), MUX | EDGE},
      {CoordPtr(new PfuMuxCoord(Point(1, 2), 1)), MUX | TILE | PFUMUX},
      {CoordPtr(new MagicMuxCoord(Point(1, 2))), MUX | TILE | MAGIC},
      {CoordPtr(new RouteMuxCoord(Point(1, 2), L1, N)), MUX | TILE | ROUTE},
      {CoordPtr(new FarMuxCoord(Point(1, 3), N)), MUX | TILE | ROUTE | FAR | FARNEAR},
      {CoordPtr(new NearMuxCoord(Point(1, 3), N)), MUX | TILE | ROUTE | NEAR | FARNEAR},
      {CoordPtr(new OutMuxCoord(Point(1, 3), N)), MUX | TILE | ROUTE | OUT},
  };
  for (const Case& c : cases) {
    const PhCoord& k = *c.coord;
    SCOPED_TRACE(taggedText(k));
    // Comparing for equality also catches a predicate that answers true for a kind whose mask
    // lacks the bit. The != 0 is needed because the masked value is the bit itself, not 1.
    EXPECT_EQ(k.isPfu(), (c.kinds & PFU) != 0);
    EXPECT_EQ(k.isIob(), (c.kinds & IOB) != 0);
    EXPECT_EQ(k.isGlobal(), (c.kinds & GLOB) != 0);
    EXPECT_EQ(k.isPad(), (c.kinds & PAD) != 0);
    EXPECT_FALSE(k.isUnusedKind());
    EXPECT_EQ(k.isMux(), (c.kinds & MUX) != 0);
    EXPECT_EQ(k.isTileMux(), (c.kinds & TILE) != 0);
    EXPECT_EQ(k.isEdgeMux(), (c.kinds & EDGE) != 0);
    EXPECT_EQ(k.isPfuMux(), (c.kinds & PFUMUX) != 0);
    EXPECT_EQ(k.isMagicMux(), (c.kinds & MAGIC) != 0);
    EXPECT_EQ(k.isRouteMux(), (c.kinds & ROUTE) != 0);
    EXPECT_EQ(k.isFarMux(), (c.kinds & FAR) != 0);
    EXPECT_EQ(k.isNearMux(), (c.kinds & NEAR) != 0);
    EXPECT_EQ(k.isFarOrNear(), (c.kinds & FARNEAR) != 0);
    EXPECT_EQ(k.isOutMux(), (c.kinds & OUT) != 0);
    // A copy is of the same kind and at the same place.
    EXPECT_TRUE(k.clone()->equals(k));
    EXPECT_TRUE(k.isSameKind(*k.clone()));
  }
}

TEST_F(CoordTest, SameKindAndEquality) {
  // All four share one cell and one direction, so only level and class can tell them apart. A far
  // multiplexer counts as level 1, which is why it equals the L1 routing multiplexer; the near and
  // the output one both count as level 0.
  FarMuxCoord far(Point(6, 7), N);
  RouteMuxCoord route(Point(6, 7), L1, N);
  NearMuxCoord nearMux(Point(6, 7), N);
  OutMuxCoord out(Point(6, 7), N);
  // The class is not compared, the kind is.
  EXPECT_TRUE(far.equals(route));
  EXPECT_TRUE(route.equals(far));
  // isSameKind depends on which side is asked. A far multiplexer accepts only its own sort, while
  // a plain routing multiplexer accepts a far one too, so swapping receiver and argument can
  // change the answer.
  EXPECT_FALSE(far.isSameKind(route));
  EXPECT_TRUE(route.isSameKind(far));
  EXPECT_TRUE(nearMux.equals(out));
  EXPECT_FALSE(nearMux.isSameKind(out));
  EXPECT_FALSE(out.isSameKind(nearMux));
  EXPECT_FALSE(route.equals(RouteMuxCoord(Point(6, 7), L2, N)));
  // Edge and routing multiplexers of the larger levels are of one kind.
  EXPECT_FALSE(EdgeMuxCoord(L0, Side::BOTTOM, 6).isSameKind(route));
  EXPECT_TRUE(EdgeMuxCoord(L1, Side::BOTTOM, 6).isSameKind(route));
  EXPECT_TRUE(route.isSameKind(EdgeMuxCoord(L1, Side::BOTTOM, 6)));
  // Level 0 stays apart from the larger levels whichever of the two coordinates has it; here it is
  // the routing multiplexer, above it was the edge one.
  EXPECT_FALSE(RouteMuxCoord(Point(6, 7), L0, N).isSameKind(EdgeMuxCoord(L1, Side::BOTTOM, 6)));
  // Sites at one place are not equal across kinds.
  EXPECT_FALSE(PfuCoord(Point(6, 7)).equals(route));
  EXPECT_FALSE(PadCoord(Side::TOP, 3).equals(IobCoord(Side::TOP, 3)));
  EXPECT_TRUE(PadCoord(Side::TOP, 3).equals(PadCoord(Side::TOP, 3)));
  // The input multiplexers compare by their input only.
  EXPECT_TRUE(PfuMuxCoord(Point(1, 1), 2).equals(PfuMuxCoord(Point(5, 9), 2)));
  // The cells (1, 1) and (5, 9) made no difference above; at one and the same cell a different
  // input does. Code that needs the cell to match has to compare the point itself.
  EXPECT_FALSE(PfuMuxCoord(Point(1, 1), 2).equals(PfuMuxCoord(Point(1, 1), 1)));
  // The side of an edge multiplexer follows its direction and is not compared.
  EdgeMuxCoord edge(L2, Side::TOP, 9);
  EdgeMuxCoord moved = edge;
  // Changing the side leaves the direction alone, so this copy deliberately holds a pair that
  // doesn't belong together, and a comparison that looked at the side would fail.
  moved.setSide(Side::LEFT);
  EXPECT_TRUE(edge.equals(moved));
}

// ---- multiplexer coordinates of a cell ---------------------------------------------------

TEST_F(CoordTest, StepsAndChipEdges) {
  const int n = Die::cellsPerSide();
  // Starts in the top row. A step isn't held back at the die: one step NORTH gives row n, which is
  // off the chip, and S_CLEAR brings it back by one row. Callers have to ask isOffChip themselves.
  RouteMuxCoord c(Point(5, n - 1), L0, N);
  EXPECT_FALSE(c.isOffChip());
  c.step(N);
  EXPECT_EQ(c.point(), Point(5, n));
  EXPECT_TRUE(c.isOffChip());
  c.step(SC);
  c.step(W);
  EXPECT_EQ(c.point(), Point(4, n - 1));
  // The direction has to point out of the die at that cell. In column 0 WEST does and EAST
  // doesn't, and the magic direction points at no edge even in a corner cell.
  EXPECT_TRUE(RouteMuxCoord(Point(0, 9), L0, W).isOnChipEdge());
  EXPECT_FALSE(RouteMuxCoord(Point(0, 9), L0, E).isOnChipEdge());
  EXPECT_TRUE(RouteMuxCoord(Point(9, 0), L2, SC).isOnChipEdge());
  EXPECT_FALSE(MagicMuxCoord(Point(0, 0)).isOnChipEdge());
  // The refused step leaves the point as it was, which the text at the end of this group confirms
  // with (4, n - 1).
  EXPECT_THROW(c.step(Direction::MAGIC), ProgramEnded);
  EXPECT_THROW(c.relativeTo(Point(1, 1)), ProgramEnded);
  EXPECT_THROW(PfuCoord(Point(1, 1)).direction(), ProgramEnded);
  EXPECT_EQ(c.text(), String::format("(4,%d)", n - 1));

  RouteMuxCoord r(Point(6, 7), L1, N);
  // raiseLevel answers the level from before, like a postfix increment: L1 is returned while the
  // coordinate is already at L2. Far, near and output multiplexers have a level fixed by their
  // kind and refuse.
  EXPECT_EQ(r.raiseLevel(), L1);
  EXPECT_EQ(r.level(), L2);
  EXPECT_THROW(FarMuxCoord(Point(1, 3), N).raiseLevel(), ProgramEnded);
  EXPECT_THROW(OutMuxCoord(Point(1, 3), N).raiseLevel(), ProgramEnded);
  EXPECT_THROW(NearMuxCoord(Point(1, 3), N).raiseLevel(), ProgramEnded);
  // The step length comes from the argument, not from the coordinate's own level. r is at L2 by
  // now but moves one L1 length, from row 7 to 11; w is at L1 and moves 16 columns WEST, from 6 to
  // -10, past the die edge.
  r.stepByLevel(L1);
  EXPECT_EQ(r.point(), Point(6, 11));
  RouteMuxCoord w(Point(6, 7), L1, W);
  w.stepByLevel(L2);
  EXPECT_EQ(w.point(), Point(-10, 7));
}

TEST_F(CoordTest, AlignmentToABlockEdge) {
  // The level asked about is the argument; the coordinate's own level plays no part. NORTH needs
  // the last row of a block and SOUTH the first: row 7 ends the block 4..7, row 4 begins it. At L0
  // every cell is a block, so row 5 will do.
  EXPECT_TRUE(RouteMuxCoord(Point(2, 7), L0, N).isAlignedForLevel(L1));
  EXPECT_FALSE(RouteMuxCoord(Point(2, 4), L0, N).isAlignedForLevel(L1));
  EXPECT_TRUE(RouteMuxCoord(Point(2, 4), L0, S).isAlignedForLevel(L1));
  EXPECT_TRUE(RouteMuxCoord(Point(2, 5), L0, S).isAlignedForLevel(L0));
  EXPECT_TRUE(RouteMuxCoord(Point(15, 5), L0, E).isAlignedForLevel(L2));
  EXPECT_TRUE(RouteMuxCoord(Point(2, 3), L1, NC).isAlignedForLevel(L1));
  RouteMuxCoord bad(Point(2, 3), L1, N);
  // Setting the direction afterwards makes a combination that the geometry can't place. Both the
  // alignment and the position along the edge depend on the direction, so both refuse.
  bad.setDirection(Direction::MAGIC);
  EXPECT_THROW(bad.isAlignedForLevel(L1), ProgramEnded);
  EXPECT_THROW(bad.position(), ProgramEnded);
}

TEST_F(CoordTest, OtherEndOfTheDrivenWire) {
  const int n = Die::cellsPerSide();
  // The other end lies one cell further along the direction and faces back: row 15 NORTH ends at
  // row 16 SOUTH, with the level kept. Where that cell is off the die, an edge multiplexer takes
  // its place. A far multiplexer then ends at level 0, although its own designator carries level
  // 1.
  struct Case {
    CoordPtr coord;
    std::string end;
  } cases[] = {
      {CoordPtr(new RouteMuxCoord(Point(5, n - 1), L2, N)), "EDGEMUX SOUTH 2 5"},
      {CoordPtr(new RouteMuxCoord(Point(5, 15), L2, N)), "ROUTEMUX 5 16 SOUTH 2"},
      {CoordPtr(new FarMuxCoord(Point(5, n - 1), N)), "EDGEMUX SOUTH 0 5"},
      {CoordPtr(new FarMuxCoord(Point(4, 9), W)), "FARMUX 3 9 EAST"},
      {CoordPtr(new OutMuxCoord(Point(n - 1, 9), E)), "EDGEMUX WEST 0 9"},
      {CoordPtr(new NearMuxCoord(Point(0, 9), W)), "EDGEMUX EAST 0 9"},
      {CoordPtr(new NearMuxCoord(Point(3, 0), S)), "EDGEMUX NORTH 0 3"},
      {CoordPtr(new EdgeMuxCoord(L1, Side::LEFT, 7)), "ROUTEMUX 0 7 WEST 1"},
      {CoordPtr(new EdgeMuxCoord(L3, Side::TOP, 7)),
       "ROUTEMUX 7 " + std::to_string(n - 1) + " NORTH 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagged(c.coord->otherEnd()), c.end) << tagged(c.coord);
  // The edge end of a near multiplexer driving WEST lies on the LEFT side.
  EXPECT_EQ(NearMuxCoord(Point(0, 9), W).otherEnd()->side(), Side::LEFT);
}

// The multiplexer whose wire reaches a cell: one level length back against the direction,
// the chip edge where that leaves the die, and at a block edge the output multiplexer for
// the neighbour level and the cell inputs and the near one for the larger levels.
TEST_F(CoordTest, MultiplexerWhoseWireReachesTheCell) {
  const int n = Die::cellsPerSide();
  // The driver is found by going back one length of the level. Row 4 less 4 is 0, a cell of the
  // die, but row 3 less 4 is -1, so the chip edge drives. For SOUTH, row n - 16 plus 16 leaves the
  // die while n - 17 plus 16 is the top row. L3 spans the die, so its driver is at the edge from
  // any cell.
  struct Case {
    // Who asks matters at level 0. Going back from row 4 reaches row 3, the end of a block: a cell
    // input or an L0 multiplexer gets the output multiplexer there, an L1 multiplexer the near
    // one. From row 5 the driver is in row 4, inside a block, and is a plain level 0 multiplexer.
    CoordPtr from;
    Level level;
    Direction d;
    std::string driver;
  } cases[] = {
      {CoordPtr(new RouteMuxCoord(Point(5, 3), L1, N)), L1, N, "EDGEMUX NORTH 1 5"},
      {CoordPtr(new RouteMuxCoord(Point(5, 4), L1, N)), L1, N, "ROUTEMUX 5 0 NORTH 1"},
      {CoordPtr(new RouteMuxCoord(Point(5, 60), L1, N)), L3, E, "EDGEMUX EAST 3 60"},
      {CoordPtr(new RouteMuxCoord(Point(5, 60), L1, N)), L3, S, "EDGEMUX SOUTH 3 5"},
      {CoordPtr(new RouteMuxCoord(Point(5, n - 16), L1, N)), L2, S, "EDGEMUX SOUTH 2 5"},
      {CoordPtr(new RouteMuxCoord(Point(5, n - 17), L1, N)), L2, S,
       "ROUTEMUX 5 " + std::to_string(n - 1) + " SOUTH 2"},
      {CoordPtr(new PfuMuxCoord(Point(5, 4), 0)), L0, N, "OUTMUX 5 3 NORTH"},
      {CoordPtr(new PfuMuxCoord(Point(5, 5), 0)), L0, N, "ROUTEMUX 5 4 NORTH 0"},
      {CoordPtr(new PfuMuxCoord(Point(5, 3), 2)), L0, S, "OUTMUX 5 4 SOUTH"},
      {CoordPtr(new PfuMuxCoord(Point(3, 9), 1)), L0, W, "OUTMUX 4 9 WEST"},
      {CoordPtr(new PfuMuxCoord(Point(2, 9), 1)), L0, W, "ROUTEMUX 3 9 WEST 0"},
      {CoordPtr(new PfuMuxCoord(Point(8, 9), 1)), L0, E, "OUTMUX 7 9 EAST"},
      {CoordPtr(new PfuMuxCoord(Point(5, 0), 1)), L0, N, "EDGEMUX NORTH 0 5"},
      {CoordPtr(new RouteMuxCoord(Point(5, 4), L0, E)), L0, N, "OUTMUX 5 3 NORTH"},
      {CoordPtr(new RouteMuxCoord(Point(7, 4), L1, E)), L0, N, "NEARMUX 7 3 NORTH"},
      {CoordPtr(new IobCoord(Side::BOTTOM, 5)), L0, S, "OUTMUX 5 0 SOUTH"},
      {CoordPtr(new IobCoord(Side::RIGHT, 5)), L2, E,
       "ROUTEMUX " + std::to_string(n - 1) + " 5 EAST 2"},
      {CoordPtr(new EdgeMuxCoord(L1, Side::BOTTOM, 5)), L0, N, "OUTMUX 5 0 NORTH"},
      {CoordPtr(new EdgeMuxCoord(L1, Side::LEFT, 5)), L3, W, "EDGEMUX WEST 3 5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tagged(c.from->muxCoordAt(c.level, c.d)), c.driver) << tagged(c.from);
  EXPECT_THROW(RouteMuxCoord(Point(5, 4), L1, N).muxCoordAt(L1, Direction::MAGIC), ProgramEnded);
  // A level past the last one has no wire length to go back by, and a function unit isn't driven
  // through a single multiplexer, so both calls end the program.
  EXPECT_THROW(EdgeMuxCoord(L1, Side::LEFT, 5).muxCoordAt(Level(4), W), ProgramEnded);
  EXPECT_THROW(PfuCoord(Point(1, 1)).muxCoordAt(L0, N), ProgramEnded);
}

TEST_F(CoordTest, TranslatedMultiplexers) {
  const int n = Die::cellsPerSide();
  struct Case {
    CoordPtr coord;
    // Columns, then rows. For the larger levels only the part along the direction has to be a
    // whole number of lengths: (3, 4) moves an L1 NORTH multiplexer from (6, 11) to (9, 15), while
    // (0, 2) is refused.
    Point offset;
    // The role the multiplexer plays in the moved connection. At a block end it chooses between
    // the output and the near multiplexer. For the clock and clear chains it allows realignment:
    // N_CLOCK from row 7 by 2 gives 9, rounded down to the block end at 7; S_CLEAR at L2 from row
    // 16 by 3 gives 19, rounded up to 32.
    bool asDriver;
    // A coordinate comes back on refusal too, and for the routing kinds it is the shifted one,
    // possibly outside the die, such as column -5. It mustn't be used without looking at ok.
    std::string result;
    // An edge multiplexer is accepted only exactly one cell outside the die. EAST from column 7 by
    // -8 gives -1 and becomes an edge multiplexer; by -12 it gives -5, which is a whole number of
    // lengths but too far out.
    bool ok;
  } cases[] = {
      // A neighbour multiplexer landing on a block edge: output as driver, near as driven.
      {CoordPtr(new RouteMuxCoord(Point(2, 1), L0, N)), Point(0, 2), true, "OUTMUX 2 3 NORTH", true},
      {CoordPtr(new RouteMuxCoord(Point(2, 1), L0, N)), Point(0, 2), false, "NEARMUX 2 3 NORTH", true},
      {CoordPtr(new RouteMuxCoord(Point(2, 1), L0, N)), Point(0, -2), true, "EDGEMUX NORTH 0 2", true},
      {CoordPtr(new RouteMuxCoord(Point(2, 1), L0, N)), Point(0, 1), true, "ROUTEMUX 2 2 NORTH 0", true},
      // A larger level moves by whole lengths along its direction only.
      {CoordPtr(new RouteMuxCoord(Point(6, 11), L1, N)), Point(0, 2), true, "ROUTEMUX 6 13 NORTH 1", false},
      {CoordPtr(new RouteMuxCoord(Point(6, 11), L1, N)), Point(3, 4), true, "ROUTEMUX 9 15 NORTH 1", true},
      {CoordPtr(new RouteMuxCoord(Point(7, 5), L1, E)), Point(-8, 0), false, "EDGEMUX EAST 1 5", true},
      {CoordPtr(new RouteMuxCoord(Point(7, 5), L1, E)), Point(-12, 0), false, "ROUTEMUX -5 5 EAST 1", false},
      {CoordPtr(new RouteMuxCoord(Point(4, 5), L1, W)), Point(n - 4, 0), false, "EDGEMUX WEST 1 5", true},
      {CoordPtr(new RouteMuxCoord(Point(4, 4), L1, S)), Point(0, n - 4), false, "EDGEMUX SOUTH 1 4", true},
      {CoordPtr(new RouteMuxCoord(Point(4, 4), L1, S)), Point(n, 0), false, "ROUTEMUX " + std::to_string(n + 4) + " 4 SOUTH 1", false},
      // Driving clock and clear multiplexers are realigned to their chains.
      {CoordPtr(new RouteMuxCoord(Point(9, 7), L1, NC)), Point(0, 2), true, "ROUTEMUX 9 7 N_CLOCK 1", true},
      {CoordPtr(new RouteMuxCoord(Point(9, 7), L1, NC)), Point(0, -5), true, "EDGEMUX N_CLOCK 1 9", true},
      {CoordPtr(new RouteMuxCoord(Point(9, 7), L1, NC)), Point(0, 4), true, "ROUTEMUX 9 11 N_CLOCK 1", true},
      {CoordPtr(new RouteMuxCoord(Point(9, 7), L1, NC)), Point(0, 2), false, "ROUTEMUX 9 9 N_CLOCK 1", false},
      {CoordPtr(new RouteMuxCoord(Point(9, 16), L2, SC)), Point(0, 3), true, "ROUTEMUX 9 32 S_CLEAR 2", true},
      {CoordPtr(new RouteMuxCoord(Point(9, 16), L2, SC)), Point(0, n - 17), true, "EDGEMUX S_CLEAR 2 9", true},
      {CoordPtr(new RouteMuxCoord(Point(9, 16), L2, SC)), Point(0, n - 16), false, "EDGEMUX S_CLEAR 2 9", true},
      // The fixed kinds.
      {CoordPtr(new OutMuxCoord(Point(3, 5), E)), Point(1, 0), true, "ROUTEMUX 4 5 EAST 0", true},
      {CoordPtr(new OutMuxCoord(Point(3, 5), E)), Point(4, 0), true, "OUTMUX 7 5 EAST", true},
      {CoordPtr(new OutMuxCoord(Point(3, 5), E)), Point(-4, 0), true, "EDGEMUX EAST 0 5", true},
      {CoordPtr(new OutMuxCoord(Point(3, 5), E)), Point(0, -6), true, "OUTMUX 3 -1 EAST", false},
      {CoordPtr(new NearMuxCoord(Point(3, 7), N)), Point(0, 4), false, "NEARMUX 3 11 NORTH", true},
      {CoordPtr(new NearMuxCoord(Point(3, 7), N)), Point(5, 1), false, "ROUTEMUX 8 8 NORTH 0", true},
      {CoordPtr(new NearMuxCoord(Point(3, 7), N)), Point(0, n), false, "NEARMUX 3 " + std::to_string(n + 7) + " NORTH", false},
      {CoordPtr(new FarMuxCoord(Point(5, 3), N)), Point(0, 4), true, "FARMUX 5 7 NORTH", true},
      {CoordPtr(new FarMuxCoord(Point(5, 3), N)), Point(0, 2), true, "FARMUX 5 5 NORTH", false},
      {CoordPtr(new FarMuxCoord(Point(5, 3), N)), Point(0, -4), true, "EDGEMUX NORTH 0 5", true},
      {CoordPtr(new FarMuxCoord(Point(5, 3), N)), Point(-6, -4), true, "FARMUX -1 -1 NORTH", false},
      {CoordPtr(new FarMuxCoord(Point(5, 3), N)), Point(-10, -4), true, "FARMUX -5 -1 NORTH", false},
      {CoordPtr(new MagicMuxCoord(Point(5, 6))), Point(2, 0), true, "MAGICMUX 7 6", false},
      {CoordPtr(new MagicMuxCoord(Point(5, 6))), Point(2, 0), false, "MAGICMUX 7 6", true},
      {CoordPtr(new MagicMuxCoord(Point(5, 6))), Point(4, 8), true, "MAGICMUX 9 14", true},
      {CoordPtr(new MagicMuxCoord(Point(5, 6))), Point(-8, 0), false, "MAGICMUX -3 6", false},
      {CoordPtr(new PfuMuxCoord(Point(5, 6), 2)), Point(1, 1), true, "PFUMUX 6 7 PFU_X3", true},
      {CoordPtr(new PfuMuxCoord(Point(5, 6), 2)), Point(0, n), true, "PFUMUX 5 " + std::to_string(n + 6) + " PFU_X3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tagged(c.coord) + " by " + c.offset.text().str());
    // Starts as the opposite of the expected value, so a call that forgets to write the flag fails
    // in both the accepted and the refused cases.
    bool ok = !c.ok;
    CoordPtr moved = c.coord->translated(c.offset, c.asDriver, ok);
    EXPECT_EQ(tagged(moved), c.result);
    EXPECT_EQ(ok, c.ok);
  }
  RouteMuxCoord bad(Point(2, 3), L1, N);
  bad.setDirection(Direction::MAGIC);
  bool ok;
  EXPECT_THROW(bad.translated(Point(0, 4), true, ok), ProgramEnded);
}

// Where each multiplexer of a cell is held in the cell's table: the three input
// multiplexers, the magic multiplexer, then the NORTH, SOUTH, EAST and WEST groups.
TEST_F(CoordTest, TileSlotsOfACell) {
  // Slots are packed: a cell has entries only for the multiplexers its position calls for, so a
  // group's start depends on the groups before it. In cell (16, 0) NORTH takes slot 4, SOUTH 5 to
  // 10 and EAST 11; WEST begins at 12, with far at 13, output at 14, L1 at 15 and L2 at 16. The
  // near and the plain level 0 multiplexer share a slot.
  struct Case {
    CoordPtr coord;
    int index;
  } cases[] = {
      {CoordPtr(new PfuMuxCoord(Point(3, 3), 2)), 2},
      {CoordPtr(new MagicMuxCoord(Point(3, 3))), 3},
      // Cell (3, 3): NORTH 4..8, SOUTH 9, EAST 10..13, WEST from 14.
      {CoordPtr(new NearMuxCoord(Point(3, 3), N)), 4},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L0, N)), 4},
      {CoordPtr(new FarMuxCoord(Point(3, 3), N)), 5},
      {CoordPtr(new OutMuxCoord(Point(3, 3), N)), 6},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L1, N)), 7},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L1, NC)), 8},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L0, S)), 9},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L0, E)), 10},
      {CoordPtr(new FarMuxCoord(Point(3, 3), E)), 11},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L1, E)), 13},
      {CoordPtr(new RouteMuxCoord(Point(3, 3), L0, W)), 14},
      // A cell inside its blocks: one slot per direction.
      {CoordPtr(new RouteMuxCoord(Point(5, 6), L0, W)), 7},
      // The ends of 16-cell blocks.
      {CoordPtr(new NearMuxCoord(Point(5, 15), S)), 10},
      {CoordPtr(new RouteMuxCoord(Point(5, 15), L2, N)), 9},
      {CoordPtr(new RouteMuxCoord(Point(5, 16), L2, S)), 9},
      {CoordPtr(new RouteMuxCoord(Point(5, 16), L2, SC)), 10},
      {CoordPtr(new NearMuxCoord(Point(3, 0), E)), 11},
      {CoordPtr(new NearMuxCoord(Point(3, 0), W)), 15},
      {CoordPtr(new RouteMuxCoord(Point(15, 0), L2, E)), 15},
      {CoordPtr(new RouteMuxCoord(Point(16, 0), L2, W)), 16},
  };
  for (const Case& c : cases) {
    // -1 is no valid answer, so an output left unwritten shows. Cell multiplexers are all in group
    // 0; edge multiplexers use the group for their side.
    int group = -1, index = -1;
    c.coord->tileSlot(group, index);
    EXPECT_EQ(group, 0) << tagged(c.coord);
    EXPECT_EQ(index, c.index) << tagged(c.coord);
  }
  // Multiplexers that a cell does not hold.
  const RouteMuxCoord missing[] = {
      RouteMuxCoord(Point(3, 3), L3, N),
      RouteMuxCoord(Point(5, 5), L1, N),   // not at a block end
      RouteMuxCoord(Point(3, 3), L2, N),   // at a 4-cell block end only
      RouteMuxCoord(Point(5, 5), L1, NC),
  };
  for (const RouteMuxCoord& c : missing) {
    int group, index;
    // hasTileSlot is the question to ask first: it answers false without harm, whereas tileSlot
    // ends the program for the same coordinate.
    EXPECT_FALSE(c.hasTileSlot()) << taggedText(c);
    EXPECT_THROW(c.tileSlot(group, index), ProgramEnded) << taggedText(c);
  }
  // Far multiplexers exist only at block ends. Row 5 is inside the block 4..7, and row 7 is its
  // NORTH end.
  EXPECT_FALSE(FarMuxCoord(Point(5, 5), N).hasTileSlot());
  EXPECT_TRUE(FarMuxCoord(Point(5, 7), N).hasTileSlot());
}

// ---- magic wires -----------------------------------------------------------------------

TEST_F(CoordTest, MagicWireTablesPairEveryDirection) {
  // With the first index fixed, NORTH and SOUTH must each turn up once as an input; with the
  // second fixed, EAST and WEST. The lookups search these tables for a direction, so a missing
  // entry would leave them without an answer and a double one would make the answer ambiguous. The
  // output table is stricter: all four directions once in every row and column.
  for (int i = 0; i < 4; ++i) {
    int inNorth = 0, inSouth = 0, inEast = 0, inWest = 0;
    int outColumn[4] = {0, 0, 0, 0}, outRow[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      inNorth += magicInputDirection(i, j) == N;
      inSouth += magicInputDirection(i, j) == S;
      inEast += magicInputDirection(j, i) == E;
      inWest += magicInputDirection(j, i) == W;
      // Uses the direction as an array index, which relies on the four plain directions having the
      // values 0 to 3. A table entry with a clock, magic or input direction would write outside
      // the counters.
      ++outColumn[magicOutputDirection(i, j)];
      ++outRow[magicOutputDirection(j, i)];
    }
    EXPECT_EQ(inNorth, 1);
    EXPECT_EQ(inSouth, 1);
    EXPECT_EQ(inEast, 1);
    EXPECT_EQ(inWest, 1);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(outColumn[d], 1);
      EXPECT_EQ(outRow[d], 1);
    }
  }
}

TEST_F(CoordTest, MagicMultiplexerEnds) {
  // Column 5 lies in the block 4..7. The input is WEST, so its source is at the WEST end, column
  // 4; the output is EAST, so its target is at the EAST end, column 7. The source end is the cell
  // beyond the source, column 3, facing back.
  MagicMuxCoord a(Point(5, 6));
  EXPECT_EQ(a.inputDirection(), W);
  EXPECT_EQ(a.outputDirection(), E);
  EXPECT_EQ(a.direction(), Direction::MAGIC);
  EXPECT_EQ(tagged(a.magicSource(L1)), "ROUTEMUX 4 6 WEST 1");
  EXPECT_EQ(tagged(a.magicSource(L0)), "FARMUX 4 6 WEST");
  EXPECT_EQ(tagged(a.magicTarget()), "ROUTEMUX 7 6 EAST 1");
  EXPECT_EQ(tagged(a.magicSourceEnd()), "ROUTEMUX 3 6 EAST 1");
  // In the corner the source is at row 0 facing SOUTH, and the cell beyond it would be row -1, so
  // the source end becomes an edge multiplexer.
  MagicMuxCoord b(Point(0, 0));
  EXPECT_EQ(b.inputDirection(), S);
  EXPECT_EQ(b.outputDirection(), N);
  EXPECT_EQ(tagged(b.magicSource(L0)), "FARMUX 0 0 SOUTH");
  EXPECT_EQ(tagged(b.magicTarget()), "ROUTEMUX 0 3 NORTH 1");
  EXPECT_EQ(tagged(b.magicSourceEnd()), "EDGEMUX NORTH 1 0");
  EXPECT_THROW(RouteMuxCoord(Point(1, 1), L1, N).magicSource(L1), ProgramEnded);
}

TEST_F(CoordTest, MagicMultiplexerOfAMultiplexer) {
  struct Case {
    CoordPtr coord;
    // Mode 0 names the multiplexer of the cell itself. For NORTH in row 3, mode 1 looks back
    // against the direction and finds row 1, and mode 2 looks ahead and finds row 5. Hence row 0
    // leaves the die NORTH in mode 1 and SOUTH in mode 2.
    int mode;
    std::string magic;
  } cases[] = {
      {CoordPtr(new RouteMuxCoord(Point(5, 3), L0, N)), 0, "MAGICMUX 5 3"},
      {CoordPtr(new RouteMuxCoord(Point(5, 3), L0, N)), 1, "MAGICMUX 5 1"},
      {CoordPtr(new RouteMuxCoord(Point(5, 3), L0, N)), 2, "MAGICMUX 5 5"},
      {CoordPtr(new FarMuxCoord(Point(7, 6), E)), 0, "MAGICMUX 7 6"},
      // A lookup that leaves the chip answers the GLOBAL_ZERO line.
      {CoordPtr(new RouteMuxCoord(Point(5, 0), L0, N)), 1, "GLOB GLOBAL_ZERO"},
      {CoordPtr(new RouteMuxCoord(Point(5, 0), L0, S)), 2, "GLOB GLOBAL_ZERO"},
      // An edge multiplexer always searches the input table from its edge cell.
      {CoordPtr(new EdgeMuxCoord(L1, Side::BOTTOM, 5)), 0, "MAGICMUX 5 1"},
      {CoordPtr(new EdgeMuxCoord(L1, Side::BOTTOM, 5)), 1, "MAGICMUX 5 1"},
      {CoordPtr(new EdgeMuxCoord(L1, Side::BOTTOM, 5)), 2, "MAGICMUX 5 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tagged(c.coord->magicMuxFor(c.mode)), c.magic) << tagged(c.coord) << c.mode;
  EXPECT_THROW(PfuCoord(Point(1, 1)).magicMuxFor(0), ProgramEnded);
}

// ---- chip-edge multiplexers ------------------------------------------------------------

TEST_F(CoordTest, EdgeMultiplexerSideAndSlot) {
  const int n = Die::cellsPerSide();
  // An edge multiplexer is named by its side but drives into the die, so LEFT means EAST. It is
  // drawn one cell outside the grid, here in column -1.
  EdgeMuxCoord left(L1, Side::LEFT, 7);
  EXPECT_EQ(left.direction(), E);
  EXPECT_EQ(left.gridPoint(), Point(-1, 7));
  EXPECT_EQ(left.text(), "LEFT, 7");
  struct Case {
    EdgeMuxCoord coord;
    // The group is the side: BOTTOM 0, TOP 1, LEFT 2, RIGHT 3. The index is the level, except that
    // clock and clear use slot 4 at whatever level they have, as the L1 N_CLOCK and L2 S_CLEAR
    // rows show.
    int side, group, index;
    Point grid;
  } cases[] = {
      {left, Side::LEFT, 2, 1, Point(-1, 7)},
      {EdgeMuxCoord::fromDirection(L1, NC, 3), Side::BOTTOM, 0, 4, Point(3, -1)},
      {EdgeMuxCoord::fromDirection(L2, SC, 3), Side::TOP, 1, 4, Point(3, n)},
      {EdgeMuxCoord::fromDirection(L3, W, 9), Side::RIGHT, 3, 3, Point(n, 9)},
      {EdgeMuxCoord(L0, Side::TOP, 9), Side::TOP, 1, 0, Point(9, n)},
  };
  for (const Case& c : cases) {
    int group = -1, index = -1;
    c.coord.tileSlot(group, index);
    EXPECT_EQ(c.coord.side(), c.side) << taggedText(c.coord);
    EXPECT_EQ(group, c.group) << taggedText(c.coord);
    EXPECT_EQ(index, c.index) << taggedText(c.coord);
    EXPECT_EQ(c.coord.gridPoint(), c.grid) << taggedText(c.coord);
    // The table of edge multiplexers has five slots for each position on the four sides. The flat
    // index must stay below its size: RIGHT 9 at L3 with n = 128 gives (3 * 128 + 9) * 5 + 3 =
    // 1971, below 2560.
    EXPECT_LT((group * n + c.coord.position()) * 5 + index, 4 * n * 5);
  }
  EXPECT_TRUE(EdgeMuxCoord(L1, Side::TOP, -1).isOffChip());
  EXPECT_TRUE(EdgeMuxCoord(L1, Side::TOP, n).isOffChip());
  EXPECT_FALSE(EdgeMuxCoord(L1, Side::TOP, 0).isOffChip());
  EXPECT_FALSE(EdgeMuxCoord(L1, Side::TOP, n - 1).isOffChip());
  // isOnChipEdge asks about multiplexers inside cells; one that already stands outside the die
  // answers false even at the end of its side.
  EXPECT_FALSE(EdgeMuxCoord(L1, Side::TOP, 0).isOnChipEdge());
  EXPECT_THROW(EdgeMuxCoord(L1, Side(Side::NONE), 0), ProgramEnded);
  EXPECT_THROW(EdgeMuxCoord::fromDirection(L1, Direction::MAGIC, 0), ProgramEnded);
  EdgeMuxCoord magic = left;
  // Works on a copy, because `left` is needed unchanged below. Without an edge direction there is
  // no side group to file it under.
  magic.setDirection(Direction::MAGIC);
  int group, index;
  EXPECT_THROW(magic.tileSlot(group, index), ProgramEnded);
  // There is no cell behind an edge multiplexer, so whatever needs a point refuses. It moves along
  // its side with nextPosition instead.
  EXPECT_THROW(left.point(), ProgramEnded);
  EXPECT_THROW(left.step(N), ProgramEnded);
  EXPECT_THROW(left.relativeTo(Point(0, 0)), ProgramEnded);
  EdgeMuxCoord walk(L1, Side::BOTTOM, 4);
  walk.nextPosition();
  EXPECT_EQ(walk.raiseLevel(), L1);
  EXPECT_EQ(taggedText(walk), "EDGEMUX NORTH 2 5");
}

TEST_F(CoordTest, TranslatedEdgeMultiplexers) {
  const int n = Die::cellsPerSide();
  struct Case {
    // The BOTTOM side counts as row -1 and TOP as row n. An L1 multiplexer moved up by 8 reaches
    // row 7 and becomes a routing multiplexer, while 6 is no whole length and is refused. N_CLOCK
    // as a driver is rounded instead: by 6 it reaches row 5 and settles on 3, by 2 it reaches row
    // 1 and falls back to the edge.
    EdgeMuxCoord coord;
    Point offset;
    // Matters at a block end on level 0: moved to row 3, a driver becomes the output multiplexer
    // and a driven end the far one, not the near one as with cell multiplexers.
    bool asDriver;
    // A refused move gives back the original edge coordinate, unlike the cell multiplexers, which
    // answer the shifted point.
    std::string result;
    bool ok;
  } cases[] = {
      {EdgeMuxCoord(L1, Side::BOTTOM, 5), Point(0, 0), true, "EDGEMUX NORTH 1 5", true},
      {EdgeMuxCoord(L2, Side::BOTTOM, 5), Point(3, 0), false, "EDGEMUX NORTH 2 8", true},
      {EdgeMuxCoord(L1, Side::BOTTOM, 5), Point(0, 6), true, "EDGEMUX NORTH 1 5", false},
      {EdgeMuxCoord(L1, Side::BOTTOM, 5), Point(0, 8), true, "ROUTEMUX 5 7 NORTH 1", true},
      {EdgeMuxCoord(L0, Side::BOTTOM, 5), Point(0, 4), true, "OUTMUX 5 3 NORTH", true},
      {EdgeMuxCoord(L0, Side::BOTTOM, 5), Point(0, 4), false, "FARMUX 5 3 NORTH", true},
      {EdgeMuxCoord(L0, Side::BOTTOM, 5), Point(0, 5), true, "ROUTEMUX 5 4 NORTH 0", true},
      {EdgeMuxCoord(L0, Side::BOTTOM, 5), Point(-6, 4), true, "EDGEMUX NORTH 0 5", false},
      {EdgeMuxCoord(L1, Side::BOTTOM, 5), Point(0, n + 4), true, "EDGEMUX NORTH 1 5", false},
      {EdgeMuxCoord(L0, Side::RIGHT, 9), Point(-4, 0), true, "OUTMUX " + std::to_string(n - 4) + " 9 WEST", true},
      {EdgeMuxCoord(L1, Side::LEFT, 9), Point(0, 2), true, "EDGEMUX EAST 1 11", true},
      {EdgeMuxCoord::fromDirection(L1, NC, 5), Point(0, 6), true, "ROUTEMUX 5 3 N_CLOCK 1", true},
      {EdgeMuxCoord::fromDirection(L1, NC, 5), Point(0, 2), true, "EDGEMUX N_CLOCK 1 5", true},
      {EdgeMuxCoord::fromDirection(L1, NC, 5), Point(0, 8), true, "ROUTEMUX 5 7 N_CLOCK 1", true},
      {EdgeMuxCoord::fromDirection(L2, SC, 5), Point(0, -20), true, "ROUTEMUX 5 " + std::to_string(n - 16) + " S_CLEAR 2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(taggedText(c.coord) + " by " + c.offset.text().str());
    bool ok = !c.ok;
    CoordPtr moved = c.coord.translated(c.offset, c.asDriver, ok);
    EXPECT_EQ(tagged(moved), c.result);
    EXPECT_EQ(ok, c.ok);
  }
}

// ---- sites -------------------------------------------------------------------------------

TEST_F(CoordTest, FunctionUnitCoordinate) {
  const int n = Die::cellsPerSide();
  bool ok = true;
  // A function unit that would land off the die stays where it was: n - 3 + 5 is n + 2, past the
  // last column. From n - 6 the same move ends exactly in the last column and is accepted.
  EXPECT_EQ(tagged(PfuCoord(Point(n - 3, 4)).translated(Point(5, 0), false, ok)),
            "PFU " + std::to_string(n - 3) + " 4");
  EXPECT_FALSE(ok);
  EXPECT_EQ(tagged(PfuCoord(Point(n - 6, 4)).translated(Point(5, 0), true, ok)),
            "PFU " + std::to_string(n - 1) + " 4");
  EXPECT_TRUE(ok);
  // Plain subtraction with no check against the die, so relative coordinates may be negative: 1 -
  // 4 = -3 and 1 - 8 = -7.
  EXPECT_EQ(tagged(PfuCoord(Point(6, 11)).relativeTo(Point(4, 8))), "PFU 2 3");
  EXPECT_EQ(tagged(PfuCoord(Point(1, 1)).relativeTo(Point(4, 8))), "PFU -3 -7");
  EXPECT_TRUE(PfuCoord(Point(-3, 2)).isOffChip());
  EXPECT_TRUE(PfuCoord(Point(3, n)).isOffChip());
  EXPECT_FALSE(PfuCoord(Point(n - 1, 0)).isOffChip());
  EXPECT_EQ(PfuCoord(Point(12, 7)).text(), "(12,7)");
  EXPECT_EQ(fields(PfuCoord(Point(12, 7))), "12 7");

  // A placement entry answers the point of the coordinate it holds, a relative one too.
  PfuCoord cell(Point(12, 7));
  EXPECT_EQ(heldCoordPoint(PlacementEntry{nullptr, &cell}), Point(12, 7));
  CoordPtr relative = PfuCoord(Point(1, 1)).relativeTo(Point(4, 8));
  // The entry takes a bare pointer, so `relative` has to stay alive until the call returns.
  EXPECT_EQ(heldCoordPoint(PlacementEntry{nullptr, relative.get()}), Point(-3, -7));
  // An entry without a coordinate answers an undefined point, which can't be mistaken for the cell
  // (0, 0).
  EXPECT_EQ(heldCoordPoint(PlacementEntry{}), Point());
  EXPECT_FALSE(heldCoordPoint(PlacementEntry{}).isDefined());
}

TEST_F(CoordTest, InputMultiplexerCoordinate) {
  PfuMuxCoord c(Point(4, 5), 0);
  EXPECT_EQ(c.direction(), Direction::PFU_X1);
  std::vector<int> seen;
  // first() already stands on a valid input, so the loop has to visit before it advances. next()
  // answers false after the third input.
  c.first();
  do {
    seen.push_back(c.inputIndex());
    int group, index;
    c.tileSlot(group, index);
    // The input multiplexers open the cell's table, so their slot number is the input number
    // itself.
    EXPECT_EQ(index, c.inputIndex());
  } while (c.next());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  c.step(N);   // does nothing
  EXPECT_EQ(c.point(), Point(4, 5));
  // A cell has three inputs, so a fourth input word must be refused and not wrapped round or cut
  // off.
  std::istringstream in("4 5 PFU_X4");
  EXPECT_FALSE(c.readTagged(in));
}

TEST_F(CoordTest, IobCoordinate) {
  const int n = Die::cellsPerSide();
  // The walk runs through the sides one after another: the last BOTTOM site is followed by TOP 0,
  // and the last RIGHT site ends it.
  IobCoord c(Side::BOTTOM, n - 1);
  EXPECT_TRUE(c.next());
  EXPECT_EQ(taggedText(c), "PIOB TOP 0");
  IobCoord last(Side::RIGHT, n - 1);
  EXPECT_FALSE(last.next());
  IobCoord walk;
  walk.first();
  // Begins at 1 because first() already stands on a site that the loop doesn't count.
  int count = 1;
  while (walk.next()) ++count;
  EXPECT_EQ(count, 4 * n);

  // A side site moves only along its own side. From BOTTOM 5 any row offset is refused, and so is
  // -6, which would give -1. A refused move answers the site at its old place.
  struct Move {
    IobCoord coord;
    Point offset;
    std::string result;
    bool ok;
  } moves[] = {
      {IobCoord(Side::BOTTOM, 5), Point(3, 1), "PIOB BOTTOM 5", false},
      {IobCoord(Side::BOTTOM, 5), Point(3, 0), "PIOB BOTTOM 8", true},
      {IobCoord(Side::BOTTOM, 5), Point(-6, 0), "PIOB BOTTOM 5", false},
      {IobCoord(Side::LEFT, 5), Point(0, -2), "PIOB LEFT 3", true},
      {IobCoord(Side::RIGHT, 5), Point(0, n - 6), "PIOB RIGHT " + std::to_string(n - 1), true},
  };
  for (const Move& m : moves) {
    bool ok = !m.ok;
    EXPECT_EQ(tagged(m.coord.translated(m.offset, false, ok)), m.result);
    EXPECT_EQ(ok, m.ok);
  }
  // The part of the origin that runs along the side is subtracted: the column for TOP, 9 - 3 = 6,
  // and the row for RIGHT, 9 - 5 = 4. A site without a side has no such part and ends the program.
  EXPECT_EQ(tagged(IobCoord(Side::TOP, 9).relativeTo(Point(3, 5))), "PIOB TOP 6");
  EXPECT_EQ(tagged(IobCoord(Side::RIGHT, 9).relativeTo(Point(3, 5))), "PIOB RIGHT 4");
  EXPECT_THROW(IobCoord().relativeTo(Point(3, 5)), ProgramEnded);
  EXPECT_THROW(canMoveAlongSide(Side(Side::NONE), 1, Point(0, 0)), ProgramEnded);
  EXPECT_EQ(IobCoord(Side::LEFT, 3).gridPoint(), Point(-1, 3));
  EXPECT_EQ(IobCoord(Side::TOP, 3).gridPoint(), Point(3, n));
  EXPECT_TRUE(IobCoord(Side::LEFT, n).isOffChip());
  // A signal leaves at BOTTOM through the SOUTH multiplexer of the cell next to the site, in row
  // 0. At L3 one wire crosses the whole die, so its driver is the edge multiplexer on the opposite
  // side.
  EXPECT_EQ(tagged(IobCoord(Side::BOTTOM, 5).muxCoordAt(L1, S)), "ROUTEMUX 5 0 SOUTH 1");
  EXPECT_EQ(tagged(IobCoord(Side::BOTTOM, 5).muxCoordAt(L3, S)), "EDGEMUX SOUTH 3 5");
  // No special pin before a die is read.
  EXPECT_EQ(IobCoord(Side::BOTTOM, 6).globalSignal(), GlobalSignal::NONE);
  // NUM_BIT_TYPES stands for no special pin here, so a caller has to compare with it before using
  // the answer.
  EXPECT_EQ(IobCoord(Side::BOTTOM, 6).specialPin(), SpecialPin::NUM_BIT_TYPES);
  EXPECT_THROW(PfuCoord(Point(1, 1)).specialPin(), ProgramEnded);
}

TEST_F(CoordTest, SpecialPinsAndGlobalSignalsOfSideSites) {
  test::useDie(3);   // pin k at the k-th site: GCLK (6) at BOTTOM 6, G1 (8) at BOTTOM 8
  EXPECT_EQ(IobCoord(Side::BOTTOM, 6).specialPin(), SpecialPin::GCLK);
  EXPECT_EQ(IobCoord(Side::BOTTOM, 6).globalSignal(), GlobalSignal::GLOBAL_CLK);
  EXPECT_EQ(IobCoord(Side::BOTTOM, 8).globalSignal(), GlobalSignal::GLOBAL_G1);
  // Being a special pin isn't enough: the output enable pin belongs to no global signal, so the
  // signal answer is NONE.
  EXPECT_EQ(IobCoord(Side::BOTTOM, 2).globalSignal(), GlobalSignal::NONE);   // OE_
  EXPECT_EQ(PadCoord(Side::BOTTOM, 7).specialPin(), SpecialPin::GCLR);
  // An edge multiplexer has a side and a position like a site, yet it answers no pin; it doesn't
  // end the program as a function unit does.
  EXPECT_EQ(EdgeMuxCoord(L1, Side::RIGHT, 40).specialPin(), SpecialPin::NUM_BIT_TYPES);
}

TEST_F(CoordTest, PadCoordinate) {
  const int n = Die::cellsPerSide();
  EXPECT_TRUE(PadCoord(Side::LEFT, n).isOffChip());
  EXPECT_FALSE(PadCoord(Side::LEFT, n - 1).isOffChip());
  // Without a side there is no place on the die, however small the number is.
  EXPECT_TRUE(PadCoord(Side(Side::NONE), 2).isOffChip());
  EXPECT_EQ(tagged(PadCoord(Side::TOP, 9).relativeTo(Point(3, 5))), "PAD TOP 6");
  EXPECT_EQ(tagged(PadCoord(Side::RIGHT, 9).relativeTo(Point(3, 5))), "PAD RIGHT 4");
  // Without the die's records a pad has no IOB to move with or to be drawn at.
  bool ok = true;
  EXPECT_EQ(tagged(PadCoord(Side::BOTTOM, 5).translated(Point(3, 0), true, ok)), "PAD BOTTOM 5");
  EXPECT_FALSE(ok);
  EXPECT_THROW(PadCoord(Side::BOTTOM, 5).gridPoint(), ProgramEnded);
}

TEST_F(CoordTest, PadsMoveWithTheirIobs) {
  test::useDie(3);
  bool ok = false;
  // The move goes through the die's records: from the pad to its IOB, along the side, and back to
  // the pad there. On a side of 48 sites, 5 + 3 = 8 exists, but 5 + 48 = 53 doesn't, and the pad
  // stays at 5.
  EXPECT_EQ(tagged(PadCoord(Side::BOTTOM, 5).translated(Point(3, 0), true, ok)), "PAD BOTTOM 8");
  EXPECT_TRUE(ok);
  EXPECT_EQ(tagged(PadCoord(Side::BOTTOM, 5).translated(Point(48, 0), true, ok)), "PAD BOTTOM 5");
  EXPECT_FALSE(ok);
  EXPECT_EQ(PadCoord(Side::LEFT, 5).gridPoint(), Point(-1, 5));
}

TEST_F(CoordTest, GlobalCoordinate) {
  // A global line has no place, so moving it or making it relative gives an equal coordinate and
  // counts as a success, whatever the offset.
  GlobalCoord g(GlobalSignal::GLOBAL_ONE);
  bool ok = false;
  CoordPtr moved = g.translated(Point(7, 9), true, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(moved->equals(g));
  EXPECT_TRUE(g.relativeTo(Point(3, 3))->equals(g));
  EXPECT_EQ(g.text(), "GLOBAL_ONE");
  EXPECT_FALSE(g.equals(GlobalCoord(GlobalSignal::GLOBAL_ZERO)));
  std::istringstream in("GLOBAL_FOO");
  // A failed read doesn't keep the old value: GLOBAL_ONE is replaced by NONE, which counts as off
  // the chip. This comes last because it spoils g for the checks above.
  EXPECT_FALSE(g.readFields(in));
  EXPECT_EQ(g.globalSignal(), GlobalSignal::NONE);
  EXPECT_TRUE(g.isOffChip());
}

// ---- text forms ----------------------------------------------------------------------------

// Every kind writes its designator fields and its tagged form, and reads the tagged form
// back (after the kind word) into an equal coordinate.
TEST_F(CoordTest, TextFormsRoundTrip) {
  struct Case {
    CoordPtr coord;
    // Designator fields are block level, block origin, multiplexer level, direction and position
    // along the edge. Cell (6, 11) NORTH at L1 is in block (4, 8) at column 6, hence 1 4 8 1 NORTH
    // 6. The two levels tell the level 0 kinds apart: 1 and 0 make an output multiplexer, 0 and 1
    // a far one.
    std::string fields, tagged;
    // Makes an empty coordinate of the right class. readTagged never sees the kind word, so the
    // caller has to choose the class before reading.
    std::function<CoordPtr()> blank;
  } cases[] = {
      {CoordPtr(new RouteMuxCoord(Point(6, 11), L1, N)), "1 4 8 1 NORTH 6", "ROUTEMUX 6 11 NORTH 1",
       [] { return CoordPtr(new RouteMuxCoord); }},
      {CoordPtr(new RouteMuxCoord(Point(9, 3), L1, NC)), "1 8 0 1 N_CLOCK 9", "ROUTEMUX 9 3 N_CLOCK 1",
       [] { return CoordPtr(new RouteMuxCoord); }},
      {CoordPtr(new OutMuxCoord(Point(7, 9), E)), "1 4 8 0 EAST 9", "OUTMUX 7 9 EAST",
       [] { return CoordPtr(new OutMuxCoord); }},
      {CoordPtr(new FarMuxCoord(Point(5, 4), S)), "0 5 4 1 SOUTH 5", "FARMUX 5 4 SOUTH",
       [] { return CoordPtr(new FarMuxCoord); }},
      {CoordPtr(new NearMuxCoord(Point(3, 7), N)), "0 3 7 0 NORTH 3", "NEARMUX 3 7 NORTH",
       [] { return CoordPtr(new NearMuxCoord); }},
      {CoordPtr(new MagicMuxCoord(Point(12, 20))), "0 12 20 0 MAGIC 0", "MAGICMUX 12 20",
       [] { return CoordPtr(new MagicMuxCoord); }},
      {CoordPtr(new PfuMuxCoord(Point(4, 5), 1)), "0 4 5 0 PFU_X2 0", "PFUMUX 4 5 PFU_X2",
       [] { return CoordPtr(new PfuMuxCoord); }},
      {CoordPtr(new EdgeMuxCoord(L2, Side::TOP, 9)), "3 0 0 2 SOUTH 9", "EDGEMUX SOUTH 2 9",
       [] { return CoordPtr(new EdgeMuxCoord); }},
      {CoordPtr(new PfuCoord(Point(12, 7))), "12 7", "PFU 12 7",
       [] { return CoordPtr(new PfuCoord); }},
      {CoordPtr(new IobCoord(Side::LEFT, 12)), "LEFT 12", "PIOB LEFT 12",
       [] { return CoordPtr(new IobCoord); }},
      {CoordPtr(new PadCoord(Side::TOP, 7)), "TOP 7", "PAD TOP 7",
       [] { return CoordPtr(new PadCoord); }},
      {CoordPtr(new GlobalCoord(GlobalSignal::GLOBAL_CLK)), "GLOBAL_CLK", "GLOB GLOBAL_CLK",
       [] { return CoordPtr(new GlobalCoord); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tagged);
    EXPECT_EQ(fields(*c.coord), c.fields);
    EXPECT_EQ(tagged(c.coord), c.tagged);
    // Cuts off the kind word and the blank after it: PFU 12 7 is read from 12 7.
    std::istringstream in(c.tagged.substr(c.tagged.find(' ') + 1));
    CoordPtr back = c.blank();
    EXPECT_TRUE(back->readTagged(in));
    EXPECT_TRUE(back->equals(*c.coord));
    // Needed besides equals(), which ignores some parts: for input multiplexers it compares the
    // input only, so a wrongly read cell would show up just in the text.
    EXPECT_EQ(tagged(back), c.tagged);
  }
  // The edge multiplexer's side is set from the direction it reads.
  EdgeMuxCoord edge;
  std::istringstream edgeText("SOUTH 2 9");
  edge.readTagged(edgeText);
  EXPECT_EQ(edge.side(), Side::TOP);
  // Side sites read a side by letter in any case.
  IobCoord iob;
  std::istringstream iobText("t 3");
  EXPECT_TRUE(iob.readFields(iobText));
  EXPECT_EQ(iob.side(), Side::TOP);
}

TEST_F(CoordTest, MalformedTaggedFieldsAreRefused) {
  struct Case {
    // Each row is read into a new coordinate, so nothing from an earlier failure can influence the
    // next one.
    std::function<CoordPtr()> blank;
    // The rows cover an unknown word, a missing field, a level out of range, and words that are
    // valid directions but not for this kind, such as MAGIC for a far or an edge multiplexer.
    const char* text;
  } cases[] = {
      {[] { return CoordPtr(new RouteMuxCoord); }, "6 11 UP 1"},
      {[] { return CoordPtr(new RouteMuxCoord); }, "6 11 NORTH"},
      {[] { return CoordPtr(new RouteMuxCoord); }, "6 11 NORTH 7"},
      {[] { return CoordPtr(new RouteMuxCoord); }, "6 NORTH 1"},
      {[] { return CoordPtr(new FarMuxCoord); }, "6 11 MAGIC"},
      {[] { return CoordPtr(new EdgeMuxCoord); }, "MAGIC 1 4"},
      {[] { return CoordPtr(new EdgeMuxCoord); }, "NORTH 1"},
      {[] { return CoordPtr(new PfuCoord); }, "12"},
      {[] { return CoordPtr(new PfuMuxCoord); }, "4 5 PFU_Y"},
      {[] { return CoordPtr(new IobCoord); }, "X 3"},
      {[] { return CoordPtr(new PadCoord); }, "TOP"},
      {[] { return CoordPtr(new GlobalCoord); }, "GNET"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    EXPECT_FALSE(c.blank()->readTagged(in)) << c.text;
  }
  // A side that does not parse leaves none, which is off the chip.
  IobCoord iob(Side::LEFT, 2);
  std::istringstream in("X 3");
  iob.readFields(in);
  EXPECT_EQ(iob.side(), Side::NONE);
  EXPECT_TRUE(iob.isOffChip());
}

// ---- multiplexer designators ---------------------------------------------------------------

TEST_F(CoordTest, MultiplexerDesignatorsName) {
  // The cell is rebuilt from block, direction and position: 2 0 16 2 SOUTH 5 is the block at (0,
  // 16), whose SOUTH edge is row 16, at column 5. With both levels 0 the position decides: WEST in
  // column 4 begins a block and names the near multiplexer, column 5 a plain one. Direction words
  // are read in either case.
  struct Case {
    const char* text;
    std::string coord;
  } cases[] = {
      {"0 12 20 0 MAGIC 0", "MAGICMUX 12 20"},
      {"1 4 8 1 NORTH 6", "ROUTEMUX 6 11 NORTH 1"},
      {"1 4 8 0 EAST 9", "OUTMUX 7 9 EAST"},
      {"0 4 9 0 WEST 9", "NEARMUX 4 9 WEST"},
      {"0 5 9 0 WEST 9", "ROUTEMUX 5 9 WEST 0"},
      {"0 5 4 1 south 5", "FARMUX 5 4 SOUTH"},
      {"0 4 5 0 PFU_X3 0", "PFUMUX 4 5 PFU_X3"},
      {"1 8 0 1 N_CLOCK 9", "ROUTEMUX 9 3 N_CLOCK 1"},
      {"2 0 16 2 SOUTH 5", "ROUTEMUX 5 16 SOUTH 2"},
  };
  // One tile serves the whole table, because the second read of a row has to meet the multiplexer
  // that the first one left there.
  test::FakeTile tile;
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    PhConn* mux = readMuxDesignator(in, tile);
    // ASSERT, since the next line follows the pointer.
    ASSERT_NE(mux, nullptr) << c.text;
    EXPECT_EQ(taggedText(*mux->constCoord()), c.coord);
    // What a multiplexer writes reads back to the same multiplexer.
    std::istringstream again(fields(*mux->constCoord()));
    // Compares pointers, not coordinates: the reader must find the existing multiplexer and not
    // make a second one for the same place.
    EXPECT_EQ(readMuxDesignator(again, tile), mux) << c.text;
  }
  // For an edge multiplexer only the level, the direction and the position count. The row that
  // starts with 1 7 7 names the same sort of multiplexer as those with the usual 3 0 0.
  struct EdgeCase {
    const char* text;
    std::string coord;
  } edges[] = {
      {"3 0 0 2 SOUTH 9", "EDGEMUX SOUTH 2 9"},
      {"3 0 0 1 n_clock 4", "EDGEMUX N_CLOCK 1 4"},
      {"1 7 7 0 WEST 0", "EDGEMUX WEST 0 0"},
  };
  for (const EdgeCase& c : edges) {
    std::istringstream in(c.text);
    PhConn* mux = readEdgeMuxDesignator(in, tile);
    ASSERT_NE(mux, nullptr) << c.text;
    EXPECT_EQ(taggedText(*mux->constCoord()), c.coord);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CoordTest, InvalidDesignatorsAreReportedAndSkipped) {
  const char* muxes[] = {
      "4 4 8 1 NORTH 6",    // block level
      "1 4 8 -1 NORTH 6",   // multiplexer level
      "1 4 8 1 UP 6",       // word
      "1 4 8",              // short
      "0 200 3 0 MAGIC 0",  // off the die
      "0 5 5 2 NORTH 5",    // a level the cell does not hold
      "1 4 8 3 NORTH 6",    // chip length has no cell slot
  };
  // In order: a direction without a side, a level past the last one, a position one past the end
  // of a 128-cell side, and a designator without direction and position.
  const char* edges[] = {"3 0 0 1 MAGIC 4", "3 0 0 5 NORTH 1", "3 0 0 1 NORTH 128", "3 0 0 1"};
  test::FakeTile tile;
  // The reports quote these two values, so they must be set before the first read.
  setReaderFileName(String("chip.cfg"));
  setLineNumber(12);
  // As a file holds them: the record's parenthesis follows.
  for (const char* text : muxes) {
    // The parenthesis also keeps the stream from ending inside the text. Without it the short rows
    // would look like a file cut off in the middle, and that case isn't reported.
    std::istringstream in(std::string(text) + ")");
    EXPECT_EQ(readMuxDesignator(in, tile), nullptr) << text;
  }
  for (const char* text : edges) {
    std::istringstream in(std::string(text) + ")");
    EXPECT_EQ(readEdgeMuxDesignator(in, tile), nullptr) << text;
  }
  // A refused designator must not leave a half-made multiplexer behind in the tile.
  EXPECT_EQ(tile.objectCount(), 0);
  std::vector<std::string> texts;
  for (const test::Report& r : reports()) {
    EXPECT_EQ(r.id, 49904);
    EXPECT_EQ(r.severity, static_cast<int>(Severity::Error));
    // Outside a layout the context is the file; the fields are those read, none undefined.
    EXPECT_EQ(r.text.rfind("Reader: chip.cfg: ", 0), 0u) << r.text;
    EXPECT_NE(r.text.find("line 12 of chip.cfg"), std::string::npos) << r.text;
    texts.push_back(r.text);
  }
  // Seven cell designators and four edge ones make one report each. ASSERT stops the test before
  // texts is indexed out of range.
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_NE(texts[2].find("\"1 4 8 1 UP 6\""), std::string::npos) << texts[2];
  EXPECT_NE(texts[3].find("\"1 4 8\""), std::string::npos) << texts[3];

  // A designator that the end of the file cuts is not judged: the record reader says the end.
  clearReports();
  // The second text ends inside a word. NOR is no direction, but as the stream ended there it may
  // be the start of one, so it is treated as cut and not as wrong. The answer is still null.
  for (const char* cut : {"1 4 8", "1 4 8 1 NOR", "0 0 2 0"}) {
    std::istringstream in(cut);
    EXPECT_EQ(readMuxDesignator(in, tile), nullptr) << cut;
    std::istringstream edge(cut);
    EXPECT_EQ(readEdgeMuxDesignator(edge, tile), nullptr) << cut;
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace tw
