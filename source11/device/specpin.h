#pragma once
// SpecialPin: the 99 dedicated pins of the device besides its user I/O; the die file
// places each at a perimeter position of the chip, or nowhere.

#include "foundation/side.h"

namespace tw {

class SpecialPin {
public:
  enum Code : int {
    RDWR_ = 0, CS_, OE_, RESET_, SERIAL_, WAIT, GCLK, GCLR, G1, G2,
    NUM_BIT_TYPES = 99   // none
  };
  static constexpr int kCount = NUM_BIT_TYPES;

  constexpr SpecialPin(int code = NUM_BIT_TYPES) : code_(code) {}
  constexpr operator int() const { return code_; }
  constexpr int value() const { return code_; }

  bool isValid() const { return code_ >= 0 && code_ < kCount; }

private:
  int code_;
};

// The pin that the die places at that side and position; NUM_BIT_TYPES when none is.
SpecialPin specialPinAt(Side side, int position);

}  // namespace tw
