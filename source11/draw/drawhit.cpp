/*
 * Finds what lies under a drawing point, by two routes that have to agree. The plain functions
 * walk sites, instance references or the layout's connections and stop at the first match.
 * PinHitIndex instead files pin points by cell, numbers them in walking order and returns the
 * lowest number in the window, so its answer equals the first match of the walk. Both routes take
 * their pin points from the same two functions and their window from inPickWindow, so a change
 * there reaches both. The index refreshes itself at the start of each query.
 */
#include "draw/drawhit.h"

#include <memory>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/dpoint.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "device/phwire.h"
#include "foundation/iterator.h"
#include "router/laysinks.h"

namespace tw {

// ---- pin points --------------------------------------------------------------------------

namespace {

// A pad draws no pins, and an I/O block only those of its routing rows.
bool drawsPin(const PhConn* owner, int index, int rows) {
  // The pad test comes first, so no index is accepted for a pad. For an I/O block, a negative
  // index or one at or past rows is refused; other owners accept whatever index they get.
  const PhCoord* coord = owner->constCoord();
  if (coord->isPad()) return false;
  return !coord->isIob() || (index >= 0 && index < rows);
}

}  // namespace

// On false, point is left as the caller had it. The two parts of the sum are the pin's place
// within its owner and the owner's place in the drawing.
bool outputPinDrawingPoint(const PhOutput* output, Point& point) {
  PhConn* owner = output != nullptr ? output->owner() : nullptr;
  if (owner == nullptr || !drawsPin(owner, owner->outputIndex(output), kIobOutputRows))
    return false;
  point = owner->outputPinPoint(const_cast<PhOutput*>(output)) + owner->constCoord()->drawPoint();
  return true;
}

bool inputPinDrawingPoint(const PhInput* input, Point& point) {
  PhConn* owner = input != nullptr ? input->owner() : nullptr;
  if (owner == nullptr || !drawsPin(owner, owner->inputIndex(input), kIobInputRows)) return false;
  point = owner->inputPinPoint(const_cast<PhInput*>(input)) + owner->constCoord()->drawPoint();
  return true;
}

// The bounds are inclusive, so the window is five units wide: for p.x = 10 it takes q.x from 8 to
// 12.
bool inPickWindow(const Point& p, const Point& q) {
  return q.x >= p.x - 2 && q.x <= p.x + 2 && q.y >= p.y - 2 && q.y <= p.y + 2;
}

// ---- sites -------------------------------------------------------------------------------

namespace {

// The first hit among the chip-wide sites: I/O blocks, pads, global lines.
PhObject* hitRingSite(HighTile* tile, const Point& p) {
  // The order of this list is the priority: where areas overlap, an I/O block wins over a pad and
  // a pad over a global line.
  for (auto make : {&HighTile::newIobIterator, &HighTile::newPadIterator,
                    &HighTile::newGlobalIterator}) {
    std::unique_ptr<Iterator> it = (tile->*make)();
    for (Thing* item = it->first(); item != nullptr; item = it->next()) {
      auto* site = static_cast<PhObject*>(item);
      if (site->hitTest(p)) return site;
    }
  }
  return nullptr;
}

// The site is reported even when nothing is mapped to it, so a false result can still come with a
// non-null site. Callers that only want the site must look at the pointer, not at the result.
bool answer(PhObject* hit, PhObject*& site) {
  site = hit;
  SObject* object = nullptr;
  return hit != nullptr && hit->mappedObject(object);
}

}  // namespace

// A function unit's hit area lies inside its own cell's square, so only the cell under p
// can hold the hit.
bool hitSiteAt(HighTile* tile, const Point& p, PhObject*& site) {
  // A ring site that is hit ends the search even if it has no mapped object; the cells are then
  // not looked at.
  if (PhObject* ring = hitRingSite(tile, p)) return answer(ring, site);
  LowTile* cell = tile->cellAt(drawingToCell(p));
  PhObject* fu = cell != nullptr ? cell->fu() : nullptr;
  return answer(fu != nullptr && fu->hitTest(p) ? fu : nullptr, site);
}

bool hitSiteAtByScan(HighTile* tile, const Point& p, PhObject*& site) {
  if (PhObject* ring = hitRingSite(tile, p)) return answer(ring, site);
  CellIterator cells = tile->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
    if (cell->fu() != nullptr && cell->fu()->hitTest(p)) return answer(cell->fu(), site);
  return answer(nullptr, site);
}

bool siteAt(Layout* layout, const Point& p, PhObject*& site) {
  return hitSiteAt(layout->topTile(), p, site);
}

// ---- instances ---------------------------------------------------------------------------

Box instanceCellBox(InstanceRef* reference) {
  // When there is no sub-layout or it has no extent, the box falls back to the single cell (0, 0),
  // so a reference at (3, 4) still covers cell (3, 4) and can be clicked.
  Box box;
  Layout* inner = reference->layout();
  if (inner == nullptr || !inner->contentsExtent(box, true)) box = Box(0, 0, 0, 0);
  const Point& at = reference->position();
  return Box(box.x1 + at.x, box.y1 + at.y, box.x2 + at.x, box.y2 + at.y);
}

bool instanceAt(Layout* layout, const Point& p, InstanceRef*& reference) {
  reference = nullptr;
  std::vector<InstanceRef*> under;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (!ref->isPlaced()) continue;
    Box cells = instanceCellBox(ref);
    Point low = cellToDrawing(cells.lowerLeft());
    // cellToDrawing gives one point per cell, so the upper corner is pushed out by 95 units to
    // take in the last column and row as well.
    Point high = cellToDrawing(cells.upperRight()) + Point(95, 95);
    if (boxHolds(Box(low.x, low.y, high.x, high.y), p)) under.push_back(ref);
  }
  // A site of the layout's own under the references is one more candidate.
  PhObject* site = nullptr;
  SObject* siteObject = nullptr;
  bool siteCandidate = siteAt(layout, p, site) && site->instanceRef() == nullptr &&
                       site->mappedObject(siteObject);
  // Counts the site as one more entry at the end of the stack. With a single candidate there is
  // nothing to cycle through: a lone reference is returned, a lone site gives false and a null
  // reference.
  std::size_t n = under.size() + (siteCandidate ? 1 : 0);
  if (n == 0) return false;
  if (n == 1) {
    reference = under.empty() ? nullptr : under.front();
    return reference != nullptr;
  }
  // The site is the last stop of the cycle, so when it is selected the next click goes back to the
  // first reference. Since n is at least 2 here, under cannot be empty.
  if (siteCandidate && layout->isSelected(siteObject)) {
    reference = under.front();
    return true;
  }
  // The loop leaves out the last reference, which has no successor. With A, B and C stacked and B
  // selected, C is returned; with only C selected the loop finds nothing and the code below wraps
  // round to A or yields to the site.
  for (std::size_t i = 0; i + 1 < under.size(); ++i) {
    if (under[i]->isSelected()) {
      reference = under[i + 1];
      return true;
    }
  }
  // None selected, or the last one is: back to the first, or on to the site.
  if (siteCandidate) return false;
  reference = under.front();
  return true;
}

