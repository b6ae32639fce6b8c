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
#include "foundation/side.h"
#include "foundation/transfrm.h"
#include "foundation/tstring.h"

namespace tw {

class Block;
class Constraint;
class Design;
class DrawManager;
class EditorApplication;
class EditorZoom;
class HighTile;
class SchematicProbe;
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

// Adds a file named on the command line to the run's inputs (addRunInput); a design file
// brings its block files with it, read from the file without a report, so that a file opened
// before the design (the journal) is checked against them too.
void addRunInputFile(const String& path);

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
  // and every file is written, the block files before the design file; a failure puts the
  // name and directory back, with the modified flags as they were. The windowless form asks
  // nothing, whatever `noQuestion` says.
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
  // The files of the open design that no output may replace: its design file, every block
  // file, the backup a save keeps of each, and the netlist it was imported from in this
  // session; empty without a design.
  std::vector<String> designFiles() const;
  // The top block's layout of that name (created when missing; the empty name: the
  // default), which becomes the design's current layout; null without a design or top block.
  Layout* findLayout(const String& name);

  // ---- undoable commands -------------------------------------------------------------------
  // Starts an undoable command: tool windows closed, the records of the last one destroyed,
  // the counter raised; interactively the pop-up level goes back to 3. Its undo and redo are
  // journaled as the edits they apply (see undo) unless the command marks itself replayed
  // as one.
  void beginCommand(const String& name);
  // For a command whose one journal line, replayed, begins this same command (Place, Route,
  // a save, ...): a replay then holds the records the session holds, so the command's undo
  // and redo are journaled as "undo();" and "redo();". Called once the line is written.
  void markReplayedAsOne() { undoReplays_ = true; }
  // For an edit whose journal line replays with other undo records than the session keeps
  // (or none): undo and redo are journaled as edits until the next command replayed as one.
  void markReplayDiverged() { undoReplays_ = false; }
  // Whether a journaled "undo();" or "redo();" would do in a replay what it does here.
  bool undoReplays() const { return undoReplays_; }
  // The list owns the record from now on.
  void appendUndoRecord(UndoPlaceRecord* record) override;
  TypedListIterator<UndoPlaceRecord> undoRecords() const;
  int undoRecordCount() const { return undoRecords_.count(); }
  void setUndoState(bool done) { undoDone_ = done; }
  bool canUndo() const { return !undoRecords_.isEmpty() && undoDone_; }
  bool canRedo() const { return !undoRecords_.isEmpty() && !undoDone_; }
  String commandName() const { return commandName_; }
  // Apply the records of the last command backwards (newest first) or forwards (oldest
  // first); false when there is nothing to undo or redo. The records stay, so undo and redo
  // alternate over the last command. Journaled first as "undo();" or "redo();" whether or
  // not anything can be undone, while a replay holds the same records (undoReplays). Else a
  // replay runs each journaled edit of the command on its own, its records are not these,
  // and the line would undo something else: each record applied is journaled, in order, as
  // the single edit that repeats it (unplace, place, unroute or route), and a refused undo
  // or redo leaves its line as a comment only.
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
  // runs instead; with none nothing happens. False when a placement failed, or when the
  // automatic place and route answers false.
  bool place(Layout* layout);
  // The automatic place and route of the layout's hierarchy; `status` its result (0 done, 1
  // placed but not all routed, 2 failed). True for 0 only: a layout left unrouted answers
  // false also when routing after placement is off, as does a stop before all is placed.
  bool apr(Layout* layout, int& status);
  // Unroutes and unplaces the selection, or everything when nothing is selected. False when
  // something could not be unrouted or unplaced. Journaled as the edits it made, then the
  // deselection.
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

