#pragma once
// The passes over the layout editor's selection: whether every selected object could go to
// one grid point, and the move of every selected, placed object by one offset with the IO
// blocks and their pads kept together. Both run on a run prepared by the selection entries
// (items, preplacement, the selection's constraints) and report nothing; the layout is
// never changed.

#include "foundation/box.h"

namespace tw {

class PlacerRun;

// True when at least one selected object was found and each passes its test at the point.
// Nothing is placed or moved; an unplaced pad's IO item loses its permission to take a slot
// whose IOB site lacks the second pair (as the test of the pad asks).
bool selectionFitsAt(PlacerRun& run, const Point& point);
// True when at least one cell item or IO item moved; false at the first object that cannot
// move (the items moved before stay moved in the run).
bool moveSelectionBy(PlacerRun& run, const Point& offset);

}  // namespace tw