// ---- connections -------------------------------------------------------------------------

bool netAt(Layout* layout, const Point& p, Net*& net) {
  net = nullptr;
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    Point pin;
    if (!outputPinDrawingPoint(sink->physicalSource(), pin)) continue;
    if (inPickWindow(p, pin) && sink->isTopLevelIn(layout)) {
      net = sink->net();
      return true;
    }
  }
  return false;
}

bool connectionAt(Layout* layout, const Point& p, RouteSink*& found) {
  found = nullptr;
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    RouteSinkIterator pins(sink);
    for (PhInput* input = pins.first(); input != nullptr; input = pins.next()) {
      Point pin;
      if (inputPinDrawingPoint(input, pin) && inPickWindow(p, pin)) {
        found = sink;
        return true;
      }
    }
  }
  return false;
}

// ---- the index ---------------------------------------------------------------------------

namespace {

// Packs x into the high 32 bits and y into the low 32, so different cells get different keys. The
// step through uint32_t keeps the sign of y out of the high half: (0, -1) becomes
// 0x00000000ffffffff.
int64_t cellKey(int x, int y) {
  return (static_cast<int64_t>(x) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(y));
}

}  // namespace

void PinHitIndex::refresh(Layout* layout) {
  // The cache is rebuilt first when stale, which counts as an edit.
  LayoutSinkIterator sinks(layout);
  RouteSink* first = sinks.first();
  if (built_ && layout_ == layout && editStamp_ == layoutEditStamp() &&
      wiring_ == wiringGeneration())
    return;
  // All three maps hold raw sink pointers from the layout's connections, so they are emptied and
  // refilled together, never patched.
  sources_.clear();
  sinks_.clear();
  lastOfNet_.clear();
  int order = 0;
  for (RouteSink* sink = first; sink != nullptr; sink = sinks.next(), ++order) {
    // Later connections overwrite earlier ones, which leaves the last connection of each net in
    // the map.
    lastOfNet_[sink->net()] = sink;
    Point pin;
    // Only the source pin is subject to the top-level test; sink pins below are filed for nested
    // connections too, as in the plain connectionAt. The order number advances for every sink,
    // filed or not.
    if (sink->isTopLevelIn(layout) && outputPinDrawingPoint(sink->physicalSource(), pin)) {
      Point cell = drawingToCell(pin);
      sources_[cellKey(cell.x, cell.y)].push_back(Pin{order, pin, sink});
    }
    RouteSinkIterator pins(sink);
    for (PhInput* input = pins.first(); input != nullptr; input = pins.next()) {
      if (!inputPinDrawingPoint(input, pin)) continue;
      Point cell = drawingToCell(pin);
      sinks_[cellKey(cell.x, cell.y)].push_back(Pin{order, pin, sink});
    }
  }
  layout_ = layout;
  editStamp_ = layoutEditStamp();
  wiring_ = wiringGeneration();
  built_ = true;
}

