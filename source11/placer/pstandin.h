#pragma once
// Stand-ins for the selection passes (the fit of the editor's selection at a cell and its
// move by an offset) until they land. Each answers as the pass does when it places
// nothing; landing a pass replaces its call and its stand-in.

#include "foundation/box.h"

namespace tw {

class PlacerRun;

namespace standin {

bool fitSelectionAtCell(PlacerRun& run, const Point& cell);
bool moveSelection(PlacerRun& run, const Point& offset);

}  // namespace standin
}  // namespace tw
