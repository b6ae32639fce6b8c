#pragma once
// Preplacement: the objects that the layout already places are taken into the run at their
// positions and fixed; what cannot be taken over is reported (and a cell item set aside).

namespace tw {

class Layout;
class PlacementModel;
class PlacerRun;

// Function units, then instance references; false when any was not taken over.
bool preplaceCells(PlacementModel& model, Layout* layout);
// IOBs and the slots serving their placed pads; false when any was not taken over.
bool preplaceIobs(PlacementModel& model, Layout* layout);
// Both of the above on the run's layout.
bool applyPreplacement(PlacerRun& run);

}  // namespace tw
