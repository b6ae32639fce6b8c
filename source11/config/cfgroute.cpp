/*
 * Forwards routing queries through one shared table of function pointers, each tested for null
 * before its call.
 */
#include "config/cfgroute.h"

namespace tw {

namespace {
ConfigRouting routing;
}

// Replaces the whole table, so a member left null drops the operation installed before.
void setConfigRouting(const ConfigRouting& r) { routing = r; }
void resetConfigRouting() { routing = ConfigRouting(); }

bool configLayoutRouted(Layout* layout) {
  return routing.isLayoutRouted != nullptr && routing.isLayoutRouted(layout);
}

bool configMagicRoutingPasses(Layout* layout) {
  return routing.checkMagicRouting == nullptr || routing.checkMagicRouting(layout);
}

int configFindPath(PhOutput* output, PhInput* input, int inversion, RouteOptions* options) {
  // Nonzero because 0 would report an installed route.
  if (routing.findPath == nullptr) return 1;
  return routing.findPath(output, input, inversion, options);
}

}  // namespace tw
