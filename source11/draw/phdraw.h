#pragma once
// The layout drawing: the whole layout into a DrawManager's canvas, and the pieces an
// editor draws on their own (instance outlines, the connections' flight lines and routes).
// The draw operations of the tiles, sites and multiplexers are defined in phdraw.cpp.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

class DrawManager;
class HighTile;
class IobCoord;
class InstanceRef;
class Layout;
class Point;
class RouteSink;
class PhInput;
class PhOutput;

// What RouteSink::routeEnds answers for one connection.
struct ConnectionEnds {
  PhOutput* source = nullptr;
  PhInput* dest[3] = {nullptr, nullptr, nullptr};
  bool routed = false;
};

// The ends of a layout's connections from the last redraw, kept while the layout is neither
// placed nor wired anew (layoutEditStamp, wiringGeneration); a DrawManager holds one.
class ConnectionEndsCache {
public:
  // Starts a walk over the layout's connections in their order, forgetting everything when
  // the layout or its placement or wiring changed.
  void begin(const Layout* layout);
  // The ends of the next connection of the walk: the kept ones when the same connection had
  // this place, else walked now.
  const ConnectionEnds& endsOf(const RouteSink* sink);

private:
  struct Entry {
    const RouteSink* sink = nullptr;
    ConnectionEnds ends;
  };
  const Layout* layout_ = nullptr;
  uint64_t editStamp_ = 0;
  uint64_t wiring_ = 0;
  std::size_t next_ = 0;
  std::vector<Entry> entries_;
};

// The background, the sites, instance outlines, the route box, the connections (counting
// the unrouted ones into the layout) and the RESERVE areas. Nothing while drawing is off.
void drawLayout(Layout* layout, DrawManager& dm);
void drawInstanceOutline(InstanceRef* reference, DrawManager& dm);
// Empty sites and routing resources, by the flags Unused and All Routing Resources.
void drawChipBackground(DrawManager& dm);
// The existing cells in a visible row or column, row by row: what walking every cell draws.
void drawVisibleCells(HighTile* top, DrawManager& dm);
void drawCellResources(DrawManager& dm, const Point& cell);
// The picture of one I/O position with its pad; the cell origin is at the position.
void drawIobSite(DrawManager& dm, const IobCoord& coord);
void drawPadSite(DrawManager& dm, const IobCoord& coord);

// Whether a connection with these ends counts as routed in the layout's unrouted count: it
// is, or it has no source placed, is prerouted, or is a global net inside an instance.
bool countsAsRouted(const RouteSink* sink, const ConnectionEnds& ends);

// The flight line, pin marks and net name of one connection, and its route when selected;
// `routed` answers whether it counts as routed.
void drawConnection(RouteSink* sink, DrawManager& dm, bool& routed);
// The same with the connection's ends already known (ConnectionEndsCache).
void drawConnection(RouteSink* sink, DrawManager& dm, const ConnectionEnds& ends, bool& routed);
void drawNetFlightLines(RouteSink* sink, DrawManager& dm);
// Marks (selected) or unmarks every input along the connection's route and redraws each
// input's owner. A route that leaves the multiplexer chain or loops is reported (49501)
// once and the walk ends.
void drawNetRoute(RouteSink* sink, DrawManager& dm);

}  // namespace tw
