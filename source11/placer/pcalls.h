#pragma once
// The placer's entries: automatic placement of a layout's block, and the layout editor's
// placement of its selection (at a cell, or moved by an offset), each over one PlacerRun.

#include <memory>

#include "design/contype.h"
#include "foundation/box.h"
#include "foundation/tstring.h"

namespace tw {

class InstanceRef;
class Layout;
class PlacementModel;
class PlacerRun;

// Automatic placement of the layout's block; true when the run succeeded.
bool placeBlock(Layout* layout, bool finishFlag);
// Whether the selected objects can all go to the cell (places nothing). Reports nothing.
bool placeSelectionAtCell(Layout* layout, const Point& cell);
// Moves the selection by the offset. Reports nothing.
bool placeSelectionManually(Layout* layout, const Point& offset);

// The question of placeSelectionAtCell asked at many cells over one prepared run, so that a
// try costs the fit test alone (the editor asks it at every mouse move while it drags). Each
// answer equals placeSelectionAtCell's while the layout and its selection stay as they were
// when the run was made.
class SelectionFitRun {
public:
  explicit SelectionFitRun(Layout* layout);
  SelectionFitRun(const SelectionFitRun&) = delete;
  SelectionFitRun& operator=(const SelectionFitRun&) = delete;
  ~SelectionFitRun();
  bool fitsAt(const Point& cell);

private:
  std::unique_ptr<PlacerRun> run_;
};

// The name of an instance's BBOX constraint: "BBOX_X%dY%d" for an explicit size (size
// receives it), else "BBOX_TALL", "BBOX_WIDE" or "BBOX_SQUARE" (aspect receives it). False
// when the instance has no BBOX constraint.
bool bboxConstraintName(InstanceRef* reference, Point& size, AspectType& aspect, String& name);

// Sets or clears, on every IO item without a slot, its permission to take a slot whose IOB
// site has no second pair.
void setIoPassFlag(PlacerRun& run, bool on);
// With a selection: the unselected unplaced items take no part; warns when every selected
// object is already placed.
void warnIfSelectionPlaced(PlacerRun& run);
// Marks the unselected unplaced items excluded; answers the number of selected objects that
// are not placed.
int excludeUnselectedItems(PlacementModel& model, Layout* layout);

}  // namespace tw
