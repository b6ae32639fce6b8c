// The Bitweave and Timing Analyzer dialogs under a virtual display, driven with real clicks
// and keys on counter8 placed and routed; the numbers in files under a decimal-comma locale.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "bwdialogs.h"
#include "config/cfgroute.h"
#include "config/confset.h"
#include "design/phlay.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "guitest.h"
#include "session/edsess.h"
#include "tadialogs.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace {

using namespace tw::guitest;
namespace fs = std::filesystem;

// A file dialog's answer: the path chosen, then OK. The toolkit's file dialog passes the
// modal hook twice (its own ShowModal, then the dialog's): the second entry does nothing.
// The dialog changes its folder only once shown, so the path must lie in the current
// directory, where the dialogs open.
void expectFile(ScriptedDialogs& dialogs, const wxString& title, const std::string& path) {
  dialogs.expect(title, [path](wxDialog* dialog) {
    static_cast<wxFileDialog*>(dialog)->SetPath(wxString::FromUTF8(path));
    dialog->EndModal(wxID_OK);
  });
  dialogs.expect(title, [](wxDialog*) {});
}

template <class T>
T* control(wxWindow* dialog, int id) {
  T* window = dynamic_cast<T*>(dialog->FindWindow(id));
  EXPECT_NE(window, nullptr) << id;
  return window;
}

// Types at the end of an edit's text (focusing a field selects all of it).
void typeAtEnd(wxTextCtrl* edit, const char* text) {
  edit->SetFocus();
  settleEvents(50);
  edit->SetInsertionPointEnd();
  wxUIActionSimulator sim;
  sim.Text(text);
  settleEvents(100);
}

bool checked(wxWindow* dialog, int id) {
  if (auto* r = dynamic_cast<wxRadioButton*>(dialog->FindWindow(id))) return r->GetValue();
  if (auto* c = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id))) return c->GetValue();
  ADD_FAILURE() << "no button " << id;
  return false;
}

class OutputDialogGuiTest : public GuiTest {
protected:
  static void pngScreenshots() {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  }
  // Starts the program and opens counter8 as the headless driver placed and routed it
  // (tests/gui/data), so that no test waits for the router. That routing leaves the clear
  // net reaching one CLR pin inverted: the configuration is written only without the
  // completeness check.
  tw::Layout* startWithCounter() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart() + "\n[Debug]\nPRCheck=0\n"));
    pngScreenshots();
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "tests/gui/data" / file, dir_ / file);
    EXPECT_TRUE(app_->openDocument((dir_ / "counter8.des").string()));
    settle();
    return tw::getEditSession()->findLayout(tw::String());
  }
  std::string cwd() const {
    tw::String here;
    tw::currentDirectory(here);
    return here.c_str();
  }
};

TEST_F(OutputDialogGuiTest, BitweaveButtonsFollowRealClicksAndOkWritesTheBlockFile) {
  startWithCounter();
  const std::string before = cwd();
  dialogs_.expect("Bitweave", [&](wxDialog* d) {
    EXPECT_TRUE(checked(d, tw::ui::kBwAdh));
    EXPECT_TRUE(checked(d, tw::ui::kBwRemain));
    EXPECT_FALSE(checked(d, tw::ui::kBwWaitState));
    clickOn(d->FindWindow(tw::ui::kBwRbt));
    EXPECT_TRUE(checked(d, tw::ui::kBwRbt));
    EXPECT_FALSE(checked(d, tw::ui::kBwAdh));
    EXPECT_TRUE(checked(d, tw::ui::kBwGclk2));
    EXPECT_FALSE(d->FindWindow(tw::ui::kBwGclk16)->IsEnabled());
    clickOn(d->FindWindow(tw::ui::kBwGclk4));   // greyed: nothing changes
    clickOn(d->FindWindow(tw::ui::kBwMcs));
    EXPECT_TRUE(d->FindWindow(tw::ui::kBwGclk16)->IsEnabled());
    EXPECT_TRUE(checked(d, tw::ui::kBwGclk16));
    EXPECT_FALSE(checked(d, tw::ui::kBwGclk2));
    clickOn(d->FindWindow(tw::ui::kBwSymbols));
    EXPECT_FALSE(d->FindWindow(tw::ui::kBwRal)->IsEnabled());
    clickOn(d->FindWindow(tw::ui::kBwSymbols));
    EXPECT_TRUE(d->FindWindow(tw::ui::kBwRal)->IsEnabled());
    clickOn(d->FindWindow(tw::ui::kBwAdh));
    clickOn(d->FindWindow(tw::ui::kBwBus16));
    EXPECT_TRUE(checked(d, tw::ui::kBwBus16));
    EXPECT_FALSE(checked(d, tw::ui::kBwBus8));
    saveScreenshot(d, "bitweave");
    clickOn(d->FindWindow(wxID_OK));
  });
  // The save dialog opens on the block's file in the design's directory.
  std::string offered;
  dialogs_.expect("Save Bitweave File", [&](wxDialog* d) {
    auto* files = static_cast<wxFileDialog*>(d);
    offered = files->GetFilename().utf8_string();
    EXPECT_EQ(fs::path(cwd()), fs::path(dir_));
    files->SetPath(wxString::FromUTF8((dir_ / "counter8.adh").string()));
    d->EndModal(wxID_OK);
  });
  dialogs_.expect("Save Bitweave File", [](wxDialog*) {});
  tw::ui::bitweaveCommand(app_->mainFrame(), nullptr);
  settle();
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(offered, "counter8.adh");
  EXPECT_EQ(cwd(), before);
  EXPECT_EQ(tw::busWidthCode(), 4);
  EXPECT_TRUE(fs::exists(dir_ / "counter8.adh"));
  EXPECT_TRUE(fs::exists(dir_ / "counter8.sym"));
}

