// The layout, part, print and cross-probe dialogs, driven with real clicks and keys, and the
// cross-probe connection as this platform answers it.

#include <wx/choice.h>
#include <wx/radiobut.h>

#include "core/frametab.h"
#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/ensmngr.h"
#include "files/toplay.h"
#include "../support/netlists.h"
#include "guitest.h"
#include "ldialogs.h"
#include "session/edsess.h"

namespace tw::guitest {
namespace {

// Drives the program's dialogs through their real windows and checks both what the user would see
// and what the caller gets back. Each test queues a handler for a dialog title, then runs the
// dialog function, menu command or document open that shows it; the handler inspects and clicks
// controls by numeric id while that call is still running. The queue must therefore be filled
// before the call, and a final done() check proves that the expected dialogs appeared. The helpers
// below find typed controls, imitate a list choice and send menu commands.
template <class Control>
Control* control(wxDialog* dialog, int id) {
  // A missing id and a control of another class both end as null here, so the one check below
  // reports either, with the id.
  auto* found = dynamic_cast<Control*>(dialog->FindWindow(id));
  EXPECT_NE(found, nullptr) << id;
  return found;
}

// Picks a list entry as the user's choice does: the selection, then its notification.
void choose(wxChoice* list, int index) {
  // SetSelection changes the list without sending an event, so the dialog's handler would not run
  // without the event built by hand below.
  list->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, list->GetId());
  event.SetInt(index);
  event.SetEventObject(list);
  list->ProcessWindowEvent(event);
  settleEvents(50);
}

// The screenshots are PNG files.
void screenshot(wxDialog* dialog, const std::string& name) {
  // The handler list is global to the process and owns what is added, so the check keeps a second
  // screenshot from adding another copy.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  saveScreenshot(dialog, name);
}

// The event is handled before this returns, so a modal dialog opened by the command has already
// been answered and closed when the caller goes on.
void sendCommand(CMainFrame* frame, int command) {
  wxCommandEvent event(wxEVT_MENU, toolkitId(command));
  frame->ProcessWindowEvent(event);
}

class LayoutDialogsTest : public GuiTest {
protected:
  // Starts with the two-level design open (TOP holds U1 and U2 of SUB); U1's reference in
  // the top layout.
  InstanceRef* openDesign() {
    // Queued before start(), because the tip shows while the program is starting.
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart()));
    const std::filesystem::path netlist = dir_ / "twolevel.edn";
    // The temporary stream closes at the end of this statement, so the netlist is completely on
    // disk before it is opened.
    std::ofstream(netlist) << test::kTwoLevelNetlist;
    EXPECT_TRUE(app_->openDocument(netlist.string()));
    TopLayout* design = getEditSession()->design();
    if (design == nullptr) return nullptr;
    auto* top = static_cast<LayoutBlock*>(design->topBlock());
    return top->defaultLayout()->instanceIterator().first();
  }
};

