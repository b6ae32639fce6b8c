// The desktop program under a virtual display: each test process starts the application
// object afresh, drives it with real input events and answers its modal dialogs from a
// script.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/frametab.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "mainfrm.h"
#include "script/progstat.h"
#include "script/scrsess.h"
#include "splash.h"
#include "toolapp.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const wxString& text) {
  std::vector<std::string> out;
  std::istringstream in(text.utf8_string());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Answers the program's modal dialogs in order; a dialog nobody expected fails the test.
class ScriptedDialogs : public wxModalDialogHook {
public:
  void expect(const wxString& title, int answer) { script_.push_back({title, answer}); }
  bool done() const { return script_.empty(); }
  std::vector<wxString> seen;

protected:
  int Enter(wxDialog* dialog) override {
    // A native file dialog keeps its title as its message.
    const auto* files = dynamic_cast<wxFileDialog*>(dialog);
    const wxString shown = files ? files->GetMessage() : dialog->GetTitle();
    seen.push_back(shown);
    if (script_.empty()) {
      ADD_FAILURE() << "unexpected dialog \"" << shown.utf8_string() << "\"";
      return wxID_CANCEL;
    }
    const auto [title, answer] = script_.front();
    script_.pop_front();
    EXPECT_EQ(shown, title);
    return answer;
  }
  void Exit(wxDialog*) override {}

private:
  std::deque<std::pair<wxString, int>> script_;
};

class GuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    tw::resetProgramState();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(TW_TEST_BINARY_DIR) / "scratch" /
           (std::string("gui-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "home");
    // The toolkit's own settings and caches stay in the build tree.
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "home/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ / "home/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "home/data").c_str(), 1);
    settings_ = readFile(std::filesystem::path(TW_TEST_BINARY_DIR) / "tests/tarnwell-test.ini");
    dialogs_.Register();
  }

  void TearDown() override {
    if (app_) {
      app_->OnExit();
      wxEntryCleanup();
    }
    dialogs_.Unregister();
    tw::resetProgramState();
  }

  // Starts the program with the settings text and the arguments; the result of start-up.
  bool start(const std::string& settings, std::vector<std::string> arguments = {}) {
    const std::filesystem::path ini = dir_ / "tarnwell.ini";
    std::ofstream(ini) << settings;
    setenv("TARNWELL_INI", ini.c_str(), 1);
    arguments.insert(arguments.begin(), "tarnwell");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    int argc = static_cast<int>(argv.size());
    // Start-up attaches standard output and error to its files; the test's own output
    // keeps its streams.
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1);
    const int err = dup(2);
    app_ = new ToolApp;
    wxApp::SetInstance(app_);
    bool started = wxEntryStart(argc, argv.data());
    if (started) started = app_->CallOnInit();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    settle();
    return started;
  }

  // Lets the program handle what is pending.
  void settle(int milliseconds = 200) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  }

  std::vector<std::string> logLines() const { return lines(app_->sessionLog()->text()); }

  // The settings with a part, so importing a netlist asks nothing.
  std::string settingsWithPart() const {
    std::string settings = settings_;
    settings.insert(settings.find("[Data]\n") + 7, "Part=8410BG576-2\n");
    return settings;
  }

  // A copy of a shipped example netlist in the test's directory.
  std::string exampleNetlist(const std::string& name) const {
    const std::filesystem::path to = dir_ / (name + ".edn");
    std::filesystem::copy_file(
        std::filesystem::path(TW_TEST_SOURCE_DIR) / "data/examples" / (name + ".edn"), to);
    return to.string();
  }

  template <class Window>
  std::vector<Window*> childWindows() const {
    std::vector<Window*> out;
    for (wxWindow* w : app_->mainFrame()->GetClientWindow()->GetChildren()) {
      if (auto* window = dynamic_cast<Window*>(w)) out.push_back(window);
    }
    return out;
  }

  // Brings a window's top-level window to the front with the keyboard focus on the window.
  void focus(wxWindow* window) {
    wxGetTopLevelParent(window)->Raise();
    settle(100);
    window->SetFocus();
    settle();
  }

  std::filesystem::path dir_;
  std::string settings_;
  ToolApp* app_ = nullptr;
  ScriptedDialogs dialogs_;
};

