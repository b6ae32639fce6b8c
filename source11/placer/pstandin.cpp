#include "placer/pstandin.h"

#include "placer/pmodel.h"

namespace tw::standin {

int initialPhase(PlacerRun&) { return PHASE_DONE; }
int anneal(PlacerRun&) { return PHASE_DONE; }
int quench(PlacerRun&) { return PHASE_DONE; }
bool finishItem(Position&, PlacementModel&) { return true; }
bool finishPlacement(PlacerRun&, bool) { return true; }

PlacerConstraints* newPlacerConstraints(PlacerRun&) { return nullptr; }
void deleteConstraints(PlacerConstraints*) {}
bool bboxSize(PlacerConstraints*, Point&) { return false; }
bool bboxAspect(PlacerConstraints*, int&) { return false; }
void applyOverlapConstraints(PlacerRun&) {}
void applyAlignConstraints(PlacerRun&) {}
void applyPreplacements(PlacerRun&) {}
void applyConstraintKinds(PlacerRun&, const int*, int) {}
void resolveOverlaps(PlacerRun&) {}
bool fitSelectionAtCell(PlacerRun&, const Point&) { return false; }
bool moveSelection(PlacerRun&, const Point&) { return false; }

}  // namespace tw::standin
