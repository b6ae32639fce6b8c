/*
 * Draws lines, rectangles, crosses, texts and arrowheads for the site at the cell origin. Local
 * shapes are scaled, shifted by that origin and passed on to moveTo and lineTo, which turn y over
 * and clamp as the last step before the canvas. A canvas has to be set before drawing, and the
 * cell origin before local shapes.
 */
#include "draw/drawprim.h"

#include <algorithm>

#include "foundation/util.h"

namespace tw {

namespace {

int held(int v) { return std::clamp(v, -DrawSpace::kDeviceLimit, DrawSpace::kDeviceLimit); }

}  // namespace

void DrawSpace::rebuildScaleTable() {
  // Has to run again after a change of num_ or den_, or scaled would mix old table entries with
  // the new ratio beyond 96. At 48 / 96, 3 units give 1 pixel.
  for (int i = 0; i <= kLocalUnits; ++i) scale_[i] = i * num_ / den_;
}

void DrawSpace::moveTo(const Point& w) { canvas_->moveTo(held(w.x), held(windowSize_.y - w.y)); }

void DrawSpace::lineTo(const Point& w) { canvas_->lineTo(held(w.x), held(windowSize_.y - w.y)); }

void DrawSpace::drawRectangle(const Box& w) {
  moveTo(Point(w.x1, w.y1));
  lineTo(Point(w.x1, w.y2));
  lineTo(Point(w.x2, w.y2));
  lineTo(Point(w.x2, w.y1));
  lineTo(Point(w.x1, w.y1));
}

void DrawSpace::drawTextLocal(const Point& p, std::string_view text) {
  Point w = localToWindow(p);
  canvas_->text(held(w.x), held(windowSize_.y - w.y), text);
}

void DrawSpace::drawTextAtOrigin(std::string_view text) {
  canvas_->text(held(cellOrigin_.x), held(windowSize_.y - cellOrigin_.y), text);
}

void DrawSpace::setXorMode(bool on) { canvas_->setXorMode(on); }

void DrawSpace::lineToDrawingLocal(const Point& drawing, const Point& p) {
  Point site = drawingToWindow(drawing);
  lineTo(Point(scaled(p.x) + site.x, scaled(p.y) + site.y));
}

void DrawSpace::drawLocalRect(const Box& b) {
  if (tooSmall(b)) return;
  drawRectangle(Box(scaled(b.x1) + cellOrigin_.x, scaled(b.y1) + cellOrigin_.y,
                    scaled(b.x2) + cellOrigin_.x, scaled(b.y2) + cellOrigin_.y));
}

void DrawSpace::drawLocalRectAt(const Point& p, const Box& b) {
  drawLocalRect(Box(b.x1 + p.x, b.y1 + p.y, b.x2 + p.x, b.y2 + p.y));
}

void DrawSpace::drawLocalCross(const Box& b) {
  if (tooSmall(b)) return;
  moveToLocal(Point(b.x1, b.y1));
  lineToLocal(Point(b.x2, b.y2));
  moveToLocal(Point(b.x1, b.y2));
  lineToLocal(Point(b.x2, b.y1));
}

void DrawSpace::drawLocalCrossAt(const Point& p, const Box& b) {
  drawLocalCross(Box(b.x1 + p.x, b.y1 + p.y, b.x2 + p.x, b.y2 + p.y));
}

void DrawSpace::drawArrowHead(const Point& p, Direction d) {
  // At 48 / 96 two units are 1 pixel, so no head is drawn. Either way the pen ends at p, and a
  // following line can start from there.
  if (scale_[2] < 2) {
    moveToLocal(p);
    return;
  }
  Point a, b;
  switch (d.value()) {
    case Direction::NORTH:
    case Direction::N_CLOCK: a = Point(-1, -2); b = Point(1, -2); break;
    case Direction::SOUTH:
    case Direction::S_CLEAR: a = Point(-1, 2); b = Point(1, 2); break;
    case Direction::EAST: a = Point(-2, 1); b = Point(-2, -1); break;
    case Direction::WEST: a = Point(2, 1); b = Point(2, -1); break;
    default: TW_FATAL();
  }
  moveToLocal(p);
  lineToLocal(p + a);
  lineToLocal(p + b);
  lineToLocal(p);
}

void DrawSpace::drawArrowTo(const Point& from, const Point& to) {
  if (scale_[2] < 2) {
    moveToLocal(to);
    return;
  }
  // A difference in x decides before y is looked at: from (0,0) to (3,9) the head points EAST.
  Direction d = to.x > from.x   ? Direction::EAST
                : to.x < from.x ? Direction::WEST
                : to.y <= from.y ? Direction::SOUTH
                                 : Direction::NORTH;
  drawArrowHead(to, d);
}

}  // namespace tw
