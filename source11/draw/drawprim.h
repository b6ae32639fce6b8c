#pragma once
// The drawing primitives: window primitives in pixels with y upward (turned over against the
// window height and held to +-32767 before they reach the canvas), local primitives in the
// 0..96 units of the site being drawn (measured from the cell origin, scaled through the
// 97-entry scale table), and arrowheads. DrawSpace is the part of an editor's drawing manager
// that these read: the canvas, the window size, the scale and the two origins.

#include <array>
#include <string_view>

#include "draw/canvas.h"
#include "foundation/box.h"
#include "foundation/directn.h"

namespace tw {

class DrawSpace {
public:
  static constexpr int kLocalUnits = 96;   // drawing units across one cell
  static constexpr int kDeviceLimit = 32767;

  DrawSpace() { rebuildScaleTable(); }

  // The device context of the drawing in progress; null between drawings.
  Canvas* canvas() const { return canvas_; }
  void setCanvas(Canvas* canvas) { canvas_ = canvas; }
  const Point& windowSize() const { return windowSize_; }
  const Point& cellOrigin() const { return cellOrigin_; }
  const std::array<int, kLocalUnits + 1>& scaleTable() const { return scale_; }

  void rebuildScaleTable();
  // Local units to pixels: the table for 0..96, the same ratio beyond (a pin mark around a
  // global line's point (0, 0) reaches -2).
  int scaled(int v) const {
    return v >= 0 && v <= kLocalUnits ? scale_[v] : v * num_ / den_;
  }
  // A drawing point as a window point, (d - origin) * num / den on each axis.
  Point drawingToWindow(const Point& d) const {
    return Point((d.x - origin_.x) * num_ / den_, (d.y - origin_.y) * num_ / den_);
  }
  void setCellOriginAt(const Point& drawing) { cellOrigin_ = drawingToWindow(drawing); }

  // Window primitives.
  void moveTo(const Point& w);
  void lineTo(const Point& w);
  void drawRectangle(const Box& w);
  void drawTextLocal(const Point& p, std::string_view text);
  void drawTextAtOrigin(std::string_view text);
  void setXorMode(bool on);

  // Local primitives.
  void moveToLocal(const Point& p) { moveTo(localToWindow(p)); }
  void lineToLocal(const Point& p) { lineTo(localToWindow(p)); }
  // Ends a line at local point p of the site whose drawing point is given, keeping the cell
  // origin.
  void lineToDrawingLocal(const Point& drawing, const Point& p);
  // Nothing while both sides scale below 2 pixels.
  void drawLocalRect(const Box& b);
  void drawLocalRectAt(const Point& p, const Box& b);
  void drawLocalCross(const Box& b);
  void drawLocalCrossAt(const Point& p, const Box& b);
  // The closed triangle with its tip at p; only a move while two units are under 2 pixels.
  // A direction other than the compass ones, N_CLOCK and S_CLEAR is a fatal report.
  void drawArrowHead(const Point& p, Direction d);
  // A head at `to` pointing away from `from` (SOUTH when they are one point).
  void drawArrowTo(const Point& from, const Point& to);

  Point localToWindow(const Point& p) const {
    return Point(scaled(p.x) + cellOrigin_.x, scaled(p.y) + cellOrigin_.y);
  }

protected:
  Canvas* canvas_ = nullptr;
  Point windowSize_{0, 0};   // client width and height in pixels
  int num_ = 96;             // pixels per den_ drawing units, at least 1
  int den_ = 96;
  std::array<int, kLocalUnits + 1> scale_{};   // scale_[i] = i * num_ / den_
  Point origin_;             // drawing point of the window's lower-left corner
  Point cellOrigin_{0, 0};   // window position of the site being drawn

private:
  bool tooSmall(const Box& b) const {
    return scaled(b.x2 - b.x1) < 2 && scaled(b.y2 - b.y1) < 2;
  }
};

}  // namespace tw
