#pragma once
// Puts the program-wide device state back as a fresh program has it: no part list, no die,
// no package, no delay table and default configuration settings.

#include "config/confset.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "timing/dlyparam.h"

namespace tw::test {

inline void resetDeviceState() {
  resetPartList();
  resetDieState();
  resetPackagePinMap();
  delayParameters().reset();
  resetConfigSettings();
}

}  // namespace tw::test
