#include "config/cfgroute.h"

#include "device/hightile.h"
#include "device/phconn.h"
#include "router/layapr.h"
#include "router/layclean.h"
#include "router/phsearch.h"

namespace tw {

namespace {

// The route is installed straight into the image's inputs: the image is rebuilt from the
// layout, so nothing of it goes to the layout's undo.
int routerFindPath(PhOutput* output, PhInput* input, int inversion, RouteOptions*) {
  return findPath(output->owner()->siteTile()->top(), output, input,
                  static_cast<uint8_t>(inversion), false);
}

ConfigRouting routerOperations() {
  ConfigRouting r;
  r.isLayoutRouted = isLayoutRouted;
  r.checkMagicRouting = checkMagicRouting;
  r.findPath = routerFindPath;
  return r;
}

ConfigRouting routing = routerOperations();

}  // namespace

void setConfigRouting(const ConfigRouting& r) { routing = r; }
void resetConfigRouting() { routing = routerOperations(); }

bool configLayoutRouted(Layout* layout) {
  return routing.isLayoutRouted != nullptr && routing.isLayoutRouted(layout);
}

bool configMagicRoutingPasses(Layout* layout) {
  return routing.checkMagicRouting == nullptr || routing.checkMagicRouting(layout);
}

int configFindPath(PhOutput* output, PhInput* input, int inversion, RouteOptions* options) {
  if (routing.findPath == nullptr) return 1;
  return routing.findPath(output, input, inversion, options);
}

}  // namespace tw