TEST_F(OutputDialogGuiTest, SelectionOnlyShowsNoEndStateAndCancelStoresNothing) {
  startWithCounter();
  tw::setSelectionOnly(true);
  tw::setEndState(1);
  dialogs_.expect("Bitweave", [&](wxDialog* d) {
    for (int id : {tw::ui::kBwRemain, tw::ui::kBwWaitState, tw::ui::kBwParallel}) {
      EXPECT_FALSE(checked(d, id)) << id;
      EXPECT_FALSE(d->FindWindow(id)->IsEnabled()) << id;
    }
    clickOn(d->FindWindow(tw::ui::kBwCmos));
    saveScreenshot(d, "bitweave-selection");
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  tw::ui::WxSaveFileChooser files;
  EXPECT_EQ(tw::ui::runBitweaveDialog(app_->mainFrame(), nullptr, files), wxID_CANCEL);
  EXPECT_TRUE(dialogs_.done());
  EXPECT_TRUE(tw::bitweaveUseTtl());
  EXPECT_EQ(tw::endState(), 1);
}

TEST_F(OutputDialogGuiTest, TheAdvancedPaddingTakesDigitsUpTo100) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  pngScreenshots();
  // Greyed unless ADH was chosen.
  dialogs_.expect("Advanced Bitweave Options", [&](wxDialog* d) {
    EXPECT_FALSE(d->FindWindow(333)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(334)->IsEnabled());
    saveScreenshot(d, "bitweave-advanced-greyed");
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  {
    BitweaveAdvancedDialog greyed(nullptr, 0);
    EXPECT_EQ(greyed.ShowModal(), wxID_CANCEL);
  }
  dialogs_.expect("Advanced Bitweave Options", [&](wxDialog* d) {
    auto* edit = control<wxTextCtrl>(d, 333);
    EXPECT_EQ(edit->GetValue(), "5");
    edit->SelectAll();
    typeInto(edit, "2x5");
    EXPECT_EQ(edit->GetValue(), "25");
    typeAtEnd(edit, "0");
    EXPECT_EQ(edit->GetValue(), "100");
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 3);
    clickOn(d->FindWindow(332));   // Configure from Reset off: zero words are written
    saveScreenshot(d, "bitweave-advanced");
    clickOn(d->FindWindow(wxID_OK));
  });
  {
    BitweaveAdvancedDialog advanced(nullptr, 2);
    EXPECT_EQ(advanced.ShowModal(), wxID_OK);
  }
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(tw::storedPaddingCycles(), 100);
  EXPECT_TRUE(tw::writeZeroData());
}

TEST_F(OutputDialogGuiTest, ConvertAdhFromTheFileMenuKeepsTheBitweaveFormat) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  pngScreenshots();
  std::ofstream(dir_ / "in.adh") << "# words\n0xc000  0x0\n0x0010  0x5\n";
  ASSERT_TRUE(tw::changeDirectory(tw::String(dir_.c_str())));
  expectFile(dialogs_, "Open ADH File", (dir_ / "in.adh").string());
  dialogs_.expect("Convert ADH File", [&](wxDialog* d) {
    EXPECT_TRUE(checked(d, tw::ui::kBwRbt));
    EXPECT_FALSE(checked(d, tw::ui::kBwMcs));
    EXPECT_EQ(d->FindWindow(331)->GetLabel(), wxString::FromUTF8((dir_ / "in.adh").string()));
    clickOn(d->FindWindow(tw::ui::kBwMcs));
    EXPECT_FALSE(checked(d, tw::ui::kBwRbt));
    saveScreenshot(d, "convert-adh");
    clickOn(d->FindWindow(wxID_OK));
  });
  wxCommandEvent convert(wxEVT_MENU, toolkitId(32853));
  app_->mainFrame()->GetEventHandler()->ProcessEvent(convert);
  settle();
  EXPECT_TRUE(dialogs_.done());
  EXPECT_TRUE(fs::exists(dir_ / "in.mcs"));
  EXPECT_TRUE(tw::adhSelected());
  EXPECT_FALSE(tw::mcsSelected());
}

TEST_F(OutputDialogGuiTest, TimingAnalyzerRunsItsFourDialogsAndTheReportOutlivesNoPaths) {
  tw::Layout* layout = startWithCounter();
  ASSERT_NE(layout, nullptr);
  tw::ui::TimingReportHolder reports;
  CMainFrame* frame = app_->mainFrame();

  // Cancel in the options ends the command.
  dialogs_.expect("Timing Analyzer", wxID_CANCEL);
  tw::ui::timingAnalyzerCommand(frame, layout, reports);
  EXPECT_EQ(reports.report(), nullptr);

  // An unchanged OK writes no setting; letters typed into the limit vanish.
  const std::string settings = readFile(tw::profileFileName().c_str());
  dialogs_.expect("Timing Analyzer", [&](wxDialog* d) {
    EXPECT_EQ(d->FindWindow(308)->GetLabel(), wxString::FromUTF8(layout->describe().c_str()));
    auto* limit = control<wxTextCtrl>(d, 321);
    typeAtEnd(limit, "q");
    EXPECT_EQ(limit->GetValue(), "10000");
    for (int id : {298, 299, 300, 301, 302}) EXPECT_TRUE(checked(d, id)) << id;
    saveScreenshot(d, "timing-analyzer");
    clickOn(d->FindWindow(wxID_OK));
  });
  auto endpoints = [&](const char* title, const char* all, const char* shot) {
    dialogs_.expect(title, [=](wxDialog* d) {
      EXPECT_EQ(d->FindWindow(306)->GetLabel(), all);
      EXPECT_TRUE(checked(d, 306));
      EXPECT_FALSE(checked(d, 307));
      EXPECT_FALSE(d->FindWindow(300)->IsEnabled());
      EXPECT_GT(control<wxListBox>(d, 300)->GetCount(), 0u);
      saveScreenshot(d, shot);
      clickOn(d->FindWindow(wxID_OK));
    });
  };
  endpoints("Timing Analyzer Sources", "All Sources", "timing-sources");
  endpoints("Timing Analyzer Destinations", "All Destinations", "timing-destinations");
  tw::ui::timingAnalyzerCommand(frame, layout, reports);
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(readFile(tw::profileFileName().c_str()), settings);
  TimingReportDialog* report = reports.report();
  ASSERT_NE(report, nullptr);
  settle();
  EXPECT_TRUE(report->IsShown());
  wxListBox* list = report->list();
  ASSERT_GE(list->GetCount(), 2u);
  EXPECT_EQ(list->GetString(0).utf8_string(), report->controller().items()[0]);
  // Expand.. waits for a path (the toolkit may select the first as the list takes focus).
  EXPECT_EQ(report->FindWindow(313)->IsEnabled(), list->GetSelection() != wxNOT_FOUND);

  // A real click on a path shows it and enables Expand..
  focus(list);
  wxUIActionSimulator sim;
  const wxRect box = list->GetScreenRect();
  sim.MouseMove(box.GetPosition() + wxPoint(40, 8));
  settle(50);
  sim.MouseClick();
  settle();
  ASSERT_NE(report->controller().current(), nullptr);
  EXPECT_TRUE(report->controller().current()->isSelected());
  EXPECT_EQ(report->FindWindow(312)->GetLabel().utf8_string(),
            report->controller().current()->typedDescription().c_str());
  EXPECT_TRUE(report->FindWindow(313)->IsEnabled());
  saveScreenshot(report, "timing-report");

  dialogs_.expect("Timing Analyzer Path Details", [&](wxDialog* d) {
    EXPECT_GT(control<wxListBox>(d, 314)->GetCount(), 0u);
    d->EndModal(wxID_OK);
  });
  clickOn(report->FindWindow(313));
  EXPECT_TRUE(dialogs_.done());

  // Export: the report file, then Yes to the spreadsheet gives its failure; the file stays.
  fs::create_directories(dir_ / "Out");
  ASSERT_TRUE(tw::changeDirectory(tw::String((dir_ / "Out").c_str())));
  expectFile(dialogs_, "Export Timing Analyzer Data", (dir_ / "Out/Report.txt").string());
  dialogs_.expect("Quillon Series Nine", wxID_YES);
  dialogs_.expect("Quillon Series Nine", wxID_OK);
  clickOn(report->FindWindow(304));
  settle();
  EXPECT_TRUE(dialogs_.done());
  // Written under its file name in lower case, in the directory as typed.
  EXPECT_TRUE(fs::exists(dir_ / "Out/report.txt"));
  bool oleReported = false;
  for (const std::string& line : logLines()) oleReported |= line.find("49433") != std::string::npos;
  EXPECT_TRUE(oleReported);

  // An edit that begins no command rebuilds the image: the paths are gone, and the next
  // click closes the report without touching them.
  layout->markModified();
  ASSERT_NE(layout->deviceImage(), nullptr);
  sim.MouseMove(box.GetPosition() + wxPoint(40, 30));
  settle(50);
  sim.MouseClick();
  settle(400);
  EXPECT_EQ(reports.report(), nullptr);
}

TEST_F(OutputDialogGuiTest, PathDetailsListNothingSelectedAndExportTheChosenNameInLowerCase) {
  tw::Layout* layout = startWithCounter();
  tw::ui::TimingReportController analysis(layout);
  ASSERT_EQ(analysis.analyse(), tw::kTimingComplete);
  ASSERT_FALSE(analysis.paths().empty());
  const std::string target = (dir_ / "Path Details.txt").string();
  ASSERT_TRUE(tw::changeDirectory(tw::String(dir_.c_str())));
  dialogs_.expect("Timing Analyzer Path Details", [&](wxDialog* d) {
    wxListBox* list = control<wxListBox>(d, 314);
    ASSERT_GT(list->GetCount(), 0u);
    clickOn(list);
    wxArrayInt selections;
    EXPECT_EQ(list->GetSelections(selections), 0);
    saveScreenshot(d, "timing-path-details");
    expectFile(dialogs_, "Export Timing Analyzer Path Details", target);
    clickOn(d->FindWindow(304));
    clickOn(d->FindWindow(wxID_OK));
  });
  {
    TimingPathDetailsDialog details(layout, analysis.paths()[0], app_->mainFrame());
    details.ShowModal();
  }
  EXPECT_TRUE(dialogs_.done());
  // The file name in lower case, in the directory chosen.
  EXPECT_FALSE(std::filesystem::exists(target));
  const std::string text = readFile(dir_ / "path details.txt");
  EXPECT_NE(text.find("\n\nDelay\tTotal\tPath Component\n"), std::string::npos) << text;
  EXPECT_NE(logLines().back().find("written"), std::string::npos);
}

TEST_F(OutputDialogGuiTest, AnAnalysisWithoutImageLeavesNoWindow) {
  tw::Layout* layout = startWithCounter();
  tw::ConfigRouting routing;
  routing.checkMagicRouting = [](tw::Layout*) { return false; };
  tw::setConfigRouting(routing);
  layout->markModified();
  tw::ui::TimingReportHolder reports;
  TimingReportDialog* report = reports.open(layout);
  settle();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->status(), tw::kTimingNoImage);
  EXPECT_FALSE(report->IsShown());
  EXPECT_EQ(report->list()->GetCount(), 0u);
}

