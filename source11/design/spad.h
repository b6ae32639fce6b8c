#pragma once
// SPad: a logical pad, a package pin of a block, and the net at it. After a block is read,
// the wiring of every pad is examined: a pad may meet only IO buffers.
//
// The block-file record, on a line of its own:
//   (PAD P12 (PAD CLKA))
// the pad's name, its net when it has one, then its extra keyword/value pairs.

#include "design/sobject.h"

namespace tw {

class SPad : public SObject {
public:
  explicit SPad(Block* owner) : SObject(1, 1, owner) {}

  // The record. Reading takes the block as its context; the PAD field names the pad's net
  // (made when missing), any other field is kept as an extra property.
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  String describe() const override;   // "Pad %s"

  int inputCount() const override { return 1; }
  bool isSingleOutputKind() const override { return true; }
  bool isSPad() const override { return true; }
  // The site of this kind at a point of the grid (defined with the mapping sites).
  bool physicalCoord(const Point& point, PhCoord*& coord) const override;
  int sobjectType() const override { return 4; }

  Net* net() const { return net_; }
  void setNet(Net* net) { net_ = net; }

private:
  Net* net_ = nullptr;
};

// "DTOPAD" for direction 0, "DFROMPAD" for 1.
const char* padDirectionName(int direction);

// After a block is read: every pad's net must be driven by nothing, a port of the block
// (which is dropped) or an OBUF, and read only by IBUFs (at most two), a PULLUP, a PULLDOWN,
// IOBs, pads and ports of the block (which are dropped). Each pad that fails is reported
// and sets the status to 3; all pads are examined. A block that is to be flattened into its
// parent is not checked. False when the status ends at 3.
bool checkBlockPads(Block* block, int& status);

}  // namespace tw
