// Opening a file while a design is open, the recent files of the File menus, a Save As that
// fails and one that asks before it replaces a design file, under a virtual display with
// real keys.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/frametab.h"
#include "core/wdesign.h"
#include "files/toplay.h"
#include "guitest.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace tw::guitest {
namespace {

using namespace tw::ui;
namespace fs = std::filesystem;

// The working directory for the length of a test; the program's dialogs and relative paths
// start there.
class InDirectory {
public:
  explicit InDirectory(const fs::path& directory) : back_(fs::current_path()) {
    fs::create_directories(directory);
    fs::current_path(directory);
  }
  ~InDirectory() { fs::current_path(back_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

private:
  fs::path back_;
};

class OpenDesignTest : public GuiTest {
protected:
  // counter8 as the headless driver placed and routed it, in the test's directory.
  void copyCounter() {
    for (const char* file : {"counter8.des", "counter8.cfg"})
      fs::copy_file(fs::path(TW_TEST_SOURCE_DIR) / "tests/gui/data" / file, dir_ / file);
  }

  // The program started with counter8 open from the test's directory; its design window.
  DesignFrame* startWithCounter() {
    copyCounter();
    dialogs_.expect("Tip of the Day", wxID_OK);
    if (!start(settingsWithPart()) || !app_->openDocument((dir_ / "counter8.des").string()))
      return nullptr;
    settle();
    return app_->designWindow();
  }

  // A menu item chosen with the keys: the menu's mnemonic with Alt, then the item's.
  void chooseByKeys(wxWindow* focused, char menu, char item) {
    focus(focused);
    wxUIActionSimulator sim;
    sim.Char(menu, wxMOD_ALT);
    settle(400);
    sim.Char(item);
    settle(600);
  }

  // The popup of the main window's menu bar with that title.
  wxMenu* menu(const char* title) {
    wxMenuBar* bar = app_->mainFrame()->GetMenuBar();
    const int at = bar->FindMenu(title);
    return at == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(at));
  }

  // The Session Log's lines written since `from` lines.
  std::vector<std::string> logSince(std::size_t from) {
    std::vector<std::string> log = logLines();
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
  }
};

// The three ways a file reaches the program's open while a design is open: a typed open()
// on the command line, a drop on the main window, an entry of the File menu's recent files.
// Each only hands the path to the session, which refuses another design (an ERROR box) or
// reports a missing file (logged): the open design stays as it was, and nothing asks to save
// it, though it has changes.
TEST_F(OpenDesignTest, WithADesignOpenEveryWayOfOpeningLeavesItAsItWas) {
  InDirectory here(dir_);
  // Design files that are never read: the refusal comes before any reading.
  std::ofstream(dir_ / "other.des") << "not a design\n";
  std::ofstream(dir_ / "other.edn") << "not a netlist\n";
  const std::string other = (dir_ / "other.des").string();
  const std::string netlistOther = (dir_ / "other.edn").string();
  const std::string missing = (dir_ / "missing.des").string();
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart() + "[Recent File List]\nFile1=" + other +
                    "\nFile2=" + netlistOther + "\nFile3=" + missing + "\n"));
  ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
  settle();
  tw::EditSession* session = tw::desktopSession();
  DesignDocument* document = app_->document();
  ASSERT_NE(document, nullptr);
  const tw::TopLayout* design = session->design();
  DesignFrame* window = app_->designWindow();
  ASSERT_TRUE(session->isDesignModified()) << "the import leaves the design changed";
  ASSERT_EQ(window->GetTitle(), "counter8.des*");
  // The recent files: counter8, then the three given.
  ASSERT_EQ(app_->recentFiles().files(), (std::vector<std::string>{(dir_ / "counter8.edn").string(),
                                                                   other, netlistOther, missing}));

  CMainFrame* frame = app_->mainFrame();
  wxCommandEvent show(wxEVT_MENU, toolkitId(kCmdViewCommandLine));
  frame->GetEventHandler()->ProcessEvent(show);
  settle();
  ASSERT_TRUE(frame->commandLine()->IsShown());

