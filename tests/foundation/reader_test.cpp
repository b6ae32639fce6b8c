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

TEST_F(ReaderTest, StrayTokenWhereARecordBelongsIsAnError) {
  // Ending the read silently here would let the next save drop (VALUE 9).
  std::istringstream in("n stray (VALUE 9))");
  Node node;
  int status = 0;
  readThing(&node, status, in, &node);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(node.value, 9);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].severity, 3);
  EXPECT_NE(reports()[0].text.find("stray"), std::string::npos) << reports()[0].text;
}

TEST_F(ReaderTest, EndOfInputInsideARecordFinishesEveryObject) {
  std::istringstream in("n (ITEM m (VALUE 2)");
  Node node;
  int status = 0;
  readThing(&node, status, in, &node);
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0]->value, 2);
  EXPECT_TRUE(node.ended && node.children[0]->ended);
}

}  // namespace
}  // namespace tw
