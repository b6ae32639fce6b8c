// The drawing space: cells and drawing units, the drawing points of the coordinate kinds and
// the local geometry tables.

#include <gtest/gtest.h>

#include "device/die.h"
#include "device/dpoint.h"
#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::EngineTest;

class DrawPointTest : public EngineTest {};

TEST_F(DrawPointTest, CellsAndDrawingUnitsMapBothWays) {
  // Cells are 96 units wide from 120 on, with a gap of 32 after every fourth: cell 3 starts at 408
  // and cell 4 at 408 + 96 + 32 = 536. Cell -1 lies outside that rule and starts at 0.
  const struct { int cell, drawing; } toDrawing[] = {{0, 120}, {1, 216}, {3, 408}, {4, 536}, {-1, 0}};
  for (const auto& k : toDrawing) EXPECT_EQ(cellToDrawing(k.cell), k.drawing) << k.cell;
  // A gap counts to the cell after it: 88 to 119 already give cell 0 and 504 gives cell 4, though
  // their squares start at 120 and 536.
  const struct { int drawing, cell; } toCell[] = {{87, -1}, {88, 0},  {119, 0}, {120, 0},
                                                  {215, 0}, {216, 1}, {503, 3}, {504, 4}};
  for (const auto& k : toCell) EXPECT_EQ(drawingToCell(k.drawing), k.cell) << k.drawing;
  EXPECT_EQ(cellToDrawing(Point(2, 5)), Point(312, 632));
  EXPECT_EQ(drawingToCell(Point(312, 632)), Point(2, 5));
  // Every cell's square maps back to the cell.
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(drawingToCell(cellToDrawing(n)), n);
    // 95 is the last unit of a square. For n = 3 that is 408 + 95 = 503; one more would be in the
    // gap that belongs to cell 4.
    EXPECT_EQ(drawingToCell(cellToDrawing(n) + 95), n);
  }
}

TEST_F(DrawPointTest, MultiplexersSitInTheGapAtTheirBlockEdge) {
  const int row3 = cellToDrawing(3);
  // Row 3 is the last of its block of four, so the northbound point moves past the cell's 96 units
  // to the start of the gap.
  EXPECT_EQ(RouteMuxCoord(Point(1, 3), Level::LEVEL1, Direction::NORTH).drawPoint(),
            Point(216, row3 + 96));
  EXPECT_EQ(row3 + 96, 504);
  // Row 2 has another row of the same block above it, so the point stays at the cell's own 120 + 2
  // * 96 = 312.
  EXPECT_EQ(RouteMuxCoord(Point(1, 2), Level::LEVEL1, Direction::NORTH).drawPoint().y, 312);
  // Local: only far and output multiplexers move.
  EXPECT_EQ(NearMuxCoord(Point(1, 3), Direction::NORTH).drawPoint().y, row3);
  EXPECT_EQ(RouteMuxCoord(Point(1, 3), Level::LEVEL0, Direction::NORTH).drawPoint().y, row3);
  EXPECT_EQ(OutMuxCoord(Point(1, 3), Direction::NORTH).drawPoint().y, row3 + 96);
  EXPECT_EQ(FarMuxCoord(Point(1, 3), Direction::NORTH).drawPoint().y, row3 + 96);
  // North and east shift by 96 from the last cell of a block, south and west by -32 from the
  // first. Cells 3 and 7 are last, 4 and 8 are first, and 5 is neither, so it stays. N_CLOCK and
  // S_CLEAR shift as north and south do.
  const struct { Point cell; Direction d; Point shift; } shifts[] = {
      {Point(4, 4), Direction::SOUTH, Point(0, -32)}, {Point(3, 5), Direction::EAST, Point(96, 0)},
      {Point(4, 5), Direction::WEST, Point(-32, 0)},  {Point(5, 5), Direction::WEST, Point(0, 0)},
      {Point(6, 7), Direction::N_CLOCK, Point(0, 96)}, {Point(6, 8), Direction::S_CLEAR, Point(0, -32)},
  };
  for (const auto& k : shifts)
    EXPECT_EQ(RouteMuxCoord(k.cell, Level::LEVEL2, k.d).drawPoint(),
              cellToDrawing(k.cell) + k.shift)
        << k.cell.x << "," << k.cell.y << " " << k.d.value();
  // Cell (3, 3) is the last of its block both ways, yet this point takes no shift.
  EXPECT_EQ(MagicMuxCoord(Point(3, 3)).drawPoint(), cellToDrawing(Point(3, 3)));
}

