/*
 * Runs, checks, prints and frees the statement chains of a script. A check pass marks expression
 * statements that fail; runStatementChain then executes a chain, and compound statements call it
 * again for their inner chain, while if and loop statements execute their branches directly. Three
 * counters or flags are shared by all statements: the serial number, the stop flag that unwinds
 * nested runs, and the count of failed statements that were run.
 */
#include "script/scrstmt.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "script/scrsess.h"
#include "script/scrtoken.h"

namespace tw {

namespace T = ScriptToken;

namespace {

// Wrappers made by asCompound take numbers too: for an if over one plain statement after a reset,
// the inner statement gets 0, the if 1 and the wrapper 2.
std::int32_t& serialCounter() {
  static std::int32_t counter = 0;
  return counter;
}

// One flag serves all nesting levels: the loop that sees the abort sets it, and each enclosing
// chain and loop tests it and ends in turn.
bool& stoppedFlag() {
  static bool stopped = false;
  return stopped;
}

// The runs of statements that failed their check, over the program run.
int& failedChecksRun() {
  static int count = 0;
  return count;
}

// What has said why a result is undefined, counted: the faults noted (a built-in command
// that refused its call) and the runs of statements whose check failed and said so.
int saidWhyMark() { return scriptFaultCount() + failedChecksRun(); }

// A null statement becomes an empty compound, which keeps then_ non-null; running it gives 1,
// since nothing in it was undefined.
CompStmt* asCompound(Statement* s) {
  if (s && s->isCompound()) return static_cast<CompStmt*>(s);
  return new CompStmt(s);
}

// The width counts the newline in the brace text, so at indent 0 three blanks come before the
// brace.
void printCompoundBrace(const char* brace, int indent, std::ostream& out) {
  out << std::setw(5 + indent) << brace;
}

}  // namespace

bool scriptRunStopped() { return stoppedFlag(); }
void setScriptRunStopped(bool stopped) { stoppedFlag() = stopped; }
void resetStatementSerials() { serialCounter() = 0; }

// `holds` is left untouched when the answer is false, so callers must test the answer first.
bool conditionValue(const ScriptValue& value, bool& holds) {
  std::int32_t i = 0;
  if (!value.integerValue(i)) return false;
  holds = i != 0;
  return true;
}

// ---- Statement ------------------------------------------------------------------------------

Statement::Statement() : serial_(serialCounter()++) {}

// A whole chain may be passed; it must not already be part of this one, or the links would form a
// circle.
void Statement::append(Statement* statement) {
  Statement* last = this;
  while (last->next_) last = last->next_;
  last->next_ = statement;
}

void Statement::deleteChain(Statement* first) {
  while (first) {
    // The successor is read before the delete because the link goes with the statement. Stack use
    // thus grows with the nesting of bodies, not with the length of a chain.
    Statement* after = first->next_;
    first->next_ = nullptr;
    delete first;
    first = after;
  }
}

void Statement::printPrefix(std::ostream& out) { out << "     "; }

// An empty chain leaves `result` and `*lastSaidWhy` as the caller set them, so the caller must
// initialise both.
void runStatementChain(Statement* first, ScriptValue& result, bool& allDefined,
                       bool* lastSaidWhy) {
  allDefined = true;
  Statement* s = first;
  while (s && !scriptRunStopped()) {
    Statement* next = s->next();
    ScriptValue r;
    // Taken before the statement runs, so only a count raised during it explains its result: from
    // 3 to 4 sets the flag, an older fault does not.
    const int said = saidWhyMark();
    if (s->execute(r, next)) {
      // One undefined result settles this for the whole chain: results 5, undefined, 7 leave
      // `result` at 7 but allDefined false.
      if (!r.isDefined()) allDefined = false;
      result = r;
      if (lastSaidWhy != nullptr) *lastSaidWhy = saidWhyMark() > said;
    }
    s = next;
  }
}

// ---- ExpStmt --------------------------------------------------------------------------------

bool ExpStmt::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  // Counted at the run rather than at the check, so that the rise falls between
  // runStatementChain's two marks for this very statement.
  if (checkFailed_) ++failedChecksRun();
  evaluateTop(expression_, result, true);
  return true;
}

