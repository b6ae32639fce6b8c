// The built desktop program `tarnwell` as a user starts it: a process of its own on the test's
// virtual display, with and without a netlist argument. Its windows are found on the X server
// by the process id the toolkit puts on them and closed as a window manager closes them when
// the user presses a window's close box (WM_DELETE_WINDOW); a question is answered with the
// keyboard once its window has the input focus, as a click on it gives it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/netlists.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a start-up, or a place and route with its rip-up rounds, under the
// sanitizers on a busy machine; only a hang reaches it.
constexpr auto kPatience = std::chrono::seconds(150);

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ShownWindow {
  Window id = 0;
  std::string title;
};

// The program as a child process and the X server it shows its windows on.
class ProgramRun {
public:
  ProgramRun() : display_(XOpenDisplay(nullptr)) {}
  ~ProgramRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool hasDisplay() const { return display_ != nullptr; }

  // Starts the program in the directory with its own settings and home.
  void start(const fs::path& dir, const std::vector<std::string>& arguments) {
    const fs::path program = fs::path(TW_TEST_BINARY_DIR) / "win11/tarnwell";
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TARNWELL_INI", (dir / "tarnwell.ini").c_str(), 1);
      setenv("HOME", (dir / "home").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (dir / "home/config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (dir / "home/cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (dir / "home/data").c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // The program's windows that are on the screen now.
  std::vector<ShownWindow> shownWindows() {
    std::vector<ShownWindow> out;
    XSync(display_, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
      return out;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) ||
          attributes.map_state != IsViewable)
        continue;
      if (windowPid(children[i], pidAtom) != pid_) continue;
      out.push_back({children[i], titleOf(children[i])});
    }
    if (children != nullptr) XFree(children);
    return out;
  }

  // Waits until a window whose title starts with the text is on the screen.
  std::optional<ShownWindow> waitForWindow(const std::string& title) {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end && !ended();) {
      for (const ShownWindow& w : shownWindows())
        if (w.title.rfind(title, 0) == 0) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

  // Waits until the window is no longer on the screen; whether it went.
  bool waitUntilGone(Window window) {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end && !ended();) {
      bool shown = false;
      for (const ShownWindow& w : shownWindows()) shown = shown || w.id == window;
      if (!shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // What a window manager sends when the user presses the window's close box.
  void closeWindow(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  // The input focus on the window, as a window manager gives it on a click, then a real key.
  void pressKey(Window window, int key, int modifiers = wxMOD_NONE) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    typeKey(key, modifiers);
  }

  // A real key to the window that has the keyboard now (an open menu).
  void typeKey(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Takes a command from a menu of the main window by the menu's and the item's mnemonics.
  void menuCommand(Window main, char menu, char item) {
    pressKey(main, menu, wxMOD_ALT);
    typeKey(item);
  }

  // Waits until the main window is alone on the screen for a while, beside the windows
  // whose titles are given: the command has ended. A report or question box on the way
  // ("Quillon Series Nine") is answered with Enter, its default button; the progress window
  // and an open menu (the program's name as its title) go by themselves; any other window
  // ends the wait. The titles of the boxes and windows met.
  std::vector<std::string> settleAlone(Window main, const std::vector<std::string>& beside = {}) {
    std::vector<std::string> met;
    auto alone = Clock::now();
    for (const auto end = Clock::now() + kPatience; Clock::now() < end && !ended();) {
      bool others = false;
      for (const ShownWindow& w : shownWindows()) {
        if (w.id == main || std::find(beside.begin(), beside.end(), w.title) != beside.end())
          continue;
        others = true;
        if (w.title == "Morvel Quillon Series Nine" || w.title == "tarnwell") continue;
        met.push_back(w.title);
        if (w.title != "Quillon Series Nine") return met;
        pressKey(w.id, WXK_RETURN);
      }
      if (others) alone = Clock::now();
      else if (Clock::now() - alone > std::chrono::milliseconds(2500)) return met;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    met.push_back("(no end)");
    return met;
  }

  // Closes the main window as the user does, a question on the way (whether to save the
  // changed design) answered with Enter, its default button; the exit status.
  std::optional<int> closeMain(Window main) {
    closeWindow(main);
    for (const auto end = Clock::now() + kPatience; Clock::now() < end && !ended();) {
      for (const ShownWindow& w : shownWindows())
        if (w.id != main && w.title == "Quillon Series Nine") pressKey(w.id, WXK_RETURN);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return waitForExit();
  }

  // Writes what the window shows as <build>/screenshots/<name>.png for a person to look at.
  void saveScreenshot(Window window, const std::string& name) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return;
    XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) return;
    wxImage image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.SetRGB(x, y, channel(p, shot->red_mask), channel(p, shot->green_mask),
                     channel(p, shot->blue_mask));
      }
    }
    XDestroyImage(shot);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    const fs::path dir = fs::path(TW_TEST_BINARY_DIR) / "screenshots";
    fs::create_directories(dir);
    image.SaveFile((dir / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
  }

  bool ended() {
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }

  // The exit status once the program ended; nullopt when it is still running.
  std::optional<int> waitForExit() {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      if (ended()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

private:
  static unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<unsigned char>(value * 255 / top);
  }

  long windowPid(Window window, Atom pidAtom) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 && format == 32)
      pid = *reinterpret_cast<long*>(data);
    if (data != nullptr) XFree(data);
    return pid;
  }

  std::string titleOf(Window window) {
    XTextProperty text{};
    std::string title;
    if (XGetWMName(display_, window, &text) && text.value != nullptr) {
      title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
      XFree(text.value);
    }
    return title;
  }

  Display* display_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(TW_TEST_BINARY_DIR) / "scratch" / (std::string("program-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    // The settings the build writes, with a part so that a netlist opens without a question.
    std::string settings = readText(fs::path(TW_TEST_BINARY_DIR) / "tarnwell.ini");
    settings.insert(settings.find("[Data]\n") + 7, "Part=8410BG576-2\n");
    std::ofstream(dir_ / "tarnwell.ini") << settings;
    // The toolkit of this process only sends the keys.
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    char name[] = "test_gui";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
  }
  void TearDown() override { wxEntryCleanup(); }

  fs::path dir_;
};

TEST_F(ProgramTest, StartsWithoutAFileShowsItsMainWindowAndEndsWhenItIsClosed) {
  ProgramRun run;
  ASSERT_TRUE(run.hasDisplay());
  run.start(dir_, {});
  // Without a file the tip of the day greets the user over the main window.
  const std::optional<ShownWindow> tip = run.waitForWindow("Tip of the Day");
  ASSERT_TRUE(tip) << "no tip of the day; exit " << run.waitForExit().value_or(-1);
  const std::optional<ShownWindow> main = run.waitForWindow("Quillon Series Nine");
  ASSERT_TRUE(main);
  run.closeWindow(tip->id);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.saveScreenshot(main->id, "program-started");
  EXPECT_FALSE(run.ended());
  run.closeWindow(main->id);
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_NE(readText(dir_ / "session.log"), "") << "the session was journaled";
}

TEST_F(ProgramTest, ImportsANetlistArgumentAndEndsWhenTheMainWindowIsClosed) {
  fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "data/examples/counter8.edn",
                dir_ / "counter8.edn");
  ProgramRun run;
  ASSERT_TRUE(run.hasDisplay());
  run.start(dir_, {"counter8.edn"});
  const std::optional<ShownWindow> main = run.waitForWindow("Quillon Series Nine");
  ASSERT_TRUE(main) << "no main window; exit " << run.waitForExit().value_or(-1);
  // The netlist is imported into its design file, and the unplaced design offers the wizard.
  const std::optional<ShownWindow> wizard = run.waitForWindow("Design Wizard");
  ASSERT_TRUE(wizard);
  EXPECT_TRUE(fs::exists(dir_ / "counter8.des"));
  EXPECT_TRUE(fs::exists(dir_ / "counter8.cfg"));
  run.closeWindow(wizard->id);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run.saveScreenshot(main->id, "program-netlist");
  EXPECT_FALSE(run.ended());
  // The import left the design changed: closing asks to save it, and Enter saves.
  run.closeWindow(main->id);
  std::optional<ShownWindow> question;
  for (const auto end = Clock::now() + kPatience; !question && Clock::now() < end;) {
    for (const ShownWindow& w : run.shownWindows())
      if (w.id != main->id && w.title == "Quillon Series Nine") question = w;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(question);
  run.saveScreenshot(question->id, "program-save-question");
  run.pressKey(question->id, WXK_RETURN);
  const std::optional<int> code = run.waitForExit();
  EXPECT_EQ(code, 0);
  if (!code) {
    for (const ShownWindow& w : run.shownWindows()) ADD_FAILURE() << "still shown: " << w.title;
  }
}

// A name with blanks reaches the program as one argument, as a shell passes a quoted name
// and a file manager the file the user opened: that file opens, not one that the name's last
// word names (the folder holds those too). Which file opened the recent files tell, as the
// program keeps them in its settings.
TEST_F(ProgramTest, OpensTheFileItsOneArgumentNamesBlanksAndAll) {
  const fs::path source(TW_TEST_SOURCE_DIR);
  fs::copy_file(source / "data/examples/counter8.edn", dir_ / "design.edn");
  std::ofstream(dir_ / "my design.edn") << tw::test::kTwoLevelNetlist;
  for (const char* name : {"my copy (v1.2).des", "v1.2).des"})
    fs::copy_file(source / "tests/gui/data/counter8.des", dir_ / name);
  fs::copy_file(source / "tests/gui/data/counter8.cfg", dir_ / "counter8.cfg");
  struct Case {
    const char* file;
    bool netlist;     // imported: its design file is written, and the wizard is offered
  };
  // The first of the recent files in the settings; empty until a file opened.
  const auto firstRecentFile = [this] {
    const std::string settings = readText(dir_ / "tarnwell.ini");
    const std::size_t at = settings.find("\nFile1=");
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + 7;
    return settings.substr(start, settings.find('\n', start) - start);
  };
  const std::string settings = readText(dir_ / "tarnwell.ini");
  for (const Case& c : {Case{"my design.edn", true}, Case{"my copy (v1.2).des", false}}) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir_ / "tarnwell.ini") << settings;
    const std::string path = (dir_ / c.file).string();
    ProgramRun run;
    ASSERT_TRUE(run.hasDisplay());
    run.start(dir_, {path});
    const std::optional<ShownWindow> main = run.waitForWindow("Quillon Series Nine");
    ASSERT_TRUE(main) << "no main window; exit " << run.waitForExit().value_or(-1);
    std::string opened;
    for (const auto end = Clock::now() + kPatience;
         opened.empty() && Clock::now() < end && !run.ended(); opened = firstRecentFile())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(opened, path);
    if (c.netlist) {
      const std::optional<ShownWindow> wizard = run.waitForWindow("Design Wizard");
      ASSERT_TRUE(wizard);
      EXPECT_TRUE(fs::exists(dir_ / "my design.des"));
      EXPECT_FALSE(fs::exists(dir_ / "design.des")) << "the last word's netlist was imported";
      run.closeWindow(wizard->id);
      ASSERT_TRUE(run.waitUntilGone(wizard->id));
    }
    run.saveScreenshot(main->id, c.netlist ? "program-argument-netlist" : "program-argument-design");
    EXPECT_EQ(run.closeMain(main->id), 0);
  }
}

// A session as a user works: a netlist opened, its layout's editor, Place and Route from the
// Layout menu, the Timing Analyzer and Bitweave from the Tools menu, then the program closed.
// The toolkit's criticals land in the program's error stream, which must hold none.
TEST_F(ProgramTest, ASessionThroughTheMenusLeavesNoToolkitCriticalInTheErrorStream) {
  fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "data/examples/counter8.edn",
                dir_ / "counter8.edn");
  ProgramRun run;
  ASSERT_TRUE(run.hasDisplay());
  run.start(dir_, {"counter8.edn"});
  const std::optional<ShownWindow> main = run.waitForWindow("Quillon Series Nine");
  ASSERT_TRUE(main) << "no main window; exit " << run.waitForExit().value_or(-1);
  // The netlist is imported, and the unplaced design offers the Design Wizard: declined.
  const std::optional<ShownWindow> wizard = run.waitForWindow("Design Wizard");
  ASSERT_TRUE(wizard);
  run.closeWindow(wizard->id);
  ASSERT_TRUE(run.waitUntilGone(wizard->id));
  using Titles = std::vector<std::string>;
  EXPECT_EQ(run.settleAlone(main->id), Titles{});

  // The editor on the layout, with the contents palette beside it; then Place, routed after
  // it, and Route, their rip-up questions taken.
  run.menuCommand(main->id, 'l', 'e');
  const Titles palette{"COUNTER8 Contents"};
  EXPECT_EQ(run.settleAlone(main->id, palette), Titles{});
  for (char command : {'p', 'r'}) {
    run.menuCommand(main->id, 'l', command);
    for (const std::string& title : run.settleAlone(main->id, palette))
      EXPECT_EQ(title, "Quillon Series Nine") << command;
  }
  run.saveScreenshot(main->id, "program-session-editor");

  // The Timing Analyzer: its settings, sources and destinations taken as they are, then the
  // report, closed.
  run.menuCommand(main->id, 't', 'z');
  for (const char* title :
       {"Timing Analyzer", "Timing Analyzer Sources", "Timing Analyzer Destinations"}) {
    const std::optional<ShownWindow> dialog = run.waitForWindow(title);
    ASSERT_TRUE(dialog) << title;
    // From the first control back over Help and Cancel to OK, which Enter presses.
    run.pressKey(dialog->id, WXK_TAB, wxMOD_SHIFT);
    run.typeKey(WXK_TAB, wxMOD_SHIFT);
    run.typeKey(WXK_TAB, wxMOD_SHIFT);
    run.typeKey(WXK_RETURN);
    ASSERT_TRUE(run.waitUntilGone(dialog->id)) << title;
  }
  const std::optional<ShownWindow> report = run.waitForWindow("Timing Analyzer Report");
  ASSERT_TRUE(report);
  run.saveScreenshot(report->id, "program-session-timing-report");
  run.closeWindow(report->id);
  ASSERT_TRUE(run.waitUntilGone(report->id));
  EXPECT_EQ(run.settleAlone(main->id, palette), Titles{});

  // Bitweave: its dialog shown, then cancelled.
  run.menuCommand(main->id, 't', 'b');
  const std::optional<ShownWindow> bitweave = run.waitForWindow("Bitweave");
  ASSERT_TRUE(bitweave);
  run.saveScreenshot(bitweave->id, "program-session-bitweave");
  run.pressKey(bitweave->id, WXK_ESCAPE);
  ASSERT_TRUE(run.waitUntilGone(bitweave->id));
  EXPECT_EQ(run.settleAlone(main->id, palette), Titles{});

  // Closing asks to save the changed design: Enter saves.
  run.closeWindow(main->id);
  std::optional<ShownWindow> question;
  for (const auto end = Clock::now() + kPatience; !question && Clock::now() < end;) {
    for (const ShownWindow& w : run.shownWindows())
      if (w.id != main->id && w.title == "Quillon Series Nine") question = w;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(question);
  run.pressKey(question->id, WXK_RETURN);
  EXPECT_EQ(run.waitForExit(), 0);
  const std::string errors = readText(dir_ / "cerr.txt");
  EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
}

}  // namespace
