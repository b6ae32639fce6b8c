// A layout's device image: the whole top tile copied into a fresh tile, for timing and
// configuration output.

#include "design/phlay.h"
#include "device/hightile.h"
#include "device/laytrans.h"

namespace tw {

void Layout::buildTopTile() {
  if (!imageStale_) return;
  deviceImage_.reset();
  deviceImage_ = std::make_unique<HighTile>(this);
  TransferContext context(deviceImage_.get());
  topTile_->transfer(context);
  imageStale_ = false;
}

}  // namespace tw
