#pragma once
// Statements of a parsed script. A script is a chain of statements linked through their next
// link; a runner executes one, keeps its result and goes on with the statement it names as
// next, until none is named. A statement owns its expressions and sub-statements; chains are
// freed and walked without recursion.

#include <cstdint>
#include <iosfwd>

#include "script/screval.h"

namespace tw {

class CompStmt;

class Statement : public ScriptNode {
public:
  Statement();
  ~Statement() override = default;

  // Runs the statement: `result` gets its value and `next` the statement to run after it.
  // False when the statement yields no result of its own (a comment): the runner's result
  // stays what it was.
  virtual bool execute(ScriptValue& result, Statement*& next) = 0;
  virtual bool isCompound() const { return false; }
  virtual bool check() { return true; }

  void append(Statement* statement);
  Statement* next() const { return next_; }
  std::int32_t serial() const { return serial_; }

  // Deletes a chain, from `first` on, one statement at a time.
  static void deleteChain(Statement* first);

protected:
  // The five-blank prefix of every line of the text form.
  static void printPrefix(std::ostream& out);

private:
  friend class ScriptSession;
  std::int32_t serial_;
  Statement* next_ = nullptr;
};

// Runs a chain from `first`: `result` is the last result given, `allDefined` whether every
// result given was defined. Stops early when the run is stopped. `lastSaidWhy`, when given,
// tells whether what gave the last result has said why it may be undefined: a built-in
// command refused its call while it ran, or a statement that failed its check ran.
void runStatementChain(Statement* first, ScriptValue& result, bool& allDefined,
                       bool* lastSaidWhy = nullptr);

// A loop pass polls the abort check; Stop or cancel ends the whole run, which then answers
// false. The runners test this after every statement.
bool scriptRunStopped();
void setScriptRunStopped(bool stopped);
// The serial numbers of statements start again at 0 (the program-wide reset).
void resetStatementSerials();

class ExpStmt : public Statement {
public:
  explicit ExpStmt(ExprNode* expression) : expression_(expression) {}
  ~ExpStmt() override { delete expression_; }
  bool execute(ScriptValue& result, Statement*& next) override;
  // A failing expression is reported ("problem in" and the statement's text), not refused.
  bool check() override;
  void print(int indent, std::ostream& out) const override;

private:
  ExprNode* expression_;
  bool checkFailed_ = false;   // said at the check: its run yields undefined
};

class CompStmt : public Statement {
public:
  explicit CompStmt(Statement* first) : first_(first) {}
  ~CompStmt() override { deleteChain(first_); }
  bool execute(ScriptValue& result, Statement*& next) override;
  bool isCompound() const override { return true; }
  bool check() override;
  void print(int indent, std::ostream& out) const override;
  Statement* first() const { return first_; }

private:
  Statement* first_;
};

// if: the else-branch is not a field but the then-branch's next statement.
class SelStmt : public Statement {
public:
  SelStmt(ExprNode* condition, Statement* then, Statement* otherwise);
  ~SelStmt() override;
  bool execute(ScriptValue& result, Statement*& next) override;
  bool check() override;
  void print(int indent, std::ostream& out) const override;

protected:
  ExprNode* condition_;
  CompStmt* then_;   // never null
};

// switch: parsed and kept, but it runs nothing and fails the check.
class SwStmt : public SelStmt {
public:
  SwStmt(ExprNode* expression, Statement* body) : SelStmt(expression, body, nullptr) {}
  bool execute(ScriptValue& result, Statement*& next) override;
  bool check() override { return false; }
  void print(int indent, std::ostream& out) const override {}
};

// while, for and do: `testFirst` false runs the body once before the first test.
class LoopStmt : public SelStmt {
public:
  LoopStmt(ExprNode* initial, ExprNode* condition, ExprNode* step, Statement* body,
           bool testFirst = true);
  ~LoopStmt() override;
  bool execute(ScriptValue& result, Statement*& next) override;
  bool check() override;
  void print(int indent, std::ostream& out) const override;

private:
  ExprNode* initial_;
  ExprNode* step_;
  bool testFirst_;
};

// break, continue and goto. break and continue end the chain being run; goto goes on.
class JumpStmt : public Statement {
public:
  JumpStmt(int token, ExprNode* target) : token_(token), target_(target) {}
  ~JumpStmt() override { delete target_; }
  bool execute(ScriptValue& result, Statement*& next) override;
  bool check() override { return !target_ || target_->check(); }
  void print(int indent, std::ostream& out) const override;

private:
  int token_;
  ExprNode* target_;
};

class CommentStmt : public Statement {
public:
  explicit CommentStmt(const char* text);
  ~CommentStmt() override { freeString(text_); }
  bool execute(ScriptValue& result, Statement*& next) override;
  void print(int indent, std::ostream& out) const override;

private:
  char* text_;
};

// A function definition is parsed and kept; it defines nothing.
class FuncDef : public Statement {
public:
  FuncDef(ExprNode* name, ExprNode* parameters) : name_(name), parameters_(parameters) {}
  ~FuncDef() override;
  void setBody(CompStmt* body) { body_ = body; }
  bool execute(ScriptValue& result, Statement*& next) override;
  void print(int indent, std::ostream& out) const override;

private:
  ExprNode* name_;
  ExprNode* parameters_;
  CompStmt* body_ = nullptr;
};

// A condition's verdict: false when it has no integer (undefined, not a number, not finite).
bool conditionValue(const ScriptValue& value, bool& holds);

}  // namespace tw
