#pragma once
// The physical source of a net: the output in a layout's device that drives it, found by
// following the net's source endpoint down through the instances that hold it, adding up
// their positions, and translating the source's site into the owning layout.
//
// Nothing is reported: an unplaced object or instance, a port, a coordinate moved off the
// device or a register-access line without its RSIGNAL register answer false.

#include "foundation/box.h"

namespace tw {

class Layout;
class Net;
class NetSource;
class PhOutput;

// The output of the endpoint in the owning layout's device. The endpoint belongs to
// `layout`, which lies at `offset` within the owning layout; both follow the walk down.
bool endpointPhysicalOutput(Layout* owner, const NetSource* endpoint, Layout* layout,
                            Point& offset, PhOutput*& output);
// The output that drives the net of the layout's own block.
bool netPhysicalSource(Layout* layout, const Net* net, PhOutput*& output);
// For a pin of a register-access line (or of its buffer), the cell in `layout` of the
// register named by the buffer's RSIGNAL constraint.
bool rsignalPosition(const Layout* layout, const NetSource* endpoint, Point& point);

}  // namespace tw