// Every pin in the window lies in a cell between the cells of the window's corners.
const PinHitIndex::Pin* PinHitIndex::firstInWindow(const Cells& cells, const Point& p) {
  // The window may straddle a cell border, so up to several cells are searched and the lowest
  // order wins, not the first cell visited. On equal order the earlier find stays. The returned
  // pointer refers into the map and holds only until the next rebuild.
  const Pin* best = nullptr;
  Point low = drawingToCell(p - Point(2, 2));
  Point high = drawingToCell(p + Point(2, 2));
  for (int x = low.x; x <= high.x; ++x) {
    for (int y = low.y; y <= high.y; ++y) {
      auto found = cells.find(cellKey(x, y));
      if (found == cells.end()) continue;
      for (const Pin& pin : found->second)
        if ((best == nullptr || pin.order < best->order) && inPickWindow(p, pin.point)) best = &pin;
    }
  }
  return best;
}

bool PinHitIndex::netAt(Layout* layout, const Point& p, Net*& net) {
  refresh(layout);
  const Pin* pin = firstInWindow(sources_, p);
  net = pin != nullptr ? pin->sink->net() : nullptr;
  return pin != nullptr;
}

bool PinHitIndex::connectionAt(Layout* layout, const Point& p, RouteSink*& sink) {
  refresh(layout);
  const Pin* pin = firstInWindow(sinks_, p);
  sink = pin != nullptr ? pin->sink : nullptr;
  return pin != nullptr;
}

RouteSink* PinHitIndex::lastSinkOfNet(Layout* layout, const Net* net) {
  refresh(layout);
  auto found = lastOfNet_.find(net);
  return found != lastOfNet_.end() ? found->second : nullptr;
}

}  // namespace tw