// Numbers in files keep their full stop under a locale that writes a decimal comma.
TEST_F(GuiTest, NumbersKeepTheirFullStopUnderADecimalCommaLocale) {
  if (!enterDecimalCommaLocale(dir_)) GTEST_SKIP() << "no decimal-comma locale can be made here";
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  char text[16];
  std::snprintf(text, sizeof text, "%4.2f", 1.5);
  EXPECT_STREQ(text, "1.50");
  std::ostringstream stream;
  stream << 1.5f;
  EXPECT_EQ(stream.str(), "1.5");
  leaveDecimalCommaLocale();
}

// The report's list takes 10,000 paths in one call. Not a timed test: run by hand with
// --gtest_also_run_disabled_tests to see the figure.
TEST_F(GuiTest, DISABLED_FillingTheReportWithTenThousandPaths) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  wxDialog dialog(app_->mainFrame(), wxID_ANY, "Fill");
  auto* list = new wxListBox(&dialog, 305, wxDefaultPosition, wxSize(420, 240), 0, nullptr,
                             wxLB_SINGLE | wxLB_HSCROLL);
  dialog.Show();
  settle();
  std::vector<std::string> items;
  std::vector<void*> data;
  for (int i = 0; i < 10000; ++i) {
    items.push_back(tw::formatMessage("%4.2f\t", 100.0 - i * 0.01) +
                    tw::formatMessage("r%d x%d -> r%d", i, i % 64, i + 1));
    data.push_back(&items.back());
  }
  const auto begin = std::chrono::steady_clock::now();
  tw::ui::fillList(list, items, data.data());
  list->Update();
  const auto end = std::chrono::steady_clock::now();
  std::printf("filled 10000 report items in %.1f ms\n",
              std::chrono::duration<double, std::milli>(end - begin).count());
  EXPECT_EQ(list->GetCount(), 10000u);
}

}  // namespace
