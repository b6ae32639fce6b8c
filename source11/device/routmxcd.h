#pragma once
// The coordinates of the routing multiplexers of a cell: RouteMuxCoord, the multiplexer
// that drives a wire of its level in its direction, and its three fixed kinds at the far
// end of a 4-cell block in that direction:
//   NearMuxCoord (level 0), named by its cell in designators;
//   FarMuxCoord (level 1), named by its cell;
//   OutMuxCoord (level 0), named by its 4 x 4 block, which drives the wire out of the
//   block and chooses between the near and the far multiplexer.
// When a connection is moved, its driving end on such an edge becomes the output
// multiplexer and its driven end the near multiplexer.
//
// Directions: NORTH, SOUTH, EAST, WEST, and N_CLOCK (level 1) and S_CLEAR (level 2), the
// clock and clear chains. The position is x for NORTH, SOUTH, N_CLOCK and S_CLEAR, y for
// EAST and WEST.

#include "device/phcoord.h"

namespace tw {

class RouteMuxCoord : public MuxCoord {
public:
  // Level 0 and the direction code past NO_DIR until a constructor sets them.
  RouteMuxCoord() = default;
  RouteMuxCoord(const Point& p, Level level, Direction d);

  int position() const override;
  void setLevel(Level level) override { level_ = static_cast<int16_t>(level.value()); }
  Level level() const override { return Level(level_); }
  void setDirection(Direction d) override { direction_ = static_cast<int16_t>(d.value()); }
  Direction direction() const override { return Direction(direction_); }
  // A routing multiplexer of any kind, or an edge multiplexer when this level is above 0.
  bool isSameKind(const PhCoord& other) const override;
  // Any routing kind with the same direction, level and point: the class is not compared.
  bool equals(const PhCoord& other) const override;
  bool isRouteMux() const override { return true; }
  // The base's answer from the fields themselves: the maze search asks it at every
  // routing multiplexer it offers.
  bool isOnChipEdge() const override;
  // The same for a die whose last cell index is `last` (the maze search holds it).
  bool facesChipEdge(int last) const {
    switch (direction_) {
      case Direction::NORTH:
      case Direction::N_CLOCK: return b_ == last;
      case Direction::SOUTH:
      case Direction::S_CLEAR: return b_ == 0;
      case Direction::EAST: return a_ == last;
      case Direction::WEST: return a_ == 0;
    }
    return false;
  }
  // "level ox oy level DIRECTION position", the origin that of the block of its level.
  std::ostream& writeFields(std::ostream& out) const override;
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "ROUTEMUX x y DIR level"
  // The point, the direction and the level; false unless a point, a routing direction and
  // a level 0..3 follow (what was read is stored either way).
  bool readTagged(std::istream& in) override;
  bool isAlignedForLevel(Level level) const override;
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr otherEnd() const override;
  // Moves one level length in its direction (any direction but the four compass ones and
  // the chains counts as WEST).
  void stepByLevel(Level level) override;
  Level raiseLevel() override;
  CoordPtr clone() const override { return CoordPtr(new RouteMuxCoord(*this)); }
  // Group 0 and the index in the cell's table (below); a multiplexer that the cell cannot
  // hold (level 3, or a member its direction group lacks here) is a fatal report.
  void tileSlot(int& group, int& index) const override;
  // Whether the cell holds this multiplexer: whether tileSlot has an answer.
  bool hasTileSlot() const;
  // A near multiplexer for a level-0 coordinate at the far end of its 4-cell block, else a
  // routing multiplexer.
  PhConn* makePhysical(AObject* tile) const override;

protected:
  // The offset of this multiplexer in its direction group; -1 when it has none.
  virtual int groupOffset() const;
  // The index of a member of this coordinate's direction group, by its offset there; -1
  // when the group has no such member at this cell.
  int slotInGroup(int offset) const;
  // The far end of the driven wire; the chip-edge end takes the given level.
  CoordPtr otherEndAt(Level edgeLevel) const;
  // Reads "x y DIRECTION"; false when either is missing or names no routing direction.
  bool readPointAndDirection(std::istream& in);

  int16_t level_ = 0;
  int16_t direction_ = Direction::NO_DIR + 1;
};

class FarMuxCoord : public RouteMuxCoord {
public:
  FarMuxCoord() { level_ = Level::LEVEL1; }
  FarMuxCoord(const Point& p, Direction d) : RouteMuxCoord(p, Level::LEVEL1, d) {}

  bool isSameKind(const PhCoord& other) const override { return other.isFarMux(); }
  bool isFarMux() const override { return true; }
  bool isFarOrNear() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 1 DIR position"
  std::ostream& writeTagged(std::ostream& out) const override;   // "FARMUX x y DIR"
  bool readTagged(std::istream& in) override { return readPointAndDirection(in); }
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr otherEnd() const override { return otherEndAt(Level::LEVEL0); }
  Level raiseLevel() override;   // fixed level: a fatal report
  CoordPtr clone() const override { return CoordPtr(new FarMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;

protected:
  int groupOffset() const override { return 1; }
};

class NearMuxCoord : public RouteMuxCoord {
public:
  NearMuxCoord() = default;
  NearMuxCoord(const Point& p, Direction d) : RouteMuxCoord(p, Level::LEVEL0, d) {}

  bool isSameKind(const PhCoord& other) const override { return other.isNearMux(); }
  bool isNearMux() const override { return true; }
  bool isFarOrNear() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 0 DIR position"
  std::ostream& writeTagged(std::ostream& out) const override;   // "NEARMUX x y DIR"
  bool readTagged(std::istream& in) override { return readPointAndDirection(in); }
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  Level raiseLevel() override;   // fixed level: a fatal report
  CoordPtr clone() const override { return CoordPtr(new NearMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;

protected:
  int groupOffset() const override { return 0; }
};

class OutMuxCoord : public RouteMuxCoord {
public:
  OutMuxCoord() = default;
  OutMuxCoord(const Point& p, Direction d) : RouteMuxCoord(p, Level::LEVEL0, d) {}

  bool isSameKind(const PhCoord& other) const override { return other.isOutMux(); }
  bool isOutMux() const override { return true; }
  // "1 ox oy 0 DIR position", the origin that of its 4 x 4 block.
  std::ostream& writeFields(std::ostream& out) const override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "OUTMUX x y DIR"
  bool readTagged(std::istream& in) override { return readPointAndDirection(in); }
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  Level raiseLevel() override;   // fixed level: a fatal report
  CoordPtr clone() const override { return CoordPtr(new OutMuxCoord(*this)); }
  PhConn* makePhysical(AObject* tile) const override;

protected:
  int groupOffset() const override { return 2; }
};

// Whether a direction is one a routing multiplexer can face.
bool isRoutingDirection(Direction d);

// The number of multiplexer slots of the cell at (x, y): the sizes of its direction groups
// and the four slots before them (tileSlot gives every member its place among them).
int cellMuxSlotCount(int x, int y);

}  // namespace tw
