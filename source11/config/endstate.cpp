// The end state of the device's configuration state machine: a temporary route drives the
// pin of the state with the value that selects it, and the I/O block's byte that holds the
// route's last selection is kept as the end-state patch, which reaches the device only at
// the very end of the data (writeIdentificationArea).

#include <vector>

#include "config/adhgen.h"
#include "config/cfgroute.h"
#include "config/confset.h"
#include "config/layimage.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "device/hightile.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/routeopt.h"

namespace tw {

bool endStatePatchAddress(PhInput* input, bool& done, uint32_t& address) {
  if (input == nullptr || input->driver() == nullptr) return false;
  auto* iob = static_cast<PhIob*>(input->owner());
  int index = -1;
  if (!iob->findInput(input, index) || (index != 0 && index != 2)) return false;
  done = false;
  int byte = 0;
  switch (iob->side()) {
    case Side::BOTTOM:
    case Side::TOP:
    case Side::LEFT: byte = 0; break;
    case Side::RIGHT: byte = 1; break;
    default: TW_FATAL();
  }
  return iob->configAddress(byte, address);
}

namespace {

// What the cell attempt attached, so that a failed attempt leaves the image as it was.
struct CellAttempt {
  std::vector<PhInput*> attached;
  bool madeUnit = false;

  void undo(HighTile& image, const Point& cell) {
    for (PhInput* input : attached) input->detachDriver();
    if (madeUnit) image.deleteObjectAt(PfuCoord(cell));
  }
};

// Steps of the cell attempt; true when a path from a new function unit at the pin's cell
// was installed.
bool routeFromCell(HighTile& image, PhInput* target, int position, RouteOptions* options) {
  Point at(position, 0);
  if (functionUnitAt(image, at.x, at.y) != nullptr) return false;
  CellAttempt attempt;
  auto* fu = static_cast<PhFu*>(image.siteCreate(PfuCoord(at)));
  attempt.madeUnit = true;
  PhOutput* common = nullptr;
  std::vector<PhConn*> undriven;
  bool conflict = false;
  for (int k = 0; k < 3; ++k) {
    PhConn* mux = image.objectCreate(PfuMuxCoord(at, k));
    PhInput* x = fu->inputAt(k);
    x->attachDriver(mux->outputAt(0));
    attempt.attached.push_back(x);
    PhInput* in = nullptr;
    PhOutput* driver = mux->peekInput(in, 0) ? in->driver() : nullptr;
    if (driver == nullptr) {
      undriven.push_back(mux);
    } else if (common != nullptr && common != driver) {
      conflict = true;
    } else {
      common = driver;
    }
  }
  if (!conflict) {
    if (common == nullptr)
      common = image.objectCreate(RouteMuxCoord(Point(position, 1), Level::LEVEL0,
                                                Direction::SOUTH))
                   ->outputAt(0);
    for (PhConn* mux : undriven) {
      mux->inputAt(0)->attachDriver(common);
      attempt.attached.push_back(mux->inputAt(0));
    }
    fu->setY2Select(2);
    fu->setY3Select(0);
    fu->setRegisterOnOutput(false);
    if (configFindPath(fu->outputAt(0), target, 0, options) == 0) return true;
    // The canonical pair of (2, 0) is (0, 1): the same function with the output inverted.
    fu->toggleSelectors();
    if (configFindPath(fu->outputAt(0), target, 1, options) == 0) return true;
  }
  attempt.undo(image, at);
  return false;
}

PhOutput* globalOutputNear(HighTile& image, int signal, Side side, int position) {
  PhOutput* out = image.siteCreate(GlobalCoord(GlobalSignal(signal)))->outputAt(0);
  out->release(1);   // the list below replaces any computed one
  computeEdgeDestinationsNear(*out, side, position);
  return out;
}

}  // namespace

bool routeEndState(HighTile& image) {
  int state = endState();
  if (state == 0) return true;
  if (state != 1 && state != 2) TW_FATAL();
  SpecialPin pin(state == 1 ? SpecialPin::WAIT : SpecialPin::SERIAL_);
  Side side = pin.dieSide();
  int position = pin.diePosition();
  auto* iob = static_cast<PhIob*>(image.siteCreate(IobCoord(side, position)));
  PhInput* input = iob->inputAt(2);
  Layout* layout = image.layout();
  String context = layout != nullptr ? layout->describe() : String();
  if (input->driver() != nullptr) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, context,
                  kMsgCannotResetStateMachine, iob->coord()->text());
    return false;
  }
  RouteOptions* options = layout != nullptr ? routeOptionsOf(layout) : nullptr;
  bool found = routeFromCell(image, input, position, options);
  if (!found) {
    PhOutput* one = globalOutputNear(image, GlobalSignal::GLOBAL_ONE, side, position);
    found = configFindPath(one, input, 0, options) == 0;
    if (!found) {
      PhOutput* zero = globalOutputNear(image, GlobalSignal::GLOBAL_ZERO, side, position);
      found = configFindPath(zero, input, 1, options) == 0;
      if (!found) {
        reportMessage(Severity::Info, MessageModule::Bitweave, context, kMsgText,
                      String::format("Can't route up %s or %s to %s with correct inversion",
                                     one->describe().c_str(), zero->describe().c_str(),
                                     input->describe().c_str()));
        // The global lines' prepared destinations and the cell attempt's resources are
        // the image's no longer.
        if (layout != nullptr) layout->markImageStale();
        return false;
      }
    }
  }
  iob->computeConfig();
  bool done = true;
  uint32_t address = 0;
  if (!endStatePatchAddress(input, done, address)) TW_FATAL();
  setEndStatePatch(address, image.configByteAt(address, false));
  input->detachDriver();
  iob->computeConfig();
  if (layout != nullptr) layout->markImageStale();
  return true;
}

}  // namespace tw
