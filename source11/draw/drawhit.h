#pragma once
// The layout editor's hit tests: which site, instance, net source pin or connection sink pin
// lies under a point of the drawing (drawing units). The pick window of a point p is the
// box p - (2, 2) to p + (2, 2).
//
// The functions here are the plain scans. PinHitIndex answers netAt and connectionAt from
// pin points kept per cell, with the same first hit in cache order; a DrawManager keeps one.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/box.h"

namespace tw {

class HighTile;
class InstanceRef;
class Layout;
class Net;
class PhInput;
class PhObject;
class PhOutput;
class RouteSink;

// The drawing point of an output or input pin (its owner's drawing point plus the pin's
// local point); false for a pin without an owner, and for pins that are drawn nowhere (a
// pad's, an I/O block's pins beyond its routing rows).
bool outputPinDrawingPoint(const PhOutput* output, Point& point);
bool inputPinDrawingPoint(const PhInput* input, Point& point);
// Whether q lies in the pick window of p.
bool inPickWindow(const Point& p, const Point& q);

// The first site whose hit area holds p: the I/O blocks, the pads, the global lines, then
// the function unit of every existing cell row by row. site receives it (null when none);
// true only when a logical object is mapped there.
bool hitSiteAt(HighTile* tile, const Point& p, PhObject*& site);
// The same by looking at every cell; for the test that compares the two.
bool hitSiteAtByScan(HighTile* tile, const Point& p, PhObject*& site);
bool siteAt(Layout* layout, const Point& p, PhObject*& site);
// The cells an instance reference is drawn over: its sub-layout's placed contents (the cell
// (0, 0) when there are none) moved by its position.
Box instanceCellBox(InstanceRef* reference);
// The placed reference under p; repeated clicks on stacked references (and a site of the
// layout itself under them) cycle through them as their selection changes.
bool instanceAt(Layout* layout, const Point& p, InstanceRef*& reference);
// The net of the first connection in the layout's cache, at the top level of the layout,
// whose source pin lies in p's pick window.
bool netAt(Layout* layout, const Point& p, Net*& net);
// The first connection in the cache with a sink pin in p's pick window.
bool connectionAt(Layout* layout, const Point& p, RouteSink*& sink);

// The pin points of a layout's connections, per cell, each with its connection's place in
// the cache; rebuilt when placement, an instance's position or binding, the wiring or the
// layout's connection cache changed since.
class PinHitIndex {
public:
  bool netAt(Layout* layout, const Point& p, Net*& net);
  bool connectionAt(Layout* layout, const Point& p, RouteSink*& sink);
  RouteSink* lastSinkOfNet(Layout* layout, const Net* net);

private:
  struct Pin {
    int order;
    Point point;
    RouteSink* sink;
  };
  using Cells = std::unordered_map<int64_t, std::vector<Pin>>;

  void refresh(Layout* layout);
  static const Pin* firstInWindow(const Cells& cells, const Point& p);

  Cells sources_;   // top-level connections' source pins
  Cells sinks_;     // every connection's sink pins
  std::unordered_map<const Net*, RouteSink*> lastOfNet_;
  const Layout* layout_ = nullptr;
  uint64_t editStamp_ = 0;
  uint64_t wiring_ = 0;
  bool built_ = false;
};

}  // namespace tw
