// The selection passes. The selected objects are taken kind by kind in the block's order
// (function units, instance references, IOBs, pads), as the unselected ones are excluded;
// membership comes from one set of the layout's selection list, so a pass costs one walk
// of the block's lists.

#include "placer/pselmove.h"

#include <unordered_set>
#include <vector>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/hightile.h"
#include "device/phcoord.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "device/phpad.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"

namespace tw {

namespace {

class Selection {
public:
  explicit Selection(const Layout* layout) {
    TypedListIterator<SObject> it = selectedItemsOf(layout);
    for (SObject* object = it.first(); object != nullptr; object = it.next()) members_.insert(object);
  }
  bool contains(const SObject* object) const { return members_.count(object) != 0; }
  bool empty() const { return members_.empty(); }

private:
  std::unordered_set<const SObject*> members_;
};

// Visits the selected objects of one of the block's lists, in its order, until the visit
// answers false; false then.
template <class Object, class Visit>
bool forEachSelected(TypedListIterator<Object> objects, const Selection& selection, Visit visit) {
  if (selection.empty()) return true;
  for (Object* object = objects.first(); object != nullptr; object = objects.next())
    if (selection.contains(object) && !visit(object)) return false;
  return true;
}

template <class Visit>
bool forEachSelectedReference(const Layout* layout, Visit visit) {
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    if (layout->isInstanceSelected(ref) && !visit(ref)) return false;
  return true;
}

// Whether a placed IO item stands at the point or at the point paired with it.
bool standsAtOrPaired(const PlacementModel& model, const IoPosition* item, const Point& p) {
  return item->position() == p || isPairedPoint(model, item->position(), p);
}

// The slot's type has no second pair at its IOB site.
bool slotLacksSecondPair(const PlacementModel& model, int slot) {
  return (*model.slotTypes)[slot].secondPairMissing != 0;
}

// The ring point reached by moving an IOB site around the perimeter by the offset.
Point movedIobPoint(const PlacementModel& model, const PhIob& site, const Point& offset) {
  Side side;
  int position = 0;
  site.siteAfterOffset(offset, side, position);
  return slotPoint(model, side, position);
}

}  // namespace

bool selectionFitsAt(PlacerRun& run, const Point& point) {
  PlacementModel& model = *run.model;
  Layout* layout = run.layout;
  const Selection selection(layout);
  int count = 0;
  auto cellFits = [&](Placeable* item) {
    ++count;
    return item != nullptr && model.fits(item, point);
  };
  if (!forEachSelected(layout->functionUnitIterator(), selection,
                       [&](SFu* unit) { return cellFits(model.findItemByObject(unit)); }))
    return false;
  if (!forEachSelectedReference(
          layout, [&](InstanceRef* ref) { return cellFits(model.findItemByInstance(ref)); }))
    return false;
  // An unplaced IO item needs a free slot at the point that it may take; a placed one must
  // stand there already (or at the paired point).
  auto ioFits = [&](IoPosition* item) {
    if (item->placed) return standsAtOrPaired(model, item, point);
    return canAssign(model, item, freeSlotAt(model, point, item->ioType));
  };
  if (!forEachSelected(layout->iobIterator(), selection, [&](SIob* iob) {
        ++count;
        IoPosition* item = model.findIoItemByIob(iob);
        return item != nullptr && ioFits(item);
      }))
    return false;
  if (!forEachSelected(layout->padIterator(), selection, [&](SPad* pad) {
        ++count;
        const int slot = slotIndexOf(model, point);
        if (slot < 0 || slotLacksSecondPair(model, slot)) return false;
        IoPosition* item = model.findIoItemByPad(pad);
        if (item == nullptr) return false;
        if (!item->placed) item->ioType.setSecondPairMissing(false);
        return ioFits(item);
      }))
    return false;
  return count > 0;
}

bool moveSelectionBy(PlacerRun& run, const Point& offset) {
  PlacementModel& model = *run.model;
  Layout* layout = run.layout;
  const Selection selection(layout);

  // The cell items are all lifted before any is put down, so that they do not block one
  // another; they gather at the front of the item array.
  int gathered = 0;
  auto gatherItem = [&](Placeable* item) {
    if (item == nullptr || !item->placed) return false;
    const int at = model.indexOfItem(item);
    model.items.swap(at, gathered++);
    model.takeOutItem(item);
    return true;
  };
  if (!forEachSelected(layout->functionUnitIterator(), selection,
                       [&](SFu* unit) { return gatherItem(model.findItemByObject(unit)); }))
    return false;
  if (!forEachSelectedReference(
          layout, [&](InstanceRef* ref) { return gatherItem(model.findItemByInstance(ref)); }))
    return false;
  for (int i = 0; i < gathered; ++i) {
    Placeable* item = model.item(i);
    const Point to = item->position() + offset;
    if (!model.fits(item, to)) return false;
    model.putItem(item, to);
  }

  // The IO items of the selected IOBs, then those that only a selected pad brings in.
  std::vector<IoPosition*> byIob;
  std::vector<IoPosition*> byPad;
  int gatheredIo = 0;
  auto gatherIo = [&](IoPosition* item) {
    const int at = model.indexOfIoItem(item);
    model.ioItems.swap(at, gatheredIo++);
    if (item->placed) unassignIo(model, item);
  };
  if (!forEachSelected(layout->iobIterator(), selection, [&](SIob* iob) {
        IoPosition* item = model.findIoItemByIob(iob);
        if (item == nullptr || !item->placed) return false;
        if (item->pad() != nullptr && layout->isPlaced(item->pad())) {
          const int slot = item->slot;
          if (!selection.contains(item->pad()) || slot < 0 || slot >= model.ioSlotCount ||
              slotLacksSecondPair(model, slot))
            return false;
        }
        gatherIo(item);
        byIob.push_back(item);
        return true;
      }))
    return false;
  if (!forEachSelected(layout->padIterator(), selection, [&](SPad* pad) {
        IoPosition* item = model.findIoItemByPad(pad);
        if (item == nullptr) return false;
        if (item->iob() != nullptr && layout->isPlaced(item->iob()) &&
            !selection.contains(item->iob()))
          return false;
        if (model.indexOfIoItem(item) >= gatheredIo) {
          gatherIo(item);
          byPad.push_back(item);
        }
        return true;
      }))
    return false;

  int moved = gathered;
  for (IoPosition* item : byIob) {
    PhObject* site = nullptr;
    if (!layout->findPlacement(item->iob(), site) || !site->constCoord()->isIob()) continue;
    const Point to = movedIobPoint(model, *static_cast<PhIob*>(site), offset);
    const int slot = to.isDefined() ? freeSlotAt(model, to, item->ioType) : -1;
    if (slot < 0) return false;
    if (item->pad() != nullptr && layout->isPlaced(item->pad()) && slotLacksSecondPair(model, slot))
      return false;
    if (!canAssign(model, item, slot)) return false;
    assignSlot(model, item, slot);
    ++moved;
  }
  for (IoPosition* item : byPad) {
    PhObject* site = nullptr;
    if (!layout->findPlacement(item->pad(), site)) continue;
    if (!layout->topTile()->isValidCoord(*site->constCoord()) || !hasPadIob(*site)) continue;
    const Point to = movedIobPoint(model, *padIob(*site), offset);
    item->ioType.setSecondPairMissing(false);
    const int slot = to.isDefined() ? freeSlotAt(model, to, item->ioType) : -1;
    if (!canAssign(model, item, slot)) return false;
    assignSlot(model, item, slot);
    ++moved;
  }
  return moved > 0;
}

}  // namespace tw
