/*
 * Checks String as a value type whose copies share their text until one is written to. The tests
 * cover sharing, comparison, searching, splitting, stream input and formatting, along with the
 * small helpers that build names and texts. Sharing is observed through sharesWith, or by checking
 * that a write to one copy leaves the other unchanged.
 */
#include <sstream>

#include "foundation/tstring.h"
#include "testsupport.h"

namespace tw {
namespace {

TEST(StringTest, EmptyStringsShareOneRepresentation) {
  // A null pointer counts as empty text.
  String a, b(""), c(static_cast<const char*>(nullptr));
  EXPECT_TRUE(a.sharesWith(b));
  EXPECT_TRUE(a.sharesWith(c));
  EXPECT_TRUE(a.isEmpty() && b.isEmpty());
  String d = String::format("%s", "");
  EXPECT_TRUE(d.sharesWith(a));
}

TEST(StringTest, PlainTextKeepsPercentAndFind) {
  String s("100%");
  EXPECT_EQ(s, "100%");
  EXPECT_EQ(s.find('%'), 3);
  EXPECT_EQ(s.find('x'), -1);
  // Searching for the zero character finds the terminator, at the index equal to the length.
  EXPECT_EQ(s.find('\0'), 4);
}

TEST(StringTest, OrderIsBySignedBytesThenLength) {
  // Bytes compare as signed values, so 0xC8 counts as -56 and sorts before 'A', which is 65.
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {{"ab", "abc", true}, {"abc", "abd", true},  {"B", "a", true},
               {"abc", "abc", false}, {"abc", "ab", false}, {"\xC8", "A", true}};
  for (const Case& c : cases) EXPECT_EQ(String(c.a) < String(c.b), c.less) << c.a << " < " << c.b;
}

TEST(StringTest, SplitAtFirstSeparator) {
  String left("L"), right("R");
  EXPECT_TRUE(String("a;b;c").split(left, ';', right));
  EXPECT_EQ(left, "a");
  EXPECT_EQ(right, "b;c");
  EXPECT_TRUE(String(";x").split(left, ';', right));
  EXPECT_EQ(left, "");
  EXPECT_EQ(right, "x");
  // Fresh markers show that a split without a separator writes to neither output.
  left = "L";
  right = "R";
  EXPECT_FALSE(String("abc").split(left, ';', right));
  EXPECT_EQ(left, "L");
  EXPECT_EQ(right, "R");
  String self("p:q");
  EXPECT_TRUE(self.split(self, ':', right));   // the output may be the string itself
  EXPECT_EQ(self, "p");
  EXPECT_EQ(right, "q");
}

TEST(StringTest, WritesCopyOnlyWhenShared) {
  String a("abc");
  String b = a;
  // at() gives write access, so b must take its own copy first or a would change too.
  b.at(0) = 'x';
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "xbc");

  String upper("ABC");
  String holder = upper;
  EXPECT_EQ(upper.toUpper(), 3);
  EXPECT_TRUE(upper.sharesWith(holder));   // nothing to change, no copy
  String mixed("aBc");
  // The result is the length, not the number of letters changed: "ABC" above also gave 3.
  EXPECT_EQ(mixed.toUpper(), 3);
  EXPECT_EQ(mixed, "ABC");
  EXPECT_EQ(mixed.toLower(), 3);
  EXPECT_EQ(mixed, "abc");
}

TEST(StringTest, StreamReadsOneWordOfAnyLength) {
  std::istringstream in("  alpha beta");
  String word;
  in >> word;
  EXPECT_EQ(word, "alpha");
  EXPECT_EQ(in.get(), ' ');
  std::string longWord(600, 'w');
  std::istringstream in2(longWord + " tail");
  in2 >> word;
  EXPECT_EQ(word.length(), 600);
}

TEST(StringTest, FormattedAndConcatenatedTextsAreNeverCut) {
  std::string big(3000, 'n');
  String s = String::format("%s-%d", big.c_str(), 7);
  // 3000 letters, the dash and the digit make 3002.
  EXPECT_EQ(s.length(), 3002);
  String joined = s + s;
  EXPECT_EQ(joined.length(), 6004);
  joined += "!";
  EXPECT_EQ(joined.length(), 6005);
}

TEST(StringTest, NameGeneratorsAndTextForms) {
  NameGenerator signals("AUTO_SIG");
  EXPECT_EQ(signals.next(), "AUTO_SIG1");
  EXPECT_EQ(signals.next(), "AUTO_SIG2");
  EXPECT_EQ(integerText(-12), "-12");
  EXPECT_EQ(sizeText(3, 4), "(width=3, height=4)");
  EXPECT_STREQ(buildVersion(), "Version 1.1.7");
}

}  // namespace
}  // namespace tw
