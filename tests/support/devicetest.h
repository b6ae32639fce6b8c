#pragma once
// Support for the device tests: the fixture (every test starts with no part, die, package
// map or delay parameters through the one reset of EngineTest), settings of the test's own
// and the die files.

#include <fstream>
#include <string>
#include <vector>

#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "dielines.h"
#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw::test {

class DeviceTest : public EngineTest {};

}  // namespace tw::test
