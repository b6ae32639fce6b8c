#pragma once
// Expression nodes of a parsed script and their evaluation. Every node gives its value, the
// storage an assignment through it writes to, and a value naming what it stands for.
// Results are value cells (valid until the next resetValueCells), except the own values of
// constants and string literals, which live with the node.
//
// A node owns its operands and the chain behind its next link (the elements of a comma
// expression or an argument list).

#include <iosfwd>

#include "script/scrval.h"

namespace tw {

class ScriptArray;

// The root of every syntax-tree node.
class ScriptNode {
public:
  ScriptNode() = default;
  ScriptNode(const ScriptNode&) = delete;
  ScriptNode& operator=(const ScriptNode&) = delete;
  virtual ~ScriptNode() = default;

  virtual void print(int indent, std::ostream& out) const;
  // Debugging hook; silent in normal operation.
  virtual void trace() const {}
};

class ExprNode : public ScriptNode {
public:
  ~ExprNode() override;   // the chain behind next goes too, without recursion

  virtual bool isIdentifier() const { return false; }
  // Static check before a script runs; every part is checked even after one failed.
  virtual bool check() { return true; }
  virtual ScriptValue* value() = 0;
  virtual ScriptValue* storage() = 0;
  virtual ScriptValue* nameOf() = 0;
  // Appends, for every identifier in the expression (its operands, argument lists included,
  // left first; not the chain behind its own next link), one element keyed by the list's
  // count that holds the identifier's symbol words and stays UNDEF.
  virtual void collectSymbols(ScriptArray& list) const;

  ExprNode* next() const { return next_; }
  void append(ExprNode* node);
  // Levels of operands below and including this node; the parser bounds it, so evaluation
  // cannot run out of stack.
  int depth() const { return depth_; }

protected:
  void setDepth(const ExprNode* a, const ExprNode* b = nullptr, const ExprNode* c = nullptr);

private:
  ExprNode* next_ = nullptr;
  int depth_ = 1;
};

// Prints an expression and the rest of its chain, separated by `separator`.
void printExprChain(const ExprNode* first, const char* separator, std::ostream& out);

class IdentifierExpr : public ExprNode {
public:
  // Binds the name in the global symbol table, entering it UNDEF when it is new.
  explicit IdentifierExpr(const char* name);
  void print(int indent, std::ostream& out) const override;
  bool isIdentifier() const override { return true; }
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;
  const ScriptValue& symbol() const { return symbol_; }

private:
  ScriptValue symbol_;
};

class BinaryExpr : public ExprNode {
public:
  BinaryExpr(ExprNode* left, int op, ExprNode* right);
  ~BinaryExpr() override;
  void print(int indent, std::ostream& out) const override;
  bool check() override;
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;
  int op() const { return op_; }

protected:
  int op_;
  ExprNode* left_;
  ExprNode* right_;
};

class AssignExpr : public BinaryExpr {
public:
  AssignExpr(ExprNode* target, int op, ExprNode* value) : BinaryExpr(target, op, value) {}
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
};

class ConditionalExpr : public ExprNode {
public:
  ConditionalExpr(ExprNode* condition, ExprNode* then, ExprNode* otherwise);
  ~ConditionalExpr() override;
  void print(int indent, std::ostream& out) const override;
  bool check() override;
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;

private:
  ExprNode* condition_;
  ExprNode* then_;
  ExprNode* else_;
};

class PrefixExpr : public ExprNode {
public:
  PrefixExpr(int op, ExprNode* operand);
  ~PrefixExpr() override;
  void print(int indent, std::ostream& out) const override;
  bool check() override;
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;

protected:
  int op_;
  ExprNode* operand_;
};

class PostfixExpr : public PrefixExpr {
public:
  PostfixExpr(ExprNode* operand, int op) : PrefixExpr(op, operand) {}
  void print(int indent, std::ostream& out) const override;
  ScriptValue* value() override;
  ScriptValue* storage() override;
};

class IndexExpr : public ExprNode {
public:
  IndexExpr(ExprNode* base, ExprNode* index);
  ~IndexExpr() override;
  void print(int indent, std::ostream& out) const override;
  bool check() override;
  ScriptValue* value() override;
  ScriptValue* storage() override { return value(); }
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;

private:
  ExprNode* base_;
  ExprNode* index_;
};

class CallExpr : public ExprNode {
public:
  CallExpr(ExprNode* callee, ExprNode* arguments);
  ~CallExpr() override;
  void print(int indent, std::ostream& out) const override;
  // Fails, writing "couldn't find function %s", when the callee has no value.
  bool check() override;
  ScriptValue* value() override;
  ScriptValue* storage() override;
  ScriptValue* nameOf() override;
  void collectSymbols(ScriptArray& list) const override;

private:
  ExprNode* callee_;
  ExprNode* arguments_;
};

class StringExpr : public ExprNode {
public:
  // The token text; its surrounding double quotes are dropped.
  explicit StringExpr(const char* text);
  void print(int indent, std::ostream& out) const override;
  ScriptValue* value() override;
  ScriptValue* storage() override { return &own_; }
  ScriptValue* nameOf() override { return &own_; }

private:
  ScriptValue own_;
};

class ConstantExpr : public ExprNode {
public:
  explicit ConstantExpr(const ScriptValue& value) : own_(value) {}
  void print(int indent, std::ostream& out) const override;
  ScriptValue* value() override { return &own_; }
  ScriptValue* storage() override { return &own_; }
  ScriptValue* nameOf() override;

private:
  ScriptValue own_;
};

// The top-level evaluation: `result` gets a copy of the expression's value (UNDEF for none);
// then, when `reset`, every value cell is released.
void evaluateTop(ExprNode* expression, ScriptValue& result, bool reset);

// The text naming a node for messages: its nameOf value's text when that is a STRING.
std::string nodeNameText(ExprNode* node);

}  // namespace tw
