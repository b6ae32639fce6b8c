// The destination lists of the outputs: the device's wiring computed, not stored. Every
// resource class encodes where the wires that its outputs drive end, and which inputs of
// the cells, I/O blocks, pads and global lines they reach. A list is filled on first use
// and dropped in bulk; the resources it names are made on the way.
//
// The router walks these lists millions of times, so computing one allocates nothing but
// the list's one array (and the resources and inputs it makes): every coordinate here is a
// value on the stack, and the list is built on the stack before it is copied.

#include <algorithm>
#include <vector>

#include "device/die.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/phsrcs.h"
#include "device/routemux.h"
#include "foundation/util.h"

namespace tw {

void appendDestination(DestinationBuilder& list, AObject& tile, const PhCoord& coord, int input) {
  list.append(tile.objectCreate(coord)->inputAt(input));
}

namespace {

// The inputs of one list, reached through the site tile of the output's owner. A cell's
// multiplexers and function unit are asked of the cell as the tile would, but the cell is
// looked up once for each run of entries at the same point: most of a list lies in a few
// cells, and the walk through the tile tree is the dearest part of an entry.
class Reach {
public:
  Reach(AObject& tile, DestinationBuilder& list)
      : tile_(tile), tree_(tile.asNewTile()), list_(list) {}

  void add(const PhCoord& coord, int input = 0) {
    if (tree_ != nullptr) {
      if (coord.isTileMux()) {
        list_.append(cellOf(coord)->muxCreate(coord)->inputAt(input));
        return;
      }
      if (coord.isPfu()) {
        list_.append(cellOf(coord)->fuCreate()->inputAt(input));
        return;
      }
    }
    appendDestination(list_, tile_, coord, input);
  }

  // The multiplexer at the far end of a routing multiplexer's wire, of the same level: the
  // neighbour cell's one facing back, or the chip-edge one where the wire leaves the die.
  void addRouteEnd(const Point& p, Level level, Direction d) {
    Direction o = d.opposite();
    if (RouteMuxCoord(p, level, d).isOnChipEdge())
      add(EdgeMuxCoord::fromDirection(level, o, positionAlongEdge(p, d)));
    else
      add(RouteMuxCoord(p + stepVector(d, Level::LEVEL0), level, o));
  }

  void addFarEnd(const Point& p, Direction d) {
    if (RouteMuxCoord(p, Level::LEVEL1, d).isOnChipEdge())
      add(EdgeMuxCoord::fromDirection(Level::LEVEL0, d.opposite(), positionAlongEdge(p, d)));
    else
      add(FarMuxCoord(p + stepVector(d, Level::LEVEL0), d.opposite()));
  }

  void addFuInputs(const Point& p) {
    for (int i = 0; i < 3; ++i) add(PfuMuxCoord(p, i));
  }

  AObject& tile() { return tile_; }

private:
  LowTile* cellOf(const PhCoord& coord) {
    Point p = coord.point();
    if (cell_ == nullptr || p != cellPoint_) {
      cell_ = tree_->cellCreate(p);
      cellPoint_ = p;
    }
    return cell_;
  }

