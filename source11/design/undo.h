#pragma once
// UndoPlaceRecord: one undoable change of a layout, kept in the command session's list of
// the current command: the placement of a logical object on a site (kind 0), of an
// instance reference at a position (kind 1), or the connection of a physical input to a
// driver (kind 2). Applying a record backwards undoes the change, forwards redoes it;
// applying never records.
//
// The physical pins of a connection belong to resources that a tile's release may delete
// (routing clean-up lets unused multiplexers go), so a connection record keeps the pins by
// their owners' coordinates and indexes and finds them again, through the layout's top
// tile, when it is applied. A record thus survives any release of the tiles.

#include <cstdint>

#include "design/phlay.h"
#include "device/phcoord.h"
#include "foundation/box.h"
#include "foundation/thing.h"

namespace tw {

class InstanceRef;
class PhInput;
class PhOutput;
class SObject;

class UndoPlaceRecord : public Thing {
public:
  enum Kind : int32_t { kObject = 0, kInstance = 1, kConnection = 2 };

  // A copy of the site's coordinate is kept.
  UndoPlaceRecord(Layout* layout, SObject* object, const PhCoord& coord, bool placed);
  // The reference's position as it stands now is kept.
  UndoPlaceRecord(Layout* layout, InstanceRef* reference, bool placed);
  UndoPlaceRecord(Layout* layout, PhInput* input, PhOutput* driver, bool placed);
  ~UndoPlaceRecord() override;

  // Backwards (undo) or forwards (redo), never recording. A kind outside 0..2 is a fatal
  // report.
  void apply(bool backwards);

  Layout* layout() const { return layout_; }
  int kind() const { return kind_; }
  bool isPlaced() const { return placed_; }
  // Kind 0: the object; kind 1: the reference; null for kind 2.
  Thing* object() const { return object_; }
  // Kind 0: the site's coordinate; kind 2: the coordinate of the input's owner.
  const PhCoord* coordinate() const { return coordinate_.get(); }
  // Kind 1: the reference's position when the record was made; undefined otherwise.
  const Point& position() const { return position_; }
  // Kind 2: the input and the driver as the layout's top tile holds them now (made when
  // they went away meanwhile); null for the other kinds.
  PhInput* input() const;
  PhOutput* driver() const;

private:
  Layout* layout_;
  Thing* object_ = nullptr;
  CoordPtr coordinate_;
  CoordPtr driverCoordinate_;
  Point position_;
  int16_t inputIndex_ = -1;
  int16_t outputIndex_ = -1;
  bool placed_;
  int32_t kind_;
};

// The receiver of the undo records of the running command (the command session). Layouts
// record every change they make with recording on into the installed recorder; with none
// installed (a program that runs no commands) there is nothing to undo into.
class UndoRecorder {
public:
  virtual ~UndoRecorder() = default;
  // The recorder owns the record from then on.
  virtual void appendUndoRecord(UndoPlaceRecord* record) = 0;
};

UndoRecorder* undoRecorder();
// Null: none. The caller keeps ownership; installing the edit session installs it.
void setUndoRecorder(UndoRecorder* recorder);

}  // namespace tw
