// The scanner: keywords, direction and side words, constants and their values, strings,
// comments, line ends, command-line mode and echo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/scrparse.h"
#include "script/scrtoken.h"
#include "scripttest.h"

namespace tw::test {
namespace {

namespace T = ScriptToken;

// The defaults let a row name just the token when it carries no value. They are compared too, so
// such a token must come back with number 0 and empty text.
struct Expected {
  int token;
  float number = 0.0f;
  std::string text = std::string();
};

TEST(ScannerTest, TokensAndValues) {
  struct Case {
    std::string input;
    std::vector<Expected> tokens;
  };
  // Several rows fix results that differ from C: "continue" gives the CONTINUEON token, 0x10 gives
  // the constant 0, 010 is decimal 10, and "12UL" takes the U as a suffix but leaves L as a name.
  // Line ends inside a string all become a single \n.
  const std::vector<Case> cases = {
      {"continue continueon", {{T::CONTINUEON}, {T::IDENTIFIER, 0, "continueon"}}},
      {"Break NORTH", {{T::IDENTIFIER, 0, "Break"}, {T::IDENTIFIER, 0, "NORTH"}}},
      {"clock clear top bottom west",
       {{T::DIR, 5}, {T::DIR, 6}, {T::SIDE, 1}, {T::SIDE, 0}, {T::DIR, 3}}},
      {"1.5", {{T::CONSTANT, 1.5f}}},
      {"1..2", {{T::CONSTANT, 1.0f}, {T::CONSTANT, 0.2f}}},
      {"1e", {{T::CONSTANT, 1.0f}, {T::IDENTIFIER, 0, "e"}}},
      {"5.e3 2E-1f", {{T::CONSTANT, 5000.0f}, {T::CONSTANT, 0.2f}}},
      {"12UL", {{T::CONSTANT, 12.0f}, {T::IDENTIFIER, 0, "L"}}},
      {"0x10 010 0", {{T::CONSTANT, 0.0f}, {T::CONSTANT, 10.0f}, {T::CONSTANT, 0.0f}}},
      {"a->b >>= ? .", {{T::IDENTIFIER, 0, "a"}, {T::PTR_OP}, {T::IDENTIFIER, 0, "b"},
                        {T::RIGHT_ASSIGN}, {'?'}, {T::DOT}}},
      {"/* x", {{T::SLASH}, {T::SPLAT}, {T::IDENTIFIER, 0, "x"}}},
      {"x // rest ; of line\ny", {{T::IDENTIFIER, 0, "x"}, {T::COMMENT}, {T::IDENTIFIER, 0, "y"}}},
      {"x // at the end", {{T::IDENTIFIER, 0, "x"}, {T::COMMENT}}},
      {"\"two\nlines\"", {{T::STRING, 0, "\"two\nlines\""}}},
      {"\"C:\\dir\\x\" \"q\\\"\\\\\"", {{T::STRING, 0, "\"C:\\dir\\x\""}, {T::STRING, 0, "\"q\"\\\""}}},
      {"\"a\\\nb\"", {{T::BAD_TOKEN}, {T::IDENTIFIER, 0, "a"}, {T::BAD_TOKEN},
                      {T::IDENTIFIER, 0, "b"}, {T::BAD_TOKEN}}},
      {"\"open", {{T::BAD_TOKEN}, {T::IDENTIFIER, 0, "open"}}},
      {"\xE9 \"\xE9\" // \xE9", {{T::BAD_TOKEN}, {T::STRING, 0, "\"\xE9\""}, {T::COMMENT}}},
      {"x\ty", {{T::IDENTIFIER, 0, "x"}, {T::IDENTIFIER, 0, "y"}}},
      {"\"a\r\nb\rc\"", {{T::STRING, 0, "\"a\nb\nc\""}}},
  };
  for (const Case& c : cases) {
    std::vector<ScannedToken> got = scanScriptText(c.input, ScannerModes());
    // Stops the test on a wrong count, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.tokens.size()) << c.input;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].token, c.tokens[i].token) << c.input << " #" << i;
      EXPECT_EQ(got[i].number, c.tokens[i].number) << c.input << " #" << i;
      EXPECT_EQ(got[i].text, c.tokens[i].text) << c.input << " #" << i;
    }
  }
}

// In command-line mode the tab yields a COMPLETE token after the name; in the other mode it is a
// blank and the name stands alone.
TEST(ScannerTest, TabEndsACommandOnlyInCommandLineMode) {
  ScannerModes commandLine;
  commandLine.commandLine = true;
  std::vector<ScannedToken> got = scanScriptText("place\t", commandLine);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].token, T::IDENTIFIER);
  EXPECT_EQ(got[1].token, T::COMPLETE);
  EXPECT_EQ(scanScriptText("place\t", ScannerModes()).size(), 1u);
}

TEST(ScannerTest, EveryLineEndCountsOnceAlsoInStringsAndComments) {
  std::vector<ScannedToken> got =
      scanScriptText("a\r\nb\rc\n\"s\r\nt\" // x\r\nd", ScannerModes());
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].line, 1);
  EXPECT_EQ(got[1].line, 2);
  EXPECT_EQ(got[2].line, 3);
  EXPECT_EQ(got[3].line, 5);   // the string spans lines 4 and 5
  EXPECT_EQ(got[5].line, 6);
}

// The lengths are far beyond usual names and strings, so a fixed buffer or a cut would show up as
// a shorter text. The string token keeps its quotes.
TEST(ScannerTest, TokensHaveNoLengthCap) {
  std::string name(2000, 'n');
  std::string text(5000, 'r');
  std::vector<ScannedToken> got = scanScriptText(name + " \"" + text + "\"", ScannerModes());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, name);
  EXPECT_EQ(got[1].text, "\"" + text + "\"");
}

// Built on ScriptTest for its output sink, which collects the echo that the plain scanner tests do
// not look at.
class EchoTest : public ScriptTest {};

TEST_F(EchoTest, EchoShowsTokensAndBlanksButNotCommentText) {
  ScannerModes modes;
  modes.echo = true;
  scanScriptText("x  =\t1; // hidden\ny", modes);
  // The tab is echoed as two blanks. After // nothing more of that line appears, not even its line
  // end, so y follows directly.
  EXPECT_EQ(echo(), "x  =  1; //y");
}

}  // namespace
}  // namespace tw::test