  // ---- manual place and the routing clipboard (edmanual.cpp, edclip.cpp) ------------------
  // Moves the selected, placed function units, references, IOBs and pads by (dx, dy) cells
  // as one undoable command "Manual Place": each is unplaced and placed again through the
  // journaled single-object edits, the leading items first, and the connections of the
  // moved items are ripped up first (journaled one by one as unroute lines) and, with
  // RouteAfterPlace, those routed before are routed again (journaled as route lines), so
  // that the journal replays the move. A move the placer refuses changes nothing; one that
  // the layout refuses is undone. Both report 49449 and answer false.
  bool manualPlace(Layout* layout, int dx, int dy);
  // The connection edits among the running command's undo records after its first `mark`
  // ones, journaled in order as the single-connection edits that repeat them (a connection
  // made as "route", one removed as "unroute", each with its designator text): how edits that
  // the router or a paste made become replayable lines. A replay's records differ from then
  // on (markReplayDiverged).
  void journalConnectionEdits(Layout* layout, int mark);
  // Every undo record of the running command, oldest first, journaled as the single edit
  // that repeats it in the record's layout ("unroute", "unplace", "route", "place", each
  // object by its designator): the lines of a command that has no script form of its own.
  void journalCommandEdits();
  // Replaces the clipboard by a blank copy of the tile's chip (a top tile without a layout)
  // into which the editor transfers the routing it copies.
  void setClipboard(const HighTile& tile);
  // Null until the first setClipboard.
  HighTile* clipboard() const { return clipboard_.get(); }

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

  // ---- constraints and preferences (edcons.cpp) --------------------------------------------
  // The adders: one typed constraint of the kind with the originator WORKBENCH, restricted to
  // the layout where one is given, attached to the manager of the owner's block when it
  // accepts it (the design then marked modified); a refused one is deleted. True when it was
  // attached. The first six journal "createConstraint" before they build anything. For a
  // logical object built from netlist primitives one constraint is made per primitive, each
  // owned by it, and the answer is true only when every one was attached.
  bool addInstancePairConstraint(Layout* layout, ConstraintType kind, const Point& pair,
                                 Instance* instance);
  bool addPrimitivePairConstraint(Layout* layout, ConstraintType kind, const Point& pair,
                                  SObject* object);
  bool addInstanceEdgeConstraint(Layout* layout, ConstraintType kind, Side side, int index,
                                 Instance* instance);
  bool addPrimitiveEdgeConstraint(Layout* layout, ConstraintType kind, Side side, int index,
                                  SObject* object);
  bool addBoxConstraint(Layout* layout, ConstraintType kind, const Box& box);
  bool addSideConstraint(Layout* layout, ConstraintType kind, Side side, int index);
  // The Place Options adders have no script form: each leaves a comment line in the journal.
  bool addPairConstraint(Layout* layout, ConstraintType kind, const Point& pair);
  bool addAspectConstraint(Layout* layout, ConstraintType kind, AspectType aspect);
  // On the instance for every layout, in the manager of the instance's owning block.
  bool addIntConstraint(Instance* instance, ConstraintType kind, int value);
  // "NO" for the flag 0, "YES" for 2; any other flag is a fatal report.
  bool addStringConstraint(Block* block, ConstraintType kind, int flag);
  // Detaches and deletes a constraint the layout's block holds (a comment line in the
  // journal); false, nothing changed, for one it does not hold.
  bool removeConstraint(Layout* layout, Constraint* constraint);
  bool removeConstraintAlt(Layout* layout, Constraint* constraint);
  // Journals "constraint" and reports the header "Constraints for <layout>", then every
  // collected constraint's description. True when at least one was listed.
  bool listConstraints(Layout* layout);
  // Appends every constraint of the layout's block that applies to the layout; true when
  // it appended any.
  virtual bool collectConstraints(Layout* layout, PtrList& list);
  // The editor's generation of constraints from the current placement and routing; the
  // windowless form generates nothing and answers false.
  virtual bool generateConstraints(Layout* layout, bool bbox, bool rloc, bool route,
                                   bool selectionFirst);
  // Journal "setPreference" / "getPreference", then write or read the setting. A section,
  // key or text that one settings line cannot hold (a line end anywhere, "]" in the section,
  // "=" in the key) is refused with a WARNING and false: written raw it would add or break
  // other settings.
  bool setPreferenceInt(const String& section, const String& key, int value);
  bool setPreferenceString(const String& section, const String& key, const String& text);
  int getPreferenceInt(const String& section, const String& key, int fallback);
  String getPreferenceString(const String& section, const String& key, const String& fallback);
  // The summary of every editor-added (WORKBENCH) constraint of every layout of the design,
  // written under a temporary name and renamed on success; the file name in lower case, its
  // directory as given.
  bool reportEditorConstraints(const String& fileName);

