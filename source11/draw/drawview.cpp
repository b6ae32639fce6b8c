// The drawing manager's view: zoom, scroll, the scroll boxes, the scale and the font, the
// visibility tests, and the cell primitives.

#include <algorithm>

#include "design/phlay.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "draw/drawmgr.h"
#include "draw/phdraw.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw {

namespace {

// The box of cells a layout's placed contents take, or the opening box when it has none.
Box contentsOrNothing(Layout* layout) {
  // The extent call can fail or give an empty box; either way a fresh Box goes back, so callers
  // need only one isEmpty test.
  Box box;
  if (layout == nullptr || !layout->contentsExtent(box, true) || box.isEmpty()) return Box();
  return box;
}

// Read from the profile at each use and held to 2..8, so a setting of 0 or 1 still changes the
// view and cannot make zoomIn divide by zero.
int zoomFactor() { return std::clamp(profileInt("View Options", "ZoomFactor", 2), 2, 8); }
bool zoomConstOrigin() { return profileInt("View Options", "ZoomConstOrigin", 0) != 0; }

// Both corners belong to the box, so x1 = 2 and x2 = 5 span 4 cells.
int spanOf(const Box& box, bool horizontal) {
  if (box.isEmpty()) return 0;
  return horizontal ? box.x2 - box.x1 + 1 : box.y2 - box.y1 + 1;
}

// Only a session can switch drawing off; with no session it counts as enabled.
bool drawingEnabled() {
  CommandSession* session = getEditSession();
  return session == nullptr || session->drawingEnabled();
}

}  // namespace

void DrawManager::initView() {
  loadUserColors();
  loadViewOptions(viewOptions_);
}

// With n cells to a side the columns run from -1 to n, so this is a count, n + 2, and not the
// number of the last column.
int DrawManager::maxColumns() const { return Die::cellsPerSide() + 2; }
int DrawManager::maxRows() const { return Die::cellsPerSide() + 2; }

// The table is rebuilt first because the font height is read from it, and the size is clamped
// because it serves as the index. A fixed size ignores the zoom; a scaled one stays at 1 or more
// however far the view zooms out.
void DrawManager::rebuildScale() {
  rebuildScaleTable();
  const int size = std::clamp(profileInt("Fonts", "FontSize", 8), 0, kLocalUnits - 1);
  fontHeight_ = profileInt("Fonts", "FixedSize", 0) == 1 ? size : std::max(scale_[size], 1);
  setFontSize(fontHeight_);
}

void DrawManager::setViewBox(const Box& cells) {
  Box box = cells;
  // A box that starts at the first cell is moved out to -1, so that the ring beside it is shown
  // too.
  if (box.x1 == 0) box.x1 = -1;
  if (box.y1 == 0) box.y1 = -1;
  origin_ = cellToDrawing(Point(box.x1, box.y1));
  const Point a = origin_;
  const Point b = cellToDrawing(Point(box.x2 + 1, box.y2 + 1));
  // With den_ at 96, a 960 by 960 window and a box of 1920 by 960 drawing units give sx = 48 and
  // sy = 96; the smaller is kept so that the whole box fits. A scale that rounds down to 0 becomes
  // 1.
  const int sx = windowSize_.x * den_ / std::max(b.x - a.x, 1);
  const int sy = windowSize_.y * den_ / std::max(b.y - a.y, 1);
  num_ = sx == 0 || sy == 0 ? 1 : std::min(sx, sy);
  den_ = 96;
  rebuildScale();
  // The window seldom has the shape of the box, so the visible box is measured from the window
  // under the new scale and can reach past the box asked for. viewBox_ keeps the asked box, from
  // which the next zoom is computed.
  const Point far = drawingToCell(scalePoint(windowSize_));
  visibleBox_ = Box(box.x1, box.y1, far.x, far.y);
  viewBox_ = box;
}

void DrawManager::updateScrollBoxes() {
  if (view_ == nullptr) return;
  // Maps the start cell to 0..1000. With 34 columns and 10 visible the limit is 24, so a start at
  // -1 gives 0 and a start at 11 gives 12 * 1000 / 24 = 500. A limit of 0 has to leave before the
  // division.
  auto position = [this](bool horizontal) {
    const int v = horizontal ? visibleBox_.x1 : visibleBox_.y1;
    const int limit = (horizontal ? maxColumns() : maxRows()) - spanOf(visibleBox_, horizontal);
    if (limit == 0 || visibleBox_.isEmpty()) return 0;
    return std::clamp((v + 1) * 1000 / limit, 0, 1000);
  };
  // The vertical position is turned round because row numbers grow upward.
  view_->setScrollPositions(position(true), 1000 - position(false));
}

void DrawManager::fitLayout(const Point& size) {
  windowSize_ = size;
  if (drawingEnabled() && layout_ != nullptr) prepareLayout(layout_);
  Box box = contentsOrNothing(layout_);
  if (box.isEmpty()) box = Box(-1, -1, 5, 5);
  setViewBox(box);
  updateScrollBoxes();
}

