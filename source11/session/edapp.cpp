// EditSession: the command session of the desktop program, reaching the windows through
// the interfaces of edhooks.h; the open layout editors; the editor's constraint collection
// and generation.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "device/ensmngr.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/drawmgr.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/laysinks.h"
#include "session/edhooks.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

namespace {

// The forms without windows; they hold nothing, so one of each serves every session.
EditorApplication noApplication;
SchematicProbe noProbe;
EditorZoom noZoom;

// The constant nets are made afresh, under new automatic names, each time the design opens
// (the zero that ties unconnected clears and enables low): a ROUTE constraint naming one is
// read back before its net exists, so it could never be applied again.
bool isConstantNet(const Net* net) {
  // A null net, a net without a source and a source that is no GlobalBlock all leave global null,
  // which counts as not constant.
  const NetSource* source = net != nullptr ? net->source() : nullptr;
  const auto* global =
      source != nullptr ? dynamic_cast<const GlobalBlock*>(source->sobject()) : nullptr;
  if (global == nullptr) return false;
  const GlobalSignal signal = global->signal();
  return signal == GlobalSignal::GLOBAL_ZERO || signal == GlobalSignal::GLOBAL_ONE;
}

}  // namespace

// The three pointers start at the windowless objects above, and the setters go back to them when
// given null, so the methods below call through them without a test. The session only stores what
// it is given and never deletes it.
EditSession::EditSession() : application_(&noApplication), probe_(&noProbe), zoom_(&noZoom) {}

EditSession::~EditSession() = default;

// Answers null when the running session is not of this class, so the result needs a test before
// use.
EditSession* desktopSession() { return dynamic_cast<EditSession*>(getEditSession()); }

void EditSession::setApplication(EditorApplication* application) {
  application_ = application != nullptr ? application : &noApplication;
}
void EditSession::setProbe(SchematicProbe* probe) { probe_ = probe != nullptr ? probe : &noProbe; }
void EditSession::setEditorZoom(EditorZoom* zoom) { zoom_ = zoom != nullptr ? zoom : &noZoom; }

// Three sources are tried in order: the base class, the application's own choice, then one
// question for each known part. The first that gives an answer ends the search.
bool EditSession::partName(String& out) {
  if (CommandSession::partName(out)) {
    reportMessage(Severity::Info, MessageModule::PackageFile, String(), kMsgText,
                  String::format("Part %s taken from INI or .rc file", out.c_str()));
    return true;
  }
  out = String();
  // An empty optional means the application made no decision, and the questions below take over. A
  // value is final: true keeps the part in out, false empties it.
  if (std::optional<bool> chosen = application_->selectPart(out)) {
    if (!*chosen) out = String();
    return *chosen;
  }
  PtrList parts;
  loadPartList(parts);
  TypedListIterator<Part> it(parts);
  for (Part* part = it.first(); part != nullptr; part = it.next()) {
    // Answer 0 takes this part and 1 moves on to the next one; any other answer ends the
    // questions, and the method answers false.
    int answer = askUser(kMsgUsePart, part->name());
    if (answer == 0) {
      out = part->name();
      return true;
    }
    if (answer != 1) break;
  }
  return false;
}

// ---- views, cursor, tool windows ---------------------------------------------------------

Layout* EditSession::activeLayout() {
  DrawManager* active = DrawManager::activeEditor();
  return active != nullptr ? active->layout() : nullptr;
}

Layout* EditSession::currentLayout() {
  // The base class is asked when no editor is active and also when the active editor has no
  // layout.
  if (Layout* layout = activeLayout()) return layout;
  return CommandSession::currentLayout();
}

void EditSession::closeToolWindows() { application_->closeToolWindows(); }

void EditSession::updateDesignViews() { application_->updateDesignViews(); }

// After an edit no editor knows its count of unrouted connections (Route on) until its next
// drawing counts them; with drawing off that waits for drawing to come back on.
void EditSession::refreshViews() {
  beginWaitCursor();
  // Counts are dropped in every open editor, iconic ones included, since those are not invalidated
  // below and would otherwise keep an outdated count.
  for (DrawManager* editor : DrawManager::openEditors()) editor->forgetUnroutedCount();
  DrawManager* active = DrawManager::activeEditor();
  if (active != nullptr) active->invalidateView();
  for (DrawManager* editor : DrawManager::openEditors()) {
    if (editor == active || editor->isViewIconic()) continue;
    editor->invalidateView();
  }
  application_->invalidateDesignViews();
  endWaitCursor();
}

