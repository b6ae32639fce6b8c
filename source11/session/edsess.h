#pragma once
// CommandSession: the one object through which every user-level operation runs. It holds
// the undo records of the last undoable command: every placement or connection change that
// the design database records while the command runs is appended here, undo applies them
// newest first and redo oldest first, and the next command discards them.
// EditSession: the session of the interactive program, reached through getEditSession.
//
// Only the question for a part name, the undoable-command machinery and the mapping of a
// freshly read design so far; the commands, the journal lines and the views' hooks come
// with the session itself.

#include <vector>

#include "foundation/ptrlist.h"
#include "foundation/tstring.h"

namespace tw {

class Design;
class UndoPlaceRecord;

class CommandSession {
public:
  CommandSession() = default;
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  // Deletes the records still held.
  virtual ~CommandSession();

  // The part named by the setting [Data] "Part"; false when the setting is empty.
  virtual bool partName(String& out);

  // Starts an undoable command: the records of the last one are destroyed.
  void beginCommand(const String& name);
  // The list owns the record from now on.
  void appendUndoRecord(UndoPlaceRecord* record);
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

  // Raised by every beginCommand.
  static int commandCounter();
  // For tests: back to 0.
  static void resetCommandCounter();

private:
  std::vector<UndoPlaceRecord*> recordsSnapshot() const;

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
// Installs the session (null: none); the caller keeps ownership.
void setEditSession(EditSession* session);

}  // namespace tw
