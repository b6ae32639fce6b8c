#pragma once
// The drawing space of a layout editor and the local geometry of every site.
//
// Drawing units: one cell is 96 units on each axis and every block of four cells 416 (a
// 32-unit gap before each block); cell 0 starts at 120, so the I/O ring (cell -1) takes 0 to
// 88. y grows upward. A resource is drawn at its coordinate's drawPoint (the lower-left
// corner of its square); inside that square, local points run 0 to 96 on each axis.
//
// The local tables are constant. Most hold one point per direction (or per side, in the same
// four columns) and follow one rule of three numbers (a, b, c):
//   NORTH / BOTTOM (a, b), SOUTH / TOP (96 - a, c), EAST / LEFT (b, a), WEST / RIGHT (c, 96 - a).
// Index them by Direction or Side code 0-3 and, for the level tables, by Level code 0-3.

#include <array>

#include "foundation/box.h"

namespace tw {

// ---- cells and drawing points -----------------------------------------------------------

// The drawing coordinate where cell n starts: 96n + 32 (n / 4) + 120; a negative n gives 0.
int cellToDrawing(int n);
Point cellToDrawing(const Point& cell);
// The cell of a drawing coordinate: -1 below 88; a gap belongs to the first cell of the
// block after it.
int drawingToCell(int d);
Point drawingToCell(const Point& drawing);
// The base point of a coordinate's x and y, negative values included (-1 gives 24).
Point basePoint(int x, int y);
// The drawing point of a site on the chip's perimeter (side code 0-3, position along it);
// another side code is a fatal report and gives (0, 0).
Point sidePoint(int side, int position);

// ---- local geometry ---------------------------------------------------------------------

using DirectionSet = std::array<Point, 4>;
using LevelTable = std::array<DirectionSet, 4>;

constexpr DirectionSet directionSet(int a, int b, int c) {
  return {Point(a, b), Point(96 - a, c), Point(b, a), Point(c, 96 - a)};
}

// By level (Local, Length 4, Length 16, Chip Length), then direction.
extern const LevelTable wireHead;       // arrow end of a wire, on the cell edge it leaves by
extern const LevelTable wireTail;       // the wire's other end, on the opposite edge
extern const LevelTable muxEntryHead;   // where a connection enters a routing multiplexer
extern const LevelTable muxEntryTail;   // end of that entry stub inside the multiplexer
extern const LevelTable muxExitBend;    // first bend of a connection leaving a multiplexer
extern const LevelTable muxExitTail;    // end of that exit stub on the cell edge
// Routing-multiplexer boxes by level: [level][0] north and south, [level][1] east and west;
// the Local row is (-1, -1, -1, -1) and not drawn.
extern const std::array<std::array<Box, 2>, 4> muxBox;

// By the direction of the multiplexer or magic wire concerned.
extern const DirectionSet fuEntryHead;    // an input from the Local track enters the square
extern const DirectionSet fuEntryBend;
extern const DirectionSet fuEntry2Head;   // an input from the Length 4 track
extern const DirectionSet fuEntry2Bend;
extern const DirectionSet fuExitStart;    // the output leaves the square to the Local track
extern const DirectionSet fuExitBend;
extern const DirectionSet magicInHead;
extern const DirectionSet magicInBend;
extern const DirectionSet magicInEnd;
extern const DirectionSet magicOutHead;
extern const DirectionSet magicOutBend;
extern const DirectionSet magicOutEnd;
extern const DirectionSet magicMuxIn;
extern const DirectionSet magicMuxInEdge;
extern const DirectionSet magicMuxOut;
extern const DirectionSet magicMuxOutEdge;

// I/O blocks by pin row, then side (BOTTOM, TOP, LEFT, RIGHT).
constexpr int kIobInputRows = 3;
constexpr int kIobOutputRows = 4;
extern const std::array<DirectionSet, kIobInputRows> iobInHead;
extern const std::array<DirectionSet, kIobInputRows> iobInTail;
extern const std::array<DirectionSet, kIobInputRows> iobInPin;
extern const std::array<DirectionSet, kIobOutputRows> iobOutStart;
extern const std::array<DirectionSet, kIobOutputRows> iobOutTail;
// Rows for outputs 2 and 3 only: iobOutBend[j - 2].
extern const std::array<DirectionSet, 2> iobOutBend;
extern const std::array<DirectionSet, kIobOutputRows> iobOutPin;
extern const DirectionSet padLinkIob;
extern const DirectionSet padLinkPad;
// By side. The pad box lies relative to the drawing point of the I/O block serving the pad.
extern const std::array<Box, 4> iobBox;
extern const std::array<Box, 4> padBox;

constexpr Box fuSquare(32, 32, 64, 64);
constexpr Box pinMark(-2, -2, 2, 2);
// X1, X2, X3, CLK, CLR.
constexpr std::array<Point, 5> fuInputPin = {Point(36, 36), Point(36, 48), Point(36, 60),
                                             Point(54, 46), Point(42, 50)};
constexpr Point fuOutputPin(60, 48);
constexpr Point fuClockHead(64, 46);
constexpr Point fuClockStub(84, 46);
constexpr Point fuClearHead(32, 50);
constexpr Point fuClearStub(12, 50);
// The clock line runs at x = 84, the clear line at x = 12, through these heights.
constexpr std::array<int, 5> clockClearColumnY = {0, 10, 22, 32, 96};
constexpr int kClockColumnX = 84;
constexpr int kClearColumnX = 12;
constexpr Point primitiveTextAt(32, 76);
constexpr Point nameTextAt(32, 32);

// Whether a point lies in a box, edges included.
inline bool boxHolds(const Box& box, const Point& p) {
  return !box.empty && p.x >= box.x1 && p.x <= box.x2 && p.y >= box.y1 && p.y <= box.y2;
}
// A box moved by an offset.
inline Box shiftedBox(const Box& box, const Point& by) {
  return Box(box.x1 + by.x, box.y1 + by.y, box.x2 + by.x, box.y2 + by.y);
}

}  // namespace tw
