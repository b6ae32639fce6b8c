// Which window's commands are on, under a virtual display: the application's Cross Probe in
// every window, the design's commands greyed while the Session Log is active, the Error
// Options of a report box, and the Hierarchy Viewer of a design with one layout.

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "bbrowser.h"
#include "core/frametab.h"
#include "core/wdesign.h"
#include "design/phlay.h"
#include "editview.h"
#include "foundation/msgids.h"
#include "guitest.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace tw::guitest {
namespace {

using namespace tw::ui;
namespace fs = std::filesystem;

class WindowCommandsTest : public GuiTest {
protected:
  // counter8 imported (one layout, no instances), placed only when asked.
  DesignDocument* openCounter(bool placed) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    std::string settings = settingsWithPart();
    settings.replace(settings.find("RouteAfterPlace=1"), 17, "RouteAfterPlace=0");
    EXPECT_TRUE(start(settings));
    EXPECT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    DesignDocument* document = app_->document();
    if (document == nullptr) return nullptr;
    if (placed) {
      EXPECT_TRUE(tw::getEditSession()->place(document->currentLayout()));
      settle();
    }
    return document;
  }

  wxMenuItem* menuItem(int command) {
    wxMenuBar* menus = app_->mainFrame()->GetMenuBar();
    menus->UpdateMenus();
    return menus->FindItem(toolkitId(command));
  }

  void activate(wxMDIChildFrame* frame) {
    frame->Activate();
    settle();
    ASSERT_EQ(app_->mainFrame()->GetActiveChild(), frame);
  }

  // A menu item chosen with the keyboard: the menu's mnemonic with Alt, then the item's.
  void chooseByKeys(char menu, char item) {
    wxUIActionSimulator sim;
    sim.Char(menu, wxMOD_ALT);
    settle(400);
    sim.Char(item);
    settle(400);
  }
};

TEST_F(WindowCommandsTest, CrossProbeOpensItsOptionsFromEveryWindowOfAnOpenDesign) {
  DesignDocument* document = openCounter(false);
  ASSERT_NE(document, nullptr);
  wxMDIChildFrame* editor = document->createEditorView();
  ASSERT_NE(editor, nullptr);
  settle(400);
  for (wxMDIChildFrame* frame : {static_cast<wxMDIChildFrame*>(app_->designWindow()), editor,
                                 static_cast<wxMDIChildFrame*>(app_->sessionLog())}) {
    activate(frame);
    EXPECT_TRUE(menuItem(kCmdCrossProbe)->IsEnabled()) << frame->GetTitle();
  }
  // From the editor's menus, with the keys: View, Cross Probe.
  activate(editor);
  focus(static_cast<EditMDIChildWnd*>(editor)->view());
  dialogs_.expect("Cross Probe Options", wxID_CANCEL);
  chooseByKeys('v', 'p');
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(WindowCommandsTest, TheDesignsCommandsAreGreyedWhileTheSessionLogIsActive) {
  DesignDocument* document = openCounter(true);
  ASSERT_NE(document, nullptr);
  activate(app_->designWindow());
  EXPECT_TRUE(menuItem(kDocSave)->IsEnabled()) << "the placement changed the design";
  EXPECT_TRUE(menuItem(kDocTimingAnalyzer)->IsEnabled());

  activate(app_->sessionLog());
  for (int command : {kDocSave, kDocSaveAs, kDocUndo, kDocEditLayout, kDocDelayTable,
                      kDocBitweave, kDocDesignWizard, kDocHierarchyViewer, kDocTimingAnalyzer,
                      kDocConstraintManager})
    EXPECT_FALSE(menuItem(command)->IsEnabled()) << command;
  wxToolBar* tools = app_->mainFrame()->GetToolBar();
  tools->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  settle(100);
  EXPECT_FALSE(tools->GetToolEnabled(wxID_SAVE));
  saveFrameScreenshot(app_->mainFrame(), "session-log-active-with-design");
  // Ctrl+S there saves nothing.
  focus(app_->sessionLog());
  wxUIActionSimulator sim;
  sim.Char('s', wxMOD_CONTROL);
  settle(300);
  EXPECT_TRUE(tw::getEditSession()->isDesignModified());

  activate(app_->designWindow());
  EXPECT_TRUE(menuItem(kDocSave)->IsEnabled());
}

// The report box's Options: OK with the box ticked silences the command's further ERRORs;
// Cancel leaves the pop-up level as it was, ticked or not.
TEST_F(GuiTest, ErrorOptionsCancelLeavesThePopUpLevelAndOkSilencesFurtherErrors) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  auto reportError = [](const char* text) {
    tw::reportMessage(tw::Severity::Error, tw::MessageModule::System, tw::String("test"),
                      tw::kMsgText, text);
  };
  auto options = [this](int button) {
    return [this, button](wxDialog* report) {
      dialogs_.expect("Error Options", [button](wxDialog* dialog) {
        auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(245));
        ASSERT_NE(box, nullptr);
        clickOn(box);
        EXPECT_TRUE(box->GetValue());
        saveScreenshot(dialog, "error-options-ticked");
        clickOn(dialog->FindWindow(button));
      });
      clickOn(report->FindWindow(251));
    };
  };
  dialogs_.expect("Quillon Series Nine", options(wxID_CANCEL));
  reportError("first");
  settle();
  EXPECT_TRUE(dialogs_.done());
  dialogs_.expect("Quillon Series Nine", options(wxID_OK));
  reportError("second");
  settle();
  EXPECT_TRUE(dialogs_.done());
  reportError("third");
  settle();
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(dialogs_.seen.size(), 5u) << "tip, two reports, two option dialogs";
  const std::vector<std::string> log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("third"), std::string::npos);
}

