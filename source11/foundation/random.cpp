/*
 * Checks the seed and computes skip multipliers by repeated squaring, so a skip of any length
 * costs at most 64 rounds.
 */
#include "foundation/random.h"

#include "foundation/util.h"

namespace tw {

void RandomGenerator::setSeed(int seed) {
  if (seed >= 1 && seed <= 2147483646) {
    state_ = seed;
    return;
  }
  state_ = 314159;
  fatalError("random", 43);
}

std::uint32_t RandomGenerator::multiplierFor(std::uint64_t draws) {
  std::uint64_t result = 1;
  std::uint64_t power = 16807;
  for (; draws != 0; draws >>= 1) {
    // Both factors stay below 2^31, so the product fits 64 bits.
    if (draws & 1) result = result * power % 0x7fffffffu;
    power = power * power % 0x7fffffffu;
  }
  return static_cast<std::uint32_t>(result);
}

}  // namespace tw
