// The desktop program's start-up, main frame, Session Log, command line and progress under a
// virtual display.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/clipbrd.h>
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
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "mainfrm.h"
#include "script/progstat.h"
#include "script/scrsess.h"
#include "splash.h"
#include "toolapp.h"
#include "guitest.h"

namespace {

using namespace tw::guitest;

// Ties the Scroll Lock key to a free modifier of the display's keyboard map, so that it locks.
bool bindScrollLockToAModifier();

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
  EXPECT_FALSE(frame->commandLineBar()->IsShown());
  EXPECT_FALSE(line->IsShownOnScreen());
  wxCommandEvent show(wxEVT_MENU, 32842 - 0x8000 + 20000);
  frame->GetEventHandler()->ProcessEvent(show);
  settle();
  ASSERT_TRUE(line->IsShownOnScreen());
  // The line carries its label, in front of it.
  wxStaticText* label = nullptr;
  for (wxWindow* w : frame->commandLineBar()->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(w)) label = text;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel(), "Command:");
  EXPECT_TRUE(label->IsShownOnScreen());
  EXPECT_LT(label->GetScreenRect().GetRight(), line->GetScreenRect().GetLeft());
  saveFrameScreenshot(frame, "command-line-shown");
  frame->Raise();
  line->SetFocus();
  settle();
  wxUIActionSimulator sim;
  // A call ends the typed line: it runs, once.
  sim.Text("setPreference(\"Typed\", \"Line\", \"five\")");
  sim.Char(WXK_RETURN);
  settle(400);
  EXPECT_EQ(line->GetValue(), "");
  EXPECT_EQ(tw::profileString("Typed", "Line", "").str(), "five");
  const std::size_t before = logLines().size();
  // A statement with its semicolon is no typed line: its syntax error shows in the Session
  // Log, and the line is emptied all the same.
  sim.Text("x = 1;");
  sim.Char(WXK_RETURN);
  settle(400);
  EXPECT_EQ(line->GetValue(), "");
  std::vector<std::string> log = logLines();
  ASSERT_EQ(log.size(), before + 1);
  EXPECT_EQ(log.back(), "INFO: 49411: Script: Command Line: syntax error");
  // A command name alone runs the command, whose refusal shows there too.
  sim.Text("blocklist");
  sim.Char(WXK_RETURN);
  settle(400);
  log = logLines();
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(log.back(), "INFO: 49411: Script: Command Line: Error in blocklist, no design is loaded");
}

// What the process writes to its error stream while this lives (the toolkit's criticals go
// there), kept in a file.
class ErrorStreamCapture {
public:
  explicit ErrorStreamCapture(const std::filesystem::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(2);
    std::FILE* to = std::fopen(file.c_str(), "w");
    if (to != nullptr) {
      dup2(fileno(to), 2);
      std::fclose(to);
    }
  }
  ~ErrorStreamCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  ErrorStreamCapture(const ErrorStreamCapture&) = delete;
  ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;
  std::string text() const {
    std::fflush(stderr);
    return readFile(file_);
  }

private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// How far the toolkit's one-line field has scrolled its text to the left, in pixels; -1 for
// a field that is not one (a text view scrolls no such way).
int scrolledBy(wxTextCtrl* field) {
  using Object = void*;
  const auto classOf = [](Object object) { return *static_cast<Object*>(object); };
  const auto findProperty = reinterpret_cast<Object (*)(Object, const char*)>(
      dlsym(RTLD_DEFAULT, "g_object_class_find_property"));
  const auto get = reinterpret_cast<void (*)(Object, const char*, ...)>(
      dlsym(RTLD_DEFAULT, "g_object_get"));
  if (!(findProperty && get)) {
    ADD_FAILURE() << "the toolkit's functions are not loaded";
    return -1;
  }
  Object widget = field->GetHandle();
  if (widget == nullptr || findProperty(classOf(widget), "scroll-offset") == nullptr) return -1;
  int offset = -1;
  get(widget, "scroll-offset", &offset, nullptr);
  return offset;
}

// A statement longer than the command line is wide, typed with real keys, scrolls sideways
// in the one line: the field keeps its height, the start of the line leaves it while the
// caret stays at the end in view, Enter runs the statement whole and empties the line, lines
// pasted in still run their first, and the toolkit writes nothing to the error stream (a
// text view one line high wraps such a line, cuts it in half and complains of its scroll bar
// at every key).
TEST_F(GuiTest, ALongTypedStatementScrollsSidewaysInOneLineAndRunsWhole) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  CMainFrame* frame = app_->mainFrame();
  wxCommandEvent show(wxEVT_MENU, toolkitId(tw::ui::kCmdViewCommandLine));
  frame->GetEventHandler()->ProcessEvent(show);
  settle();
  wxTextCtrl* line = frame->commandLine();
  ASSERT_TRUE(line->IsShownOnScreen());
  const wxSize best = line->GetBestSize();
  const int height = line->GetSize().y;
  EXPECT_GE(height, best.y) << "the line is cut";
  frame->Raise();
  line->SetFocus();
  settle();

