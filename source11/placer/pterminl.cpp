// Placer terminals and the cell items' part in making them.

#include "placer/pterminl.h"

#include <algorithm>

#include "design/instance.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "device/phterm.h"
#include "foundation/util.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"

namespace tw {

namespace {

// The terminal's point from its owner's, undefined while the owner has none.
Point ownerPoint(const Position* owner) { return owner->position(); }

}  // namespace

// ---- kinds ----------------------------------------------------------------------------------

ItemTerminal::ItemTerminal(PlaceableObject* item) : item_(item) {
  // An item placed already hands over its point at once; otherwise the coordinates stay undefined
  // until the first updatePosition. No net is linked yet, so setPoint has no copies to write.
  if (item->placed) updatePosition();
}
Position* ItemTerminal::placeable() const { return item_; }
Placeable* ItemTerminal::coreItem() const { return item_; }
// buildPlacementNets finds a terminal by this object, so it has to be the same object that the
// net's endpoint reports.
Thing* ItemTerminal::designObject() const { return item_->object(); }
// Going through setPoint also refreshes the copies in the nets' point arrays. Setting the
// coordinates alone would leave the cost model pricing the old place.
void ItemTerminal::updatePosition() { setPoint(ownerPoint(item_)); }
bool ItemTerminal::isPlaced() const { return item_->placed != 0; }
bool ItemTerminal::isFixed() const { return item_->fixed != 0; }
String ItemTerminal::name() const { return item_->name(); }

InstancePinTerminal::InstancePinTerminal(SizedPlaceable* item, InstanceConnection* connection,
                                         const Point& pin, const Point& extent, int axis)
    : item_(item), connection_(connection), axis_(static_cast<std::uint8_t>(axis)) {
  // The far corner cell is one less than the extent in each direction: an item of 4 by 3 has it at
  // (3, 2).
  const Point far(extent.x - 1, extent.y - 1);
  // The eight offsets are worked out once, so a later turn of the item costs a table lookup. The
  // loop needs the transform values to run without gaps from NONE to REF135, as they index the
  // table.
  for (int t = Transform::NONE; t <= Transform::REF135; ++t) {
    Point p = pin;
    p.transform(Transform(t));
    // The pin is transformed by itself first; the far corner's offset then shifts the result so
    // that it counts from the item's position. Both steps must use the same transform.
    p += far.transformOffset(Transform(t));
    offsets_[t][0] = static_cast<short>(p.x);
    offsets_[t][1] = static_cast<short>(p.y);
  }
  if (item->placed) updatePosition();
}

Point InstancePinTerminal::offsetFor(Transform transform) const {
  // An item with no transform yet is read as untransformed, which keeps the index inside the
  // table.
  const int t = transform.isDefined() ? transform.value() : Transform::NONE;
  return Point(offsets_[t][0], offsets_[t][1]);
}

Position* InstancePinTerminal::placeable() const { return item_; }
Placeable* InstancePinTerminal::coreItem() const { return item_; }
Thing* InstancePinTerminal::designObject() const { return connection_; }
Point InstancePinTerminal::pinOffset() const { return offsetFor(item_->transform); }

void InstancePinTerminal::updatePosition() {
  const Point at = ownerPoint(item_);
  // Without this test an offset would be added to the undefined marker, and the sum could pass for
  // a real point.
  setPoint(at.isUndefined() ? Point() : at + offsetFor(item_->transform));
}

bool InstancePinTerminal::isPlaced() const { return item_->placed != 0; }
bool InstancePinTerminal::isFixed() const { return item_->fixed != 0; }
String InstancePinTerminal::name() const { return item_->name(); }

IoItemTerminal::IoItemTerminal(IoPosition* item) : item_(item) {
  if (item->placed) updatePosition();
}
Position* IoItemTerminal::placeable() const { return item_; }
void IoItemTerminal::updatePosition() { setPoint(ownerPoint(item_)); }
bool IoItemTerminal::isPlaced() const { return item_->placed != 0; }
bool IoItemTerminal::isFixed() const { return item_->fixed != 0; }
String IoItemTerminal::name() const { return item_->name(); }

PortTerminal::PortTerminal(PortPosition* item) : IoItemTerminal(item) {}
Thing* PortTerminal::designObject() const { return ioItem()->port(); }

IobTerminal::IobTerminal(IobPosition* item) : IoItemTerminal(item) {}
Thing* IobTerminal::designObject() const { return ioItem()->iob(); }

FixedTerminal::FixedTerminal(InstanceConnection* connection, const Point& point)
    : connection_(connection) {
  setPoint(point);
}
Thing* FixedTerminal::designObject() const { return connection_; }
// The constructor has set the point for good, so a call here means that a caller took this
// terminal for one with an owner.
void FixedTerminal::updatePosition() { fatalError("pterminl", 592); }

// ---- the items' terminals -------------------------------------------------------------------

bool pinHasInnerNet(const InstanceConnection* connection) {
  return connection->port() != nullptr && connection->port()->net() != nullptr;
}

Point innerPinPoint(const InstanceRef* reference, const InstanceConnection* connection,
                    int width, int height, Box& box) {
  // The box is cleared before the early return, so an empty box tells the caller that nothing was
  // found, whatever it held before.
  box = Box();
  Point at;
  if (reference->layout() == nullptr || !pinHasInnerNet(connection)) return at;
  PlacementRegion(width, height)
      .terminalBoxAndCentroid(at, reference->layout(), connection->port()->net(), box);
  return at;
}

void createItemTerminal(PlaceableObject& item, PtrArray& terminals) {
  // The item and the list share one pointer. The model's list is the owner: createAllTerminals
  // deletes the terminals through it.
  item.terminal = new ItemTerminal(&item);
  terminals.add(item.terminal);
}

void createInstancePinTerminals(SizedPlaceable& item, PtrArray& all) {
  // Frees the item's array but not the terminals in it, which belong to the model's list and are
  // deleted there before this runs again.
  delete item.terminals;
  item.terminals = new PtrArray(item.terminalCount());
  TypedListIterator<InstanceConnection> it = item.ref->connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
    if (!pinHasInnerNet(c)) continue;
    Box box;
    Point pin = innerPinPoint(item.ref, c, item.width, item.height, box);
    // The clamp puts the pin on a cell of the item: with width 4, an x of 6 becomes 3. It needs a
    // width and height of at least 1, or its lower bound would exceed its upper.
    pin.x = std::clamp(pin.x, 0, item.width - 1);
    pin.y = std::clamp(pin.y, 0, item.height - 1);
    // Connections inside that run along one column (row) favour a vertical (horizontal) net.
    int axis = 2;
    // A box of one cell shows no direction and leaves the axis at 2. A box from (2, 1) to (2, 5)
    // has one column and gives 0.
    if (!box.empty && (box.x1 != box.x2 || box.y1 != box.y2)) {
      if (box.x1 == box.x2) axis = 0;
      else if (box.y1 == box.y2) axis = 1;
    }
    PlacerTerminal* terminal =
        new InstancePinTerminal(&item, c, pin, Point(item.width, item.height), axis);
    item.terminals->add(terminal);
    all.add(terminal);
  }
}

