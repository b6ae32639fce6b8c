#pragma once
// What the placer moves. A Position is anything with a grid position: the cell items
// (Placeable: a function unit, an instance with its own layout, the marker of reserved
// cells) and the IO items on the ring of IO slots (IoPosition and its kinds, in pioslots).
//
// Positions are plain records of the run: the phases read and write their fields directly,
// the virtual operations answer what differs between the kinds. Coordinates are cells of
// the block's grid; an unplaced position keeps the undefined coordinate or its last point.

#include <cstdint>
#include <vector>

#include "foundation/array.h"
#include "foundation/box.h"
#include "foundation/thing.h"
#include "foundation/transfrm.h"

namespace tw {

class InstanceRef;
class Layout;
class PlacementGroup;
class PlacementModel;
class PlacementNet;
class PlacerTerminal;
struct PlacerNetSlot;
class SFu;
class SObject;

class Position : public Thing {
public:
  Position() = default;
  Position(const Position&) = delete;
  Position& operator=(const Position&) = delete;
  ~Position() override;   // deletes users

  // The placement nets touching the position (owned array, not the nets); made once the nets
  // are counted, with room for useCount of them.
  PtrArray* users = nullptr;
  int x = kUndefinedCoord;
  int y = kUndefinedCoord;
  int savedX = kUndefinedCoord;
  int savedY = kUndefinedCoord;
  std::int16_t useCount = 0;       // net endpoints on the position
  std::uint8_t placed = 0;         // in the grid, or on an IO slot
  std::uint8_t savedPlaced = 0;
  std::uint8_t layoutPlaced = 0;   // placed in the layout already (preplacement)
  std::uint8_t fixed = 0;          // must not move
  std::uint8_t excluded = 0;       // takes no part in this run
  // The sink count of the nets it drives (PlacementCost::spanOf), set with the nets; -1
  // before.
  int span = -1;

  Point position() const { return Point(x, y); }

  // One more net endpoint on the position; past 32767 a fatal report.
  void addUse();
  // Makes `users` with room for useCount nets (none when useCount is 0: an empty array).
  void createUsers();

  // From the position to the position; a sized item covers its extent.
  virtual Box boundingBox() const;
  virtual int terminalCount() const;   // 1
  virtual void savePosition();         // saved := current, with the placed flag
  virtual void restorePosition();      // the reverse
  virtual void setPosition(const Point& p) = 0;
  // Appends the position's terminals to the run's array and records them in the item.
  virtual void createTerminals(PtrArray& terminals) = 0;
  // Writes the final position into the layout (pfinish); record: an undo record for each
  // placement.
  virtual bool finish(Layout* layout, PlacementModel& model, bool record) = 0;
  virtual String name() const = 0;
};

// The per-size lookup of the untransformed cell at each cell of a transformed item: plane
// t - 1 for t = ROT90 .. REF135, built on first use. One per item size; the model owns the
// set (TransformPlaneSet) so that nothing survives a run.
class TransformPlanes {
public:
  TransformPlanes(int width, int height);
  TransformPlanes(const TransformPlanes&) = delete;
  TransformPlanes& operator=(const TransformPlanes&) = delete;
  ~TransformPlanes();

  int width() const { return width_; }
  int height() const { return height_; }
  // The untransformed relative cell that lands on the transformed relative cell (i, j)
  // under t; NONE answers the cell itself. The cell must lie in the transformed extent.
  Point sourceCell(Transform t, int i, int j);

private:
  const Point* plane(Transform t);

  Point* planes_[7] = {};
  std::int16_t strides_[7] = {};
  int width_;
  int height_;
};

// The transform planes of one run, by item size.
class TransformPlaneSet {
public:
  TransformPlaneSet() = default;
  TransformPlaneSet(const TransformPlaneSet&) = delete;
  TransformPlaneSet& operator=(const TransformPlaneSet&) = delete;
  ~TransformPlaneSet();

