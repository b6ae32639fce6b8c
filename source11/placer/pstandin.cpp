/*
 * Both answers are constant: the run is not read, and nothing moves.
 */
#include "placer/pstandin.h"

namespace tw::standin {

bool fitSelectionAtCell(PlacerRun&, const Point&) { return false; }
bool moveSelection(PlacerRun&, const Point&) { return false; }

}  // namespace tw::standin
