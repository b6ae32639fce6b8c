#pragma once
// The input multiplexers X1, X2 and X3 of a cell's function unit: PfuMuxCoord, their
// coordinate, a cell and an input index 0..2.

#include "device/phcoord.h"

namespace tw {

class PfuMuxCoord : public MuxCoord {
public:
  PfuMuxCoord() = default;
  PfuMuxCoord(const Point& p, int index) : MuxCoord(p), index_(index) {}

  Direction direction() const override { return Direction(Direction::PFU_X1 + index_); }
  int inputIndex() const override { return index_; }
  bool isSameKind(const PhCoord& other) const override { return other.isPfuMux(); }
  // Another input-multiplexer coordinate with the same input index; the cell is not
  // compared.
  bool equals(const PhCoord& other) const override;
  bool isPfuMux() const override { return true; }
  std::ostream& writeFields(std::ostream& out) const override;   // "0 x y 0 PFU_Xn 0"
  bool readFields(std::istream&) override { return true; }
  std::ostream& writeTagged(std::ostream& out) const override;   // "PFUMUX x y PFU_Xn"
  // The point and the input word; false for a word other than PFU_X1..PFU_X3.
  bool readTagged(std::istream& in) override;
  // The moved clone; ok when it lies on the die.
  CoordPtr translated(const Point& offset, bool asDriver, bool& ok) const override;
  void step(Direction) override {}
  // A walk over the three inputs of the cell.
  void first() override { index_ = 0; }
  bool next() override { return ++index_ < 3; }
  CoordPtr clone() const override { return CoordPtr(new PfuMuxCoord(*this)); }
  void tileSlot(int& group, int& index) const override;   // group 0, index the input

private:
  const char* inputWord() const;   // a fatal report for an index outside 0..2

  int32_t index_ = 0;
};

}  // namespace tw
