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

}  // namespace tw
