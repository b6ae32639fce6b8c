// The accelerator keys under a virtual display, pressed for real: a key runs its command only
// while the command is on, by the rule that greys its menu item and its toolbar button, in
// the main frame's windows and in the layout editor alike.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/edcmds.h"
#include "core/frametab.h"
#include "core/wdesign.h"
#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "draw/drawmgr.h"
#include "editview.h"
#include "files/toplay.h"
#include "guitest.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace tw::guitest {
namespace {

using namespace tw::ui;

class AcceleratorTest : public GuiTest {
protected:
  void TearDown() override {
    if (app_ != nullptr && app_->mainFrame() != nullptr) {
      for (EditMDIChildWnd* frame : childWindows<EditMDIChildWnd>()) delete frame;
    }
    GuiTest::TearDown();
  }

  // The main frame's menu item of the command after the menus' update; null when the menus
  // shown have none.
  wxMenuItem* menuItem(int command) {
    wxMenuBar* menus = app_->mainFrame()->GetMenuBar();
    menus->UpdateMenus();
    return menus->FindItem(toolkitId(command));
  }

  bool toolEnabled(int command) {
    wxToolBar* tools = app_->mainFrame()->GetToolBar();
    tools->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return tools->GetToolEnabled(toolkitId(command));
  }

  // counter8 opened and placed (routing after placement off) with a layout editor on it,
  // the contents palette hidden.
  struct PlacedEditor {
    tw::EditSession* session = nullptr;
    tw::Layout* layout = nullptr;
    DesignDocument* document = nullptr;
    EditMDIChildWnd* editor = nullptr;
    tw::DrawManager* dm = nullptr;
  };
  void openPlacedEditor(PlacedEditor& out) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    std::string settings = settingsWithPart();
    settings.replace(settings.find("RouteAfterPlace=1"), 17, "RouteAfterPlace=0");
    ASSERT_TRUE(start(settings));
    ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    tw::EditSession* session = tw::desktopSession();
    tw::Layout* layout = session->currentLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(session->place(layout));
    settle();
    DesignDocument* document = app_->document();
    auto* editor = dynamic_cast<EditMDIChildWnd*>(document->createEditorView());
    ASSERT_NE(editor, nullptr);
    settle(400);
    document->showPalette(false);
    tw::DrawManager* dm = editor->view()->drawManager();
    ASSERT_NE(dm, nullptr);
    out = {session, layout, document, editor, dm};
  }

  // The child window made active, the keyboard focus on its window.
  void activate(wxMDIChildFrame* frame, wxWindow* focused) {
    frame->Activate();
    settle();
    ASSERT_EQ(app_->mainFrame()->GetActiveChild(), frame);
    focus(focused);
  }

  void press(int key, int modifiers) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    settle(400);
  }

  // The menus the toolkit reports shown, from their opening to their closing.
  void watchMenus() {
    app_->mainFrame()->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
      shownMenus_.insert(e.GetMenu());
      e.Skip();
    });
    app_->mainFrame()->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
      shownMenus_.erase(e.GetMenu());
      e.Skip();
    });
  }
  bool menuShown() const { return !shownMenus_.empty(); }

  // Opens the File menu of the menu bar by a click on its title (the first, at the bar's
  // left end) or by its key, Alt+F.
  void openFileMenu(bool byMouse) {
    wxUIActionSimulator sim;
    if (!byMouse) {
      sim.Char('f', wxMOD_ALT);
    } else {
      wxMenuBar* bar = app_->mainFrame()->GetMenuBar();
      const wxRect box = bar->GetScreenRect();
      const int title = bar->GetTextExtent(wxMenuItem::GetLabelText(bar->GetMenuLabel(0))).x;
      sim.MouseMove(box.GetPosition() + wxPoint(title / 2 + 1, box.height / 2));
      settle(50);
      sim.MouseClick();
    }
    settle(400);
  }

  std::set<const wxMenu*> shownMenus_;
};