  const std::string value(170, 'w');
  const std::string statement = "setPreference(\"Typed\", \"Long\", \"" + value + "\")";
  ASSERT_GT(line->GetTextExtent(statement).x, line->GetClientSize().x)
      << "the statement fits the field: the window is too wide for this test";
  const ErrorStreamCapture errors(dir_ / "typing-errors.txt");
  wxUIActionSimulator sim;
  sim.Text(statement.c_str());
  EXPECT_TRUE(settleUntil([&] { return line->GetValue() == statement; }, 60000))
      << line->GetValue();
  settle(300);
  saveFrameScreenshot(frame, "command-line-long");
  EXPECT_EQ(line->GetBestSize().y, best.y);
  EXPECT_EQ(line->GetSize().y, height);
  EXPECT_EQ(line->GetInsertionPoint(), static_cast<long>(statement.size()));
  EXPECT_GT(scrolledBy(line), 0) << "the start of the line is still in view";

  sim.Char(WXK_RETURN);
  EXPECT_TRUE(settleUntil([&] { return tw::profileString("Typed", "Long", "").str() == value; },
                          30000));
  EXPECT_EQ(line->GetValue(), "");
  EXPECT_EQ(line->GetSize().y, height);

  // Lines pasted in with Ctrl+V: the first runs, the rest goes with the emptied line.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("setPreference(\"Typed\", \"Pasted\", \"one\")\n"
                                               "setPreference(\"Typed\", \"Pasted\", \"two\")\n"));
  wxTheClipboard->Close();
  sim.Char('v', wxMOD_CONTROL);
  EXPECT_TRUE(settleUntil([] { return tw::profileString("Typed", "Pasted", "").str() == "one"; },
                          30000));
  settle(300);
  EXPECT_EQ(tw::profileString("Typed", "Pasted", "").str(), "one");
  EXPECT_EQ(line->GetValue(), "");
  const std::string written = errors.text();
  EXPECT_EQ(written.find("CRITICAL"), std::string::npos) << written.substr(0, 2000);
  EXPECT_EQ(written.find("Gtk-WARNING"), std::string::npos) << written.substr(0, 2000);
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

// Caps Lock, Num Lock and Scroll Lock pressed on the keyboard light their panes; pressed
// again, they empty them. The panes follow when the program is idle, as its main loop makes it.
TEST_F(GuiTest, TheLockKeysShowInTheirStatusPanes) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  CMainFrame* frame = app_->mainFrame();
  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_EQ(status->GetFieldsCount(), 4);
  // Scroll Lock locks where the keyboard map ties it to a modifier, as on most desktops;
  // the virtual display's map leaves it free.
  ASSERT_TRUE(bindScrollLockToAModifier());
  struct Case {
    int key;
    int pane;
    const char* text;
  };
  const Case cases[] = {{WXK_CAPITAL, 1, "CAP"}, {WXK_NUMLOCK, 2, "NUM"}, {WXK_SCROLL, 3, "SCRL"}};
  auto shows = [&](const Case& c, const wxString& text) {
    return settleUntil([&] {
      wxTheApp->ProcessIdle();
      return status->GetStatusText(c.pane) == text;
    }, 3000);
  };
  wxUIActionSimulator sim;
  for (const Case& c : cases) EXPECT_TRUE(shows(c, "")) << c.text;
  focus(app_->sessionLog()->edit());
  for (const Case& c : cases) {
    sim.Char(c.key);
    EXPECT_TRUE(shows(c, c.text)) << c.text << " shows " << status->GetStatusText(c.pane);
  }
  saveFrameScreenshot(frame, "status-lock-keys");
  // Each key again: its pane empties, the others stay.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sim.Char(cases[i].key);
    for (std::size_t j = 0; j < std::size(cases); ++j)
      EXPECT_TRUE(shows(cases[j], j <= i ? "" : cases[j].text)) << cases[j].text;
  }
}

// The report box's Options dialog has its Help: the dialog's own topic, the dialog staying open.
TEST_F(GuiTest, ErrorOptionsHelpShowsTheDialogsTopicAndLeavesItOpen) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  dialogs_.expect("Quillon Series Nine", [this](wxDialog* report) {
    dialogs_.expect("Error Options", [this](wxDialog* options) {
      wxWindow* help = options->FindWindow(wxID_HELP);
      EXPECT_NE(help, nullptr);
      if (help != nullptr) {
        EXPECT_EQ(help->GetLabel(), "&Help");
        clickOn(help);
        EXPECT_TRUE(options->IsShown());
        EXPECT_EQ(logLines().back(),
                  "INFO: 49996: System: Help: Help topic 131234 is not available");
        saveScreenshot(options, "error-options-help");
      }
      clickOn(options->FindWindow(wxID_CANCEL));
    });
    clickOn(report->FindWindow(251));
  });
  tw::reportMessage(tw::Severity::Error, tw::MessageModule::System, tw::String("test"),
                    tw::kMsgText, "shown");
  settle();
  EXPECT_TRUE(dialogs_.done());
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

namespace {

using namespace tw::guitest;

// The dialog script's second form: the dialog is shown and a real click ends it.
TEST_F(GuiTest, AScriptedActionClicksInsideAShownDialog) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  wxDialog dialog(app_->mainFrame(), wxID_ANY, "Probe");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxALL, 20);
  dialog.SetSizerAndFit(sizer);
  bool shown = false;
  dialogs_.expect("Probe", [&](wxDialog* d) {
    shown = d->IsShown();
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

bool bindScrollLockToAModifier() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const KeyCode key = XKeysymToKeycode(display, XK_Scroll_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  bool bound = false;
  if (key != 0 && map != nullptr) {
    map = XInsertModifiermapEntry(map, key, Mod3MapIndex);
    bound = XSetModifierMapping(display, map) == MappingSuccess;
  }
  if (map != nullptr) XFreeModifiermap(map);
  XSync(display, False);
  XCloseDisplay(display);
  return bound;
}

}  // namespace
