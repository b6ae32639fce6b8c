// The sources of every multiplexer kind: the outputs that may drive its one input, in the
// order the router's backward search takes them. The route and near multiplexers share
// the tile wiring of phsrcs; the other kinds name their few wires here.

#include "design/block.h"
#include "device/die.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phsrcs.h"
#include "device/routemux.h"
#include "foundation/util.h"

namespace tw {

// ---- the cell's routing multiplexers -----------------------------------------------------

// On the chip edge a route multiplexer's level is 1 or 2: the level-0 one there is always
// a near multiplexer.
void PhRouteMux::sources(PtrList& list, PhInput*) {
  if (!coord_.isOnChipEdge()) {
    routeSources(list);
    return;
  }
  switch (coord_.level()) {
    case Level::LEVEL1: length4Sources(list); return;
    case Level::LEVEL2: length16Sources(list); return;
  }
  TW_FATAL();
}

void PhNearMux::sources(PtrList& list, PhInput*) { localSources(list); }

// The length-4 wires that end at the cell from behind and, facing back, from ahead, the
// first length-16 wire start behind, and the magic wire. Beyond the chip edge the forward
// wire is missing and the constant lines stand for it.
void PhFarMux::sources(PtrList& list, PhInput*) {
  AObject& tile = *siteTile();
  Point p = coord_.point();
  Direction d = coord_.direction();
  Direction o = d.opposite();
  int pos = coord_.position();
  Point back1 = sourceOffset(d, Level::LEVEL1);
  Point q = p + back1;
  appendWireOrEdgeSource(list, tile, q, Level::LEVEL1, d, pos);
  Point forward = p + stepVector(d, Level::LEVEL0);
  if (isOnDie(forward)) {
    appendWireOrEdgeSource(list, tile, forward + stepVector(d, Level::LEVEL1), Level::LEVEL1, o,
                           pos);
  } else {
    appendGlobalSources(list, tile, {GlobalSignal::GLOBAL_ZERO, GlobalSignal::GLOBAL_ONE});
  }
  appendLevel2Start(list, tile, q, back1, d, pos);
  appendSource(list, tile,
               MagicMuxCoord(p + scaledOffset(sourceOffset(d, Level::LEVEL0), magicStepsA(o, pos))));
}

void PhOutMux::sources(PtrList& list, PhInput*) {
  AObject& tile = *siteTile();
  appendSource(list, tile, NearMuxCoord(coord_.point(), coord_.direction()));
  appendSource(list, tile, FarMuxCoord(coord_.point(), coord_.direction()));
}

void PhMagicMux::sources(PtrList& list, PhInput*) {
  AObject& tile = *siteTile();
  appendSource(list, tile, PfuMuxCoord(coord_.point(), 1));
  appendSource(list, tile, PfuMuxCoord(coord_.point(), 2));
}

// The neighbour wires arriving from all four sides, then per direction the length-4 wire
// that ends at the near boundary of the cell's 4-cell block.
void PhFuMux::sources(PtrList& list, PhInput*) {
  AObject& tile = *siteTile();
  Point p = coord_.point();
  int n = Die::cellsPerSide();
  for (int e = Direction::NORTH; e <= Direction::WEST; ++e)
    appendLocalSource(list, tile, p, Direction(e));
  int bx = p.x % 4, by = p.y % 4;
  auto wire = [&](bool fromEdge, Direction d, const Point& q) {
    if (fromEdge)
      appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL1, d, positionAlongEdge(p, d)));
    else
      appendSource(list, tile, RouteMuxCoord(q, Level::LEVEL1, d));
  };
  wire(p.y <= 3, Direction::NORTH, Point(p.x, p.y - by - 1));
  wire(p.y >= n - 4, Direction::SOUTH, Point(p.x, p.y - by + 4));
  wire(p.x <= 3, Direction::EAST, Point(p.x - bx - 1, p.y));
  wire(p.x >= n - 4, Direction::WEST, Point(p.x - bx + 4, p.y));
}

// ---- the chip-edge multiplexers ----------------------------------------------------------

