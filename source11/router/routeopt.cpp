/*
 * Works out what the router may use on a layout: its route box, the wire levels allowed on each
 * axis and the rip-up limits read from the profile. A load measures the layout, fits a box to the
 * die's blocks, clamps it, and derives the default levels from the result. The route constraints
 * then run once and may replace both box and levels, coming back here for the box fitting. Flags
 * on the options tell later loads which values came from a constraint or from the user. A routing
 * reset refreshes the connection cache before it loads the options.
 */
#include "router/routeopt.h"

#include <algorithm>

#include "design/block.h"
#include "design/phlay.h"
#include "device/die.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "router/rtanal.h"

namespace tw {

namespace {

constexpr const char* kSection = "Place and Route";

// The level a span of cells a..b needs (a <= b); division truncates toward zero, so the
// IO ring at -1 shares the first block.
Level neededLevel(int a, int b) {
  // A span inside one length-4 block needs LEVEL1 only when it fills the block: 0..3 does, while
  // 0..2 stays at LEVEL0.
  if (a / 4 == b / 4) return b - a + 1 >= 4 ? Level::LEVEL1 : Level::LEVEL0;
  // Catches a five-cell span that crosses a 16-cell boundary, such as 14..18, which the tests
  // below would raise to LEVEL2.
  if (b - a == 4) return Level::LEVEL1;
  if (a / 16 == b / 16) return b - a + 1 >= 16 ? Level::LEVEL2 : Level::LEVEL1;
  // Neighbouring 16-cell blocks still manage with LEVEL2, as for 0..16; 3..40 runs from block 0 to
  // block 2 and needs LEVEL3.
  return b / 16 - a / 16 <= 1 ? Level::LEVEL2 : Level::LEVEL3;
}

void extend(Box& box, const Point& p) {
  if (box.empty) {
    box = Box(p.x, p.y, p.x, p.y);
    return;
  }
  box.unite(Box(p.x, p.y, p.x, p.y));
}

}  // namespace

RouteOptions::RouteOptions(Layout* layout) : layout_(layout) {}

void RouteOptions::load() {
  if (userSet_ && !routeBox_.empty) return;
  Box extent;
  if (layout_->routingExtent(extent)) {
    // computeDefaultLevels measures routeBox_, so the fit has to come first.
    fitRouteBox(this, extent);
    if (!levelsFromConstraint_ && !userSet_) computeDefaultLevels();
    // Constraints applied to a layout that has lost all its routes apply afresh.
    if (constraintsApplied_ && isLayoutUnrouted(layout_)) {
      constraintsApplied_ = false;
      // applyRouteBboxConstraint refuses a box while this flag is set, so it is cleared for the
      // fresh pass.
      boxFromConstraint_ = false;
    }
    if (!constraintsApplied_) {
      applyRouteConstraints(this);
      updateAllRouteOrders(layout_);
    }
    orderingChecked_ = true;
  } else {
    // Without a routing extent the placed contents decide. With neither, box and levels stay as
    // they were, but the switches below are still reset.
    Box contents;
    if (layout_->contentsExtent(contents, true)) {
      fitRouteBox(this, contents);
      if (!levelsFromConstraint_ && !userSet_) setLocalLevelsOnly();
    }
  }
  prerouteColinearPorts_ = false;
  useSingleRouteBox_ = false;
  prerouteColinears_ = true;
  readSettings();
}

void RouteOptions::readSettings() {
  maxRipCount_ = profileInt(kSection, "MaxRipCount", 5);
  ripUpPercent_ = profileInt(kSection, "RipUpPercent", 5);
  // Only a stored 1 turns this on; other numbers read as off.
  rerouteInvCont_ = profileInt(kSection, "RerouteInvCont", 1) == 1;
}

void RouteOptions::setConnectionBox(int x1, int y1, int x2, int y2, bool empty) {
  connectionBox_ = Box(x1, y1, x2, y2);
  connectionBox_.empty = empty;
}

void RouteOptions::extendConnectionBox(const Point& p, const Point& q) {
  extend(connectionBox_, p);
  extend(connectionBox_, q);
}

void RouteOptions::computeDefaultLevels() {
  Level x = neededLevel(routeBox_.x1, routeBox_.x2);
  Level y = neededLevel(routeBox_.y1, routeBox_.y2);
  Level usedX, usedY;
  layout_->usedRoutingLevels(usedX, usedY);
  // Raised to the levels already in use, so that a small box does not forbid wires the layout has.
  // A box with x from 0 to 16 needs LEVEL2, which allows levels 0 to 2 in x.
  x = std::max(x, usedX);
  y = std::max(y, usedY);
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
    allowsX_[l] = l <= x;
    allowsY_[l] = l <= y;
  }
  allowsMagic_ = allowsX_[Level::LEVEL1] && allowsY_[Level::LEVEL1];
  allowsClock_ = allowsY_[Level::LEVEL1];
}

void RouteOptions::setLocalLevelsOnly() {
  for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) allowsX_[l] = allowsY_[l] = l == 0;
  allowsMagic_ = false;
  allowsClock_ = false;
}

void RouteOptions::setMinLevels(Level x, Level y) {
  minLevelX_ = x;
  minLevelY_ = y;
  hasMinLevels_ = true;
}

