#pragma once
// CommandSession: the one object through which every user-level operation runs, complete
// without windows (the headless driver runs it as it is): its hooks into the views do
// nothing, it never asks a question and it runs script files itself. Every operation writes
// its journal line first, before it checks whether it can run. It holds the one open design
// and the undo records of the last undoable command: every placement or connection change
// that the design database records while the command runs is appended here, undo applies
// them newest first and redo oldest first, and the next command discards them.
// EditSession: the session of the desktop program, which overrides the hooks.
//
// The pop-up level of the Messenger follows the session: 2 once a session exists, 3 at the
// start of every undoable command while interactive, 4 while a script file or the automatic
// place and route runs.

#include <memory>
#include <vector>

#include "design/contype.h"
#include "design/undo.h"
#include "foundation/box.h"
#include "foundation/ptrlist.h"
#include "foundation/tstring.h"

namespace tw {

class Design;
class Instance;
class InstanceRef;
class Layout;
class PhCoord;
class PhInput;
class PhOutput;
class RouteSink;
class SObject;
class TopLayout;
class UndoPlaceRecord;

class CommandSession : public UndoRecorder {
public:
  // Reads [Place and Route] "RouteAfterPlace" (default 1) and becomes interactive.
  CommandSession();
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  // Deletes the records still held, then the open design.
  ~CommandSession() override;

  // ---- hooks: the windowless forms ---------------------------------------------------------
  // The part named by the setting [Data] "Part"; false when the setting is empty.
  virtual bool partName(String& out);
  virtual void setDrawingEnabled(bool) {}
  virtual bool drawingEnabled() { return true; }
  // The default layout of the design's top block; null without a design or top block.
  virtual Layout* currentLayout();
  virtual void closeToolWindows() {}
  virtual void refreshViews() {}
  virtual void updateDesignViews() {}
  virtual void beginWaitCursor() {}
  virtual void endWaitCursor() {}
  virtual bool openEditor(Layout*) { return true; }
  virtual bool closeEditor(Layout*) { return true; }
  // Which constraint kinds the editor's generation makes: all three.
  virtual bool constraintKindsToGenerate(Layout* layout, bool& bbox, bool& rloc, bool& route);
  // Sets every entry (DesignEntry) of a netlist import over an existing design to state 0:
  // the new blocks replace the earlier ones. False would cancel the import.
  virtual bool chooseImportScope(PtrList& entries);

  // ---- opening, saving and closing ---------------------------------------------------------
  // Opens a file by its extension (compared lower-case): a netlist (".edn") is imported, its
  // design and block files are written beside it and that design is opened; a design file
  // (".des") is opened; a script (".qsc") is run. One design is open at a time. Journaled
  // as "open" with the path first (a script as a comment line: its commands journal
  // themselves). Every failure is reported; the current directory is the file's own for the
  // duration and is restored afterwards.
  virtual bool openFile(const String& path);
  // The netlist `name`.edn in `directory` written as `name`.des and its block files. Over an
  // existing design of that name the import scope is chosen first (chooseImportScope) and
  // the editor constraints of the earlier blocks are carried over as chosen.
  bool importEdif(const String& directory, const String& name);
  // The design `name`.des in `directory` as the open design: read, checked and mapped. A
  // design that fails to open is deleted.
  bool openDesignFile(const String& directory, const String& name);
  // A design is open and it or one of its blocks is modified.
  bool isDesignModified() const;
  // Saves the design: without a file name the design file and every modified block's file;
  // with one, the design takes that file's directory and name (its extension is not used)
  // and every file is written; a failure puts the name and directory back. The windowless
  // form asks nothing, whatever `noQuestion` says.
  virtual bool save(bool noQuestion, const String* fileName);
  // Saves a modified design, then closes it; false, the design kept, when the save failed.
  // True also when no design was open.
  virtual bool closeDesign();
  virtual bool closeAll();
  // Closes everything, then journals "quit", closes the journal and ends the program (exit
  // code 0 to the program's end handler). False, the design kept and nothing more
  // journaled, when closing failed.
  virtual bool quit();
  // Resets the script session when one exists.
  void clearScriptSession();
  // The open design; null when none is.
  TopLayout* design() const { return design_.get(); }
  // The top block's layout of that name (created when missing; the empty name: the
  // default), which becomes the design's current layout; null without a design or top block.
  Layout* findLayout(const String& name);

