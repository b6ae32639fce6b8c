#include "script/scrsess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"
#include "script/scrbltin.h"
#include "script/screval.h"
#include "script/scrparse.h"
#include "script/scrstmt.h"
#include "script/scrsym.h"
#include "session/edsess.h"

namespace tw {

namespace {

struct SessionState {
  std::unique_ptr<ScriptSession> session;
  int activeDepth = 0;       // parses and runs under way, outermost included
  int fileDepth = 0;         // script files (or streams) under way
  bool resetPending = false;
  ScriptOutputSink sink;
  std::vector<std::string> runningFiles;   // the script files under way, outermost first
  int faults = 0;                          // see noteScriptFault
  std::vector<String> endedWithoutValue;   // see scriptsEndedWithoutValue
};

SessionState& state() {
  static SessionState s;
  return s;
}

ScriptSession& ensureSession() {
  SessionState& st = state();
  if (!st.session) st.session = std::make_unique<ScriptSession>();
  return *st.session;
}

// Marks a parse or run under way; the last one to end carries out a reset asked for meanwhile.
class ActiveRun {
public:
  ActiveRun() { ++state().activeDepth; }
  ~ActiveRun() {
    SessionState& st = state();
    if (--st.activeDepth == 0 && st.resetPending) {
      st.resetPending = false;
      if (st.session) st.session->reset();
    }
  }
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;
};

// Runs a script (parse, check, run) in a fresh session. Inside another parse or run, the
// outer session's statements and table are in use: the script gets a session of its own and
// value cells above the outer ones, and the outer state comes back afterwards.
// `input` null: the session's file; else a stream read in the current directory.
bool runInFreshSession(const String& directory, const String& fileName, std::istream* input) {
  SessionState& st = state();
  // A script that opens itself, directly or through others, would nest without end: the
  // open is refused and the script that asked goes on.
  std::string identity;
  if (input == nullptr) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::path(directory.str()) / fileName.str();
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    identity = error ? path.lexically_normal().string() : canonical.string();
    if (std::find(st.runningFiles.begin(), st.runningFiles.end(), identity) !=
        st.runningFiles.end()) {
      reportMessage(Severity::Error, MessageModule::Script, String("Open File"),
                    kMsgScriptAlreadyRunning, fileName);
      return false;
    }
  }
  bool nested = st.activeDepth > 0;
  std::unique_ptr<ScriptSession> outer;
  std::optional<ValueCellFloor> floor;
  bool outerResetPending = st.resetPending;
  if (nested) {
    outer = std::move(st.session);
    st.session = std::make_unique<ScriptSession>();
    st.resetPending = false;
    floor.emplace();
  } else if (st.session) {
    st.session->reset();
  }
  ScriptSession& session = ensureSession();
  session.setFile(directory, fileName);
  // No report dialog while a script runs, and the session's commands know it; a script
  // within a script leaves this to the outer.
  Messenger& m = messenger();
  int savedPopUp = m.popUpLevel;
  bool outermostFile = st.fileDepth == 0;
  CommandSession* commandSession = outermostFile ? getEditSession() : nullptr;
  if (commandSession != nullptr) commandSession->setScriptMode();
  else if (outermostFile) m.popUpLevel = 4;
  ++st.fileDepth;
  if (input == nullptr) st.runningFiles.push_back(identity);
  bool ok = false;
  bool parsed = false;
  setScriptRunStopped(false);
  {
    ActiveRun active;
    parsed = input ? session.parseStream(*input) : session.parseFile();
    ok = parsed && session.run();
  }
  // Refused at its parse or check (a syntax error, a failed check in a condition): a fault,
  // also where a script opened it and runs on. Else parsed, checked and run to its end, and
  // still failed: its last statement had no value (or it has no statement), which nothing
  // has said yet. A last call that was refused, or whose check failed, has said why.
  if (!parsed) noteScriptFault();
  else if (!ok && !scriptRunStopped() && !session.lastResultSaidWhy())
    st.endedWithoutValue.push_back(fileName);
  if (input == nullptr) st.runningFiles.pop_back();
  --st.fileDepth;
  if (commandSession != nullptr) commandSession->setInteractiveMode();
  else if (outermostFile) m.popUpLevel = savedPopUp;
  if (nested) {
    st.session = std::move(outer);
    st.resetPending = outerResetPending;
    setGlobalSymbolTable(st.session ? st.session->symbolTable() : nullptr);
  }
  return ok;
}

}  // namespace

// ---- ScriptSession --------------------------------------------------------------------------

ScriptSession::ScriptSession() { registerBuiltins(); }

ScriptSession::~ScriptSession() {
  Statement::deleteChain(first_);
  if (globalSymbolTable() == table_.get()) setGlobalSymbolTable(nullptr);
}

