/*
 * Evaluates a parsed script expression by recursive virtual calls: value() computes a result,
 * storage() gives the place an assignment writes to, and nameOf() supplies a name for messages.
 * Identifier nodes are bound to the global symbol table when they are built, so the variables'
 * contents live outside the tree. Operators fetch their operands' values, pass them to the value
 * functions of the script types and put the outcome in a fresh cell. Kinds of expression that
 * cannot be assigned to give a scratch cell as storage, so a write to them is lost without an
 * error. Cells stay until they are reset, so evaluateTop copies its result out before releasing
 * them.
 */
#include "script/screval.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "script/scrarray.h"
#include "script/scrsess.h"
#include "script/scrsym.h"
#include "script/scrtoken.h"

namespace tw {

namespace T = ScriptToken;

// Print methods share this table for unary and binary use, so MINUS serves both negation and
// subtraction. An unknown token gives an empty string rather than null, which keeps the result fit
// for streaming.
const char* ScriptToken::tokenSpelling(int token) {
  switch (token) {
    case SIZEOF: return "sizeof";
    case PTR_OP: return "->";
    case INC_OP: return "++";
    case DEC_OP: return "--";
    case LEFT_OP: return "<<";
    case RIGHT_OP: return ">>";
    case LE_OP: return "<=";
    case GE_OP: return ">=";
    case EQ_OP: return "==";
    case NE_OP: return "!=";
    case AND_OP: return "&&";
    case OR_OP: return "||";
    case MUL_ASSIGN: return "*=";
    case DIV_ASSIGN: return "/=";
    case MOD_ASSIGN: return "%=";
    case ADD_ASSIGN: return "+=";
    case SUB_ASSIGN: return "-=";
    case LEFT_ASSIGN: return "<<=";
    case RIGHT_ASSIGN: return ">>=";
    case AND_ASSIGN: return "&=";
    case XOR_ASSIGN: return "^=";
    case OR_ASSIGN: return "|=";
    case EQUALS: return "=";
    case DOT: return ".";
    case AMPER: return "&";
    case BANG: return "!";
    case TWID: return "~";
    case MINUS: return "-";
    case PLUS: return "+";
    case SPLAT: return "*";
    case SLASH: return "/";
    case PERCENT: return "%";
    case LESS: return "<";
    case GREAT: return ">";
    case HAT: return "^";
    case BAR: return "|";
    default: return "";
  }
}

namespace {

// The value operator of a binary token, or of the operator part of a compound assignment.
bool valueOpOf(int token, ValueOp& op) {
  // Plain and compound tokens lead to the same operator, so + and += both give Add. A caller that
  // accepts just one of the two groups must therefore test the token range itself, as BinaryExpr
  // and AssignExpr do. On false, op is left unset.
  switch (token) {
    case T::LEFT_OP: case T::LEFT_ASSIGN: op = ValueOp::ShiftLeft; return true;
    case T::RIGHT_OP: case T::RIGHT_ASSIGN: op = ValueOp::ShiftRight; return true;
    case T::LE_OP: op = ValueOp::LessEqual; return true;
    case T::GE_OP: op = ValueOp::GreaterEqual; return true;
    case T::EQ_OP: op = ValueOp::Equal; return true;
    case T::NE_OP: op = ValueOp::NotEqual; return true;
    case T::AND_OP: op = ValueOp::LogicalAnd; return true;
    case T::OR_OP: op = ValueOp::LogicalOr; return true;
    case T::AMPER: case T::AND_ASSIGN: op = ValueOp::BitAnd; return true;
    case T::MINUS: case T::SUB_ASSIGN: op = ValueOp::Subtract; return true;
    case T::PLUS: case T::ADD_ASSIGN: op = ValueOp::Add; return true;
    case T::SPLAT: case T::MUL_ASSIGN: op = ValueOp::Multiply; return true;
    case T::SLASH: case T::DIV_ASSIGN: op = ValueOp::Divide; return true;
    case T::PERCENT: case T::MOD_ASSIGN: op = ValueOp::Remainder; return true;
    case T::LESS: op = ValueOp::Less; return true;
    case T::GREAT: op = ValueOp::Greater; return true;
    case T::HAT: case T::XOR_ASSIGN: op = ValueOp::BitXor; return true;
    case T::BAR: case T::OR_ASSIGN: op = ValueOp::BitOr; return true;
    default: return false;
  }
}

// Each call gives a new cell, so a write through one UNDEF result cannot show up in another.
ScriptValue* undefCell() { return allocScriptValue(); }

void printNode(const ExprNode* node, std::ostream& out) {
  if (node) node->print(0, out);
}

// Checks every node given (all of them, also after one failed).
bool checkAll(std::initializer_list<ExprNode*> nodes) {
  // The loop does not stop at the first failure, so one pass reports the problems of every
  // operand. Null operands count as correct.
  bool ok = true;
  for (ExprNode* n : nodes)
    if (n && !n->check()) ok = false;
  return ok;
}

// The identifiers of each expression of a chain, in order.
void collectChainSymbols(const ExprNode* first, ScriptArray& list) {
  // A node's collectSymbols leaves out its own next link, so an operand that is a comma expression
  // or an argument list has to be walked here.
  for (const ExprNode* n = first; n; n = n->next()) n->collectSymbols(list);
}

}  // namespace

// A node type without its own print shows up in the output as this text instead of vanishing.
void ScriptNode::print(int, std::ostream& out) const { out << "no print method\n"; }

// ---- ExprNode -------------------------------------------------------------------------------

ExprNode::~ExprNode() {
  // Each node is cut from the chain before it is deleted, so its own destructor finds no next link
  // and returns at once. A chain of thousands of elements therefore needs no more stack than a
  // chain of two.
  ExprNode* n = next_;
  next_ = nullptr;
  while (n) {
    ExprNode* after = n->next_;
    n->next_ = nullptr;
    delete n;
    n = after;
  }
}

// Suits leaves such as constants and string literals, which contain no identifier and add nothing.
void ExprNode::collectSymbols(ScriptArray&) const {}

// Walks to the end of the chain first, so the cost grows with its length. Whatever already hangs
// behind the new node comes along, and this chain then owns it. The node must not be in the chain
// already, or the links would form a loop.
void ExprNode::append(ExprNode* node) {
  ExprNode* last = this;
  while (last->next_) last = last->next_;
  last->next_ = node;
}

// A leaf has depth 1 and a parent is one above its deepest operand. In a + b * c the product has
// depth 2 and the sum 3. Constructors call this once, so operands must be complete by then.
void ExprNode::setDepth(const ExprNode* a, const ExprNode* b, const ExprNode* c) {
  int below = 0;
  for (const ExprNode* n : {a, b, c})
    if (n) below = std::max(below, n->depth_);
  depth_ = below + 1;
}

void printExprChain(const ExprNode* first, const char* separator, std::ostream& out) {
  for (const ExprNode* n = first; n; n = n->next()) {
    if (n != first) out << separator;
    n->print(0, out);
  }
}

// Gives an empty string for a null node, an UNDEF name or a name without text. The text() test is
// needed because a std::string must not be built from a null pointer.
std::string nodeNameText(ExprNode* node) {
  ScriptValue* name = node ? node->nameOf() : nullptr;
  if (name && name->kind() == ScriptValueKind::STRING && name->text()) return name->text();
  return std::string();
}

// The copy has to come before the reset, since the value usually sits in one of the cells being
// released. With reset false the cells of an evaluation still in progress stay valid.
void evaluateTop(ExprNode* expression, ScriptValue& result, bool reset) {
  if (expression) result = *expression->value();
  else result.clear();
  if (reset) resetValueCells();
}

// ---- IdentifierExpr -------------------------------------------------------------------------

IdentifierExpr::IdentifierExpr(const char* name) {
  // An existing symbol is reused, so every mention of a name refers to the same variable. Without
  // a table symbol_ stays UNDEF, and storage and nameOf then fall back to scratch cells.
  SymbolTable* table = globalSymbolTable();
  if (table && !table->find(name, symbol_)) table->define(name, symbol_);
}

void IdentifierExpr::print(int, std::ostream& out) const {
  const char* name = nullptr;
  SymbolTable* table = globalSymbolTable();
  if (table && symbol_.kind() == ScriptValueKind::SYMBOL && table->nameOf(symbol_, name) && name)
    out << name;
}

ScriptValue* IdentifierExpr::value() { return allocateValueCell(symbol_); }

// Resolves to the variable itself, not a copy, which is what makes assignments and ++ take effect.
ScriptValue* IdentifierExpr::storage() {
  if (symbol_.kind() != ScriptValueKind::SYMBOL) return undefCell();
  return &symbol_.resolve();
}

ScriptValue* IdentifierExpr::nameOf() {
  const char* name = nullptr;
  SymbolTable* table = globalSymbolTable();
  if (table && symbol_.kind() == ScriptValueKind::SYMBOL && table->nameOf(symbol_, name) && name)
    return allocateValueCell(ScriptValue(name));
  return undefCell();
}

// Using the count as the key appends: for a + b on an empty list, a gets key 0 and b key 1. A name
// used twice gets two elements.
void IdentifierExpr::collectSymbols(ScriptArray& list) const {
  list.insertOrFind(list.count()).setSymbolWords(symbol_.bucket(), symbol_.depth());
}

// ---- BinaryExpr and AssignExpr --------------------------------------------------------------

BinaryExpr::BinaryExpr(ExprNode* left, int op, ExprNode* right)
    : op_(op), left_(left), right_(right) {
  setDepth(left, right);
}

BinaryExpr::~BinaryExpr() {
  delete left_;
  delete right_;
}

void BinaryExpr::print(int, std::ostream& out) const {
  printNode(left_, out);
  out << ' ' << ScriptToken::tokenSpelling(op_) << ' ';
  printNode(right_, out);
}

bool BinaryExpr::check() { return checkAll({left_, right_}); }

void BinaryExpr::collectSymbols(ScriptArray& list) const {
  collectChainSymbols(left_, list);
  collectChainSymbols(right_, list);
}

// The right operand is evaluated first, so its side effects are visible to the left: a + (a = 5)
// gives 10 whatever a held before. Both sides are evaluated before the operator is looked at, &&
// and || included.
ScriptValue* BinaryExpr::value() {
  ScriptValue* right = right_ ? right_->value() : undefCell();
  ScriptValue* left = left_ ? left_->value() : undefCell();
  ValueOp op;
  // valueOpOf also accepts compound tokens, which belong to AssignExpr, so they are turned away
  // here. The test relies on MUL_ASSIGN to OR_ASSIGN being numbered without other operators
  // between them.
  if (!valueOpOf(op_, op) || (op_ >= T::MUL_ASSIGN && op_ <= T::OR_ASSIGN))
    return undefCell();
  return allocateValueCell(binaryOp(op, *left, *right));
}

ScriptValue* BinaryExpr::storage() { return undefCell(); }

ScriptValue* BinaryExpr::nameOf() { return undefCell(); }

// The assignment itself happens in storage, so calling value and storage on the same node would
// perform it twice.
ScriptValue* AssignExpr::value() { return allocateValueCell(*storage()); }

// Order matters: the right side is evaluated first, then the target's storage is sought and
// written. In a = b = 3 the inner assignment stores 3 in b and its value then goes to a.
ScriptValue* AssignExpr::storage() {
  ScriptValue t;
  ValueOp op;
  if (op_ == T::EQUALS) {
    // Copied into a local because value() may point at a live list element, which evaluating the
    // target could still change.
    t = *right_->value();
  } else if (op_ >= T::MUL_ASSIGN && op_ <= T::OR_ASSIGN && valueOpOf(op_, op)) {
    // With a at 4, a += 3 reads 3, then 4, and stores 7. The target is the left operand, which
    // matters for -=, /= and the shifts.
    ScriptValue* v = right_->value();
    ScriptValue* target = left_->value();
    t = binaryOp(op, *target, *v);
  }
  // Returning the target's storage lets an assignment be the target of another one. If the target
  // is a call or a sum, this is a scratch cell and the value is dropped.
  ScriptValue* s = left_->storage();
  *s = t;
  return s;
}

ScriptValue* AssignExpr::nameOf() { return left_->nameOf(); }

// ---- ConditionalExpr ------------------------------------------------------------------------

ConditionalExpr::ConditionalExpr(ExprNode* condition, ExprNode* then, ExprNode* otherwise)
    : condition_(condition), then_(then), else_(otherwise) {
  setDepth(condition, then, otherwise);
}

ConditionalExpr::~ConditionalExpr() {
  delete condition_;
  delete then_;
  delete else_;
}

void ConditionalExpr::print(int, std::ostream& out) const {
  printNode(condition_, out);
  out << " ? ";
  printNode(then_, out);
  out << " : ";
  printNode(else_, out);
}

bool ConditionalExpr::check() { return checkAll({condition_, then_, else_}); }

void ConditionalExpr::collectSymbols(ScriptArray& list) const {
  for (const ExprNode* n : {condition_, then_, else_}) collectChainSymbols(n, list);
}

// Just the chosen branch is evaluated, so side effects in the other do not happen, while check
// covers both.
ScriptValue* ConditionalExpr::value() {
  ScriptValue k = *condition_->value();
  std::int32_t i = 0;
  // A condition without an integer (undefined, not a number, not finite) chooses neither.
  if (!k.integerValue(i)) return undefCell();
  return allocateValueCell(*(i == 0 ? else_ : then_)->value());
}

ScriptValue* ConditionalExpr::storage() { return undefCell(); }

ScriptValue* ConditionalExpr::nameOf() { return undefCell(); }

// ---- PrefixExpr and PostfixExpr -------------------------------------------------------------

PrefixExpr::PrefixExpr(int op, ExprNode* operand) : op_(op), operand_(operand) {
  setDepth(operand);
}

PrefixExpr::~PrefixExpr() { delete operand_; }

void PrefixExpr::print(int, std::ostream& out) const {
  out << ScriptToken::tokenSpelling(op_);
  // Keeps the word apart from its operand; the symbol operators need no space.
  if (op_ == T::SIZEOF) out << ' ';
  printNode(operand_, out);
}

bool PrefixExpr::check() { return checkAll({operand_}); }

void PrefixExpr::collectSymbols(ScriptArray& list) const { collectChainSymbols(operand_, list); }

// ++ and -- work on the operand's storage, so the variable itself changes; the others read its
// value and leave it alone. sizeof evaluates its operand, side effects included. An operator not
// listed gives UNDEF.
ScriptValue* PrefixExpr::value() {
  if (!operand_) return undefCell();
  switch (op_) {
    case T::SIZEOF: return allocateValueCell(operand_->value()->sizeOf());
    case T::INC_OP: return allocateValueCell(prefixIncrement(*operand_->storage(), 1.0f));
    case T::DEC_OP: return allocateValueCell(prefixIncrement(*operand_->storage(), -1.0f));
    case T::BANG: return allocateValueCell(logicalNot(*operand_->value()));
    case T::TWID: return allocateValueCell(bitwiseNot(*operand_->value()));
    case T::MINUS: return allocateValueCell(negateValue(*operand_->value()));
    default: return undefCell();
  }
}

ScriptValue* PrefixExpr::storage() { return operand_ ? operand_->storage() : undefCell(); }

ScriptValue* PrefixExpr::nameOf() { return undefCell(); }

void PostfixExpr::print(int, std::ostream& out) const {
  printNode(operand_, out);
  out << ScriptToken::tokenSpelling(op_);
}

ScriptValue* PostfixExpr::value() {
  float delta = op_ == T::DEC_OP ? -1.0f : 1.0f;
  return allocateValueCell(postfixIncrement(*operand_->storage(), delta));
}

// Steps the variable and returns it, so a read through the result sees the new value. For a++ = 5
// with a at 1, a becomes 2 and is then overwritten with 5.
ScriptValue* PostfixExpr::storage() {
  float delta = op_ == T::DEC_OP ? -1.0f : 1.0f;
  ScriptValue* s = operand_->storage();
  postfixIncrement(*s, delta);
  return s;
}

// ---- IndexExpr ------------------------------------------------------------------------------

IndexExpr::IndexExpr(ExprNode* base, ExprNode* index) : base_(base), index_(index) {
  setDepth(base, index);
}

IndexExpr::~IndexExpr() {
  delete base_;
  delete index_;
}

void IndexExpr::print(int, std::ostream& out) const {
  printNode(base_, out);
  out << '[';
  printNode(index_, out);
  out << ']';
}

bool IndexExpr::check() { return checkAll({base_, index_}); }

void IndexExpr::collectSymbols(ScriptArray& list) const {
  collectChainSymbols(base_, list);
  collectChainSymbols(index_, list);
}

ScriptValue* IndexExpr::value() {
  // The index is evaluated before the base, so side effects in the index are visible to the base.
  ScriptValue* index = index_->value();
  ScriptValue* base = base_->value();
  std::int32_t key = 0;
  // Only a list has elements; anything else gives a scratch cell, so writing through it
  // leaves the base as it was. The base's cell holds a reference, so the element outlives
  // this evaluation.
  if (base->kind() != ScriptValueKind::LIST || !base->list() || !index->integerValue(key))
    return undefCell();
  // This is the live element, which is why storage can simply return value(). A missing key is
  // inserted even by a plain read: reading x[3] on an empty list leaves it with one element.
  return &base->list()->insertOrFind(key);
}

// An element is reported under the name of its list, so x[2] appears as x in messages.
ScriptValue* IndexExpr::nameOf() { return base_->nameOf(); }

// ---- CallExpr -------------------------------------------------------------------------------

CallExpr::CallExpr(ExprNode* callee, ExprNode* arguments)
    : callee_(callee), arguments_(arguments) {
  setDepth(callee, arguments);
}

CallExpr::~CallExpr() {
  delete callee_;
  delete arguments_;
}

void CallExpr::print(int, std::ostream& out) const {
  printNode(callee_, out);
  out << '(';
  printExprChain(arguments_, ",", out);
  out << ')';
}

// IdentifierExpr enters unknown names as UNDEF, so a misspelled command shows here as a callee
// without a value. The arguments are still checked afterwards, so their errors appear in the same
// pass.
bool CallExpr::check() {
  bool ok = true;
  if (!callee_->value()->isDefined()) {
    writeScriptOutput(kScriptMessageChannel,
                      String::format("couldn't find function %s", nodeNameText(callee_).c_str()),
                      true);
    ok = false;
  }
  if (arguments_ && !arguments_->check()) ok = false;
  return ok;
}

// Arguments go to the handler unevaluated, null when there are none. Calling something that is not
// a built-in gives its value and ignores the arguments: with x at 3, x() gives 3. A null result
// becomes UNDEF, so callers can dereference without a test.
ScriptValue* CallExpr::value() {
  ScriptValue* callee = callee_->value();
  BuiltinHandler handler = nullptr;
  if (!callee->builtinHandler(handler)) return callee;
  if (!handler) return undefCell();
  ScriptValue* result = handler(arguments_);
  return result ? result : undefCell();
}

ScriptValue* CallExpr::storage() { return undefCell(); }

void CallExpr::collectSymbols(ScriptArray& list) const {
  collectChainSymbols(callee_, list);
  collectChainSymbols(arguments_, list);
}

ScriptValue* CallExpr::nameOf() { return callee_->nameOf(); }

// ---- literals -------------------------------------------------------------------------------

StringExpr::StringExpr(const char* text) {
  // Only a leading quote triggers the stripping, and the last character then goes too without
  // being looked at. The four characters "ab" become ab; a lone quote or null text gives an empty
  // string.
  std::string s = text ? text : "";
  if (!s.empty() && s.front() == '"') s = s.size() >= 2 ? s.substr(1, s.size() - 2) : "";
  own_ = ScriptValue(s.c_str());
}

void StringExpr::print(int, std::ostream& out) const { own_.print(out); }

// Hands out a cell of its own, so overwriting the result does not alter the literal for the next
// evaluation.
ScriptValue* StringExpr::value() { return allocateValueCell(own_); }

void ConstantExpr::print(int, std::ostream& out) const { own_.print(out); }

// Makes nodeNameText give an empty string for a constant, whereas a string literal is named by its
// own text.
ScriptValue* ConstantExpr::nameOf() { return undefCell(); }

}  // namespace tw