void RouteOptions::markNeedsPreparation() {
  needsPreparation_ = true;
  orderingChecked_ = false;
}

void RouteOptions::setMaxRipCount(int n) {
  maxRipCount_ = n;
  // readSettings fetches the limit from the profile again during a load, so a value kept only in
  // the field would be lost there.
  setProfileInt(kSection, "MaxRipCount", n);
}

void RouteOptions::setRipUpPercent(int n) {
  ripUpPercent_ = n;
  setProfileInt(kSection, "RipUpPercent", n);
}

RouteOptions* createRouteOptions(Layout* layout) {
  auto* options = new RouteOptions(layout);
  // Adopted before loading: the layout's level queries read the options.
  layout->adoptRouteOptions(options);
  options->load();
  return options;
}

RouteOptions* routeOptionsOf(Layout* layout) {
  if (layout->routeOptions() == nullptr) return createRouteOptions(layout);
  return layout->routeOptions();
}

void resetRouting(Layout* layout) {
  if (isSinkCacheStale(layout)) rebuildNetSinks(layout);
  RouteOptions* options = routeOptionsOf(layout);
  // A load can switch colinear pre-routing back on, so the size test has to follow it.
  options->load();
  // Colinear pre-routing of a large layout costs more than it saves.
  if (routeSinkCount(layout) > 600) options->setPrerouteColinears(false);
}

// A wire ends at the last cell of its block going north or east and at the first going south or
// west: a LEVEL1 wire running EAST has a boundary at x = 7, since 7 % 4 is 3. LEVEL0 has one at
// every cell, and LEVEL3 has none.
bool isWireBoundary(const Point& p, Level level, Direction d) {
  const int l = level;
  switch (d) {
    case Direction::NORTH:
      return l == Level::LEVEL0 || (l == Level::LEVEL1 && p.y % 4 == 3) ||
             (l == Level::LEVEL2 && p.y % 16 == 15);
    case Direction::SOUTH:
      return l == Level::LEVEL0 || (l == Level::LEVEL1 && p.y % 4 == 0) ||
             (l == Level::LEVEL2 && p.y % 16 == 0);
    case Direction::EAST:
      return l == Level::LEVEL0 || (l == Level::LEVEL1 && p.x % 4 == 3) ||
             (l == Level::LEVEL2 && p.x % 16 == 15);
    case Direction::WEST:
      return l == Level::LEVEL0 || (l == Level::LEVEL1 && p.x % 4 == 0) ||
             (l == Level::LEVEL2 && p.x % 16 == 0);
    case Direction::N_CLOCK: return l == Level::LEVEL1 && p.y % 4 == 3;
    case Direction::S_CLEAR: return l == Level::LEVEL2 && p.y % 16 == 0;
    default: return false;
  }
}

void fitRouteBox(RouteOptions* options, Box b) {
  const int c = Die::cellsPerSide();
  Layout* layout = options->layout();
  if (layout->block()->isTop() && !options->boxFromConstraint()) {
    b = Box(-1, -1, c, c);
  } else {
    // The box in force is taken in before the edge rules, so they judge the combined bounds.
    if (!options->routeBoxDisabled()) b.unite(options->routeBox());
    // A box hugging the low IO ring takes in the first tile.
    if (b.x1 < 0 && b.x2 < 16) {
      // For example, -1..5 becomes 0..16.
      b.x1 = 0;
      b.x2 = 16;
    }
    if (b.y1 < 0 && b.y2 < 16) {
      b.y1 = 0;
      b.y2 = 16;
    }
    // One reaching the high IO ring takes the last tile instead; low edges move off the
    // boundaries of the length-4 blocks, in y down to the block's first row.
    if (b.x2 == c && c - 16 < b.x1) {
      // On a die of 64 cells, 50..64 becomes 48..63, and the next step moves the low edge on to
      // 47.
      b.x1 = c - 16;
      b.x2 = c - 1;
    }
    if (b.x1 != 0 && b.x1 % 4 == 0) b.x1 -= 1;
    if (b.y2 == c && c - 16 < b.y1) {
      b.y1 = c - 16;
      b.y2 = c - 1;
    }
    if (b.y1 != 0 && b.y1 % 4 == 0) b.y1 -= 1;
    // The row -1 is left out because -1 % 4 is -1, and the subtraction would move it up to 0. An
    // edge at 8 went to 7 above and ends at 4 here.
    if (b.y1 != -1 && b.y1 % 4 != 0) b.y1 -= b.y1 % 4;
  }
  clampRouteBox(options, Point(b.x1, b.y1), Point(b.x2, b.y2));
}

void clampRouteBox(RouteOptions* options, Point p, Point q) {
  const int c = Die::cellsPerSide();
  bool changed = false;
  auto clamp = [&](int& v) {
    int bounded = std::clamp(v, -1, c);
    changed = changed || bounded != v;
    v = bounded;
  };
  clamp(q.x);
  clamp(p.x);
  clamp(q.y);
  clamp(p.y);
  // However many coordinates were clamped, one warning is given, and the clamped box is still set.
  if (changed)
    reportMessage(Severity::Warning, MessageModule::Route, options->layout()->describe(),
                  kMsgRouteBoxReset);
  options->setRouteBox(Box(p, q));
}

}  // namespace tw
