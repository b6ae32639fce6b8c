// The layout editor's option dialogs on a started program, driven by real clicks and keys:
// Place Options, Route Options with Advanced Routing Options, View Options and Set Colors.

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"
#include "design/block.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/phlay.h"
#include "device/die.h"
#include "dialogs.h"
#include "draw/colors.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "guitest.h"
#include "router/routeopt.h"
#include "session/edsess.h"

namespace {

using namespace tw::guitest;

// Each test queues its answers with dialogs_.expect before the call or click that opens a dialog,
// then calls the run function. The queued handler works the controls while the dialog is up, and
// the checks afterwards read the layout, options, profile or colour table. The first step is
// startOnExample, because the later calls need a running main frame and a current layout.
class OptionsDialogGuiTest : public GuiTest {
protected:
  // The program started on an imported example; its current layout.
  tw::Layout& startOnExample() {
    // Queued ahead of start, since the tip has to be answered while the program is coming up.
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart()));
    EXPECT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    tw::Layout* layout = tw::getEditSession()->currentLayout();
    EXPECT_NE(layout, nullptr);
    // Reports below ERROR stay in the Session Log.
    tw::messenger().popUpLevel = 3;
    // The screenshots are PNG files.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    return *layout;
  }

  // Replaces a field's text. ChangeValue empties it without sending a text event, so the dialog
  // hears just the typed keys. The return type is void because ASSERT_NE needs that, and a failed
  // assertion leaves this helper but not the calling test.
  static void typeOver(wxWindow* dialog, int id, const char* text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
    ASSERT_NE(edit, nullptr);
    edit->ChangeValue("");
    typeInto(edit, text);
  }
  // The cast is unchecked, so the id must belong to an existing check box in that dialog.
  static bool checkedBox(wxWindow* dialog, int id) {
    return static_cast<wxCheckBox*>(dialog->FindWindow(id))->GetValue();
  }
  // Substring match over the log lines, so a message number with its severity is enough and the
  // rest of the wording may change.
  bool logHas(const std::string& fragment) const {
    for (const std::string& line : logLines())
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }
};

