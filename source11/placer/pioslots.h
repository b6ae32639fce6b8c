#pragma once
// The IO items and the ring of IO slots. The slots lie on the grid points just outside the
// block (corners excluded), walked up the left side, along the top, down the right side and
// back along the bottom; with more slots than ring points, neighbouring slots share a point
// and only the first of them is a real IOB site.

#include <cstdint>

#include "foundation/pointab.h"
#include "foundation/side.h"
#include "placer/piotypes.h"
#include "placer/pmodel.h"
#include "placer/position.h"

namespace tw {

class Layout;
class Port;
class PlacerRun;
class PlacerTerminal;
class SIob;
class SPad;

class IoPosition : public Position {
public:
  IoPosition() = default;

  IoType ioType;
  std::int16_t slot = -1;        // the slot held, -1 for none
  std::int16_t savedSlot = -1;
  std::uint8_t input = 0;
  std::uint8_t output = 0;
  int movesApplied = 0;
  int movesTried = 0;
  PlacerTerminal* terminal = nullptr;   // the item's one terminal

  void savePosition() override;
  // Restores the slot and the point, which the terminal follows.
  void restorePosition() override;
  // Stores the point; the terminal follows.
  void setPosition(const Point& p) override;

  virtual Port* port() const { return nullptr; }
  virtual SIob* iob() const { return nullptr; }
  virtual SPad* pad() const { return nullptr; }

  bool isIob() const { return iob() != nullptr; }
};

// A port of the block.
class PortPosition : public IoPosition {
public:
  explicit PortPosition(Port* port);

  String describe() const override;
  String name() const override;
  void createTerminals(PtrArray& terminals) override;
  bool finish(Layout* layout, PlacementModel& model, bool record) override;
  Port* port() const override { return port_; }

private:
  Port* port_;
};

// A logical IOB of the block, with its pad when it has one.
class IobPosition : public IoPosition {
public:
  IobPosition(SIob* iob, SPad* pad);

  String describe() const override;
  String name() const override;
  void createTerminals(PtrArray& terminals) override;
  bool finish(Layout* layout, PlacementModel& model, bool record) override;
  SIob* iob() const override { return iob_; }
  SPad* pad() const override { return pad_; }

private:
  SIob* iob_;
  SPad* pad_;
};

// ---- the slot tables of the model --------------------------------------------------------

// The ring point of a side's index: BOTTOM (i, -1), TOP (i, H), LEFT (-1, i), RIGHT (W, i);
// undefined outside the side.
Point slotPoint(const PlacementModel& model, int side, int index);
// The inverse on ring points; index -1 and false elsewhere.
bool sideOfPoint(const PlacementModel& model, const Point& p, Side& side, int& index);
bool isEdgePoint(const PlacementModel& model, const Point& p);
// The highest slot index at the point; -1 when none or not a ring point.
int slotIndexOf(const PlacementModel& model, const Point& p);
// The highest slot at the point, walking down through the slots sharing it, that is free
// and accepts the type; -1 when none.
int freeSlotAt(const PlacementModel& model, const Point& p, const IoType& itemType);
// Whether p1 is the point of the first pair of p2's die record.
bool isPairedPoint(const PlacementModel& model, const Point& p1, const Point& p2);
// The slot at the point of the first pair of the slot's die record; -1 when none.
int pairedSlot(const PlacementModel& model, int slot);
void buildSlotPoints(PlacementModel& model);
// The slot types from the die and the package; the slots at reservedPoints are taken.
void buildSlotTypes(PlacementModel& model, const PointTable& reservedPoints);
// Whether the IO items' needs can be met around a block of the first size.x columns and
// size.y rows.
bool ioRequirementsFit(const PlacementModel& model, const Point& size);
// After a change of the block size from oldSize: every slot empty, fixed IO items back on
// their points (following the right and top edges), the others unplaced.
void resetIoPlacement(PlacementModel& model, const Point& oldSize);
bool canAssign(const PlacementModel& model, const IoPosition* item, int slot);
void assignSlot(PlacementModel& model, IoPosition* item, int slot);
// A port at a point without holding a slot.
void placeIoAtPoint(PlacementModel& model, IoPosition* item, const Point& p);
void unassignIo(PlacementModel& model, IoPosition* item);
// Every placed IO item that is not fixed.
void unassignAllIo(PlacementModel& model);
// Marks the slot at a ring point taken.
bool claimEdgePoint(PlacementModel& model, const Point& p);

inline IoPosition* ioItemAt(const PlacementModel& model, int i) {
  return model.ioItems.item<IoPosition>(i);
}

}  // namespace tw
