/*
 * Maps cell numbers to drawing units and back, places sites and multiplexers in that space, and
 * holds the local offsets from which their wires, pins and boxes are drawn. The scale puts a gap
 * before each block of four cells, and both conversions must agree on it. The far sides follow the
 * current die, so points on them change when another die is read.
 */
#include "device/dpoint.h"

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/phfu.h"
#include "foundation/util.h"

namespace tw {

// ---- cells and drawing points -----------------------------------------------------------

namespace {

// 96n + 32 (n / 4) + 120 with the integer division of the coordinate as stored.
int baseCoordinate(int n) { return (3 * n + n / 4) * 32 + 120; }

// One block of four cells: a 32-unit gap, then four cells of 96.
constexpr int kBlockUnits = 416;
// A block is one gap and four cells, 32 + 4 * 96 = 416. Cell 0 starts at 88 + 32 = 120, so these
// values and baseCoordinate must change together.
constexpr int kGapUnits = 32;
constexpr int kCellUnits = 96;
constexpr int kFirstGap = 88;

}  // namespace

// Cell 3 lies at 408 and cell 4 at 536: 96 for the cell plus 32 for the gap between blocks. A
// negative cell gives 0, the outer edge.
int cellToDrawing(int n) { return n < 0 ? 0 : baseCoordinate(n); }

Point cellToDrawing(const Point& cell) {
  return Point(cellToDrawing(cell.x), cellToDrawing(cell.y));
}

int drawingToCell(int d) {
  if (d < kFirstGap) return -1;
  int r = d - kFirstGap;
  int block = r / kBlockUnits;
  int rest = r % kBlockUnits;
  // A point in a gap counts as the first cell after it: 520 leaves 16 within block 1 and gives
  // cell 4, as does 536. There is no upper limit, so points beyond the die give numbers from
  // cellsPerSide up.
  return rest < kGapUnits ? 4 * block : 4 * block + (rest - kGapUnits) / kCellUnits;
}

Point drawingToCell(const Point& drawing) {
  return Point(drawingToCell(drawing.x), drawingToCell(drawing.y));
}

// Unlike cellToDrawing this does not turn negative cells into 0; -1 gives 24.
Point basePoint(int x, int y) { return Point(baseCoordinate(x), baseCoordinate(y)); }

Point sidePoint(int side, int position) {
  int along = cellToDrawing(position);
  // The far edge is where one more cell would start: 13432 for 128 cells.
  int far = cellToDrawing(Die::cellsPerSide());
  switch (side) {
    case Side::BOTTOM: return Point(along, 0);
    case Side::TOP: return Point(along, far);
    case Side::LEFT: return Point(0, along);
    case Side::RIGHT: return Point(far, along);
    default: TW_FATAL(); return Point(0, 0);
  }
}

// ---- the drawing points of the coordinate kinds ------------------------------------------

Point PfuCoord::drawPoint() const { return basePoint(a_, b_); }

Point SideCoord::drawPoint() const { return sidePoint(a_, b_); }


// Multiplexers above Local, and every far and output multiplexer, sit in the gap next to
// their 4 x 4 block when they face its edge, so that the wires leaving the block start
// there.
Point MuxCoord::drawPoint() const {
  Point p = basePoint(a_, b_);
  // These leave before the switch, whose default is fatal, and so do plain Local multiplexers on
  // the next line.
  if (isMagicMux() || isPfuMux()) return p;
  if (level() == Level::LEVEL0 && !isFarMux() && !isOutMux()) return p;
  switch (direction()) {
    case Direction::NORTH:
    case Direction::N_CLOCK:
      // Only the last row of a block moves, to the start of the gap above it. The first row moves
      // down by the gap width for south, so facing multiplexers meet: 408 + 96 and 536 - 32 are
      // both 504.
      if (b_ % 4 == 3) p.y += kCellUnits;
      break;
    case Direction::SOUTH:
    case Direction::S_CLEAR:
      if (b_ % 4 == 0) p.y -= kGapUnits;
      break;
    case Direction::EAST:
      if (a_ % 4 == 3) p.x += kCellUnits;
      break;
    case Direction::WEST:
      if (a_ % 4 == 0) p.x -= kGapUnits;
      break;
    default:
      TW_FATAL();
  }
  return p;
}

// Into the gap between the I/O ring and the cells.
Point EdgeMuxCoord::drawPoint() const {
  Point p = sidePoint(a_, b_);
  switch (a_) {
    // From 0 this reaches 88, where the first gap starts. On the far sides, subtracting 32 reaches
    // the end of the last cell, 13400 on a die of 128 cells.
    case Side::BOTTOM: p.y += kFirstGap; break;
    case Side::TOP: p.y -= kGapUnits; break;
    case Side::LEFT: p.x += kFirstGap; break;
    case Side::RIGHT: p.x -= kGapUnits; break;
    default: TW_FATAL();
  }
  return p;
}

// ---- local geometry ---------------------------------------------------------------------

namespace {

// In the triples below, the first number is the track and the other two mirror each other: they
// add up to 96 across a cell, 32 across a gap and 88 across the I/O ring.
constexpr LevelTable levelTable(const int (&abc)[4][3]) {
  LevelTable table{};
  for (int level = 0; level < 4; ++level)
    table[level] = directionSet(abc[level][0], abc[level][1], abc[level][2]);
  return table;
}

template <std::size_t Rows>
constexpr std::array<DirectionSet, Rows> rowTable(const int (&abc)[Rows][3]) {
  std::array<DirectionSet, Rows> table{};
  for (std::size_t k = 0; k < Rows; ++k) table[k] = directionSet(abc[k][0], abc[k][1], abc[k][2]);
  return table;
}

}  // namespace

// The four wire levels run on tracks 68, 72, 88 and 92 from the left (northbound) or the
// bottom (eastbound) edge.
const LevelTable wireHead = levelTable({{68, 96, 0}, {72, 96, 0}, {88, 96, 0}, {92, 96, 0}});
const LevelTable wireTail = levelTable({{68, 0, 96}, {72, 0, 96}, {88, 0, 96}, {92, 0, 96}});
const LevelTable muxEntryHead =
    levelTable({{68, 32, 0}, {72, 32, 0}, {88, 32, 0}, {92, 32, 0}});
const LevelTable muxEntryTail =
    levelTable({{68, 30, 2}, {72, 28, 4}, {88, 20, 12}, {92, 18, 14}});
const LevelTable muxExitBend = levelTable({{68, 2, 30}, {72, 4, 28}, {88, 12, 20}, {92, 14, 18}});
const LevelTable muxExitTail = levelTable({{68, 0, 32}, {72, 0, 32}, {88, 0, 32}, {92, 0, 32}});
// The first row is -1 throughout; the boxes of the other rows span the full 32 units of the gap in
// one axis.
const std::array<std::array<Box, 2>, 4> muxBox = {{
    {Box(-1, -1, -1, -1), Box(-1, -1, -1, -1)},
    {Box(14, 0, 86, 32), Box(0, 14, 32, 82)},
    {Box(6, 0, 90, 32), Box(0, 6, 32, 90)},
    {Box(2, 0, 94, 32), Box(0, 2, 32, 94)},
}};

// Entry and exit use the same two numbers swapped, 38 and 58, so they lie at opposite ends. The
// bends at 68 and 72 fall on the first two wire tracks.
const DirectionSet fuEntryHead = directionSet(64, 38, 58);
const DirectionSet fuEntryBend = directionSet(68, 38, 58);
const DirectionSet fuEntry2Head = directionSet(64, 42, 54);
const DirectionSet fuEntry2Bend = directionSet(72, 42, 54);
const DirectionSet fuExitStart = directionSet(64, 58, 38);
const DirectionSet fuExitBend = directionSet(68, 58, 38);
// Three points make a path with one turn: along track 76 from 96 to 54, then across to 64. The
// outgoing path does the same on track 80, turning at 50.
const DirectionSet magicInHead = directionSet(76, 96, 0);
const DirectionSet magicInBend = directionSet(76, 54, 42);
const DirectionSet magicInEnd = directionSet(64, 54, 42);
const DirectionSet magicOutHead = directionSet(80, 96, 0);
const DirectionSet magicOutBend = directionSet(80, 50, 46);
const DirectionSet magicOutEnd = directionSet(64, 50, 46);
const DirectionSet magicMuxIn = directionSet(76, 6, 26);
const DirectionSet magicMuxInEdge = directionSet(76, 0, 32);
const DirectionSet magicMuxOut = directionSet(80, 8, 24);
const DirectionSet magicMuxOutEdge = directionSet(80, 0, 32);

// Row k of the three input tables describes one connection and shares its track, so rows must be
// added or reordered in all of them.
const std::array<DirectionSet, kIobInputRows> iobInHead =
    rowTable<3>({{24, 62, 26}, {28, 62, 26}, {8, 62, 26}});
const std::array<DirectionSet, kIobInputRows> iobInTail =
    rowTable<3>({{24, 88, 0}, {28, 88, 0}, {8, 88, 0}});
const std::array<DirectionSet, kIobInputRows> iobInPin =
    rowTable<3>({{24, 58, 30}, {28, 58, 30}, {8, 58, 30}});
const std::array<DirectionSet, kIobOutputRows> iobOutStart =
    rowTable<4>({{54, 62, 26}, {50, 62, 26}, {72, 52, 36}, {68, 56, 32}});
const std::array<DirectionSet, kIobOutputRows> iobOutTail =
    rowTable<4>({{54, 88, 0}, {50, 88, 0}, {72, 88, 0}, {68, 88, 0}});
// Only output rows 2 and 3 turn, hence two rows here: row 2 runs from 72 over 64 to 60, at 52
// throughout.
const std::array<DirectionSet, 2> iobOutBend = rowTable<2>({{64, 52, 36}, {64, 56, 32}});
const std::array<DirectionSet, kIobOutputRows> iobOutPin =
    rowTable<4>({{54, 58, 30}, {50, 58, 30}, {60, 52, 36}, {60, 56, 32}});
// The link fills the space between the two boxes below: the pad ends at 20 and the IOB starts at
// 32.
const DirectionSet padLinkIob = directionSet(48, 32, 56);
const DirectionSet padLinkPad = directionSet(48, 20, 68);

// Entry 1 mirrors entry 0, and entries 2 and 3 are entries 0 and 1 with x and y swapped; padBox
// follows the same pattern.
const std::array<Box, 4> iobBox = {Box(2, 32, 64, 62), Box(32, 26, 94, 56), Box(32, 2, 62, 64),
                                   Box(26, 32, 56, 94)};
const std::array<Box, 4> padBox = {Box(32, 0, 64, 20), Box(32, 68, 64, 88), Box(0, 32, 20, 64),
                                   Box(68, 32, 88, 64)};

}  // namespace tw