void PlaceableObject::createTerminals(PtrArray& terminals) { createItemTerminal(*this, terminals); }

int SizedPlaceable::terminalCount() const {
  // Uses the same test as createInstancePinTerminals, so the capacity matches the number of
  // terminals made there.
  int count = 0;
  TypedListIterator<InstanceConnection> it = ref->connectionIterator();
  for (InstanceConnection* c = it.first(); c != nullptr; c = it.next())
    if (pinHasInnerNet(c)) ++count;
  return count;
}

void SizedPlaceable::createTerminals(PtrArray& terminals) {
  createInstancePinTerminals(*this, terminals);
}

void ReservedPfu::createTerminals(PtrArray&) { fatalError("pterminl", 207); }

void createAllTerminals(PlacementModel* model) {
  // The first pass sizes the list. For instances with IO blocks alone it counts each connection,
  // also those without an inner net, so the sum may exceed what is added.
  int capacity = 0;
  for (int i = 0; i < model->items.count(); ++i) capacity += model->item(i)->terminalCount();
  for (int i = 0; i < model->ioItems.count(); ++i) capacity += model->ioItem(i)->terminalCount();
  const PtrArray& ioOnly = model->ioOnlyInstanceList();
  for (int i = 0; i < ioOnly.count(); ++i)
    capacity += ioOnly.item<InstanceRef>(i)->instance()->connectionCount();

  // The old terminals go before the items make new ones. The items' pointers to them are stale
  // until createTerminals replaces them below.
  if (model->terminals != nullptr) {
    for (Thing* t : *model->terminals) delete t;
    delete model->terminals;
  }
  model->terminals = new PtrArray(capacity);
  PtrArray& terminals = *model->terminals;
  for (int i = 0; i < model->items.count(); ++i) model->item(i)->createTerminals(terminals);
  for (int i = 0; i < model->ioItems.count(); ++i) model->ioItem(i)->createTerminals(terminals);

  for (int i = 0; i < ioOnly.count(); ++i) {
    InstanceRef* reference = ioOnly.item<InstanceRef>(i);
    TypedListIterator<InstanceConnection> it = reference->connectionIterator();
    for (InstanceConnection* c = it.first(); c != nullptr; c = it.next()) {
      if (!pinHasInnerNet(c)) continue;
      Box box;
      // Such an instance has no item with a width and height, so the model's own size is the
      // region for the search.
      Point at = innerPinPoint(reference, c, model->width, model->height, box);
      // A fixed terminal reports itself as placed, so it needs a real point; the origin serves
      // when none was found.
      if (at.isUndefined()) at = Point(0, 0);
      terminals.add(new FixedTerminal(c, at));
    }
  }
}

// Returns the first match of a linear search. The cast relies on the list holding nothing but
// placer terminals.
PlacerTerminal* findMember(const PtrArray& members, const Thing* object) {
  for (Thing* t : members) {
    PlacerTerminal* terminal = static_cast<PlacerTerminal*>(t);
    if (terminal->designObject() == object) return terminal;
  }
  return nullptr;
}

}  // namespace tw
