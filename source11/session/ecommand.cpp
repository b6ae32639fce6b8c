// The command session's operations on placement and routing: Place, automatic place and
// route, Unplace, Route, Unroute, Check Routing, Clean Up, and the single-object edits the
// editor and the script make. Each journals itself first; all routing goes through a
// LayoutActionRecord and its runners.

#include <vector>

#include "design/block.h"
#include "design/constrnt.h"
#include "design/conman.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phobject.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pcalls.h"
#include "placer/pfinish.h"
#include "placer/pinitial.h"
#include "router/layacts.h"
#include "router/layapr.h"
#include "router/layclean.h"
#include "router/laysinks.h"
#include "router/routeopt.h"
#include "router/rtanal.h"
#include "session/actrec.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

namespace {

String countText(int count) { return String::format("%d", count); }

// The failures of a routing action, with the block's name as context: the unrouted
// connections, then those in conflict with another route.
void reportRouteFailures(Layout* layout, Severity severity, int failed, int blocked) {
  const String& context = layout->block()->name();
  if (failed == 1) {
    reportMessage(severity, MessageModule::Route, context, kMsgRoutingFailedOneConnection);
  } else if (failed > 1) {
    reportMessage(severity, MessageModule::Route, context, kMsgRoutingFailedConnections,
                  countText(failed));
  }
  if (blocked == 1) {
    reportMessage(severity, MessageModule::Route, context, kMsgOneConnectionConflict);
  } else if (blocked > 1) {
    reportMessage(severity, MessageModule::Route, context, kMsgConnectionsConflict,
                  countText(blocked));
  }
}

void reportDeferred(const String& context, int deferred) {
  if (deferred == 1) {
    reportMessage(Severity::Info, MessageModule::Route, context, kMsgOneSelectedRouteDeferred);
  } else if (deferred > 1) {
    reportMessage(Severity::Info, MessageModule::Route, context, kMsgSelectedRoutesDeferred,
                  countText(deferred));
  }
}

// The selected connections of the layout, in its order, each deselected and its path no
// longer highlighted.
void takeSelectedSinks(Layout* layout, PtrList& sinks) {
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    if (!layout->isSinkSelected(sink)) continue;
    layout->deselectSink(sink);
    sink->markPath();
    sinks.append(sink);
  }
}

void checkEverySink(Layout* layout, const PtrList& sinks) {
  TypedListIterator<RouteSink> it(sinks);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) checkSink(layout, sink);
}

// Visits the objects of an iterator that are placed and, unless `all`, selected.
template <class T, class Visit>
void forEachPlaced(Layout* layout, TypedListIterator<T> it, bool all, Visit visit) {
  for (T* object = it.first(); object != nullptr; object = it.next())
    if (layout->isPlaced(object) && (all || layout->isSelected(object))) visit(object);
}

std::vector<InstanceRef*> references(Layout* layout) {
  std::vector<InstanceRef*> all;
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* reference = it.first(); reference != nullptr; reference = it.next())
    all.push_back(reference);
  return all;
}

}  // namespace

// ---- Place and automatic place and route ---------------------------------------------------

bool CommandSession::place(Layout* layout) {
  int unplaced = 0, unrouted = 0, complete = 0;
  layout->countLayoutStates(unplaced, unrouted, complete);
  if (unplaced == 0) return true;
  if (unplaced > 1 || layoutState(layout) != 1) {
    int status = 0;
    return apr(layout, status);
  }
  journalLayout(journal_id::kPlace, layout);
  prepareLayout(layout);
  beginWaitCursor();
  beginCommand(String("Place"));
  markReplayedAsOne();
  showProgressText(String::format("Block %s Layout %s", layout->block()->name().c_str(),
                                  layout->name().c_str()),
                   1);
  showProgressText(String("Place..."), 2);
  showProgressText(String(), 3);
  bool ok = true;
  for (InstanceRef* reference : references(layout)) {
    if (reference->isPlaced()) continue;
    ok = placeBboxSubLayout(layout, reference) && ok;
  }
  ok = placeAndRouteAfter(layout) && ok;
  refreshViews();
  endWaitCursor();
  return ok;
}

