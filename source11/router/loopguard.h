#pragma once
// LoopGuard: ends a walk back along a route when it meets an input a second time, so that a
// closed chain of multiplexers (as a layout file may hold) ends the walk instead of hanging
// it. Brent's cycle detection: no storage, and the repeat is found within twice the length
// of the walk.

namespace tw {

class PhInput;

class LoopGuard {
public:
  // Call once per input met, in order; true once the walk has closed on itself.
  bool revisits(const PhInput* input) {
    if (input == saved_) return true;
    if (++steps_ == limit_) {
      saved_ = input;
      limit_ *= 2;
      steps_ = 0;
    }
    return false;
  }

private:
  const PhInput* saved_ = nullptr;
  unsigned limit_ = 1;
  unsigned steps_ = 0;
};

}  // namespace tw
