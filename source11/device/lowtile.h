#pragma once
// LowTile: one cell of the die that the layout has touched. It owns the cell's function
// unit and the multiplexers that belong to the cell, makes them on demand by coordinate,
// keeps the cell's five small configuration fields, and reaches the bytes it shares with
// the edge of its 4 x 4 tile through its parent.
//
// The cell's multiplexers live in one array by tile slot (every tile-multiplexer
// coordinate's tileSlot): 0-2 the function unit's X1-X3 input multiplexers, 3 the magic
// multiplexer, then the direction groups NORTH, SOUTH, EAST, WEST. A group has one slot
// (the level-0 multiplexer) unless the cell lies at the far end of a 4-cell block in that
// direction; there it holds, by offset, the near (0), far (1) and output (2)
// multiplexers, the level-1 multiplexer (3), and at the end of a 16-cell block the level-2
// one with, for NORTH, the clock multiplexer and, for SOUTH, the clear multiplexer:
//   NORTH: 4 N_CLOCK, 5 level 2; SOUTH: 4 level 2, 5 S_CLEAR; EAST, WEST: 4 level 2.
//
// Configuration fields, by index:
//   0, 1, 2  a byte each, with a used-mark byte each;
//   3        one bit (bit 4 of byte 3); no used mark (reads 0, writes are ignored);
//   4        the low nibble of byte 3; its used mark is written with the high nibble set.

#include "device/newtile.h"

namespace tw {

// The point (1, 1) that other parts subtract from a corner point.
extern const Point oneCellMargin;

class LowTile : public NewTile {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;
  // The number of multiplexer slots of the cell at (x, y).
  static int slotCount(int x, int y);

  LowTile(const Point& origin, NewTile* parent);
  // release(0), then the multiplexers left, highest slot first, then the function unit.
  ~LowTile() override;

  // Mode 0 deletes the function unit and the multiplexers that agree (the array goes when
  // all went); other modes only ask. True when all agreed.
  bool release(int mode) override;
  // The cell's records (files/srlayout, files/phread): FUNREF and FUNIN here, the others as
  // every tile. The body writes the function unit, the multiplexers in slot order and ")".
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeBody(int& status, std::ostream& out, int indent) override;

  int muxCount() const { return muxCount_; }
  // The cell's function-unit site, null until made; fuCreate makes it on first use.
  PhObject* fu() const { return fu_; }
  PhObject* fuCreate();
  // Makes every multiplexer the cell has (the N_CLOCK slot stays empty in the top row,
  // the S_CLEAR slot in the bottom row).
  void createAllMuxes();
  // The existing multiplexers, after making every one the cell has.
  virtual std::unique_ptr<Iterator> completeMuxIterator();
  // The multiplexer in a slot, null when absent.
  PhMux* muxInSlot(int slot) const { return muxes_ != nullptr ? muxes_[slot] : nullptr; }
  // The configuration address of the k-th edge byte of the cell in direction d (NORTH,
  // SOUTH, EAST, WEST, N_CLOCK); false when the cell has no such byte.
  bool edgeConfigAddress(Direction d, int k, uint32_t& address) const;

  // ---- the tile tree ----
  NewTile* detachFromParent() override;
  std::unique_ptr<Iterator> muxIterator() override;
  NewTile* parent() override { return parent_; }
  NewTile* tileAt(const Point& p, Level level) override;
  LowTile* cellCreate(const Point& p) override;
  using NewTile::cellAt;
  LowTile* cellAt(const Point& p, int& skip) override;
  // The multiplexer of the coordinate's slot: muxCreate makes it with the coordinate's
  // makePhysical; a slot outside the cell's array is a fatal report.
  PhMux* muxCreate(const PhCoord& coord) override;
  PhMux* muxAt(const PhCoord& coord) override;
  int maxX() const override { return x(); }
  int maxY() const override { return y(); }
  LowTile* cellCreateDown(const Point&) override { return this; }
  LowTile* cellAtDown(const Point&, int& skip) override;
  int childSize() const override;   // a fatal report: cells have no children

  // ---- AObject ----
  HighTile* top() override;
  LowTile* asLowTile() override { return this; }
  int transfer(TransferContext& context) override;
  // A function unit or a multiplexer of this cell; others go to their own cell or the top.
  bool deleteObjectAt(const PhCoord& coord) override;

  // ---- Configurable ----
  // Every existing multiplexer and the function unit are asked, even after a false.
  bool computeConfig() override;
  // The edge words of the directions the cell ends, then the function unit's words.
  void writeConfig() override;
  // Makes every multiplexer and the function unit and reads them back.
  void connectFromConfig() override;
  // The 4 x 4 tile's edge bytes: passed on to the parent unchanged.
  void setChildByte(int index, uint8_t value, int group, int position) override;
  uint8_t childByte(int index, int group, int position) override;
  void setChildUsedByte(int index, uint8_t value, int group, int position) override;
  uint8_t childUsedByte(int index, int group, int position) override;
  // The five fields (see above); another index is a fatal report.
  void setConfigByte(int index, uint8_t value) override;
  uint8_t configByte(int index) override;
  void setUsedByte(int index, uint8_t value) override;
  uint8_t usedByte(int index) override;
  // The used marks of fields 0-2 and 4; the multiplexers and the function unit are not
  // touched.
  void markUsed(bool used) override;

private:
  int slotOf(const PhCoord& coord) const;

  NewTile* parent_;
  PhObject* fu_ = nullptr;
  int32_t muxCount_;
  PhMux** muxes_ = nullptr;
  uint8_t configBytes_[4] = {};
  uint8_t usedBytes_[4] = {};
};

}  // namespace tw
