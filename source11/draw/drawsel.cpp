// The layout editor's selection. Every operation changes the selection the layout keeps,
// draws the item again in every open editor of that layout and tells the schematic editor
// what was selected (cross-probing codes 0 clear, 2 connection, 3 object, 4 instance).

#include "draw/drawsel.h"

#include <memory>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/dpoint.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/drawhit.h"
#include "draw/drawmgr.h"
#include "foundation/iterator.h"
#include "router/laysinks.h"
#include "timing/supersnk.h"

namespace tw {

namespace {

// With no schematic service set, selecting works the same and nothing is sent.
void probe(int code, Thing* item) {
  if (editorServices().probeSchematic) editorServices().probeSchematic(code, item);
}

bool inCells(const Box& box, const Point& cell) { return boxHolds(box, cell); }

// Walks the routing resources: the top tile's chip-edge multiplexers, then those of every
// existing cell.
template <class Visit>
void forEachRoutingResource(HighTile* tile, Visit visit) {
  std::unique_ptr<Iterator> edge = tile->muxIterator();
  for (Thing* item = edge->first(); item != nullptr; item = edge->next())
    visit(static_cast<PhConn*>(item));
  CellIterator cells = tile->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    std::unique_ptr<Iterator> muxes = cell->muxIterator();
    for (Thing* item = muxes->first(); item != nullptr; item = muxes->next())
      visit(static_cast<PhConn*>(item));
  }
}

// The first input of a used resource: what selecting routing marks.
PhInput* drivenFirstInput(PhConn* resource) {
  PhInput* input = nullptr;
  return resource->peekInput(input, 0) && input != nullptr && input->isDriven() ? input
                                                                                : nullptr;
}

}  // namespace

// Marks used resources by their first input and counts the newly marked ones, so a second run over
// the same box returns 0. Resources are drawn in dm alone, and the schematic editor is not told.
int selectRoutingInBox(Layout* layout, DrawManager& dm, const Box& box) {
  int selected = 0;
  forEachRoutingResource(layout->topTile(), [&](PhConn* resource) {
    PhInput* input = drivenFirstInput(resource);
    if (input == nullptr || input->isSelected()) return;
    if (!inCells(box, resource->constCoord()->gridPoint())) return;
    input->select();
    dm.drawResource(resource);
    ++selected;
  });
  // This flag is what deselectRouting checks before it walks the resources; without it the marks
  // set here would stay.
  if (selected > 0) layout->markHighlighted();
  return selected;
}

void deselectRouting(Layout* layout, DrawManager& dm) {
  // The flag spares a walk over the routing resources when none of them is selected.
  if (!layout->isHighlighted()) return;
  forEachRoutingResource(layout->topTile(), [&](PhConn* resource) {
    PhInput* input = drivenFirstInput(resource);
    if (input == nullptr || !input->isSelected()) return;
    input->deselect();
    dm.drawResource(resource);
  });
  layout->clearHighlighted();
}

// ---- single items ------------------------------------------------------------------------

void DrawManager::selectPrimitive(SObject* object) {
  // The layout's selection changes first, so that the redraw can show the new state. An unplaced
  // object is selected and probed too, but does not become the pick, since it has no site to drag
  // from.
  layout_->select(object);
  PhObject* site = nullptr;
  if (layout_->findPlacement(object, site)) {
    setPick(object, kDragObject, site->constCoord()->gridPoint());
    redrawEverywhere([site](DrawManager& dm) { dm.drawResource(site); });
  }
  probe(3, object);
}

void DrawManager::deselectPrimitive(SObject* object) {
  layout_->deselect(object);
  // The pick is dropped whichever item it held, so that a deselected object cannot be dragged.
  resetPick();
  PhObject* site = nullptr;
  if (layout_->findPlacement(object, site))
    redrawEverywhere([site](DrawManager& dm) { dm.drawResource(site); });
  probe(0, nullptr);
}

void DrawManager::selectInstance(InstanceRef* reference) {
  layout_->selectInstance(reference);
  // As with objects, an instance not yet placed has no position, so it sets no pick and is not
  // drawn.
  if (reference->isPlaced()) {
    setPick(reference, kDragInstance, reference->position());
    redrawEverywhere([reference](DrawManager& dm) { dm.drawInstance(reference); });
  }
  probe(4, reference);
}

void DrawManager::deselectInstance(InstanceRef* reference) {
  layout_->deselectInstance(reference);
  resetPick();
  if (reference->isPlaced())
    redrawEverywhere([reference](DrawManager& dm) { dm.drawInstance(reference); });
  probe(0, nullptr);
}

void DrawManager::selectSink(RouteSink* sink) {
  layout_->selectSink(sink);
  // A connection has no single cell to grab, so the present anchor is passed on.
  setPick(sink, kDragConnection, anchor_);
  redrawEverywhere([sink](DrawManager& dm) { dm.drawFlightLines(sink); });
  probe(2, sink);
}

void DrawManager::deselectSink(RouteSink* sink) {
  layout_->deselectSink(sink);
  resetPick();
  redrawEverywhere([sink](DrawManager& dm) {
    dm.drawFlightLines(sink);
    dm.drawRoute(sink);
  });
  probe(0, nullptr);
}

void DrawManager::toggleSink(RouteSink* sink) {
  if (sink->isSelected())
    deselectSink(sink);
  else
    selectSink(sink);
}

