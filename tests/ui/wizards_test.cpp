// The Design Wizard command without its window: when it offers itself, and what "Yes" runs.

#include <optional>
#include <string>
#include <vector>

#include "../script/designtest.h"
#include "core/wizards.h"
#include "foundation/msgids.h"
#include "progressfake.h"
#include "router/layapr.h"
#include "session/edhooks.h"

namespace tw {
namespace {

struct RepaintCounter : EditorApplication {
  int repaints = 0;
  void invalidateDesignViews() override { ++repaints; }
};

class DesignWizardTest : public test::DesignScriptTest {
protected:
  void TearDown() override {
    session_.setApplication(nullptr);
    DesignScriptTest::TearDown();
  }
};

TEST_F(DesignWizardTest, OffersItselfUntilTheDesignIsPlacedAndRouted) {
  // No design, or a script running: nothing, and no command begun.
  EXPECT_FALSE(ui::designWizardQuestion().has_value());
  ASSERT_TRUE(openTwoLevel());
  session_.setScriptMode();
  const int before = CommandSession::commandCounter();
  EXPECT_FALSE(ui::designWizardQuestion().has_value());
  EXPECT_EQ(CommandSession::commandCounter(), before);
  session_.setInteractiveMode();

  std::optional<String> question = ui::designWizardQuestion();
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(CommandSession::commandCounter(), before + 1);
  EXPECT_NE(question->str().find("Do you want Design Wizard to place and route the whole design?"),
            std::string::npos);

  // "Yes": the automatic place and route with the bar, then the views.
  RepaintCounter app;
  session_.setApplication(&app);
  test::RecordingProgress progress;
  ui::DesignWizard wizard(*question);
  EXPECT_EQ(wizard.summary().str(), question->str());
  wizard.run();
  EXPECT_TRUE(isLayoutRouted(design()->findLayout(String())));
  EXPECT_NE(journalText().find("apr("), std::string::npos);
  ASSERT_FALSE(progress.events.empty());
  EXPECT_EQ(progress.events.front().call, "begin");
  EXPECT_EQ(progress.events.front().a, 1);
  EXPECT_EQ(progress.events.back().call, "end");
  EXPECT_GE(app.repaints, 1);
  EXPECT_EQ(session_.waitCount(), 0);

  // Complete: no question; the Session Log has the four lines.
  clearReports();
  EXPECT_FALSE(ui::designWizardQuestion().has_value());
  const std::vector<std::string> lines = reportTexts(kMsgText49504);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "Design Wizard: TOP: There are no Layouts with unplaced items, and no "
                          "unroutes at the top level.");

  // "Yes" on a design that needs nothing runs no place and route but refreshes the views.
  progress.events.clear();
  app.repaints = 0;
  wizard.run();
  EXPECT_TRUE(progress.events.empty());
  EXPECT_GE(app.repaints, 1);
}

}  // namespace
}  // namespace tw
