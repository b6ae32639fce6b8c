#pragma once
// The global lines: GlobalCoord, the coordinate of the line of one global signal. A global
// line is the same line in every layout.

#include "device/phcoord.h"

namespace tw {

class GlobalCoord : public PhCoord {
public:
  GlobalCoord() : PhCoord(GlobalSignal::NONE, 0) {}
  explicit GlobalCoord(GlobalSignal signal) : PhCoord(signal.value(), 0) {}

  GlobalSignal globalSignal() const override { return GlobalSignal(a_); }
  bool isOffChip() const override { return a_ < 0 || a_ > GlobalSignal::GLOBAL_NET; }
  bool isSameKind(const PhCoord& other) const override { return other.isGlobal(); }
  bool equals(const PhCoord& other) const override;
  bool isGlobal() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // the long name
  // A symbol read as a long name; a word that is none gives NONE. False unless a symbol
  // naming a signal follows.
  bool readFields(std::istream& in) override;
  std::ostream& writeTagged(std::ostream& out) const override;   // "GLOB GLOBAL_CLK"
  bool readTagged(std::istream& in) override { return readFields(in); }
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  CoordPtr relativeTo(const Point&) const override { return clone(); }
  CoordPtr clone() const override { return CoordPtr(new GlobalCoord(*this)); }
  String text() const override { return globalSignal().longName(); }
};

}  // namespace tw
