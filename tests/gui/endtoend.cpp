// The desktop program end to end on the shipped counter: a netlist opened from File Open, the
// Design Wizard's place and route, Bitweave with its defaults and the Timing Analyzer's
// report exported, each by its menu command and real clicks. The files written must be those
// the headless driver writes for the same steps as a script, and for the desktop's own
// journal replayed, on fresh copies of the netlist; again under a decimal-comma locale.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/filedlg.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <string>

#include "foundation/paths.h"
#include "guitest.h"
#include "mainfrm.h"
#include "tadialogs.h"

namespace {

using namespace tw::guitest;
namespace fs = std::filesystem;

// The files compared: configuration data, its symbol table and the timing report.
const char* const kOutputs[] = {"counter8.adh", "counter8.sym", "report.txt"};

// Runs the headless driver of this build in `directory` with its own settings file there.
int runBatch(const fs::path& directory, const std::string& arguments) {
  const std::string command = "cd '" + directory.string() + "' && TARNWELL_INI='" +
                              (directory / "tarnwell.ini").string() + "' '" +
                              std::string(TW_TEST_BINARY_DIR) + "/tarnwell-batch' " +
                              arguments + " 2> stderr.txt > /dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A file dialog answered with a path (the toolkit's dialog passes the modal hook twice); the
// dialog must offer `initialName` first.
void expectFile(ScriptedDialogs& dialogs, const wxString& title, const fs::path& path,
                const std::string& initialName = "") {
  dialogs.expect(title, [path, initialName](wxDialog* dialog) {
    auto* files = static_cast<wxFileDialog*>(dialog);
    if (!initialName.empty()) {
      EXPECT_EQ(files->GetFilename().utf8_string(), initialName);
    }
    files->SetPath(wxString::FromUTF8(path.string()));
    dialog->EndModal(wxID_OK);
  });
  dialogs.expect(title, [](wxDialog*) {});
}

// A menu command as the main frame receives it from its menu.
void menuCommand(int command) {
  wxCommandEvent event(wxEVT_MENU, toolkitId(command));
  wxGetApp().mainFrame()->GetEventHandler()->ProcessEvent(event);
}

TimingReportDialog* shownTimingReport() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* report = dynamic_cast<TimingReportDialog*>(window); report && report->IsShown())
      return report;
  return nullptr;
}

class EndToEndTest : public GuiTest {
protected:
  // The program's settings with the part the design is placed on. Six rip-up rounds: with
  // five, the automatic place and route leaves one connection of this counter unrouted in
  // both programs alike, and Bitweave then writes nothing to compare.
  std::string settings() const {
    return std::regex_replace(settingsWithPart(), std::regex("MaxRipCount=[0-9]+"),
                              "MaxRipCount=6");
  }

  // A fresh directory with a copy of the netlist and the settings.
  fs::path freshCopy(const std::string& name) const {
    const fs::path directory = dir_ / name;
    fs::create_directories(directory);
    fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "data/examples/counter8.edn",
                  directory / "counter8.edn");
    std::ofstream(directory / "tarnwell.ini") << settings();
    return directory;
  }

  // The whole session in the desktop program, by its menus and dialogs, once started.
  void runDesktop() {
    // Every rip-up round offered is taken, as the headless driver takes it.
    dialogs_.answerAlways("Quillon Series Nine", wxID_YES);
    const std::string netlist = exampleNetlist("counter8");
    ASSERT_TRUE(tw::changeDirectory(tw::String(dir_.c_str())));
    expectFile(dialogs_, "File Open", netlist);
    menuCommand(57601);
    settle();
    ASSERT_TRUE(app_->designLoaded());

    dialogs_.expect("Design Wizard", [](wxDialog* d) { clickOn(d->FindWindow(wxID_OK)); });
    menuCommand(32829);
    settle();

    dialogs_.expect("Bitweave", [](wxDialog* d) { clickOn(d->FindWindow(wxID_OK)); });
    expectFile(dialogs_, "Save Bitweave File", dir_ / "counter8.adh", "counter8.adh");
    menuCommand(32802);
    settle();
    ASSERT_TRUE(fs::exists(dir_ / "counter8.adh"));

    for (const char* title :
         {"Timing Analyzer", "Timing Analyzer Sources", "Timing Analyzer Destinations"})
      dialogs_.expect(title, [](wxDialog* d) { clickOn(d->FindWindow(wxID_OK)); });
    menuCommand(32849);
    settle();
    TimingReportDialog* report = shownTimingReport();
    ASSERT_NE(report, nullptr);
    // Slowest first.
    wxListBox* list = report->list();
    ASSERT_GT(list->GetCount(), 1u);
    double previous = 1e30;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      const double delay = std::strtod(list->GetString(i).utf8_string().c_str(), nullptr);
      EXPECT_LE(delay, previous) << list->GetString(i);
      previous = delay;
    }
    expectFile(dialogs_, "Export Timing Analyzer Data", dir_ / "report.txt");
    // No spreadsheet.
    dialogs_.expect("Quillon Series Nine", wxID_NO);
    clickOn(report->FindWindow(304));
    settle();
    EXPECT_TRUE(dialogs_.done());
  }

  // The desktop's files against the driver's: the same steps as a script, and the desktop's
  // journal replayed.
  void compareWithBatch() {
    const fs::path script = freshCopy("script");
    std::ofstream(script / "steps.qsc") << "l = layout(\"COUNTER8\");\n"
                                           "apr(l);\n"
                                           "writebits(l);\n"
                                           "writeTA(l, \"report.txt\");\n";
    dialogs_.expect("Tip of the Day", wxID_OK);
    ASSERT_TRUE(start(settings()));
    // The driver's run needs nothing of the desktop's: it runs beside it (once the start-up
    // has set its environment).
    auto scripted = std::async(std::launch::async,
                               [script] { return runBatch(script, "counter8.edn steps.qsc"); });
    runDesktop();
    ASSERT_EQ(scripted.get(), 0) << readFile(script / "stderr.txt");

    // The journal names the desktop's files by their full paths: the replay's copy takes
    // their place.
    const fs::path replay = freshCopy("replay");
    std::string journal = readFile(dir_ / "session.log");
    ASSERT_NE(journal.find("apr("), std::string::npos) << journal;
    for (std::size_t at = journal.find(dir_.string()); at != std::string::npos;
         at = journal.find(dir_.string(), at + 1))
      journal.replace(at, dir_.string().size(), replay.string());
    std::ofstream(replay / "replay.qsc") << journal;
    ASSERT_EQ(runBatch(replay, "replay.qsc"), 0) << readFile(replay / "stderr.txt") << journal;

    for (const char* name : kOutputs) {
      const std::string desktop = readFile(dir_ / name);
      ASSERT_FALSE(desktop.empty()) << name;
      EXPECT_EQ(desktop, readFile(script / name)) << name;
      EXPECT_EQ(desktop, readFile(replay / name)) << name;
    }
  }
};

TEST_F(EndToEndTest, TheDesktopWritesWhatTheBatchWrites) { compareWithBatch(); }

TEST_F(EndToEndTest, TheDesktopWritesWhatTheBatchWritesUnderADecimalCommaLocale) {
  if (!enterDecimalCommaLocale(dir_)) GTEST_SKIP() << "no decimal-comma locale can be made here";
  // The driver's runs inherit the locale too.
  compareWithBatch();
  leaveDecimalCommaLocale();
}

}  // namespace
