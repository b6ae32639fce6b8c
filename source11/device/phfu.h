#pragma once
// The function unit of a cell: PfuCoord, its coordinate (the cell's x and y).

#include "device/phcoord.h"

namespace tw {

class PfuCoord : public PhCoord {
public:
  PfuCoord() = default;
  explicit PfuCoord(const Point& p) : PhCoord(p.x, p.y) {}

  void setPoint(const Point& p) override;
  Point point() const override { return shortPoint(); }
  Point gridPoint() const override { return shortPoint(); }
  bool isOffChip() const override { return !isOnDie(point()); }
  bool isSameKind(const PhCoord& other) const override { return other.isPfu(); }
  bool equals(const PhCoord& other) const override;
  bool isPfu() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "x y"
  // Function-unit records carry their point in their own fields: nothing is read here.
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PFU x y"
  bool readTagged(std::istream& in) override;                    // two integers
  // The moved cell when it lies on the die (ok); otherwise an unmoved copy, not ok.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  // May lie off the die (negative coordinates).
  CoordPtr relativeTo(const Point& origin) const override;
  CoordPtr clone() const override { return CoordPtr(new PfuCoord(*this)); }
  String text() const override { return pointText(); }
};

}  // namespace tw