TEST_F(GuiTest, StartsWithTheSessionLogAndItsTwoFirstLines) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  ASSERT_NE(app_->sessionLog(), nullptr);
  const std::vector<std::string> log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "INFO: 49411: System: Log: Version 1.1.7");
  EXPECT_EQ(log[1],
            "INFO: 49411: System: Log: For help on Session Log messages, click on message and "
            "press F1");
  EXPECT_EQ(readFile(dir_ / "cout.txt"), "Version 1.1.7 7\n");
  SessionLogFrame* first = app_->sessionLog();
  app_->showSessionLogWindow();
  EXPECT_EQ(app_->sessionLog(), first);
  EXPECT_TRUE(dialogs_.done());

  // A picture of the main window, kept in the build tree.
  CMainFrame* frame = app_->mainFrame();
  frame->Raise();
  settle();
  const wxSize size = frame->GetClientSize();
  wxBitmap picture(size);
  {
    wxClientDC screen(frame);
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path png = std::filesystem::path(TW_TEST_BINARY_DIR) / "tarnwell-main.png";
  EXPECT_TRUE(picture.SaveFile(png.c_str(), wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(GuiTest, InvalidSettingsEndStartUpAfterTheFirstLogLines) {
  const std::string noMarker = "[Log Files]\nCoutStream=cout.txt\nCerrStream=cerr.txt\n";
  dialogs_.expect("Quillon Series Nine", wxID_OK);
  EXPECT_FALSE(start(noMarker));
  EXPECT_TRUE(dialogs_.done());
  const std::vector<std::string> log = logLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "INFO: 49411: System: Log: Version 1.1.7");
  EXPECT_EQ(log[2].rfind("ERROR: 49394: System: tarnwell.ini: Your tarnwell.ini file", 0), 0u);
}

TEST_F(GuiTest, AnOutputStreamThatIsADirectoryEndsStartUp) {
  std::filesystem::create_directories(dir_ / "outdir");
  std::string settings = settings_;
  settings.replace(settings.find("CoutStream=cout.txt"), 19, "CoutStream=outdir");
  dialogs_.expect("Quillon Series Nine", wxID_OK);
  EXPECT_FALSE(start(settings));
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(logLines().back().rfind("ERROR: 49394:", 0), 0u);
}

TEST_F(GuiTest, TheCommandLineIsHiddenAndATypedLineRunsOnce) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  CMainFrame* frame = app_->mainFrame();
  wxTextCtrl* line = frame->commandLine();
  EXPECT_FALSE(line->IsShown());
  wxCommandEvent show(wxEVT_MENU, 32842 - 0x8000 + 20000);
  frame->GetEventHandler()->ProcessEvent(show);
  settle();
  ASSERT_TRUE(line->IsShown());
  frame->Raise();
  line->SetFocus();
  settle();
  wxUIActionSimulator sim;
  sim.Text("x = 1;");
  sim.Char(WXK_RETURN);
  settle(400);
  EXPECT_EQ(line->GetValue(), "");
  for (const std::string& l : logLines()) EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
}

TEST_F(GuiTest, ProgressWithoutADialogPutsLineThreeInTheStatusBar) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  wxStatusBar* status = app_->mainFrame()->GetStatusBar();
  tw::showProgressText(tw::String("routing net 4"), 3);
  EXPECT_EQ(status->GetStatusText(0), "routing net 4");
  tw::showProgressText(tw::String("line one"), 1);
  EXPECT_EQ(status->GetStatusText(0), "routing net 4");
}