  AObject& tile_;
  NewTile* tree_;   // the tile as a tile of the tree; null for a stand-in
  LowTile* cell_ = nullptr;
  Point cellPoint_;
  DestinationBuilder& list_;
};

bool isChain(Direction d) { return d == Direction::N_CLOCK || d == Direction::S_CLEAR; }

// The side a direction faces: the side a wire running in d leaves the die by.
Side sideFaced(Direction d) {
  switch (d) {
    case Direction::NORTH: return Side::TOP;
    case Direction::SOUTH: return Side::BOTTOM;
    case Direction::EAST: return Side::RIGHT;
    case Direction::WEST: return Side::LEFT;
  }
  TW_FATAL();
}

// The direction out of the die from a side.
Direction outwardFrom(Side s) {
  switch (s) {
    case Side::BOTTOM: return Direction::SOUTH;
    case Side::TOP: return Direction::NORTH;
    case Side::LEFT: return Direction::WEST;
    case Side::RIGHT: return Direction::EAST;
  }
  TW_FATAL();
}

Point edgeCellOf(Side s, int q) {
  int n = Die::cellsPerSide();
  switch (s) {
    case Side::BOTTOM: return Point(q, 0);
    case Side::TOP: return Point(q, n - 1);
    case Side::LEFT: return Point(0, q);
    case Side::RIGHT: return Point(n - 1, q);
  }
  TW_FATAL();
}

}  // namespace

// ---- the wire rules ----------------------------------------------------------------------

void PhMux::wireDestinations(DestinationBuilder& list) {
  switch (level()) {
    case Level::LEVEL0: neighbourWireDestinations(list); return;
    case Level::LEVEL1: length4WireDestinations(list); return;
    case Level::LEVEL2: length16WireDestinations(list); return;
  }
  TW_FATAL();
}

// The cell the wire enters: its input multiplexers and its level-0 multiplexers, except
// the one facing back.
void PhMux::neighbourWireDestinations(DestinationBuilder& list) {
  Reach reach(*siteTile(), list);
  Direction d = direction();
  Point p = constCoord()->gridPoint() + stepVector(d, Level::LEVEL0);
  reach.addFuInputs(p);
  Direction skipped = d.opposite();
  for (int e = Direction::NORTH; e <= Direction::WEST; ++e)
    if (e != skipped) reach.add(RouteMuxCoord(p, Level::LEVEL0, Direction(e)));
}

// The four cells the wire passes, then at its end the far multiplexer with its other end
// and the level-1 multiplexer that continues the wire, raised where the block ends too.
// The clock chain feeds the clock inputs of its four cells and passes on north.
void PhMux::length4WireDestinations(DestinationBuilder& list) {
  Reach reach(*siteTile(), list);
  Direction d = direction();
  Point v = stepVector(d, Level::LEVEL0);
  Point p = constCoord()->gridPoint();
  if (d == Direction::N_CLOCK) {
    for (int k = 0; k < 4; ++k) {
      p += v;
      reach.add(PfuCoord(p), PhFu::CLK);
    }
    reach.add(RouteMuxCoord(p, Level::LEVEL1, Direction::NORTH));
    if (p.y != Die::cellsPerSide() - 1) reach.add(RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK));
    return;
  }
  for (int k = 0; k < 4; ++k) {
    p += v;
    reach.addFuInputs(p);
  }
  reach.add(FarMuxCoord(p, d));
  reach.addFarEnd(p, d);
  RouteMuxCoord r(p, Level::LEVEL1, d);
  reach.add(r);
  if (r.isAlignedForLevel(Level::LEVEL2)) {
    reach.add(RouteMuxCoord(p, Level::LEVEL2, d));
    reach.addRouteEnd(p, Level::LEVEL2, d);
    if (r.isAlignedForLevel(Level::LEVEL3)) reach.addRouteEnd(p, Level::LEVEL3, d);
  }
}

// The four length-4 blocks the wire passes, each with its level-1 multiplexer, far
// multiplexer and the level-1 multiplexer's other end; at its end the level-2 multiplexer
// that continues it, and at the chip edge the chip-length edge multiplexer. The clear chain
// feeds the clear inputs of its sixteen cells and passes on south.
void PhMux::length16WireDestinations(DestinationBuilder& list) {
  Reach reach(*siteTile(), list);
  Direction d = direction();
  Point p = constCoord()->gridPoint();
  if (d == Direction::S_CLEAR) {
    Point v = stepVector(d, Level::LEVEL0);
    for (int k = 0; k < 16; ++k) {
      p += v;
      reach.add(PfuCoord(p), PhFu::CLR);
    }
    if (p.y != 0) reach.add(RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR));
    return;
  }
  Point v = stepVector(d, Level::LEVEL1);
  for (int k = 0; k < 4; ++k) {
    p += v;
    reach.add(RouteMuxCoord(p, Level::LEVEL1, d));
    reach.add(FarMuxCoord(p, d));
    reach.addRouteEnd(p, Level::LEVEL1, d);
  }
  RouteMuxCoord r(p, Level::LEVEL2, d);
  reach.add(r);
  if (r.isAlignedForLevel(Level::LEVEL3)) reach.addRouteEnd(p, Level::LEVEL3, d);
}

