#pragma once
// The delay table (".dtb") and the SDF file of a placed and routed layout: the delays at the
// pins of every netlist primitive, read from the layout's routed device image, for
// back-annotated simulation. Both files are written under a temporary name and renamed on
// success, so a failed run leaves the earlier file as it was.

#include "foundation/tstring.h"

namespace tw {

class Layout;

// Writes "<block>.dtb" (lower case) in the design's directory, replacing an earlier one.
// Reports its progress and failures itself (module Timing, the layout's description as
// context). False when nothing was written.
bool writeDelayTable(Layout* layout);

// Adds the layout's cells to the SDF file: a missing or empty file gets the header first,
// and every run inserts its cells before the file's closing ")". A relative name is taken
// in the design's directory. Reports its progress and failures itself; false when nothing
// was written.
bool writeSdf(Layout* layout, const String& fileName);

}  // namespace tw
