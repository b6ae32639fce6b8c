#pragma once
// The drawing primitives: window primitives in pixels with y upward (turned over against the
// window height and held to +-32767 before they reach the canvas), local primitives in the
// 0..96 units of the site being drawn (measured from the cell origin, scaled through the
// 97-entry scale table), and arrowheads. DrawSpace is the part of an editor's drawing manager
// that these read: the canvas, the window size, the scale and the two origins.

#include <string_view>

#include "foundation/box.h"
#include "foundation/directn.h"
#include "win11/draw/canvas.h"

namespace tw {

class DrawSpace {
public:
  static constexpr int kLocalUnits = 96;   // drawing units across one cell
  static constexpr int kDeviceLimit = 32767;

  // The device context of the drawing in progress; null between drawings.
  Canvas* canvas = nullptr;
  Point windowSize{0, 0};   // client width and height in pixels
  int num = 96;             // pixels per den drawing units, at least 1
  int den = 96;
  int scale[kLocalUnits + 1] = {};   // scale[i] = i * num / den
  Point origin;             // drawing point of the window's lower-left corner
  Point cellOrigin{0, 0};   // window position of the site being drawn

  DrawSpace() { rebuildScaleTable(); }

  void rebuildScaleTable();
  // Local units to pixels: the table for 0..96, the same ratio beyond (a pin mark around a
  // global line's point (0, 0) reaches -2).
  int scaled(int v) const {
    return v >= 0 && v <= kLocalUnits ? scale[v] : v * num / den;
  }
  // A drawing point as a window point, (d - origin) * num / den on each axis.
  Point drawingToWindow(const Point& d) const {
    return Point((d.x - origin.x) * num / den, (d.y - origin.y) * num / den);
  }
  // The window point at the manager's origin: origin + w * den / num + (1, 1).
  Point windowToDrawing(const Point& w) const {
    return Point(origin.x + w.x * den / num + 1, origin.y + w.y * den / num + 1);
  }
  void setCellOriginAt(const Point& drawing) { cellOrigin = drawingToWindow(drawing); }

  void selectColor(int role) { canvas->setPen(role); }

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
    return Point(scaled(p.x) + cellOrigin.x, scaled(p.y) + cellOrigin.y);
  }

private:
  bool tooSmall(const Box& b) const {
    return scaled(b.x2 - b.x1) < 2 && scaled(b.y2 - b.y1) < 2;
  }
};

// The local box of a pin mark, around the pin point.
inline constexpr Box kPinMark{-2, -2, 2, 2};

}  // namespace tw
