#include "placer/pstandin.h"

#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/poptimal.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"

namespace tw::standin {

Net* designNetOf(PlacementNet* net) { return net->net(); }
void updateTerminal(PlacerTerminal* terminal) { terminal->updatePosition(); }
void createTerminals(Placeable& item, PtrArray& terminals) {
  if (auto* unit = dynamic_cast<PlaceableObject*>(&item)) createItemTerminal(*unit, terminals);
  else if (auto* sized = dynamic_cast<SizedPlaceable*>(&item))
    createInstancePinTerminals(*sized, terminals);
}
void refinePinTable(PlacementModel& model, SizedPlaceable& item, PlacementNet** table, int pin,
                    PlacementNet* unknown) {
  refineInnerPinTable(model, item, table, pin, unknown);
}
void classifyLayoutNets(PlacementModel& model, Layout* layout) { tw::classifyLayoutNets(&model, layout); }
bool createAllTerminals(PlacementModel& model) {
  tw::createAllTerminals(&model);
  return true;
}
bool buildPlacementNets(PlacementModel& model, Layout* layout) { return tw::buildPlacementNets(&model, layout); }
double score(PlacementModel& model) { return model.cost != nullptr ? model.cost->score() : 0.0; }
void deleteWiringParts(PlacementModel& model) {
  delete model.annealData;
  model.annealData = nullptr;
  tw::deleteGroups(model);
  for (PtrArray** array : {&model.terminals, &model.nets}) {
    if (*array == nullptr) continue;
    for (Thing* t : **array) delete t;
    delete *array;
    *array = nullptr;
  }
  delete model.cost;
  model.cost = nullptr;
  for (PlacementNet** special : {&model.globalZero, &model.globalOne, &model.unknownClock,
                                 &model.unknownClear}) {
    delete *special;
    *special = nullptr;
  }
}
void deleteGroups(PlacementModel& model) { tw::deleteGroups(model); }

Position* newIobPosition(SIob* iob, SPad* pad) { return new IobPosition(iob, pad); }
Position* newPortPosition(Port* port) { return new PortPosition(port); }
bool isIobItem(const Position* item) { return static_cast<const IoPosition*>(item)->isIob(); }
Position* findIoItemByIob(const PlacementModel& model, const SIob* iob) {
  for (Thing* t : model.ioItems)
    if (static_cast<IoPosition*>(t)->iob() == iob) return static_cast<IoPosition*>(t);
  return nullptr;
}
int slotOf(const Position* item) { return static_cast<const IoPosition*>(item)->slot; }
void putIoInSlot(PlacementModel& model, Position* item, int slot) {
  model.ioSlots[slot] = static_cast<IoPosition*>(item);
}
void setSecondPairMissing(Position* item, bool on) {
  static_cast<IoPosition*>(item)->ioType.setSecondPairMissing(on);
}
void layOutIoSlots(PlacementModel& model, const PointTable& reserved) {
  buildSlotPoints(model);
  buildSlotTypes(model, reserved);
}
void deleteSlotTypes(PlacementModel& model) {
  delete model.slotTypes;
  model.slotTypes = nullptr;
}
bool slotTaken(const PlacementModel& model, int slot) { return (*model.slotTypes)[slot].taken != 0; }
bool ioRequirementsFit(const PlacementModel& model, const Point& size) { return tw::ioRequirementsFit(model, size); }
void resizeIoSlots(PlacementModel& model, const Point& oldSize) {
  // The taken slots keep their points across the new layout of the ring.
  int taken = 0;
  for (int s = 0; s < model.slotTypes->count(); ++s) taken += (*model.slotTypes)[s].taken;
  PointTable points;
  points.init(taken);
  for (int s = 0; s < model.slotTypes->count(); ++s)
    if ((*model.slotTypes)[s].taken) points.add(Point(model.slotPoints[s].x, model.slotPoints[s].y));
  buildSlotPoints(model);
  buildSlotTypes(model, points);
  resetIoPlacement(model, oldSize);
}
void unassignAllIo(PlacementModel& model) { tw::unassignAllIo(model); }
bool claimEdgePoint(PlacementModel& model, const Point& point) { return tw::claimEdgePoint(model, point); }
bool assignIoSlots(PlacerRun& run, bool quiet) { return ioPlacementPass(run, quiet); }
bool optimiseSmallGridIo(PlacerRun& run) { return optimizeIoPlacement(run); }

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
