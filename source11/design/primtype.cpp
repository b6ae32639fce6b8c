/*
 * Static tables describe the primitive element types, their pin names and the library cells, and
 * the functions answer by scanning them in row order. Element types are turned into bits, so that
 * one pin row can serve several types through a mask. Pin names are written from one table and
 * parsed from two others, which also accept aliases. A library cell name resolves to an element
 * type plus inversion flags for its output and first two inputs. The tables are constant and no
 * call depends on an earlier one.
 */
#include "design/primtype.h"

#include <cstring>
#include <ostream>

#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

using ET = ElementType;

// The type must lie between 0 and 31, since a shift outside the width of the mask is undefined.
constexpr std::uint32_t bitOf(int type) { return 1u << type; }

struct ElementTypeRow {
  const char* name;
  int inputs;
  bool buffer;
};

// Rows are indexed by the element type's value, so their order must follow the ElementType values;
// a row out of place would give a type another's name and input count. OBUF is not marked as a
// buffer: it has two inputs, where each marked row has one.
const ElementTypeRow kElementTypes[ElementType::kCount] = {
    {"Undef", 0, false}, {"MUX", 3, false},    {"AND", 2, false},   {"BUF", 1, true},
    {"ONE", 0, false},   {"OR", 2, false},     {"REG", 3, false},   {"XOR", 2, false},
    {"ZERO", 0, false},  {"IBUF", 1, true},    {"OBUF", 2, false},  {"CBUF", 1, true},
    {"PULLUP", 1, true}, {"PULLDOWN", 1, true}};

// A value outside the table falls back to row 0, so names and counts can be asked of any value
// without reading past the end.
const ElementTypeRow& rowOf(int type) {
  return kElementTypes[type >= 0 && type < ElementType::kCount ? type : 0];
}

// Where two rows fit, the earlier one names the pin: a ONE primitive's output is "O", not
// "VCC".
struct PinNameRow {
  const char* name;
  int pin;
  bool output;
  bool inverted;
  // Mask of the element types that have this pin, built with bitOf.
  std::uint32_t types;
};

constexpr std::uint32_t kGates = bitOf(ET::AND) | bitOf(ET::OR) | bitOf(ET::XOR);

// Outputs are all pin 0, so the output flag is what separates an output from input 0 of the same
// type. A missing combination means the pin has no such name: the MUX select S0, for instance, has
// no inverted row.
const PinNameRow kPinNames[] = {
    {"CLK", 1, false, false, bitOf(ET::REG)},
    {"CLR", 2, false, false, bitOf(ET::REG)},
    {"D", 0, false, false, bitOf(ET::REG)},
    {"D0", 0, false, false, bitOf(ET::MUX)},
    {"D0_B", 0, false, true, bitOf(ET::MUX)},
    {"D1", 1, false, false, bitOf(ET::MUX)},
    {"D1_B", 1, false, true, bitOf(ET::MUX)},
    {"EN", 1, false, false, bitOf(ET::OBUF)},
    {"EN_B", 1, false, true, bitOf(ET::OBUF)},
    {"GROUND", 0, true, false, bitOf(ET::ZERO)},
    {"I", 0, false, false,
     bitOf(ET::BUF) | bitOf(ET::IBUF) | bitOf(ET::OBUF) | bitOf(ET::CBUF) | bitOf(ET::PULLUP) |
         bitOf(ET::PULLDOWN)},
    {"I_B", 0, false, true, bitOf(ET::BUF) | bitOf(ET::IBUF) | bitOf(ET::OBUF)},
    {"I0", 0, false, false, kGates},
    {"I0_B", 0, false, true, kGates},
    {"I1", 1, false, false, kGates},
    {"I1_B", 1, false, true, kGates},
    {"O", 0, true, false,
     bitOf(ET::MUX) | bitOf(ET::AND) | bitOf(ET::BUF) | bitOf(ET::ONE) | bitOf(ET::OR) |
         bitOf(ET::XOR) | bitOf(ET::IBUF) | bitOf(ET::OBUF) | bitOf(ET::CBUF)},
    {"O_B", 0, true, true,
     bitOf(ET::MUX) | bitOf(ET::AND) | bitOf(ET::BUF) | bitOf(ET::OR) | bitOf(ET::XOR)},
    {"Q", 0, true, false, bitOf(ET::REG)},
    {"S0", 2, false, false, bitOf(ET::MUX)},
    {"VCC", 0, true, false, bitOf(ET::ONE)},
};

