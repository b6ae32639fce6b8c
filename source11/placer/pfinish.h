#pragma once
// The placement finish: the positions found are written into the layout through each item's
// finish; the pads of placed IOBs, and the IO-only instances at the origin, are placed too,
// and what remains unplaced is reported once with its count.

namespace tw {

class PlacerRun;

// True when nothing remains unplaced. record: an undo record for each placement.
bool finishRun(PlacerRun& run, bool record);

}  // namespace tw
