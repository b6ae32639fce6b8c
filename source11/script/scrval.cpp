/*
 * Gives script values their ownership, conversion, printing and arithmetic, and runs the pool of
 * cells for intermediate results. The kind decides how the two words are read and what must be
 * freed, so the constructors, copyFrom and clear have to agree on it. Reads of a variable go
 * through deref, which copies the value out of the global symbol table; writes go through resolve,
 * which returns the cell itself. The operators build on both and answer UNDEF for unsuitable
 * operands. Pool cells are handed out in order and released together down to a floor that nested
 * runs raise.
 */
#include "script/scrval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "foundation/directn.h"
#include "foundation/side.h"
#include "script/scrarray.h"
#include "script/scrsym.h"
#include "session/scrform.h"

namespace tw {

namespace {

// Marks a default-constructed value, while clear leaves zeros. The word is not null, so ownership
// has to be judged by the kind and not by testing the pointer.
constexpr std::uintptr_t kFreshWord = 0xF0F0;

// The range test relies on BLOCK_REF to INSTANCE_REF (13 to 17) being consecutive enumerators. A
// new kind placed among them would have its first word freed as text.
bool ownsFirstText(ScriptValueKind kind) {
  return kind == ScriptValueKind::STRING ||
         (kind >= ScriptValueKind::BLOCK_REF && kind <= ScriptValueKind::INSTANCE_REF);
}

bool ownsSecondText(ScriptValueKind kind) {
  return kind >= ScriptValueKind::LAYOUT_REF && kind <= ScriptValueKind::INSTANCE_REF;
}

// The value stored in a SYMBOL's entry, or null when the table does not hold it.
const ScriptValue* symbolTarget(const ScriptValue& symbol) {
  SymbolTable* table = globalSymbolTable();
  return table ? table->valueOf(symbol) : nullptr;
}

}  // namespace

char* dupString(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

void freeString(char* text) { delete[] text; }

// ---- construction and release -------------------------------------------------------------

ScriptValue::ScriptValue() : kind_(Kind::UNDEF) {
  first_.bits = kFreshWord;
  second_.bits = kFreshWord;
}

ScriptValue::ScriptValue(float number) : kind_(Kind::NUMBER) {
  // The float may cover only part of the word, so the whole word is zeroed first to leave no
  // indeterminate bytes beside it.
  first_.bits = 0;
  second_.bits = 0;
  first_.number = number;
}

ScriptValue::ScriptValue(Kind kind, float word) : kind_(kind) {
  first_.bits = 0;
  second_.bits = 0;
  first_.number = word;
}

ScriptValue::ScriptValue(BuiltinHandler handler) : kind_(Kind::BUILTIN_FUNC) {
  first_.bits = 0;
  second_.bits = 0;
  first_.handler = handler;
}

// A null text still makes a STRING, with a null pointer inside; sizeOf counts it as length 0.
ScriptValue::ScriptValue(const char* text) : kind_(Kind::STRING) {
  second_.bits = 0;
  first_.text = dupString(text);
}

ScriptValue::ScriptValue(ScriptArray* list) : kind_(Kind::LIST) {
  second_.bits = 0;
  first_.list = list;
  // This reference is given back by releaseList, so each LIST value accounts for exactly one
  // count.
  if (list) list->addReference();
}

ScriptValue::ScriptValue(Kind kind, const char* name) : kind_(kind) {
  second_.bits = 0;
  first_.text = dupString(name);
}

ScriptValue::ScriptValue(Kind kind, const char* name, const char* second) : kind_(kind) {
  first_.text = dupString(name);
  second_.text = dupString(second);
}

// Keeps a SYMBOL as a SYMBOL, unlike assignment, which stores the value behind it. Code that must
// pass a reference on has to construct from it, not assign it.
ScriptValue::ScriptValue(const ScriptValue& other) : kind_(Kind::UNDEF) {
  first_.bits = 0;
  second_.bits = 0;
  copyFrom(other);
}

// The words are copied raw first, then owned text is replaced by a private copy and a list's count
// is raised. Without the second step two values would free the same text. Whatever the target held
// before is overwritten unreleased, hence the need for a cleared one.
void ScriptValue::copyFrom(const ScriptValue& other) {
  kind_ = other.kind_;
  first_ = other.first_;
  second_ = other.second_;
  if (ownsFirstText(kind_)) first_.text = dupString(other.first_.text);
  if (ownsSecondText(kind_)) second_.text = dupString(other.second_.text);
  if (kind_ == Kind::LIST && first_.list) first_.list->addReference();
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other) {
  // The source is copied out before the target is cleared, so self-assignment works, and so does
  // assigning a value that lives inside the list the target is about to release.
  ScriptValue source = other.deref();
  clear();
  switch (source.kind_) {
    case Kind::USER_FUNC:
    case Kind::RESERVED_10:
    case Kind::RESERVED_11:
    case Kind::RESERVED_12:
      break;   // the target stays UNDEF
    default:
      copyFrom(source);
      break;
  }
  return *this;
}

ScriptValue ScriptValue::makeBlock(const String& block) {
  return ScriptValue(Kind::BLOCK_REF, block.c_str());
}
ScriptValue ScriptValue::makeLayout(const String& block, const String& layout) {
  return ScriptValue(Kind::LAYOUT_REF, block.c_str(), layout.c_str());
}
ScriptValue ScriptValue::makeNet(const String& block, const String& net) {
  return ScriptValue(Kind::NET_REF, block.c_str(), net.c_str());
}
ScriptValue ScriptValue::makePrimitive(const String& block, const String& primitive) {
  return ScriptValue(Kind::PRIMITIVE_REF, block.c_str(), primitive.c_str());
}
ScriptValue ScriptValue::makeInstance(const String& block, const String& instance) {
  return ScriptValue(Kind::INSTANCE_REF, block.c_str(), instance.c_str());
}
// The code is held as a float, exact up to 16777216 in magnitude, and asInt turns it back into an
// integer.
ScriptValue ScriptValue::makeDirection(int code) {
  return ScriptValue(Kind::DIRECTION, static_cast<float>(code));
}
ScriptValue ScriptValue::makeSide(int code) {
  return ScriptValue(Kind::SIDE, static_cast<float>(code));
}

// Initialise a value from the result to keep the reference; assigning it would store the entry's
// value instead.
ScriptValue ScriptValue::makeSymbol(std::uint32_t bucket, std::uint32_t depth) {
  ScriptValue v;
  v.setSymbol(bucket, depth);
  return v;
}

void ScriptValue::setSymbol(std::uint32_t bucket, std::uint32_t depth) {
  clear();
  kind_ = Kind::SYMBOL;
  first_.bucket = bucket;
  second_.depth = depth;
}

void ScriptValue::setSymbolWords(std::uint32_t bucket, std::uint32_t depth) {
  clear();
  first_.bucket = bucket;
  second_.depth = depth;
}

void ScriptValue::releaseList() {
  if (kind_ != Kind::LIST || !first_.list) return;
  ScriptArray* list = first_.list;
  // The pointer is nulled before the count drops, so a repeated call finds nothing to release. The
  // array is deleted only when dropReference reports true.
  first_.list = nullptr;
  if (list->dropReference()) delete list;
}

void ScriptValue::freeStrings() {
  if (ownsSecondText(kind_)) {
    freeString(second_.text);
    second_.text = nullptr;
  }
  if (ownsFirstText(kind_)) {
    freeString(first_.text);
    first_.text = nullptr;
  }
}

// Both release steps read kind_ to learn what is owned, so they must run before it becomes UNDEF.
// Clearing twice is harmless because the second pass sees a kind that owns nothing.
void ScriptValue::clear() {
  releaseList();
  freeStrings();
  kind_ = Kind::UNDEF;
  first_.bits = 0;
  second_.bits = 0;
}

// ---- inspection and conversion ------------------------------------------------------------

bool ScriptValue::isNumeric() const {
  switch (kind_) {
    case Kind::NUMBER: case Kind::DIRECTION: case Kind::PREFIXED_NUMBER: case Kind::SIDE:
    case Kind::RESERVED_10: case Kind::RESERVED_11: case Kind::RESERVED_12:
      return true;
    default:
      return false;
  }
}

// Answers an independent copy, though a copied LIST still shares its array through the count. A
// SYMBOL gives UNDEF when there is no global table or the table has no such entry.
ScriptValue ScriptValue::deref() const {
  const ScriptValue* v = this;
  // Entries never hold a SYMBOL (assignment stores the deref), so this ends at once.
  while (v->kind_ == Kind::SYMBOL) {
    v = symbolTarget(*v);
    if (!v) return ScriptValue();
  }
  switch (v->kind_) {
    case Kind::RESERVED_10: case Kind::RESERVED_11: case Kind::RESERVED_12:
      return ScriptValue();
    default:
      return *v;
  }
}

ScriptValue& ScriptValue::resolve() {
  ScriptValue* v = this;
  while (v->kind_ == Kind::SYMBOL) {
    SymbolTable* table = globalSymbolTable();
    ScriptValue* target = table ? table->valueOf(*v) : nullptr;
    // A reference that leads nowhere gets a scratch cell, so callers can write without a null
    // check. That cell lasts only until the pool releases it.
    if (!target) return *allocScriptValue();
    v = target;
  }
  switch (v->kind_) {
    // Assigning to a built-in's name writes to a scratch cell, which leaves the command in its
    // table entry unchanged.
    case Kind::BUILTIN_FUNC: case Kind::USER_FUNC:
    case Kind::RESERVED_10: case Kind::RESERVED_11: case Kind::RESERVED_12:
      return *allocScriptValue();
    default:
      return *v;
  }
}

namespace {

// Follows a SYMBOL and then demands the exact kind: a DIRECTION asked for as NUMBER gives UNDEF
// even though it too holds a float.
ScriptValue convert(const ScriptValue& value, ScriptValueKind accepted) {
  if (value.kind() == ScriptValueKind::SYMBOL) return convert(value.deref(), accepted);
  if (value.kind() == accepted) return value;
  return ScriptValue();
}

}  // namespace

ScriptValue ScriptValue::asNumber() const { return convert(*this, Kind::NUMBER); }
ScriptValue ScriptValue::asDirection() const { return convert(*this, Kind::DIRECTION); }
ScriptValue ScriptValue::asSide() const { return convert(*this, Kind::SIDE); }
ScriptValue ScriptValue::asString() const { return convert(*this, Kind::STRING); }
ScriptValue ScriptValue::asList() const { return convert(*this, Kind::LIST); }
ScriptValue ScriptValue::asLayout() const { return convert(*this, Kind::LAYOUT_REF); }
ScriptValue ScriptValue::asNet() const { return convert(*this, Kind::NET_REF); }
ScriptValue ScriptValue::asPrimitive() const { return convert(*this, Kind::PRIMITIVE_REF); }
ScriptValue ScriptValue::asInstance() const { return convert(*this, Kind::INSTANCE_REF); }

// The first word of a two-name reference is its block, so a net "n1" in block "b" gives a
// BLOCK_REF to "b". An INSTANCE_REF is not among the accepted kinds and gives UNDEF.
ScriptValue ScriptValue::asBlock() const {
  if (kind_ == Kind::SYMBOL) return deref().asBlock();
  switch (kind_) {
    case Kind::BLOCK_REF: return *this;
    case Kind::LAYOUT_REF: case Kind::NET_REF: case Kind::PRIMITIVE_REF:
      return ScriptValue(Kind::BLOCK_REF, first_.text);
    default: return ScriptValue();
  }
}

ScriptValue ScriptValue::asObjectName() const {
  if (kind_ == Kind::SYMBOL) return deref().asObjectName();
  switch (kind_) {
    case Kind::BLOCK_REF: return ScriptValue(first_.text);
    case Kind::LAYOUT_REF: case Kind::NET_REF: case Kind::PRIMITIVE_REF:
      return ScriptValue(second_.text);
    default: return ScriptValue();
  }
}

// `out` is written only on success, so a caller's default survives a value of another kind.
bool ScriptValue::toDirection(Direction& out) const {
  ScriptValue d = asDirection();
  if (!d.isDefined()) return false;
  out = Direction(d.asInt());
  return true;
}

bool ScriptValue::toSide(Side& out) const {
  ScriptValue s = asSide();
  if (!s.isDefined()) return false;
  out = Side(s.asInt());
  return true;
}

// A SYMBOL is not followed here, so callers dereference first. For example -2.7 gives -2, and
// 3000000000 keeps its low 32 bits and gives -1294967296.
bool ScriptValue::integerValue(std::int32_t& out) const {
  switch (kind_) {
    case Kind::NUMBER: case Kind::DIRECTION: case Kind::PREFIXED_NUMBER: case Kind::SIDE:
      break;
    default:
      return false;
  }
  float f = first_.number;
  // Truncation to 64 bits is defined only below 2^63; NaN fails the comparison.
  if (!(std::fabs(f) < 9223372036854775808.0f)) return false;
  auto wide = static_cast<std::int64_t>(f);
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
  return true;
}

std::int32_t ScriptValue::asInt() const {
  std::int32_t v = 0;
  return integerValue(v) ? v : 0;
}

bool ScriptValue::builtinHandler(BuiltinHandler& out) const {
  // `out` is set whatever the kind, so it may be used only when the answer is true.
  out = first_.handler;
  return kind_ == Kind::BUILTIN_FUNC;
}

// A number counts as 1, a string as its characters without the terminator and a list as its
// elements, so "abc" gives 3. Other data kinds and UNDEF give 0.
ScriptValue ScriptValue::sizeOf() const {
  switch (kind_) {
    case Kind::SYMBOL: return deref().sizeOf();
    case Kind::NUMBER: return ScriptValue(1.0f);
    case Kind::STRING:
      return ScriptValue(static_cast<float>(first_.text ? std::strlen(first_.text) : 0));
    case Kind::LIST: return ScriptValue(static_cast<float>(first_.list ? first_.list->count() : 0));
    default: return ScriptValue(0.0f);
  }
}

// ---- printing -------------------------------------------------------------------------------

namespace {

// Arrays being printed, outermost first: a list that holds itself prints once.
std::vector<const ScriptArray*>& arraysInPrint() {
  static std::vector<const ScriptArray*> stack;
  return stack;
}

}  // namespace

void ScriptValue::print(std::ostream& out) const {
  switch (kind_) {
    case Kind::UNDEF: out << "(undef)"; break;
    case Kind::NUMBER: case Kind::RESERVED_10: case Kind::RESERVED_11: case Kind::RESERVED_12:
      out << scriptNumberText(first_.number);
      break;
    case Kind::SYMBOL: {
      const char* name = nullptr;
      SymbolTable* table = globalSymbolTable();
      // A symbol prints its name, not its value; an entry that is absent or unnamed prints
      // nothing.
      if (table && table->nameOf(*this, name) && name) out << name;
      break;
    }
    case Kind::BUILTIN_FUNC: out << "builtin func"; break;
    case Kind::USER_FUNC: out << "user func"; break;
    case Kind::STRING: writeQuotedText(out, first_.text); break;
    case Kind::LIST: {
      if (!first_.list) break;
      auto& stack = arraysInPrint();
      // Only arrays still open in the current nesting are skipped. The pop after printing lets one
      // array that occurs twice side by side print both times, while an array inside itself prints
      // nothing at the inner place.
      if (std::find(stack.begin(), stack.end(), first_.list) != stack.end()) break;
      stack.push_back(first_.list);
      first_.list->print(out);
      stack.pop_back();
      break;
    }
    case Kind::DIRECTION: printDirection(out, Direction(asInt())); break;
    case Kind::PREFIXED_NUMBER: out << 'l' << asInt(); break;
    case Kind::SIDE: printSide(out, Side(asInt())); break;
    case Kind::BLOCK_REF: printReference(out, "block", first_.text, nullptr, false); break;
    case Kind::LAYOUT_REF: printReference(out, "layout", first_.text, second_.text, true); break;
    case Kind::NET_REF: printReference(out, "net", first_.text, second_.text, true); break;
    case Kind::PRIMITIVE_REF:
      printReference(out, "primitive", first_.text, second_.text, true);
      break;
    case Kind::INSTANCE_REF:
      printReference(out, "instance", first_.text, second_.text, true);
      break;
  }
}

std::string ScriptValue::printText() const {
  std::ostringstream out;
  print(out);
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const ScriptValue& value) {
  value.print(out);
  return out;
}

// ---- operators ------------------------------------------------------------------------------

ScriptValue binaryOp(ValueOp op, const ScriptValue& a, const ScriptValue& b) {
  // asNumber follows symbols but accepts only NUMBER, so a DIRECTION or SIDE operand makes the
  // whole result UNDEF.
  ScriptValue x = a.asNumber();
  ScriptValue y = b.asNumber();
  if (!x.isDefined() || !y.isDefined()) return ScriptValue();
  float fa = x.number(), fb = y.number();
  // Arithmetic and comparisons work on the floats and return here, so 7 / 2 is 3.5. Only the
  // operators left over reach the integer part below.
  switch (op) {
    case ValueOp::Add: return ScriptValue(fa + fb);
    case ValueOp::Subtract: return ScriptValue(fa - fb);
    case ValueOp::Multiply: return ScriptValue(fa * fb);
    case ValueOp::Divide: return ScriptValue(fa / fb);
    case ValueOp::Less: return ScriptValue(fa < fb ? 1.0f : 0.0f);
    case ValueOp::LessEqual: return ScriptValue(fa <= fb ? 1.0f : 0.0f);
    case ValueOp::Greater: return ScriptValue(fa > fb ? 1.0f : 0.0f);
    case ValueOp::GreaterEqual: return ScriptValue(fa >= fb ? 1.0f : 0.0f);
    case ValueOp::Equal: return ScriptValue(fa == fb ? 1.0f : 0.0f);
    case ValueOp::NotEqual: return ScriptValue(fa != fb ? 1.0f : 0.0f);
    default: break;
  }
  // The remaining operators see operands truncated toward zero: 2.9 & 3 is computed as 2 & 3 and
  // gives 2.
  std::int32_t ia = 0, ib = 0;
  if (!x.integerValue(ia) || !y.integerValue(ib)) return ScriptValue();
  auto ua = static_cast<std::uint32_t>(ia);
  switch (op) {
    case ValueOp::Remainder:
      // Tested after truncation, so a divisor of 0.5 counts as zero too. Otherwise the sign
      // follows the dividend: -7 % 3 is -1.
      if (ib == 0) return ScriptValue();
      // In 64 bits: INT_MIN % -1 is 0, not a trap.
      return ScriptValue(static_cast<float>(static_cast<std::int64_t>(ia) % ib));
    case ValueOp::ShiftLeft:
      // The shift is done unsigned to avoid signed overflow, and the count is taken modulo 32,
      // since a shift by 32 or more is undefined in C++. So 1 << 33 gives 2 and 1 << 31 gives
      // -2147483648.
      return ScriptValue(static_cast<float>(static_cast<std::int32_t>(ua << (ib & 31))));
    case ValueOp::ShiftRight: return ScriptValue(static_cast<float>(ia >> (ib & 31)));
    case ValueOp::BitAnd: return ScriptValue(static_cast<float>(ia & ib));
    case ValueOp::BitXor: return ScriptValue(static_cast<float>(ia ^ ib));
    case ValueOp::BitOr: return ScriptValue(static_cast<float>(ia | ib));
    // Truth is judged on the truncated integers, so 0.5 && 1 is 0. Both operands are already
    // evaluated at this point, so nothing is short-circuited here.
    case ValueOp::LogicalAnd: return ScriptValue(ia != 0 && ib != 0 ? 1.0f : 0.0f);
    case ValueOp::LogicalOr: return ScriptValue(ia != 0 || ib != 0 ? 1.0f : 0.0f);
    default: return ScriptValue();
  }
}

ScriptValue operator+(const ScriptValue& a, const ScriptValue& b) {
  return binaryOp(ValueOp::Add, a, b);
}

ScriptValue operator-(const ScriptValue& a, const ScriptValue& b) {
  return binaryOp(ValueOp::Subtract, a, b);
}

// Takes every kind isNumeric accepts, unlike binaryOp: a DIRECTION holding 2 gives the NUMBER -2.
ScriptValue negateValue(const ScriptValue& a) {
  ScriptValue v = a.deref();
  if (!v.isNumeric()) return ScriptValue();
  return ScriptValue(-v.number());
}

// Works on the truncated integer, so 0.5 counts as zero and gives 1.
ScriptValue logicalNot(const ScriptValue& a) {
  std::int32_t i = 0;
  if (!a.deref().integerValue(i)) return ScriptValue();
  return ScriptValue(i == 0 ? 1.0f : 0.0f);
}

ScriptValue bitwiseNot(const ScriptValue& a) {
  std::int32_t i = 0;
  if (!a.deref().integerValue(i)) return ScriptValue();
  // The result goes back into a float, which is exact only up to 2^24: ~16777216 is -16777217 and
  // is stored as -16777216.
  return ScriptValue(static_cast<float>(~i));
}

ScriptValue prefixIncrement(ScriptValue& operand, float delta) {
  // This check also ensures that resolve returns the real storage and not a scratch cell, as an
  // operand that passes it leads to a NUMBER.
  if (!operand.asNumber().isDefined()) return ScriptValue();
  ScriptValue& storage = operand.resolve();
  storage = ScriptValue(storage.number() + delta);
  return operand.deref();
}

ScriptValue postfixIncrement(ScriptValue& operand, float delta) {
  if (!operand.asNumber().isDefined()) return ScriptValue();
  // The old value must be copied before the write, since resolve returns the very cell it came
  // from. With 4 in the cell and a delta of 1, the cell becomes 5 and the result is 4, where
  // prefixIncrement answers 5.
  ScriptValue old = operand.deref();
  operand.resolve() = old + ScriptValue(delta);
  return old;
}

// ---- the value cell pool -------------------------------------------------------------------

namespace {

constexpr int kCellsPerChunk = 10;

struct ValueCell {
  bool inUse = false;
  ScriptValue value;
};

struct ValueCellChunk {
  ValueCell cells[kCellsPerChunk];
};

// Cells are released only all together, so the first free cell is always the one at the
// cursor: allocation takes it and moves the cursor on.
struct ValueCellPool {
  // Chunks are held by pointer, so adding one never moves existing cells, and value pointers
  // already handed out keep their address.
  std::vector<std::unique_ptr<ValueCellChunk>> chunks;
  // Index of the next cell to hand out; the cells below it are in use.
  std::size_t cursor = 0;
  // Index at which resetValueCells stops; cells below it belong to outer runs. It must not exceed
  // the cursor.
  std::size_t floor = 0;

  ValueCell& cell(std::size_t index) {
    // Index 23, for example, is cell 3 of chunk 2.
    return chunks[index / kCellsPerChunk]->cells[index % kCellsPerChunk];
  }
  // Clearing each value frees its text and drops its list reference; the chunks stay for reuse.
  // `first` must not lie beyond the cursor, which is set to it in any case.
  void releaseFrom(std::size_t first) {
    for (std::size_t i = first; i < cursor; ++i) {
      cell(i).inUse = false;
      cell(i).value.clear();
    }
    cursor = first;
  }
};

ValueCellPool& pool() {
  static ValueCellPool p;
  return p;
}

}  // namespace

ScriptValue* allocateValueCell(const ScriptValue& initial) {
  ValueCellPool& p = pool();
  // True when every chunk is full, and also on first use, when both sides are 0.
  if (p.cursor == p.chunks.size() * kCellsPerChunk)
    p.chunks.push_back(std::make_unique<ValueCellChunk>());
  ValueCell& c = p.cell(p.cursor++);
  // The cell is filled by assignment, so a SYMBOL passed as `initial` leaves its value here and
  // not the reference. A caller that needs the reference calls setSymbol on the cell.
  c.value = initial;
  c.inUse = true;
  return &c.value;
}

ScriptValue* allocScriptValue() { return allocateValueCell(ScriptValue()); }

// Pointers to the released cells must not be used afterwards: their values are now UNDEF, and
// later allocations hand out the same cells again.
void resetValueCells() {
  ValueCellPool& p = pool();
  p.releaseFrom(p.floor);
}

// Chunks are kept across resets, so this shows the peak use in steps of ten cells: 21 cells in use
// at once leave it at 3.
int valueCellChunkCount() { return static_cast<int>(pool().chunks.size()); }

// The old floor is saved before the new one is set. With 12 cells in use and the floor at 0, the
// floor becomes 12, nested resets release from cell 12 on, and the destructor puts back 0.
ValueCellFloor::ValueCellFloor() : saved_(pool().floor) { pool().floor = pool().cursor; }

ValueCellFloor::~ValueCellFloor() {
  ValueCellPool& p = pool();
  // The cells of the nested run go before the outer floor returns, so a result that must outlive
  // the run has to be copied out first. Marks must end in the reverse order of their creation.
  p.releaseFrom(p.floor);
  p.floor = saved_;
}

// Call it only while no ValueCellFloor is alive, because its destructor would put back a floor
// measured before the cells were dropped.
void resetValueCellPool() {
  ValueCellPool& p = pool();
  p.releaseFrom(0);
  p.floor = 0;
}

}  // namespace tw
