#pragma once
// GlobalBlock: a global-net block, the logical object of a global line. One input slot; its
// outputs are a list of nets.
//
// Only what the block and the nets need so far; the global signals with their names, the
// members and the GLOBLOCK record come with the global-net blocks themselves.

#include "design/sobject.h"
#include "foundation/ptrlist.h"

namespace tw {

class GlobalBlock : public SObject {
public:
  // Signal values 0..9 are the global lines, 10 a global net, 11 none.
  static constexpr int kGlobalNet = 10;
  static constexpr int kNoSignal = 11;

  GlobalBlock(Block* owner, int signal) : SObject(1, 0, owner), signal_(signal) {}

  String describe() const override;
  int inputCount() const override { return 1; }
  bool isBufferType() const override { return true; }
  // Takes the net off the output list.
  void clearOutputNet(Net* net, int pin) override;
  int outputCount() const override { return outputs_.count(); }
  // Appends the net; the pin index is not used.
  void setOutputNet(int pin, Net* net) override;
  Net* firstOutputNet() const override;
  Net* outputNet(int pin) const override;
  // Appends the net unless the list holds it.
  void setFirstOutputNet(Net* net) override;
  bool isGlobalBlock() const override { return true; }
  int sobjectType() const override { return 2; }
  virtual GlobalBlock* asGlobalBlock() { return this; }

  int signal() const { return signal_; }
  void setSignal(int signal) { signal_ = signal; }

private:
  int signal_;
  PtrList outputs_;
};

}  // namespace tw
