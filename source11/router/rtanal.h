#pragma once
// The route constraints of a layout (RTMAX, ALIGN, RTDEFER, RTTOP, ROUTE, BBOX) turned into
// route options and fixed routes.
//
// Only the entry of the pass so far: it marks the options as having had their constraints
// applied; the handlers of the kinds come later.

namespace tw {

class RouteOptions;

// Runs the pass over the layout's route constraints; sets constraintsApplied.
void applyRouteConstraints(RouteOptions* options);

}  // namespace tw
