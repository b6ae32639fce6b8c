// The designator lexer: the token of each form, the values it leaves, where it leaves the
// cursor, and the letter maps it shares with the designator texts.

#include <string>

#include "device/sdtoken.h"
#include "testsupport.h"

namespace tw {
namespace {

// Runs the lexer on one text at a time. A token's kind is the return value, while its details go
// into one shared state that later tokens overwrite only in part.
class DesignatorLexerTest : public test::EngineTest {
protected:

  // The token of the text and how many characters it used.
  int tokenOf(const char* text, int& used) {
    // The lexer moves this cursor itself, so its distance from the start is the number of
    // characters used.
    const char* cursor = text;
    int token = nextDesignatorToken(cursor);
    used = static_cast<int>(cursor - text);
    return token;
  }

  // A reference to the shared state, so a test can read what a token left and can also set a value
  // before a call.
  DesignatorLexerState& lexer() { return designatorLexer(); }
};

struct TokenCase {
  const char* text;
  int token;
  int used;   // characters stepped over
};

TEST_F(DesignatorLexerTest, EachFormGivesItsTokenAndStepsOverWhatItUsed) {
  // Several letters depend on what follows. An r before a digit is a side, at the end of a
  // designator it is the clear line, and before another letter it is an error. An n at the end is
  // the near multiplexer's letter, otherwise a direction that uses one character and leaves the
  // rest for the next call. An e takes the second letter only for ea and eb. Errors differ in how
  // far they move: an unknown letter or an i without a digit uses nothing, while dx uses both
  // characters.
  const TokenCase cases[] = {
      {"x3y4", TOKEN_POINT, 4},        {"X3Y4n4", TOKEN_POINT, 4},
      {"gk", TOKEN_GLOBAL, 2},         {"ga", TOKEN_ERROR, 2},
      {"g", TOKEN_ERROR, 1},           {"b5", TOKEN_SIDE, 2},
      {"t12", TOKEN_SIDE, 3},          {"l", TOKEN_ERROR, 1},
      {"r5", TOKEN_SIDE, 2},           {"r", TOKEN_CLOCK_OR_CLEAR, 1},
      {"r,", TOKEN_CLOCK_OR_CLEAR, 1}, {"ra", TOKEN_ERROR, 1},
      {"42", TOKEN_NUMBER, 2},         {"k", TOKEN_CLOCK_OR_CLEAR, 1},
      {"i2", TOKEN_INPUT_INDEX, 2},    {"i", TOKEN_ERROR, 0},
      {"ix", TOKEN_ERROR, 0},          {"da", TOKEN_IOB_INPUT, 2},
      {"df", TOKEN_IOB_INPUT, 2},      {"ea", TOKEN_IOB_INPUT, 2},
      {"dd", TOKEN_IOB_OUTPUT, 2},     {"dt", TOKEN_IOB_OUTPUT, 2},
      {"db", TOKEN_IOB_OUTPUT, 2},     {"eb", TOKEN_IOB_OUTPUT, 2},
      {"dx", TOKEN_ERROR, 2},          {"d", TOKEN_ERROR, 1},
      {"en", TOKEN_DIRECTION, 1},      {"e", TOKEN_DIRECTION, 1},
      {"s4", TOKEN_DIRECTION, 1},      {"w", TOKEN_DIRECTION, 1},
      {"n4", TOKEN_DIRECTION, 1},      {"nf", TOKEN_DIRECTION, 1},
      {"n", TOKEN_MUX_LETTER, 1},      {"n;", TOKEN_MUX_LETTER, 1},
      {"f", TOKEN_MUX_LETTER, 1},      {"M", TOKEN_MUX_LETTER, 1},
      {"o", TOKEN_MUX_LETTER, 1},      {"A", TOKEN_ERROR, 0},
      {"z", TOKEN_ERROR, 0},           {"q", TOKEN_ERROR, 0},
      {",", TOKEN_ERROR, 0},           {"", TOKEN_ERROR, 0},
      {"x", TOKEN_ERROR, 1},           {"xy", TOKEN_ERROR, 1},
  };
  for (const TokenCase& c : cases) {
    int used = -1;
    EXPECT_EQ(tokenOf(c.text, used), c.token) << '"' << c.text << '"';
    EXPECT_EQ(used, c.used) << '"' << c.text << '"';
  }
}

TEST_F(DesignatorLexerTest, TokensLeaveTheirValues) {
  int used = 0;
  tokenOf("x3y4", used);
  EXPECT_EQ(lexer().x, 3);
  EXPECT_EQ(lexer().y, 4);

  tokenOf("R5", used);
  EXPECT_EQ(lexer().side, Side::RIGHT);
  EXPECT_EQ(lexer().position, 5);

  // One token kind serves both letters, so only the direction and level tell them apart; both are
  // complete without a length behind them.
  tokenOf("r", used);
  EXPECT_EQ(lexer().direction, Direction::S_CLEAR);
  EXPECT_EQ(lexer().level, Level::LEVEL2);
  tokenOf("k", used);
  EXPECT_EQ(lexer().direction, Direction::N_CLOCK);
  EXPECT_EQ(lexer().level, Level::LEVEL1);

  // I/O suffixes and input numbers share the number field, so its value has to be used before the
  // next such token is read. The suffix eb leaves 3 and df leaves 2.
  tokenOf("eb", used);
  EXPECT_EQ(lexer().number, 3);
  tokenOf("df", used);
  EXPECT_EQ(lexer().number, 2);
  tokenOf("i2", used);
  EXPECT_EQ(lexer().number, 2);

  tokenOf("nf", used);
  EXPECT_EQ(lexer().direction, Direction::NORTH);
  // The letter is stored in lower case whatever the text used.
  tokenOf("O", used);
  EXPECT_EQ(lexer().muxLetter, 'o');

  // The order of this list is the numbering of the global signals, from gz as 0 to gw as 9; moving
  // an entry breaks the comparison with the loop index.
  const char* globals[] = {"gz", "g1", "g2", "gk", "gr", "go", "gl", "gs", "gd", "gw"};
  for (int signal = 0; signal < 10; ++signal) {
    tokenOf(globals[signal], used);
    EXPECT_EQ(lexer().globalSignal.value(), signal) << globals[signal];
  }
}

TEST_F(DesignatorLexerTest, ValuesStayFromOneTokenToTheNext) {
  int used = 0;
  tokenOf("x7y8", used);
  // A side token leaves the point's x in place, so a value in the state may come from an earlier
  // token and says nothing about the current one.
  tokenOf("b2", used);
  EXPECT_EQ(lexer().x, 7);
  EXPECT_EQ(lexer().side, Side::BOTTOM);
  // A restart sets every field checked here to an undefined value; 11 lies outside the signals 0
  // to 9 that have a text.
  restartProgram();
  EXPECT_EQ(lexer().x, kUndefinedCoord);
  EXPECT_EQ(lexer().side, Side::NONE);
  EXPECT_EQ(lexer().globalSignal.value(), 11);
}

TEST_F(DesignatorLexerTest, OverlongNumbersDoNotConvertAndStayInsideTheText) {
  int used = 0;
  // All 18 digits are stepped over although the number is refused, so the cursor never stops in
  // the middle of one. The largest 32-bit int still converts.
  EXPECT_EQ(tokenOf("123456789012345678", used), TOKEN_ERROR);
  EXPECT_EQ(used, 18);
  EXPECT_EQ(tokenOf("x99999999999", used), TOKEN_ERROR);
  EXPECT_EQ(tokenOf("2147483647", used), TOKEN_NUMBER);
  EXPECT_EQ(lexer().number, 2147483647);
}

TEST_F(DesignatorLexerTest, LevelsFromLengths) {
  // The order of the cases matters. The level lives in the shared state and 8 is not a wire
  // length, so that call returns false and leaves the LEVEL2 set by the 16 before it.
  const struct {
    int number;
    bool ok;
    int level;
  } cases[] = {{0, true, Level::LEVEL3}, {64, true, Level::LEVEL3}, {1, true, Level::LEVEL0},
               {4, true, Level::LEVEL1}, {16, true, Level::LEVEL2}, {8, false, Level::LEVEL2}};
  for (const auto& c : cases) {
    lexer().number = c.number;
    EXPECT_EQ(levelFromNumber(), c.ok) << c.number;
    EXPECT_EQ(lexer().level, c.level) << c.number;
  }
}

TEST_F(DesignatorLexerTest, SeparatorTests) {
  EXPECT_TRUE(isListSeparator(";"));
  EXPECT_TRUE(isItemSeparator(","));
  EXPECT_TRUE(isEndOfText(""));
  // The end of a designator is either separator or the end of the text, which is the test that
  // decides the short forms of r and n.
  for (const char* end : {";", ",", ""}) EXPECT_TRUE(isDesignatorEnd(end));
  EXPECT_FALSE(isDesignatorEnd("x"));
}

TEST_F(DesignatorLexerTest, LetterMaps) {
  EXPECT_EQ(sideLetter(Side::LEFT), 'l');
  EXPECT_EQ(directionLetter(Direction::WEST), 'w');
  // LEVEL3 is written as 0, never as 64, though the lexer's level conversion accepts both. The
  // suffix maps mirror the lexer: df is read as 2, and 2 is written as df.
  EXPECT_EQ(levelNumber(Level::LEVEL3), 0);
  EXPECT_EQ(levelNumber(Level::LEVEL2), 16);
  EXPECT_STREQ(iobInputSuffix(2), "df");
  EXPECT_STREQ(iobOutputSuffix(3), "eb");
  EXPECT_STREQ(globalSignalDesignator(GlobalSignal(9)), "gw");
}

TEST_F(DesignatorLexerTest, ValuesOutsideTheLetterMapsAreFatal) {
  EXPECT_THROW(sideLetter(Side::NONE), test::ProgramEnded);
  EXPECT_THROW(directionLetter(Direction::MAGIC), test::ProgramEnded);
  // This value and the suffix and signal indices below are each the first one past their map, so
  // the checks fix the exact upper bounds.
  EXPECT_THROW(levelNumber(Level(4)), test::ProgramEnded);
  EXPECT_THROW(iobInputSuffix(3), test::ProgramEnded);
  EXPECT_THROW(iobOutputSuffix(4), test::ProgramEnded);
  EXPECT_THROW(globalSignalDesignator(GlobalSignal(10)), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
