#pragma once
// Support for the device tests: the fixture (every test starts with no part, die, package
// map or delay parameters through the one reset of EngineTest), settings of the test's own,
// the die files and configuration addresses packed from their fields.

#include <fstream>
#include <string>
#include <vector>

#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "dielines.h"
#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw::test {

class DeviceTest : public EngineTest {};

// The configuration address of the fields, packed for the current device size.
inline uint32_t packedAddress(uint32_t mode, uint32_t column, uint32_t offset, uint32_t row) {
  uint32_t a = 0;
  setAddressMode(a, mode);
  setAddressColumn(a, column);
  setAddressColumnOffset(a, offset);
  setAddressRow(a, row);
  return a;
}

}  // namespace tw::test
