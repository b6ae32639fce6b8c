#pragma once
// CommandSession: the one object through which every user-level operation runs, complete
// without windows (the headless driver runs it as it is). It holds the one open design and
// the undo records of the last undoable command: every placement or connection change that
// the design database records while the command runs is appended here, undo applies them
// newest first and redo oldest first, and the next command discards them.
// EditSession: the session of the program, reached through getEditSession; the desktop
// program and the headless driver both install one.
//
// Only opening and closing a design, the question for a part name, the undoable-command
// machinery and the mapping of a freshly read design so far; the other commands, their
// journal lines and the views' hooks come with the session itself.

#include <memory>
#include <vector>

#include "design/contype.h"
#include "design/undo.h"
#include "foundation/ptrlist.h"
#include "foundation/tstring.h"

namespace tw {

class Design;
class Layout;
class TopLayout;
class UndoPlaceRecord;

class CommandSession : public UndoRecorder {
public:
  CommandSession();
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  // Deletes the records still held, then the open design.
  ~CommandSession() override;

  // The part named by the setting [Data] "Part"; false when the setting is empty.
  virtual bool partName(String& out);

  // ---- opening and closing -------------------------------------------------------------
  // Opens a file by its extension (compared lower-case): a netlist (".edn") is imported, its
  // design and block files are written beside it and that design is opened; a design file
  // (".des") is opened. One design is open at a time. The request is journaled as "open"
  // with the path first. Every failure is reported; the current directory is the file's own
  // for the duration and is restored afterwards. True when the file was opened (or imported
  // and its design opened).
  virtual bool openFile(const String& path);
  // The netlist `name`.edn in `directory` into `name`.des and its block files.
  bool importEdif(const String& directory, const String& name);
  // The design `name`.des in `directory` as the open design: read, checked and mapped. A
  // design that fails to open is deleted.
  bool openDesignFile(const String& directory, const String& name);
  // Deletes the open design (nothing is saved); true also when none was open.
  virtual bool closeDesign();
  // The open design; null when none is.
  TopLayout* design() const { return design_.get(); }

  // Starts an undoable command: the records of the last one are destroyed.
  void beginCommand(const String& name);
  // The list owns the record from now on.
  void appendUndoRecord(UndoPlaceRecord* record) override;
  TypedListIterator<UndoPlaceRecord> undoRecords() const;
  int undoRecordCount() const { return undoRecords_.count(); }
  void setUndoState(bool done) { undoDone_ = done; }
  bool canUndo() const { return !undoRecords_.isEmpty() && undoDone_; }
  bool canRedo() const { return !undoRecords_.isEmpty() && !undoDone_; }
  String commandName() const { return commandName_; }
  // Apply the records of the last command backwards (newest first) or forwards (oldest
  // first); false when there is nothing to undo or redo. The records stay, so undo and
  // redo alternate over the last command.
  bool undo();
  bool redo();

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

  // One list-valued constraint of the kind on the net of the connections (ROUTE): an entry
  // per sink pin whose routed path traces back to the connection's source. True when it was
  // attached to the layout's block (the design is then marked modified).
  bool generateRouteConstraint(Layout* layout, ConstraintType kind, const PtrList& sinks);

  // Raised by every beginCommand.
  static int commandCounter();
  // For tests: back to 0.
  static void resetCommandCounter();

private:
  bool openFileUnjournaled(const String& path);
  std::vector<UndoPlaceRecord*> recordsSnapshot() const;

  std::unique_ptr<TopLayout> design_;
  PtrList undoRecords_;
  String commandName_;
  bool undoDone_ = true;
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

// The one session of the program; null until the program makes it.
EditSession* getEditSession();
// Installs the session (null: none); the caller keeps ownership. The session becomes the
// layouts' undo recorder and the designs' part question (setUndoRecorder, setPartQuestion).
void setEditSession(EditSession* session);

}  // namespace tw
