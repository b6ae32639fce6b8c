#pragma once
// RouteOptions: the routing settings of one layout (the user route box and the box of the
// connection being routed, the wire levels allowed on each axis, magic and clock wires, the
// rip-up limits, the switches of the advanced dialog) and the state flags that the layout's
// edits and the route constraints set for the routing actions.
//
// Level flags are indexed by the Level code (Local 0 .. Chip Length 3). Settings live in
// the profile section "Place and Route": "MaxRipCount", "RipUpPercent", "RerouteInvCont".

#include "foundation/box.h"
#include "foundation/directn.h"

namespace tw {

class Layout;

class RouteOptions {
public:
  // The initial values: both boxes off, Local minimum levels, no level allowed, every flag
  // clear but rerouteInvCont. Use createRouteOptions to have them loaded too.
  explicit RouteOptions(Layout* layout);

  Layout* layout() const { return layout_; }

  // Recomputes the options from the layout: fits the route box to its routing extent (or
  // its placed contents), chooses the default wire levels, runs the route-constraint pass
  // once, then resets the advanced switches and reads the settings. Changes nothing while
  // the user's choices are in force (userSet with the route box on).
  void load();

  // ---- the user route box (off while its empty flag is set) ----
  const Box& routeBox() const { return routeBox_; }
  bool routeBoxDisabled() const { return routeBox_.empty; }
  // Bounds inclusive; false for every point while the box is off.
  bool routeBoxContains(const Point& p) const { return boxContains(routeBox_, p); }
  void setRouteBox(const Box& box) { routeBox_ = box; }

  // ---- the box of the connection being routed ----
  bool connectionBoxContains(const Point& p) const { return boxContains(connectionBox_, p); }
  void setConnectionBox(int x1, int y1, int x2, int y2, bool empty);
  void clearConnectionBox() { connectionBox_ = Box(); }
  const Box& connectionBox() const { return connectionBox_; }
  // Grows the box to contain p, then q; an empty box first becomes the single point p.
  void extendConnectionBox(const Point& p, const Point& q);

  // ---- wire levels ----
  bool allowsX(Level level) const { return allowsX_[level]; }
  bool allowsY(Level level) const { return allowsY_[level]; }
  void setAllowsX(Level level, bool on) { allowsX_[level] = on; }
  void setAllowsY(Level level, bool on) { allowsY_[level] = on; }
  bool allowsMagic() const { return allowsMagic_; }
  bool allowsClock() const { return allowsClock_; }
  void setAllowsMagic(bool on) { allowsMagic_ = on; }
  void setAllowsClock(bool on) { allowsClock_ = on; }
  // Levels from Local up to the span's need (or the levels already used, when higher) on
  // each axis of the route box; magic wires with Length 4 on both axes, clock wires with
  // Length 4 in y.
  void computeDefaultLevels();
  // Local wires only; no magic or clock wires.
  void setLocalLevelsOnly();
  // The lowest levels the layout's connections must use (an ALIGN route constraint).
  bool hasMinLevels() const { return hasMinLevels_; }
  Level minLevelX() const { return minLevelX_; }
  Level minLevelY() const { return minLevelY_; }
  void setMinLevels(Level x, Level y);
  bool levelsFromConstraint() const { return levelsFromConstraint_; }
  void setLevelsFromConstraint(bool on) { levelsFromConstraint_ = on; }

  // ---- state flags ----
  bool orderingChecked() const { return orderingChecked_; }
  void clearOrderingChecked() { orderingChecked_ = false; }
  bool needsPreparation() const { return needsPreparation_; }
  // Also marks the ordering unchecked.
  void markNeedsPreparation();
  void clearNeedsPreparation() { needsPreparation_ = false; }
  // The dialogs' OK sets it, their Defaults button clears it.
  bool userSet() const { return userSet_; }
  void markUserSet() { userSet_ = true; }
  void clearUserSet() { userSet_ = false; }
  // A layout-level RTDEFER: connections start deferred.
  bool deferConnections() const { return deferConnections_; }
  void setDeferConnections(bool on) { deferConnections_ = on; }
  // The route-constraint pass has run.
  bool constraintsApplied() const { return constraintsApplied_; }
  void setConstraintsApplied(bool on) { constraintsApplied_ = on; }
  // The route box came from a BBOX route constraint.
  bool boxFromConstraint() const { return boxFromConstraint_; }
  void setBoxFromConstraint(bool on) { boxFromConstraint_ = on; }

  // ---- limits and switches ----
  int maxRipCount() const { return maxRipCount_; }
  int ripUpPercent() const { return ripUpPercent_; }
  // Store the value and write it to the settings.
  void setMaxRipCount(int n);
  void setRipUpPercent(int n);
  bool prerouteColinears() const { return prerouteColinears_; }
  void setPrerouteColinears(bool on) { prerouteColinears_ = on; }
  bool prerouteColinearPorts() const { return prerouteColinearPorts_; }
  void setPrerouteColinearPorts(bool on) { prerouteColinearPorts_ = on; }
  bool useSingleRouteBox() const { return useSingleRouteBox_; }
  void setUseSingleRouteBox(bool on) { useSingleRouteBox_ = on; }
  // Not written back to the settings.
  bool rerouteInvCont() const { return rerouteInvCont_; }
  void setRerouteInvCont(bool on) { rerouteInvCont_ = on; }

private:
  void readSettings();

  // The maze search tests both boxes at every multiplexer it offers: kept inline.
  static bool boxContains(const Box& box, const Point& p) {
    return !box.empty && box.x1 <= p.x && p.x <= box.x2 && box.y1 <= p.y && p.y <= box.y2;
  }

  Box routeBox_;
  Box connectionBox_;
  Layout* layout_;
  int maxRipCount_ = 0;
  int ripUpPercent_ = 0;
  Level minLevelX_ = Level::LEVEL0;
  Level minLevelY_ = Level::LEVEL0;
  bool allowsX_[Level::LEVEL_END] = {};
  bool allowsY_[Level::LEVEL_END] = {};
  bool allowsMagic_ = false;
  bool allowsClock_ = false;
  bool levelsFromConstraint_ = false;
  bool hasMinLevels_ = false;
  bool orderingChecked_ = false;
  bool userSet_ = false;
  bool prerouteColinears_ = false;
  bool prerouteColinearPorts_ = false;
  bool useSingleRouteBox_ = false;
  bool deferConnections_ = false;
  bool constraintsApplied_ = false;
  bool boxFromConstraint_ = false;
  bool rerouteInvCont_ = true;
  bool needsPreparation_ = false;
};

// New options of the layout with the initial values, then loaded.
RouteOptions* createRouteOptions(Layout* layout);
// The layout's options, made and loaded on first use; the layout owns them.
RouteOptions* routeOptionsOf(Layout* layout);

// Brings the layout's routing state up to date before a routing action: rebuilds a stale
// connection cache, loads the options, and switches Preroute Colinears off above 600
// connections.
void resetRouting(Layout* layout);

// Whether a wire of the level running in the direction has a boundary at the cell.
bool isWireBoundary(const Point& p, Level level, Direction d);

// Sets the user route box from a box fitted to the die and to the level blocks: a top
// block's layout without a BBOX route constraint gets the whole chip and its ring of IO.
void fitRouteBox(RouteOptions* options, Box box);
// Sets the user route box spanned by p and q, each coordinate clamped to -1 .. the die's
// cells per side; a clamp is reported (WARNING 49474).
void clampRouteBox(RouteOptions* options, Point p, Point q);

}  // namespace tw