// The chip-length wire of a chip-edge multiplexer: the entries of levels 1 and 2 on both
// ends of the edge cell, the chain entry of its side, then along the whole die every
// length-4 and length-16 block edge with the multiplexers on both sides of it (and the
// clock and clear chains that start there).
void PhMux::chipWireDestinations(DestinationBuilder& list) {
  Reach reach(*siteTile(), list);
  const PhCoord& c = *constCoord();
  Side s = c.side();
  int q = c.position();
  Direction d = c.direction();
  int n = Die::cellsPerSide();
  reach.add(EdgeMuxCoord(Level::LEVEL1, s, q));
  Point cell = edgeCellOf(s, q);
  Direction out = outwardFrom(s);
  reach.add(EdgeMuxCoord(Level::LEVEL2, s, q));
  reach.add(RouteMuxCoord(cell, Level::LEVEL1, out));
  reach.add(RouteMuxCoord(cell, Level::LEVEL2, out));
  if (s == Side::BOTTOM) reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q));
  if (s == Side::TOP) reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q));
  Point a = c.gridPoint();
  Point b = a;
  Point step4 = stepVector(d, Level::LEVEL1);
  Point step16 = stepVector(d, Level::LEVEL2);
  for (int tile = 0; tile < Die::size(); ++tile) {
    for (int k = 0; k < 4; ++k) {
      a += step4;
      reach.add(RouteMuxCoord(a, Level::LEVEL1, d));
      reach.addRouteEnd(a, Level::LEVEL1, d);
      if (d == Direction::NORTH && a.y != n - 1)
        reach.add(RouteMuxCoord(a, Level::LEVEL1, Direction::N_CLOCK));
    }
    b += step16;
    reach.add(RouteMuxCoord(b, Level::LEVEL2, d));
    reach.addRouteEnd(b, Level::LEVEL2, d);
    if (d == Direction::SOUTH && b.y != 0)
      reach.add(RouteMuxCoord(b, Level::LEVEL2, Direction::S_CLEAR));
  }
}

// ---- the multiplexer kinds ---------------------------------------------------------------

// Facing off the chip a routing multiplexer drives the input of the I/O block there that its
// level feeds (iobInputFedAtLevel): the length-4 one the enable, the length-16 one the
// second data input where the block has it. The chains end at the chip edge. A die is whole
// 16-cell tiles, so the neighbour-level multiplexer of an edge cell facing out is always a
// near multiplexer (the block's data comes through the output multiplexer): a routing
// multiplexer of level 0 or 3 there is a fatal report.
void PhRouteMux::destinations(DestinationBuilder& list, PhOutput*) {
  if (!coord_.isOnChipEdge()) {
    wireDestinations(list);
    return;
  }
  Direction d = coord_.direction();
  if (isChain(d)) return;
  const Level level = coord_.level();
  if (level != Level::LEVEL1 && level != Level::LEVEL2) TW_FATAL();
  Reach reach(*siteTile(), list);
  IobCoord iob(sideFaced(d), coord_.position());
  const int input = iobInputFedAtLevel(level);
  if (reach.tile().siteCreate(iob)->inputCount() > input) reach.add(iob, input);
}

void PhOutMux::destinations(DestinationBuilder& list, PhOutput*) {
  Reach reach(*siteTile(), list);
  Point p = coord_.point();
  Direction d = coord_.direction();
  if (coord_.isOnChipEdge()) {
    reach.add(IobCoord(sideFaced(d), coord_.position()), iobInputFedAtLevel(Level::LEVEL0));
    return;
  }
  neighbourWireDestinations(list);
  if (d == Direction::NORTH && coord_.isAlignedForLevel(Level::LEVEL1))
    reach.add(RouteMuxCoord(p, Level::LEVEL1, Direction::N_CLOCK));
  if (d == Direction::SOUTH && coord_.isAlignedForLevel(Level::LEVEL2))
    reach.add(RouteMuxCoord(p, Level::LEVEL2, Direction::S_CLEAR));
}

// The near multiplexer enters the wires that start at its block edge: the output
// multiplexer, and the level-1 (at block edges also level-2 and chip-length) multiplexers
// of both ends.
void PhNearMux::destinations(DestinationBuilder& list, PhOutput*) {
  Reach reach(*siteTile(), list);
  Point p = coord_.point();
  Direction d = coord_.direction();
  reach.add(OutMuxCoord(p, d));
  RouteMuxCoord r(p, Level::LEVEL1, d);
  reach.add(r);
  reach.addRouteEnd(p, Level::LEVEL1, d);
  if (r.isAlignedForLevel(Level::LEVEL2)) {
    reach.add(RouteMuxCoord(p, Level::LEVEL2, d));
    reach.addRouteEnd(p, Level::LEVEL2, d);
    if (r.isAlignedForLevel(Level::LEVEL3)) reach.addRouteEnd(p, Level::LEVEL3, d);
  }
}

