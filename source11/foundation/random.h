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

private:
  int state_ = 314159;
};

}  // namespace tw
