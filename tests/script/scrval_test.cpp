// Script values: print forms, conversions, ownership, operators and the value cell pool.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "foundation/directn.h"
#include "foundation/side.h"
#include "script/scrarray.h"
#include "script/scrparse.h"
#include "script/scrtoken.h"
#include "scripttest.h"

namespace tw::test {
namespace {

using Kind = ScriptValueKind;

// Exercises script values alone, inside shared arrays, as script variables and as pool cells. Most
// tests build values directly and compare their printed text, which shows kind and content at
// once. The assignment test runs a script through the fixture, and the last test sends printed
// text back through the scanner. Arrays are counted by the values that hold them, while pool cells
// live until the pool is reset.
class ValueTest : public ScriptTest {};

TEST_F(ValueTest, PrintForms) {
  struct Case {
    ScriptValue value;
    const char* text;
  };
  // Six significant digits would turn 1234567 into 1.23457e+06, so the number rows pin that whole
  // digits survive while 1000000 still takes the short form.
  const Case cases[] = {
      {ScriptValue(), "(undef)"},
      {ScriptValue(3.0f), "3"},
      {ScriptValue(0.5f), "0.5"},
      {ScriptValue(-2.25f), "-2.25"},
      {ScriptValue(1234567.0f), "1234567"},
      {ScriptValue(1000000.0f), "1e+06"},
      {ScriptValue(0.1f), "0.1"},
      {ScriptValue("He said \"x\""), "\"He said \\\"x\\\"\""},
      {ScriptValue("C:\\dir"), "\"C:\\\\dir\""},
      {ScriptValue::makeDirection(0), "north"},
      {ScriptValue::makeDirection(5), "n_clock"},
      {ScriptValue::makeDirection(6), "s_clear"},
      {ScriptValue::makeSide(1), "top"},
      {ScriptValue::makeSide(0), "bottom"},
      {ScriptValue(Kind::PREFIXED_NUMBER, 12.0f), "l12"},
      {ScriptValue(static_cast<BuiltinHandler>(nullptr)), "builtin func"},
      {ScriptValue::makeBlock(String("CPU")), "block(\"CPU\")"},
      {ScriptValue::makeLayout(String("CPU"), String("main")), "layout(\"CPU\",\"main\")"},
      {ScriptValue::makeNet(String("B"), String("N")), "net(\"B\",\"N\")"},
      {ScriptValue::makePrimitive(String("B"), String("P")), "primitive(\"B\",\"P\")"},
      {ScriptValue::makeInstance(String("B"), String("I")), "instance(\"B\",\"I\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.printText(), c.text);
  EXPECT_FALSE(ScriptValue().isDefined());
}

TEST_F(ValueTest, IntegersTruncateAndRefuseWhatHasNone) {
  EXPECT_EQ(ScriptValue(-2.7f).asInt(), -2);
  // 2147483648 is 2^31, one more than the largest 32-bit integer, and comes out as the smallest
  // one instead of being refused.
  EXPECT_EQ(ScriptValue(2147483648.0f).asInt(), std::numeric_limits<std::int32_t>::min());
  std::int32_t i = 0;
  // 1e19 lies beyond even the 64-bit range, which ends near 9.22e18. Such values are refused,
  // unlike 2^31 above.
  for (float f : {std::numeric_limits<float>::infinity(), std::nanf(""), 1e19f, -1e19f})
    EXPECT_FALSE(ScriptValue(f).integerValue(i)) << f;
  EXPECT_FALSE(ScriptValue("7").integerValue(i));
  EXPECT_TRUE(ScriptValue::makeSide(3).integerValue(i));
  EXPECT_EQ(i, 3);
}

TEST_F(ValueTest, ConversionsByKind) {
  ScriptValue net = ScriptValue::makeNet(String("B"), String("N"));
  EXPECT_EQ(net.asBlock().printText(), "block(\"B\")");
  // The instance is built with a block name too, yet unlike a net it does not convert to a block.
  EXPECT_FALSE(ScriptValue::makeInstance(String("B"), String("I")).asBlock().isDefined());
  ScriptValue name = ScriptValue::makeLayout(String("B"), String("L")).asObjectName();
  EXPECT_EQ(name.kind(), Kind::STRING);
  EXPECT_STREQ(name.text(), "L");
  EXPECT_FALSE(ScriptValue("s").asObjectName().isDefined());
  EXPECT_FALSE(ScriptValue::makeDirection(1).asNumber().isDefined());
  EXPECT_EQ(ScriptValue("abc").sizeOf().number(), 3.0f);
  EXPECT_EQ(ScriptValue(9.0f).sizeOf().number(), 1.0f);
  EXPECT_EQ(ScriptValue::makeBlock(String("B")).sizeOf().number(), 0.0f);
  Side side;
  EXPECT_TRUE(ScriptValue::makeSide(2).toSide(side));
  EXPECT_EQ(side, Side::LEFT);
  Direction direction(Direction::WEST);
  // A plain number is no direction, and the refused conversion must leave the caller's variable as
  // it was.
  EXPECT_FALSE(ScriptValue(1.0f).toDirection(direction));
  EXPECT_EQ(direction, Direction::WEST);
}

TEST_F(ValueTest, ListsAreSharedByCountAndFreedByTheLastHolder) {
  // There is no delete here: the values that hold the array own it together, and the count reaches
  // 1 with the first holder.
  auto* array = new ScriptArray;
  array->insertOrFind(0) = ScriptValue("kept");
  {
    ScriptValue holder(array);
    EXPECT_EQ(array->referenceCount(), 1u);
    ScriptValue copy(holder);
    EXPECT_EQ(array->referenceCount(), 2u);
    copy.clear();
    EXPECT_EQ(array->referenceCount(), 1u);
    ScriptValue assigned;
    // Assignment has to add a reference just as copy construction does, or the array would be
    // freed while still held.
    assigned = holder;
    EXPECT_EQ(array->referenceCount(), 2u);
    EXPECT_EQ(holder.sizeOf().number(), 1.0f);
    EXPECT_EQ(holder.printText(), "\"kept\" ");
  }
  // The sanitizers see the array freed when the last holder went.
}

TEST_F(ValueTest, AListHoldingItselfPrintsOnce) {
  auto* array = new ScriptArray;
  ScriptValue holder(array);
  array->insertOrFind(0) = ScriptValue(1.0f);
  // The array now holds a reference to itself, so the count could not reach zero when holder goes
  // out of scope.
  array->insertOrFind(1) = holder;
  // Element 0 prints as 1 and a space. The inner reference to the same list adds no text, only its
  // own space, which gives the two spaces.
  EXPECT_EQ(holder.printText(), "1  ");
  array->insertOrFind(1).clear();   // breaks the cycle, so the array is freed
}

TEST_F(ValueTest, AssigningAVariableCopiesItsValueNotTheSymbol) {
  runAll("s = \"abc\"; t = s; s = \"x\";");
  // Had t kept a reference to the symbol s, it would now print the later text x.
  EXPECT_EQ(var("t").printText(), "\"abc\"");
  EXPECT_EQ(var("s").printText(), "\"x\"");
}

TEST_F(ValueTest, PoolCellsComeInChunksOfTenAndResetReusesTheFirst) {
  resetValueCellPool();
  // Chunks taken by earlier tests outlive a reset, so the count before is needed for the
  // comparison below.
  int chunksBefore = valueCellChunkCount();
  std::set<ScriptValue*> cells;
  ScriptValue* first = allocateValueCell(ScriptValue(1.0f));
  cells.insert(first);
  for (int i = 1; i < 25; ++i) cells.insert(allocScriptValue());
  EXPECT_EQ(cells.size(), 25u);
  // 25 cells at ten to a chunk need three chunks. If more were there already, they are reused and
  // the count stays.
  EXPECT_EQ(valueCellChunkCount(), std::max(chunksBefore, 3));
  resetValueCells();
  // The pointer may still be read after the reset, because the cell's memory is kept and only its
  // value is cleared.
  EXPECT_FALSE(first->isDefined());
  EXPECT_EQ(allocScriptValue(), first);
}

TEST_F(ValueTest, AStringWithQuoteBackslashAndLineEndsScansBackEqual) {
  // The text mixes a CR LF pair with a lone CR, so line ends must come back exactly and not be
  // merged into one form.
  const char* text = "a\"b\\c\r\nd\re\\q";
  ScriptValue original(text);
  std::vector<ScannedToken> tokens = scanScriptText(original.printText(), ScannerModes());
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].token, ScriptToken::STRING);
  // The token keeps its enclosing quotes, but the escapes that printing added are resolved again.
  EXPECT_EQ(tokens[0].text, std::string("\"") + text + "\"");
}

}  // namespace
}  // namespace tw::test
