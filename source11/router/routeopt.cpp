#include "router/routeopt.h"

#include "design/phlay.h"
#include "foundation/profile.h"

namespace tw {

RouteOptions::RouteOptions(Layout* layout) : layout_(layout) {}

void RouteOptions::load() {
  maxRipCount_ = profileInt("Place and Route", "MaxRipCount", 5);
  ripUpPercent_ = profileInt("Place and Route", "RipUpPercent", 5);
  rerouteInvCont_ = profileInt("Place and Route", "RerouteInvCont", 1) == 1;
}

void RouteOptions::setRouteBox(const Box& box) { routeBox_ = box; }

void RouteOptions::markNeedsPreparation() {
  needsPreparation_ = true;
  orderingChecked_ = false;
}

void RouteOptions::setMinLevels(Level x, Level y) {
  minLevelX_ = x;
  minLevelY_ = y;
  hasMinLevels_ = true;
}

RouteOptions* routeOptionsOf(Layout* layout) {
  if (layout->routeOptions() == nullptr) {
    auto* options = new RouteOptions(layout);
    layout->adoptRouteOptions(options);
    options->load();
  }
  return layout->routeOptions();
}

int layoutState(const Layout* layout) {
  if (layout->unplacedCount() > 0) return 1;
  if (layout->unplacedInsideCount() > 0) return 2;
  return 3;
}

bool isLayoutComplete(const Layout* layout) { return layoutState(layout) == 3; }

}  // namespace tw
