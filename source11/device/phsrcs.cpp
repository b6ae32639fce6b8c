// The wiring that reaches the routing multiplexers of a cell at levels 0-2: for each one,
// the wires that pass its cell and may drive its input. The lists are the device's wiring
// pattern, named by arithmetic on the multiplexer's cell; every place that would lie off
// the die is replaced by the chip-edge multiplexer whose wire enters there, or by the
// constant lines.

#include "design/block.h"
#include "device/aobject.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phsrcs.h"
#include "device/routmxcd.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Indexed by a compass direction and by the position along the edge modulo 4: how many
// cells the magic multiplexer that feeds a wire lies behind the wire's cell.
constexpr int kMagicStepsA[4][4] = {{0, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}};
constexpr int kMagicStepsB[4][4] = {{1, 0, 2, 3}, {3, 2, 0, 1}, {3, 2, 0, 1}, {1, 0, 2, 3}};

}  // namespace

void appendSource(PtrList& list, AObject& tile, const PhCoord& coord, int output) {
  list.append(tile.objectCreate(coord)->outputAt(output));
}

int magicStepsA(Direction d, int position) { return kMagicStepsA[d.value()][position & 3]; }
int magicStepsB(Direction d, int position) { return kMagicStepsB[d.value()][position & 3]; }

Point scaledOffset(const Point& step, int k) { return Point(step.x * k, step.y * k); }

void appendLocalSource(PtrList& list, AObject& tile, const Point& p, Direction e) {
  int n = Die::cellsPerSide();
  bool atEdge = (e == Direction::NORTH && p.y == 0) || (e == Direction::SOUTH && p.y == n - 1) ||
                (e == Direction::EAST && p.x == 0) || (e == Direction::WEST && p.x == n - 1);
  if (atEdge) {
    appendSource(list, tile,
                 EdgeMuxCoord::fromDirection(Level::LEVEL0, e, positionAlongEdge(p, e)));
    return;
  }
  RouteMuxCoord behind(p + sourceOffset(e, Level::LEVEL0), Level::LEVEL0, e);
  if (behind.isAlignedForLevel(Level::LEVEL1))
    appendSource(list, tile, OutMuxCoord(behind.point(), e));
  else
    appendSource(list, tile, behind);
}

void appendWireOrEdgeSource(PtrList& list, AObject& tile, const Point& p, Level level,
                            Direction d, int position) {
  if (isOnDie(p))
    appendSource(list, tile, RouteMuxCoord(p, level, d));
  else
    appendSource(list, tile, EdgeMuxCoord::fromDirection(level, d, position));
}

void appendLevel2Start(PtrList& list, AObject& tile, Point p, const Point& stride, Direction d,
                       int position) {
  int l2 = Die::wireLength(Level::LEVEL2);
  for (; isOnDie(p); p += stride) {
    if (isOnBlockEdge(l2, p, d)) {
      appendSource(list, tile, RouteMuxCoord(p, Level::LEVEL2, d));
      return;
    }
  }
  appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL2, d, position));
}

// A tile tree without a layout stands for the chip itself.
bool isChipEdgeOfLayout(AObject& tile, Direction d) {
  LayoutBlock* block = tile.layoutBlock();
  if (block == nullptr || block->isTop()) return true;
  if (d == Direction::NORTH || d == Direction::SOUTH) return block->isAnchoredY();
  return block->isAnchoredX();
}

void appendGlobalSources(PtrList& list, AObject& tile, std::initializer_list<int> signals) {
  for (int signal : signals) appendSource(list, tile, GlobalCoord(GlobalSignal(signal)));
}

// ---- the tile wiring of PhMux ------------------------------------------------------------

void PhMux::routeSources(PtrList& list) {
  switch (level()) {
    case Level::LEVEL0: localSources(list); return;
    case Level::LEVEL1: length4Sources(list); return;
    case Level::LEVEL2: length16Sources(list); return;
  }
  TW_FATAL();
}

// The function unit of the cell and the neighbour wires that arrive at it, except the one
// that arrives from the side the multiplexer drives to.
void PhMux::localSources(PtrList& list) {
  AObject& tile = *siteTile();
  Point p = constCoord()->point();
  Direction skipped = direction().opposite();
  appendSource(list, tile, PfuCoord(p));
  for (int e = Direction::NORTH; e <= Direction::WEST; ++e)
    if (e != skipped) appendLocalSource(list, tile, p, Direction(e));
}

