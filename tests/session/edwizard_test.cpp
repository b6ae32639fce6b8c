// The Design Wizard's summary of the open design: its sentences, counts and Session Log
// lines from an unplaced design to a placed and routed one and back.

#include <functional>
#include <string>
#include <vector>

#include "../router/routertest.h"
#include "../script/designtest.h"
#include "design/instance.h"
#include "device/ensmngr.h"
#include "files/toplay.h"
#include "foundation/msgids.h"

namespace tw {
namespace {

// Expected follow-up wherever a layout has unplaced items. It appears in the returned text only,
// so the log comparisons leave it out.
const char kPlaceAll[] = "Do you want Design Wizard to place and route the whole design?";

class DesignWizardSummaryTest : public test::DesignScriptTest {
protected:
  // One call's results: the returned text and the four values handed back through its arguments.
  struct Summary {
    std::string text;
    int a, b, c;
    bool routed;
  };
  Summary summary() {
    Summary s{};
    // The counts start at -1, which no step expects, so a count the call leaves unwritten fails
    // the comparison instead of passing as 0.
    s.a = s.b = s.c = -1;
    s.text = design()->designWizardSummary(s.a, s.b, s.c, &s.routed).str();
    return s;
  }
};

TEST_F(DesignWizardSummaryTest, SentencesFollowPlacingAndRouting) {
  ASSERT_TRUE(openTwoLevel());
  Layout* top = design()->findLayout(String());
  Layout* sub =
      static_cast<LayoutBlock*>(design()->findBlock(String("SUB")))->defaultLayout();
  // The unit total is taken from the design itself, so the sentence holds however many units the
  // netlist maps to.
  const std::string designLine =
      "Design TOP has " + std::to_string(design()->topBlock()->functionUnitTotal()) +
      " function units.";
  const std::string partLine = "Part type is set to " + currentPart()->name().str() + ".";
  int status = 0;
  // The steps share one design and run in order: each change starts from the state the step before
  // left, so reordering the rows changes what they expect.
  struct Step {
    const char* name;
    std::function<void()> change;
    std::string verdict, followUp;
    int a, b, c;
    bool routed;
  };
  // The three counts add up to 3 in each row, for the top layout and the two uses of SUB's.
  // Unplacing the top alone gives 1, 0, 2, since both uses of SUB stay placed.
  const Step steps[] = {
      // The top layout and both uses of SUB's layout.
      {"nothing placed", [] {}, "There are 3 instances of Layouts with unplaced items in the design",
       kPlaceAll, 3, 0, 0, false},
      {"placed and routed", [&] { ASSERT_TRUE(session_.apr(top, status)); },
       "Design is complete.",
       "There are no Layouts with unplaced items, and no unroutes at the top level.", 0, 0, 3,
       true},
      {"unrouted", [&] { ASSERT_TRUE(session_.unroute(top)); },
       "All items are placed in the design, but there are some unroutes.",
       "Do you want Design Wizard to attempt to route them?", 0, 0, 3, false},
      {"top unplaced", [&] { ASSERT_TRUE(session_.unplace(top)); },
       "There is one Layout with unplaced items in the design", kPlaceAll, 1, 0, 2, false},
      {"SUB unplaced under a placed top",
       [&] {
         // The step before unplaced the top, so it is placed and routed again first. Unplacing
         // SUB's single layout then counts twice, once for each use, and the top moves to the
         // second count: 2, 1, 0.
         ASSERT_TRUE(session_.apr(top, status));
         ASSERT_TRUE(session_.unplace(sub));
       },
       "There are 2 instances of Layouts with unplaced items in the design", kPlaceAll, 2, 1, 0,
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Placing, routing and unplacing may report too; clearing after the change leaves just the
    // summary's own reports to compare.
    clearReports();
    const Summary s = summary();
    EXPECT_EQ(s.text, designLine + "  " + partLine + "  " + step.verdict + "  " + step.followUp);
    EXPECT_EQ(s.a, step.a);
    EXPECT_EQ(s.b, step.b);
    EXPECT_EQ(s.c, step.c);
    EXPECT_EQ(s.routed, step.routed);
    // The question is not logged; a complete design's closing remark is.
    std::vector<std::string> logged;
    // Each sentence is logged as a line of its own, though the returned text joins them with two
    // spaces.
    for (const std::string& line : {designLine, partLine, step.verdict})
      logged.push_back("Design Wizard: TOP: " + line);
    if (step.routed) logged.push_back("Design Wizard: TOP: " + step.followUp);
    EXPECT_EQ(reportTexts(kMsgText49504), logged);
    for (const test::Report& r : reports()) {
      if (r.id == kMsgText49504) {
        EXPECT_EQ(r.severity, 1);
      }
    }
  }
}

class DesignWizardWithoutPartTest : public test::RouterTest {};

TEST_F(DesignWizardWithoutPartTest, SaysThePartIsNotSet) {
  TopLayout chip;
  int a = -1, b = -1, c = -1;
  // Without a top block there is nothing to say.
  EXPECT_TRUE(chip.designWizardSummary(a, b, c).isEmpty());
  // From -1 each, a sum of 0 shows that the counts are written even when the text is empty.
  EXPECT_EQ(a + b + c, 0);
  EXPECT_TRUE(reports().empty());

  LayoutBlock* block = test::addBlock(chip, "CHIP");
  chip.setTopBlock(block);
  unitOf(block);
  unitOf(block);
  // A part left set by anything earlier would change the second sentence, so its absence is
  // checked first.
  ASSERT_EQ(currentPart(), nullptr);
  EXPECT_EQ(chip.designWizardSummary(a, b, c).str(),
            std::string("Design CHIP has 2 function units.  Part type has not been set.  There "
                        "is one Layout with unplaced items in the design  ") +
                kPlaceAll);
  // Layouts are counted, not units: two unplaced units in one layout give 1.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(reportTexts(kMsgText49504),
            (std::vector<std::string>{"Design Wizard: CHIP: Design CHIP has 2 function units.",
                                      "Design Wizard: CHIP: Part type has not been set.",
                                      "Design Wizard: CHIP: There is one Layout with unplaced "
                                      "items in the design"}));
}

}  // namespace
}  // namespace tw
