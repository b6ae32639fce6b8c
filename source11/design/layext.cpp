// Where a layout's contents lie on the chip and how long the wires are that its routing
// uses: the boxes for zooming, instance outlines and the router's search area, the highest
// routing level on each axis, whether the contents may move by an offset without breaking
// their long wires, and the chain of instances under a chip coordinate. None of them
// changes the layout. A cell's function unit that was never made maps nothing, so the
// extents look only at the function units that exist.

#include <algorithm>
#include <memory>

#include "design/instance.h"
#include "design/layserv.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phcoord.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "foundation/util.h"

namespace tw {

namespace {

void addPoint(Box& box, const Point& p) {
  if (box.empty) {
    box = Box(p.x, p.y, p.x, p.y);
    return;
  }
  box.x1 = std::min(box.x1, p.x);
  box.y1 = std::min(box.y1, p.y);
  box.x2 = std::max(box.x2, p.x);
  box.y2 = std::max(box.y2, p.y);
}

Point pointOf(const PhConn* resource) { return resource->constCoord()->gridPoint(); }

void raise(Level& level, Level to) {
  if (to > level) level = to;
}

// A routing multiplexer's level counts on the axis it runs along.
void countRouteMux(const PhCoord& coord, Level& x, Level& y) {
  Level l = coord.level();
  if (l <= Level::LEVEL0) return;
  switch (coord.direction()) {
    case Direction::EAST:
    case Direction::WEST: raise(x, l); break;
    case Direction::NORTH:
    case Direction::SOUTH:
    case Direction::N_CLOCK:
    case Direction::S_CLEAR: raise(y, l); break;
    default: break;
  }
}

}  // namespace

bool Layout::contentsExtent(Box& box, bool all) {
  auto wanted = [&](PhObject* site) {
    SObject* object = nullptr;
    return site != nullptr && site->mappedObject(object) && (all || isSelected(object));
  };
  std::unique_ptr<Iterator> iobs = topTile_->newIobIterator();
  for (Thing* item = iobs->first(); item != nullptr; item = iobs->next()) {
    auto* site = static_cast<PhObject*>(item);
    if (wanted(site)) addPoint(box, pointOf(site));
  }
  std::unique_ptr<Iterator> pads = topTile_->newPadIterator();
  for (Thing* item = pads->first(); item != nullptr; item = pads->next()) {
    auto* site = static_cast<PhObject*>(item);
    if (hasPadIob(*site) && wanted(site)) addPoint(box, pointOf(site));
  }
  CellIterator cells = topTile_->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
    if (wanted(cell->fu())) addPoint(box, cell->origin());
  return !box.empty;
}

bool Layout::usedCellExtent(Box& box) {
  CellIterator cells = topTile_->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    SObject* object = nullptr;
    if (cell->fu() != nullptr && cell->fu()->mappedObject(object)) addPoint(box, cell->origin());
  }
  return !box.empty;
}

bool Layout::routingExtent(Box& box) { return layoutServices().routingExtent(this, box); }

bool Layout::selectionExtent(Box& box, bool withRoutes) {
  contentsExtent(box, false);
  if (withRoutes) layoutServices().addSelectedRoutes(this, box);
  TypedListIterator<InstanceRef> refs = instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (!ref->isPlaced() || !ref->isSelected()) continue;
    Box inner;
    if (!ref->resolveLayout(this)->contentsExtent(inner, true)) inner = Box(0, 0, 0, 0);
    const Point& at = ref->position();
    box.unite(Box(inner.x1 + at.x, inner.y1 + at.y, inner.x2 + at.x, inner.y2 + at.y));
  }
  return !box.empty;
}

bool Layout::usedRoutingLevels(Level& x, Level& y) {
  bool any = false;
  x = y = Level::LEVEL0;
  Box contents;
  if (contentsExtent(contents, true)) {
    // Contents at an IOB or a pad need wires along the whole chip.
    any = true;
    const int n = Die::cellsPerSide();
    if (contents.x1 == -1 || contents.x2 == n) x = Level::LEVEL3;
    if (contents.y1 == -1 || contents.y2 == n) y = Level::LEVEL3;
  }
  std::unique_ptr<Iterator> edges = topTile_->muxIterator();
  for (Thing* item = edges->first(); item != nullptr; item = edges->next()) {
    auto* mux = static_cast<PhConn*>(item);
    if (mux->isUsed()) countRouteMux(*mux->constCoord(), x, y);
  }
  CellIterator cells = topTile_->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    std::unique_ptr<Iterator> muxes = cell->muxIterator();
    for (Thing* item = muxes->first(); item != nullptr; item = muxes->next()) {
      auto* mux = static_cast<PhConn*>(item);
      if (!mux->isUsed()) continue;
      const PhCoord& c = *mux->constCoord();
      if (c.isRouteMux()) {
        countRouteMux(c, x, y);
      } else if (c.isMagicMux()) {
        raise(x, Level::LEVEL1);
        raise(y, Level::LEVEL1);
      }
    }
  }
  Level minX, minY;
  if (layoutServices().minRoutingLevels(this, minX, minY)) {
    raise(x, minX);
    raise(y, minY);
    any = true;
  }
  return any;
}

int Layout::fitsLevelGrid(const Point& offset) {
  Level x, y;
  bool any = usedRoutingLevels(x, y);
  if (x == Level::LEVEL0 && y == Level::LEVEL0) return any ? 1 : 2;
  Box box = layoutServices().loadedRouteBox(this);
  // A move that is not a multiple of a wire length used must keep the contents within one
  // block of that length.
  auto straddles = [](Level level, int move, int extent) {
    for (int k = level; k >= Level::LEVEL1; --k) {
      int length = Die::wireLength(Level(k));
      if (move % length != 0 && (move + extent - 1) / length != move / length) return true;
    }
    return false;
  };
  if (straddles(x, offset.x, box.empty ? 0 : box.x2 - box.x1 + 1)) return 0;
  if (straddles(y, offset.y, box.empty ? 0 : box.y2 - box.y1 + 1)) return 0;
  return any ? 1 : 2;
}

bool Layout::instancePathAt(const PhCoord& coord, PtrList& path) {
  PhObject* site = topTileObject()->siteCreate(coord);
  SObject* object = nullptr;
  if (!site->mappedObject(object)) return false;
  InstanceRef* ref = site->instanceRef();
  if (ref == nullptr) return true;
  path.append(ref);
  CoordPtr inner = coord.relativeTo(ref->position());
  return ref->resolveLayout(this)->instancePathAt(*inner, path);
}

}  // namespace tw
