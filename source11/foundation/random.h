#pragma once
// Minimal-standard (Park-Miller) generator: state = 16807 * state mod (2^31 - 1).

namespace tw {

constexpr double kRandomReciprocal = 1.0 / 2147483647.0;

class RandomGenerator {
public:
  RandomGenerator() = default;
  void setSeed(int seed);   // 1 .. 2^31 - 2; any other seed is a fatal report
  int next();
  int state() const { return state_; }

private:
  int state_ = 314159;
};

}  // namespace tw
