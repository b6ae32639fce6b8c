// Find on an imported example under a virtual display, driven by real clicks.

#include "design/phlay.h"
#include "design/sfu.h"
#include "draw/drawmgr.h"
#include "find.h"
#include "guitest.h"
#include "listclick.h"
#include "session/edsess.h"

namespace {

using tw::guitest::clickEntry;
using tw::guitest::clickOn;
using tw::guitest::GuiTest;
using tw::guitest::listSelection;
using tw::guitest::pngScreenshot;
using tw::guitest::settleEvents;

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
  tw::ui::FindController listed(editor);
  listed.fillList();
  const auto& entries = listed.entries();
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