TEST_F(AcceleratorTest, CtrlOOpensFileOpenOnlyWhileNoDesignIsOpen) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart()));
  CMainFrame* frame = app_->mainFrame();
  // The first key closes the splash window; the Session Log is the one window.
  focus(frame);
  press(WXK_SHIFT, wxMOD_NONE);
  activate(app_->sessionLog(), app_->sessionLog()->edit());
  EXPECT_TRUE(menuItem(kCmdOpen)->IsEnabled());
  EXPECT_TRUE(toolEnabled(kCmdOpen));
  dialogs_.expect("File Open", wxID_CANCEL);
  press('o', wxMOD_CONTROL);
  EXPECT_TRUE(dialogs_.done());

  // counter8 open: File/Open is greyed in every window of the program, and so is its key.
  ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
  settle();
  DesignDocument* document = app_->document();
  ASSERT_NE(document, nullptr);
  auto* editor = dynamic_cast<EditMDIChildWnd*>(document->createEditorView());
  ASSERT_NE(editor, nullptr);
  settle(400);
  document->showPalette(false);
  const struct {
    wxMDIChildFrame* window;
    wxWindow* focused;
  } windows[] = {{app_->designWindow(), app_->designWindow()->view()},
                 {editor, editor->view()},
                 {app_->sessionLog(), app_->sessionLog()->edit()}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window->GetTitle().utf8_string());
    activate(w.window, w.focused);
    EXPECT_FALSE(menuItem(kCmdOpen)->IsEnabled());
    EXPECT_FALSE(toolEnabled(kCmdOpen));
    const std::size_t shown = dialogs_.seen.size();
    press('o', wxMOD_CONTROL);
    EXPECT_EQ(dialogs_.seen.size(), shown) << "a dialog opened";
    EXPECT_EQ(tw::getEditSession()->design()->name(), "counter8");
  }
  saveFrameScreenshot(frame, "ctrl-o-with-a-design-open");
  EXPECT_TRUE(dialogs_.done());
}

// The frame's other keys whose commands can be greyed, with counter8 placed and an editor on
// it: in turn, each key in a window where its command is greyed (nothing happens) and in one
// where it is on (its command runs). Rows run in order; Undo's and Save's change the design.
TEST_F(AcceleratorTest, EveryKeyFollowsItsCommandsMenuItem) {
  PlacedEditor placed;
  ASSERT_NO_FATAL_FAILURE(openPlacedEditor(placed));
  tw::EditSession* session = placed.session;
  tw::Layout* layout = placed.layout;
  EditMDIChildWnd* editor = placed.editor;
  tw::DrawManager* dm = placed.dm;
  SessionLogFrame* log = app_->sessionLog();
  auto clipboardText = [] {
    wxTextDataObject data;
    if (!wxTheClipboard->Open()) return std::string("(closed)");
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return got ? data.GetText().utf8_string() : std::string();
  };
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
  }

  enum Window { Design, Editor, Log };
  struct Case {
    const char* name;
    Window window;
    int key;
    int modifiers;
    int command;
    bool on;                        // the command is on there, its menu item not greyed
    const char* dialog;             // what the command shows, answered Cancel; "" for none
    std::function<void()> prepare;  // the state before the key
    std::function<bool()> ran;      // whether the command's effect is seen
  };
  auto unplaced = [layout] { return layout->unplacedCount() > 0; };
  auto saved = [session] { return !session->isDesignModified(); };
  auto atBottom = [dm] { return dm->visibleBox().y1 == -1; };
  auto copied = [&] { return clipboardText() == "INFO"; };
  auto noSelection = [log] { log->edit()->SetSelection(0, 0); };
  auto selectInfo = [log] { log->edit()->SetSelection(0, 4); };
  // Away from the bottom row, which the editor opens on.
  auto raised = [dm] { dm->setViewBox(tw::Box(0, 8, 16, 24)); };
  const Case cases[] = {
      {"Undo in the Session Log", Log, 'z', wxMOD_CONTROL, kDocUndo, false, "", {}, unplaced},
      {"Save in the Session Log", Log, 's', wxMOD_CONTROL, kDocSave, false, "", {}, saved},
      {"Print in the Session Log", Log, 'p', wxMOD_CONTROL, kCmdPrint, false, "", {}, {}},
      {"Print in the design window", Design, 'p', wxMOD_CONTROL, kCmdPrint, false, "", {}, {}},
      {"Print in the editor", Editor, 'p', wxMOD_CONTROL, kCmdPrint, true, "Print Options", {},
       {}},
      {"Bottom row in the Session Log", Log, WXK_END, wxMOD_CONTROL, kEdBottom, false, "", raised,
       atBottom},
      {"Bottom row in the design window", Design, WXK_END, wxMOD_CONTROL, kEdBottom, false, "",
       raised, atBottom},
      {"Bottom row in the editor", Editor, WXK_END, wxMOD_CONTROL, kEdBottom, true, "", raised,
       atBottom},
      {"Copy without a selection", Log, WXK_INSERT, wxMOD_CONTROL, kCmdCopy, false, "",
       noSelection, copied},
      {"Copy of a selection", Log, WXK_INSERT, wxMOD_CONTROL, kCmdCopy, true, "", selectInfo,
       copied},
      {"Undo in the design window", Design, 'z', wxMOD_CONTROL, kDocUndo, true, "", {},
       unplaced},
      {"Save in the editor", Editor, 's', wxMOD_CONTROL, kDocSave, true, "", {}, saved},
      {"Save unchanged in the design window", Design, 's', wxMOD_CONTROL, kDocSave, false, "",
       {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.window) {
      case Design: activate(app_->designWindow(), app_->designWindow()->view()); break;
      case Editor: activate(editor, editor->view()); break;
      case Log: activate(log, log->edit()); break;
    }
    if (c.prepare) c.prepare();
    if (c.ran) {
      ASSERT_FALSE(c.ran()) << "the effect is there before the key";
    }
    EXPECT_EQ(commandEnabledAt(app_->mainFrame(), toolkitId(c.command)), c.on);
    if (wxMenuItem* item = menuItem(c.command)) {
      EXPECT_EQ(item->IsEnabled(), c.on);
    }
    if (*c.dialog != '\0') dialogs_.expect(c.dialog, wxID_CANCEL);
    const std::size_t shown = dialogs_.seen.size();
    press(c.key, c.modifiers);
    EXPECT_TRUE(dialogs_.done());
    EXPECT_EQ(dialogs_.seen.size(), shown + (*c.dialog != '\0' ? 1 : 0));
    if (c.ran) {
      EXPECT_EQ(c.ran(), c.on);
    }
  }
  EXPECT_TRUE(dialogs_.done());
}