// An unplaced instance with a BBOX constraint of its own gets the block's layout named after
// the constraint, placed inside that box when it is not complete yet.
bool CommandSession::placeBboxSubLayout(Layout* layout, InstanceRef* reference) {
  Point size;
  AspectType aspect(AspectType::SQUARE);
  String name;
  if (!bboxConstraintName(reference, size, aspect, name)) return true;
  reference->setLayoutName(name, layout);
  Layout* sub = reference->resolveLayout(layout);
  rebindInstanceNodes(layout, reference);
  bool ok = true;
  if (sub != nullptr && !isLayoutComplete(sub)) {
    sub->linkSubLayouts();
    LayoutBlock* block = sub->block();
    Constraint* bbox =
        size.isDefined()
            ? static_cast<Constraint*>(new PairConstraint(sub, NamedType::LAYOUT, ConstraintType::BBOX, size))
            : new IntConstraint(sub, NamedType::LAYOUT, ConstraintType::BBOX, aspect.value());
    // It stays attached: the sub-layout keeps its box for the next placement.
    if (block->constraints().canAttach(bbox)) block->constraints().attach(bbox);
    else delete bbox;
    ok = placeAndRouteAfter(sub);
  }
  rebindInstanceNodes(layout, reference);
  return ok;
}

bool CommandSession::placeAndRouteAfter(Layout* layout) {
  if (!placeBlock(layout, true)) return false;
  // A stop during the placement skips the routing after it.
  if (routeAfterPlace_ && checkAbort() == 0) {
    showProgressText(String("Route..."), 2);
    showProgressText(String(), 3);
    LayoutActionRecord record(LayoutActionRecord::kRoute);
    runLayoutAction(layout, record);
  }
  return true;
}

bool CommandSession::apr(Layout* layout, int& status) {
  journalLayout(journal_id::kApr, layout);
  beginCommand(String());
  markReplayedAsOne();
  Messenger& m = messenger();
  int savedPopUp = m.popUpLevel;
  m.popUpLevel = 4;
  beginWaitCursor();
  status = placeAndRouteLayout(layout, routeAfterPlace_);
  updateDesignViews();
  refreshViews();
  endWaitCursor();
  m.popUpLevel = savedPopUp;
  // Placed but left unrouted (1, also after a placement with routing after placement off)
  // and failed or stopped before all was placed (2) answer false.
  return status == 0;
}

// ---- Unplace -------------------------------------------------------------------------------

bool CommandSession::unplace(Layout* layout) {
  // No line of its own: the script's unplace takes single objects only, so the command is
  // journaled, once it has run, as the single unroute and unplace edits it made. A replay
  // does not begin this command, so its undo and redo are journaled as edits too.
  prepareLayout(layout);
  beginCommand(String("Unplace"));
  beginWaitCursor();
  bool ok = true;
  bool all = layout->countSelected(1) == 0;
  LayoutBlock* block = layout->block();
  std::vector<InstanceRef*> chosen;
  for (InstanceRef* reference : references(layout))
    if (reference->isPlaced() && (all || layout->isInstanceSelected(reference)))
      chosen.push_back(reference);
  // Unrouted first, then unplaced: function units, references, IOBs, pads, global-net blocks.
  // An unroute answers 3 for connections it leaves unrouted, which is its success; only a
  // connection held by another route (5) makes it fail.
  auto unrouteFailed = [](const LayoutActionRecord& record) { return record.status > 3; };
  if (all) {
    LayoutActionRecord record(LayoutActionRecord::kUnroute);
    runLayoutAction(layout, record);
    if (unrouteFailed(record)) ok = false;
  } else {
    auto unrouteObject = [&](SObject* object) {
      LayoutActionRecord record(LayoutActionRecord::kUnroute);
      runPrimitiveAction(layout, record, object);
      if (unrouteFailed(record)) ok = false;
    };
    forEachPlaced(layout, block->functionUnitIterator(), false, unrouteObject);
    for (InstanceRef* reference : chosen) {
      LayoutActionRecord record(LayoutActionRecord::kUnroute);
      runInstanceAction(layout, record, reference->instance());
      if (unrouteFailed(record)) ok = false;
    }
    forEachPlaced(layout, block->iobIterator(), false, unrouteObject);
    forEachPlaced(layout, block->padIterator(), false, unrouteObject);
  }
  auto unplaceObject = [&](SObject* object) {
    if (!layout->unplaceObject(object, true)) ok = false;
  };
  forEachPlaced(layout, block->functionUnitIterator(), all, unplaceObject);
  for (InstanceRef* reference : chosen)
    if (!layout->unplaceInstance(reference, true)) ok = false;
  forEachPlaced(layout, block->iobIterator(), all, unplaceObject);
  forEachPlaced(layout, block->padIterator(), all, unplaceObject);
  forEachPlaced(layout, block->globalBlockIterator(), all, unplaceObject);
  // The edits in the order made, then the deselection's own line.
  journalCommandEdits();
  deselectAll(layout);
  refreshViews();
  endWaitCursor();
  return ok;
}