  const std::string refused =
      "ERROR: 49348: System: Open File: Only one Design may be open at a time.  Please close "
      "design counter8";
  const std::string notFound = "WARNING: 49347: System: Open File: Couldn't open missing.des in ";
  enum class Way { Typed, Dropped, Recent };
  struct Case {
    Way way;
    std::string file;  // the name typed, dropped or chosen
    char recentKey;  // the recent entry's number in the File menu
    bool exists;
  };
  const Case cases[] = {
      {Way::Typed, "other.des", 0, true},    {Way::Typed, "other.edn", 0, true},
      {Way::Typed, "missing.des", 0, false}, {Way::Dropped, other, 0, true},
      {Way::Dropped, netlistOther, 0, true}, {Way::Dropped, missing, 0, false},
      {Way::Recent, other, '2', true},       {Way::Recent, netlistOther, '3', true},
      {Way::Recent, missing, '4', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(static_cast<int>(c.way)));
    // The refusal pops up as an ERROR; a missing file is only logged as a WARNING. Any other
    // box (a save question) fails the test.
    if (c.exists) {
      dialogs_.expect("Quillon Series Nine", [](wxDialog* box) {
        auto* text = dynamic_cast<wxStaticText*>(box->FindWindow(239));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLabel().utf8_string().rfind("ERROR: System: Open File: Only one", 0), 0u)
            << text->GetLabel().utf8_string();
        clickOn(box->FindWindow(wxID_OK));
      });
    }
    const std::size_t before = logLines().size();
    switch (c.way) {
      case Way::Typed:
        typeInto(frame->commandLine(), ("open(\"" + c.file + "\")").c_str());
        {
          wxUIActionSimulator sim;
          sim.Char(WXK_RETURN);
        }
        settle(600);
        break;
      case Way::Dropped: {
        auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
        ASSERT_NE(target, nullptr);
        wxArrayString files;
        files.Add(wxString::FromUTF8(c.file));
        EXPECT_TRUE(target->OnDropFiles(40, 40, files));
        settle(600);
        break;
      }
      case Way::Recent: chooseByKeys(window->view(), 'f', c.recentKey); break;
    }
    EXPECT_TRUE(dialogs_.done());
    const std::vector<std::string> log = logSince(before);
    const std::string& expected = c.exists ? refused : notFound;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const std::string& line) { return line.rfind(expected, 0) == 0; }))
        << "no \"" << expected << "\" in the log";
    EXPECT_EQ(app_->document(), document);
    EXPECT_EQ(app_->designWindow(), window);
    EXPECT_EQ(session->design(), design);
    EXPECT_EQ(session->design()->name(), "counter8");
    EXPECT_TRUE(session->isDesignModified());
    EXPECT_EQ(window->GetTitle(), "counter8.des*");
  }
  // Only the missing file left the recent files.
  EXPECT_EQ(app_->recentFiles().files(),
            (std::vector<std::string>{(dir_ / "counter8.edn").string(), other, netlistOther}));
  EXPECT_TRUE(dialogs_.done());
}

