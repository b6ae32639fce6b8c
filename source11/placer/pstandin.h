#pragma once
// Stand-ins for operations of placer files that are not here yet: the placement phases, the
// finish, the constraint set and the selection passes. Each answers as the placer does when
// the part it stands for has nothing to do: a phase is done, a finish succeeds, no constraint
// applies, a selection pass places nothing. Every call site names the operation it stands
// for; landing that operation replaces the call and the stand-in.

#include "foundation/box.h"

namespace tw {

class ClusterBox;
class PlacementModel;
class PlacementNet;
class PlacerConstraints;
class PlacerRun;
class Position;

namespace standin {

// ---- register, group, clock and clear clusters of the initial phase ----
// ClusterBox::select, fit and commit of those kinds: nothing is gathered.
bool selectCluster(ClusterBox& box, int kind, int& first, int& last, PlacementNet*& clusterNet,
                   Position*& anchor);
bool fitCluster(ClusterBox& box, int kind, int first, int last, PlacementNet* clusterNet,
                Position* anchor);
bool commitCluster(ClusterBox& box, int kind, int first, int last, PlacementNet* clusterNet);

// ---- constraints and selection passes ----
PlacerConstraints* newPlacerConstraints(PlacerRun& run);
void deleteConstraints(PlacerConstraints* constraints);
bool bboxSize(PlacerConstraints* constraints, Point& size);     // PlacerConstraints::bboxSize
bool bboxAspect(PlacerConstraints* constraints, int& aspect);   // PlacerConstraints::bboxAspect
void applyOverlapConstraints(PlacerRun& run);
void applyAlignConstraints(PlacerRun& run);
void applyPreplacements(PlacerRun& run);
// The constraint kinds in the order given (ConstraintType values).
void applyConstraintKinds(PlacerRun& run, const int* kinds, int count);
void resolveOverlaps(PlacerRun& run);
bool fitSelectionAtCell(PlacerRun& run, const Point& cell);
bool moveSelection(PlacerRun& run, const Point& offset);

}  // namespace standin
}  // namespace tw
