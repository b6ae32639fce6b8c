#pragma once
// SFu: a logical function unit, inputs X1, X2, X3, CLK, CLR (pins 0..4) and one output.
//
// Only what the block and the nets need so far; configurations, registers and member
// primitives come with the function units themselves.

#include "design/sobject.h"

namespace tw {

class SFu : public SObject {
public:
  explicit SFu(Block* owner) : SObject(5, 1, owner) {}

  String describe() const override;   // "Fn Unit %s"
  int inputCount() const override { return 5; }
  bool isSingleOutputKind() const override { return true; }
  bool isSFu() const override { return true; }
  int sobjectType() const override { return 1; }
};

// "X1", "X2", "X3", "CLK", "CLR" for pins 0..4.
String sfuInputName(int pin);

}  // namespace tw
