// The design document's Timing Analyzer report window: opened by the whole command from its
// menu item, gone when another command begins and when the design closes with it open.

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <filesystem>

#include "guitest.h"
#include "listclick.h"
#include "timing/supersnk.h"
#include "mainfrm.h"
#include "tadialogs.h"
#include "wdesign.h"

namespace {

using namespace tw::guitest;
namespace fs = std::filesystem;

class TimingReportWindowTest : public GuiTest {
protected:
  // counter8 placed and routed as the headless driver left it.
  DesignDocument* openCounter() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart()));
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "tests/gui/data" / file, dir_ / file);
    EXPECT_TRUE(app_->openDocument((dir_ / "counter8.des").string()));
    settle();
    return app_->document();
  }
  // The Timing Analyzer from its menu item, each of its dialogs confirmed with a click.
  TimingReportDialog* runTimingAnalyzer(DesignDocument* document) {
    for (const char* title :
         {"Timing Analyzer", "Timing Analyzer Sources", "Timing Analyzer Destinations"})
      dialogs_.expect(title, [](wxDialog* d) { clickOn(d->FindWindow(wxID_OK)); });
    wxCommandEvent event(wxEVT_MENU, toolkitId(32849));
    app_->mainFrame()->GetEventHandler()->ProcessEvent(event);
    settle();
    EXPECT_TRUE(dialogs_.done());
    return document->timingReport();
  }
};

TEST_F(TimingReportWindowTest, TheReportGoesWhenACommandBeginsAndWithTheDesign) {
  DesignDocument* document = openCounter();
  ASSERT_NE(document, nullptr);
  TimingReportDialog* first = runTimingAnalyzer(document);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_GT(first->list()->GetCount(), 0u);

  // The next Timing Analyzer replaces it.
  wxWeakRef<wxWindow> replaced(first);
  TimingReportDialog* second = runTimingAnalyzer(document);
  ASSERT_NE(second, nullptr);
  settle();
  EXPECT_FALSE(replaced);

  // Any command that begins closes it: the Design Wizard's on the complete design shows no
  // dialog but begins one.
  wxWeakRef<wxWindow> open(second);
  wxCommandEvent wizard(wxEVT_MENU, toolkitId(32829));
  app_->mainFrame()->GetEventHandler()->ProcessEvent(wizard);
  settle();
  EXPECT_EQ(document->timingReport(), nullptr);
  EXPECT_FALSE(open);

  // Closing the design with a report open takes the report with it.
  TimingReportDialog* last = runTimingAnalyzer(document);
  ASSERT_NE(last, nullptr);
  wxWeakRef<wxWindow> closing(last);
  ASSERT_TRUE(app_->closeDesign());
  settle();
  EXPECT_FALSE(closing);
  EXPECT_FALSE(app_->designLoaded());
}

TEST_F(TimingReportWindowTest, TheReportOpensWithNoPathChosenUntilTheUserPicksOne) {
  DesignDocument* document = openCounter();
  ASSERT_NE(document, nullptr);
  TimingReportDialog* report = runTimingAnalyzer(document);
  ASSERT_NE(report, nullptr);
  report->Raise();
  settle(400);
  wxListBox* list = report->list();
  ASSERT_GT(list->GetCount(), 1u);
  auto* label = dynamic_cast<wxStaticText*>(report->FindWindow(312));
  wxWindow* expand = report->FindWindow(313);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(expand, nullptr);
  // The list takes the focus as the window shows, and again when the user tabs into it.
  list->SetFocus();
  settle();
  pngScreenshot(report, "timing-report-opened");
  EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(label->GetLabel(), "Select a path to see more information about that path");
  EXPECT_FALSE(expand->IsEnabled());
  EXPECT_EQ(report->controller().current(), nullptr);
  for (tw::SuperSink* path : report->controller().paths()) EXPECT_FALSE(path->isSelected());

  // A real click picks a path.
  clickEntry(list, 1);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(report->controller().current(), report->controller().paths()[1]);
  EXPECT_TRUE(report->controller().paths()[1]->isSelected());
  EXPECT_NE(label->GetLabel(), "Select a path to see more information about that path");
  EXPECT_TRUE(expand->IsEnabled());
  // The keys go on from there.
  wxUIActionSimulator sim;
  sim.Char(WXK_DOWN);
  settle();
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_EQ(report->controller().current(), report->controller().paths()[2]);
  EXPECT_FALSE(report->controller().paths()[1]->isSelected());
  pngScreenshot(report, "timing-report-picked");
}

}  // namespace
