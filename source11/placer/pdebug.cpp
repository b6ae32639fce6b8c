// The placer's internal consistency check, run at the end of every phase: the grid, the
// items and the IO slots must agree. Any disagreement is a fault of the placer itself.

#include "foundation/util.h"
#include "placer/pmodel.h"
#include "placer/pioslots.h"

namespace tw {

namespace {

// A breakpoint's place for a failed check.
void modelCheckFailed() {}

[[noreturn]] void fail(int line) {
  modelCheckFailed();
  fatalError("pdebug", line);
}

}  // namespace

void checkPlacementModel(const PlacementModel& model) {
  for (Thing* t : model.items) {
    auto* item = static_cast<const Placeable*>(t);
    if (!item->placed) continue;
    Point far = item->farCorner();
    for (int cx = item->x; cx <= far.x; ++cx)
      for (int cy = item->y; cy <= far.y; ++cy) {
        if (!model.insideBlock(Point(cx, cy))) fail(59);
        Thing* held = model.cell(cx, cy);
        if (held == item) continue;
        if (!item->mayShareCells()) fail(53);
        if (!item->sharesCell(cx - item->x, cy - item->y)) fail(48);
      }
  }
  for (int cx = model.width - 1; cx >= 0; --cx)
    for (int cy = model.height - 1; cy >= 0; --cy) {
      Thing* held = model.cell(cx, cy);
      if (held == nullptr || held == model.reservedMarker) continue;
      if (model.items.indexOf(held) < 0) fail(80);
      Box box = static_cast<const Placeable*>(held)->boundingBox();
      if (box.isEmpty() || cx < box.x1 || cx > box.x2 || cy < box.y1 || cy > box.y2) fail(75);
    }
  if (!model.cellNetsMatchGrid()) fail(44);
  for (Thing* t : model.ioItems) {
    auto* io = static_cast<const IoPosition*>(t);
    if (!io->placed || (io->fixed && !io->isIob())) continue;
    if (io->slot < 0 || io->slot >= model.ioSlotCount) fail(100);
    if (model.ioSlots[io->slot] != io) fail(95);
  }
  for (int slot = model.ioSlotCount - 1; slot >= 0; --slot) {
    const IoPosition* held = model.ioSlots[slot];
    if (held == nullptr) continue;
    if (model.ioItems.indexOf(held) < 0) fail(117);
    if (held->slot != slot) fail(112);
  }
}

}  // namespace tw