TEST_F(WindowCommandsTest, TheViewersRootOfAOneLayoutDesignEditsItsLayoutFromAClick) {
  DesignDocument* document = openCounter(false);
  ASSERT_NE(document, nullptr);
  tw::Layout* top = tw::getEditSession()->findLayout(tw::String());
  ASSERT_NE(top, nullptr);
  auto pointOfRoot = [](wxTreeCtrl* tree) {
    wxRect box;
    EXPECT_TRUE(tree->GetBoundingRect(tree->GetRootItem(), box, true));
    return tree->ClientToScreen(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
  };
  // A click on the root chooses it; Close leaves everything as it was.
  dialogs_.expect("Hierarchy Viewer", [&](wxDialog* dialog) {
    auto* viewer = dynamic_cast<HierarchyViewerDialog*>(dialog);
    ASSERT_NE(viewer, nullptr);
    wxTreeCtrl* tree = viewer->tree();
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem()), 0u);
    EXPECT_FALSE(viewer->editButton()->IsEnabled());
    wxUIActionSimulator sim;
    sim.MouseMove(pointOfRoot(tree));
    settle(50);
    sim.MouseClick();
    settle(200);
    EXPECT_TRUE(viewer->editButton()->IsEnabled());
    EXPECT_FALSE(viewer->newButton()->IsEnabled());
    EXPECT_FALSE(viewer->changeButton()->IsEnabled());
    EXPECT_EQ(viewer->selectedLayout(), top);
    saveScreenshot(viewer, "hierarchy-viewer-one-layout");
    clickOn(dialog->FindWindow(wxID_OK));
  });
  ASSERT_TRUE(document->runCommand(kDocHierarchyViewer));
  settle();
  EXPECT_TRUE(dialogs_.done());
  EXPECT_TRUE(document->editors().empty());

  // A double click on the root opens its editor and ends the viewer.
  dialogs_.expect("Hierarchy Viewer", [&](wxDialog* dialog) {
    auto* viewer = dynamic_cast<HierarchyViewerDialog*>(dialog);
    ASSERT_NE(viewer, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(pointOfRoot(viewer->tree()));
    settle(50);
    sim.MouseDblClick();
    settle(200);
    if (dialog->IsModal()) {
      ADD_FAILURE() << "the double click left the viewer open";
      dialog->EndModal(wxID_CANCEL);
    }
  });
  ASSERT_TRUE(document->runCommand(kDocHierarchyViewer));
  settle(400);
  EXPECT_TRUE(dialogs_.done());
  ASSERT_EQ(document->editors().size(), 1u);
  EXPECT_EQ(document->currentLayout(), top);
}

}  // namespace
}  // namespace tw::guitest
