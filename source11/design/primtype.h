#pragma once
// The static vocabularies of primitives: the fourteen element types, the primitive pin
// index, the pin-name table, and the library cells a netlist primitive may carry with the
// element type and inversions each stands for.
//
// Names are compared whole and case-sensitively everywhere, except that readElementType
// upper-cases the symbol it reads.

#include <cstdint>
#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

class ElementType {
public:
  enum : int {
    Undef = 0, MUX, AND, BUF, ONE, OR, REG, XOR, ZERO, IBUF, OBUF, CBUF, PULLUP, PULLDOWN
  };
  static constexpr int kCount = 14;

  constexpr ElementType(int value = Undef) : value_(static_cast<std::uint8_t>(value)) {}
  constexpr int value() const { return value_; }
  bool operator==(int v) const { return value_ == v; }
  bool operator!=(int v) const { return value_ != v; }
  // "Undef", "MUX", ... ; "Undef" for a value out of range.
  const char* name() const;
  // Input pins the type uses (of the primitive's three slots).
  int inputCount() const;
  // BUF, IBUF, CBUF, PULLUP, PULLDOWN.
  bool isBufferType() const;
  // The two-input gates AND, OR, XOR.
  bool isLogicType() const { return value_ == AND || value_ == OR || value_ == XOR; }
  // MUX to ZERO: the types a function unit absorbs.
  bool isFunctionUnitType() const { return value_ >= MUX && value_ <= ZERO; }
  // IBUF, OBUF, CBUF, PULLUP, PULLDOWN: filed in the block's IO-buffer list.
  bool isIoBuffer() const { return value_ >= IBUF && value_ <= PULLDOWN; }
  // The type's bit in an element-type mask.
  std::uint32_t bit() const { return value_ < kCount ? 1u << value_ : 0u; }

private:
  std::uint8_t value_;
};

// Writes the type's name; a value of 14 or more is written as "Undef".
void writeElementTypeName(std::ostream& out, ElementType type);
// Reads one symbol, upper-cases it and looks it up among the names: the type is the first
// that matches, else Undef. Answers whether the type is not Undef (so "Undef" itself, upper-
// cased, is not recognised). No symbol: Undef and false.
bool readElementType(std::istream& in, ElementType& type);

// A primitive pin number: 0-2 the input pins (0 also the output pin), 3 no pin.
class PinIndex {
public:
  static constexpr int kNone = 3;

  constexpr PinIndex(int index = kNone) : index_(index) {}
  int value() const;
  constexpr int index() const { return index_; }
  PinIndex& operator++() { ++index_; return *this; }
  PinIndex operator++(int) { PinIndex old = *this; ++index_; return old; }
  bool operator==(int v) const { return value() == v; }
  bool operator<(int v) const { return value() < v; }

private:
  int index_;
};

// The name of a pin of a primitive of the given type from the pin table: the first row with
// the pin's number, the inversion, the type and the direction (1 output, else input). Null
// when no row fits (for instance any output of PULLUP and PULLDOWN).
const char* primitivePinName(ElementType type, PinIndex pin, bool inverted, int direction);

// Pin-name parsers. Each clears `inverted` first; on the first name that matches it sets the
// pin (inputs) and the inversion and answers true.
// Any element type; "C", "E" and "T" are cell-pin aliases of "CLK", "EN" and "EN_B".
bool parseInputPinName(const String& name, PinIndex& pin, bool& inverted);
bool parseOutputPinName(const String& name, bool& inverted);
// The same names, each accepted only for the element types that have that pin.
bool parseInputPinNameOf(ElementType type, const String& name, PinIndex& pin, bool& inverted);
bool parseOutputPinNameOf(ElementType type, const String& name, bool& inverted);

// Library cells: index 0 "UNDEF" (no cell) to 37 "XOR2".
constexpr int kLibraryCellCount = 38;
// The name of a cell index (0-37; anything else is a failed internal check).
String libraryCellName(int index);
// The index of a cell name; "UNDEF" is found as 0.
bool findLibraryCell(const String& name, int& index);
// The element type and inversions a cell name stands for ("GROUND" too: ZERO). Clears all
// four outputs first; answers whether the type is not Undef.
bool classifyPrimitive(const String& name, ElementType& type, bool& outputInverted,
                       bool& firstInverted, bool& secondInverted);
bool isKnownPrimitiveName(const String& name);
bool isPullName(const String& name);      // "PULLUP", "PULLDOWN"
bool isGlobalBuffer(const String& name);  // "BUFGP"
bool isPadName(const String& name);       // "IPAD", "OPAD", "IOPAD"
// The latch cells the netlist reader builds out of other primitives: "LD" 1, "LD_1" 2.
bool latchKind(const String& name, int& kind);
bool isLatchName(const String& name);

}  // namespace tw