TEST_F(DrawPointTest, SitesOnTheRingAndGlobalLines) {
  // The far sides below depend on this size: cell 127 starts at 120 + 127 * 96 + 31 * 32 = 13304
  // and ends at 13400. On another die the test stops here instead of failing on each coordinate.
  ASSERT_EQ(Die::cellsPerSide(), 128);
  EXPECT_EQ(EdgeMuxCoord(Level::LEVEL1, Side::TOP, 5).drawPoint(), Point(cellToDrawing(5), 13400));
  // One gap of 32 further out than the edge multiplexer: 13400 + 32.
  EXPECT_EQ(IobCoord(Side::TOP, 5).drawPoint(), Point(cellToDrawing(5), 13432));
  // On the low sides the point lies one gap before cell 0, at 120 - 32 = 88.
  EXPECT_EQ(EdgeMuxCoord(Level::LEVEL1, Side::BOTTOM, 2).drawPoint(), Point(312, 88));
  EXPECT_EQ(EdgeMuxCoord(Level::LEVEL1, Side::LEFT, 2).drawPoint(), Point(88, 312));
  EXPECT_EQ(EdgeMuxCoord(Level::LEVEL1, Side::RIGHT, 2).drawPoint(), Point(13400, 312));
  EXPECT_EQ(PadCoord(Side::LEFT, 7).drawPoint(), Point(0, cellToDrawing(7)));
  EXPECT_EQ(IobCoord(Side::RIGHT, 0).drawPoint(), Point(13432, 120));
  // The cell conversion puts -1 at 0, but this point stands a full cell width before cell 0: 120 -
  // 96 = 24.
  EXPECT_EQ(PfuCoord(Point(-1, 0)).drawPoint(), Point(24, 120));
  EXPECT_EQ(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_CLK)).drawPoint(), Point(0, 0));
  EXPECT_EQ(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_ONE)).drawPoint(), Point(0, 0));
}

TEST_F(DrawPointTest, ABadSideIsAFatalReport) {
  // In the tests a fatal report arrives as this exception, so it can be checked and the run goes
  // on.
  EXPECT_THROW(sidePoint(7, 0), test::ProgramEnded);
}

// Each direction set written out from its (a, b, c) as the drawing reads it.
void expectRule(const DirectionSet& set, int a, int b, int c, const char* name) {
  // The first two columns run along y and the last two along x with the coordinates swapped;
  // within a pair, a is mirrored in the 96 wide cell. For a, b, c = 68, 96, 0 the points are (68,
  // 96), (28, 0), (96, 68) and (0, 28).
  const Point expected[4] = {Point(a, b), Point(96 - a, c), Point(b, a), Point(c, 96 - a)};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(set[k], expected[k]) << name << " column " << k;
}