// The scale and the low corner stay; only the far corner follows the window. viewBox_ takes over
// the visible box, so the next zoom starts from what is seen. Nothing is redrawn here.
void DrawManager::resizeWindow(const Point& size) {
  windowSize_ = size;
  if (!visibleBox_.isEmpty()) {
    const Point far = drawingToCell(scalePoint(size));
    visibleBox_ = Box(visibleBox_.x1, visibleBox_.y1, far.x, far.y);
    viewBox_ = visibleBox_;
  }
  updateScrollBoxes();
}

void DrawManager::showBox(const Box& box) {
  setViewBox(box);
  updateScrollBoxes();
  redraw();
}

bool DrawManager::zoomIn() {
  const int f = zoomFactor();
  const int w = spanOf(viewBox_, true), h = spanOf(viewBox_, false);
  // For a span of 21 and factor 2, nw is 10 and dx below is 5, which leaves 11 cells about the
  // same centre. Spans stop at two cells; when both axes are there, or the view box is empty, the
  // zoom is refused.
  int nw = (w - 1) / f, nh = (h - 1) / f;
  if (nw < 2) nw = 1;
  if (nh < 2) nh = 1;
  if (nw == 1 && nh == 1) return false;
  const Box& v = viewBox_;
  Box box;
  if (!zoomConstOrigin() && v.x2 <= maxColumns() && v.y2 <= maxRows()) {
    const int dx = (w - nw - 1) / 2, dy = (h - nh - 1) / 2;
    box = Box(v.x1 + dx, v.y1 + dy, v.x2 - dx, v.y2 - dy);
  } else {
    box = Box(v.x1, v.y1, v.x1 + nw, v.y1 + nh);
  }
  showBox(box);
  return true;
}

bool DrawManager::zoomOut() {
  // Refused once the window shows more than the chip on all four sides.
  const Box& seen = visibleBox_;
  if (!seen.isEmpty() && seen.x2 > maxColumns() && seen.y2 > maxRows() && seen.x1 <= -1 &&
      seen.y1 <= -1)
    return false;
  const int f = zoomFactor();
  const int w = spanOf(viewBox_, true), h = spanOf(viewBox_, false);
  const int ew = (w - 1) * f, eh = (h - 1) * f;
  const Box& v = viewBox_;
  Box box;
  if (zoomConstOrigin()) {
    box = Box(v.x1, v.y1, v.x1 + ew, v.y1 + eh);
  } else {
    // For a span of 11 and factor 2, ew is 20 and gx is 10, halved to 5 cells on each side. A gx
    // of 1 is not halved, since it would become 0 and the view would not grow.
    int gx = ew - w + 1, gy = eh - h + 1;
    if (gx > 1) gx /= 2;
    if (gy > 1) gy /= 2;
    box = Box(v.x1 - gx, v.y1 - gy, v.x2 + gx, v.y2 + gy);
  }
  // Held to the chip and its rings, keeping the width where the box meets the far edge.
  if (box.x2 > maxColumns()) {
    box.x1 -= box.x2 - maxColumns();
    box.x2 = maxColumns();
  }
  // Clamped only after the shift above, which can push the near edge below -1.
  box.x1 = std::max(box.x1, -1);
  if (box.y2 > maxRows()) {
    box.y1 -= box.y2 - maxRows();
    box.y2 = maxRows();
  }
  box.y1 = std::max(box.y1, -1);
  // A single cell has a span of 1, which multiplies to no growth at all, so it is widened by hand.
  if (box.x1 == box.x2 && box.y1 == box.y2) {
    ++box.x2;
    ++box.y2;
  }
  showBox(box);
  return true;
}

bool DrawManager::zoomToSelected() {
  Box box;
  if (layout_ == nullptr || !layout_->selectionExtent(box, true) || box.isEmpty())
    return zoomToDesign();
  showBox(box);
  return true;
}

bool DrawManager::zoomToDesign() {
  Box box = contentsOrNothing(layout_);
  if (!box.isEmpty()) showBox(box);
  return true;
}

// Calls invalidateView where showBox calls redraw.
void DrawManager::zoomToBox(const Box& cells) {
  setViewBox(cells);
  updateScrollBoxes();
  invalidateView();
}