  TransformPlanes* planesFor(int width, int height);
  int count() const { return static_cast<int>(planes_.size()); }

private:
  std::vector<TransformPlanes*> planes_;
};

// What a cell item is, for the move deltas that must not ask with a cast.
enum PlaceableKind : std::uint8_t { kOtherPlaceable = 0, kUnitPlaceable = 1, kSizedPlaceable = 2 };

class Placeable : public Position {
public:
  Placeable() = default;

  PlacementGroup* group = nullptr;
  Transform transform = Transform::NONE;
  Transform savedTransform = Transform::NONE;
  Point alignOffset;                   // where a net's pin sits inside the item
  int transformsApplied = 0;
  int transformsTried = 0;
  int packKey = 0;
  std::uint16_t alignMaskX = 0;
  std::uint16_t alignMaskY = 0;
  std::uint16_t alignResidueX = 0;
  std::uint16_t alignResidueY = 0;
  std::uint8_t chainMark = 0;
  std::uint8_t overlapMode = 1;        // 0 NO, 1 AUTO, 2 YES
  std::uint8_t moveMark = 0;
  std::uint8_t transformFixed = 0;
  std::uint8_t transformAllowed = 0;
  std::uint8_t axesSwapped = 0;
  std::uint8_t savedAxesSwapped = 0;
  std::uint8_t holdsIoBlocks = 0;      // may only sit at the block's origin
  std::uint8_t alignApplied = 0;
  std::uint8_t kind = kOtherPlaceable;   // set by the subclass

  int sortKey() const { return packKey; }

  // Also saves the transform; restoring swaps the alignment back when the axes change back.
  void savePosition() override;
  void restorePosition() override;

  // transform := transform followed by t.
  virtual void composeTransform(Transform t);
  virtual SObject* object() const;              // a function unit's
  virtual InstanceRef* instanceRef() const;     // an instance item's
  virtual bool mayShareCells() const;
  // Whether the item leaves the relative cell free for another item.
  virtual bool sharesCell(int i, int j) const;
  virtual void dropShareMap();
  virtual bool usesClock() const;
  virtual bool usesClear() const;
  // The clock (clear) net of the item at a relative cell of its current footprint; null
  // where it has none.
  virtual PlacementNet* clockNetAt(int i, int j) const;
  virtual PlacementNet* clearNetAt(int i, int j) const;
  virtual void computeClockNets(PlacementModel& model);
  virtual void computeClearNets(PlacementModel& model);
  virtual Point extent() const = 0;        // (w, h) under the current transform
  virtual int cellCount() const = 0;
  virtual int usedCellCount() const = 0;   // the cells it really covers
  virtual Point farCorner() const = 0;     // position + extent - (1, 1)

  // Whether the position satisfies the alignment masks.
  bool alignedAt(const Point& p) const {
    return (p.x & alignMaskX) == alignResidueX && (p.y & alignMaskY) == alignResidueY;
  }
  // Exchanges the x and y masks and residues and toggles axesSwapped.
  void swapAlignment();
  // Tightens the alignment of one coordinate: refused when the present mask is stricter, or
  // when a set alignment asks another residue (poverlap).
  bool setAlignmentX(int mask, int residue);
  bool setAlignmentY(int mask, int residue);
  bool isAlignApplied() const { return alignApplied != 0; }
  // The masks of an ALIGN's x and y sizes, residue 0; a size 0 is the die's width.
  bool applyAlignment(const Point& sizes);
  Point farCornerAt(const Point& p) const {
    Point e = extent();
    return Point(p.x + e.x - 1, p.y + e.y - 1);
  }
};

// One per function unit.
class PlaceableObject : public Placeable {
public:
  explicit PlaceableObject(SFu* fnUnit);