// The names the pin parsers accept, in the order they are tried, with the element types
// that have the pin.
struct InputNameRow {
  const char* name;
  int pin;
  bool inverted;
  std::uint32_t types;
};

constexpr std::uint32_t kRegister = bitOf(ET::REG);
constexpr std::uint32_t kMux = bitOf(ET::MUX);
constexpr std::uint32_t kObuf = bitOf(ET::OBUF);

// Several names may lead to one pin: C and CLK both give register pin 1, E and EN both give OBUF
// pin 1, and T gives that same pin inverted, just as EN_B does. Each name may appear in one row
// only, because the search stops at the first row with a matching name.
const InputNameRow kInputNames[] = {
    {"I0", 0, false, kGates},
    {"I0_B", 0, true, kGates},
    {"I1", 1, false, kGates},
    {"I1_B", 1, true, kGates},
    {"D", 0, false, kRegister},
    {"CLK", 1, false, kRegister},
    {"C", 1, false, kRegister},
    {"CLR", 2, false, kRegister},
    {"I", 0, false,
     bitOf(ET::BUF) | bitOf(ET::IBUF) | bitOf(ET::OBUF) | bitOf(ET::CBUF) | bitOf(ET::PULLUP) |
         bitOf(ET::PULLDOWN)},
    {"I_B", 0, true, bitOf(ET::BUF) | bitOf(ET::IBUF) | bitOf(ET::OBUF)},
    {"E", 1, false, kObuf},
    {"EN", 1, false, kObuf},
    {"EN_B", 1, true, kObuf},
    {"T", 1, true, kObuf},
    {"D0", 0, false, kMux},
    {"D0_B", 0, true, kMux},
    {"D1", 1, false, kMux},
    {"D1_B", 1, true, kMux},
    {"S0", 2, false, kMux},
};

struct OutputNameRow {
  const char* name;
  bool inverted;
  std::uint32_t types;
};

// Parsing is looser than naming here: GROUND and VCC are each accepted for both ZERO and ONE, and
// O also for ZERO.
const OutputNameRow kOutputNames[] = {
    {"GROUND", false, bitOf(ET::ZERO) | bitOf(ET::ONE)},
    {"VCC", false, bitOf(ET::ZERO) | bitOf(ET::ONE)},
    {"O", false,
     bitOf(ET::MUX) | bitOf(ET::AND) | bitOf(ET::BUF) | bitOf(ET::ONE) | bitOf(ET::OR) |
         bitOf(ET::XOR) | bitOf(ET::ZERO) | bitOf(ET::IBUF) | bitOf(ET::OBUF) | bitOf(ET::CBUF)},
    {"O_B", true, bitOf(ET::MUX) | bitOf(ET::AND) | bitOf(ET::BUF) | bitOf(ET::OR) | bitOf(ET::XOR)},
    {"Q", false, kRegister},
};

// With all bits set, the type test passes for each row, so the name alone decides.
constexpr std::uint32_t kAnyType = ~0u;

// The first row with the name settles the answer, even when its type does not fit. With the OBUF
// bit, "T" gives pin 1 and inverted true; with the REG bit it fails. On failure inverted is false
// and pin keeps the caller's value.
bool findInputName(std::uint32_t typeBit, const String& name, PinIndex& pin, bool& inverted) {
  inverted = false;
  for (const InputNameRow& row : kInputNames) {
    if (name != row.name) continue;
    if ((row.types & typeBit) == 0) return false;
    pin = PinIndex(row.pin);
    inverted = row.inverted;
    return true;
  }
  return false;
}

