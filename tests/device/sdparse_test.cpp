// The designator parser: the coordinate and pin of each form, the errors, designators that
// stop before they are complete, and lists of paths.

#include <string>
#include <vector>

#include "device/phcoord.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "device/sdtoken.h"
#include "testsupport.h"

namespace tw {
namespace {

// Turns designator texts into lists and compares them as strings or by coordinate. The parser
// fills a list with allocated designators that the test must delete, also when the parse fails.
class DesignatorParserTest : public test::EngineTest {
protected:

  // The designators of the text's first path, each as its output text and its pin
  // indices ("x6y11n4/0/0"); "error" when the parser refuses the text.
  std::vector<std::string> parse(const char* text) {
    PtrList list;
    bool ok = parseDesignatorList(String(text), list);
    std::vector<std::string> out;
    TypedListIterator<Designator> it(list);
    for (Designator* d = it.first(); d != nullptr; d = it.next())
      out.push_back(outputDesignatorText(*d).str() + "/" + std::to_string(d->inputIndex()) + "/" +
                    std::to_string(d->outputIndex()));
    // The texts are copied out first, because this destroys the designators they were made from.
    list.deleteAll();
    // The mark comes after whatever was made before the failure, so a text that fails in its
    // second item shows its first designator and then "error".
    if (!ok) out.push_back("error");
    return out;
  }

  // The kind tests of the coordinate of the text's one designator.
  const PhCoord* only(const char* text) {
    // The coordinate returned by the previous call belongs to a designator in list_ and dies here,
    // so finish with one result before asking for the next.
    list_.deleteAll();
    if (!parseDesignatorList(String(text), list_) || list_.count() != 1) return nullptr;
    return static_cast<Designator*>(list_.firstItem())->coord();
  }

  // The last designators go before the engine is torn down.
  void TearDown() override {
    list_.deleteAll();
    EngineTest::TearDown();
  }

