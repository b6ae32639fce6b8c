/*
 * Pins down how the token readers consume a stream: what each takes, what it leaves for the next
 * read, and what happens to the output when it refuses. The tests feed string streams to the
 * readers and check the returned flag, the output and often the next character. The line number,
 * file name and token buffer size are read back without naming a stream, so they are state shared
 * by the readers.
 */
#include "foundation/sexpr.h"

#include <sstream>

#include "testsupport.h"

namespace tw {
namespace {

class TokenizerTest : public test::EngineTest {};

TEST_F(TokenizerTest, KeywordsCommentsAndLines) {
  std::istringstream in("(  node ; comment\n)");
  char kw[kKeywordSize];
  EXPECT_TRUE(nextKeyword(in, kw));
  EXPECT_STREQ(kw, "NODE");
  // The comment is skipped up to its newline, which raises the line count from 1 to 2. The closing
  // parenthesis is no keyword, and the refusal empties kw.
  EXPECT_FALSE(nextKeyword(in, kw));
  EXPECT_STREQ(kw, "");
  EXPECT_EQ(currentLineNumber(), 2);
}

TEST_F(TokenizerTest, LongKeywordsAreCut) {
  // Both results are 29 characters long: 29 letters fit whole, while 30 become 26 letters and
  // three dots.
  std::string k29(29, 'k'), k30(30, 'k');
  char kw[kKeywordSize];
  std::istringstream a("(" + k29 + ")"), b("(" + k30 + ")");
  EXPECT_TRUE(nextKeyword(a, kw));
  EXPECT_EQ(std::string(kw), std::string(29, 'K'));
  EXPECT_TRUE(nextKeyword(b, kw));
  EXPECT_EQ(std::string(kw), std::string(26, 'K') + "...");
}

TEST_F(TokenizerTest, OnlyASpaceAfterAKeywordIsConsumed) {
  std::istringstream in("(instance\nx");
  char kw[kKeywordSize];
  EXPECT_TRUE(nextKeyword(in, kw));
  EXPECT_EQ(in.get(), '\n');
  std::istringstream other("x");
  EXPECT_FALSE(nextKeyword(other, kw));
  EXPECT_EQ(other.get(), 'x');   // anything else is put back
}

TEST_F(TokenizerTest, SymbolsNamesIntegersAndBooleans) {
  String s;
  std::istringstream a("ab-c");
  EXPECT_TRUE(readSymbol(a, s));
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(a.get(), '-');
  std::istringstream b("ab-c 1.5");
  EXPECT_TRUE(readName(b, s));
  EXPECT_EQ(s, "ab-c");
  EXPECT_TRUE(readName(b, s));
  EXPECT_EQ(s, "1.5");

  int v = 42;
  // A sign is not accepted. The refusal leaves v at 42 and the '-' unread.
  std::istringstream c("-5");
  EXPECT_FALSE(readInteger(c, v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(c.get(), '-');
  std::istringstream d("007x");
  EXPECT_TRUE(readInteger(d, v));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(d.get(), 'x');
  std::istringstream e("2147483647 2147483648");
  EXPECT_TRUE(readInteger(e, v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_FALSE(readInteger(e, v));   // does not fit: refused, not wrapped
  EXPECT_EQ(v, 2147483647);

  bool flag = true;
  // The refused 2 is consumed, unlike the '-' above, so the second call reads the 0.
  std::istringstream f("2 0");
  EXPECT_FALSE(readBoolean(f, flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(readBoolean(f, flag));
  EXPECT_FALSE(flag);
}

TEST_F(TokenizerTest, QuotedStringsHoldNoParentheses) {
  String s;
  std::istringstream in(" \"f(a)\" x");
  EXPECT_TRUE(readQuotedString(in, s));
  EXPECT_EQ(s, "f[a]");
  EXPECT_FALSE(readQuotedString(in, s));
  EXPECT_EQ(in.get(), 'x');
  std::istringstream open("\"unterminated");
  EXPECT_TRUE(readQuotedString(open, s));
  EXPECT_EQ(s, "unterminated");
}

// The UTF-8 byte-order mark is taken only whole; anything else, a part of it included, stays
// to be read.
TEST_F(TokenizerTest, AByteOrderMarkIsSkippedAndNothingElse) {
  const struct {
    std::string text;
    std::string left;
  } cases[] = {
      {"\xEF\xBB\xBF(DESIGN x)", "(DESIGN x)"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB(DESIGN x)", "\xEF\xBB(DESIGN x)"},
      {"\xEF(", "\xEF("},
      {"(DESIGN \xEF\xBB\xBF)", "(DESIGN \xEF\xBB\xBF)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    skipByteOrderMark(in);
    std::string left;
    // No case holds a zero byte, so this reads everything that is left.
    std::getline(in, left, '\0');
    EXPECT_EQ(left, c.left) << c.text;
  }
}

TEST_F(TokenizerTest, MoreOnLineAndSkipping) {
  std::istringstream a("   \nx"), b("   7");
  EXPECT_FALSE(moreOnLine(a));
  EXPECT_EQ(a.get(), '\n');
  EXPECT_TRUE(moreOnLine(b));
  // Skipping starts inside an expression already opened: (b (c)) balances, and the parenthesis
  // after d ends it. Only the newline skipped here is counted, not the one taken by a.get().
  std::istringstream c("a (b\n(c)) d) e");
  skipExpression(c);
  String s;
  readSymbol(c, s);
  EXPECT_EQ(s, "e");
  EXPECT_EQ(currentLineNumber(), 2);
}

TEST_F(TokenizerTest, TokenBufferGrowsByDoubling) {
  std::string sym(40, 's');
  std::istringstream in(sym);
  String s;
  EXPECT_TRUE(readSymbol(in, s));
  EXPECT_EQ(s.length(), 40);
  // 64 is the first power of two above 40.
  EXPECT_EQ(tokenBufferSize(), 64);
}

TEST_F(TokenizerTest, ReaderPositionRestoresFileAndLine) {
  setReaderFileName(String("outer.des"));
  setLineNumber(9);
  {
    ReaderPosition nested(String("inner.cfg"));
    EXPECT_EQ(readerFileName(), "inner.cfg");
    EXPECT_EQ(currentLineNumber(), 1);
  }
  EXPECT_EQ(readerFileName(), "outer.des");
  EXPECT_EQ(currentLineNumber(), 9);
}

}  // namespace
}  // namespace tw