void PhFarMux::destinations(DestinationBuilder& list, PhOutput*) {
  appendDestination(list, *siteTile(), OutMuxCoord(coord_.point(), coord_.direction()));
}

// The magic wire enters the length-4 multiplexers on the edges of its cell's 4 x 4 block:
// its source's far and level-1 multiplexers, its target and the far end of the source's
// wire; where the block edge is that of a 16-cell block the source's level-2 multiplexer,
// and where it is the chip edge the chip-edge multiplexers, when the layout may use them.
void PhMagicMux::destinations(DestinationBuilder& list, PhOutput*) {
  Reach reach(*siteTile(), list);
  Point source = coord_.sourceCell();
  Direction in = coord_.inputDirection();
  reach.add(FarMuxCoord(source, in));
  RouteMuxCoord c1(source, Level::LEVEL1, in);
  reach.add(c1);
  reach.add(RouteMuxCoord(coord_.targetCell(), Level::LEVEL1, coord_.outputDirection()));
  reach.addRouteEnd(source, Level::LEVEL1, in);
  if (!c1.isAlignedForLevel(Level::LEVEL2)) return;
  reach.add(RouteMuxCoord(source, Level::LEVEL2, in));
  if (!c1.isAlignedForLevel(Level::LEVEL3)) return;
  // On the chip edge the other end is the chip-edge multiplexer facing back.
  Direction back = in.opposite();
  if (!isChipEdgeOfLayout(reach.tile(), back)) return;
  int pos = positionAlongEdge(source, in);
  reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, back, pos));
  reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL3, back, pos));
}

// A chip-edge multiplexer drives the wire of its level into the die; the neighbour-level
// ones of the bottom and top sides also start the clock and the clear chain.
void PhEdgeMux::destinations(DestinationBuilder& list, PhOutput*) {
  if (coord_.level() == Level::LEVEL3) {
    chipWireDestinations(list);
    return;
  }
  wireDestinations(list);
  if (coord_.level() != Level::LEVEL0) return;
  int q = coord_.position();
  if (coord_.direction() == Direction::NORTH)
    appendDestination(list, *siteTile(),
                      EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q));
  else if (coord_.direction() == Direction::SOUTH)
    appendDestination(list, *siteTile(),
                      EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q));
}

// X1 feeds the function unit only; X2 and X3 also the cell's magic multiplexer.
void PhFuMux::destinations(DestinationBuilder& list, PhOutput*) {
  Reach reach(*siteTile(), list);
  Point p = coord_.point();
  int i = coord_.inputIndex();
  if (i < 0 || i > 2) TW_FATAL();
  reach.add(PfuCoord(p), i);
  if (i > 0) reach.add(MagicMuxCoord(p));
}

// ---- the sites ---------------------------------------------------------------------------

// A function unit drives the four level-0 multiplexers of its cell.
void PhFu::destinations(DestinationBuilder& list, PhOutput*) {
  Reach reach(*siteTile(), list);
  for (int d = Direction::NORTH; d <= Direction::WEST; ++d)
    reach.add(RouteMuxCoord(point(), Level::LEVEL0, Direction(d)));
}

void PhPad::destinations(DestinationBuilder& list, PhOutput*) {
  appendDestination(list, *siteTile(), IobCoord(coord_.side(), coord_.position()), PhIob::DFROMPAD);
}

