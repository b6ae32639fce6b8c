#pragma once
// The magic-wire multiplexer of a cell. Which wires it relates to depends only on the
// cell's place in its 4 x 4 block: two tables of directions give where the magic wire's
// source lies and where its destination lies, each on the block's edge in that direction.

#include "device/phcoord.h"

namespace tw {

// The magic-wire tables, indexed by x mod 4 and y mod 4 of a cell (non-negative): the
// direction from which the cell's magic wire arrives, and the direction in which it
// leaves. Every column holds NORTH and SOUTH once, every row EAST and WEST once.
Direction magicInputDirection(int bx, int by);
Direction magicOutputDirection(int bx, int by);

class MagicMuxCoord : public MuxCoord {
public:
  MagicMuxCoord() = default;
  explicit MagicMuxCoord(const Point& p) : MuxCoord(p) {}

  Direction direction() const override { return Direction::MAGIC; }
  bool isSameKind(const PhCoord& other) const override { return other.isMagicMux(); }
  bool equals(const PhCoord& other) const override;
  bool isMagicMux() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 0 MAGIC 0"
  // Reads the six designator fields and takes the point; false unless they are there with
  // the word MAGIC.
  bool readFields(std::istream& in) override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "MAGICMUX x y"
  bool readTagged(std::istream& in) override;
  // Always the moved clone; ok when it lies on the die and, for a driver, the block moved
  // by whole 4-cell blocks.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr clone() const override { return CoordPtr(new MagicMuxCoord(*this)); }
  // The far multiplexer (level 0) or the level-1 multiplexer on the block edge from which
  // the magic wire comes.
  CoordPtr magicSource(Level level) const override;
  // The level-1 multiplexer on the block edge to which the magic wire goes.
  CoordPtr magicTarget() const override;
  // The far end of the level-1 wire of magicSource.
  CoordPtr magicSourceEnd() const override;
  Direction inputDirection() const override;
  Direction outputDirection() const override;
  void tileSlot(int& group, int& index) const override;   // group 0, index 3
};

}  // namespace tw
