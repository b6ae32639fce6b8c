/*
 * Turns a stored change back into calls on the layout: the kind picks a pair of opposite
 * operations, and the recorded direction combined with the direction of travel picks one of the
 * two. Objects and references are held by plain pointer, so they must still exist when the record
 * is applied, while connection pins are looked up afresh on each use. One recorder pointer serves
 * the whole program.
 */
#include "design/undo.h"

#include "design/instance.h"
#include "design/sobject.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "foundation/util.h"

namespace tw {

namespace {
UndoRecorder* theRecorder = nullptr;
}  // namespace

UndoRecorder* undoRecorder() { return theRecorder; }
void setUndoRecorder(UndoRecorder* recorder) { theRecorder = recorder; }

UndoPlaceRecord::UndoPlaceRecord(Layout* layout, SObject* object, const PhCoord& coord,
                                 bool placed)
    : layout_(layout), object_(object), coordinate_(coord.clone()), placed_(placed),
      kind_(kObject) {}

UndoPlaceRecord::UndoPlaceRecord(Layout* layout, InstanceRef* reference, bool placed)
    : layout_(layout), object_(reference), position_(reference->position()), placed_(placed),
      kind_(kInstance) {}

// Both pins must still sit on their owners here, since the owners are asked for the indexes.
UndoPlaceRecord::UndoPlaceRecord(Layout* layout, PhInput* input, PhOutput* driver, bool placed)
    : layout_(layout),
      coordinate_(input->owner()->constCoord()->clone()),
      driverCoordinate_(driver->owner()->constCoord()->clone()),
      inputIndex_(static_cast<int16_t>(input->owner()->inputIndex(input))),
      outputIndex_(static_cast<int16_t>(driver->owner()->outputIndex(driver))),
      placed_(placed),
      kind_(kConnection) {}

UndoPlaceRecord::~UndoPlaceRecord() = default;

PhInput* UndoPlaceRecord::input() const {
  // The other kinds leave the index at -1, and an instance record has no coordinate, so the kind
  // is tested before either is used.
  if (kind_ != kConnection) return nullptr;
  return layout_->topTile()->objectCreate(*coordinate_)->inputAt(inputIndex_);
}

PhOutput* UndoPlaceRecord::driver() const {
  if (kind_ != kConnection) return nullptr;
  return layout_->topTile()->objectCreate(*driverCoordinate_)->outputAt(outputIndex_);
}

void UndoPlaceRecord::apply(bool backwards) {
  // Undoing a placing and redoing a removal both remove: placed and backwards are then both true
  // or both false. The two mixed cases put the thing back.
  const bool remove = placed_ == backwards;
  switch (kind_) {
    case kObject: {
      auto* object = static_cast<SObject*>(object_);
      if (remove)
        layout_->unplaceObject(object, false);
      else
        layout_->placeObject(object, *coordinate_, false);
      break;
    }
    case kInstance: {
      auto* reference = static_cast<InstanceRef*>(object_);
      if (remove)
        layout_->unplaceInstance(reference, false);
      else
        layout_->placeInstance(reference, position_, false);
      break;
    }
    case kConnection: {
      HighTile* top = layout_->topTile();
      if (remove)
        top->disconnectDriver(driver(), input(), false);
      else
        top->connectDriver(driver(), input(), false);
      break;
    }
    default:
      fatalError("undo", 138);
  }
}

}  // namespace tw