  // ---- outputs and New Layout (edoutput.cpp) -----------------------------------------------
  // The delay table and the SDF file of the layout (null: the top block's default layout),
  // journaled with that layout. The SDF's default name is the design directory, the
  // lower-case top block name and ".sdf". Each answers its writer's outcome; without a
  // design or top block: ERROR "No Design is loaded", false.
  bool writeDelayTable(Layout* layout);
  bool writeSdf(Layout* layout, const String* fileName);
  // The found timing paths as a tab-separated table; no command begun.
  bool writeTimingReport(Layout* layout, const String& fileName);
  // The configuration files of the layout (null: the top block's default layout); without
  // an explicit output name they are named after the layout's block file. A given file name
  // becomes the explicit name first; one that cannot be taken fails the command. The
  // generator's outcome.
  bool writeBits(Layout* layout, const String* fileName = nullptr);
  // Whether the next configuration output covers the selection only: asked interactively
  // when something is selected (Cancel: false). Not journaled.
  bool chooseBitstreamScope(Layout* layout);
  // Gives the reference's instance the block's layout of the name (made when missing). A
  // placed reference is unrouted, unplaced, rebound, placed again at its position and routed
  // when Route After Place is on (through the journaled single-object edits); an unplaced one
  // is only rebound. The copy form fills the new layout from the source layout of that name
  // (when it is another one) through the transform.
  void newLayoutFromInstance(InstanceRef* reference, const String& name);
  void newLayoutFromInstanceCopy(InstanceRef* reference, const String& name,
                                 const String* sourceName, Transform transform);
  // The connections of a route text taken apart again (recorded for undo); false when the
  // text does not parse or a pair of it is not connected.
  bool unrouteByString(Layout* layout, const String& text);
  // How many of the outputs above (delay table, SDF file, timing report, configuration
  // data) were asked for and not written during the session: a failure that some of them
  // only warn of.
  int unwrittenOutputs() const { return unwrittenOutputs_; }
  // How many opens failed during the session (a file missing, a design or netlist that did
  // not open), a script's own open among them; a script that ran counts its own failures.
  int failedOpens() const { return failedOpens_; }

private:
  Layout* outputLayout(Layout* layout);
  bool countWritten(bool written) {
    if (!written) ++unwrittenOutputs_;
    return written;
  }
  int unwrittenOutputs_ = 0;
  int failedOpens_ = 0;
  void placeAgain(Layout* holding, InstanceRef* reference, const Point& position);

protected:
  // The design and the records of its last command go.
  void dropDesign();

private:
  bool openFileUnjournaled(const String& path);
  std::vector<UndoPlaceRecord*> recordsSnapshot() const;
  bool applyRecords(bool backwards);
  // Place: the placement of one layout and, when asked and not stopped, its routing.
  bool placeAndRouteAfter(Layout* layout);
  bool placeBboxSubLayout(Layout* layout, InstanceRef* reference);
  std::unique_ptr<TopLayout> design_;
  // The netlist the open design was imported from; empty when it was opened as a design.
  String designNetlist_;
  // The routing clipboard, deleted with the session (edclip.cpp).
  struct ClipboardDeleter {
    void operator()(HighTile* tile) const;
  };
  std::unique_ptr<HighTile, ClipboardDeleter> clipboard_;
  PtrList undoRecords_;
  String commandName_;
  bool undoDone_ = true;
  // A replay of the journal up to here holds the same undo records as the session, in the
  // same done state. True for a fresh session, as for a fresh replay.
  bool undoReplays_ = true;
  bool routeAfterPlace_ = true;
  bool interactive_ = true;
};

class EditSession : public CommandSession {
public:
  EditSession();
  ~EditSession() override;

  // The setting's part, reported (INFO, "Part %s taken from INI or .rc file"); else the
  // Select Part dialog; without one the parts of the part list are offered one at a time
  // through the Messenger's question ("Yes" takes the part, "No" offers the next, "Cancel"
  // gives none).
  bool partName(String& out) override;

  // ---- the windows (edhooks.h); null puts back the form without windows --------------------
  void setApplication(EditorApplication* application);
  void setProbe(SchematicProbe* probe);
  void setEditorZoom(EditorZoom* zoom);
  EditorApplication& application() const { return *application_; }

