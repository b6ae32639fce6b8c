#pragma once
// The script session: the interpreter's one piece of state for the program run (the
// statements parsed since the last reset, the symbol table that binds their names, the script
// file being run). Script files, typed command lines and the reset the command session asks
// for all pass through it. Also the Script window's output and the report of a built-in
// command that refused its call.

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/tstring.h"
#include "script/scrval.h"

namespace tw {

class ExprNode;
class Statement;
class SymbolTable;

class ScriptSession {
public:
  // Empty, with the built-in commands registered in a new symbol table.
  ScriptSession();
  ~ScriptSession();
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  // The parser's hand-over of a whole parsed text: appended behind the session's chain.
  void appendStatement(Statement* chain);
  SymbolTable* symbolTable() const { return table_.get(); }
  Statement* firstStatement() const { return first_; }

  void setFile(const String& directory, const String& fileName);
  // Parses the session's file in its directory (echo and line numbers on) and checks every
  // statement; false when the directory or file cannot be used, the parse fails or a check
  // fails.
  bool parseFile();
  // The same for a script read from a stream, in the current directory.
  bool parseStream(std::istream& input);
  bool checkStatements();
  bool run();
  // Runs the chain from `first`; true when the last result is defined.
  bool execute(Statement* first);
  // Whether the statement that gave the last run's last result had a built-in command
  // refuse its call, which said why the result is undefined.
  bool lastResultSaidWhy() const { return lastSaidWhy_; }
  // Parses a typed line (command-line mode) and runs its last statement.
  bool runText(const String& text);
  bool reset();

private:
  void registerBuiltins();

  Statement* first_ = nullptr;
  Statement* last_ = nullptr;
  bool lastSaidWhy_ = false;
  std::unique_ptr<SymbolTable> table_;
  String fileName_;
  String directory_;
};

// The session; null until the first script file or typed line.
ScriptSession* scriptSession();
// Runs a script file in a fresh session (pop-up level 4 while it runs). A script run from
// within a parse or a run gets fresh state of its own, and the outer state is restored after.
bool runScriptFile(const String& directory, const String& fileName);
// The same for a script read from a stream (standard input), in the current directory.
bool runScriptStream(std::istream& input);
// Runs one typed line; variables and statements stay until the next reset.
bool runScriptText(const String& text);
// Resets the session when one exists. Asked for during a parse or a run, the reset waits for
// it to end (the statements and table are in use).
void clearScriptSession();
// The parser's handling of "name<tab>": the expression is evaluated at once; when it is a
// function, a call of it without arguments (the call owns the expression); else null.
ExprNode* makeCompletedCall(ExprNode* expression);

// The Script window's output. The channel tells the scanner's echo from messages (syntax
// errors, unknown functions, refusals of built-in commands); the Script window shows both.
constexpr int kScriptEchoChannel = 0;
constexpr int kScriptMessageChannel = 1;
using ScriptOutputSink = std::function<void(int channel, const String& text, bool lineBreak)>;
// Empty: output is dropped (no Script window open).
void setScriptOutputSink(ScriptOutputSink sink);
// The sink installed now (empty when none is).
ScriptOutputSink scriptOutputSink();
void writeScriptOutput(int channel, const String& text, bool lineBreak);

// A built-in command's refusal: code 1 "Error in parameter list for %s", 5 "Error in %s, no
// design is loaded", others "Error in %s"; "Error, unrecognised function" for a handler that
// is no command.
void reportCommandError(int code, BuiltinHandler handler);

// The statements that failed their check (an unknown function: WARNING 49440), the calls
// that a built-in command refused and the script files and streams refused at their parse or
// check (a syntax error, a failed check in a condition), counted over the program run. A
// script runs on past each (the call yields undefined, the open of the refused script 0);
// the headless driver fails the run when any occurred.
void noteScriptFault();
int scriptFaultCount();
// The names (a stream's "-") of the script files and streams that parsed, passed their check
// and ran to their end, yet failed because their last statement had no value (`route(l);;`
// ends with an empty one) or they hold no statement, in the order they ended, over the
// program run; a script opened from a script among them. The script itself says nothing of
// it: the headless driver says why its run failed.
const std::vector<String>& scriptsEndedWithoutValue();

// Every piece of program-wide script state back to a fresh start: the session, the value
// cells, the output sink, the statement serials, the stop flag and the two counts. For tests.
void resetScriptState();

}  // namespace tw
