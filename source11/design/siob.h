#pragma once
// SIob: a logical IOB, the mapped form of the IO buffers of one device pad. Four input and
// six output slots, of which three inputs and four outputs are counted pins.
//
// Only what the block and the nets need so far; members, flags and absorption come with the
// IOBs themselves.

#include "design/sobject.h"

namespace tw {

class SIob : public SObject {
public:
  explicit SIob(Block* owner) : SObject(4, 6, owner) {}

  String describe() const override;   // "IOB %s"
  int inputCount() const override { return 3; }
  int outputCount() const override { return 4; }
  bool isSIob() const override { return true; }
  // The site of this kind at a point of the grid (defined with the mapping sites).
  bool physicalCoord(const Point& point, PhCoord*& coord) const override;
  int sobjectType() const override { return 3; }
  virtual SIob* asIob() { return this; }
};

// "ENTOPADA", "DTOPADA", "DFORPADB", "DFROMPAD" for pins 0..3.
const char* iobInputPinName(int pin);
// "DELDATA", "DATA", "DTOPADB", "ENTOPADB", "DTOPAD", "GSIG" for pins 0..5.
const char* iobOutputPinName(int pin);

}  // namespace tw
