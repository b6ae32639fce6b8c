#pragma once
// The reconfiguration list (".ral"): for every function unit that holds a primitive with a
// RECONFIG constraint, the values of its configuration bytes 1 and 2 for a fixed series of
// assignments of its signals to the inputs X1-X3 and of its Y selectors, so that software can
// reprogram the cell's function in the running device. Each value pair is computed by
// rewiring the cell in the layout's device image, which is left stale afterwards.

#include "foundation/tstring.h"

namespace tw {

class Layout;
class PhFu;

// Writes the list of the layout's device image through the RAL writer that
// writeConfigFiles opened: a 32-bit zero, then the records by column and row. The base
// name is not used. Nothing is written while the list is off.
void writeReconfigList(Layout* layout, const String& baseName);
// One record, or none (a unit without a combinational member, a register path with three
// distinct nets, or an X input whose multiplexer has no driver; the last two are warned
// about).
void writeReconfigRecord(PhFu& fu);

}  // namespace tw
