// A layout's device image: the whole top tile copied into a fresh tile, with the inversions
// of its routing made up for at the sites, for timing and configuration output.

#include "config/layimage.h"

#include <utility>
#include <vector>

#include "config/cfgroute.h"
#include "config/confset.h"
#include "design/phlay.h"
#include "device/hightile.h"
#include "device/laytrans.h"
#include "device/lowtile.h"
#include "device/phfu.h"
#include "device/phinvert.h"
#include "device/phiob.h"
#include "foundation/msgids.h"
#include "timing/tanalyse.h"

namespace tw {

PhFu* functionUnitAt(HighTile& image, int x, int y) {
  LowTile* cell = image.cellAt(Point(x, y));
  if (cell == nullptr) return nullptr;
  return static_cast<PhFu*>(cell->fu());
}

// Column by column: the order in which the inversion passes meet the drivers decides which
// of two inputs that share a driver keeps its polarity.
void forEachFunctionUnit(HighTile& image, const std::function<void(PhFu&)>& visit) {
  int n = image.cellsPerSide();
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (PhFu* fu = functionUnitAt(image, x, y)) visit(*fu);
}

bool scanClockAndClearSources(HighTile& image) {
  DriverSet sources;
  forEachFunctionUnit(image, [&](PhFu& fu) { fu.adjustInputSelectors(sources); });
  bool iobsPass = true;
  int n = image.cellsPerSide();
  for (int side = Side::BOTTOM; side <= Side::RIGHT; ++side)
    for (int position = 0; position < n; ++position) {
      PhObject* site = image.siteAt(IobCoord(Side(side), position));
      if (site != nullptr && !static_cast<PhIob*>(site)->checkInversions(sources))
        iobsPass = false;
    }
  bool passes = checkClockClearInversion(image, sources);
  if (Layout* layout = image.layout()) {
    std::vector<String> inputs;
    for (PhInput* input : sources.uncompensated()) inputs.push_back(input->describe());
    layout->setUncompensatedInversions(std::move(inputs));
    // What could not be made up for leaves the image wrong for the next use.
    if (!passes || !iobsPass) layout->markImageStale();
  }
  return passes;
}

bool reportUncompensatedInversions(const Layout& layout, bool refused, MessageModule module,
                                   const String& context) {
  for (const String& input : layout.uncompensatedInversions())
    reportMessage(refused ? Severity::Error : Severity::Warning, module, context,
                  refused ? kMsgInversionNotCompensated : kMsgInversionLeftInImage,
                  refused ? layout.describe() : layout.name(), input);
  return !layout.uncompensatedInversions().empty();
}

void Layout::buildTopTile() {
  if (!imageStale_) return;
  // The timing sinks point into the image: a working set left from an analysis goes with
  // it, and the next analysis runs again.
  if (timingArray_ != nullptr) {
    clearTimingWorkingSet();
    timingAnalyser_->markStale();
  }
  deviceImage_.reset();
  uncompensated_.clear();
  bool compensate = !isInversionCompensationDisabled();
  if (compensate && !configMagicRoutingPasses(this)) return;
  deviceImage_ = std::make_unique<HighTile>(this);
  ++imageBuildCount_;
  TransferContext context(deviceImage_.get());
  topTile_->transfer(context);
  imageStale_ = false;
  if (compensate) scanClockAndClearSources(*deviceImage_);
  forEachFunctionUnit(*deviceImage_, [](PhFu& fu) {
    fu.applyConstraints();
    fu.tieInputMuxes();
  });
}

}  // namespace tw