TEST_F(OptionsDialogGuiTest, PlaceOptionsReplacesAnAspectBoxAndRefusesSizesThatAreNotNumbers) {
  tw::Layout& layout = startOnExample();
  // Gives the dialog an existing aspect box to open on: the list then shows TALL and the size
  // fields start disabled.
  tw::getEditSession()->addAspectConstraint(&layout, tw::ConstraintType::BBOX,
                                            tw::AspectType::TALL);
  dialogs_.expect("Place Options", [&](wxDialog* d) {
    auto* choice = static_cast<wxChoice*>(d->FindWindow(tw::ui::kIdBoxChoice));
    EXPECT_EQ(choice->GetStringSelection(), "TALL");
    EXPECT_FALSE(d->FindWindow(tw::ui::kIdSizeX)->IsEnabled());
    EXPECT_TRUE(static_cast<wxRadioButton*>(d->FindWindow(tw::ui::kIdOverlapAuto))->GetValue());
    saveScreenshot(d, "place-options");
    // The list's choice as the list reports it.
    choice->SetSelection(4);
    // SetSelection changes the list without sending wxEVT_CHOICE, so the event is built and
    // processed by hand. Without it the dialog would not learn of the choice and the size fields
    // would stay disabled.
    wxCommandEvent chosen(wxEVT_CHOICE, tw::ui::kIdBoxChoice);
    chosen.SetEventObject(choice);
    chosen.SetInt(4);
    choice->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_TRUE(d->FindWindow(tw::ui::kIdSizeX)->IsEnabled());
    EXPECT_TRUE(d->FindWindow(tw::ui::kIdSizeYLabel)->IsEnabled());
    clickOn(d->FindWindow(tw::ui::kIdOverlapYes));
    EXPECT_FALSE(static_cast<wxRadioButton*>(d->FindWindow(tw::ui::kIdOverlapAuto))->GetValue());
    typeOver(d, tw::ui::kIdSizeX, "abc");
    typeOver(d, tw::ui::kIdSizeY, "6");
    // The message box opens inside the OK click below, so its answer must already be queued.
    dialogs_.expect("Morvel Quillon Nine", wxID_OK);   // "Please enter an integer."
    clickOn(d->FindWindow(wxID_OK));
    EXPECT_TRUE(d->IsShown());
    // Just the refused X is retyped. Y still holds 6 from before, which gives the point (4, 6)
    // checked at the end.
    typeOver(d, tw::ui::kIdSizeX, "4");
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(runPlaceOptions(app_->mainFrame(), layout));
  EXPECT_TRUE(dialogs_.done());
  const tw::Constraint* box =
      tw::ui::findEditorConstraint(layout, tw::ConstraintType::BBOX, &layout);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->pair(), nullptr);
  EXPECT_EQ(*box->pair(), tw::Point(4, 6));
  // The overlap choice is looked up on the layout's block, while the box above is looked up on the
  // layout itself.
  const tw::Constraint* overlap =
      tw::ui::findEditorConstraint(*layout.block(), tw::ConstraintType::OVERLAP, nullptr);
  ASSERT_NE(overlap, nullptr);
  EXPECT_EQ(*overlap->text(), "YES");
}

TEST_F(OptionsDialogGuiTest, RouteOptionsDefaultsAdvancedAndABoxCutToTheDie) {
  tw::Layout& layout = startOnExample();
  tw::RouteOptions& options = *tw::routeOptionsOf(&layout);
  // Sets the mark first, so that the Defaults click has something to clear. The mark is gone while
  // the dialog is still open, and OK sets it again.
  options.markUserSet();
  const int cells = tw::Die::cellsPerSide();
  dialogs_.expect("Route Options", [&](wxDialog* d) {
    saveScreenshot(d, "route-options");
    clickOn(d->FindWindow(tw::ui::kIdRouteDefaults));
    EXPECT_FALSE(options.userSet());
    // Advanced: a count that is not a number is refused, the rest is stored.
    dialogs_.expect("Advanced Routing Options", [&](wxDialog* advanced) {
      saveScreenshot(advanced, "advanced-routing-options");
      EXPECT_TRUE(checkedBox(advanced, tw::ui::kIdPrerouteColinears));
      clickOn(advanced->FindWindow(tw::ui::kIdSingleRouteBox));
      typeOver(advanced, tw::ui::kIdRipUpCount, "abc");
      typeOver(advanced, tw::ui::kIdRipUpPercent, "8");
      dialogs_.expect("Morvel Quillon Nine", wxID_OK);
      clickOn(advanced->FindWindow(wxID_OK));
      EXPECT_TRUE(advanced->IsShown());
      // Cancel closes the dialog after the refused OK, yet the valid entries are already stored:
      // the percentage reads 8 and the single route box is on, while the count given as "abc"
      // stays 5.
      clickOn(advanced->FindWindow(wxID_CANCEL));
    });
    clickOn(d->FindWindow(tw::ui::kIdAdvanced));
    EXPECT_TRUE(options.useSingleRouteBox());
    EXPECT_EQ(options.ripUpPercent(), 8);
    EXPECT_EQ(options.maxRipCount(), 5);
    // Far beyond the die, so OK cuts the box's right edge to the number of cells per side and logs
    // a warning.
    typeOver(d, tw::ui::kIdMaxX, "9999");
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(runRouteOptions(app_->mainFrame(), layout));
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(options.routeBox().x2, cells);
  EXPECT_TRUE(options.userSet());
  EXPECT_TRUE(logHas("WARNING: 49474:"));
  EXPECT_EQ(tw::profileInt("Place and Route", "RipUpPercent", 0), 8);
}

TEST_F(OptionsDialogGuiTest, ViewOptionsDefaultThenCancelKeepsTheFlagsAndOkStoresThem) {
  tw::Layout& layout = startOnExample();
  tw::DrawManager editor(&layout);
  // A reference to the editor's own flags, so the checks see what the dialog writes; the copy in
  // before stays as it was.
  tw::ViewOptions& flags = editor.viewOptions();
  // With all flags at zero, a box that is checked after the Default click must have been set by
  // that click.
  flags.fill(0);
  const tw::ViewOptions before = flags;
  dialogs_.expect("View Options", [&](wxDialog* d) {
    saveScreenshot(d, "view-options");
    clickOn(d->FindWindow(tw::ui::kIdViewDefault));
    EXPECT_TRUE(checkedBox(d, 116));
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(runViewOptions(app_->mainFrame(), editor));
  EXPECT_EQ(flags, before);

  dialogs_.expect("View Options", [&](wxDialog* d) {
    EXPECT_FALSE(checkedBox(d, 103));
    clickOn(d->FindWindow(103));   // "&Net Names"
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(runViewOptions(app_->mainFrame(), editor));
  EXPECT_TRUE(dialogs_.done());
  tw::ViewOptions expected{};
  expected[tw::kViewNetNames] = 1;
  EXPECT_EQ(flags, expected);
  // The last argument differs from the expected value in both reads, so a result that merely
  // echoed it would fail.
  EXPECT_EQ(tw::profileInt("View Options", "MorvelViewOption9", 0), 1);
  EXPECT_EQ(tw::profileInt("View Options", "MorvelViewOption2", 1), 0);
}

// Stands in for the colour chooser: it ignores the current colour, records the title it was asked
// with and returns the preset answer, which is empty until a test sets it.
struct AnsweringPicker : tw::ui::ColourPicker {
  std::optional<tw::ui::Colour> answer;
  std::vector<std::string> titles;
  std::optional<tw::ui::Colour> chooseColour(tw::ui::Colour, const std::string& title) override {
    titles.push_back(title);
    return answer;
  }
};

// The colour of one pixel of what a window shows.
wxColour pixelOf(wxWindow* window, int x, int y) {
  // Pending painting has to finish first, or the pixel read could be from before the last click.
  window->Update();
  settleEvents(100);
  wxClientDC screen(window);
  wxBitmap bitmap(1, 1);
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, 1, 1, &screen, x, y);
  // The bitmap must be released from the memory DC before it is converted to an image.
  memory.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

TEST_F(OptionsDialogGuiTest, SetColorsPicksIntoTheSwatchesAndOnlyOkMakesThemCurrent) {
  startOnExample();
  const tw::ColorTable before = tw::colorTable();
  AnsweringPicker picker;
  picker.answer = tw::ui::Colour{0, 0, 255};
  dialogs_.expect("Set Colors", [&](wxDialog* d) {
    wxWindow* swatch = d->FindWindow(196);   // Function Units
    const wxSize size = swatch->GetClientSize();
    // The middle of the swatch shows the fill, and one pixel below the top edge shows black.
    EXPECT_EQ(pixelOf(swatch, size.x / 2, size.y / 2), wxColour(255, 0, 0));
    EXPECT_EQ(pixelOf(swatch, size.x / 2, 1), wxColour(0, 0, 0));
    clickOn(d->FindWindow(165));
    EXPECT_EQ(pixelOf(swatch, size.x / 2, size.y / 2), wxColour(0, 0, 255));
    // The background's swatch draws its line in its own colour.
    wxWindow* background = d->FindWindow(210);
    EXPECT_EQ(pixelOf(background, 3, background->GetClientSize().y / 2), wxColour(0, 0, 0));
    saveScreenshot(d, "set-colors");
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(runSetColors(app_->mainFrame(), picker));
  // A single title shows that the picker was asked once, for the button clicked above.
  EXPECT_EQ(picker.titles, std::vector<std::string>{"Function Unit Color"});
  EXPECT_EQ(tw::colorTable(), before);

  // Moves one entry off its default, so the final comparison passes only if the defaults really
  // were put back.
  tw::colorTable()[15] = 0x123456;
  dialogs_.expect("Set Colors", [&](wxDialog* d) {
    // The picker still answers blue here; the Default click that follows discards that pick before
    // OK stores the table.
    clickOn(d->FindWindow(194));   // Background
    clickOn(d->FindWindow(tw::ui::kIdColorsDefault));
    clickOn(d->FindWindow(wxID_OK));
  });
  EXPECT_TRUE(runSetColors(app_->mainFrame(), picker));
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(tw::colorTable(), tw::defaultColorTable());
  EXPECT_EQ(tw::profileInt("User Colors", "MorvelColor15", 0), 57568);
  EXPECT_EQ(tw::profileInt("User Colors", "MorvelColor5", 0), 16711680);
}

}  // namespace
