#pragma once
// Automatic place and route: a layout and every sub-layout below it taken to a placed and
// routed state, sub-layouts first; and whether a layout is routed.
//
// One run at a time: the outermost call keeps the run's layout and its unplaced total,
// which size the progress range, in one program-wide pair (reset by resetAprState).

namespace tw {

class Layout;

// Placed completely, prepared, and every connection checks as routed. The preparation and
// the check run under the wait cursor (the session's, through the progress interface).
bool isLayoutRouted(Layout* layout);
// 0 placed and routed as far as asked, 1 placed but not every connection routed (or routing
// not asked for), 2 failed. `routeAfterPlace` is the caller's Route After Place setting (the
// session's), read once for the whole run.
int placeAndRouteLayout(Layout* layout, bool routeAfterPlace);
// Ends any run.
void resetAprState();

}  // namespace tw