TEST_F(LayoutDialogsTest, ChangeAndNewLayoutOfAnInstance) {
  InstanceRef* u1 = openDesign();
  ASSERT_NE(u1, nullptr);
  ASSERT_EQ(u1->instanceName(), "U1");

  // A block with one layout offers that one, selected.
  dialogs_.expect("Change Layout", [&](wxDialog* d) {
    auto* list = control<wxChoice>(d, 161);
    EXPECT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(list->GetString(0), "DEFAULT");
    EXPECT_EQ(control<wxStaticText>(d, 261)->GetLabel(), "DEFAULT");
    screenshot(d, "change-layout");
    clickOn(d->FindWindow(wxID_OK));
  });
  // Starts empty, so finding "DEFAULT" afterwards proves that OK wrote the answer.
  String chosen;
  EXPECT_TRUE(runChangeLayoutDialog(app_->mainFrame(), u1, chosen));
  EXPECT_EQ(chosen, "DEFAULT");

  // Set inside the handler and checked after the dialog returns; it stays false if the handler
  // never runs.
  bool stayedOpen = false;
  dialogs_.expect("New Layout", [&](wxDialog* d) {
    auto* name = control<wxTextCtrl>(d, 262);
    auto* layouts = control<wxChoice>(d, 161);
    auto* transforms = control<wxChoice>(d, 265);
    EXPECT_FALSE(layouts->IsEnabled());
    EXPECT_FALSE(transforms->IsEnabled());
    EXPECT_EQ(transforms->GetCount(), 8u);
    EXPECT_EQ(transforms->GetString(7), "Reflect 135");
    // OK without a name keeps the dialog open.
    clickOn(d->FindWindow(wxID_OK));
    stayedOpen = d->IsShown();
    typeInto(name, "mine");
    // This control turns on both lists, which start disabled.
    clickOn(d->FindWindow(263));
    EXPECT_TRUE(layouts->IsEnabled());
    EXPECT_TRUE(transforms->IsEnabled());
    // Picking a transform puts its own name in the field, and going back to entry 0 restores the
    // typed one: "mine", then "TFORM_ROT90", then "mine". The final OK therefore creates "mine".
    choose(transforms, 1);
    EXPECT_EQ(name->GetValue(), "TFORM_ROT90");
    screenshot(d, "new-layout");
    choose(transforms, 0);
    EXPECT_EQ(name->GetValue(), "mine");
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(runNewLayoutDialog(app_->mainFrame(), u1));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(u1->layoutName(), "mine");

  // Now the block has two layouts, in list order; Cancel chooses nothing.
  dialogs_.expect("Change Layout", [&](wxDialog* d) {
    auto* list = control<wxChoice>(d, 161);
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetString(1), "mine");
    EXPECT_EQ(control<wxStaticText>(d, 261)->GetLabel(), "mine");
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  // A marker value that differs from both layout names, so any write on Cancel would show.
  chosen = String("kept");
  EXPECT_FALSE(runChangeLayoutDialog(app_->mainFrame(), u1, chosen));
  EXPECT_EQ(chosen, "kept");
  EXPECT_TRUE(dialogs_.done());
}

// Starts from settings without a part, so opening the netlist has to ask for one and the choice
// made in the dialog becomes the current part.
TEST_F(GuiTest, SelectPartAnswersTheSessionsPartQuestion) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  // With no part loaded the first part is offered.
  String third;
  dialogs_.expect("Select Part", [&](wxDialog* d) {
    auto* list = control<wxChoice>(d, 246);
    // More than three entries guarantees that index 2, chosen below, exists.
    EXPECT_GT(list->GetCount(), 3u);
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(control<wxStaticText>(d, 250)->GetLabel().utf8_string(),
              partListFileName().str());
    screenshot(d, "select-part");
    choose(list, 2);
    // The name is read from the list itself, so the test does not depend on which parts the list
    // file holds.
    third = String(list->GetString(2).utf8_string().c_str());
    clickOn(d->FindWindow(wxID_OK));
  });
  ASSERT_TRUE(app_->openDocument(exampleNetlist("latch4")));
  ASSERT_NE(currentPart(), nullptr);
  EXPECT_EQ(currentPart()->name(), third);

  // The command shows the loaded part; Cancel changes nothing.
  dialogs_.expect("Select Part", [&](wxDialog* d) {
    EXPECT_EQ(control<wxChoice>(d, 246)->GetSelection(), 2);
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  sendCommand(app_->mainFrame(), ui::kCmdSelectPart);
  EXPECT_EQ(currentPart()->name(), third);
  EXPECT_TRUE(dialogs_.done());
}

// The area is passed in and out: on entry it decides which button is set (1 sets 261, 2 sets 262),
// and OK writes back the button clicked.
TEST_F(GuiTest, PrintOptionsAnswerTheChosenAreaOnlyOnOk) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  dialogs_.expect("Print Options", [&](wxDialog* d) {
    EXPECT_TRUE(control<wxRadioButton>(d, 261)->GetValue());
    EXPECT_EQ(control<wxStaticText>(d, 279)->GetLabel(), "None (Print Preview)");
    clickOn(d->FindWindow(262));
    screenshot(d, "print-options");
    clickOn(d->FindWindow(wxID_OK));
  });
  int area = 1;
  EXPECT_TRUE(runPrintOptionsDialog(app_->mainFrame(), area, "None (Print Preview)"));
  EXPECT_EQ(area, 2);
  dialogs_.expect("Print Options", [&](wxDialog* d) {
    EXPECT_TRUE(control<wxRadioButton>(d, 262)->GetValue());
    // Moves the choice off 262 before cancelling; the area must still be 2 afterwards.
    clickOn(d->FindWindow(260));
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(runPrintOptionsDialog(app_->mainFrame(), area, "lp0"));
  EXPECT_EQ(area, 2);
  EXPECT_TRUE(dialogs_.done());
}

// The kind follows the radio buttons: 0 is 212, 1 is 324 and 2 is 325. The two path fields are
// enabled only for kind 2.
TEST_F(GuiTest, CrossProbeOptionsSetTheKindAtOnceAndThisPlatformReportsEachTool) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings_));
  ui::CrossProbe& probe = app_->crossProbe();
  EXPECT_EQ(probe.kind(), 0);

  // A click changes the kind even when the dialog is then cancelled.
  dialogs_.expect("Cross Probe Options", [&](wxDialog* d) {
    auto* directory = control<wxTextCtrl>(d, 326);
    auto* license = control<wxTextCtrl>(d, 327);
    EXPECT_TRUE(control<wxRadioButton>(d, 212)->GetValue());
    EXPECT_EQ(directory->GetValue(), "C:\\WVOFFICE\\STANDARD");
    EXPECT_EQ(license->GetValue(), "C:\\WVOFFICE\\standard\\license.dat");
    EXPECT_FALSE(directory->IsEnabled());
    clickOn(d->FindWindow(325));
    // Checked while the dialog is still open, so the change cannot come from OK.
    EXPECT_EQ(probe.kind(), 2);
    EXPECT_TRUE(directory->IsEnabled());
    EXPECT_TRUE(license->IsEnabled());
    EXPECT_FALSE(control<wxRadioButton>(d, 212)->GetValue());
    screenshot(d, "cross-probe-options");
    clickOn(d->FindWindow(324));
    EXPECT_EQ(probe.kind(), 1);
    EXPECT_TRUE(control<wxRadioButton>(d, 324)->GetValue());
    EXPECT_FALSE(control<wxRadioButton>(d, 325)->GetValue());
    EXPECT_FALSE(directory->IsEnabled());
    EXPECT_FALSE(license->IsEnabled());
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  sendCommand(app_->mainFrame(), ui::kCmdCrossProbe);
  EXPECT_EQ(probe.kind(), 1);
  // Getting the fallback "none" back shows that Cancel stored no directory, although the kind did
  // change.
  EXPECT_EQ(profileString("Viewlogic", "WDIR", "none"), "none");

  // The schematic editor cannot be found here: the failure pops up and probing stops.
  dialogs_.expect("Cross Probe Options", [&](wxDialog* d) {
    // This click comes first because the directory field is disabled for the other kinds.
    clickOn(d->FindWindow(325));
    auto* directory = control<wxTextCtrl>(d, 326);
    // Selects the default path so that the typed text replaces it.
    directory->SelectAll();
    typeInto(directory, "wvdir");
    clickOn(d->FindWindow(wxID_OK));
  });
  // The failure box appears during the same command, after OK, so its answer is queued up front
  // too.
  dialogs_.expect("Quillon Series Nine", wxID_OK);
  sendCommand(app_->mainFrame(), ui::kCmdCrossProbe);
  EXPECT_EQ(probe.kind(), 0);
  // The directory is stored even though the connection failed and the kind went back to 0.
  EXPECT_EQ(profileString("Viewlogic", "WDIR", ""), "wvdir");
  EXPECT_EQ(logLines().back(),
            "ERROR: 49433: OLE: Workview Office: There was a problem making the OLE connection "
            "to ViewDraw.");

  // Nor can the capture tool's window: said once, in the log only.
  dialogs_.expect("Cross Probe Options", [&](wxDialog* d) {
    clickOn(d->FindWindow(324));
    clickOn(d->FindWindow(wxID_OK));
  });
  sendCommand(app_->mainFrame(), ui::kCmdCrossProbe);
  EXPECT_EQ(probe.kind(), 0);
  EXPECT_EQ(logLines().back(),
            "INFO: 49273: System: PROcapture450: Cross probing has failed.  Please check that "
            "the other application is running.");
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace
}  // namespace tw::guitest
