// The generic record reader driving objects through their keyword handlers.

#include "files/reader.h"

#include <sstream>

#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "testsupport.h"

namespace tw {
namespace {

class ReaderTest : public test::EngineTest {};

// A record with a name and one known sub-record "(VALUE n)" and nested "(ITEM ...)" children.
class Node : public NamedThing {
public:
  void readBegin(int&, std::istream& in, Thing*) override { readSymbol(in, name_); }
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override {
    if (std::string_view(keyword) == "VALUE") {
      readInteger(in, value);
      skipToListEnd(in);
    } else if (std::string_view(keyword) == "ITEM") {
      children.push_back(std::make_unique<Node>());
      readThing(children.back().get(), status, in, this);
    } else {
      Thing::readKeyword(status, keyword, in, context);
    }
  }
  void readEnd(int&, Thing*) override { ended = true; }
  String describe() const override { return String::format("Node %s", name_.c_str()); }

  int value = 0;
  bool ended = false;
  std::vector<std::unique_ptr<Node>> children;
};

TEST_F(ReaderTest, UnknownRecordsAtAnyDepthAreSkippedWithOneWarningEach) {
  std::istringstream in(
      "top (VALUE 3) (JUNK (a (b c)) d)\n"
      "  (ITEM inner (COLOUR red) (VALUE 4)) (ITEM last)) (ITEM after)");
  Node top;
  int status = 0;
  readThing(&top, status, in, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(top.value, 3);
  ASSERT_EQ(top.children.size(), 2u);
  EXPECT_EQ(top.children[0]->value, 4);
  EXPECT_EQ(top.children[1]->name(), "last");
  EXPECT_TRUE(top.ended && top.children[0]->ended);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].text, "Reader: : Unrecognized input JUNK");
  EXPECT_EQ(reports()[1].text, "Reader: Node top: Unrecognized input COLOUR");
  EXPECT_EQ(currentLineNumber(), 2);
  String rest;
  EXPECT_EQ(in.get(), ' ');   // reading stopped after the top record's ")"
}

TEST_F(ReaderTest, LongUnknownKeywordIsReportedCut) {
  std::istringstream in("n (" + std::string(35, 'q') + " 1))");
  Node node;
  int status = 0;
  readThing(&node, status, in, &node);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: Node n: Unrecognized input " + std::string(26, 'Q') + "...");
}

bool isPrintable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

// A token where a record belongs (a text, a program's bytes, a stray word read as a record):
// one ERROR for the object being read, the token quoted as printable text; the rest of that
// object's record is skipped unread and the object around it reads on.
TEST_F(ReaderTest, AStrayTokenEndsItsObjectWithOneReport) {
  struct Case {
    std::string text;
    std::string report;
  };
  const std::string where = " at line 1 of f.cfg";
  const Case cases[] = {
      {"stray (VALUE 9) more words (ITEM x)", "Unexpected stray" + where},
      {"\"a(b)\" (VALUE 9)", "Unexpected \"a[b]\"" + where},
      {"( \"q\") (VALUE 9) words", "Unexpected (" + where},
      {"\x7f" "ELF\x02\x01\x01" + std::string(2, '\0') + " (VALUE 9)", "Unexpected \\x7F" + where},
      {std::string(1, '\0') + "\xff (VALUE 9)", "Unexpected \\x00" + where},
      {"\"tab\there\x1b\xc3\xa9\" (VALUE 9)", "Unexpected \"tab\\x09here\\x1B\\xC3\\xA9\"" + where},
      {std::string(60, 'w') + " (VALUE 9)", "Unexpected " + std::string(40, 'w') + "..." + where},
      {"\n\n\"two\nlines\" (VALUE 9)", "Unexpected \"two\\x0Alines\" at line 3 of f.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    clearReports();
    std::istringstream in("n (ITEM m " + c.text + ") (VALUE 5))");
    ReaderPosition position(String("f.cfg"));
    Node node;
    int status = 0;
    readThing(&node, status, in, &node);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].severity, 3);
    EXPECT_EQ(reports()[0].id, 49902);
    EXPECT_EQ(reports()[0].text, "Reader: Node m: " + c.report);
    EXPECT_TRUE(isPrintable(reports()[0].text));
    ASSERT_EQ(node.children.size(), 1u);
    EXPECT_EQ(node.children[0]->value, 0);   // skipped with the rest of its record
    EXPECT_TRUE(node.children[0]->children.empty());
    EXPECT_EQ(node.value, 5);                // read on after it
    EXPECT_TRUE(node.ended && node.children[0]->ended);
  }

  // An object without a description is the file's: the README read as a design file.
  clearReports();
  std::istringstream in("# Tarnwell\n\nThe implementation tool (for the FPGAs) ...\n");
  ReaderPosition position(String("bad.des"));
  Thing file;
  int status = 0;
  readThing(&file, status, in, &file);
  EXPECT_EQ(status, 3);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: bad.des: Unexpected # at line 1 of bad.des");
}

// A file cut short: the innermost open record says so once, with the line where the file
// ends; every open object finishes its reading.
TEST_F(ReaderTest, EndOfInputInsideARecordIsOneError) {
  struct Case {
    const char* text;
    const char* report;
  };
  const Case cases[] = {
      {"n (ITEM m (VALUE 2)", "Reader: Node m: Unexpected end of file at line 1 of f.cfg"},
      {"n (ITEM m (VALUE 2)\n ; a comment\n",
       "Reader: Node m: Unexpected end of file at line 3 of f.cfg"},
      {"n (ITEM m (VALUE 2", "Reader: Node m: Unexpected end of file at line 1 of f.cfg"},
      // A stray token whose skipped rest reaches the end is said once, as the stray token.
      {"n (ITEM m (VALUE 2) stray (", "Reader: Node m: Unexpected stray at line 1 of f.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clearReports();
    std::istringstream in(c.text);
    ReaderPosition position(String("f.cfg"));
    Node node;
    int status = 0;
    readThing(&node, status, in, &node);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(node.children.size(), 1u);
    EXPECT_EQ(node.children[0]->value, 2);
    EXPECT_TRUE(node.ended && node.children[0]->ended);
    std::vector<std::string> texts;
    for (const test::Report& r : reports()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{c.report}));
  }
}

}  // namespace
}  // namespace tw