// No pin is reported, since a primitive has a single output; only the inversion needs to be told.
bool findOutputName(std::uint32_t typeBit, const String& name, bool& inverted) {
  inverted = false;
  for (const OutputNameRow& row : kOutputNames) {
    if (name != row.name) continue;
    if ((row.types & typeBit) == 0) return false;
    inverted = row.inverted;
    return true;
  }
  return false;
}

// The first and second input are the primitive's input pins 0 and 1.
struct LibraryCellRow {
  const char* name;
  int type;
  bool outputInverted;
  bool firstInverted;
  bool secondInverted;
};

// A row's position is the index that findLibraryCell hands out and libraryCellName takes back.
// Cells of type Undef, such as BUFGP and the pads, can be found by name but do not classify as
// primitives. OBUF, OBUFE and OBUFT have equal rows, so the name is needed to tell them apart.
const LibraryCellRow kLibraryCells[kLibraryCellCount] = {
    {"UNDEF", ET::Undef, false, false, false},
    {"AND2", ET::AND, false, false, false},
    {"AND2B1", ET::AND, false, true, false},
    {"AND2B2", ET::AND, false, true, true},
    {"BUF", ET::BUF, false, false, false},
    {"BUFGP", ET::Undef, false, false, false},
    {"CBUF_IN", ET::CBUF, false, false, false},
    {"CBUF_OUT", ET::CBUF, false, false, false},
    {"FDC", ET::REG, false, false, false},
    {"GND", ET::ZERO, false, false, false},
    {"IBUF", ET::IBUF, false, false, false},
    {"INV", ET::BUF, true, false, false},
    {"IOPAD", ET::Undef, false, false, false},
    {"IPAD", ET::Undef, false, false, false},
    {"M2_1", ET::MUX, false, false, false},
    {"M2_1B1A", ET::MUX, false, true, false},
    {"M2_1B1B", ET::MUX, false, false, true},
    {"M2_1B2", ET::MUX, false, true, true},
    {"NAND2", ET::AND, true, false, false},
    {"NAND2B1", ET::AND, true, true, false},
    {"NAND2B2", ET::AND, true, true, true},
    {"NOR2", ET::OR, true, false, false},
    {"NOR2B1", ET::OR, true, true, false},
    {"NOR2B2", ET::OR, true, true, true},
    {"OBUF", ET::OBUF, false, false, false},
    {"OBUFE", ET::OBUF, false, false, false},
    {"OBUFT", ET::OBUF, false, false, false},
    {"OPAD", ET::Undef, false, false, false},
    {"OR2", ET::OR, false, false, false},
    {"OR2B1", ET::OR, false, true, false},
    {"OR2B2", ET::OR, false, true, true},
    {"PULLDOWN", ET::PULLDOWN, false, false, false},
    {"PULLUP", ET::PULLUP, false, false, false},
    {"RPFD", ET::REG, false, false, false},
    {"RPFDC", ET::REG, false, false, false},
    {"VCC", ET::ONE, false, false, false},
    {"XNOR2", ET::XOR, true, false, false},
    {"XOR2", ET::XOR, false, false, false},
};

}  // namespace

// ---- element types ---------------------------------------------------------------------------

const char* ElementType::name() const { return rowOf(value_).name; }
int ElementType::inputCount() const { return rowOf(value_).inputs; }
bool ElementType::isBufferType() const { return rowOf(value_).buffer; }

void writeElementTypeName(std::ostream& out, ElementType type) { out << type.name(); }

bool readElementType(std::istream& in, ElementType& type) {
  type = ElementType::Undef;
  String symbol;
  if (!readSymbol(in, symbol)) return false;
  // Raising the case lets lower-case input match the upper-case table names. "Undef" in mixed case
  // can then never match, but the result is the same failure.
  symbol.toUpper();
  for (int t = 0; t < ElementType::kCount; ++t) {
    if (symbol == kElementTypes[t].name) {
      type = ElementType(t);
      break;
    }
  }
  return type != ElementType::Undef;
}