// What the editors were asked to draw while drawing was off was left undone: back on, every
// editor draws at once and so counts its connections again.
void EditSession::setDrawingEnabled(bool on) {
  // Only the change from off to on draws. Calling this with true while drawing is already on
  // leaves the editors alone.
  const bool wasOff = !drawingOn_;
  drawingOn_ = on;
  if (!on || !wasOff) return;
  for (DrawManager* editor : DrawManager::openEditors()) {
    editor->forgetUnroutedCount();
    if (editor->isViewIconic()) continue;
    // Drawn whole, background first, even where a handler holds a drawing context.
    if (editor->view() != nullptr) editor->view()->drawLayoutNow();
    else editor->redraw();
  }
}

void EditSession::beginWaitCursor() {
  // Calls nest, and the count is what restoreWaitCursor consults to show the cursor again while
  // some operation is still waiting.
  ++waitCount_;
  application_->showWaitCursor(true);
}

void EditSession::endWaitCursor() {
  // Held at 0 so that a surplus end does no lasting harm: the next begin still gives 1. At -1 that
  // begin would only reach 0, and restoreWaitCursor would not show the cursor.
  waitCount_ = std::max(0, waitCount_ - 1);
  application_->showWaitCursor(false);
}

void EditSession::restoreWaitCursor() {
  if (waitCount_ >= 1) application_->showWaitCursor(true);
}

bool EditSession::openEditor(Layout* layout) {
  // An application without documents leaves the work to the base class. The same test opens
  // closeEditor, openFile, closeAll and quit, and closeDesign makes it once a design is known to
  // exist.
  if (!application_->hasDocuments()) return CommandSession::openEditor(layout);
  return application_->openEditorWindow(layout);
}

bool EditSession::closeEditor(Layout* layout) {
  if (!application_->hasDocuments()) return CommandSession::closeEditor(layout);
  application_->closeEditorWindow(layout);
  return true;
}

bool EditSession::chooseImportScope(PtrList& entries) {
  if (isInteractive()) {
    // The choice is put to the user only in an interactive session. An empty optional means no
    // answer was obtained, and the base class then decides as it does for a script.
    if (std::optional<bool> confirmed = application_->confirmImportChoices(entries))
      return *confirmed;
  }
  return CommandSession::chooseImportScope(entries);
}

// ---- documents ---------------------------------------------------------------------------

bool EditSession::openFile(const String& path) {
  if (!application_->hasDocuments()) return CommandSession::openFile(path);
  return application_->openDocument(path);
}

bool EditSession::closeAll() {
  if (!application_->hasDocuments()) return CommandSession::closeAll();
  // Closing every document is not enough: the answer is true only if the design is gone too. When
  // the documents refuse to close, the design is not looked at.
  return application_->closeAllDocuments() && design() == nullptr;
}

bool EditSession::save(bool noQuestion, const String* fileName) {
  if (design() == nullptr) return true;
  // A file name forces the save even of an unmodified design, and it also skips the question
  // below.
  if (!isDesignModified() && fileName == nullptr) return true;
  if (isInteractive() && fileName == nullptr && !noQuestion) {
    // Answer 2 gives false, 1 gives true although nothing is written, and any other answer goes on
    // to the save.
    int answer = askUser(kMsgSaveChangedDesign, design()->name());
    if (answer == 2) return false;
    if (answer == 1) return true;
  }
  return CommandSession::save(noQuestion, fileName);
}

bool EditSession::closeDesign() {
  if (design() == nullptr) return true;
  if (!application_->hasDocuments()) return CommandSession::closeDesign();
  // The documents asked before they closed.
  journalNoArgs(journal_id::kClose);
  dropDesign();
  return true;
}

bool EditSession::quit() {
  if (!application_->hasDocuments()) return CommandSession::quit();
  // Comes before the journal is touched: if closing is refused, no quit line is written and the
  // journal stays open for further commands.
  if (!closeAll()) return false;
  journalNoArgs(journal_id::kQuit);
  closeJournal();
  application_->postCloseRequest();
  // False even though everything has closed, because ending the program is left to the request
  // just posted and not to the caller.
  return false;
}

