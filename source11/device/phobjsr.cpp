// The sources of the sites: which multiplexer outputs may drive the inputs of a function
// unit and of an I/O block. Pads and global lines take nothing from the routing.

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "foundation/util.h"

namespace tw {

// The clock comes from the clock chain of the 4-row block below the cell (from the bottom
// edge in the lowest block), the clear from the clear chain of the 16-row block above (from
// the top edge in the highest); the data inputs from the cell's input multiplexers.
void PhFu::sources(PtrList& list, PhInput* input) {
  int index;
  if (!findInput(input, index)) return;
  AObject& tile = *siteTile();
  Point p = point();
  int n = Die::cellsPerSide();
  int l1 = Die::wireLength(Level::LEVEL1);
  int l2 = Die::wireLength(Level::LEVEL2);
  switch (index) {
    case X1:
    case X2:
    case X3: appendSource(list, tile, PfuMuxCoord(p, index)); return;
    case CLK:
      if (p.y < l1)
        appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, p.x));
      else
        appendSource(list, tile,
                     RouteMuxCoord(Point(p.x, p.y - p.y % l1 - 1), Level::LEVEL1, Direction::N_CLOCK));
      return;
    case CLR:
      if (p.y > n - l2 - 1)
        appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, p.x));
      else
        appendSource(list, tile,
                     RouteMuxCoord(Point(p.x, p.y - p.y % l2 + l2), Level::LEVEL2, Direction::S_CLEAR));
      return;
  }
  TW_FATAL();
}

// The edge cell's multiplexer that faces off the chip there and feeds the input.
void PhIob::sources(PtrList& list, PhInput* input) {
  int index;
  if (!findInput(input, index)) return;
  if (side() < Side::BOTTOM || side() > Side::RIGHT) TW_FATAL();
  CoordPtr feeder = iobFeederCoord(coord_, index);
  if (feeder == nullptr) TW_FATAL();
  appendSource(list, *siteTile(), *feeder);
}

void PhPad::sources(PtrList&, PhInput*) {}
void PhGlobal::sources(PtrList&, PhInput*) {}

}  // namespace tw
