// The placer's entries. Each builds one run, passes it through the preparation steps in a
// fixed order and ends with one operation; the run is destroyed whatever happened.

#include "placer/pcalls.h"

#include "design/block.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pmodel.h"
#include "placer/pioslots.h"
#include "placer/pcnstrnt.h"
#include "placer/poverlap.h"
#include "placer/preplace.h"
#include "placer/pselmove.h"

namespace tw {

namespace {

// Keeps the Messenger's pop-up level at a value for a scope.
class PopUpLevelScope {
public:
  explicit PopUpLevelScope(int level) : saved_(messenger().popUpLevel) {
    messenger().popUpLevel = level;
  }
  ~PopUpLevelScope() { messenger().popUpLevel = saved_; }
  PopUpLevelScope(const PopUpLevelScope&) = delete;
  PopUpLevelScope& operator=(const PopUpLevelScope&) = delete;

private:
  int saved_;
};

// The steps every entry runs first: the items, the IO permission, OVERLAP and ALIGN.
void prepareRun(PlacerRun& run) {
  run.collectItems();
  setIoPassFlag(run, true);
  applyOverlapConstraints(run);
  applyBlockAlignments(run);
}

// The selection entries: nothing they do pops up.
template <class Final>
bool placeSelection(Layout* layout, Final final) {
  PopUpLevelScope silent(0);
  PlacerRun run(layout);
  prepareRun(run);
  applyPreplacement(run);
  applySelectionConstraints(run);
  resolveOverlaps(run);
  return final(run);
}

}  // namespace

bool placeBlock(Layout* layout, bool finishFlag) {
  PlacerRun run(layout);
  prepareRun(run);
  placeFixedItems(run);
  applyPreplacement(run);
  applyAllConstraints(run);
  resolveOverlaps(run);
  warnIfSelectionPlaced(run);
  setIoPassFlag(run, false);
  Point size = chooseBlockSize(run);
  return run.run(size, finishFlag);
}

bool placeSelectionAtCell(Layout* layout, const Point& cell) {
  return placeSelection(layout,
                        [&](PlacerRun& run) { return selectionFitsAt(run, cell); });
}

bool placeSelectionManually(Layout* layout, const Point& offset) {
  return placeSelection(layout,
                        [&](PlacerRun& run) { return moveSelectionBy(run, offset); });
}

bool bboxConstraintName(InstanceRef* reference, Point& size, AspectType& aspect, String& name) {
  Instance* instance = reference->instance();
  Constraint* bbox =
      instance != nullptr ? instance->findOwnConstraint(ConstraintType::BBOX, nullptr, nullptr)
                          : nullptr;
  if (bbox == nullptr) return false;
  if (const Point* given = bbox->pair()) {
    size = *given;
    name = String::format("BBOX_X%dY%d", given->x, given->y);
    return true;
  }
  const int* value = bbox->bboxAspect();
  AspectType shape(value != nullptr ? *value : AspectType::NONE);
  if (!shape.isValid()) fatalError("pcalls", 112);
  aspect = shape;
  name = String::format("BBOX_%s", shape.name());
  return true;
}

void setIoPassFlag(PlacerRun& run, bool on) {
  for (Thing* t : run.model->ioItems) {
    auto* io = static_cast<IoPosition*>(t);
    if (io->slot < 0) io->ioType.setSecondPairMissing(on);
  }
}

namespace {

// Over logical objects of one kind: a selected one that the layout does not place counts; an
// unselected one whose item (found by `itemOf`) holds no position takes no part.
template <class Object, class ItemOf>
void excludeUnselected(TypedListIterator<Object> objects, Layout* layout, ItemOf itemOf,
                       int& unplacedSelected) {
  for (Object* object = objects.first(); object != nullptr; object = objects.next()) {
    if (layout->isSelected(object)) {
      if (!layout->isPlaced(object)) ++unplacedSelected;
    } else if (Position* item = itemOf(object); item != nullptr && !item->placed) {
      item->excluded = 1;
    }
  }
}

}  // namespace

int excludeUnselectedItems(PlacementModel& model, Layout* layout) {
  int unplacedSelected = 0;
  excludeUnselected(layout->functionUnitIterator(), layout,
                    [&](SFu* unit) { return model.findItemByObject(unit); }, unplacedSelected);
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (layout->isInstanceSelected(ref)) {
      if (!ref->isPlaced()) ++unplacedSelected;
      continue;
    }
    Placeable* item = model.findItemByInstance(ref);
    if (item != nullptr) {
      if (!item->placed) item->excluded = 1;
    } else if (model.isIoOnlyInstance(ref)) {
      model.ioOnlyInstances->remove(ref);
    }
  }
  excludeUnselected(layout->iobIterator(), layout,
                    [&](SIob* iob) { return model.findIoItemByIob(iob); }, unplacedSelected);
  // Pads have no items: only a selected unplaced one counts.
  excludeUnselected(layout->padIterator(), layout, [](SPad*) { return nullptr; },
                    unplacedSelected);
  return unplacedSelected;
}

void warnIfSelectionPlaced(PlacerRun& run) {
  if (run.layout->countSelected(1) < 1) return;
  if (excludeUnselectedItems(*run.model, run.layout) != 0) return;
  PopUpLevelScope popUp(2);
  reportMessage(Severity::Warning, MessageModule::Place, run.model->blockText(), kMsgAlreadyPlaced);
}

}  // namespace tw