  // ---- undoable commands -------------------------------------------------------------------
  // Starts an undoable command: tool windows closed, the records of the last one destroyed,
  // the counter raised; interactively the pop-up level goes back to 3.
  void beginCommand(const String& name);
  // The list owns the record from now on.
  void appendUndoRecord(UndoPlaceRecord* record) override;
  TypedListIterator<UndoPlaceRecord> undoRecords() const;
  int undoRecordCount() const { return undoRecords_.count(); }
  void setUndoState(bool done) { undoDone_ = done; }
  bool canUndo() const { return !undoRecords_.isEmpty() && undoDone_; }
  bool canRedo() const { return !undoRecords_.isEmpty() && !undoDone_; }
  String commandName() const { return commandName_; }
  // Journaled whether or not anything can be undone or redone. Apply the records of the
  // last command backwards (newest first) or forwards (oldest first); false when there is
  // nothing to undo or redo. The records stay, so undo and redo alternate over the last
  // command.
  bool undo();
  bool redo();

  // A script file runs without pop-ups below level 4; the level before it comes back after.
  void setScriptMode();
  void setInteractiveMode();
  bool isInteractive() const { return interactive_; }
  bool routeAfterPlace() const { return routeAfterPlace_; }
  // Also written to [Place and Route] "RouteAfterPlace".
  void setRouteAfterPlace(bool flag);

  // ---- selection (no command begun, nothing recorded for undo) -----------------------------
  // Journaled as "deselectall"; every selected function unit, reference, IOB, pad and
  // connection of the layout is deselected.
  virtual bool deselectAll(Layout* layout);
  // Journaled as "select" / "deselect"; the answer: whether the item is (no longer) selected.
  bool selectPrimitive(Layout* layout, SObject* object);
  bool deselectPrimitive(Layout* layout, SObject* object);
  bool selectInstance(Layout* layout, InstanceRef* reference);
  bool deselectInstance(Layout* layout, InstanceRef* reference);
  // Journaled with the connection's sink pin designator: select(layout,"x3y4a").
  bool selectSink(Layout* layout, RouteSink* sink);
  bool deselectSink(Layout* layout, RouteSink* sink);

  // ---- place, route and check (ecommand.cpp) -----------------------------------------------
  // Places the layout when it is the one unplaced layout of its hierarchy (command "Place",
  // the unplaced sub-layouts of instances with a BBOX first), routing each placed layout
  // when RouteAfterPlace is set; with more unplaced layouts the automatic place and route
  // runs instead; with none nothing happens. False when a placement failed.
  bool place(Layout* layout);
  // The automatic place and route of the layout's hierarchy; `status` its result (0 done, 1
  // placed but not all routed, 2 failed). True for 0, and for 1 when nothing is to be routed
  // after placement.
  bool apr(Layout* layout, int& status);
  // Unroutes and unplaces the selection, or everything when nothing is selected. False when
  // something could not be unrouted or unplaced.
  bool unplace(Layout* layout);
  // Routes the selected connections, or all; failures are reported, not answered.
  bool route(Layout* layout);
  bool unroute(Layout* layout);
  // Checks every connection and reports the unrouted, deferred and conflicting ones.
  bool checkNets(Layout* layout);
  bool cleanRouting(Layout* layout);
  // The single-object edits: journaled, no command begun (their undo records join the
  // command running or the last one begun).
  bool placePrimitiveAt(Layout* layout, SObject* object, const PhCoord& coord);
  bool unplacePrimitive(Layout* layout, SObject* object);
  bool isPrimitivePlaced(Layout* layout, SObject* object);
  bool placeInstanceAt(Layout* layout, InstanceRef* reference, const Point& position);
  bool unplaceInstance(Layout* layout, InstanceRef* reference);
  // False, unjournaled, without a layout or instance.
  bool isInstancePlaced(Layout* layout, Instance* instance);
  bool routeConnection(Layout* layout, PhOutput* driver, PhInput* input);
  bool unrouteConnection(Layout* layout, PhOutput* driver, PhInput* input);
  // A route text: a list of resource designators made into connections.
  bool routeByString(Layout* layout, const String& text);
  bool simplePlace(Layout* layout);
  void setSimplePlace(Layout* layout, bool flag);

