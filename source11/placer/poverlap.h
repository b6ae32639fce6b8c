#pragma once
// ALIGN and OVERLAP: the alignment grids of the items, and whether an instance's box may
// share the cells its sub-layout leaves free.

namespace tw {

class Placeable;
class PlacementModel;
class PlacerRun;

// The mask of an ALIGN size (0 for the die's width in cells); -1 for a size without one.
int alignSizeMask(int size);
// The own ALIGN of each instance's block, before preplacement.
bool applyBlockAlignments(PlacerRun& run);
// The instances' OVERLAP constraints; an item with overlap NO loses its free cells.
bool applyOverlapConstraints(PlacerRun& run);
// Whether a cell of the positioned item's footprint holds anything else.
bool overlapsOther(const PlacementModel& model, const Placeable* item);
// After all constraints: the block's OVERLAP, then the free cells of the undecided items.
bool resolveOverlaps(PlacerRun& run);

}  // namespace tw
