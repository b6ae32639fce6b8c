#pragma once
// Minimal-standard (Park-Miller) generator: state = 16807 * state mod (2^31 - 1).

#include <cstdint>

namespace tw {

constexpr double kRandomReciprocal = 1.0 / 2147483647.0;

class RandomGenerator {
public:
  RandomGenerator() = default;
  void setSeed(int seed);   // 1 .. 2^31 - 2; any other seed is a fatal report
  // In line, as the annealer draws one or two numbers per try. The product fits 46 bits and
  // 2^31 = 1 mod 2^31 - 1, so folding it at bit 31 leaves the remainder after at most one
  // subtraction: the same numbers as the division form (Schrage's method).
  int next() {
    const std::uint64_t product =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(state_)) * 16807u;
    std::uint32_t r = static_cast<std::uint32_t>(product & 0x7fffffffu) +
                      static_cast<std::uint32_t>(product >> 31);
    if (r >= 0x7fffffffu) r -= 0x7fffffffu;
    state_ = static_cast<int>(r);
    return state_;
  }
  int state() const { return state_; }
  // Takes up the sequence where another generator stands (a state that generator reached).
  void setState(int state) { state_ = state; }
  // Moves the generator `draws` numbers on without drawing them: each draw multiplies the
  // state by 16807, so `draws` of them multiply it by 16807^draws (mod 2^31 - 1).
  void skip(std::uint64_t draws) { state_ = static_cast<int>(times(multiplierFor(draws))); }
  // The multiplier that skips `draws` numbers, for skipping the same distance many times.
  static std::uint32_t multiplierFor(std::uint64_t draws);
  // The state times the multiplier, as the generator stands after skipping by it.
  std::uint32_t times(std::uint32_t multiplier) const {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(state_)) *
                                      multiplier % 0x7fffffffu);
  }

private:
  int state_ = 314159;
};

}  // namespace tw