  // Switched back on, every open editor is drawn again at once.
  void setDrawingEnabled(bool on) override;
  bool drawingEnabled() override { return drawingOn_; }
  // The active editor's layout, else the design's default layout.
  Layout* currentLayout() override;
  Layout* activeLayout();
  void closeToolWindows() override;
  // The active editor's view, every other editor's view that is not minimized, then the
  // design views are repainted.
  void refreshViews() override;
  void updateDesignViews() override;
  // Nested: the cursor shows while the count is above 0, which never goes below 0.
  void beginWaitCursor() override;
  void endWaitCursor() override;
  // After a dialog: the wait cursor again while one is running.
  void restoreWaitCursor();
  int waitCount() const { return waitCount_; }
  bool openEditor(Layout* layout) override;
  bool closeEditor(Layout* layout) override;
  // Interactively the import-choices dialog decides; otherwise the windowless choice.
  bool chooseImportScope(PtrList& entries) override;

  // With documents, opening and closing go through them; without, the windowless forms.
  bool openFile(const String& path) override;
  bool closeAll() override;
  // Asks "Design %s has changed..." when interactive, modified, no file name is given and
  // `noQuestion` is false: Cancel answers false and keeps the design, No answers true and
  // saves nothing.
  bool save(bool noQuestion, const String* fileName) override;
  // With no design: true, nothing journaled. With documents the documents have asked: the
  // design is dropped unsaved; without, the windowless form (a modified design is saved).
  bool closeDesign() override;
  // With documents: closes them all, journals "quit", closes the journal and posts a close
  // request to the main window (false); without, the windowless form.
  bool quit() override;
  // The active editor deselects everything of its own layout (redrawn and cross-probed);
  // without one the base form.
  bool deselectAll(Layout* layout) override;

  // The constraints of the selected items, selected references' instances and selected
  // connections' nets (each net once); with nothing selected the block's, and when it has
  // none the base form.
  bool collectConstraints(Layout* layout, PtrList& list) override;
  // RLOC (placed objects and references) and ROUTE (routed connections grouped by net)
  // constraints of the selection (selection first, when anything is selected) or of the
  // whole layout. BBOX generates nothing. False when any adder failed; every item is still
  // tried.
  bool generateConstraints(Layout* layout, bool bbox, bool rloc, bool route,
                           bool selectionFirst) override;

  // ---- the open layout editors (each registers itself when it is made) --------------------
  // In the order they were made.
  const std::vector<DrawManager*>& editors() const;
  // Takes the editor out of the open ones; no editor is active afterwards when it was.
  void removeEditor(DrawManager* editor);
  void setActiveEditor(DrawManager* editor);
  DrawManager* activeEditor() const;
  // The zoom forwards; zooming to the design or the selection first zooms the schematic.
  void zoomIn(DrawManager& editor);
  void zoomOut(DrawManager& editor);
  void zoomToDesign(DrawManager& editor);
  void zoomToSelected(DrawManager& editor);

  // Cross-probes: 0 clears, 2 the net of a RouteSink, 3 a logical object (each of its
  // primitives' names when it has primitives), 4 an InstanceRef's instance name; any other
  // code is a fatal report.
  void probeSchematic(int code, const void* item);
  void probeZoom(int method);

private:
  bool collectSelection(Layout* layout, PtrList& list);
  bool generatePass(Layout* layout, bool rloc, bool route, bool selection, bool& any);

  EditorApplication* application_;
  SchematicProbe* probe_;
  EditorZoom* zoom_;
  bool drawingOn_ = true;
  int waitCount_ = 0;
};

// The desktop program's session; null when the program's session is the windowless one.
EditSession* desktopSession();

// The name before the extension of the file `path` names, in `name` ("" for "dir/"); false
// when it is only dots ("", ".", "..", "dir/", ".des"): a folder or an extension alone names
// no file to write, as Save As, writebits and an import take it.
bool namedFile(const String& path, String& name);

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
// layouts' undo recorder, the designs' part question and the wait cursor of the layers below
// (setUndoRecorder, setPartQuestion, setWaitCursorHook).
void setEditSession(CommandSession* session);
// Installs the session's forms of the layout editors' services (setEditSession does).
void installEditorServices(CommandSession* session);

}  // namespace tw