// Scroll commands: horizontal 0 thumb, 2/4 a column left/right, 6/8 a page, 10/12 the
// ends; vertical 0 thumb, 1/3 a row up/down, 5/7 a page, 9 top, 11 bottom.
void DrawManager::scroll(bool horizontal, int command, int position) {
  // An empty visible box has no start to move from.
  if (visibleBox_.isEmpty()) return;
  const int v = horizontal ? visibleBox_.x1 : visibleBox_.y1;
  const int s = spanOf(visibleBox_, horizontal);
  const int limit = (horizontal ? maxColumns() : maxRows()) - s;
  // A page is three quarters of the view, so 8 visible cells move by 6 and 2 stay in sight.
  const int page = 3 * s / 4;
  int t = v;
  if (command == 0) {
    // The reverse of updateScrollBoxes: with a limit of 24, position 500 gives 12 - 1 = 11.
    t = position == 0 ? -1 : position == 1000 ? limit : limit * position / 1000 - 1;
  } else if (horizontal) {
    switch (command) {
      case 2: t = v - 1; break;
      case 4: t = v + 1; break;
      case 6: t = v - page; break;
      case 8: t = v + page; break;
      case 10: t = -1; break;
      case 12: t = limit; break;
      default: TW_FATAL();
    }
  } else {
    switch (command) {
      case 1: t = v + 1; break;
      case 3: t = v - 1; break;
      case 5: t = v + page; break;
      case 7: t = v - page; break;
      case 9: t = limit; break;
      case 11: t = -1; break;
      default: TW_FATAL();
    }
  }
  // The limit falls below -1 when the view is larger than the chip; the max keeps the clamp's
  // bounds in order, and the view then stays at -1.
  t = std::clamp(t, -1, std::max(limit, -1));
  const int d = t - v;
  // Both boxes move by the same clamped step, so that a later zoom starts from the scrolled place.
  if (horizontal) {
    visibleBox_.x1 += d; visibleBox_.x2 += d;
    if (!viewBox_.isEmpty()) { viewBox_.x1 += d; viewBox_.x2 += d; }
  } else {
    visibleBox_.y1 += d; visibleBox_.y2 += d;
    if (!viewBox_.isEmpty()) { viewBox_.y1 += d; viewBox_.y2 += d; }
  }
  origin_ = cellToDrawing(visibleBox_.lowerLeft());
  updateScrollBoxes();
  if (d != 0) redraw();
}

void DrawManager::scrollHorizontal(int command, int position) { scroll(true, command, position); }
void DrawManager::scrollVertical(int command, int position) { scroll(false, command, position); }

void DrawManager::setCellOrigin(const PhCoord& coord) { setCellOriginAt(coord.drawPoint()); }

void DrawManager::lineToCoord(const PhCoord& coord, const Point& p) {
  lineToDrawingLocal(coord.drawPoint(), p);
}

bool DrawManager::isCellVisible(const Point& cell) const {
  const Box& v = visibleBox_;
  return !v.isEmpty() && cell.x >= v.x1 && cell.x <= v.x2 && cell.y >= v.y1 && cell.y <= v.y2;
}

// Wires run along rows and columns, so one can cross the window although its own cell lies
// outside.
bool DrawManager::isRowOrColumnVisible(const Point& cell) const {
  const Box& v = visibleBox_;
  return (cell.x >= v.x1 && cell.x <= v.x2) || (cell.y >= v.y1 && cell.y <= v.y2);
}

bool DrawManager::isBoxVisible(const Box& box) const {
  const Box& v = visibleBox_;
  return !box.isEmpty() && !v.isEmpty() && box.x1 <= v.x2 && box.x2 >= v.x1 && box.y1 <= v.y2 &&
         box.y2 >= v.y1;
}

// The canvas takes precedence; the view gets the colour only when there is no canvas.
void DrawManager::selectColor(int role) {
  if (canvas_ != nullptr) {
    canvas_->setPen(role);
  } else if (view_ != nullptr) {
    view_->selectColor(role);
  }
}

void DrawManager::setFontSize(int height) {
  if (canvas_ != nullptr) canvas_->setFontHeight(height);
  if (view_ != nullptr) view_->setFontHeight(height);
}

// The insets of 2 and 93 units keep the corners just inside the outer cells. The cells go in as
// cell numbers and the corners come out in window units.
void DrawManager::cellCorners(const Box& cells, Point& a, Point& b) const {
  a = drawingToWindow(cellToDrawing(Point(cells.x1, cells.y1)) + Point(2, 2));
  b = drawingToWindow(cellToDrawing(Point(cells.x2, cells.y2)) + Point(93, 93));
}

void DrawManager::drawCellFrame(const Box& cells) {
  if (canvas_ == nullptr) return;
  Point a, b;
  cellCorners(cells, a, b);
  drawRectangle(Box(a.x, a.y, b.x, b.y));
}

void DrawManager::drawCellCross(const Box& cells) {
  if (canvas_ == nullptr) return;
  Point a, b;
  cellCorners(cells, a, b);
  moveTo(a);
  lineTo(b);
  moveTo(Point(a.x, b.y));
  lineTo(Point(b.x, a.y));
}

// With a canvas the layout is drawn on it at once; without one the view is asked to do the
// drawing. The three draw methods below do nothing without a canvas.
void DrawManager::redraw() {
  if (canvas_ != nullptr) {
    drawLayout(layout_, *this);
  } else if (view_ != nullptr) {
    view_->drawLayoutNow();
  }
}

void DrawManager::drawInstance(InstanceRef* reference) {
  if (canvas_ != nullptr) drawInstanceOutline(reference, *this);
}

void DrawManager::drawFlightLines(RouteSink* sink) {
  if (canvas_ != nullptr) drawNetFlightLines(sink, *this);
}

void DrawManager::drawRoute(RouteSink* sink) {
  if (canvas_ != nullptr) drawNetRoute(sink, *this);
}

}  // namespace tw
