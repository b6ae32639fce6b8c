#include "device/specpin.h"

namespace tw {

SpecialPin specialPinAt(Side, int) { return SpecialPin(); }

}  // namespace tw
