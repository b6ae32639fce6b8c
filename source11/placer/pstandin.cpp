#include "placer/pstandin.h"

#include "placer/pmodel.h"

namespace tw::standin {

bool selectCluster(ClusterBox&, int, int&, int&, PlacementNet*&, Position*&) { return false; }
bool fitCluster(ClusterBox&, int, int, int, PlacementNet*, Position*) { return false; }
bool commitCluster(ClusterBox&, int, int, int, PlacementNet*) { return false; }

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
