#pragma once
// The routing clean-up of a layout: removes dangling and wrongly driven routing, and
// completes an unroute action.
//
// Only the entries so far; the clean-up comes with the router.

namespace tw {

class Layout;
class PtrList;

void cleanUpLayoutRouting(Layout* layout);
// Removes every routed path that the per-connection unrouting left; false when some could
// not go.
bool forceUnrouteLayout(Layout* layout);
// The same for a list of RouteSink, keeping what connections outside the list use.
bool forceUnrouteSinkList(Layout* layout, PtrList& sinks);

}  // namespace tw