TEST_F(GuiTest, TheFrameHoldsTheToolbarInOrderAndTheTipOnTopOfHelpOnce) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  CMainFrame* frame = app_->mainFrame();
  wxToolBar* tools = frame->GetToolBar();
  const std::vector<tw::ui::ToolbarButton>& buttons = tw::ui::toolbarButtons();
  ASSERT_EQ(tools->GetToolsCount(), buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
    if (buttons[i].command == 0) EXPECT_TRUE(tool->IsSeparator()) << i;
    else EXPECT_EQ(tool->GetId(), toolkitId(buttons[i].command)) << i;
  }
  frame->addTipMenuItem();
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* help = bar->GetMenu(static_cast<size_t>(bar->FindMenu("Help")));
  ASSERT_EQ(help->GetMenuItemCount(), 6u);
  EXPECT_EQ(help->FindItemByPosition(0)->GetId(), 179);
  EXPECT_TRUE(help->FindItemByPosition(1)->IsSeparator());
  EXPECT_EQ(help->FindItemByPosition(2)->GetId(), wxID_HELP_CONTENTS);
  // Commands nothing handles yet are greyed; the window's own are not.
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  settle(100);
  EXPECT_FALSE(tools->GetToolEnabled(wxID_SAVE));
  EXPECT_FALSE(tools->GetToolEnabled(toolkitId(32849)));
  EXPECT_TRUE(tools->GetToolEnabled(wxID_OPEN));
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(GuiTest, AcceleratorAndMenuMnemonicsReachTheirCommands) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  CMainFrame* frame = app_->mainFrame();
  focus(frame);
  wxUIActionSimulator sim;
  // The first key closes the splash window and goes on to the frame.
  dialogs_.expect("File Open", wxID_CANCEL);
  sim.Char('o', wxMOD_CONTROL);
  settle(400);
  EXPECT_EQ(SplashWindow::instance(), nullptr);
  EXPECT_TRUE(dialogs_.done());
  dialogs_.expect("About Quillon Series Nine", wxID_OK);
  sim.Char('h', wxMOD_ALT);
  settle(400);
  sim.Char('a');
  settle(400);
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(GuiTest, TheSplashIsShownWithoutAFileAndAKeyClosesIt) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  ASSERT_NE(SplashWindow::instance(), nullptr);
  focus(app_->mainFrame());
  wxUIActionSimulator sim;
  sim.Char(WXK_SHIFT);
  settle();
  EXPECT_EQ(SplashWindow::instance(), nullptr);
}

TEST_F(GuiTest, TheSessionLogKeepsItsSizeHelpsOnItsLinesAndCopiesOnlyASelection) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  SessionLogFrame* log = app_->sessionLog();
  CMainFrame* frame = app_->mainFrame();
  log->Activate();
  settle();
  // F1 with the caret on the first line: the topic of message 49411.
  log->edit()->SetSelection(3, 3);
  focus(log->edit());
  log->edit()->SetSelection(3, 3);
  wxUIActionSimulator sim;
  sim.Char(WXK_F1);
  settle();
  EXPECT_EQ(logLines().back(), "INFO: 49996: System: Help: Help topic 246019 is not available");
  // Over two lines: the general help.
  log->edit()->SetSelection(3, 60);
  sim.Char(WXK_F1);
  settle();
  EXPECT_EQ(logLines().back(), "INFO: 49996: System: Help: Help topic 0 is not available");

  wxMenuItem* copy = frame->GetMenuBar()->FindItem(wxID_COPY);
  log->edit()->SetSelection(4, 4);
  frame->GetMenuBar()->UpdateMenus();
  EXPECT_FALSE(copy->IsEnabled());
  log->edit()->SetSelection(0, 4);
  frame->GetMenuBar()->UpdateMenus();
  EXPECT_TRUE(copy->IsEnabled());

  // A log over 16384 characters drops its first half before the next line.
  log->edit()->SetValue(std::string(16385, 'a'));
  app_->appendSessionLog("next");
  EXPECT_EQ(log->text(), wxString(std::string(8193, 'a') + "next\n"));
}

