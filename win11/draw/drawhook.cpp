// Interim bodies of the DrawManager's drawing operations that the layout drawing defines:
// until it does, the editor logic runs with them drawing nothing. The drawing files replace
// this file.

#include "win11/draw/drawmgr.h"

namespace tw {

void DrawManager::setXorMode(bool) {}
void DrawManager::drawCellFrame(const Box&) {}
void DrawManager::zoomToBox(const Box&) { invalidateView(); }
void DrawManager::redraw() {
  if (view_ != nullptr) view_->drawLayoutNow();
}
void DrawManager::drawInstance(InstanceRef*) {}
void DrawManager::drawFlightLines(RouteSink*) {}
void DrawManager::drawRoute(RouteSink*) {}

}  // namespace tw
