#pragma once
// CommandSession: the one object through which every user-level operation runs.
// EditSession: the session of the interactive program, reached through getEditSession.
//
// Only the question for a part name so far; the commands, undo and the views' hooks come
// with the session itself.

#include "foundation/tstring.h"

namespace tw {

class CommandSession {
public:
  CommandSession() = default;
  CommandSession(const CommandSession&) = delete;
  CommandSession& operator=(const CommandSession&) = delete;
  virtual ~CommandSession() = default;

  // The part named by the setting [Data] "Part"; false when the setting is empty.
  virtual bool partName(String& out);
};

class EditSession : public CommandSession {
public:
  // The setting's part, reported (INFO, "Part %s taken from INI or .rc file"); else the
  // user's choice: the parts of the part list are offered one at a time through the
  // Messenger's question ("Yes" takes the part, "No" offers the next, "Cancel" gives none).
  bool partName(String& out) override;
};

// The one session of the program; null until the program makes it.
EditSession* getEditSession();
// Installs the session (null: none); the caller keeps ownership.
void setEditSession(EditSession* session);

}  // namespace tw
