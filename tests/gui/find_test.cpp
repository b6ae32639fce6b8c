// Find on an imported example under a virtual display, driven by real clicks.

#include "design/phlay.h"
#include "design/sfu.h"
#include "find.h"
#include "guitest.h"
#include "session/edsess.h"
#include "win11/draw/drawmgr.h"

namespace {

using tw::guitest::clickOn;
using tw::guitest::GuiTest;
using tw::guitest::settleEvents;

// The screen point in the middle of a list entry (found by hit-testing down the list).
wxPoint entryPoint(wxListBox* list, int index) {
  const wxSize size = list->GetClientSize();
  int from = -1, to = -1;
  for (int y = 0; y < size.y; ++y) {
    if (list->HitTest(wxPoint(size.x / 3, y)) != index) continue;
    if (from < 0) from = y;
    to = y;
  }
  EXPECT_GE(from, 0) << "entry " << index << " not shown";
  return list->ClientToScreen(wxPoint(size.x / 3, (from + to) / 2));
}

// A real click on a list entry, with shift or control held.
void clickEntry(wxListBox* list, int index, int modifier = 0) {
  wxUIActionSimulator sim;
  sim.MouseMove(entryPoint(list, index));
  settleEvents(50);
  if (modifier != 0) {
    sim.KeyDown(modifier);
    settleEvents(50);
  }
  sim.MouseClick();
  settleEvents(50);
  if (modifier != 0) sim.KeyUp(modifier);
  settleEvents(150);
}

std::vector<int> listSelection(wxListBox* list) {
  wxArrayInt picked;
  list->GetSelections(picked);
  return std::vector<int>(picked.begin(), picked.end());
}

// The screenshots are PNG files.
void pngScreenshot(wxWindow* window, const std::string& name) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  tw::guitest::saveScreenshot(window, name);
}

class FindDialogTest : public GuiTest {
protected:
  tw::Layout* openExample() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart()));
    EXPECT_TRUE(app_->openDocument(exampleNetlist("counter8")));
    settle();
    return tw::desktopSession()->currentLayout();
  }
};

TEST_F(FindDialogTest, PicksSelectExactlyThoseUnitsAndSelectAllReachesEveryOne) {
  tw::Layout* layout = openExample();
  ASSERT_NE(layout, nullptr);
  tw::DrawManager editor(layout);
  tw::ui::FindController probe(editor);
  probe.fillList();
  const auto& entries = probe.entries();
  const int count = static_cast<int>(entries.size());
  ASSERT_GT(count, 12);
  // The last unit selected before Find opens: the list opens scrolled to it.
  layout->select(static_cast<tw::SObject*>(entries.back().object));
  const auto objectAt = [&](int i) { return static_cast<tw::SObject*>(entries[i].object); };

  dialogs_.expect("Find", [&](wxDialog* d) {
    auto* find = static_cast<FindDialog*>(d);
    wxListBox* list = find->list();
    EXPECT_EQ(find->what()->GetStringSelection(), "Function Units");
    EXPECT_EQ(find->what()->GetCount(), 5u);
    EXPECT_EQ(static_cast<int>(list->GetCount()), count);
    EXPECT_EQ(listSelection(list), std::vector<int>{count - 1});
    EXPECT_GT(list->GetTopItem(), 0);
    settleEvents(100);

    // Entries shown whole below the top one: a plain click, then a shift click selects
    // three and nothing else; a control click takes the middle one out at once.
    const int t = list->GetTopItem() + 1;
    d->Raise();
    settleEvents(100);
    list->SetFocus();
    settleEvents(100);
    clickEntry(list, t);
    clickEntry(list, t + 2, WXK_SHIFT);
    EXPECT_EQ(listSelection(list), (std::vector<int>{t, t + 1, t + 2}));
    EXPECT_EQ(layout->countSelected(3), 3);
    for (int i = t; i < t + 3; ++i) EXPECT_TRUE(layout->isSelected(objectAt(i))) << i;
    EXPECT_FALSE(layout->isSelected(objectAt(count - 1)));
    clickEntry(list, t + 1, WXK_CONTROL);
    EXPECT_FALSE(layout->isSelected(objectAt(t + 1)));
    EXPECT_EQ(layout->countSelected(3), 2);
    pngScreenshot(d, "find");

    clickOn(d->FindWindow(FindDialog::kIdSelectAll));
    EXPECT_EQ(layout->countSelected(3), count);
    EXPECT_EQ(static_cast<int>(listSelection(list).size()), count);
    clickOn(d->FindWindow(FindDialog::kIdDeselectAll));
    EXPECT_EQ(layout->countSelected(3), 0);
    EXPECT_TRUE(listSelection(list).empty());

    clickOn(d->FindWindow(wxID_OK));
  });
  runFindDialog(app_->mainFrame(), editor);
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace
