// A walk through the program as a user takes it, by keys, menus and the mouse only: start-up
// with its splash and tip, File Open, the Design Wizard, an editor with Place and Route,
// zoom and a drag, Find, the Routing Wizard, the Constraint Manager, Bitweave, the Timing
// Analyzer and the Cross Probe Options. Every step leaves a picture of the whole screen in
// <build>/screenshots/walk-*.png for a person to look at; the menu commands a step needs
// must be there to take.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/drawmgr.h"
#include "editcell.h"
#include "editview.h"
#include "foundation/paths.h"
#include "foundation/ptrlist.h"
#include "guitest.h"
#include "listclick.h"
#include "rwizard.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "splash.h"
#include "tadialogs.h"

namespace {

using namespace tw::guitest;

int shot = 0;

// The whole screen as it is now, numbered in walk order.
void screen(const std::string& name) {
  settleEvents(150);
  char number[8];
  std::snprintf(number, sizeof number, "%02d", ++shot);
  saveDisplay(std::string("walk-") + number + "-" + name);
}

// Ends a dialog by a real click on its button; a dialog without that button is a failure
// and is ended all the same, so the walk goes on.
void closeBy(wxDialog* dialog, int button) {
  wxWeakRef<wxDialog> open(dialog);
  wxWindow* window = dialog->FindWindow(button);
  EXPECT_NE(window, nullptr) << dialog->GetTitle().utf8_string() << " has no button " << button;
  if (window != nullptr) clickOn(window);
  if (open && open->IsModal()) open->EndModal(wxID_CANCEL);
}

void key(int keyCode, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(keyCode, modifiers);
  settleEvents(300);
}

class MenuWalkTest : public GuiTest {
protected:
  // Opens a menu of the main window by its mnemonic, pictures it, and either closes it
  // again or takes the item of the key.
  void menu(char title, const std::string& name, int item = 0) {
    focus(app_->mainFrame());
    key(title, wxMOD_ALT);
    screen(name + "-menu");
    if (item == 0) {
      key(WXK_ESCAPE);
      key(WXK_ESCAPE);
      return;
    }
    key(item);
  }

  // Whether the main window's menu bar offers the command now.
  bool offered(int command) {
    CMainFrame* frame = app_->mainFrame();
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    settle(50);
    wxMenuItem* item = frame->GetMenuBar()->FindItem(toolkitId(command));
    return item != nullptr && item->IsEnabled();
  }

  EditView* activeEditor() {
    for (wxWindow* w : app_->mainFrame()->GetClientWindow()->GetChildren())
      if (auto* frame = dynamic_cast<EditMDIChildWnd*>(w); frame && frame->IsShown())
        return frame->view();
    return nullptr;
  }

  // A placed function unit shown in the editor's window.
  static bool shownUnit(EditView* view, tw::Point& cell) {
    tw::Layout* layout = view->drawManager()->layout();
    const wxRect inside = view->GetScreenRect();
    tw::TypedListIterator<tw::SFu> units = layout->block()->functionUnitIterator();
    for (tw::SFu* unit = units.first(); unit != nullptr; unit = units.next()) {
      tw::PhObject* site = nullptr;
      if (!layout->findPlacement(unit, site) || site == nullptr) continue;
      cell = site->constCoord()->point();
      if (inside.Contains(screenPointOf(view, cell))) return true;
    }
    return false;
  }
};

TEST_F(MenuWalkTest, AUserWalksThroughTheMenus) {
  // The rip-up rounds routing offers are taken.
  dialogs_.answerAlways("Quillon Series Nine", wxID_YES);
  dialogs_.expect("Tip of the Day", [](wxDialog* tip) {
    screen("splash-and-tip");
    clickOn(tip->FindWindow(1002));   // Next Tip
    screen("next-tip");
    closeBy(tip, wxID_OK);
  });
  ASSERT_TRUE(start(settingsWithPart()));
  // The splash goes by itself.
  settle(4500);
  EXPECT_EQ(SplashWindow::instance(), nullptr);
  app_->mainFrame()->Maximize();
  settle(300);
  menu('f', "file");
  menu('v', "view");
  menu('h', "help");

  // File Open by its key, the netlist chosen in the file dialog.
  const std::string netlist = exampleNetlist("counter8");
  // The dialog starts in the current directory, where the netlist is.
  ASSERT_TRUE(tw::changeDirectory(tw::String(dir_.c_str())));
  dialogs_.expect("File Open", [netlist](wxDialog* d) {
    static_cast<wxFileDialog*>(d)->SetPath(wxString::FromUTF8(netlist));
    screen("file-open");
    d->EndModal(wxID_OK);
  });
  dialogs_.expect("File Open", [](wxDialog*) {});
  // Offered as the design opens; declined, and taken from the Tools menu below.
  dialogs_.expect("Design Wizard", wxID_CANCEL);
  focus(app_->mainFrame());
  key('o', wxMOD_CONTROL);
  settle(500);
  ASSERT_TRUE(app_->designLoaded());
  screen("opened");

  dialogs_.expect("Design Wizard", [](wxDialog* d) {
    screen("design-wizard");
    closeBy(d, wxID_CANCEL);
  });
  ASSERT_TRUE(offered(32829));
  menu('t', "tools", 'd');
  EXPECT_TRUE(dialogs_.done());

  // An editor on the top layout, then Place and Route from the Layout menu.
  ASSERT_TRUE(offered(32806));
  menu('l', "layout", 'e');
  settle(500);
  EditView* view = activeEditor();
  ASSERT_NE(view, nullptr);
  screen("editor");
  menu('e', "edit");
  menu('v', "editor-view");
  ASSERT_TRUE(offered(32778));
  menu('l', "layout-unplaced", 'p');
  settle(500);
  screen("placed");
  ASSERT_TRUE(offered(32773));
  menu('l', "layout-placed", 'r');
  settle(500);
  screen("routed");
  tw::Layout* layout = view->drawManager()->layout();
  EXPECT_EQ(layout->unplacedCount(), 0);

  // Zoom in by the View menu, then a box dragged with the mouse over the layout.
  ASSERT_TRUE(offered(32794));
  menu('v', "view-zoom", 'i');
  settle(300);
  screen("zoomed-in");
  ASSERT_TRUE(offered(32797));
  menu('v', "view-zoom-design", 'd');
  settle(300);
  const wxRect box = view->GetScreenRect();
  wxUIActionSimulator sim;
  sim.MouseMove(box.GetPosition() + wxPoint(box.width / 4, box.height / 4));
  settle(50);
  sim.MouseDown();
  settle(50);
  sim.MouseMove(box.GetPosition() + wxPoint(box.width / 3, box.height / 3));
  settle(50);
  sim.MouseMove(box.GetPosition() + wxPoint(box.width / 2, box.height / 2));
  settle(200);
  screen("dragging");
  sim.MouseUp();
  settle(300);
  screen("dragged");

  // Find from the Edit menu.
  dialogs_.expect("Find", [](wxDialog* d) {
    screen("find");
    closeBy(d, wxID_OK);
  });
  ASSERT_TRUE(offered(57636));
  menu('e', "edit-find", 'f');
  EXPECT_TRUE(dialogs_.done());

  // A click on a placed unit, then the Routing Wizard on it.
  tw::Point cell;
  ASSERT_TRUE(shownUnit(view, cell));
  sim.MouseMove(screenPointOf(view, cell));
  settle(50);
  sim.MouseClick();
  settle(300);
  screen("unit-picked");
  // A unit with several sources asks for one first (the first is taken); one source opens
  // the wizard at once.
  tw::PtrList sources;
  view->drawManager()->collectPickedSources(sources);
  ASSERT_GT(sources.count(), 0);
  if (sources.count() > 1) {
    dialogs_.expect("Routing Wizard", [](wxDialog* d) {
      screen("routing-wizard-sources");
      auto* list = dynamic_cast<wxListBox*>(d->FindWindow(RoutingWizardSourceDialog::kIdList));
      if (list != nullptr) clickEntry(list, 0);
      closeBy(d, wxID_OK);
    });
  }
  sources.clear();
  ASSERT_TRUE(offered(32813));
  menu('l', "layout-routed", 'w');
  settle(300);
  screen("routing-wizard");
  std::vector<wxWindow*> wizards;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == "Routing Wizard" && w->IsShown()) wizards.push_back(w);
  EXPECT_EQ(wizards.size(), 1u);
  for (wxWindow* w : wizards) w->Close();
  settle(200);
  // The picked unit would narrow the lists below to itself.
  ASSERT_TRUE(offered(32788));
  menu('e', "edit-deselect", 'd');
  settle(200);

  dialogs_.expect("Constraint Manager", [](wxDialog* d) {
    screen("constraint-manager");
    closeBy(d, wxID_OK);
  });
  ASSERT_TRUE(offered(32851));
  menu('t', "tools-placed", 'c');
  EXPECT_TRUE(dialogs_.done());

  dialogs_.expect("Bitweave", [](wxDialog* d) {
    screen("bitweave");
    closeBy(d, wxID_CANCEL);
  });
  ASSERT_TRUE(offered(32802));
  menu('t', "tools-bitweave", 'b');
  EXPECT_TRUE(dialogs_.done());

  dialogs_.expect("Timing Analyzer", [](wxDialog* d) {
    screen("timing-analyzer");
    closeBy(d, wxID_OK);
  });
  for (const char* title : {"Timing Analyzer Sources", "Timing Analyzer Destinations"}) {
    dialogs_.expect(title, [title](wxDialog* d) {
      screen(std::string(title) == "Timing Analyzer Sources" ? "timing-sources"
                                                              : "timing-destinations");
      closeBy(d, wxID_OK);
    });
  }
  ASSERT_TRUE(offered(32849));
  menu('t', "tools-timing", 'z');
  settle(500);
  EXPECT_TRUE(dialogs_.done());
  screen("timing-report");
  TimingReportDialog* report = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* shown = dynamic_cast<TimingReportDialog*>(w); shown && shown->IsShown()) report = shown;
  ASSERT_NE(report, nullptr);
  closeBy(report, wxID_OK);
  settle(200);

  dialogs_.expect("Cross Probe Options", [](wxDialog* d) {
    screen("cross-probe-options");
    closeBy(d, wxID_CANCEL);
  });
  ASSERT_TRUE(offered(32826)) << "View / Cross Probe... is greyed";
  menu('v', "view-cross-probe", 'p');
  EXPECT_TRUE(dialogs_.done());
  screen("end");
}

}  // namespace
