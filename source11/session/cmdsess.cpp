/*
 * Keeps one command's undo records and replays them in either direction, a single flag telling
 * which direction is open. beginCommand empties the list and sets the flag, records are appended
 * while the command runs, and undo and redo then flip the flag in turn.
 */
#include "session/cmdsess.h"

#include <vector>

#include "design/undo.h"

namespace tw {

namespace {

int gCommandCounter = 0;
EditSession* gEditSession = nullptr;

}  // namespace

CommandSession::~CommandSession() { undoRecords_.deleteAll(); }

void CommandSession::beginCommand(const String& name) {
  undoRecords_.deleteAll();
  commandName_ = name;
  // While the list is empty neither undo nor redo is open; the first record appended opens undo.
  undoDone_ = true;
  ++gCommandCounter;
}

TypedListIterator<UndoPlaceRecord> CommandSession::undoRecords() const {
  return TypedListIterator<UndoPlaceRecord>(undoRecords_);
}

void CommandSession::appendUndoRecord(UndoPlaceRecord* record) { undoRecords_.append(record); }

// The records of the command as they stand: whatever applying them may append belongs to
// no replay of this one.
std::vector<UndoPlaceRecord*> CommandSession::recordsSnapshot() const {
  std::vector<UndoPlaceRecord*> records;
  TypedListIterator<UndoPlaceRecord> it = undoRecords();
  for (UndoPlaceRecord* record = it.first(); record != nullptr; record = it.next())
    records.push_back(record);
  return records;
}

bool CommandSession::undo() {
  if (!canUndo()) return false;
  // Flipped before the records are applied, so code reached from apply already finds redo open and
  // undo closed.
  undoDone_ = false;
  std::vector<UndoPlaceRecord*> records = recordsSnapshot();
  for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->apply(true);
  return true;
}

bool CommandSession::redo() {
  if (!canRedo()) return false;
  undoDone_ = true;
  for (UndoPlaceRecord* record : recordsSnapshot()) record->apply(false);
  return true;
}

int CommandSession::commandCounter() { return gCommandCounter; }

EditSession* getEditSession() {
  if (gEditSession == nullptr) gEditSession = new EditSession;
  return gEditSession;
}

void resetEditSession() {
  delete gEditSession;
  gEditSession = nullptr;
  gCommandCounter = 0;
}

}  // namespace tw
