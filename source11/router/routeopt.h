#pragma once
// RouteOptions: the routing settings of one layout (the route box, the wire levels allowed
// on each axis, magic and clock wires, the rip-up limits) and the state flags that the
// layout's edits set for the routing actions: whether the connection ordering is current
// and whether the layout must be prepared again.
//
// Only what the layouts need so far: the flags, the route box, the minimum levels and the
// settings read on load. Fitting the box to the layout, the default levels and the route
// constraints come with the router.

#include "foundation/box.h"
#include "foundation/directn.h"

namespace tw {

class Layout;

class RouteOptions {
public:
  explicit RouteOptions(Layout* layout);

  Layout* layout() const { return layout_; }

  // Recomputes the options from the layout and the settings [Place and Route]
  // "MaxRipCount", "RipUpPercent" and "RerouteInvCont"; a box the user set stays.
  void load();

  // The user route box; with its empty flag set it is switched off.
  Box routeBox() const { return routeBox_; }
  bool routeBoxDisabled() const { return routeBox_.empty; }
  // The user's choice of box (the dialogs); load keeps it.
  void setRouteBox(const Box& box);
  void markUserSet() { userSet_ = true; }
  void clearUserSet() { userSet_ = false; }

  bool orderingChecked() const { return orderingChecked_; }
  void clearOrderingChecked() { orderingChecked_ = false; }
  bool needsPreparation() const { return needsPreparation_; }
  // Also marks the ordering unchecked.
  void markNeedsPreparation();
  void clearNeedsPreparation() { needsPreparation_ = false; }

  // The lowest levels the layout's connections must use (an ALIGN route constraint).
  bool hasMinLevels() const { return hasMinLevels_; }
  Level minLevelX() const { return minLevelX_; }
  Level minLevelY() const { return minLevelY_; }
  void setMinLevels(Level x, Level y);

  int maxRipCount() const { return maxRipCount_; }
  int ripUpPercent() const { return ripUpPercent_; }
  bool rerouteInvCont() const { return rerouteInvCont_; }

private:
  Box routeBox_;
  Layout* layout_;
  int maxRipCount_ = 5;
  int ripUpPercent_ = 5;
  Level minLevelX_ = Level::LEVEL0;
  Level minLevelY_ = Level::LEVEL0;
  bool hasMinLevels_ = false;
  bool orderingChecked_ = false;
  bool userSet_ = false;
  bool rerouteInvCont_ = true;
  bool needsPreparation_ = false;
};

// The layout's options, made and loaded on first use; the layout owns them.
RouteOptions* routeOptionsOf(Layout* layout);

// 1 when the layout has unplaced items of its own, else 2 when the layouts of its
// instances have, else 3.
int layoutState(const Layout* layout);
// Nothing left unplaced here or inside: layoutState 3.
bool isLayoutComplete(const Layout* layout);

}  // namespace tw