// The chip-edge multiplexers of the position, the pad and, at a special pin, the global
// line it feeds.
void PhIob::destinations(DestinationBuilder& list, PhOutput* output) {
  int k;
  if (!findOutput(output, k)) return;
  Reach reach(*siteTile(), list);
  Side s = side();
  int q = position();
  auto chainEntry = [&] {
    if (s == Side::TOP) reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q));
    if (s == Side::BOTTOM) reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q));
  };
  switch (k) {
    case DELDATA:
      reach.add(EdgeMuxCoord(Level::LEVEL1, s, q));
      reach.add(EdgeMuxCoord(Level::LEVEL2, s, q));
      reach.add(EdgeMuxCoord(Level::LEVEL3, s, q));
      chainEntry();
      return;
    case DATA: reach.add(EdgeMuxCoord(Level::LEVEL0, s, q)); return;
    case DTOPADB:
      reach.add(EdgeMuxCoord(Level::LEVEL1, s, q));
      reach.add(EdgeMuxCoord(Level::LEVEL2, s, q));
      return;
    case ENTOPADB:
      reach.add(EdgeMuxCoord(Level::LEVEL1, s, q));
      if (s == Side::BOTTOM || s == Side::TOP) reach.add(EdgeMuxCoord(Level::LEVEL3, s, q));
      return;
    case DTOPAD: reach.add(PadCoord(s, q)); return;
    case GSIG: {
      GlobalSignal g = coord_.globalSignal();
      if (g == GlobalSignal::GLOBAL_G1 || g == GlobalSignal::GLOBAL_G2 ||
          g == GlobalSignal::GLOBAL_CLK || g == GlobalSignal::GLOBAL_CLR)
        reach.add(GlobalCoord(g));
      return;
    }
  }
  TW_FATAL();
}

// The constant lines enter every wire that leaves the chip edge, the clear chain's entries
// and links and, where the layout may use them, the clock chain's entries; the global nets
// the entries and links of both chains; the register-access lines the chip-edge
// multiplexers of their position.
void PhGlobal::destinations(DestinationBuilder& list, PhOutput* output) {
  AObject& tile = *siteTile();
  Reach reach(tile, list);
  int n = Die::cellsPerSide();
  int l1 = Die::wireLength(Level::LEVEL1);
  int l2 = Die::wireLength(Level::LEVEL2);
  auto clearLinks = [&] {
    for (int y = l2; y < n; y += l2)
      for (int x = 0; x < n; ++x) reach.add(RouteMuxCoord(Point(x, y), Level::LEVEL2, Direction::S_CLEAR));
  };
  GlobalSignal g = globalSignal();
  int k = outputIndex(output);
  switch (g) {
    case GlobalSignal::GLOBAL_ZERO:
    case GlobalSignal::GLOBAL_ONE:
      for (int s = Side::BOTTOM; s <= Side::RIGHT; ++s) {
        Direction o = outwardFrom(Side(s));
        for (int q = 0; q < n; ++q) {
          Point cell = edgeCellOf(Side(s), q);
          reach.add(FarMuxCoord(cell, o));
          reach.add(RouteMuxCoord(cell, Level::LEVEL1, o));
          reach.add(RouteMuxCoord(cell, Level::LEVEL2, o));
          reach.add(EdgeMuxCoord(Level::LEVEL3, Side(s), q));
        }
      }
      for (int q = 0; q < n; ++q)
        reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q));
      clearLinks();
      if (isChipEdgeOfLayout(tile, Direction::NORTH))
        for (int q = 0; q < n; ++q)
          reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q));
      return;
    case GlobalSignal::GLOBAL_G1:
    case GlobalSignal::GLOBAL_G2:
    case GlobalSignal::GLOBAL_CLK:
    case GlobalSignal::GLOBAL_CLR:
      for (int q = 0; q < n; ++q) {
        reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q));
        reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q));
      }
      clearLinks();
      for (int y = l1 - 1; y < n - l1; y += l1)
        for (int x = 0; x < n; ++x) reach.add(RouteMuxCoord(Point(x, y), Level::LEVEL1, Direction::N_CLOCK));
      return;
    case GlobalSignal::GLOBAL_RDEN:
      reach.add(EdgeMuxCoord(Level::LEVEL2, Side::LEFT, k));
      reach.add(EdgeMuxCoord(Level::LEVEL2, Side::RIGHT, k));
      return;
    case GlobalSignal::GLOBAL_WREN:
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::LEFT, k));
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::RIGHT, k));
      return;
    case GlobalSignal::GLOBAL_REGDATA:
      // Both sides' chip-length entries list the line among their sources and select it.
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::LEFT, k));
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::RIGHT, k));
      return;
    case GlobalSignal::GLOBAL_REGWORD:
      reach.add(EdgeMuxCoord(Level::LEVEL2, Side::TOP, k));
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::TOP, k));
      reach.add(EdgeMuxCoord(Level::LEVEL2, Side::BOTTOM, k));
      reach.add(EdgeMuxCoord(Level::LEVEL3, Side::BOTTOM, k));
      return;
  }
  TW_FATAL();
}

// ---- the constant lines near one I/O block -----------------------------------------------