TEST_F(DrawPointTest, EveryTableFollowsItsRule) {
  // Each row holds the a, b, c of one level, and a keeps the levels on separate lines. In
  // muxEntryTail b is 64 - a / 2 and c the rest of 32: 68 gives 30 and 2, 92 gives 18 and 14.
  // muxExitBend has b and c the other way round.
  const struct { const LevelTable* table; const char* name; int abc[4][3]; } levels[] = {
      {&wireHead, "wireHead", {{68, 96, 0}, {72, 96, 0}, {88, 96, 0}, {92, 96, 0}}},
      {&wireTail, "wireTail", {{68, 0, 96}, {72, 0, 96}, {88, 0, 96}, {92, 0, 96}}},
      {&muxEntryHead, "muxEntryHead", {{68, 32, 0}, {72, 32, 0}, {88, 32, 0}, {92, 32, 0}}},
      {&muxEntryTail, "muxEntryTail", {{68, 30, 2}, {72, 28, 4}, {88, 20, 12}, {92, 18, 14}}},
      {&muxExitBend, "muxExitBend", {{68, 2, 30}, {72, 4, 28}, {88, 12, 20}, {92, 14, 18}}},
      {&muxExitTail, "muxExitTail", {{68, 0, 32}, {72, 0, 32}, {88, 0, 32}, {92, 0, 32}}},
  };
  for (const auto& t : levels)
    for (int level = 0; level < 4; ++level)
      expectRule((*t.table)[level], t.abc[level][0], t.abc[level][1], t.abc[level][2], t.name);
  // b and c mirror each other here too: they add up to 96 across a cell, to 32 in the magicMux
  // tables and to 88 in the pad and iob tables.
  const struct { const DirectionSet* set; const char* name; int a, b, c; } sets[] = {
      {&fuEntryHead, "fuEntryHead", 64, 38, 58},     {&fuEntryBend, "fuEntryBend", 68, 38, 58},
      {&fuEntry2Head, "fuEntry2Head", 64, 42, 54},   {&fuEntry2Bend, "fuEntry2Bend", 72, 42, 54},
      {&fuExitStart, "fuExitStart", 64, 58, 38},     {&fuExitBend, "fuExitBend", 68, 58, 38},
      {&magicInHead, "magicInHead", 76, 96, 0},      {&magicInBend, "magicInBend", 76, 54, 42},
      {&magicInEnd, "magicInEnd", 64, 54, 42},       {&magicOutHead, "magicOutHead", 80, 96, 0},
      {&magicOutBend, "magicOutBend", 80, 50, 46},   {&magicOutEnd, "magicOutEnd", 64, 50, 46},
      {&magicMuxIn, "magicMuxIn", 76, 6, 26},        {&magicMuxInEdge, "magicMuxInEdge", 76, 0, 32},
      {&magicMuxOut, "magicMuxOut", 80, 8, 24},      {&magicMuxOutEdge, "magicMuxOutEdge", 80, 0, 32},
      {&padLinkIob, "padLinkIob", 48, 32, 56},       {&padLinkPad, "padLinkPad", 48, 20, 68},
      {&iobInHead[0], "iobInHead0", 24, 62, 26},     {&iobInHead[2], "iobInHead2", 8, 62, 26},
      {&iobInTail[1], "iobInTail1", 28, 88, 0},      {&iobInPin[0], "iobInPin0", 24, 58, 30},
      {&iobInPin[1], "iobInPin1", 28, 58, 30},       {&iobInPin[2], "iobInPin2", 8, 58, 30},
      {&iobOutStart[2], "iobOutStart2", 72, 52, 36}, {&iobOutTail[3], "iobOutTail3", 68, 88, 0},
      {&iobOutBend[0], "iobOutBend2", 64, 52, 36},   {&iobOutBend[1], "iobOutBend3", 64, 56, 32},
      {&iobOutPin[0], "iobOutPin0", 54, 58, 30},     {&iobOutPin[1], "iobOutPin1", 50, 58, 30},
      {&iobOutPin[2], "iobOutPin2", 60, 52, 36},     {&iobOutPin[3], "iobOutPin3", 60, 56, 32},
  };
  for (const auto& s : sets) expectRule(*s.set, s.a, s.b, s.c, s.name);
  // Spelled out: the southbound Local wire runs 28 from the left, the westbound 28 from the
  // bottom.
  EXPECT_EQ(wireHead[0][Direction::SOUTH], Point(28, 0));
  // Level 3 has a = 92, so the line runs 96 - 92 = 4 from the bottom, and its tail is at the right
  // edge, 96.
  EXPECT_EQ(wireTail[3][Direction::WEST], Point(96, 4));
  // The first index is the level; the second picks a box 32 high (0) or 32 wide (1).
  EXPECT_EQ(muxBox[1][0], Box(14, 0, 86, 32));
  EXPECT_EQ(muxBox[3][1], Box(0, 2, 32, 94));
}

}  // namespace
}  // namespace tw