// ---- Route, Unroute, Check Routing, Clean Up -----------------------------------------------

bool CommandSession::route(Layout* layout) {
  journalLayout(journal_id::kRoute, layout);
  prepareLayout(layout);
  beginCommand(String("Route"));
  markReplayedAsOne();
  beginWaitCursor();
  showProgressText(String::format("Block %s", layout->block()->name().c_str()), 1);
  showProgressText(String("Route..."), 2);
  showProgressText(String(), 3);
  LayoutActionRecord record(LayoutActionRecord::kRoute);
  if (layout->countSelected(2) < 1) {
    runLayoutAction(layout, record);
    if (record.status >= 3) {
      LayoutSinkIterator it(layout);
      for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) checkSink(layout, sink);
      reportRouteFailures(layout, Severity::Error, record.failed, record.blocked);
    }
  } else {
    PtrList sinks;
    takeSelectedSinks(layout, sinks);
    runSinkListAction(layout, record, sinks);
    if (record.failed > 0 || record.blocked > 0) checkEverySink(layout, sinks);
    reportDeferred(layout->describe(), record.deferred);
    if (record.failed > 0) reportRouteFailures(layout, Severity::Error, record.failed, record.blocked);
  }
  endWaitCursor();
  refreshViews();
  return true;
}

bool CommandSession::unroute(Layout* layout) {
  journalLayout(journal_id::kUnroute, layout);
  prepareLayout(layout);
  beginCommand(String("Unroute"));
  markReplayedAsOne();
  beginWaitCursor();
  LayoutActionRecord record(LayoutActionRecord::kUnroute);
  if (layout->countSelected(2) < 1) {
    runLayoutAction(layout, record);
  } else {
    PtrList sinks;
    takeSelectedSinks(layout, sinks);
    runSinkListAction(layout, record, sinks);
    checkEverySink(layout, sinks);
  }
  endWaitCursor();
  refreshViews();
  return true;
}

bool CommandSession::checkNets(Layout* layout) {
  journalLayout(journal_id::kCheckNets, layout);
  beginCommand(String());
  markReplayedAsOne();
  beginWaitCursor();
  int deferred = 0, failed = 0, blocked = 0;
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    int status = checkSink(layout, sink);
    if (status == 1) {
      ++deferred;
    } else if (status == 3) {
      ++failed;
    } else if (status == 5) {
      ++blocked;
    } else {
      layout->deselectSink(sink);
      if (status != 0 || !sink->needsPhaseCheck()) continue;
      PhInput* input = sink->physicalSink();
      PhOutput* source = sink->physicalSource();
      if (input == nullptr || source == nullptr || !input->isInverted()) continue;
      reportMessage(Severity::Warning, MessageModule::Route, layout->block()->describe(),
                    kMsgRoutingContainsInversion, sink->net()->describe(), source->describe(),
                    input->describe());
    }
  }
  reportDeferred(layout->block()->name(), deferred);
  if (failed == 0) {
    reportMessage(Severity::Info, MessageModule::Route, layout->block()->name(),
                  kMsgNoUnroutedConnections);
  } else {
    reportRouteFailures(layout, Severity::Warning, failed, blocked);
  }
  refreshViews();
  endWaitCursor();
  return true;
}

bool CommandSession::cleanRouting(Layout* layout) {
  journalLayout(journal_id::kCleanRouting, layout);
  prepareLayout(layout);
  beginWaitCursor();
  deselectAll(layout);
  beginCommand(String("Clean Up"));
  markReplayedAsOne();
  cleanUpLayoutRouting(layout);
  refreshViews();
  endWaitCursor();
  return true;
}

// ---- single objects and connections --------------------------------------------------------