// The wires that end at the edge cell come from levels other than the multiplexer's own;
// the I/O block of the position, the chip-length wires of both sides and the global lines
// complete the lists. The register-access lines are taken at the output of the position.
void PhEdgeMux::sources(PtrList& list, PhInput*) {
  AObject& tile = *siteTile();
  Side s = coord_.side();
  int pos = coord_.position();
  Direction d = coord_.direction();
  Direction in = d.compassDirection();
  Direction out = in.opposite();
  Side across(s.value() ^ 1);   // BOTTOM and TOP, LEFT and RIGHT exchanged
  Point c = coord_.edgeCell();
  auto inward = [&](Level level) { return c + sourceOffset(out, level); };
  Point m = c + scaledOffset(stepVector(in, Level::LEVEL0), magicStepsA(in, pos));
  auto iob = [&](int output) { appendSource(list, tile, IobCoord(s, pos), output); };
  auto chipLength = [&](Side side) {
    appendSource(list, tile, EdgeMuxCoord(Level::LEVEL3, side, pos));
  };
  auto sixGlobals = [&] {
    appendGlobalSources(list, tile,
                        {GlobalSignal::GLOBAL_ZERO, GlobalSignal::GLOBAL_ONE, GlobalSignal::GLOBAL_CLK,
                         GlobalSignal::GLOBAL_CLR, GlobalSignal::GLOBAL_G1, GlobalSignal::GLOBAL_G2});
  };
  bool northSouth = in == Direction::NORTH || in == Direction::SOUTH;

  switch (coord_.level()) {
    case Level::LEVEL0:
      iob(1);
      appendSource(list, tile, RouteMuxCoord(inward(Level::LEVEL1), Level::LEVEL1, out));
      return;
    case Level::LEVEL1:
      chipLength(s);
      iob(0);
      if (d == Direction::N_CLOCK) {
        appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL0, Direction::NORTH, pos));
        // The clock chain's links inside the die cannot select the constant lines: a layout
        // whose bottom edge may lie inside the die leaves them out.
        if (isChipEdgeOfLayout(tile, Direction::NORTH)) {
          sixGlobals();
        } else {
          appendGlobalSources(list, tile,
                              {GlobalSignal::GLOBAL_CLK, GlobalSignal::GLOBAL_CLR,
                               GlobalSignal::GLOBAL_G1, GlobalSignal::GLOBAL_G2});
        }
        return;
      }
      iob(2);
      iob(3);
      chipLength(across);
      appendSource(list, tile, NearMuxCoord(c, out));
      appendSource(list, tile, RouteMuxCoord(inward(Level::LEVEL2), Level::LEVEL2, out));
      appendSource(list, tile, MagicMuxCoord(m));
      return;
    case Level::LEVEL2:
      chipLength(s);
      iob(0);
      if (d == Direction::S_CLEAR) {
        appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL0, Direction::SOUTH, pos));
        sixGlobals();
        return;
      }
      iob(2);
      chipLength(across);
      appendSource(list, tile, NearMuxCoord(c, out));
      appendSource(list, tile, RouteMuxCoord(inward(Level::LEVEL1), Level::LEVEL1, out));
      appendSource(list, tile,
                   GlobalCoord(northSouth ? GlobalSignal::GLOBAL_REGWORD : GlobalSignal::GLOBAL_RDEN),
                   pos);
      if (isChipEdgeOfLayout(tile, in)) appendSource(list, tile, MagicMuxCoord(m));
      return;
    case Level::LEVEL3:
      iob(0);
      if (northSouth) {
        iob(3);
        appendSource(list, tile, GlobalCoord(GlobalSignal::GLOBAL_REGWORD), pos);
      } else {
        appendSource(list, tile, GlobalCoord(GlobalSignal::GLOBAL_REGDATA), pos);
        appendSource(list, tile, GlobalCoord(GlobalSignal::GLOBAL_WREN), pos);
      }
      appendGlobalSources(list, tile, {GlobalSignal::GLOBAL_ZERO, GlobalSignal::GLOBAL_ONE});
      appendSource(list, tile, NearMuxCoord(c, out));
      appendSource(list, tile, RouteMuxCoord(inward(Level::LEVEL1), Level::LEVEL1, out));
      appendSource(list, tile, RouteMuxCoord(inward(Level::LEVEL2), Level::LEVEL2, out));
      // The magic wire reaches the chip-length entry as it reaches the length-16 one.
      if (isChipEdgeOfLayout(tile, in)) appendSource(list, tile, MagicMuxCoord(m));
      return;
  }
  TW_FATAL();
}

}  // namespace tw
