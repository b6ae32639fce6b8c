#pragma once
// The device image of a layout (Layout::deviceImage, Layout::buildTopTile) and the walks
// over its function units that the configuration output shares.

#include <functional>

#include "foundation/util.h"

namespace tw {

class HighTile;
class Layout;
class PhFu;

// The function unit of the cell, null when the image has none there (nothing is created).
PhFu* functionUnitAt(HighTile& image, int x, int y);
// Every existing function unit, column by column (x outer, y inner).
void forEachFunctionUnit(HighTile& image, const std::function<void(PhFu&)>& visit);
// The inversion checks of every function unit and I/O block of the image; true when the
// clock and clear sources can be inverted as required. A failed check marks the layout's
// image stale, so that it is rebuilt on its next use.
bool scanClockAndClearSources(HighTile& image);
// Reports every input that the layout's last image rebuild left receiving an inverted
// signal: refused (an ERROR) for configuration output under the completeness check, else a
// WARNING. True when there was any.
bool reportUncompensatedInversions(const Layout& layout, bool refused, MessageModule module,
                                   const String& context);

}  // namespace tw
