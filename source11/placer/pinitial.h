#pragma once
// The initial items of a block (PlacerRun::collectItems lives here), the checks on the IOBs
// inside sub-layouts, and the pack-then-place-IO step of the small-grid IO optimisation.

#include "foundation/directn.h"

namespace tw {

class Layout;
class PlacementModel;
class PlacerRun;
class SIob;
class SPad;

// Alignment mask of an axis from the highest routing level a sub-layout uses: Local 0,
// Length 4 3, Length 16 15, Chip Length 63.
int levelMask(Level level);
// The same from the size on the axis: below 4 0, to 15 3, to 63 15, else 63.
int sizeMask(int size);

// Whether some IOB site of the layout's top tile holds a mapped object.
bool layoutHasMappedIob(Layout* layout);
// Claims as an IO slot the grid point outside the chip edge of every IOB site of the layout
// that holds a mapped object; true when every such point is a slot.
bool mappedIobsOnSlots(PlacementModel& model, Layout* layout);
// The pad of the layout's block whose net is the IOB's pad net; null when none.
SPad* padOfIob(const SIob* iob, Layout* layout);
// Packs the core items with the best scan order, then places the IO; false when either
// failed (quiet: no report of an unpacked item).
bool packThenPlaceIo(PlacerRun& run, bool quiet);

}  // namespace tw
