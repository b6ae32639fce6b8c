// The desktop program under a virtual display: the fixture that starts the application object
// afresh in each test process, drives it with real input events and answers its modal dialogs
// from a script. Shared by every test file of tests/gui.
#pragma once

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "mainfrm.h"
#include "script/progstat.h"
#include "toolapp.h"

namespace tw::guitest {


inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> lines(const wxString& text) {
  std::vector<std::string> out;
  std::istringstream in(text.utf8_string());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Answers the program's modal dialogs in order; a dialog nobody expected fails the test.
// An entry either answers at once (the dialog is never shown) or shows the dialog and runs
// an action on it inside its modal loop: the action drives it with real input events and
// must end it (a click on a button that closes it, or EndModal).
class ScriptedDialogs : public wxModalDialogHook {
public:
  using Action = std::function<void(wxDialog*)>;
  void expect(const wxString& title, int answer) { script_.push_back({title, answer, {}}); }
  void expect(const wxString& title, Action action) {
    script_.push_back({title, wxID_NONE, std::move(action)});
  }
  bool done() const { return script_.empty(); }
  // A standing answer for a dialog the program may show at any time (the Design Wizard
  // offered when a design opens): used when the script's next entry is another dialog.
  void answerAlways(const wxString& title, int answer) { standing_[title] = answer; }
  std::vector<wxString> seen;

protected:
  int Enter(wxDialog* dialog) override {
    // A native file dialog keeps its title as its message.
    const auto* files = dynamic_cast<wxFileDialog*>(dialog);
    const wxString shown = files ? files->GetMessage() : dialog->GetTitle();
    if (auto it = standing_.find(shown);
        it != standing_.end() && (script_.empty() || script_.front().title != shown))
      return it->second;
    seen.push_back(shown);
    if (script_.empty()) {
      ADD_FAILURE() << "unexpected dialog \"" << shown.utf8_string() << "\"";
      return wxID_CANCEL;
    }
    Entry entry = std::move(script_.front());
    script_.pop_front();
    EXPECT_EQ(shown, entry.title);
    if (!entry.action) return entry.answer;
    // Runs once the modal loop is pumping; the dialog is shown by then.
    dialog->CallAfter([dialog, action = std::move(entry.action)] {
      for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
      }
      action(dialog);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

private:
  struct Entry {
    wxString title;
    int answer;
    Action action;
  };
  std::deque<Entry> script_;
  std::map<wxString, int> standing_{{"Design Wizard", wxID_NO}};
};

// Lets the program handle what is pending until `done` holds or the time is up (a busy
// machine may take a while to show a menu); whether it holds.
template <class Done>
bool settleUntil(Done done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return true;
}

// Lets the program handle what is pending.
inline void settleEvents(int milliseconds = 200) {
  settleUntil([] { return false; }, milliseconds);
}

// A real left click in the middle of a window (a button, a list, a check box).
inline void clickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  wxUIActionSimulator sim;
  const wxRect box = window->GetScreenRect();
  sim.MouseMove(box.GetPosition() + wxPoint(box.width / 2, box.height / 2));
  settleEvents(50);
  sim.MouseClick();
  settleEvents(100);
}

// A screen point of the window's client area that no other top-level window covers, the
// nearest such to its middle: a palette or the splash window floating over it would take a
// click meant for it. A hidden window counts too, as it may be shown again where it was.
// wxDefaultPosition when every point is covered.
inline wxPoint uncoveredPointOf(wxWindow* window) {
  const wxRect client(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
  const wxWindow* own = wxGetTopLevelParent(window);
  std::vector<wxRect> others;
  for (const wxWindow* w : wxTopLevelWindows)
    if (w != own) others.push_back(w->GetScreenRect().Inflate(8));
  const wxPoint middle = client.GetPosition() + wxPoint(client.width / 2, client.height / 2);
  wxPoint best = wxDefaultPosition;
  long nearest = -1;
  for (int y = client.y + 4; y < client.GetBottom() - 3; y += 8) {
    for (int x = client.x + 4; x < client.GetRight() - 3; x += 8) {
      const wxPoint p(x, y);
      bool covered = false;
      for (const wxRect& r : others) covered = covered || r.Contains(p);
      const long dx = x - middle.x, dy = y - middle.y;
      const long distance = dx * dx + dy * dy;
      if (!covered && (nearest < 0 || distance < nearest)) {
        best = p;
        nearest = distance;
      }
    }
  }
  return best;
}

// A real click of the button on the window where no other window covers it, once the
// pointer's motion there has reached the window (a window shown over it meanwhile is gone
// round); whether the click was made.
inline bool clickUncovered(wxWindow* window, wxMouseButton button) {
  struct MotionWatch : wxEventFilter {
    explicit MotionWatch(wxWindow* w) : window(w) { wxEvtHandler::AddFilter(this); }
    ~MotionWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
      if (event.GetEventType() == wxEVT_MOTION && event.GetEventObject() == window)
        at = static_cast<wxMouseEvent&>(event).GetPosition();
      return Event_Skip;
    }
    wxWindow* window;
    wxPoint at = wxDefaultPosition;
  } watch(window);
  wxUIActionSimulator sim;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const wxPoint point = uncoveredPointOf(window);
    if (point == wxDefaultPosition) return false;
    // From a pixel aside, so that the pointer moves even when it is there already.
    sim.MouseMove(point + wxPoint(1, 1));
    settleEvents(50);
    watch.at = wxDefaultPosition;
    sim.MouseMove(point);
    const wxPoint inside = window->ScreenToClient(point);
    if (!settleUntil([&] { return watch.at == inside; }, 2000)) continue;
    sim.MouseClick(button);
    return true;
  }
  return false;
}

// Types text into a window that takes the keyboard focus (an edit field).
inline void typeInto(wxWindow* window, const char* text) {
  ASSERT_NE(window, nullptr);
  window->SetFocus();
  settleEvents(50);
  wxUIActionSimulator sim;
  sim.Text(text);
  settleEvents(100);
}

// Writes a bitmap as <build>/screenshots/<name>.png for a person to look at.
inline void saveBitmap(const wxBitmap& bitmap, const std::string& name) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path png = std::filesystem::path(TW_TEST_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(png);
  bitmap.ConvertToImage().SaveFile((png / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// Saves what a window shows as a PNG in the build tree for a person to look at.
inline void saveScreenshot(wxWindow* window, const std::string& name) {
  window->Update();
  settleEvents(100);
  wxClientDC dc(window);
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1);
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
  memory.SelectObject(wxNullBitmap);
  saveBitmap(bitmap, name);
}

// Saves what a top-level window shows on the screen, its menu bar and toolbar included.
inline void saveFrameScreenshot(wxWindow* frame, const std::string& name) {
  frame->Update();
  settleEvents(100);
  const wxRect box = frame->GetScreenRect();
  wxBitmap bitmap(box.width, box.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, box.width, box.height, &screen, box.x, box.y);
  }
  saveBitmap(bitmap, name);
}

// Saves the whole display as <build>/screenshots/<name>.png: what the X server shows, menus
// and every top-level window included. The toolkit's screen device context reads back what
// it drew itself, which is not what is on the screen; the display's own picture comes from
// the toolkit's drawing layer, already loaded by the program.
inline void saveDisplay(const std::string& name) {
  using RootWindow = void* (*)();
  using FromWindow = void* (*)(void*, int, int, int, int);
  using Save = int (*)(void*, const char*, const char*, void**, ...);
  using Unref = void (*)(void*);
  const auto root = reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  const auto grab = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  const auto save = reinterpret_cast<Save>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_save"));
  const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  ASSERT_TRUE(root && grab && save && unref);
  const wxSize size = wxGetDisplaySize();
  void* picture = grab(root(), 0, 0, size.x, size.y);
  ASSERT_NE(picture, nullptr);
  const std::filesystem::path png = std::filesystem::path(TW_TEST_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(png);
  EXPECT_NE(save(picture, (png / (name + ".png")).c_str(), "png", nullptr, nullptr), 0);
  unref(picture);
}

// Puts the process under a German locale, which writes a decimal comma, made with localedef
// under `directory` when the system has none; false when none can be made. The C library is
// left in "C": the program under test sets its locale from the environment as it starts, and
// programs it runs inherit the environment. `leaveDecimalCommaLocale` takes it back.
inline bool enterDecimalCommaLocale(const std::filesystem::path& directory) {
  const std::filesystem::path locales = directory / "locales";
  std::filesystem::create_directories(locales);
  const std::string make = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                           "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0 && !std::filesystem::exists(locales / "de_DE.UTF-8"))
    return false;
  setenv("LOCPATH", locales.c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const bool comma = std::setlocale(LC_ALL, "") != nullptr &&
                     std::string(std::localeconv()->decimal_point) == ",";
  std::setlocale(LC_ALL, "C");
  return comma;
}

inline void leaveDecimalCommaLocale() {
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
}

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

  void settle(int milliseconds = 200) { settleEvents(milliseconds); }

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

}  // namespace tw::guitest
