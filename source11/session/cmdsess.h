#pragma once
// CommandSession: the one object through which every user-level operation runs. It holds
// the undo records of the last undoable command: every placement or connection change that
// the design database records while the command runs is appended here, undo applies them
// newest first and redo oldest first, and the next command discards them.
// EditSession: the session of the running program (reached by getEditSession).
//
// Only the undoable-command machinery so far; the operations, the journal lines and the
// views' hooks come with the session itself.

#include <vector>

#include "foundation/ptrlist.h"
#include "foundation/tstring.h"

namespace tw {

class UndoPlaceRecord;

class CommandSession {
public:
  CommandSession() = default;
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  // Deletes the records still held.
  virtual ~CommandSession();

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

  // Raised by every beginCommand.
  static int commandCounter();

private:
  std::vector<UndoPlaceRecord*> recordsSnapshot() const;

  PtrList undoRecords_;
  String commandName_;
  bool undoDone_ = true;
};

class EditSession : public CommandSession {};

// The session of the running program, made on first use.
EditSession* getEditSession();
// For tests: drops the session with its records; the next getEditSession makes a new one.
void resetEditSession();

}  // namespace tw
