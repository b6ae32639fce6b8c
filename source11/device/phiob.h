#pragma once
// The I/O blocks that line the four sides of the die: IobCoord, a side and a position
// along it (0..N-1).

#include "device/phcoord.h"

namespace tw {

class IobCoord : public PhCoord {
public:
  IobCoord() : PhCoord(Side::NONE, 0) {}
  IobCoord(Side side, int position) : PhCoord(side, position) {}

  Point gridPoint() const override { return sideGridPoint(); }
  void setSide(Side side) override { a_ = static_cast<int16_t>(side.value()); }
  Side side() const override { return Side(a_); }
  void setPosition(int position) override { b_ = static_cast<int16_t>(position); }
  int position() const override { return b_; }
  // The global signal of the special pin at this place; NONE when there is no pin or it
  // carries none.
  GlobalSignal globalSignal() const override;
  bool isOffChip() const override;
  bool isSameKind(const PhCoord& other) const override { return other.isIob(); }
  bool equals(const PhCoord& other) const override;
  bool isIob() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "LEFT 12"
  // A side (name or letter, any case) and a position; a side that does not parse leaves
  // side NONE. False unless both are there.
  bool readFields(std::istream& in) override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "PIOB LEFT 12"
  bool readTagged(std::istream& in) override { return readFields(in); }
  // Along its own side only (canMoveAlongSide); otherwise an unmoved copy, not ok.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  // The position less the origin's x on the bottom and top, its y on the left and right.
  CoordPtr relativeTo(const Point& origin) const override;
  // The multiplexer of that level and direction at the edge cell next to the site: the
  // output multiplexer at level 0, a routing multiplexer at 1 and 2, and the chip-length
  // edge multiplexer at 3.
  CoordPtr muxCoordAt(Level level, Direction d) const override;
  // A walk over every site: side by side, position by position.
  void first() override;
  bool next() override;
  CoordPtr clone() const override { return CoordPtr(new IobCoord(*this)); }
  String text() const override { return sideText(); }
};

// Whether a move by the offset keeps a side position on its side: along x on the bottom
// and top (offset.y 0), along y on the left and right; a side outside BOTTOM..RIGHT is a
// fatal report.
bool canMoveAlongSide(Side side, int position, const Point& offset);

}  // namespace tw