bool EditSession::deselectAll(Layout* layout) {
  DrawManager* active = DrawManager::activeEditor();
  if (active == nullptr) return CommandSession::deselectAll(layout);
  // The selection cleared is that of the active editor, whatever layout was passed, so the journal
  // names that editor's layout. The argument serves only when the editor has none.
  journalLayout(journal_id::kDeselectAll, active->layout() != nullptr ? active->layout() : layout);
  beginWaitCursor();
  active->deselectEverything();
  endWaitCursor();
  return true;
}

// ---- editors -----------------------------------------------------------------------------

const std::vector<DrawManager*>& EditSession::editors() const {
  return DrawManager::openEditors();
}
void EditSession::removeEditor(DrawManager* editor) { editor->unregisterEditor(); }
void EditSession::setActiveEditor(DrawManager* editor) { DrawManager::setActiveEditor(editor); }
DrawManager* EditSession::activeEditor() const { return DrawManager::activeEditor(); }

void EditSession::zoomIn(DrawManager& editor) { zoom_->zoomIn(editor); }
void EditSession::zoomOut(DrawManager& editor) { zoom_->zoomOut(editor); }

void EditSession::zoomToDesign(DrawManager& editor) {
  // The probe is told first, with 1 for the whole design; zoomToSelected sends 0.
  probeZoom(1);
  zoom_->zoomToDesign(editor);
}

void EditSession::zoomToSelected(DrawManager& editor) {
  probeZoom(0);
  zoom_->zoomToSelected(editor);
}

// The code alone decides how item is cast, so the two must match: 2 needs a RouteSink, 3 an
// SObject, 4 an InstanceRef. Code 0 ignores item and sends an empty name. A code without a case,
// such as 1, ends in TW_FATAL.
void EditSession::probeSchematic(int code, const void* item) {
  switch (code) {
    case 0:
      probe_->probeName(String());
      return;
    case 2:
      probe_->probeName(static_cast<const RouteSink*>(item)->net()->name());
      return;
    case 3: {
      const auto* object = static_cast<const SObject*>(item);
      bool any = false;
      if (object->hasPrimitives()) {
        TypedListIterator<Primitive> it = object->primitiveIterator();
        for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
          probe_->probeName(p->name());
          any = true;
        }
      }
      // The object's own name goes out only when no primitive was named, which covers an object
      // whose primitive list turns out empty.
      if (!any) probe_->probeName(object->name());
      return;
    }
    case 4:
      probe_->probeName(static_cast<const InstanceRef*>(item)->instanceName());
      return;
    default:
      TW_FATAL();
  }
}

void EditSession::probeZoom(int method) { probe_->probeZoom(method); }

// ---- constraints of the selection --------------------------------------------------------

bool EditSession::collectSelection(Layout* layout, PtrList& list) {
  // Tells whether something was selected, not whether constraints were found: a selected object
  // without constraints gives true and may leave the list empty.
  bool selected = false;
  TypedListIterator<SObject> items = selectedItemsOf(layout);
  for (SObject* item = items.first(); item != nullptr; item = items.next()) {
    item->collectConstraints(list);
    selected = true;
  }
  TypedListIterator<InstanceRef> references = layout->instanceIterator();
  for (InstanceRef* r = references.first(); r != nullptr; r = references.next()) {
    if (!layout->isInstanceSelected(r)) continue;
    r->instance()->collectConstraints(list);
    selected = true;
  }
  // Connections are not walked while their cache is stale, so a selection made of connections
  // alone then counts as none, and collectConstraints turns to the block.
  if (!isSinkCacheStale(layout)) {
    std::unordered_set<const Net*> seen;
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      if (!layout->isSinkSelected(sink)) continue;
      selected = true;
      // Selected connections may share a net, and insert reports true only for its first one:
      // three connections of one net collect its constraints once. One without a net still counts
      // as selected.
      if (sink->net() != nullptr && seen.insert(sink->net()).second)
        sink->net()->collectConstraints(list);
    }
  }
  return selected;
}

bool EditSession::collectConstraints(Layout* layout, PtrList& list) {
  // The scope widens step by step: the selection, then the block, then the base class if the block
  // added nothing to a list that came in empty.
  if (collectSelection(layout, list)) return true;
  layout->block()->collectConstraints(list);
  if (list.isEmpty()) return CommandSession::collectConstraints(layout, list);
  return true;
}

