// The item lists under a virtual display: the palette's list of an opened design with its
// pictures, its selection following the layout's, and the drag of an entry with the real
// mouse, forwarded to the drop target under the pointer.

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "design/phlay.h"
#include "design/sfu.h"
#include "device/phfu.h"
#include "guitest.h"
#include "listbox.h"
#include "session/edsess.h"

namespace {

using namespace tw::guitest;

// A window that takes palette drops and records what it was told.
class DropPanel : public wxPanel, public PaletteDropTarget {
public:
  explicit DropPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(wxColour(230, 230, 230));
  }
  bool paletteDragMove(const tw::ItemRef&, const wxPoint&) override {
    ++moves;
    return accept;
  }
  void paletteDrop(const tw::ItemRef& item, const wxPoint& point) override {
    ++drops;
    dropped = item.object();
    droppedAt = point;
    // The drag is over before the drop: the palette may be refilled now.
    stateAtDrop = PaletteListBox::drag().state();
  }
  void paletteDragCancel() override { ++cancels; }

  bool accept = true;
  int moves = 0;
  int drops = 0;
  int cancels = 0;
  int stateAtDrop = -1;
  tw::Thing* dropped = nullptr;
  wxPoint droppedAt;
};

class ListBoxTest : public GuiTest {
protected:
  // Opens the example netlist and shows a frame with the palette's list of the current
  // layout on the left and a drop target on the right.
  void openPalette() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    ASSERT_TRUE(start(settingsWithPart()));
    ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    layout = tw::getEditSession()->currentLayout();
    ASSERT_NE(layout, nullptr);
    frame = new wxFrame(nullptr, wxID_ANY, "Palette", wxPoint(40, 40), wxSize(520, 320));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    list = new PaletteListBox(frame);
    panel = new DropPanel(frame);
    sizer->Add(list, 1, wxEXPAND);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    list->refill(layout);
    settle(300);
  }

  void TearDown() override {
    if (frame != nullptr) frame->Destroy();
    settle(50);
    GuiTest::TearDown();
  }

  // The screen point in the middle of an entry's row.
  wxPoint rowPoint(int index) const {
    const wxRect row = list->GetItemRect(static_cast<size_t>(index));
    return list->ClientToScreen(wxPoint(row.x + 40, row.y + row.height / 2));
  }

  int indexOfFirstUnit() const {
    for (int i = 0; i < list->items().count(); ++i)
      if (list->items().item(i).functionUnit() != nullptr) return i;
    return -1;
  }

  tw::Layout* layout = nullptr;
  wxFrame* frame = nullptr;
  PaletteListBox* list = nullptr;
  DropPanel* panel = nullptr;
};

// Pressing on an unplaced entry and moving shows the drop cursor; over the drop target the
// target decides the cursor, and the release there drops the entry's item after the drag
// has ended. A press on a placed entry starts no drag.
TEST_F(ListBoxTest, AnUnplacedEntryIsDraggedToTheTargetUnderThePointer) {
  openPalette();
  ASSERT_FALSE(HasFatalFailure());
  const int index = indexOfFirstUnit();
  ASSERT_GE(index, 0);
  tw::SFu* unit = list->items().item(index).functionUnit();
  EXPECT_EQ(list->pictureOf(index), 126);
  EXPECT_EQ(list->textOf(index), wxString::FromUTF8(unit->name().c_str()));
  saveScreenshot(frame, "palette-list");

  wxUIActionSimulator sim;
  sim.MouseMove(rowPoint(index));
  settle(100);
  sim.MouseDown();
  settle(100);
  EXPECT_TRUE(list->IsSelected(static_cast<size_t>(index)));
  EXPECT_EQ(PaletteListBox::drag().state(), tw::ui::PaletteDrag::kPressed);
  sim.MouseMove(rowPoint(index) + wxPoint(0, 3));
  settle(100);
  EXPECT_EQ(PaletteListBox::drag().state(), tw::ui::PaletteDrag::kDragging);
  EXPECT_EQ(list->dragCursor(), kDropCursorId);

  const wxRect target = panel->GetScreenRect();
  const wxPoint over = target.GetPosition() + wxPoint(target.width / 2, target.height / 2);
  sim.MouseMove(over);
  settle(100);
  EXPECT_GT(panel->moves, 0);
  EXPECT_EQ(list->dragCursor(), kDropCursorId);
  panel->accept = false;
  sim.MouseMove(over + wxPoint(5, 5));
  settle(100);
  EXPECT_EQ(list->dragCursor(), kNoDropCursorId);
  sim.MouseUp();
  settle(150);
  EXPECT_EQ(panel->drops, 1);
  EXPECT_EQ(panel->dropped, unit);
  EXPECT_EQ(panel->droppedAt, panel->ScreenToClient(over + wxPoint(5, 5)));
  EXPECT_EQ(panel->stateAtDrop, tw::ui::PaletteDrag::kIdle);
  EXPECT_EQ(PaletteListBox::drag().item(), nullptr);
  EXPECT_EQ(list->dragCursor(), 0);
  EXPECT_FALSE(list->HasCapture());

  // Placed, the entry shows the placed picture and a press on it starts no drag.
  ASSERT_TRUE(layout->placeObject(unit, tw::PfuCoord(tw::Point(3, 4)), false));
  list->Refresh();
  settle(100);
  EXPECT_EQ(list->pictureOf(index), 186);
  sim.MouseMove(rowPoint(index));
  settle(100);
  sim.MouseDown();
  settle(100);
  sim.MouseMove(rowPoint(index) + wxPoint(0, 3));
  settle(100);
  EXPECT_EQ(PaletteListBox::drag().state(), tw::ui::PaletteDrag::kIdle);
  EXPECT_EQ(list->dragCursor(), 0);
  sim.MouseUp();
  settle(100);
  EXPECT_EQ(panel->drops, 1);
}

// The list follows the layout's selection: a named object at once, a change that names
// none once the current event is done; a click in the list tells its entries.
TEST_F(ListBoxTest, TheListSelectionFollowsTheLayoutBothWays) {
  openPalette();
  ASSERT_FALSE(HasFatalFailure());
  const int index = indexOfFirstUnit();
  ASSERT_GE(index, 0);
  tw::SFu* unit = list->items().item(index).functionUnit();
  layout->select(unit);
  list->syncSelection(3, unit);
  EXPECT_TRUE(list->IsSelected(static_cast<size_t>(index)));
  EXPECT_TRUE(list->model().isSelected(index));
  layout->deselect(unit);
  list->syncSelection(0, nullptr);
  EXPECT_TRUE(list->IsSelected(static_cast<size_t>(index)));   // not before the event is done
  settle(100);
  EXPECT_FALSE(list->IsSelected(static_cast<size_t>(index)));
  EXPECT_FALSE(list->model().isSelected(index));

  // A real click selects the entry in the list; the layout is the owner's to change.
  bool told = false;
  frame->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { told = list->model().isSelected(index); });
  wxUIActionSimulator sim;
  sim.MouseMove(rowPoint(index));
  settle(50);
  sim.MouseClick();
  settle(150);
  EXPECT_TRUE(told);
  const tw::ui::SelectionChanges changes = list->model().selectionChanges();
  EXPECT_EQ(changes.select, std::vector<int>{index});
  EXPECT_TRUE(changes.deselect.empty());
}

}  // namespace
