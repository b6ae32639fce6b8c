// The placement grid of the model: the fit test, putting and taking items, reserving cells,
// packing in a scan order, the used size of a packing and the cost of a block size, and
// changing the block size.

#include <algorithm>
#include <climits>

#include "design/contype.h"
#include "foundation/util.h"
#include "placer/pmodel.h"
#include "placer/pioslots.h"

namespace tw {

// ---- fit test ------------------------------------------------------------------------------

namespace {

// The net of one kind (clock or clear) of an item at a relative cell.
using NetAt = PlacementNet* (Placeable::*)(int, int) const;
using Uses = bool (Placeable::*)() const;

// The column segments of `rows` rows that the item's footprint at p touches must each carry
// one net of the kind: the first other occupant with a net there names it. `kept`, when
// given, holds each cell's occupant net of the kind (the same answer as asking them).
bool columnsAgree(const PlacementModel& model, const Placeable* item, const Point& p, int rows,
                  Uses uses, NetAt netAt, PlacementNet* const* kept) {
  if (!(item->*uses)()) return true;
  Point far = item->farCornerAt(p);
  // Widens the footprint's rows to whole segments and cuts them off at the top of the block. With
  // 4 rows, p.y 5 and far.y 9, first is 4 and last is 11, or 9 in a block of height 10. Rows
  // outside the footprint count too, since their occupants share the segment.
  int first = p.y - p.y % rows;
  int last = std::min(far.y + (rows - 1 - far.y % rows), model.height - 1);
  for (int cx = p.x; cx <= far.x; ++cx) {
    for (int start = first; start <= last; start += rows) {
      int end = std::min(start + rows - 1, last);
      PlacementNet* segmentNet = nullptr;
      if (kept != nullptr) {
        // The kept nets lie column by column with the die height as stride, like cells, so an
        // index stays the same when the block size changes.
        const int column = cx * model.dieHeight;
        for (int cy = start; cy <= end; ++cy) {
          PlacementNet* net = kept[column + cy];
          // The item's own cells are passed over, so an item still standing in the grid does not
          // object to its own move.
          if (net != nullptr && model.cells[column + cy] != item) {
            segmentNet = net;
            break;
          }
        }
      } else {
        for (int cy = start; cy <= end && segmentNet == nullptr; ++cy) {
          Thing* occupant = model.cell(cx, cy);
          // The reserved marker is no Placeable and has to be sorted out before the cast below.
          if (occupant == nullptr || occupant == item || occupant == model.reservedMarker)
            continue;
          auto* other = static_cast<const Placeable*>(occupant);
          if ((other->*uses)()) segmentNet = (other->*netAt)(cx - other->x, cy - other->y);
        }
      }
      if (segmentNet == nullptr) continue;
      // Compares only the rows that lie both in the segment and in the footprint. A cell of the
      // item without a net of the kind goes with any segment net.
      for (int cy = std::max(start, p.y); cy <= std::min(end, far.y); ++cy) {
        PlacementNet* own = (item->*netAt)(cx - p.x, cy - p.y);
        if (own != nullptr && own != segmentNet) return false;
      }
    }
  }
  return true;
}

}  // namespace

namespace {

// columnsAgree for a function unit's one cell over the kept nets: one segment, whose first
// other occupant with a net must carry the unit's own.
bool unitColumnAgrees(const PlacementModel& model, const Placeable* item, const PlacementNet* own,
                      const Point& p, int rows, PlacementNet* const* kept) {
  if (own == nullptr) return true;
  const int start = p.y - p.y % rows;
  const int end = std::min(start + rows - 1, model.height - 1);
  const int column = p.x * model.dieHeight;
  for (int cy = start; cy <= end; ++cy) {
    const PlacementNet* net = kept[column + cy];
    // One look decides: this relies on the nets already standing in the segment agreeing with one
    // another.
    if (net != nullptr && model.cells[column + cy] != item) return net == own;
  }
  return true;
}

}  // namespace

// Clear nets are checked in segments of 16 rows, clock nets in segments of 4. With kept nets a
// one-cell unit takes the short path; otherwise the general test runs, and it asks the occupants
// themselves when no nets are kept. Nothing is changed.
bool columnsAgreeAt(const PlacementModel& model, const Placeable* item, const Point& p,
                    bool clear) {
  const bool kept = model.cellNetsKept();
  if (kept && item->kind == kUnitPlaceable) {
    const auto* unit = static_cast<const PlaceableObject*>(item);
    return clear ? unitColumnAgrees(model, item, unit->clearNet, p, 16, model.clearAtCell_.data())
                 : unitColumnAgrees(model, item, unit->clockNet, p, 4, model.clockAtCell_.data());
  }
  if (clear)
    return columnsAgree(model, item, p, 16, &Placeable::usesClear, &Placeable::clearNetAt,
                        kept ? model.clearAtCell_.data() : nullptr);
  return columnsAgree(model, item, p, 4, &Placeable::usesClock, &Placeable::clockNetAt,
                      kept ? model.clockAtCell_.data() : nullptr);
}

bool PlacementModel::clockColumnsAgree(const Placeable* item, const Point& p) const {
  return columnsAgreeAt(*this, item, p, false);
}

bool PlacementModel::clearColumnsAgree(const Placeable* item, const Point& p) const {
  return columnsAgreeAt(*this, item, p, true);
}

// Works the nets out from the grid alone; an empty or reserved cell gives null for both. The
// relative cell comes from the occupant's own position, so that position must be set before this
// is called for a cell it has just been given.
void PlacementModel::occupantNets(int cx, int cy, PlacementNet*& clock,
                                  PlacementNet*& clear) const {
  clock = clear = nullptr;
  Thing* held = cell(cx, cy);
  if (held == nullptr || held == reservedMarker) return;
  auto* other = static_cast<const Placeable*>(held);
  if (other->usesClock()) clock = other->clockNetAt(cx - other->x, cy - other->y);
  if (other->usesClear()) clear = other->clearNetAt(cx - other->x, cy - other->y);
}

// To be called after a cell's occupant has changed: the kept nets are a copy derived from the
// grid, and the column checks would otherwise read the former occupant's nets.
void PlacementModel::refreshCellNets(int cx, int cy) {
  const auto k = static_cast<std::size_t>(cx) * dieHeight + cy;
  occupantNets(cx, cy, clockAtCell_[k], clearAtCell_[k]);
}

// Both arrays end up empty when nothing is to be kept or in reference mode; otherwise they are
// rebuilt from the grid. They cover the whole die, not just the present block, so a new block size
// needs no rebuild.
void PlacementModel::keepCellNets(bool keep) {
  clockAtCell_.clear();
  clearAtCell_.clear();
  if (!keep || referenceMode) return;
  const auto size = static_cast<std::size_t>(dieWidth) * static_cast<std::size_t>(dieHeight);
  clockAtCell_.assign(size, nullptr);
  clearAtCell_.assign(size, nullptr);
  for (int cx = 0; cx < dieWidth; ++cx)
    for (int cy = 0; cy < dieHeight; ++cy) refreshCellNets(cx, cy);
}

// A consistency check: derives each cell's nets afresh and compares them with the kept ones. With
// nothing kept there is nothing to disagree.
bool PlacementModel::cellNetsMatchGrid() const {
  if (!cellNetsKept()) return true;
  for (int cx = 0; cx < dieWidth; ++cx)
    for (int cy = 0; cy < dieHeight; ++cy) {
      const auto k = static_cast<std::size_t>(cx) * dieHeight + cy;
      PlacementNet* clock;
      PlacementNet* clear;
      occupantNets(cx, cy, clock, clear);
      if (clockAtCell_[k] != clock || clearAtCell_[k] != clear) return false;
    }
  return true;
}

// Trades the occupants of two cells and carries their kept nets along instead of deriving them
// again, so it does not depend on the items' positions being up to date. Those positions are not
// touched here and remain the caller's to set.
void PlacementModel::swapCells(int ax, int ay, int bx, int by) {
  const std::size_t a = static_cast<std::size_t>(ax) * dieHeight + ay;
  const std::size_t b = static_cast<std::size_t>(bx) * dieHeight + by;
  std::swap(cells[a], cells[b]);
  if (!cellNetsKept()) return;
  std::swap(clockAtCell_[a], clockAtCell_[b]);
  std::swap(clearAtCell_[a], clearAtCell_[b]);
}

// The cheap tests come first, and the block test guards the cell lookups after it. An item still
// in the grid collides with its own cells here, although the column checks skip it, so it should
// be taken out before it is tried near its old place.
bool PlacementModel::fits(const Placeable* item, const Point& p) const {
  if (!item->alignedAt(p) || !insideBlock(p)) return false;
  if (item->cellCount() == 1) {
    if (cell(p.x, p.y) != nullptr) return false;
  } else {
    Point far = item->farCornerAt(p);
    if (far.x >= width || far.y >= height) return false;
    // A cell that the item declares shared may already be occupied. putItem leaves such cells to
    // their occupant, so both must use the same rule.
    bool share = item->mayShareCells();
    for (int cx = p.x; cx <= far.x; ++cx)
      for (int cy = p.y; cy <= far.y; ++cy)
        if (cell(cx, cy) != nullptr && !(share && item->sharesCell(cx - p.x, cy - p.y)))
          return false;
  }
  return clockColumnsAgree(item, p) && clearColumnsAgree(item, p);
}

// ---- put, take out, reserve ----------------------------------------------------------------

void PlacementModel::putItem(Placeable* item, const Point& p) {
  // The position goes in before the cells are written, because refreshCellNets finds an occupant's
  // nets relative to its position. Whether the item fits is not tested here.
  item->setPosition(p);
  item->placed = 1;
  const bool kept = cellNetsKept();
  if (item->cellCount() == 1) {
    cell(p.x, p.y) = item;
    if (kept) refreshCellNets(p.x, p.y);
    return;
  }
  Point far = item->farCornerAt(p);
  bool share = item->mayShareCells();
  for (int cx = p.x; cx <= far.x; ++cx)
    for (int cy = p.y; cy <= far.y; ++cy)
      if (!share || !item->sharesCell(cx - p.x, cy - p.y)) {
        cell(cx, cy) = item;
        if (kept) refreshCellNets(cx, cy);
      }
}

// Clears only cells that really hold this item, so shared cells owned by another occupant stay as
// they are. The range is cut to the die, not the block. The position itself is kept; only the
// placed mark goes.
void PlacementModel::takeOutItem(Placeable* item) {
  if (item->position().isDefined()) {
    Point far = item->farCornerAt(item->position());
    for (int cx = std::max(item->x, 0); cx <= std::min(far.x, dieWidth - 1); ++cx)
      for (int cy = std::max(item->y, 0); cy <= std::min(far.y, dieHeight - 1); ++cy)
        if (cell(cx, cy) == item) {
          cell(cx, cy) = nullptr;
          if (cellNetsKept()) refreshCellNets(cx, cy);
        }
  }
  item->placed = 0;
}

// Fixed items stay in the grid, so a packing that follows has to work around them.
void PlacementModel::takeOutAll() {
  for (Thing* t : items) {
    auto* item = static_cast<Placeable*>(t);
    if (item->placed && !item->fixed) takeOutItem(item);
  }
}

// Tests the whole region before marking a cell, so a refusal leaves the grid unchanged. Cells that
// are already reserved may be reserved again.
bool PlacementModel::reserveRegion(const Box& region) {
  if (!insideBlock(region.lowerLeft()) || !insideBlock(region.upperRight())) return false;
  for (int cx = region.x1; cx <= region.x2; ++cx)
    for (int cy = region.y1; cy <= region.y2; ++cy)
      if (cell(cx, cy) != nullptr && cell(cx, cy) != reservedMarker) return false;
  for (int cx = region.x1; cx <= region.x2; ++cx)
    for (int cy = region.y1; cy <= region.y2; ++cy) {
      cell(cx, cy) = reservedMarker;
      if (cellNetsKept()) refreshCellNets(cx, cy);
    }
  return true;
}

// ---- scans and packing ---------------------------------------------------------------------

bool PlacementModel::nextScanPosition(int order, Point& p, const Point& last) const {
  switch (order) {
    // Runs up a column before going to the next: with last (1,2) the order is (0,0) (0,1) (0,2)
    // (1,0) (1,1) (1,2).
    case kScanTall:
      if (++p.y > last.y) {
        p.y = 0;
        ++p.x;
      }
      return p.x <= last.x;
    case kScanWide:
      if (++p.x > last.x) {
        p.x = 0;
        ++p.y;
      }
      return p.y <= last.y;
    case kScanSquare:
      // Square shells: (0,0) (0,1) (1,0) (1,1) (0,2) (2,0) (1,2) (2,1) (2,2) (0,3) ...
      for (;;) {
        // Above the diagonal a point is followed by its mirror image, as (1,2) by (2,1); below it
        // comes the next pair of the shell, as (2,0) then (1,2); a corner such as (1,1) opens the
        // next shell at (0,2).
        if (p.y > p.x) {
          p = Point(p.y, p.x);
        } else if (p.y < p.x) {
          p = Point(p.y + 1, p.x);
        } else {
          p = Point(0, p.x + 1);
        }
        // The larger coordinate is the shell's number, so the scan ends past the longer side.
        // Points beyond the shorter side are stepped over: with last (2,0), (0,0) is followed by
        // (1,0), as (0,1) lies outside.
        if (std::max(p.x, p.y) > std::max(last.x, last.y)) return false;
        if (p.x <= last.x && p.y <= last.y) return true;
      }
    default:
      fatalError("pack", 173);
  }
}

bool PlacementModel::findFreeSpot(const Placeable* item, int order, const Point& limit,
                                  Point& spot) const {
  Point e = item->extent();
  // The last origin from which the item still ends inside the limit: a limit of (8,6) and an
  // extent of (2,4) give (6,2). A negative value means the item is larger than the limit, and spot
  // is then left alone.
  Point last(limit.x - std::max(e.x, 1), limit.y - std::max(e.y, 1));
  if (last.x < 0 || last.y < 0) return false;
  Point p(0, 0);
  do {
    if (fits(item, p)) {
      spot = p;
      return true;
    }
  } while (nextScanPosition(order, p, last));
  return false;
}

// Packs the items from first to last into an area that starts at the used size and grows one row
// or column whenever an item finds no spot. Each search starts again at (0,0), so later items can
// fill gaps left by earlier ones. Returns the index of the item that failed with the block full,
// or last + 1; items packed before a failure stay placed.
int PlacementModel::packItems(int first, int last, int order) {
  if (order < kScanTall || order > kScanSquare) fatalError("pack", 109);
  Point limit = usedSize(order);
  bool growXNext = true;   // the square order alternates, x first
  for (int i = first; i <= last; ++i) {
    Placeable* it = item(i);
    if (it->placed) continue;
    for (;;) {
      Point spot;
      if (findFreeSpot(it, order, limit, spot)) {
        putItem(it, spot);
        break;
      }
      bool xFull = limit.x >= width;
      bool yFull = limit.y >= height;
      if (xFull && yFull) return i;
      bool growX;
      if (order == kScanTall) {
        growX = yFull;
      } else if (order == kScanWide) {
        // A side is brought up to a multiple of four before the alternation goes on: a limit of
        // (7,5) grows to (8,5), and only then is growXNext asked.
        growX = !xFull;
      } else if (limit.x % 4 == 3) {
        growX = true;
      } else if (limit.y % 4 == 3) {
        growX = false;
      } else {
        growX = growXNext;
        growXNext = !growXNext;
      }
      // A full side hands its growth to the other. Both cannot be full here, as that case has
      // returned above, so each pass enlarges the limit and the loop ends.
      if (growX && xFull) growX = false;
      if (!growX && yFull) growX = true;
      if (growX)
        ++limit.x;
      else
        ++limit.y;
    }
  }
  return last + 1;
}

bool PlacementModel::packBlock(int aspect) {
  int n = items.count();
  if (n == 0) {
    firstUnpacked = nullptr;
    return true;
  }
  saveItemOrder();
  for (Thing* t : items) {
    auto* it = static_cast<Placeable*>(t);
    it->packKey = it->alignMaskX + it->alignMaskY;
  }
  // Items with the largest alignment masks go first, while the area is still open. The sort
  // reorders items itself, hence the saved order.
  sortByKeyDescending<Placeable>(items, 0, n - 1);
  int order = aspect;
  // Each scan order is tried as a full packing and then taken out again, so the chosen order has
  // to be packed once more below.
  if (aspect == kScanBest) {
    int bestPacked = -1;
    int bestCost = INT_MAX;
    order = kScanTall;
    for (int k = kScanTall; k <= kScanSquare; ++k) {
      int packed = packItems(0, n - 1, k);
      if (packed >= bestPacked) {
        bestPacked = packed;
        int cost = sizeCost(usedSize(k));
        if (cost < bestCost) {
          bestCost = cost;
          order = k;
        }
      }
      takeOutAll();
    }
  }
  int stop = packItems(0, n - 1, order);
  bool all = stop > n - 1;
  // The stop index refers to the sorted list, so the item must be looked up before the order is
  // restored.
  firstUnpacked = all ? nullptr : item(stop);
  restoreItemOrder();
  return all;
}

// ---- sizes ---------------------------------------------------------------------------------

namespace {

void raise(int& v, int by) { v = std::max(v, by); }

}  // namespace

// Finds the highest column and row in use by cells, taken slots, placed items and IO items, then
// grows that size until it meets the model's needs or reaches the block size. The result may
// therefore fall short of the needs when the whole block does.
Point PlacementModel::usedSize(int aspect) const {
  int ex = 0, ey = 0;
  for (int cx = 0; cx < width; ++cx)
    for (int cy = 0; cy < height; ++cy)
      if (cell(cx, cy) != nullptr) {
        raise(ex, cx);
        raise(ey, cy);
      }
  auto takeSlotPoint = [&](int px, int py) {
    // A point on the right or top ring lies one past the block and counts as the last column or
    // row; a coordinate of -1 raises nothing.
    raise(ex, px == width ? width - 1 : px);
    raise(ey, py == height ? height - 1 : py);
  };
  for (int s = 0; s < ioSlotCount && s < slotPoints.count(); ++s)
    if ((*slotTypes)[s].taken) takeSlotPoint(slotPoints[s].x, slotPoints[s].y);
  for (Thing* t : items) {
    auto* it = static_cast<Placeable*>(t);
    if (!it->placed) continue;
    Point far = it->farCorner();
    raise(ex, far.x);
    raise(ey, far.y);
  }
  for (Thing* t : ioItems) {
    auto* io = static_cast<Position*>(t);
    if (!io->placed) continue;
    if (static_cast<IoPosition*>(io)->isIob()) {
      takeSlotPoint(io->x, io->y);
    } else {
      if (io->x < width) raise(ex, io->x);
      if (io->y < height) raise(ey, io->y);
    }
  }
  Point c(ex + 1, ey + 1);
  auto good = [&](const Point& s) {
    return s.x * s.y >= requiredCells && clearCapacity(s) >= clearNets &&
           clockCapacity(s) >= clockNets && ioRequirementsFit(*this, s);
  };
  while (!good(c) && !(c.x >= width && c.y >= height)) {
    // Tall widens only at full height, wide heightens only at full width, and other aspects take
    // turns. The test between the two steps avoids a row that the new column has made unnecessary.
    if (c.x < width && (aspect != AspectType::TALL || c.y == height)) {
      ++c.x;
      if (good(c)) break;
    }
    if (c.y < height && (aspect != AspectType::WIDE || c.x == width)) ++c.y;
  }
  // Rounds the height up to whole column segments, at most to the block's height: with clear nets
  // 17 becomes 32, or 20 in a block 20 high. The clear case comes first because a multiple of 16
  // is also one of 4.
  if (clearRule || clearNets > 1)
    c.y = std::min((c.y + 15) / 16 * 16, height);
  else if (clockRule || clockNets > 1)
    c.y = std::min((c.y + 3) / 4 * 4, height);
  return c;
}

// Lower is better. For 6 by 8 with 40 required cells the squared half perimeter is 196 and the
// waste 8; 6 is 2 from a multiple of 4 and 6 from one of 16, adding 40, and 8 adds 64, which makes
// 308.
int PlacementModel::sizeCost(const Point& size) const {
  int perimeter = boundaryNetsOnly ? 0 : (size.x + size.y) * (size.x + size.y);
  int waste = std::max(size.x * size.y - requiredCells, 0);
  int cost = perimeter + waste;
  for (int v : {size.x, size.y}) {
    int r4 = v % 4, r16 = v % 16;
    int a = std::min(r4, 4 - r4), b = std::min(r16, 16 - r16);
    cost += a * a + b * b;
  }
  return cost;
}

bool PlacementModel::sizeWithinDie(const Point& size) const {
  return size.x >= 1 && size.x <= dieWidth && size.y >= 1 && size.y <= dieHeight;
}

// usedSize, sizeCost and canResize all read this sum, so it must be current before they are
// called.
void PlacementModel::computeRequiredCells() {
  requiredCells = 0;
  for (Thing* t : items) requiredCells += static_cast<Placeable*>(t)->usedCellCount();
}

bool PlacementModel::canResize(const Point& size) const {
  if (size == dieSize()) return true;
  if (!sizeWithinDie(size)) return false;
  auto below = [&](int px, int py) { return px < size.x && py < size.y; };
  for (int cx = 0; cx < width; ++cx)
    for (int cy = 0; cy < height; ++cy)
      if (cell(cx, cy) != nullptr && !below(cx, cy)) return false;
  for (int s = 0; s < ioSlotCount && s < slotPoints.count(); ++s) {
    // Only taken points inside the block are held to the new size here; points on the ring move
    // with the sides.
    Point p(slotPoints[s].x, slotPoints[s].y);
    if ((*slotTypes)[s].taken && insideBlock(p) && !below(p.x, p.y)) return false;
  }
  for (Thing* t : items) {
    auto* it = static_cast<Placeable*>(t);
    Point far = it->farCorner();
    if (it->placed && !below(far.x, far.y)) return false;
  }
  for (Thing* t : ioItems) {
    auto* io = static_cast<Position*>(t);
    if (io->placed && insideBlock(io->position()) && !below(io->x, io->y)) return false;
  }
  // A fixed IOB keeps its side and place along it across a resize (a LOC, the clock pin):
  // a size whose ring does not reach that place cannot hold it.
  auto onRing = [&](const Point& p) {
    return (p.x >= 0 && p.x < size.x && (p.y == -1 || p.y == size.y)) ||
           (p.y >= 0 && p.y < size.y && (p.x == -1 || p.x == size.x));
  };
  for (Thing* t : ioItems) {
    auto* io = static_cast<IoPosition*>(t);
    if (!io->fixed || io->slot < 0) continue;
    Point p = io->position();
    // Moves a point on the right or top side to the new side before the ring test. With width 8
    // and a new size of (6,2), a fixed IOB at (8,3) becomes (6,3), which is above the ring, so the
    // size is refused.
    if (p.x == width) p.x = size.x;
    if (p.y == height) p.y = size.y;
    if (!onRing(p)) return false;
  }
  return size.x * size.y >= requiredCells && ioRequirementsFit(*this, size);
}

bool PlacementModel::setBlockSize(const Point& size) {
  if (!canResize(size)) return false;
  // The old size is kept for resetIoPlacement, which runs after width and height have changed.
  Point old(width, height);
  width = size.x;
  height = size.y;
  perimeterSlots = 2 * (width + height);
  // Slots are added in whole rounds of the perimeter until the IO items have enough, up to
  // maxIoSlots. A 4 by 4 block has 16 per round, so 40 items lead to 48 slots if the maximum
  // allows it.
  ioSlotCount = perimeterSlots;
  while (ioSlotCount < ioItems.count() && ioSlotCount < maxIoSlots) ioSlotCount += perimeterSlots;
  ioSlotCount = std::min(ioSlotCount, maxIoSlots);
  // The slots taken (by fixed IOBs and claims) stay taken around the new block.
  PointTable taken;
  // The taken points are copied out before the slot tables are rebuilt, and handed to
  // buildSlotTypes afterwards.
  taken.init(slotPoints.count());
  for (int s = 0; s < slotPoints.count() && s < slotTypes->count(); ++s)
    if ((*slotTypes)[s].taken) taken.add(Point(slotPoints[s].x, slotPoints[s].y));
  buildSlotPoints(*this);
  buildSlotTypes(*this, taken);
  resetIoPlacement(*this, old);
  return true;
}

// ---- saving --------------------------------------------------------------------------------

void PlacementModel::saveAllPositions() {
  for (Thing* t : items) static_cast<Position*>(t)->savePosition();
  for (Thing* t : ioItems) static_cast<Position*>(t)->savePosition();
}

void PlacementModel::restoreAllPositions() {
  // The grid is not saved but built again from the restored positions. Reserved cells survive the
  // wipe; they carry no nets, so the kept nets can simply be nulled and putItem fills them in
  // again.
  for (int k = 0; k < dieWidth * dieHeight; ++k)
    if (cells[k] != reservedMarker) cells[k] = nullptr;
  if (cellNetsKept()) {
    std::fill(clockAtCell_.begin(), clockAtCell_.end(), nullptr);
    std::fill(clearAtCell_.begin(), clearAtCell_.end(), nullptr);
  }
  for (Thing* t : items) {
    auto* it = static_cast<Placeable*>(t);
    it->restorePosition();
    if (it->placed) putItem(it, it->position());
  }
  // Emptied first so that no slot still names an item that has since moved; only placed items with
  // a slot are entered again.
  std::fill(ioSlots, ioSlots + maxIoSlots, nullptr);
  for (Thing* t : ioItems) {
    auto* io = static_cast<Position*>(t);
    io->restorePosition();
    int slot = static_cast<IoPosition*>(io)->slot;
    if (io->placed && slot >= 0) ioSlots[slot] = static_cast<IoPosition*>(io);
  }
  checkPlacementModel(*this);
}

// There is one saved order, so a second save before the restore replaces the first.
void PlacementModel::saveItemOrder() { savedOrder = items; }

void PlacementModel::restoreItemOrder() { items = savedOrder; }

}  // namespace tw