TEST_F(GuiTest, AScriptPrintsIntoItsWindowAndANetlistOpensOnlyTheDesignWindow) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart()));
  // The script's echo shows in its window; so do the messages of a line typed later.
  std::ofstream(dir_ / "hello.qsc") << "hello = 2;\n";
  ASSERT_TRUE(app_->openDocument((dir_ / "hello.qsc").string()));
  settle();
  std::vector<ScriptFrame*> scripts = childWindows<ScriptFrame>();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0]->text(), "hello = 2;\n");
  tw::runScriptText(tw::String("hello = ;\t"));
  EXPECT_EQ(scripts[0]->text(), "hello = 2;\nsyntax error\n");

  const std::string netlist = exampleNetlist("counter8");
  ASSERT_TRUE(app_->openDocument(netlist));
  settle();
  ASSERT_NE(app_->designWindow(), nullptr);
  EXPECT_EQ(childWindows<DesignFrame>().size(), 1u);
  // The Session Log, the Script window and the design's: no window of the netlist.
  EXPECT_EQ(app_->mainFrame()->GetClientWindow()->GetChildren().size(), 3u);
  EXPECT_EQ(std::string(tw::profileString("Recent File List", "File1", "").c_str()), netlist);
  EXPECT_EQ(std::string(tw::profileString("Recent File List", "File2", "").c_str()),
            (dir_ / "hello.qsc").string());

  // Closing the design's window closes the design; No to saving its changes.
  dialogs_.expect("Quillon Series Nine", wxID_NO);
  app_->designWindow()->Close();
  settle();
  EXPECT_FALSE(app_->designLoaded());
  EXPECT_EQ(app_->designWindow(), nullptr);
  EXPECT_TRUE(childWindows<DesignFrame>().empty());
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(GuiTest, AFileArgumentOpensTheDesignWithoutSplashOrTip) {
  std::filesystem::create_directories(dir_);
  const std::string netlist = exampleNetlist("counter8");
  ASSERT_TRUE(start(settingsWithPart(), {"-I", netlist}));
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(SplashWindow::instance(), nullptr);
  EXPECT_TRUE(app_->designLoaded());
  EXPECT_NE(app_->designWindow(), nullptr);
  app_->mainFrame()->GetMenuBar()->UpdateMenus();
  EXPECT_FALSE(app_->mainFrame()->GetMenuBar()->FindItem(wxID_OPEN)->IsEnabled());
}

TEST_F(GuiTest, ARealClickOnStopAndEscapeAnswerTheAbortCheck) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  wxUIActionSimulator sim;
  // Polls as an operation does until the answer is not 0 (at most 5 s).
  auto poll = [] {
    int answer = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answer == 0 && std::chrono::steady_clock::now() < end) {
      answer = tw::checkAbort();
      wxMilliSleep(10);
    }
    return answer;
  };
  auto clickStop = [&](wxDialog* dialog) {
    wxWindow* stop = dialog->FindWindow(135);
    ASSERT_NE(stop, nullptr);
    sim.MouseMove(stop->GetScreenRect().GetPosition() + wxPoint(5, 5));
    settle();
    sim.MouseClick();
  };

  tw::beginProgress(true);
  settle(400);
  tw::ui::ProgressDialog* dialog = app_->progress().dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->FindWindow(339)->IsShown());
  EXPECT_EQ(tw::checkAbort(), 0);
  clickStop(dialog);
  EXPECT_EQ(poll(), 1);
  tw::endProgress();
  EXPECT_EQ(app_->progress().dialog(), nullptr);

  // Without the bar; Escape cancels and the window stays; a later Stop still answers 1.
  tw::beginProgress(false);
  settle(400);
  dialog = app_->progress().dialog();
  EXPECT_FALSE(dialog->FindWindow(339)->IsShown());
  focus(dialog);
  sim.Char(WXK_ESCAPE);
  EXPECT_EQ(poll(), 2);
  EXPECT_TRUE(dialog->IsShown());
  clickStop(dialog);
  EXPECT_EQ(poll(), 1);

  // A fifth line is a failed internal check: its FATAL report, then the end.
  dialogs_.expect("Quillon Series Nine", wxID_OK);
  EXPECT_THROW(tw::showProgressText(tw::String("x"), 5), std::runtime_error);
  EXPECT_TRUE(dialogs_.done());
  tw::endProgress();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A failed toolkit check fails the test instead of opening its dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << file.utf8_string() << ":" << line << ": " << cond.utf8_string() << " "
                  << msg.utf8_string();
  });
  tw::setProgramEndHandler([](int code, const tw::String& text) {
    throw std::runtime_error(text.c_str());
  });
  return RUN_ALL_TESTS();
}
