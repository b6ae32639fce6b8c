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

int RandomGenerator::next() {
  // Schrage's method: 16807 * state mod (2^31 - 1) without overflow.
  int hi = state_ / 127773;
  int lo = state_ % 127773;
  int t = 16807 * lo - 2836 * hi;
  state_ = t > 0 ? t : t + 2147483647;
  return state_;
}

}  // namespace tw