// ---- pins ------------------------------------------------------------------------------------

int PinIndex::value() const {
  // The three pins read through an identity table; "no pin" has no entry and stands as is.
  static const int kValues[3] = {0, 1, 2};
  return index_ >= 0 && index_ < 3 ? kValues[index_] : index_;
}

// Direction 1 asks for an output, any other value for an input. OBUF, pin 1, inverted, direction 0
// gives "EN_B". The answer is null when no row fits, as for an inverted register input, so callers
// must test it before printing.
const char* primitivePinName(ElementType type, PinIndex pin, bool inverted, int direction) {
  bool output = direction == 1;
  for (const PinNameRow& row : kPinNames) {
    if (row.pin == pin.index() && row.inverted == inverted && (row.types & type.bit()) != 0 &&
        row.output == output)
      return row.name;
  }
  return nullptr;
}

bool parseInputPinName(const String& name, PinIndex& pin, bool& inverted) {
  return findInputName(kAnyType, name, pin, inverted);
}

bool parseOutputPinName(const String& name, bool& inverted) {
  return findOutputName(kAnyType, name, inverted);
}

bool parseInputPinNameOf(ElementType type, const String& name, PinIndex& pin, bool& inverted) {
  return findInputName(type.bit(), name, pin, inverted);
}

bool parseOutputPinNameOf(ElementType type, const String& name, bool& inverted) {
  return findOutputName(type.bit(), name, inverted);
}

// ---- library cells ---------------------------------------------------------------------------

String libraryCellName(int index) {
  TW_CHECK(index >= 0 && index < kLibraryCellCount);
  return String(kLibraryCells[index].name);
}

// Leaves index untouched when the name is not found.
bool findLibraryCell(const String& name, int& index) {
  for (int i = 0; i < kLibraryCellCount; ++i) {
    if (name == kLibraryCells[i].name) {
      index = i;
      return true;
    }
  }
  return false;
}

// The results are reset first, so a failed call leaves Undef and no inversions. "NAND2B1" gives
// AND with the output and first input inverted. GROUND has no cell row and is accepted separately
// as ZERO, the type of GND.
bool classifyPrimitive(const String& name, ElementType& type, bool& outputInverted,
                       bool& firstInverted, bool& secondInverted) {
  type = ElementType::Undef;
  outputInverted = firstInverted = secondInverted = false;
  int index;
  if (findLibraryCell(name, index)) {
    const LibraryCellRow& row = kLibraryCells[index];
    type = ElementType(row.type);
    outputInverted = row.outputInverted;
    firstInverted = row.firstInverted;
    secondInverted = row.secondInverted;
  } else if (name == "GROUND") {
    type = ElementType::ZERO;
  }
  return type != ElementType::Undef;
}

// False also for cells that are in the table with type Undef, such as IOPAD.
bool isKnownPrimitiveName(const String& name) {
  ElementType type;
  bool a, b, c;
  return classifyPrimitive(name, type, a, b, c);
}

bool isPullName(const String& name) { return name == "PULLUP" || name == "PULLDOWN"; }
bool isGlobalBuffer(const String& name) { return name == "BUFGP"; }
bool isPadName(const String& name) {
  return name == "IPAD" || name == "OPAD" || name == "IOPAD";
}

// Latches have no row in the cell table, so classifyPrimitive refuses them and they must be asked
// for here. For other names kind is left unset.
bool latchKind(const String& name, int& kind) {
  if (name == "LD") {
    kind = 1;
    return true;
  }
  if (name == "LD_1") {
    kind = 2;
    return true;
  }
  return false;
}

bool isLatchName(const String& name) {
  int kind;
  return latchKind(name, kind);
}

}  // namespace tw
