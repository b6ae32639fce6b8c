#include "router/rtanal.h"

#include "router/routeopt.h"

namespace tw {

void applyRouteConstraints(RouteOptions* options) { options->setConstraintsApplied(true); }

}  // namespace tw
