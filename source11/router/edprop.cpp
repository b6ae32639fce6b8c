// The manual edits of one connection on a layout's top tile.

#include "design/phlay.h"
#include "device/hightile.h"
#include "device/phconn.h"

namespace tw {

namespace {

void attach(HighTile& tile, PhInput* input, PhOutput* driver, bool record) {
  if (Layout* layout = tile.layout())
    layout->attachDriver(input, driver, record);
  else
    input->attachDriver(driver);
}

}  // namespace

bool HighTile::connectDriver(PhOutput* driver, PhInput* input, bool record) {
  attach(*this, input, driver, record);
  return true;
}

bool HighTile::disconnectDriver(PhOutput* driver, PhInput* input, bool record) {
  if (input->driver() != driver || input->hasTag()) return false;
  if (Layout* layout = this->layout())
    layout->detachDriver(input, driver, record);
  else
    input->detachDriver();
  return true;
}

}  // namespace tw
