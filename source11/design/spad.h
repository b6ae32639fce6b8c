#pragma once
// SPad: a logical pad, a package pin of a block (one input and one output slot).
//
// Only what the block and the nets need so far; the pad's net and record come with the pads
// themselves.

#include "design/sobject.h"

namespace tw {

class SPad : public SObject {
public:
  explicit SPad(Block* owner) : SObject(1, 1, owner) {}

  String describe() const override;   // "Pad %s"
  int inputCount() const override { return 1; }
  bool isSingleOutputKind() const override { return true; }
  bool isSPad() const override { return true; }
  // The site of this kind at a point of the grid (defined with the mapping sites).
  bool physicalCoord(const Point& point, PhCoord*& coord) const override;
  int sobjectType() const override { return 4; }
};

}  // namespace tw