namespace {

// The pad on an IOB's pad net, when the IOB has one.
SPad* padOfObject(Layout* layout, SObject* object) {
  if (object == nullptr || !object->isSIob()) return nullptr;
  return padOfIob(static_cast<SIob*>(object), layout);
}

// A pad sits at its IOB's pad site, as the placer puts it: one left behind at the IOB's old
// site would be saved there, apart from its buffer. Its moves join the IOB's undo records.
void padFollowsIob(Layout* layout, SObject* iob) {
  SPad* pad = padOfObject(layout, iob);
  if (pad == nullptr || !layout->isPlaced(iob)) return;
  PhObject* site = padSiteOf(layout->placedObjectOf(iob));
  if (site == nullptr) return;
  if (layout->isPlaced(pad)) {
    if (layout->placedObjectOf(pad) == site) return;
    layout->unplaceObject(pad, true);
  }
  layout->placeObject(pad, *site->constCoord(), true);
}

}  // namespace

bool CommandSession::placePrimitiveAt(Layout* layout, SObject* object, const PhCoord& coord) {
  journalLayoutPrimitivesPlaced(journal_id::kPlace, layout, object, coord);
  if (!layout->placeObject(object, coord, true)) return false;
  padFollowsIob(layout, object);
  return true;
}

bool CommandSession::unplacePrimitive(Layout* layout, SObject* object) {
  journalLayoutPrimitives(journal_id::kUnplace, layout, object);
  SPad* pad = padOfObject(layout, object);
  bool ok = layout->unplaceObject(object, true);
  if (ok && pad != nullptr && layout->isPlaced(pad)) layout->unplaceObject(pad, true);
  return ok;
}

bool CommandSession::isPrimitivePlaced(Layout* layout, SObject* object) {
  journalLayoutPrimitives(journal_id::kIsPlaced, layout, object);
  return layout->isPlaced(object);
}

bool CommandSession::placeInstanceAt(Layout* layout, InstanceRef* reference, const Point& position) {
  journalLayoutInstanceRefPoint(journal_id::kPlace, layout, reference, position);
  bool ok = layout->placeInstance(reference, position, true);
  // The connections through the instance now reach its placed contents.
  rebindInstanceNodes(layout, reference);
  return ok;
}

bool CommandSession::unplaceInstance(Layout* layout, InstanceRef* reference) {
  journalLayoutInstanceRef(journal_id::kUnplace, layout, reference);
  bool ok = layout->unplaceInstance(reference, true);
  rebindInstanceNodes(layout, reference);
  return ok;
}

bool CommandSession::isInstancePlaced(Layout* layout, Instance* instance) {
  if (layout == nullptr || instance == nullptr) return false;
  journalLayoutInstance(journal_id::kIsPlaced, layout, instance);
  return layout->isInstancePlaced(instance);
}

bool CommandSession::routeConnection(Layout* layout, PhOutput* driver, PhInput* input) {
  String text;
  connectionDesignatorText(text, input, driver);
  journalLayoutString(journal_id::kRoute, layout, text);
  // The line replays through a route text, which records nothing for undo.
  markReplayDiverged();
  prepareLayout(layout);
  return layout->topTile()->connectDriver(driver, input, true);
}

bool CommandSession::unrouteConnection(Layout* layout, PhOutput* driver, PhInput* input) {
  String text;
  connectionDesignatorText(text, input, driver);
  journalLayoutString(journal_id::kUnroute, layout, text);
  markReplayDiverged();
  prepareLayout(layout);
  return layout->topTile()->disconnectDriver(driver, input, true);
}

bool CommandSession::routeByString(Layout* layout, const String& text) {
  journalLayoutString(journal_id::kRoute, layout, text);
  prepareLayout(layout);
  PtrList designators;
  bool ok = parseDesignatorList(text, designators) &&
            applyRoutePairs(routeOptionsOf(layout), designators);
  designators.deleteAll();
  return ok;
}

bool CommandSession::simplePlace(Layout* layout) {
  journalLayout(journal_id::kSimplePlace, layout);
  return layout->simplePlace();
}

void CommandSession::setSimplePlace(Layout* layout, bool flag) {
  journalLayoutInt(journal_id::kSimplePlace, layout, flag ? 1 : 0);
  layout->setSimplePlace(flag);
}

}  // namespace tw
