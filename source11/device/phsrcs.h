#pragma once
// The steps that the source lists of the multiplexers share. Each appends, through the
// tile given, output 0 of the resource it names (made when missing) to the list.

#include <initializer_list>

#include "device/phcoord.h"
#include "foundation/ptrlist.h"

namespace tw {

class AObject;

// The magic-wire step tables, indexed by a compass direction and the position along the
// edge (taken modulo 4): how many cells the magic multiplexer that feeds a wire of that
// direction lies from the wire's cell.
int magicStepsA(Direction d, int position);
int magicStepsB(Direction d, int position);

// The step taken k times.
Point scaledOffset(const Point& step, int k);

// The neighbour wire running in e that arrives at cell p: the chip-edge multiplexer when p
// lies on the edge the wire would come from, the output multiplexer of the cell behind
// when that cell ends a 4-cell block in e, else that cell's level-0 multiplexer.
void appendLocalSource(PtrList& list, AObject& tile, const Point& p, Direction e);
// The multiplexer of that level and direction at p, or the chip-edge one at the position
// when p lies off the die.
void appendWireOrEdgeSource(PtrList& list, AObject& tile, const Point& p, Level level,
                            Direction d, int position);
// The first point from p on, in steps of stride while on the die, at which a level-2 wire
// in d starts; the level-2 chip-edge multiplexer at the position when the walk leaves the
// die first.
void appendLevel2Start(PtrList& list, AObject& tile, Point p, const Point& stride, Direction d,
                       int position);
// Whether the layout's edge facing d (north or south, east or west) is the chip's edge:
// always for a top block (or a tile tree without a layout), for an anchored block in the
// direction of its anchoring. Only there may the layout use the wires that reach the chip
// edge through the magic multiplexers, and the constant lines' way into the clock chain.
bool isChipEdgeOfLayout(AObject& tile, Direction d);
// Output 0 of each global line, in the order given.
void appendGlobalSources(PtrList& list, AObject& tile, std::initializer_list<int> signals);

}  // namespace tw
