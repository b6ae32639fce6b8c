#pragma once
// Chains of multiplexers attached along the device's wiring, for the timing tests and the
// timing benchmark: no router is needed to give an input a real driver several stages away.
// Only engine headers: the benchmarks include it too.

#include <cstddef>
#include <vector>

#include "device/phconn.h"
#include "device/phcoord.h"
#include "foundation/random.h"

namespace tw::test {

// A chain of multiplexers along the wiring from the driver: at each step a free
// multiplexer input among the present output's destinations, chosen at random. Answers the
// last input attached, null when the driver reaches none.
inline PhInput* followWires(PhOutput* driver, int length, RandomGenerator& random) {
  PhInput* last = nullptr;
  for (int k = 0; k < length; ++k) {
    std::vector<PhInput*> free;
    for (PhInput* input : driver->destinations())
      if (!input->isDriven() && input->owner()->constCoord()->isMux()) free.push_back(input);
    if (free.empty()) break;
    last = free[static_cast<std::size_t>(random.next()) % free.size()];
    driver->release(1);   // the list is not kept
    last->attachDriver(driver);
    driver = last->owner()->outputAt(0);
  }
  return last;
}

}  // namespace tw::test
