#pragma once
// The device image of a layout (Layout::deviceImage, Layout::buildTopTile) and the walks
// over its function units that the configuration output shares.

#include <functional>

namespace tw {

class HighTile;
class PhFu;

// The function unit of the cell, null when the image has none there (nothing is created).
PhFu* functionUnitAt(HighTile& image, int x, int y);
// Every existing function unit, column by column (x outer, y inner).
void forEachFunctionUnit(HighTile& image, const std::function<void(PhFu&)>& visit);
// The inversion checks of every function unit and I/O block of the image; true when the
// clock and clear sources can be inverted as required. A failed check marks the layout's
// image stale, so that it is rebuilt on its next use.
bool scanClockAndClearSources(HighTile& image);

}  // namespace tw