bool ExpStmt::check() {
  if (expression_ && !expression_->check()) {
    std::ostringstream text;
    print(0, text);
    std::string form = text.str();
    // print ends the text with a newline, which is dropped for the message; its leading blanks
    // separate the text from "problem in".
    if (!form.empty() && form.back() == '\n') form.pop_back();
    reportMessage(Severity::Warning, MessageModule::Script, String("problem in") + form.c_str(),
                  kMsgExpressionError);
    noteScriptFault();
    checkFailed_ = true;
  }
  return true;
}

void ExpStmt::print(int, std::ostream& out) const {
  printPrefix(out);
  printExprChain(expression_, ", ", out);
  out << ";\n";
}

// ---- CompStmt -------------------------------------------------------------------------------

bool CompStmt::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  ScriptValue last;
  bool allDefined = true;
  runStatementChain(first_, last, allDefined);
  // The block's value tells only whether its results were all defined; the last statement's own
  // value is dropped.
  result = ScriptValue(allDefined ? 1.0f : 0.0f);
  return true;
}

bool CompStmt::check() {
  bool ok = true;
  for (Statement* s = first_; s; s = s->next())
    if (!s->check()) ok = false;
  return ok;
}

void CompStmt::print(int indent, std::ostream& out) const {
  printCompoundBrace("{\n", indent, out);
  for (Statement* s = first_; s; s = s->next()) s->print(indent + 2, out);
  printCompoundBrace("}\n", indent, out);
}

// ---- SelStmt and SwStmt ---------------------------------------------------------------------

SelStmt::SelStmt(ExprNode* condition, Statement* then, Statement* otherwise)
    : condition_(condition), then_(asCompound(then)) {
  // Without an else the link stays null, which is what execute, check and print test for. The
  // destructor's deleteChain frees both branches through it.
  if (otherwise) then_->append(asCompound(otherwise));
}

SelStmt::~SelStmt() {
  delete condition_;
  deleteChain(then_);
}

bool SelStmt::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  ScriptValue v;
  if (condition_) evaluateTop(condition_, v, true);
  bool holds = false;
  // An undefined condition runs neither branch, and the undefined result still counts against the
  // enclosing chain.
  if (!conditionValue(v, holds)) {
    result.clear();
    return true;
  }
  // then_ names its next link, the else-branch, as its successor. That is discarded here;
  // following it would run both branches.
  Statement* ignored = nullptr;
  if (holds) then_->execute(v, ignored);
  else if (Statement* otherwise = then_->next()) otherwise->execute(v, ignored);
  // With a false condition and no else, the result is the condition's own value, so `if (0) f();`
  // gives a defined 0.
  result = v;
  return true;
}

bool SelStmt::check() {
  bool ok = !condition_ || condition_->check();
  if (!then_->check()) ok = false;
  if (then_->next() && !then_->next()->check()) ok = false;
  return ok;
}

void SelStmt::print(int indent, std::ostream& out) const {
  printPrefix(out);
  out << "if (";
  printExprChain(condition_, ", ", out);
  out << ")\n";
  then_->print(indent, out);
  if (Statement* otherwise = then_->next()) {
    printPrefix(out);
    out << "else\n";
    otherwise->print(indent, out);
  }
}

// Reachable although check answers false: runText executes a typed line without calling
// checkStatements.
bool SwStmt::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  result.clear();
  return true;
}

// ---- LoopStmt -------------------------------------------------------------------------------

LoopStmt::LoopStmt(ExprNode* initial, ExprNode* condition, ExprNode* step, Statement* body,
                   bool testFirst)
    : SelStmt(condition, body, nullptr), initial_(initial), step_(step), testFirst_(testFirst) {}

