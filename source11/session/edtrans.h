#pragma once
// The transfer of a layout into another layout of the same block through a transform: the
// instances (each into its block's layout named after the transform, recursively), the
// function units at their transformed sites, the Local routing that feeds each cell's X
// inputs, then an ordinary route of the rest. Nothing is recorded for undo.

#include "foundation/box.h"
#include "foundation/transfrm.h"

namespace tw {

class Layout;

// Fills `destination` from `source` through the transform and answers the offset added to
// every transformed position, or the undefined point when the source has no route box.
// A destination that is complete already is left as it is. With `route`, the destination
// is prepared, its Local routing rebuilt and the rest routed.
Point transferLayout(Layout* destination, Layout* source, Transform transform, bool route);
// The offset that brings the source's transformed route box back to non-negative
// coordinates on the grids of the levels it uses; undefined when its box is off.
Point transferLayoutOffset(Layout* source, Transform transform);

}  // namespace tw
