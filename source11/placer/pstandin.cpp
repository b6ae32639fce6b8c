#include "placer/pstandin.h"

#include "placer/pmodel.h"

namespace tw::standin {

Net* designNetOf(PlacementNet*) { return nullptr; }
void updateTerminal(PlacerTerminal*) {}
void createTerminals(Placeable&, PtrArray&) {}
void refinePinTable(PlacementModel&, SizedPlaceable&, PlacementNet**, int, PlacementNet*) {}
void classifyLayoutNets(PlacementModel& model, Layout*) { model.boundaryNetsOnly = 1; }
bool createAllTerminals(PlacementModel&) { return true; }
bool buildPlacementNets(PlacementModel&, Layout*) { return true; }
double score(PlacementModel&) { return 0.0; }
void deleteWiringParts(PlacementModel&) {}
void deleteGroups(PlacementModel&) {}

Position* newIobPosition(SIob*, SPad*) { return nullptr; }
Position* newPortPosition(Port*) { return nullptr; }
bool isIobItem(const Position*) { return false; }
Position* findIoItemByIob(const PlacementModel&, const SIob*) { return nullptr; }
int slotOf(const Position*) { return -1; }
void putIoInSlot(PlacementModel&, Position*, int) {}
void setSecondPairMissing(Position*, bool) {}
void layOutIoSlots(PlacementModel&, const PointTable&) {}
void deleteSlotTypes(PlacementModel&) {}
bool slotTaken(const PlacementModel&, int) { return false; }
bool ioRequirementsFit(const PlacementModel&, const Point&) { return true; }
void resizeIoSlots(PlacementModel&, const Point&) {}
void unassignAllIo(PlacementModel&) {}
bool claimEdgePoint(PlacementModel&, const Point&) { return true; }
bool assignIoSlots(PlacerRun&, bool) { return true; }
bool optimiseSmallGridIo(PlacerRun&) { return false; }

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