// One pass of the generation: the selection (`selection`) or the whole layout. `any` tells
// whether anything was selected.
bool EditSession::generatePass(Layout* layout, bool rloc, bool route, bool selection,
                               bool& any) {
  bool ok = true;
  any = false;
  const ConstraintType kRloc(ConstraintType::RLOC);
  if (rloc) {
    std::vector<SObject*> objects;
    if (selection) {
      TypedListIterator<SObject> items = selectedItemsOf(layout);
      for (SObject* o = items.first(); o != nullptr; o = items.next()) objects.push_back(o);
    } else {
      // This iterator is handed over to the caller, hence the delete once the objects are copied.
      // The walk is thus over before any constraint is added.
      Iterator* all = layout->block()->sobjectIterator();
      for (Thing* t = all->first(); t != nullptr; t = all->next())
        objects.push_back(static_cast<SObject*>(t));
      delete all;
    }
    for (SObject* object : objects) {
      // Set before the placement is looked up, so a selected object that is not placed still
      // counts and keeps generateConstraints from falling back to the whole layout.
      any = true;
      PhObject* site = nullptr;
      if (!layout->findPlacement(object, site) || site == nullptr) continue;
      const PhCoord& at = *site->constCoord();
      // An IOB site is described by side and position, a PFU site by its point; an object on
      // another kind of site is passed over without making the result false. The call stands
      // before ok in each expression, so one failure does not stop the remaining objects.
      if (at.isIob())
        ok = addPrimitiveEdgeConstraint(layout, kRloc, at.side(), at.position(), object) && ok;
      else if (at.isPfu())
        ok = addPrimitivePairConstraint(layout, kRloc, at.point(), object) && ok;
    }
    TypedListIterator<InstanceRef> references = layout->instanceIterator();
    for (InstanceRef* r = references.first(); r != nullptr; r = references.next()) {
      if (selection && !layout->isInstanceSelected(r)) continue;
      any = true;
      if (r->isPlaced())
        ok = addInstancePairConstraint(layout, kRloc, r->position(), r->instance()) && ok;
    }
  }
  if (route) {
    // Maps a net's path name to its place in groups, because the map itself keeps no order.
    std::unordered_map<std::string, std::size_t> index;
    // The connections of each net, the nets in the order they were first met.
    std::vector<std::pair<String, std::vector<RouteSink*>>> groups;
    LayoutSinkIterator sinks(layout);
    for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
      if (selection && !layout->isSinkSelected(sink)) continue;
      any = true;
      // A connection needs both physical ends and at least one routed segment to give a route.
      // Those left out here do not make the result false.
      if (sink->physicalSource() == nullptr || sink->physicalSink() == nullptr ||
          !sink->hasRoutedSegment() || isConstantNet(sink->net()))
        continue;
      String name = sink->netPathName();
      // The index offered is the next free place, and it is kept only for a new name. With
      // connections of nets A, B, A, the first enters A at 0, the second B at 1; the third finds A
      // present, so 2 is dropped and the connection joins group 0.
      auto [it, fresh] = index.emplace(name.str(), groups.size());
      if (fresh) groups.emplace_back(name, std::vector<RouteSink*>());
      groups[it->second].second.push_back(sink);
    }
    for (auto& [name, members] : groups) {
      PtrList group;
      for (RouteSink* sink : members) group.append(sink);
      bool made = generateRouteConstraint(layout, ConstraintType(ConstraintType::ROUTE), group);
      // A ROUTE constraint has no script form: the journal records it, a replay does not.
      if (made) journalComment(String::format("ROUTE constraint generated for net %s", name.c_str()));
      ok = made && ok;
      group.clear();
    }
  }
  return ok;
}

bool EditSession::generateConstraints(Layout* layout, bool, bool rloc, bool route,
                                      bool selectionFirst) {
  bool ok = true;
  bool any = false;
  // The selection pass sets any only for the kinds asked for. With rloc alone and nothing but
  // connections selected, any stays false and the whole layout gets its RLOC constraints.
  if (selectionFirst) ok = generatePass(layout, rloc, route, true, any);
  if (!selectionFirst || !any) ok = generatePass(layout, rloc, route, false, any) && ok;
  if (ok) {
    if (Design* design = layout->block()->design()) design->setModified();
  }
  return ok;
}

}  // namespace tw