void computeEdgeDestinationsNear(PhOutput& out, Side s, int q) {
  AObject& tile = *out.owner()->siteTile();
  DestinationBuilder list;
  Reach reach(tile, list);
  int n = Die::cellsPerSide();
  int lo = q == 0 ? 0 : q - 1;
  int hi = q + 1 < n ? q + 1 : q;
  Direction o = outwardFrom(s);
  for (int p = lo; p <= hi; ++p) {
    Point cell = edgeCellOf(s, p);
    reach.add(FarMuxCoord(cell, o));
    reach.add(RouteMuxCoord(cell, Level::LEVEL1, o));
    reach.add(RouteMuxCoord(cell, Level::LEVEL2, o));
    reach.add(EdgeMuxCoord(Level::LEVEL3, s, p));
  }
  for (int p = lo; p <= hi; ++p)
    reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, p));
  for (int y = 16; y < n; y += 16)
    for (int x = lo; x <= hi; ++x)
      reach.add(RouteMuxCoord(Point(x, y), Level::LEVEL2, Direction::S_CLEAR));
  if (isChipEdgeOfLayout(tile, Direction::NORTH))
    for (int p = lo; p <= hi; ++p)
      reach.add(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, p));
  out.dropDestinations();
  out.storeDestinations(list);
}

// ---- PhOutput ----------------------------------------------------------------------------

// The stack part is copied once; after that the heap part grows in place (resizing keeps
// what it holds).
void DestinationBuilder::grow() {
  if (items_ == onStack_) heap_.assign(onStack_, onStack_ + count_);
  capacity_ *= 2;
  heap_.resize(static_cast<std::size_t>(capacity_));
  items_ = heap_.data();
}

namespace {

// Lists up to this long (every wire inside the die) come from the object pool, whose blocks
// keep the lists computed one after the other side by side; the few longer ones, which
// would each make a free list of their own size there, from the heap.
constexpr int kPooledEntries = 64;

PhInput** allocEntries(int n) {
  if (n <= kPooledEntries) return static_cast<PhInput**>(allocObject(sizeof(PhInput*) * n));
  return new PhInput*[static_cast<std::size_t>(n)];
}

void freeEntries(PhInput** entries, int n) {
  if (n <= kPooledEntries)
    freeObject(entries, sizeof(PhInput*) * n);
  else
    delete[] entries;
}

}  // namespace

// An empty list is not counted: nothing drops it again.
void PhOutput::computeDestinations() {
  if (destinationCount_ != 0) return;
  DestinationBuilder list;
  owner_->destinations(list, this);
  storeDestinations(list);
}

void PhOutput::storeDestinations(const DestinationBuilder& list) {
  int n = list.count();
  if (n == 0) return;
  entries_ = allocEntries(n);
  std::copy(list.items().begin(), list.items().end(), entries_);
  destinationCount_ = n;
  if (HighTile* top = owner_->siteTile()->top()) top->countDestinationList();
}

void PhOutput::dropDestinations() {
  if (destinationCount_ == 0) return;
  freeDestinations();
  if (HighTile* top = owner_->siteTile()->top()) top->uncountDestinationList();
}

void PhOutput::freeDestinations() {
  if (entries_ != nullptr) freeEntries(entries_, destinationCount_);
  entries_ = nullptr;
  destinationCount_ = 0;
}

namespace {

// Depth first through the multiplexers that the output drives; a chain that closes on
// itself ends the walk on that branch.
bool firstRealSinkFrom(PhOutput* out, PhConn*& owner, int& inputIndex,
                       std::vector<PhOutput*>& visited) {
  for (PhOutput* seen : visited)
    if (seen == out) return false;
  visited.push_back(out);
  for (PhInput* input : out->destinations()) {
    if (input->driver() != out) continue;
    PhConn* sink = input->owner();
    if (!sink->isOnMux()) {
      owner = sink;
      inputIndex = sink->inputIndex(input);
      return true;
    }
    PhOutput* through = nullptr;
    if (sink->throughOutputCreate(input, through) && through != nullptr &&
        firstRealSinkFrom(through, owner, inputIndex, visited))
      return true;
  }
  return false;
}

}  // namespace

bool PhOutput::firstRealSink(PhConn*& owner, int& inputIndex) {
  std::vector<PhOutput*> visited;
  return firstRealSinkFrom(this, owner, inputIndex, visited);
}

}  // namespace tw