void ScriptSession::registerBuiltins() {
  table_ = std::make_unique<SymbolTable>();
  setGlobalSymbolTable(table_.get());
  for (const BuiltinCommand& command : builtinCommands()) {
    ScriptValue symbol;
    table_->define(command.name, symbol);
    *table_->valueOf(symbol) = ScriptValue(command.handler);
  }
}

void ScriptSession::appendStatement(Statement* chain) {
  if (!chain) return;
  if (!first_) first_ = chain;
  else last_->next_ = chain;
  last_ = chain;
  while (last_->next_) last_ = last_->next_;
}

void ScriptSession::setFile(const String& directory, const String& fileName) {
  directory_ = directory;
  fileName_ = fileName;
}

bool ScriptSession::parseFile() {
  DirectoryGuard back;
  if (!directory_.isEmpty() && !changeDirectory(directory_)) return false;
  if (!fileExists(fileName_)) return false;
  std::ifstream input(fileName_.c_str(), std::ios::binary);
  if (!input) return false;
  skipByteOrderMark(input);
  return parseStream(input);
}

bool ScriptSession::parseStream(std::istream& input) {
  ActiveRun active;
  ScannerModes modes;
  modes.echo = true;
  modes.lineNumbers = true;
  if (state().fileDepth > 1) modes.source = fileName_.str();
  if (parseScript(*this, input, modes) != 0) return false;
  return checkStatements();
}

bool ScriptSession::checkStatements() {
  setGlobalSymbolTable(table_.get());
  bool ok = true;
  for (Statement* s = first_; s; s = s->next())
    if (!s->check()) ok = false;
  return ok;
}

bool ScriptSession::run() { return first_ ? execute(first_) : false; }

bool ScriptSession::execute(Statement* first) {
  ActiveRun active;
  setGlobalSymbolTable(table_.get());
  setScriptRunStopped(false);
  ScriptValue result;
  bool allDefined = true;
  lastSaidWhy_ = false;
  runStatementChain(first, result, allDefined, &lastSaidWhy_);
  if (scriptRunStopped()) return false;
  return result.isDefined();
}

bool ScriptSession::runText(const String& text) {
  ActiveRun active;
  setGlobalSymbolTable(table_.get());
  std::istringstream input(text.str());
  ScannerModes modes;
  modes.commandLine = true;
  Statement* before = last_;
  if (parseScript(*this, input, modes) != 0 || last_ == before) return false;
  return execute(last_);
}

bool ScriptSession::reset() {
  fileName_ = String();
  directory_ = String();
  Statement::deleteChain(first_);
  first_ = last_ = nullptr;
  registerBuiltins();
  return true;
}

// ---- the ways in ----------------------------------------------------------------------------

ScriptSession* scriptSession() { return state().session.get(); }

bool runScriptFile(const String& directory, const String& fileName) {
  return runInFreshSession(directory, fileName, nullptr);
}

bool runScriptStream(std::istream& input) {
  return runInFreshSession(String(), String("-"), &input);
}

bool runScriptText(const String& text) {
  return ensureSession().runText(text);
}

void clearScriptSession() {
  SessionState& st = state();
  if (!st.session) return;
  if (st.activeDepth > 0) st.resetPending = true;
  else st.session->reset();
}

ExprNode* makeCompletedCall(ExprNode* expression) {
  ScriptValue v;
  evaluateTop(expression, v, false);
  if (v.kind() == ScriptValueKind::BUILTIN_FUNC || v.kind() == ScriptValueKind::USER_FUNC)
    return new CallExpr(expression, nullptr);
  return nullptr;
}

// ---- output ---------------------------------------------------------------------------------

void setScriptOutputSink(ScriptOutputSink sink) { state().sink = std::move(sink); }

ScriptOutputSink scriptOutputSink() { return state().sink; }

void writeScriptOutput(int channel, const String& text, bool lineBreak) {
  SessionState& st = state();
  if (st.sink) st.sink(channel, text, lineBreak);
}

void reportCommandError(int code, BuiltinHandler handler) {
  String name;
  String text;
  if (!builtinCommandName(handler, name)) text = "Error, unrecognised function";
  else if (code == 1) text = String::format("Error in parameter list for %s", name.c_str());
  else if (code == 5) text = String::format("Error in %s, no design is loaded", name.c_str());
  else text = String::format("Error in %s", name.c_str());
  writeScriptOutput(kScriptMessageChannel, text, true);
  noteScriptFault();
}

void noteScriptFault() { ++state().faults; }

int scriptFaultCount() { return state().faults; }

const std::vector<String>& scriptsEndedWithoutValue() { return state().endedWithoutValue; }

void resetScriptState() {
  SessionState& st = state();
  st.session.reset();
  st.activeDepth = 0;
  st.fileDepth = 0;
  st.resetPending = false;
  st.sink = nullptr;
  st.runningFiles.clear();
  st.faults = 0;
  st.endedWithoutValue.clear();
  setGlobalSymbolTable(nullptr);
  resetValueCellPool();
  resetStatementSerials();
  setScriptRunStopped(false);
}

}  // namespace tw
