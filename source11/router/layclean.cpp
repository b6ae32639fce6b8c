#include "router/layclean.h"

#include <memory>

#include "design/block.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "device/aobject.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/laysinks.h"
#include "router/loopguard.h"

namespace tw {

namespace {

// Whether the routing into a mapped site's input comes from the source its net expects: a
// global line, or a mapped site whose output carries the net the input carries.
bool isDrivenByItsNet(PhInput* input) {
  Net* carried = input->logicalNet();
  PhOutput* driver = input->driver();
  LoopGuard guard;
  while (driver->owner()->isOnMux()) {
    PhInput* through = nullptr;
    if (!driver->owner()->throughInput(through, driver) || through == nullptr ||
        !through->isDriven() || guard.revisits(through))
      return false;
    driver = through->driver();
  }
  PhConn* owner = driver->owner();
  const PhCoord& at = *owner->constCoord();
  if (at.isGlobal()) return true;
  PhObject* site = owner->siteTile()->siteAt(at);
  SObject* object = nullptr;
  if (site == nullptr || !site->mappedObject(object)) return false;
  Net* net = nullptr;
  site->resolveMappedNet(net, owner->outputIndex(driver), false);
  return net == carried;
}

// Removes the routing into every input of the site that no logical object or net there
// explains. An IOB site without an object keeps its routing.
void cleanSiteInputs(PhConn* site) {
  SObject* object = nullptr;
  const bool mapped = static_cast<PhObject*>(site)->mappedObject(object);
  for (int i = 0; i < site->inputSlots(); ++i) {
    PhInput* input = nullptr;
    if (!site->peekInput(input, i) || input == nullptr || !input->isDriven()) continue;
    if (!mapped) {
      if (!site->constCoord()->isIob()) unrouteDangling(input);
    } else if (!isDrivenByItsNet(input)) {
      unrouteDangling(input);
    }
  }
}

// A multiplexer whose output drives nothing loses its input's route back to where the
// route is still in use.
void cleanMuxes(Iterator& muxes) {
  for (Thing* t = muxes.first(); t != nullptr; t = muxes.next()) {
    auto* mux = static_cast<PhConn*>(t);
    PhInput* input = nullptr;
    if (!mux->peekInput(input, 0) || input == nullptr || !input->isDriven()) continue;
    PhOutput* output = nullptr;
    if (!mux->throughOutput(input, output) || output == nullptr || output->useCount() == 0)
      unrouteDangling(input);
  }
}

enum class Walk { Mark, Protect, Remove };

// Walks one pin of a connection back to its source. Mark: marks every untagged input, and
// an undriven input or a driver that cannot be stepped back through is an internal error
// (the connection checked as routed). Protect: unmarks what a kept connection uses and
// answers whether it found any. Remove: detaches and unmarks the marked inputs; a walk that
// meets a foreign driver ends there.
bool walkPin(Layout* layout, PhOutput* source, PhInput* pin, Walk walk) {
  bool touched = false;
  LoopGuard guard;
  for (PhInput* cur = pin; cur != nullptr;) {
    if (!cur->isDriven()) {
      if (walk == Walk::Remove) break;
      fatalError("layclean", 101);
    }
    PhOutput* driver = cur->driver();
    if (!cur->hasTag()) {
      if (walk == Walk::Mark) {
        cur->mark();
        touched = true;
      } else if (cur->isMarked()) {
        cur->unmark();
        touched = true;
        if (walk == Walk::Remove) layout->detachDriver(cur, driver, true);
      }
    }
    if (driver == source) break;
    PhInput* next = nullptr;
    if (!driver->owner()->throughInputCreate(next, driver) || next == nullptr) {
      if (walk == Walk::Remove) break;
      fatalError("layclean", 118);
    }
    if (guard.revisits(next)) break;
    cur = next;
  }
  return touched;
}

// Every pin of the connection; whether any walk touched an input.
bool walkSink(Layout* layout, RouteSink* sink, Walk walk) {
  PhOutput* source = sink->physicalSource();
  if (source == nullptr) return false;
  bool touched = false;
  RouteSinkIterator pins(sink);
  for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next())
    touched = walkPin(layout, source, pin, walk) || touched;
  return touched;
}

}  // namespace

void cleanUpLayoutRouting(Layout* layout) {
  HighTile* tile = layout->topTile();
  if (tile == nullptr) return;
  std::unique_ptr<Iterator> sites = tile->newSiteIterator();
  for (Thing* t = sites->first(); t != nullptr; t = sites->next())
    cleanSiteInputs(static_cast<PhConn*>(t));
  // The chip-edge multiplexers, then those of every existing cell.
  std::unique_ptr<Iterator> edge = tile->muxIterator();
  cleanMuxes(*edge);
  CellIterator cells = tile->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    std::unique_ptr<Iterator> muxes = cell->muxIterator();
    cleanMuxes(*muxes);
  }
}

bool forceUnrouteLayout(Layout* layout) {
  bool marked = false;
  LayoutSinkIterator all(layout);
  for (RouteSink* s = all.first(); s != nullptr; s = all.next())
    if (s->isRouted()) marked = walkSink(layout, s, Walk::Mark) || marked;
  if (!marked) return true;
  for (RouteSink* s = all.first(); s != nullptr; s = all.next())
    walkSink(layout, s, Walk::Remove);
  return true;
}

bool forceUnrouteSinkList(Layout* layout, const PtrList& sinks) {
  bool marked = false;
  TypedListIterator<RouteSink> listed(sinks);
  for (RouteSink* s = listed.first(); s != nullptr; s = listed.next())
    if (s->isRouted()) marked = walkSink(layout, s, Walk::Mark) || marked;
  if (!marked) return true;
  bool result = true;
  if (sinks.count() != routeSinkCount(layout)) {
    LayoutSinkIterator all(layout);
    for (RouteSink* s = all.first(); s != nullptr; s = all.next()) {
      if (!s->isRouted() || sinks.findNode(s) != nullptr) continue;
      if (walkSink(layout, s, Walk::Protect)) result = false;
    }
  }
  for (RouteSink* s = listed.first(); s != nullptr; s = listed.next())
    walkSink(layout, s, Walk::Remove);
  return result;
}

bool checkMagicRouting(Layout* layout) {
  bool ok = true;
  LayoutSinkIterator all(layout);
  for (RouteSink* s = all.first(); s != nullptr; s = all.next()) {
    PhOutput* source = s->physicalSource();
    RouteSinkIterator pins(s);
    for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
      PhConn* cell = pin->owner();
      const PhCoord& at = *cell->constCoord();
      if (!at.isPfu() || cell->inputIndex(pin) > 2) continue;
      const Point p = at.point();
      LoopGuard guard;
      for (PhInput* cur = pin; cur->isDriven() && cur->driver() != source;) {
        PhOutput* driver = cur->driver();
        PhConn* owner = driver->owner();
        PhInput* next = nullptr;
        // A driver that passes nothing through (a foreign source) ends this walk.
        if (!owner->throughInputCreate(next, driver) || next == nullptr) break;
        const PhCoord& via = *owner->constCoord();
        if (via.isMagicMux() && via.point() == p) {
          ok = false;
          reportMessage(Severity::Warning, MessageModule::System, layout->block()->describe(),
                        kMsgMagicRoutingProblem, s->netPathName(), s->sourceText(),
                        pin->describe());
        }
        if (guard.revisits(next)) break;
        cur = next;
      }
    }
  }
  return ok;
}

}  // namespace tw
