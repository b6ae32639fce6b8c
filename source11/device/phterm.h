#pragma once
// Net terminal positions: where the things a net reaches already lie in a layout, as one
// cell position and the bounding box of the net's placed items. The placer asks this when
// it decides where a block's I/O terminal should go. Connections into placed sub-layouts
// are followed recursively. Distances are measured inside the placer's region, of which
// only the width and the height in cells are read.

#include "foundation/box.h"

namespace tw {

class Layout;
class Net;
class NetSource;

class PlacementRegion {
public:
  PlacementRegion(int width, int height) : width_(width), height_(height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // The position: the placed end nearest a corner of the region, looked for from each side
  // in turn (bottom, top, left, right; the first strictly nearest wins), or, when all four
  // sides agree on the distance, the rounded centroid of the placed ends. Undefined when
  // nothing of the net is placed. Ports of the block, pads and global lines count for
  // nothing.
  void terminalBoxAndCentroid(Point& position, Layout* layout, const Net* net, Box& box) const;
  // One end of a net: a function unit's or an IOB's grid point; through a placed instance,
  // the instance's position plus the answer inside its layout.
  void endpointPosition(Point& position, Layout* layout, const NetSource* endpoint, Box& box) const;
  // The distances to the bottom, top, left and right edges; answers the Manhattan distance
  // to the nearest corner.
  int cornerDistance(const Point& position, int distances[4]) const;

private:
  int width_;
  int height_;
};

}  // namespace tw
