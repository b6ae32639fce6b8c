// The vocabularies of primitives: element types, pin names both ways, and library cells.

#include "design/primtype.h"

#include <sstream>

#include "testsupport.h"

namespace tw {
namespace {

// Most tests here run a table of cases, each row holding an input and the answers expected for it,
// through the lookup and parse functions. Those functions return whether the input was known and
// deliver the rest through reference arguments, so the tests often preload these arguments with
// wrong values to show whether a call writes them. Two tables are checked against the element type
// count and the library cell count, so a new type or cell needs a new row. Names are converted in
// both directions, but not symmetrically: parsers accept more spellings than the writer produces.
class PrimTypeTest : public test::EngineTest {};

using ET = ElementType;

TEST_F(PrimTypeTest, ElementTypeTable) {
  struct Case {
    int type;
    const char* name;
    int inputs;
    bool buffer;
    bool logic;
  };
  // In these rows the buffer types are exactly those with one input, pulls included, and the logic
  // types are AND, OR and XOR. OBUF has two inputs and so is not a buffer type, despite its name.
  const Case cases[] = {
      {ET::Undef, "Undef", 0, false, false}, {ET::MUX, "MUX", 3, false, false},
      {ET::AND, "AND", 2, false, true},      {ET::BUF, "BUF", 1, true, false},
      {ET::ONE, "ONE", 0, false, false},     {ET::OR, "OR", 2, false, true},
      {ET::REG, "REG", 3, false, false},     {ET::XOR, "XOR", 2, false, true},
      {ET::ZERO, "ZERO", 0, false, false},   {ET::IBUF, "IBUF", 1, true, false},
      {ET::OBUF, "OBUF", 2, false, false},   {ET::CBUF, "CBUF", 1, true, false},
      {ET::PULLUP, "PULLUP", 1, true, false}, {ET::PULLDOWN, "PULLDOWN", 1, true, false},
  };
  ASSERT_EQ(std::size(cases), static_cast<size_t>(ET::kCount));
  for (const Case& c : cases) {
    ET type(c.type);
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(type.name(), c.name);
    EXPECT_EQ(type.inputCount(), c.inputs);
    EXPECT_EQ(type.isBufferType(), c.buffer);
    EXPECT_EQ(type.isLogicType(), c.logic);
    // Both groups are ranges of the numeric value: 0 is in neither, 1 to 8 belong to function
    // units, and 9 upward are I/O buffers. Renumbering or inserting a type can move it into the
    // wrong group.
    EXPECT_EQ(type.isFunctionUnitType(), c.type >= 1 && c.type <= 8);
    EXPECT_EQ(type.isIoBuffer(), c.type >= 9);
  }
  std::ostringstream out;
  // 14 is the first value past the last type, and it is written like Undef instead of ending the
  // program.
  writeElementTypeName(out, ET(14));
  EXPECT_EQ(out.str(), "Undef");
}

TEST_F(PrimTypeTest, ReadElementTypeUpperCasesTheSymbol) {
  struct Case {
    const char* text;
    int type;
    bool known;
  };
  // The name Undef is refused on input although it is what gets written for that type, so the
  // written form of an undefined type does not read back as known.
  const Case cases[] = {{"MUX", ET::MUX, true},   {"mux", ET::MUX, true},
                        {"PullDown", ET::PULLDOWN, true}, {"Undef", ET::Undef, false},
                        {"LATCH", ET::Undef, false},      {")", ET::Undef, false}};
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    // Starts as a valid type, so a symbol that is not known has to overwrite it with Undef to
    // pass.
    ET type(ET::AND);
    EXPECT_EQ(readElementType(in, type), c.known) << c.text;
    EXPECT_EQ(type.value(), c.type) << c.text;
  }
}

TEST_F(PrimTypeTest, PinNamesFromTheTableFirstRowWins) {
  struct Case {
    int type;
    int pin;
    bool inverted;
    int direction;
    const char* name;   // null: no row fits
  };
  // The chosen name is one of several that the parser takes: ZERO is written as GROUND, though O
  // and VCC parse as its output too. Some combinations, such as an inverted REG output, have no
  // name at all.
  const Case cases[] = {
      {ET::REG, 0, false, 0, "D"},       {ET::REG, 1, false, 0, "CLK"},
      {ET::REG, 2, false, 0, "CLR"},     {ET::REG, 0, false, 1, "Q"},
      {ET::MUX, 0, true, 0, "D0_B"},     {ET::MUX, 2, false, 0, "S0"},
      {ET::OBUF, 1, true, 0, "EN_B"},    {ET::OBUF, 0, false, 0, "I"},
      {ET::AND, 1, true, 0, "I1_B"},     {ET::XOR, 0, true, 1, "O_B"},
      {ET::ONE, 0, false, 1, "O"},       {ET::ZERO, 0, false, 1, "GROUND"},
      {ET::PULLUP, 0, false, 1, nullptr}, {ET::PULLDOWN, 0, false, 0, "I"},
      {ET::CBUF, 0, true, 0, nullptr},   {ET::REG, 0, true, 1, nullptr},
      {ET::MUX, 0, false, 2, "D0"},      // any direction other than 1 is an input
      {ET::Undef, 0, false, 1, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = primitivePinName(ET(c.type), PinIndex(c.pin), c.inverted, c.direction);
    // A combination without a name gives a null pointer, not an empty string, so callers have to
    // test the result before using it as text.
    if (c.name == nullptr)
      EXPECT_EQ(name, nullptr) << ET(c.type).name() << " pin " << c.pin;
    else
      EXPECT_STREQ(name, c.name) << ET(c.type).name() << " pin " << c.pin;
  }
}

TEST_F(PrimTypeTest, InputPinParsersAnyTypeAndTyped) {
  struct Case {
    const char* name;
    int pin;         // -1: not a known input name
    bool inverted;
    int allowedType;
    int refusedType;
  };
  // Different names can mean one pin with opposite sense: on OBUF both E and T are pin 1, and T is
  // the inverted one. Rows with pin -1 never reach the typed parser, so their type columns have no
  // effect.
  const Case cases[] = {
      {"I0_B", 0, true, ET::XOR, ET::MUX},  {"C", 1, false, ET::REG, ET::OBUF},
      {"T", 1, true, ET::OBUF, ET::BUF},    {"E", 1, false, ET::OBUF, ET::REG},
      {"I_B", 0, true, ET::IBUF, ET::CBUF}, {"I", 0, false, ET::PULLUP, ET::AND},
      {"S0", 2, false, ET::MUX, ET::REG},   {"CLR", 2, false, ET::REG, ET::MUX},
      {"D1_B", 1, true, ET::MUX, ET::AND},  {"D", 0, false, ET::REG, ET::MUX},
      {"i0", -1, false, ET::AND, ET::AND},  {"Q", -1, false, ET::REG, ET::REG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinIndex pin;
    // Preset to true, because a parser that left it alone for an unknown name would otherwise go
    // unnoticed.
    bool inverted = true;
    bool known = parseInputPinName(String(c.name), pin, inverted);
    EXPECT_EQ(known, c.pin >= 0);
    if (!known) {
      EXPECT_FALSE(inverted);   // cleared even when nothing matches
      continue;
    }
    EXPECT_EQ(pin.index(), c.pin);
    EXPECT_EQ(inverted, c.inverted);
    PinIndex typed;
    bool typedInverted = false;
    EXPECT_TRUE(parseInputPinNameOf(ET(c.allowedType), String(c.name), typed, typedInverted));
    EXPECT_EQ(typed.index(), c.pin);
    EXPECT_EQ(typedInverted, c.inverted);
    // A name that is valid in general is still refused for a type without such a pin: D belongs to
    // REG, and MUX does not take it although it has D0 and D1.
    EXPECT_FALSE(parseInputPinNameOf(ET(c.refusedType), String(c.name), typed, typedInverted));
  }
}

TEST_F(PrimTypeTest, OutputPinParsers) {
  struct Case {
    const char* name;
    bool known;
    bool inverted;
    std::vector<int> allowed;
  };
  // GROUND and VCC are each accepted for both constant types, so the pin name alone does not tell
  // ZERO from ONE. An inverted output is limited to the five types listed for O_B.
  const Case cases[] = {
      {"GROUND", true, false, {ET::ZERO, ET::ONE}},
      {"VCC", true, false, {ET::ZERO, ET::ONE}},
      {"O", true, false,
       {ET::MUX, ET::AND, ET::BUF, ET::ONE, ET::OR, ET::XOR, ET::ZERO, ET::IBUF, ET::OBUF,
        ET::CBUF}},
      {"O_B", true, true, {ET::MUX, ET::AND, ET::BUF, ET::OR, ET::XOR}},
      {"Q", true, false, {ET::REG}},
      {"OUT", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so the parser has to write it in every case,
    // even for the unknown name OUT, where it becomes false.
    bool inverted = !c.inverted;
    EXPECT_EQ(parseOutputPinName(String(c.name), inverted), c.known);
    EXPECT_EQ(inverted, c.inverted);
    // Goes through every type, Undef included, so a type missing from the allowed list is checked
    // to be refused.
    for (int t = 0; t < ET::kCount; ++t) {
      bool allowed = std::find(c.allowed.begin(), c.allowed.end(), t) != c.allowed.end();
      EXPECT_EQ(parseOutputPinNameOf(ET(t), String(c.name), inverted), allowed)
          << ET(t).name();
    }
  }
}

TEST_F(PrimTypeTest, PinIndexWalksAndStandsForNoPin) {
  PinIndex pin;
  EXPECT_EQ(pin.index(), PinIndex::kNone);
  EXPECT_EQ(pin.value(), PinIndex::kNone);
  int walked = 0;
  // Stepping and comparing with a plain int let a PinIndex serve as a loop counter.
  for (PinIndex p(0); p < 2; ++p) ++walked;
  EXPECT_EQ(walked, 2);
  PinIndex q(1);
  // The postfix form returns the old value, 1, and leaves 2 behind.
  EXPECT_EQ((q++).value(), 1);
  EXPECT_TRUE(q == 2);
}

TEST_F(PrimTypeTest, LibraryCellTableAndClassification) {
  struct Case {
    const char* name;
    int type;
    // Whether the output and the first and second inputs are inverted. NAND2B1 is an AND with out
    // and first set, INV is a BUF with out set, and M2_1B1B inverts only the second data input.
    bool out, first, second;
  };
  // Index order is the table's.
  const Case cells[] = {
      {"UNDEF", ET::Undef, 0, 0, 0},   {"AND2", ET::AND, 0, 0, 0},
      {"AND2B1", ET::AND, 0, 1, 0},    {"AND2B2", ET::AND, 0, 1, 1},
      {"BUF", ET::BUF, 0, 0, 0},       {"BUFGP", ET::Undef, 0, 0, 0},
      {"CBUF_IN", ET::CBUF, 0, 0, 0},  {"CBUF_OUT", ET::CBUF, 0, 0, 0},
      {"FDC", ET::REG, 0, 0, 0},       {"GND", ET::ZERO, 0, 0, 0},
      {"IBUF", ET::IBUF, 0, 0, 0},     {"INV", ET::BUF, 1, 0, 0},
      {"IOPAD", ET::Undef, 0, 0, 0},   {"IPAD", ET::Undef, 0, 0, 0},
      {"M2_1", ET::MUX, 0, 0, 0},      {"M2_1B1A", ET::MUX, 0, 1, 0},
      {"M2_1B1B", ET::MUX, 0, 0, 1},   {"M2_1B2", ET::MUX, 0, 1, 1},
      {"NAND2", ET::AND, 1, 0, 0},     {"NAND2B1", ET::AND, 1, 1, 0},
      {"NAND2B2", ET::AND, 1, 1, 1},   {"NOR2", ET::OR, 1, 0, 0},
      {"NOR2B1", ET::OR, 1, 1, 0},     {"NOR2B2", ET::OR, 1, 1, 1},
      {"OBUF", ET::OBUF, 0, 0, 0},     {"OBUFE", ET::OBUF, 0, 0, 0},
      {"OBUFT", ET::OBUF, 0, 0, 0},    {"OPAD", ET::Undef, 0, 0, 0},
      {"OR2", ET::OR, 0, 0, 0},        {"OR2B1", ET::OR, 0, 1, 0},
      {"OR2B2", ET::OR, 0, 1, 1},      {"PULLDOWN", ET::PULLDOWN, 0, 0, 0},
      {"PULLUP", ET::PULLUP, 0, 0, 0}, {"RPFD", ET::REG, 0, 0, 0},
      {"RPFDC", ET::REG, 0, 0, 0},     {"VCC", ET::ONE, 0, 0, 0},
      {"XNOR2", ET::XOR, 1, 0, 0},     {"XOR2", ET::XOR, 0, 0, 0},
  };
  ASSERT_EQ(std::size(cells), static_cast<size_t>(kLibraryCellCount));
  for (int i = 0; i < kLibraryCellCount; ++i) {
    const Case& c = cells[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(libraryCellName(i), c.name);
    int index = -1;
    EXPECT_TRUE(findLibraryCell(String(c.name), index));
    // The lookup by name must return the same index that libraryCellName took, which ties both
    // directions to one order.
    EXPECT_EQ(index, i);
    ET type;
    // All three start as true, so a plain cell such as AND2 passes only if the call clears them.
    bool out = true, first = true, second = true;
    // Being in the table is not enough to be a primitive: BUFGP and the pads are found there but
    // have no element type, so classification reports false for them. Distinct cells can also
    // classify alike, as OBUF, OBUFE and OBUFT do.
    EXPECT_EQ(classifyPrimitive(String(c.name), type, out, first, second), c.type != 0);
    EXPECT_EQ(type.value(), c.type);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(isKnownPrimitiveName(String(c.name)), c.type != 0);
  }
  // The count is one past the last valid index, and asking for that name ends the program.
  EXPECT_THROW(libraryCellName(kLibraryCellCount), test::ProgramEnded);
}

TEST_F(PrimTypeTest, NamesOutsideTheCellTable) {
  ET type;
  bool out, first, second;
  // GROUND classifies as ZERO although the cell table has no such entry, so a failed table lookup
  // does not prove that a name is no primitive.
  EXPECT_TRUE(classifyPrimitive(String("GROUND"), type, out, first, second));
  EXPECT_EQ(type, ET::ZERO);
  int index = 99;
  EXPECT_FALSE(findLibraryCell(String("GROUND"), index));
  // Cell names are matched with their case, unlike the element type symbols, which are upper-cased
  // on reading.
  EXPECT_FALSE(findLibraryCell(String("and2"), index));
  // A failed lookup leaves the index as it was, so callers must go by the returned flag.
  EXPECT_EQ(index, 99);
  EXPECT_FALSE(isKnownPrimitiveName(String("and2")));
  EXPECT_FALSE(isKnownPrimitiveName(String("LD")));
  int kind = 0;
  // Latches are recognized apart from the primitives: LD was refused just above, yet here it gives
  // kind 1, and LD_1 gives kind 2.
  EXPECT_TRUE(latchKind(String("LD"), kind));
  EXPECT_EQ(kind, 1);
  EXPECT_TRUE(latchKind(String("LD_1"), kind));
  EXPECT_EQ(kind, 2);
  // The whole name has to match; starting with LD is not enough.
  EXPECT_FALSE(isLatchName(String("LD_")));
  EXPECT_TRUE(isPullName(String("PULLDOWN")));
  EXPECT_FALSE(isPullName(String("PULL")));
  EXPECT_TRUE(isGlobalBuffer(String("BUFGP")));
  EXPECT_TRUE(isPadName(String("IOPAD")));
  EXPECT_FALSE(isPadName(String("ipad")));
}

}  // namespace
}  // namespace tw