// The condition and the body are freed by SelStmt's destructor, which runs after this one.
LoopStmt::~LoopStmt() {
  delete initial_;
  delete step_;
}

bool LoopStmt::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  if (initial_) {
    ScriptValue dropped;
    evaluateTop(initial_, dropped, true);
  }
  ScriptValue v;
  for (bool firstPass = true;; firstPass = false) {
    // Polled before every pass, the first included; without a condition, a stop is the only way
    // out of the loop.
    if (checkAbort() != 0) {
      setScriptRunStopped(true);
      v.clear();
      break;
    }
    // With testFirst_ false the first pass skips the test, so the body runs once even when the
    // condition is 0.
    if (condition_ && (testFirst_ || !firstPass)) {
      evaluateTop(condition_, v, true);
      bool holds = false;
      if (!conditionValue(v, holds)) {
        v.clear();
        break;
      }
      // The failing condition's value becomes the loop's result: a loop ended by a condition of 0
      // yields 0, which is defined.
      if (!holds) break;
    }
    Statement* ignored = nullptr;
    then_->execute(v, ignored);
    // A stop inside the body leaves before the step, so no further script expression is evaluated.
    if (scriptRunStopped()) break;
    if (step_) evaluateTop(step_, v, true);
  }
  result = v;
  return true;
}

// No early return on a failure, so every part is checked and can report its own problem.
bool LoopStmt::check() {
  bool ok = true;
  if (initial_ && !initial_->check()) ok = false;
  if (step_ && !step_->check()) ok = false;
  if (!SelStmt::check()) ok = false;
  return ok;
}

// All loops print in the for form; testFirst_ does not show in the text.
void LoopStmt::print(int indent, std::ostream& out) const {
  printPrefix(out);
  out << "for (";
  printExprChain(initial_, ", ", out);
  out << ";";
  printExprChain(condition_, ", ", out);
  out << ";";
  printExprChain(step_, ", ", out);
  out << ")\n";
  then_->print(indent, out);
}

// ---- JumpStmt, CommentStmt, FuncDef ---------------------------------------------------------

bool JumpStmt::execute(ScriptValue& result, Statement*& next) {
  // The token number serves as a defined result, so a jump does not turn the enclosing block's
  // value to 0.
  result = ScriptValue(static_cast<float>(token_));
  // break and continue end the chain being run; goto has nowhere to go and goes on.
  next = token_ == T::BREAK || token_ == T::CONTINUEON ? nullptr : this->next();
  return true;
}

void JumpStmt::print(int, std::ostream& out) const {
  printPrefix(out);
  switch (token_) {
    case T::BREAK: out << "break;\n"; break;
    case T::EXEC: out << "run\n"; break;
    case T::RETURN:
      out << "return";
      printExprChain(target_, ", ", out);
      out << ";\n";
      break;
    default: break;
  }
}

// The statement owns a copy, freed by its destructor; null becomes an empty text so that print has
// a string to write.
CommentStmt::CommentStmt(const char* text) : text_(dupString(text ? text : "")) {}

bool CommentStmt::execute(ScriptValue&, Statement*& next) {
  next = this->next();
  // Answering false keeps the earlier result, so a script that ends in a comment still has the
  // value of the statement before it.
  return false;
}

void CommentStmt::print(int, std::ostream& out) const {
  printPrefix(out);
  out << text_ << '\n';
}

FuncDef::~FuncDef() {
  delete name_;
  delete parameters_;
  delete body_;
}

bool FuncDef::execute(ScriptValue& result, Statement*& next) {
  next = this->next();
  // The undefined result counts, so a script whose last statement is a definition ends without a
  // value.
  result.clear();
  return true;
}

void FuncDef::print(int, std::ostream& out) const { out << "FuncDef"; }

}  // namespace tw