  // Raised by every beginCommand.
  static int commandCounter();
  // For tests and the program-wide reset: the counter back to 0 and the saved pop-up level
  // back to 2.
  static void resetCommandCounter();

  // The Bitweave settings under the names the dialogs and the script call them by; each
  // forwards to the configuration setting. The global-clock pair answers and takes the
  // negation of the setting.
  int bitweaveBusWidth() const;
  int bitweaveSerialSpeed() const;
  bool bitweaveUseTtl() const;
  bool bitweaveGclkEnabled() const;
  bool bitweaveWriteZero() const;
  bool bitweaveWildcards() const;
  bool bitweaveSymEnabled() const;
  bool bitweaveRalEnabled() const;
  void bitweaveSetBusWidth(int code);
  void bitweaveSetSerialSpeed(int speed);
  void bitweaveSetUseTtl(bool useTtl);
  void bitweaveSetGclkEnabled(bool disabled);
  void bitweaveSetWriteZero(bool enabled);
  void bitweaveSetWildcards(bool enabled);
  void bitweaveSetSymEnabled(bool enabled);
  void bitweaveSetRalEnabled(bool enabled);
  bool queryBitweaveOutputName(String& name) const;
  bool assignBitweaveOutputName(const String& path);

  // ---- the delay tracer (edtracer.cpp) -----------------------------------------------------
  // Each journals its command first ("trace", "fit", "browseDelays"), then runs the tracer on
  // the default layout of the open design's top block (browseDelays too: its layout only
  // decides the answer). The answer is whether the layout argument is non-null: the script's
  // trace and fit pass none and yield 0.
  bool tracerTrace(Layout* layout, const String& from, const String& to);
  bool tracerFit(Layout* layout, const String& text);
  bool tracerBrowseDelays(Layout* layout);

  // One list-valued constraint of the kind on the net of the connections (ROUTE): an entry
  // per sink pin whose routed path traces back to the connection's source. True when it was
  // attached to the layout's block (the design is then marked modified).
  bool generateRouteConstraint(Layout* layout, ConstraintType kind, const PtrList& sinks);

private:
  bool openFileUnjournaled(const String& path);
  void dropDesign();
  std::vector<UndoPlaceRecord*> recordsSnapshot() const;
  // Place: the placement of one layout and, when asked and not stopped, its routing.
  bool placeAndRouteAfter(Layout* layout);
  bool placeBboxSubLayout(Layout* layout, InstanceRef* reference);

  std::unique_ptr<TopLayout> design_;
  PtrList undoRecords_;
  String commandName_;
  bool undoDone_ = true;
  bool routeAfterPlace_ = true;
  bool interactive_ = true;
};

class EditSession : public CommandSession {
public:
  // The setting's part, reported (INFO, "Part %s taken from INI or .rc file"); else the
  // user's choice: the parts of the part list are offered one at a time through the
  // Messenger's question ("Yes" takes the part, "No" offers the next, "Cancel" gives none).
  bool partName(String& out) override;
};

// The technology mapping of a freshly read design: for every block in the design's order,
// the global-net pass, the IOB pass and the function-unit pass, each with the shared status.
// False when any pass of any block failed (each reports itself); every pass still runs for
// every block.
bool mapDesignBlocks(Design* design, int& status);

// The one session of the program (the desktop's EditSession or the driver's plain
// CommandSession); null until the program makes it.
// The designator text of a connection's sink pin ("x3y4a"); false when the connection has
// no physical sink.
bool sinkPinDesignator(const RouteSink* sink, String& text);

CommandSession* getEditSession();
// Installs the session (null: none); the caller keeps ownership. The session becomes the
// layouts' undo recorder and the designs' part question (setUndoRecorder, setPartQuestion).
void setEditSession(CommandSession* session);

}  // namespace tw