void PhMux::length4Sources(PtrList& list) {
  AObject& tile = *siteTile();
  Point p = constCoord()->point();
  Direction d = direction();
  int l1 = Die::wireLength(Level::LEVEL1);
  // The clock chain's previous link, or its entry at the chip edge below the first block.
  auto clockChain = [&] {
    if (p.y == l1 - 1)
      appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, p.x));
    else
      appendSource(list, tile, RouteMuxCoord(Point(p.x, p.y - l1), Level::LEVEL1, Direction::N_CLOCK));
  };

  if (d == Direction::N_CLOCK) {
    appendGlobalSources(list, tile,
                        {GlobalSignal::GLOBAL_CLK, GlobalSignal::GLOBAL_CLR, GlobalSignal::GLOBAL_G1,
                         GlobalSignal::GLOBAL_G2});
    appendSource(list, tile, EdgeMuxCoord(Level::LEVEL3, Side::BOTTOM, p.x));
    clockChain();
    appendSource(list, tile, OutMuxCoord(p, Direction::NORTH));
    return;
  }

  Direction o = d.opposite();
  int pos = positionAlongEdge(p, d);
  Point back1 = sourceOffset(d, Level::LEVEL1);
  Point back0 = sourceOffset(d, Level::LEVEL0);
  Point forward = p + stepVector(d, Level::LEVEL0);
  bool forwardOnDie = isOnDie(forward);

  if (d == Direction::NORTH) clockChain();
  appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL3, d, pos));
  appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL3, o, pos));
  appendSource(list, tile, NearMuxCoord(p, d));
  if (forwardOnDie) {
    appendSource(list, tile, NearMuxCoord(forward, o));
  } else {
    appendGlobalSources(list, tile, {GlobalSignal::GLOBAL_ZERO, GlobalSignal::GLOBAL_ONE});
  }
  Point q = p + back1;
  appendWireOrEdgeSource(list, tile, q, Level::LEVEL1, d, pos);
  appendLevel2Start(list, tile, q, back1, d, pos);
  if (forwardOnDie)
    appendLevel2Start(list, tile, forward + stepVector(d, Level::LEVEL1),
                      stepVector(d, Level::LEVEL1), o, pos);
  appendSource(list, tile, MagicMuxCoord(p + scaledOffset(back0, magicStepsA(o, pos))));
  appendSource(list, tile, MagicMuxCoord(p + scaledOffset(back0, magicStepsB(o, pos))));
  if (forwardOnDie)
    appendSource(list, tile,
                 MagicMuxCoord(forward + scaledOffset(stepVector(d, Level::LEVEL0),
                                                      magicStepsA(d, pos))));
}

void PhMux::length16Sources(PtrList& list) {
  AObject& tile = *siteTile();
  Point p = constCoord()->point();
  Direction d = direction();
  int n = Die::cellsPerSide();

  if (d == Direction::S_CLEAR) {
    int l2 = Die::wireLength(Level::LEVEL2);
    appendGlobalSources(list, tile,
                        {GlobalSignal::GLOBAL_CLK, GlobalSignal::GLOBAL_CLR, GlobalSignal::GLOBAL_G1,
                         GlobalSignal::GLOBAL_G2, GlobalSignal::GLOBAL_ZERO,
                         GlobalSignal::GLOBAL_ONE});
    appendSource(list, tile, EdgeMuxCoord(Level::LEVEL3, Side::TOP, p.x));
    if (p.y == n - l2)
      appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, p.x));
    else
      appendSource(list, tile, RouteMuxCoord(Point(p.x, p.y + l2), Level::LEVEL2, Direction::S_CLEAR));
    appendSource(list, tile, OutMuxCoord(p, Direction::SOUTH));
    return;
  }

  Direction o = d.opposite();
  int pos = positionAlongEdge(p, d);
  Point back1 = sourceOffset(d, Level::LEVEL1);
  Point forward = p + stepVector(d, Level::LEVEL0);
  bool forwardOnDie = isOnDie(forward);

  appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL3, d, pos));
  appendSource(list, tile, EdgeMuxCoord::fromDirection(Level::LEVEL3, o, pos));
  appendSource(list, tile, NearMuxCoord(p, d));
  if (forwardOnDie) {
    appendSource(list, tile, NearMuxCoord(forward, o));
  } else {
    appendGlobalSources(list, tile, {GlobalSignal::GLOBAL_ZERO, GlobalSignal::GLOBAL_ONE});
  }
  Point q = p + back1;
  appendWireOrEdgeSource(list, tile, q, Level::LEVEL1, d, pos);
  if (forwardOnDie)
    appendWireOrEdgeSource(list, tile, forward + stepVector(d, Level::LEVEL1), Level::LEVEL1, o,
                           pos);
  appendLevel2Start(list, tile, q, back1, d, pos);
  appendSource(list, tile,
               MagicMuxCoord(p + scaledOffset(sourceOffset(d, Level::LEVEL0), magicStepsA(o, pos))));
}

}  // namespace tw