// A menu of the menu bar, while it is open, takes the keys: Escape closes it and runs nothing,
// the arrows move in it, whichever window is active; with the layout editor active they
// reach the editor again once the menu has closed.
TEST_F(AcceleratorTest, AnOpenMenuTakesTheKeysAwayFromTheActiveWindow) {
  PlacedEditor placed;
  ASSERT_NO_FATAL_FAILURE(openPlacedEditor(placed));
  tw::Layout* layout = placed.layout;
  EditMDIChildWnd* editor = placed.editor;
  tw::DrawManager* dm = placed.dm;
  tw::SFu* unit = layout->block()->functionUnitIterator().first();
  ASSERT_NE(unit, nullptr);
  watchMenus();
  const std::filesystem::path journal = dir_ / "session.log";
  auto deselections = [&journal] {
    const std::string text = readFile(journal);
    std::size_t count = 0;
    for (std::size_t at = text.find("deselectall("); at != std::string::npos;
         at = text.find("deselectall(", at + 1))
      ++count;
    return count;
  };
  // Away from the rows and columns the editor opens on, so that every arrow would move it.
  const tw::Box raised(4, 8, 20, 24);

  enum Window { Design, Editor, Log };
  const struct {
    const char* name;
    Window window;
  } windows[] = {{"the design window", Design}, {"the layout editor", Editor},
                 {"the Session Log", Log}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    switch (w.window) {
      case Design: activate(app_->designWindow(), app_->designWindow()->view()); break;
      case Editor: activate(editor, editor->view()); break;
      case Log: activate(app_->sessionLog(), app_->sessionLog()->edit()); break;
    }
    layout->select(unit);
    dm->setViewBox(raised);
    settle();
    const tw::Box shown = dm->visibleBox();
    const std::size_t before = deselections();

    for (const bool byMouse : {true, false}) {
      SCOPED_TRACE(byMouse ? "opened by a click" : "opened by its key");
      openFileMenu(byMouse);
      ASSERT_TRUE(settleUntil([this] { return menuShown(); })) << "no menu opened";
      EXPECT_EQ(shownMenus_.count(app_->mainFrame()->GetMenuBar()->GetMenu(0)), 1u);
      if (w.window == Editor && byMouse) saveDisplay("menu-open-over-the-editor");
      // The arrows move in the menus, not in the drawing; Escape closes the menu.
      for (int key : {WXK_DOWN, WXK_UP, WXK_LEFT, WXK_RIGHT}) {
        press(key, wxMOD_NONE);
        EXPECT_TRUE(menuShown()) << key;
        EXPECT_EQ(dm->visibleBox(), shown) << key;
      }
      press(WXK_ESCAPE, wxMOD_NONE);
      EXPECT_TRUE(settleUntil([this] { return !menuShown(); })) << "the menu stayed open";
      EXPECT_TRUE(layout->isSelected(unit));
      EXPECT_EQ(deselections(), before);
    }
  }

  // The menu closed, the editor has its keys back: Escape deselects, Up scrolls.
  activate(editor, editor->view());
  layout->select(unit);
  dm->setViewBox(raised);
  settle();
  const tw::Box shown = dm->visibleBox();
  const std::size_t before = deselections();
  press(WXK_ESCAPE, wxMOD_NONE);
  EXPECT_FALSE(layout->isSelected(unit));
  EXPECT_EQ(deselections(), before + 1);
  press(WXK_UP, wxMOD_NONE);
  EXPECT_EQ(dm->visibleBox().y1, shown.y1 + 1);
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace
}  // namespace tw::guitest