  SFu* fnUnit;
  PlacerTerminal* terminal = nullptr;
  PlacementNet* clockNet = nullptr;
  PlacementNet* clearNet = nullptr;
  // The terminal's net slots, kept here with the nets (PlacementCost::buildNetBlocks) so that
  // the annealer reaches them from the item's own lines.
  const PlacerNetSlot* netSlots = nullptr;
  int netSlotCount = 0;

  String describe() const override;
  void restorePosition() override;
  void setPosition(const Point& p) override;
  void createTerminals(PtrArray& terminals) override;
  bool finish(Layout* layout, PlacementModel& model, bool record) override;
  String name() const override;
  SObject* object() const override;
  bool usesClock() const override { return clockNet != nullptr; }
  bool usesClear() const override { return clearNet != nullptr; }
  PlacementNet* clockNetAt(int, int) const override { return clockNet; }
  PlacementNet* clearNetAt(int, int) const override { return clearNet; }
  void computeClockNets(PlacementModel& model) override;
  void computeClearNets(PlacementModel& model) override;
  Point extent() const override { return Point(1, 1); }
  int cellCount() const override { return 1; }
  int usedCellCount() const override { return 1; }
  Point farCorner() const override { return Point(x, y); }
};

// One per placed instance of a laid-out sub-block. Its tables are indexed by the
// untransformed relative cell (i, j) at i × height + j.
class SizedPlaceable : public Placeable {
public:
  // An untransformed size of width × height cells; the planes come from the model's set.
  SizedPlaceable(InstanceRef* instanceRef, int width, int height, TransformPlaneSet& planes);
  ~SizedPlaceable() override;   // deletes terminals and the three tables

  InstanceRef* ref;
  PtrArray* terminals = nullptr;           // its pin terminals (owned array)
  PlacementNet** clockTable = nullptr;
  PlacementNet** clearTable = nullptr;
  std::uint8_t* shareMap = nullptr;        // 1 for a cell the sub-layout leaves free
  TransformPlanes* transformPlanes;        // owned by the model's set
  int width;
  int height;

  String describe() const override;
  String name() const override;
  Box boundingBox() const override;
  int terminalCount() const override;
  void restorePosition() override;
  void setPosition(const Point& p) override;
  void createTerminals(PtrArray& terminals) override;
  bool finish(Layout* layout, PlacementModel& model, bool record) override;
  void composeTransform(Transform t) override;
  InstanceRef* instanceRef() const override { return ref; }
  bool mayShareCells() const override { return shareMap != nullptr; }
  bool sharesCell(int i, int j) const override;
  void dropShareMap() override;
  bool usesClock() const override { return clockTable != nullptr; }
  bool usesClear() const override { return clearTable != nullptr; }
  PlacementNet* clockNetAt(int i, int j) const override;
  PlacementNet* clearNetAt(int i, int j) const override;
  void computeClockNets(PlacementModel& model) override;
  void computeClearNets(PlacementModel& model) override;
  Point extent() const override;
  int cellCount() const override { return width * height; }
  int usedCellCount() const override;
  Point farCorner() const override;

  // The free-cell map from the instance layout's sites; none when every cell is used.
  void computeShareMap();
  // The untransformed cell under the relative cell (i, j) of the current footprint.
  Point untransformedCell(int i, int j) const;
  int freeCellCount() const;
};

// The one object written into reserved cells; fixed from construction.
class ReservedPfu : public Placeable {
public:
  ReservedPfu();

  String describe() const override;   // "Reserved PFUPosition"
  String name() const override;       // "ReservedPFU"
  void restorePosition() override;
  void setPosition(const Point& p) override;
  void createTerminals(PtrArray& terminals) override;   // a fatal report
  bool finish(Layout* layout, PlacementModel& model, bool record) override;   // a fatal report
  Point extent() const override { return Point(1, 1); }
  int cellCount() const override { return 1; }
  int usedCellCount() const override { return 1; }
  Point farCorner() const override { return Point(x, y); }
};

}  // namespace tw
