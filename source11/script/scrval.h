#pragma once
// ScriptValue: the one value type of the script language (constants, variables, intermediate
// results, arguments and results of built-in commands), and the pool of value cells that holds
// the intermediate results of an evaluation until they are all released together.
//
// Ownership: strings and object names are owned and copied, never shared; a LIST holds one
// counted reference to its ScriptArray; a SYMBOL names a symbol-table entry by (bucket, depth)
// and owns nothing.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/tstring.h"

namespace tw {

class ExprNode;
class ScriptArray;
class ScriptValue;
class Direction;
class Side;

// A built-in command: receives its argument expressions unevaluated (null for none) and
// answers a value cell holding its result.
using BuiltinHandler = ScriptValue* (*)(ExprNode* arguments);

enum class ScriptValueKind : std::uint8_t {
  UNDEF = 0,
  NUMBER = 1,
  SYMBOL = 2,
  BUILTIN_FUNC = 3,
  USER_FUNC = 4,   // no operation makes one
  STRING = 5,
  LIST = 6,
  DIRECTION = 7,
  PREFIXED_NUMBER = 8,   // no operation makes one
  SIDE = 9,
  RESERVED_10 = 10, RESERVED_11 = 11, RESERVED_12 = 12,   // no operation makes these
  BLOCK_REF = 13,
  LAYOUT_REF = 14,
  NET_REF = 15,
  PRIMITIVE_REF = 16,
  INSTANCE_REF = 17
};

// The value operators that take two operands.
enum class ValueOp {
  Add, Subtract, Multiply, Divide, Remainder, ShiftLeft, ShiftRight, BitAnd, BitXor, BitOr,
  Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual, LogicalAnd, LogicalOr
};

// Copy of a C string in new storage (null stays null); freed with freeString.
char* dupString(const char* text);
void freeString(char* text);

class ScriptValue {
public:
  using Kind = ScriptValueKind;

  ScriptValue();                            // UNDEF, both words 0xF0F0
  explicit ScriptValue(float number);       // NUMBER
  ScriptValue(Kind kind, float word);       // DIRECTION, SIDE and the other float kinds
  explicit ScriptValue(BuiltinHandler handler);
  explicit ScriptValue(const char* text);   // STRING (a copy)
  explicit ScriptValue(ScriptArray* list);  // LIST, the count raised
  ScriptValue(Kind kind, const char* name);                      // BLOCK_REF
  ScriptValue(Kind kind, const char* name, const char* second);  // LAYOUT_REF .. INSTANCE_REF
  ScriptValue(const ScriptValue& other);
  ScriptValue& operator=(const ScriptValue& other);   // stores the deref: never a SYMBOL
  ~ScriptValue() { clear(); }

  static ScriptValue makeBlock(const String& block);
  static ScriptValue makeLayout(const String& block, const String& layout);
  static ScriptValue makeNet(const String& block, const String& net);
  static ScriptValue makePrimitive(const String& block, const String& primitive);
  static ScriptValue makeInstance(const String& block, const String& instance);
  static ScriptValue makeDirection(int code);
  static ScriptValue makeSide(int code);
  // A reference to the symbol-table entry (bucket, depth).
  static ScriptValue makeSymbol(std::uint32_t bucket, std::uint32_t depth);
  // Clears the value and makes it that reference (assignment would store the deref).
  void setSymbol(std::uint32_t bucket, std::uint32_t depth);
  // Clears the value and gives it a reference's two words while it stays UNDEF: a record of
  // which entry was named that no read resolves (a name list, not the names' values).
  void setSymbolWords(std::uint32_t bucket, std::uint32_t depth);

  void clear();
  void releaseList();
  void freeStrings();

  Kind kind() const { return kind_; }
  bool isDefined() const { return kind_ != Kind::UNDEF; }
  // Kinds whose first word is a float.
  bool isNumeric() const;

  ScriptValue deref() const;
  // The storage the value stands for: a SYMBOL's entry cell; the value itself for kinds that
  // are data; a scratch cell for the others, so writing through it changes nothing lasting.
  ScriptValue& resolve();

  ScriptValue asNumber() const;
  ScriptValue asDirection() const;
  ScriptValue asSide() const;
  ScriptValue asString() const;
  ScriptValue asList() const;
  ScriptValue asLayout() const;
  ScriptValue asNet() const;
  ScriptValue asPrimitive() const;
  ScriptValue asInstance() const;
  ScriptValue asBlock() const;
  ScriptValue asObjectName() const;
  bool toDirection(Direction& out) const;
  bool toSide(Side& out) const;

  // The float of a numeric kind truncated toward zero, low 32 bits; 0 for any other kind and
  // for a float that is not finite or not below 2^63 in magnitude.
  std::int32_t asInt() const;
  // The same, answering whether the value has such an integer.
  bool integerValue(std::int32_t& out) const;
  bool builtinHandler(BuiltinHandler& out) const;

  // Unchecked field access.
  float number() const { return first_.number; }
  const char* text() const { return first_.text; }
  const char* secondText() const { return second_.text; }
  ScriptArray* list() const { return first_.list; }
  BuiltinHandler handler() const { return first_.handler; }
  std::uint32_t bucket() const { return first_.bucket; }
  std::uint32_t depth() const { return second_.depth; }

  ScriptValue sizeOf() const;

  void print(std::ostream& out) const;
  std::string printText() const;

private:
  union FirstWord {
    std::uintptr_t bits;
    float number;
    char* text;
    ScriptArray* list;
    BuiltinHandler handler;
    std::uint32_t bucket;
  };
  union SecondWord {
    std::uintptr_t bits;
    char* text;
    std::uint32_t depth;
  };

  void copyFrom(const ScriptValue& other);   // into a cleared value; the kind is copied as is

  FirstWord first_;
  SecondWord second_;
  Kind kind_;
};

std::ostream& operator<<(std::ostream& out, const ScriptValue& value);

// The two-operand value operators: NUMBER results, UNDEF when an operand is not a number or
// an integer operand has no integer (not finite, or beyond 2^63); a zero divisor of % too.
ScriptValue binaryOp(ValueOp op, const ScriptValue& a, const ScriptValue& b);
ScriptValue operator+(const ScriptValue& a, const ScriptValue& b);
ScriptValue operator-(const ScriptValue& a, const ScriptValue& b);
ScriptValue negateValue(const ScriptValue& a);
ScriptValue logicalNot(const ScriptValue& a);
ScriptValue bitwiseNot(const ScriptValue& a);
// `operand` is an assignable storage (a variable's cell or an element).
ScriptValue prefixIncrement(ScriptValue& operand, float delta);
ScriptValue postfixIncrement(ScriptValue& operand, float delta);

// The value cell pool: intermediate results that live until resetValueCells.
ScriptValue* allocateValueCell(const ScriptValue& initial);
ScriptValue* allocScriptValue();
void resetValueCells();
int valueCellChunkCount();
// Cells handed out before a nested run stay valid through it: the run's resets release only
// the cells taken since the mark.
class ValueCellFloor {
public:
  ValueCellFloor();
  ~ValueCellFloor();
  ValueCellFloor(const ValueCellFloor&) = delete;
  ValueCellFloor& operator=(const ValueCellFloor&) = delete;

private:
  std::size_t saved_;
};
// Every cell released and the floor back at the bottom (tests, the program-wide reset).
void resetValueCellPool();

}  // namespace tw