// A design named on the command line by a relative path joins the recent files with its full
// path; both File menus list it (the design's while it is open), and the entry opens the
// design again from another working directory. Cross Probe sits in the design's View menu.
TEST_F(OpenDesignTest, ARelativePathJoinsTheRecentFilesInFullAndOpensFromElsewhere) {
  copyCounter();
  const std::string full = (dir_ / "counter8.des").string();
  {
    InDirectory here(dir_);
    ASSERT_TRUE(start(settingsWithPart(), {"counter8.des"}));
  }
  ASSERT_TRUE(app_->designLoaded());
  EXPECT_EQ(app_->recentFiles().files().front(), full);
  EXPECT_EQ(std::string(tw::profileString("Recent File List", "File1", "").c_str()), full);
  // The design's menus: the recent file after Convert ADH, Cross Probe in View only.
  wxMenu* file = menu("File");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->FindItem(wxID_FILE1), nullptr);
  EXPECT_EQ(file->FindItem(wxID_FILE1)->GetItemLabel(), "&1 " + wxString::FromUTF8(full));
  EXPECT_NE(file->FindItem(toolkitId(kDocSaveAs)), nullptr) << "not the design's menus";
  ASSERT_NE(menu("View"), nullptr);
  ASSERT_NE(menu("Tools"), nullptr);
  EXPECT_NE(menu("View")->FindItem(toolkitId(kCmdCrossProbe)), nullptr);
  EXPECT_EQ(menu("Tools")->FindItem(toolkitId(kCmdCrossProbe)), nullptr);
  // From the design's View menu with the keys.
  dialogs_.expect("Cross Probe Options", wxID_CANCEL);
  chooseByKeys(app_->designWindow()->view(), 'v', 'p');
  EXPECT_TRUE(dialogs_.done());

  app_->designWindow()->Close();
  settle();
  ASSERT_FALSE(app_->designLoaded());
  // The frame's own File menu lists it as well.
  file = menu("File");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->FindItem(toolkitId(kDocSaveAs)), nullptr) << "still the design's menus";
  ASSERT_NE(file->FindItem(wxID_FILE1), nullptr);
  EXPECT_EQ(file->FindItem(wxID_FILE1)->GetItemLabel(), "&1 " + wxString::FromUTF8(full));

  InDirectory elsewhere(dir_ / "elsewhere");
  chooseByKeys(app_->sessionLog(), 'f', '1');
  ASSERT_TRUE(app_->designLoaded());
  EXPECT_EQ(tw::desktopSession()->design()->name(), "counter8");
  EXPECT_EQ(std::string(tw::desktopSession()->design()->directory().c_str()), dir_.string());
  EXPECT_EQ(app_->recentFiles().files(), (std::vector<std::string>{full}));
  EXPECT_TRUE(dialogs_.done());
}

// The files under a folder and its folders, each by its path there with a hash of its
// contents (0 for a folder), but the toolkit's own (its settings and recent files under
// home/), the journal and the program's output streams, which grow with every command.
std::map<std::string, std::size_t> folderFiles(const fs::path& dir) {
  std::map<std::string, std::size_t> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = it->path().lexically_relative(dir);
    const std::string name = relative.filename().string();
    if (relative == "home") {
      it.disable_recursion_pending();
      continue;
    }
    if (name == "session.log" || name == "cout.txt" || name == "cerr.txt") continue;
    files[relative.string()] =
        it->is_regular_file() ? std::hash<std::string>()(readFile(it->path())) : 0;
  }
  return files;
}

// Save As to a name that cannot be written, or that is only the design extension: the error
// box shows over the windows with their old title, the design keeps its name and no file
// changes; a Save As that succeeds retitles them.
TEST_F(OpenDesignTest, AFailedSaveAsLeavesTheTitle) {
  InDirectory here(dir_);
  // A folder where the design file would go.
  fs::create_directories(dir_ / "taken.des");
  DesignFrame* window = startWithCounter();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetTitle(), "counter8.des");

  auto saveAs = [&](const std::string& name) {
    dialogs_.expect("Save As", [path = (dir_ / name).string()](wxDialog* dialog) {
      static_cast<wxFileDialog*>(dialog)->SetPath(wxString::FromUTF8(path));
      dialog->EndModal(wxID_OK);
    });
    dialogs_.expect("Save As", [](wxDialog*) {});
  };
  struct Refused {
    const char* name;
    const char* report;  // the start of the error box's text
  };
  const Refused refused[] = {
      {"taken.des", "ERROR: "},
      // Refused as the script's save(".des") is, not written as a hidden ".des.des".
      {".des", "ERROR: System: Save: Cannot save as \""},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const std::map<std::string, std::size_t> before = folderFiles(dir_);
    saveAs(r.name);
    std::vector<wxString> titles;
    dialogs_.expect("Quillon Series Nine", [&](wxDialog* box) {
      auto* text = dynamic_cast<wxStaticText*>(box->FindWindow(239));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->GetLabel().utf8_string().rfind(r.report, 0), 0u)
          << text->GetLabel().utf8_string();
      // The windows have been redrawn with the box open.
      settle(300);
      titles.push_back(window->GetTitle());
      saveScreenshot(window, std::string("failed-save-as-title") + (r.name[0] == '.' ? "-des" : ""));
      clickOn(box->FindWindow(wxID_OK));
    });
    chooseByKeys(window->view(), 'f', 'a');
    EXPECT_TRUE(dialogs_.done());
    EXPECT_EQ(titles, (std::vector<wxString>{"counter8.des"}));
    EXPECT_EQ(window->GetTitle(), "counter8.des");
    EXPECT_EQ(tw::desktopSession()->design()->name(), "counter8");
    EXPECT_EQ(app_->recentFiles().files().front(), (dir_ / "counter8.des").string());
    EXPECT_EQ(folderFiles(dir_), before);
  }

  saveAs("renamed.des");
  chooseByKeys(window->view(), 'f', 'a');
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(window->GetTitle(), "renamed.des");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "renamed.des"));
  EXPECT_EQ(app_->recentFiles().files().front(), (dir_ / "renamed.des").string());
}