// ---- groups ------------------------------------------------------------------------------

namespace {

template <class Visit>
void forEachNetSink(Layout* layout, Net* net, Visit visit) {
  // A sink is visited when it is on the net, has its source at the top and belongs to this very
  // layout. Visits follow the iterator's order, so after selectNetSinks the last sink visited is
  // the pick.
  LayoutSinkIterator sinks(layout);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
    if (sink->net() == net && sink->sourceAtTop() && sink->layout() == layout) visit(sink);
}

}  // namespace

void DrawManager::selectNetSinks(Net* net) {
  forEachNetSink(layout_, net, [this](RouteSink* sink) { selectSink(sink); });
}

void DrawManager::toggleNetSinks(Net* net) {
  // Sinks flip one by one, so a net with one of its three sinks selected ends with the other two
  // selected.
  forEachNetSink(layout_, net, [this](RouteSink* sink) { toggleSink(sink); });
}

void DrawManager::selectPathSinks(SuperSink* path) {
  // The path carries a flag of its own besides those of its sinks. Elements that report no route
  // sink are skipped, here and in deselectPathSinks.
  path->setSelected();
  TypedListIterator<TimingSink> elements = path->elementIterator();
  for (TimingSink* element = elements.first(); element != nullptr; element = elements.next())
    if (!element->hasNoRouteSink()) selectSink(element->routeSink());
}

void DrawManager::deselectPathSinks(SuperSink* path) {
  path->clearSelected();
  TypedListIterator<TimingSink> elements = path->elementIterator();
  for (TimingSink* element = elements.first(); element != nullptr; element = elements.next())
    if (!element->hasNoRouteSink()) deselectSink(element->routeSink());
}

void DrawManager::selectPrimitivesInBox(const Box& box) {
  // An object counts by the grid point of its site, and unplaced ones are left out. What is found
  // goes through selectPrimitive, so the last one found becomes the pick; pads are visited last
  // and win over the other kinds.
  auto visit = [this, &box](SObject* object) {
    PhObject* site = nullptr;
    if (layout_->findPlacement(object, site) && inCells(box, site->constCoord()->gridPoint()))
      selectPrimitive(object);
  };
  TypedListIterator<SFu> fus = layout_->functionUnitIterator();
  for (SFu* fu = fus.first(); fu != nullptr; fu = fus.next()) visit(fu);
  TypedListIterator<SIob> iobs = layout_->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) visit(iob);
  TypedListIterator<SPad> pads = layout_->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) visit(pad);
}

void DrawManager::selectInstancesInBox(const Box& box) {
  TypedListIterator<InstanceRef> refs = layout_->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
    if (!ref->isPlaced()) continue;
    Box cells = instanceCellBox(ref);
    // Overlap with both ends counted: an instance on (2,2,4,4) is taken by the box (4,4,6,6) for
    // the one shared cell (4,4). It need not lie wholly inside.
    if (cells.x1 <= box.x2 && box.x1 <= cells.x2 && cells.y1 <= box.y2 && box.y1 <= cells.y2)
      selectInstance(ref);
  }
}

void DrawManager::selectSinksInBox(const Box& box) {
  LayoutSinkIterator sinks(layout_);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    // Sinks already selected are passed over, which saves drawing and probing them again.
    if (sink->isSelected()) continue;
    PhOutput* source = sink->physicalSource();
    PhConn* owner = source != nullptr ? source->owner() : nullptr;
    // The source end is tested first, then the input pins; one end inside the box is enough. A
    // global source is not judged by its grid point, so such a connection is taken by its pins.
    if (owner != nullptr && !owner->constCoord()->isGlobal() &&
        inCells(box, owner->constCoord()->gridPoint())) {
      selectSink(sink);
      // Skips the pin loop, which could select the same sink a second time.
      continue;
    }
    RouteSinkIterator pins(sink);
    for (PhInput* input = pins.first(); input != nullptr; input = pins.next()) {
      if (input->owner() != nullptr && inCells(box, input->owner()->constCoord()->gridPoint())) {
        selectSink(sink);
        break;
      }
    }
  }
}

// The tw:: is needed: inside the class the member of the same name hides the free function, and
// the call would not compile.
void DrawManager::selectRoutingInBox(const Box& box) { tw::selectRoutingInBox(layout_, *this, box); }

void DrawManager::deselectEverything() {
  // Must stay paired with endUpdate below, so no return may come between the two.
  beginUpdate();
  TypedListIterator<SFu> fus = layout_->functionUnitIterator();
  for (SFu* fu = fus.first(); fu != nullptr; fu = fus.next())
    if (layout_->isSelected(fu)) deselectPrimitive(fu);
  TypedListIterator<InstanceRef> refs = layout_->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    if (ref->isSelected()) deselectInstance(ref);
  TypedListIterator<SIob> iobs = layout_->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
    if (layout_->isSelected(iob)) deselectPrimitive(iob);
  TypedListIterator<SPad> pads = layout_->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
    if (layout_->isSelected(pad)) deselectPrimitive(pad);
  LayoutSinkIterator sinks(layout_);
  for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
    if (sink->isSelected()) deselectSink(sink);
  deselectRouting(layout_, *this);
  endUpdate();
  // Sent even when nothing was selected, so that the schematic editor gets the clear code in that
  // case too.
  probe(0, nullptr);
}

}  // namespace tw
