#pragma once
// Stand-ins for operations of placer files that are not here yet: the wiring model and the
// cost, the terminals, the IO types and slots, the placer groups, the IO assignment, the
// placement phases, the finish, the constraint set and the selection passes. Each answers
// as the placer does when the part it stands for has nothing to do. Every call site names
// the operation it stands for; landing that operation replaces the call and the stand-in.

#include "foundation/box.h"
#include "foundation/pointab.h"

namespace tw {

class InstanceRef;
class Layout;
class Net;
class Placeable;
class PlacementModel;
class PlacementNet;
class PlacerConstraints;
class PlacerRun;
class PlacerTerminal;
class Port;
class Position;
class PtrArray;
class SIob;
class SizedPlaceable;
class SPad;
class Thing;

namespace standin {

// ---- wiring model, cost, terminals ----
Net* designNetOf(PlacementNet* net);                       // PlacementNet::net
void updateTerminal(PlacerTerminal* terminal);             // PlacerTerminal::updatePosition
void createTerminals(Placeable& item, PtrArray& terminals);   // Position::createTerminals
void refinePinTable(PlacementModel& model, SizedPlaceable& item, PlacementNet** table, int pin,
                    PlacementNet* unknown);                // the inner nets of the clock tables
void classifyLayoutNets(PlacementModel& model, Layout* layout);
bool createAllTerminals(PlacementModel& model);
bool buildPlacementNets(PlacementModel& model, Layout* layout);
double score(PlacementModel& model);                       // PlacementCost::score
// Deletes, in this order, the annealing data, the groups, the terminals, the nets, the cost
// and the four special nets.
void deleteWiringParts(PlacementModel& model);
void deleteGroups(PlacementModel& model);

// ---- IO items, types and slots ----
Position* newIobPosition(SIob* iob, SPad* pad);
Position* newPortPosition(Port* port);
bool isIobItem(const Position* item);
Position* findIoItemByIob(const PlacementModel& model, const SIob* iob);
int slotOf(const Position* item);                          // IoPosition slot index, -1 none
void putIoInSlot(PlacementModel& model, Position* item, int slot);   // ioSlots[slot] = item
void setSecondPairMissing(Position* item, bool on);        // the item's IoType permission
void layOutIoSlots(PlacementModel& model, const PointTable& reserved);   // build points, types
void deleteSlotTypes(PlacementModel& model);
bool slotTaken(const PlacementModel& model, int slot);
bool ioRequirementsFit(const PlacementModel& model, const Point& size);
// Collects the taken slot points, lays the slots out for the new size and carries the fixed
// IO items over.
void resizeIoSlots(PlacementModel& model, const Point& oldSize);
void unassignAllIo(PlacementModel& model);
bool claimEdgePoint(PlacementModel& model, const Point& point);
bool assignIoSlots(PlacerRun& run, bool quiet);
bool optimiseSmallGridIo(PlacerRun& run);

// ---- phases, finish ----
int initialPhase(PlacerRun& run);
int anneal(PlacerRun& run);
int quench(PlacerRun& run);
bool finishItem(Position& item, PlacementModel& model);
bool finishPlacement(PlacerRun& run, bool finishFlag);

// ---- constraints and selection passes ----
PlacerConstraints* newPlacerConstraints(PlacerRun& run);
void deleteConstraints(PlacerConstraints* constraints);
bool bboxSize(PlacerConstraints* constraints, Point& size);
bool bboxAspect(PlacerConstraints* constraints, int& aspect);
void applyOverlapConstraints(PlacerRun& run);
void applyAlignConstraints(PlacerRun& run);
void applyPreplacements(PlacerRun& run);
// The constraint kinds in the order given (names of ConstraintType).
void applyConstraintKinds(PlacerRun& run, const int* kinds, int count);
void resolveOverlaps(PlacerRun& run);
bool fitSelectionAtCell(PlacerRun& run, const Point& cell);
bool moveSelection(PlacerRun& run, const Point& offset);

}  // namespace standin
}  // namespace tw
