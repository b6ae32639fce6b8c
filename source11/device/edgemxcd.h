#pragma once
// The coordinates of the chip-edge multiplexers. Just outside the die, every side carries
// for each position one multiplexer per routing level whose wire enters the chip there;
// the bottom side also holds the entry of the clock chain (N_CLOCK, level 1) and the top
// side that of the clear chain (S_CLEAR, level 2).
//
// The side is the one from which the direction points into the chip: BOTTOM for NORTH and
// N_CLOCK, TOP for SOUTH and S_CLEAR, LEFT for EAST, RIGHT for WEST. The constructors keep
// side and direction in step; setSide and setDirection change one field only.

#include "device/phcoord.h"

namespace tw {

// The base of the chip-edge kinds: a multiplexer that shares the magic-multiplexer lookup
// of the tile multiplexers and is never made relative.
class EdgeCoord : public PhCoord {
public:
  bool isMux() const override { return true; }
  CoordPtr relativeTo(const Point& origin) const override;   // a fatal report
  CoordPtr magicMuxFor(int mode) const override { return magicMuxLookup(*this, mode); }

protected:
  EdgeCoord() = default;
  EdgeCoord(int side, int position) : PhCoord(side, position) {}
};

class EdgeMuxCoord : public EdgeCoord {
public:
  EdgeMuxCoord() = default;
  // The direction follows the side; a side outside BOTTOM..RIGHT is a fatal report.
  EdgeMuxCoord(Level level, Side side, int position);
  // The side follows the direction; N_CLOCK and S_CLEAR are kept. A direction without a
  // side is a fatal report.
  static EdgeMuxCoord fromDirection(Level level, Direction d, int position);

  Point gridPoint() const override { return sideGridPoint(); }
  void setSide(Side side) override { a_ = static_cast<int16_t>(side.value()); }
  Side side() const override { return Side(a_); }
  void setPosition(int position) override { b_ = static_cast<int16_t>(position); }
  int position() const override { return b_; }
  void setLevel(Level level) override { level_ = static_cast<int16_t>(level.value()); }
  Level level() const override { return Level(level_); }
  void setDirection(Direction d) override { direction_ = static_cast<int16_t>(d.value()); }
  Direction direction() const override { return Direction(direction_); }
  bool isOffChip() const override;
  // Another edge multiplexer, or a routing multiplexer when this level is above 0.
  bool isSameKind(const PhCoord& other) const override;
  // Another edge multiplexer with the same direction, level and position.
  bool equals(const PhCoord& other) const override;
  bool isEdgeMux() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "3 0 0 level DIR position"
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "EDGEMUX DIR level position"
  // The direction, the level and the position; the side follows the direction. False
  // unless an edge direction, a level 0..3 and a position follow.
  bool readTagged(std::istream& in) override;
  bool isOnChipEdge() const override { return false; }
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  // The routing multiplexer of this level in the edge cell, facing out towards this one.
  CoordPtr otherEnd() const override;
  CoordPtr muxCoordAt(Level level, Direction d) const override;
  Level raiseLevel() override;
  void nextPosition() override { ++b_; }
  CoordPtr clone() const override { return CoordPtr(new EdgeMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;
  // group: the compass direction (which is the side code), index: the level; N_CLOCK (0, 4)
  // and S_CLEAR (1, 4). The top tile's table holds 4 x N x 5 entries, the multiplexer at
  // position p at (group x N + p) x 5 + index.
  void tileSlot(int& group, int& index) const override;
  String text() const override { return sideText(); }
  // The side point moved into the gap between the I/O ring and the cells.
  Point drawPoint() const override;

  // The cell just inside the chip at this side and position.
  Point edgeCell() const;

private:
  int16_t level_ = 0;
  int16_t direction_ = Direction::NO_DIR;
};

// The side from which a direction points into the chip (N_CLOCK as NORTH, S_CLEAR as
// SOUTH); a direction without one is a fatal report.
Side entrySideOf(Direction d);

}  // namespace tw
