#pragma once
// What the configuration output needs of the router: whether a layout is completely routed,
// the check of the connections that enter function units through their magic inputs, and
// the search that installs a route with a required inversion. The router installs its
// operations here; until it does, a layout does not count as routed, the magic check
// passes (it only reports problems) and no path is found.

namespace tw {

class Layout;
class PhInput;
class PhOutput;
class RouteOptions;

struct ConfigRouting {
  bool (*isLayoutRouted)(Layout* layout) = nullptr;
  bool (*checkMagicRouting)(Layout* layout) = nullptr;
  // 0 when a route from the output to the input with the inversion parity was installed.
  int (*findPath)(PhOutput* output, PhInput* input, int inversion,
                  RouteOptions* options) = nullptr;
};

void setConfigRouting(const ConfigRouting& routing);
// Back to no router operations installed. Called by resetConfigSettings.
void resetConfigRouting();

bool configLayoutRouted(Layout* layout);
bool configMagicRoutingPasses(Layout* layout);
int configFindPath(PhOutput* output, PhInput* input, int inversion, RouteOptions* options);

}  // namespace tw
