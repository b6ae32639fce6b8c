#pragma once
// The built-in command table: the script language's command vocabulary. Each record binds a
// command name to its handler, its journal id and the two texts that "help" prints. A name
// with several calling forms has one record per form, all with the same handler and id.
// The table is fixed: help lists it in its order, and the journal and the name lookups take
// the first match.

#include <span>

#include "foundation/tstring.h"
#include "script/scrval.h"

namespace tw {

struct BuiltinCommand {
  BuiltinHandler handler;
  const char* name;
  int id;
  const char* argumentForm;
  const char* helpText;
};

// The records in table order.
std::span<const BuiltinCommand> builtinCommands();
int builtinCommandCount();
// The name of the first record with this handler; false when none has it.
bool builtinCommandName(BuiltinHandler handler, String& name);
// The first record with this journal id; null when none carries it.
const BuiltinCommand* builtinCommandById(int id);

// Reports every record of the handler, in table order, as INFO lines of module Script,
// context "Help": the name, the argument form, ": " and the help text. A null handler
// shows every record. False when no record has the handler.
bool showCommandHelp(BuiltinHandler handler);
// Every record, in table order; true.
bool showAllCommandHelp();

}  // namespace tw