  PtrList list_;
};

using Texts = std::vector<std::string>;

TEST_F(DesignatorParserTest, EachFormGivesItsResourceAndPin) {
  // A length-1 wire is refused where the cell is the last of its block of four in that direction:
  // north at y 11 (11 mod 4 is 3) and west at x 4 (4 mod 4 is 0), while y 10 and x 5 pass. Lengths
  // 0 and 64 mean the same level and are written as 0. Inputs i0 to i2 name a multiplexer, but i4
  // names input 4 of the function unit. The text shown is the output form, so b6da prints as b6dd
  // and keeps its input in index 1.
  const struct {
    const char* text;
    Texts result;
  } cases[] = {
      {"x6y11n4", {"x6y11n4/0/0"}},
      {"X6Y11N4", {"x6y11n4/0/0"}},
      {"x6y11n1", {"error"}},
      {"x6y10n1", {"x6y10n1/0/0"}},
      {"x4y10w1", {"error"}},
      {"x5y10w1", {"x5y10w1/0/0"}},
      {"x6y11n64", {"x6y11n0/0/0"}},
      {"x6y11n8", {"error"}},
      {"x6y11nn", {"x6y11nn/0/0"}},
      {"x6y11nf", {"x6y11nf/0/0"}},
      {"x6y11wo", {"x6y11wo/0/0"}},
      {"x6y11sm", {"x6y11m/0/0"}},
      {"x6y11m", {"x6y11m/0/0"}},
      {"x6y11f", {"x6y11f/0/0"}},
      {"x6y11o", {"error"}},
      {"x6y11n", {"error"}},
      {"x6y11i2", {"x6y11i2/0/0"}},
      {"x6y11i4", {"x6y11f/4/0"}},
      {"x6y11i5", {"error"}},
      {"x6y11k", {"x6y11k/0/0"}},
      {"x6y11r", {"x6y11r/0/0"}},
      {"l3e4", {"l3e4/0/0"}},
      {"l3w4", {"l3e4/0/0"}},
      {"l3e5", {"error"}},
      {"b6da", {"b6dd/1/0"}},
      {"b6dd", {"b6dd/0/0"}},
      {"r2eb", {"r2eb/0/3"}},
      {"b6x", {"error"}},
      {"gk", {"gk/0/0"}},
      {"GW", {"gw/0/0"}},
      {"q", {"error"}},
      {"5", {"error"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.result) << c.text;

  const PhCoord* clock = only("b6k");
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->isEdgeMux());
  EXPECT_EQ(clock->direction(), Direction::N_CLOCK);
  EXPECT_EQ(clock->position(), 6);
  // The clock letter gives the same direction on the top side as on the bottom; the side does not
  // turn it round.
  const PhCoord* sameClock = only("t6k");
  ASSERT_NE(sameClock, nullptr);
  EXPECT_EQ(sameClock->direction(), Direction::N_CLOCK);
  const PhCoord* edge = only("l3e4");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->side(), Side::LEFT);
  EXPECT_EQ(edge->level(), Level::LEVEL1);
  const PhCoord* input = only("x6y11i2");
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->isPfuMux());
  EXPECT_EQ(input->inputIndex(), 2);
}

TEST_F(DesignatorParserTest, ListsOfDesignators) {
  // A comma between complete designators is optional, but a space is an error. A semicolon ends
  // the first path, so a leading one gives an empty list without an error.
  EXPECT_EQ(parse("x1y1n4,x2y2n4"), (Texts{"x1y1n4/0/0", "x2y2n4/0/0"}));
  EXPECT_EQ(parse("x1y1n4x2y2n4"), (Texts{"x1y1n4/0/0", "x2y2n4/0/0"}));
  EXPECT_EQ(parse("x1y1n4 x2y2n4"), (Texts{"x1y1n4/0/0", "error"}));
  EXPECT_EQ(parse("x1y1n4;x2y2n4"), (Texts{"x1y1n4/0/0"}));
  EXPECT_EQ(parse(";x1y1n4"), Texts{});
  EXPECT_EQ(parse(""), Texts{});
  // Designators that stop before they are complete make nothing.
  EXPECT_EQ(parse("x6y11,x6y11e,b6,b6e,x1y1f"), (Texts{"x1y1f/0/0"}));
  // Empty items between or after commas are skipped.
  EXPECT_EQ(parse("x1y1f,,x2y2f,"), (Texts{"x1y1f/0/0", "x2y2f/0/0"}));
  // Twice an input multiplexer: into the function unit's input it feeds.
  EXPECT_EQ(parse("x6y11i0,x6y11i1"), (Texts{"x6y11i0/0/0", "x6y11f/0/0"}));
  // The second multiplexer only triggers the change: x7y1i0 becomes input 2 of the unit at x6y11,
  // with cell and index taken from the item before it. The third item is read normally again.
  EXPECT_EQ(parse("x6y11i2,x7y1i0,x1y1n4"), (Texts{"x6y11i2/0/0", "x6y11f/2/0", "x1y1n4/0/0"}));
}

TEST_F(DesignatorParserTest, CheckingReadsEveryPath) {
  EXPECT_TRUE(checkDesignatorList(String("x1y1n4;x2y2n4")));
  // The bad letter stands after the semicolon, where parseDesignatorList would have stopped
  // without seeing it.
  EXPECT_FALSE(checkDesignatorList(String("x1y1n4;x2y2q4")));
  // An empty text fails the check although parsing it gives no error, whereas a text of separators
  // alone passes.
  EXPECT_FALSE(checkDesignatorList(String("")));
  EXPECT_TRUE(checkDesignatorList(String("x3y4no,x3y4n4,x5y4i1;b6da,gk")));
  EXPECT_TRUE(checkDesignatorList(String(";;,")));
  const char* cursor = "x6y11n1";
  EXPECT_FALSE(checkDesignator(cursor));
  // The cursor is moved past one designator and left on the separator, so the b1 behind it is not
  // judged.
  cursor = "x6y11nn,b1";
  EXPECT_TRUE(checkDesignator(cursor));
  EXPECT_STREQ(cursor, ",b1");
}

}  // namespace
}  // namespace tw