// The button of a box with that label ("&No").
wxWindow* buttonLabelled(wxWindow* box, const wxString& label) {
  for (wxWindow* child : box->GetChildren())
    if (dynamic_cast<wxButton*>(child) != nullptr && child->GetLabel() == label) return child;
  return nullptr;
}

// A real click on the button of a question box, which ends it; a box left open is
// cancelled and fails the test.
void answerBy(wxDialog* box, const wxString& label) {
  wxWeakRef<wxDialog> open(box);
  EXPECT_TRUE(settleUntil([&] { return box->IsShownOnScreen(); }, 30000));
  clickOn(buttonLabelled(box, label));
  if (settleUntil([&] { return !open || !open->IsModal(); }, 30000)) return;
  ADD_FAILURE() << "the box stayed open after a click on " << label.utf8_string();
  open->EndModal(wxID_CANCEL);
}

// The folder the toolkit's file dialog shows, asked of the toolkit itself; empty when it
// shows none.
std::string chooserFolder(wxDialog* dialog) {
  using Widget = void*;
  const auto folderOf = reinterpret_cast<char* (*)(Widget)>(
      dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
  const auto release = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_free"));
  if (!(folderOf && release)) {
    ADD_FAILURE() << "the toolkit's functions are not loaded";
    return {};
  }
  char* folder = dialog->GetHandle() ? folderOf(dialog->GetHandle()) : nullptr;
  const std::string shown = folder ? folder : "";
  release(folder);
  return shown;
}

// The text of the field that holds the keyboard focus in the toolkit's own file dialog,
// while the dialog has the keyboard and the focus is in a text field; nothing otherwise
// (not shown yet, or the keys go elsewhere). Asked of the toolkit itself, which the program
// has loaded.
std::optional<std::string> focusedFieldText(wxDialog* dialog) {
  using Widget = void*;
  const auto hasKeys = reinterpret_cast<int (*)(Widget)>(
      dlsym(RTLD_DEFAULT, "gtk_window_has_toplevel_focus"));
  const auto focusOf = reinterpret_cast<Widget (*)(Widget)>(
      dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  const auto fieldType = reinterpret_cast<unsigned long (*)()>(
      dlsym(RTLD_DEFAULT, "gtk_entry_get_type"));
  const auto isA = reinterpret_cast<int (*)(Widget, unsigned long)>(
      dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  const auto textOf = reinterpret_cast<const char* (*)(Widget)>(
      dlsym(RTLD_DEFAULT, "gtk_entry_get_text"));
  if (!(hasKeys && focusOf && fieldType && isA && textOf)) {
    ADD_FAILURE() << "the toolkit's functions are not loaded";
    return std::nullopt;
  }
  Widget window = dialog->GetHandle();
  if (window == nullptr || !hasKeys(window)) return std::nullopt;
  Widget field = focusOf(window);
  if (field == nullptr || !isA(field, fieldType())) return std::nullopt;
  return std::string(textOf(field));
}

// Whether the toolkit's save dialog takes its name now: its Save button, which the dialog
// turns on a moment after the name field last changed, is on. Enter in the field presses
// that button, and does nothing while it is off.
bool saveButtonOn(wxDialog* dialog) {
  using Widget = void*;
  const auto buttonFor = reinterpret_cast<Widget (*)(Widget, int)>(
      dlsym(RTLD_DEFAULT, "gtk_dialog_get_widget_for_response"));
  const auto isOn = reinterpret_cast<int (*)(Widget)>(
      dlsym(RTLD_DEFAULT, "gtk_widget_is_sensitive"));
  if (!(buttonFor && isOn)) {
    ADD_FAILURE() << "the toolkit's functions are not loaded";
    return false;
  }
  const int accept = -3;   // the toolkit's "accept" response, the save dialog's Save button
  Widget button = dialog->GetHandle() ? buttonFor(dialog->GetHandle(), accept) : nullptr;
  return button != nullptr && isOn(button);
}

// The toolkit's file dialog once it has the keyboard, its name field focused (the pointer
// moved over it, as a user would); false, with the dialog cancelled, when it never has.
bool dialogTakesKeys(wxDialog* dialog) {
  dialog->Raise();
  const wxRect box = dialog->GetScreenRect();
  wxUIActionSimulator().MouseMove(box.GetPosition() + wxPoint(box.width / 2, box.height / 2));
  if (settleUntil([&] { return focusedFieldText(dialog).has_value(); }, 30000)) return true;
  ADD_FAILURE() << "the file dialog never took the keyboard";
  dialog->EndModal(wxID_CANCEL);
  return false;
}

// A real key that ends the dialog (Enter, Escape); a dialog that stays open is cancelled
// and fails the test.
void pressToEnd(wxDialog* dialog, int key) {
  wxUIActionSimulator().Char(key);
  if (settleUntil([&] { return !dialog->IsModal(); }, 30000)) return;
  ADD_FAILURE() << "the file dialog stayed open after the key " << key;
  dialog->EndModal(wxID_CANCEL);
}

// Types a name into the toolkit's save dialog as a user does: what its name field holds
// taken with Ctrl+A and replaced by the name, then Enter once the field shows it and Save
// is on.
void typeIntoSaveDialog(wxDialog* dialog, const std::string& name) {
  if (!dialogTakesKeys(dialog)) return;
  wxUIActionSimulator sim;
  sim.Char('a', wxMOD_CONTROL);
  sim.Text(name.c_str());
  if (!settleUntil([&] { return focusedFieldText(dialog) == name && saveButtonOn(dialog); },
                   30000)) {
    ADD_FAILURE() << "the name field shows \"" << focusedFieldText(dialog).value_or("")
                  << "\", not the name typed, \"" << name << "\"";
    dialog->EndModal(wxID_CANCEL);
    return;
  }
  settleEvents(300);   // drawn as it stands, for the picture
  std::string picture = name;
  std::replace(picture.begin(), picture.end(), '/', '-');
  saveDisplay("save-as-typed-" + picture.substr(0, 120));
  pressToEnd(dialog, WXK_RETURN);
}

// Save As asks about the design file it writes, NAME.des whatever extension was typed, not
// about the name typed. In the toolkit's dialog with real keys, the program started in a
// folder of its own and the design elsewhere: the dialog opens in the design's folder each
// time. A path typed into a folder, "<folder>/sa/other" where sa holds another design's
// other.des, asks about that file, and after No the dialog comes again in sa with the name
// typed: Save there asks again, and No and Escape leave every file as it was, beside the
// program's start as well. "other" where other.des stands asks, and No leaves every file as
// it was (the dialog comes again with the name, and Escape there ends the command);
// "other.txt" asks about other.des (other.txt is not written) and Yes replaces it; "fresh",
// with no fresh.des, asks nothing.
TEST_F(OpenDesignTest, SaveAsAsksBeforeReplacingTheDesignFileItWrites) {
  InDirectory here(dir_ / "start");
  const std::string otherText = "another design\n";
  std::ofstream(dir_ / "other.des") << otherText;
  std::ofstream(dir_ / "other.txt") << "notes\n";
  fs::create_directories(dir_ / "sa");
  std::ofstream(dir_ / "sa/other.des") << otherText;
  DesignFrame* window = startWithCounter();
  ASSERT_NE(window, nullptr);

  const auto question = [](const fs::path& file) {
    return file.string() +
           " already exists.  Do you want to replace it?  Choose No to choose another name.";
  };
  const auto sameFolder = [](const std::string& shown, const fs::path& folder) {
    std::error_code error;
    return !shown.empty() && fs::equivalent(shown, folder, error);
  };
  struct Round {
    std::string typed;
    const char* answer;      // the question's button; none: no question
    fs::path asked;          // the design file the question names
    bool saveAgain;          // after No, Save pressed again in the dialog shown again
    const char* title;       // the design window's afterwards
  };
  const Round rounds[] = {
      {(dir_ / "sa/other").string(), "&No", dir_ / "sa/other.des", true, "counter8.des"},
      {"other", "&No", dir_ / "other.des", false, "counter8.des"},
      {"other.txt", "&Yes", dir_ / "other.des", false, "other.des"},
      {"fresh", nullptr, {}, false, "fresh.des"},
  };
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.typed);
    const std::map<std::string, std::size_t> before = folderFiles(dir_);
    std::string firstFolder;
    dialogs_.expect("Save As", [&](wxDialog* dialog) {
      firstFolder = chooserFolder(dialog);
      typeIntoSaveDialog(dialog, r.typed);
    });
    dialogs_.expect("Save As", [](wxDialog*) {});
    // The pictures of the round's boxes and dialogs, named for the file asked about.
    std::string picture = r.asked.lexically_relative(dir_).string();
    std::replace(picture.begin(), picture.end(), '/', '-');
    std::vector<std::string> questions;
    const auto expectQuestion = [&](const char* answer) {
      dialogs_.expect("Quillon Series Nine", [&, answer](wxDialog* box) {
        auto* text = dynamic_cast<wxStaticText*>(box->FindWindow(239));
        questions.push_back(text ? text->GetLabel().utf8_string() : std::string());
        saveDisplay("save-as-replace-" + picture + "-" + std::to_string(questions.size()));
        answerBy(box, answer);
      });
    };
    // The dialog shown again after No: its folder and name, then Save or Escape.
    struct Again {
      std::string folder;
      std::string name;
    };
    std::vector<Again> again;
    const auto expectAgain = [&](bool save) {
      dialogs_.expect("Save As", [&, save](wxDialog* dialog) {
        if (!dialogTakesKeys(dialog)) return;
        again.push_back({chooserFolder(dialog), focusedFieldText(dialog).value_or("")});
        saveDisplay("save-as-again-" + picture + "-" + std::to_string(again.size()));
        if (save && !settleUntil([&] { return saveButtonOn(dialog); }, 30000))
          ADD_FAILURE() << "Save stays off in the dialog shown again";
        pressToEnd(dialog, save ? WXK_RETURN : WXK_ESCAPE);
      });
      dialogs_.expect("Save As", [](wxDialog*) {});
    };
    std::size_t asked = 0;
    if (r.answer != nullptr) {
      expectQuestion(r.answer);
      ++asked;
    }
    if (std::string(r.answer ? r.answer : "") == "&No") {
      expectAgain(r.saveAgain);
      if (r.saveAgain) {
        expectQuestion("&No");
        ++asked;
        expectAgain(false);
      }
    }
    chooseByKeys(window->view(), 'f', 'a');
    EXPECT_TRUE(settleUntil([&] { return dialogs_.done(); }, 60000));
    EXPECT_TRUE(settleUntil([&] { return window->GetTitle() == r.title; }, 30000))
        << window->GetTitle();
    EXPECT_TRUE(sameFolder(firstFolder, dir_)) << "first shown in \"" << firstFolder << "\"";
    EXPECT_EQ(questions, std::vector<std::string>(asked, question(r.asked)));
    const std::map<std::string, std::size_t> after = folderFiles(dir_);
    if (r.answer == nullptr) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / "fresh.des"));
    } else if (std::string(r.answer) == "&No") {
      // Shown again where the file asked about is, with the name typed there.
      for (const Again& a : again) {
        EXPECT_TRUE(sameFolder(a.folder, r.asked.parent_path()))
            << "shown in \"" << a.folder << "\"";
        EXPECT_EQ(a.name, fs::path(r.typed).filename().string() + ".des");
      }
      EXPECT_EQ(again.size(), r.saveAgain ? 2u : 1u);
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(readFile(dir_ / "other.des"), otherText);
      EXPECT_EQ(after.at("other.txt"), before.at("other.txt"));
      EXPECT_EQ(tw::desktopSession()->design()->name(), "other");
    }
  }
  EXPECT_EQ(readFile(dir_ / "other.txt"), "notes\n");
  EXPECT_EQ(readFile(dir_ / "sa/other.des"), otherText);
}

}  // namespace
}  // namespace tw::guitest
