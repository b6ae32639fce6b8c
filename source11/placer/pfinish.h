#pragma once
// The placement finish: the positions found are written into the layout through each item's
// finish; the pads of placed IOBs, and the IO-only instances at the origin, are placed too,
// and what remains unplaced is reported once with its count.

#include <functional>

#include "foundation/transfrm.h"

namespace tw {

class Layout;
class PhObject;
class PlacerRun;

// The pad site that goes with an IOB site: its own pad, else its partner's; null when
// neither has one.
PhObject* padSiteOf(PhObject* iobSite);

// Fills the destination layout from the source through the transform (the layout transfer,
// which the session installs); true when it did. Without one a turned instance stays
// unplaced.
using LayoutTransferHook = std::function<bool(Layout* dest, Layout* source, Transform t)>;
void setLayoutTransferHook(LayoutTransferHook hook);

// True when nothing remains unplaced. record: an undo record for each placement.
bool finishRun(PlacerRun& run, bool record);

}  // namespace tw
