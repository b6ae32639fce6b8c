// What reaches the program from outside its dialogs, with real input: files dropped on the
// main window, the current layout chosen in the design window (shown in the schematic
// editor when cross-probing is connected), and a list too narrow for its names scrolled
// sideways.

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/netlists.h"
#include "../support/recauto.h"
#include "bbrowser.h"
#include "design/block.h"
#include "design/phlay.h"
#include "files/toplay.h"
#include "guitest.h"
#include "listbox.h"
#include "session/edsess.h"

namespace {

using namespace tw::guitest;

class FrameInputTest : public GuiTest {
protected:
  // Opens the two-level design (TOP holds U1 and U2 of SUB).
  void openTwoLevel() {
    dialogs_.expect("Tip of the Day", wxID_OK);
    ASSERT_TRUE(start(settingsWithPart()));
    const std::filesystem::path netlist = dir_ / "twolevel.edn";
    std::ofstream(netlist) << tw::test::kTwoLevelNetlist;
    ASSERT_TRUE(app_->openDocument(netlist.string()));
    settle();
  }
};

// The schematic editor: the class known and an instance running; the visible flag reads
// back true.
class SchematicEditor : public tw::test::RecordingAutomation {
public:
  bool classIdOf(const tw::String&, tw::String& classId) override {
    classId = tw::String("{VD}");
    return true;
  }
  int activeObject(const tw::String&) override { return newHandle(); }
  // The sheets the program asked the editor to show, in order.
  std::vector<std::string> sheets() const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      const std::size_t at = call.find(":7:0('sch\\");
      if (at != std::string::npos) out.push_back(call.substr(at + 6, call.size() - at - 8));
    }
    return out;
  }

protected:
  int answer(int dispatchId, CallKind kind) override {
    if (kind == CallKind::PropertyPut) return 0;
    if (dispatchId == 2 && kind == CallKind::PropertyGet) return 1;
    return newHandle();
  }
};

TEST_F(FrameInputTest, FilesDroppedOnTheMainWindowOpenAsFileOpenOpensThem) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart()));
  const std::string netlist = exampleNetlist("counter8");
  CMainFrame* frame = app_->mainFrame();
  // The toolkit hands a drop to the window's drop target, which the window accepts files by.
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString files;
  files.Add(wxString::FromUTF8(netlist));
  EXPECT_TRUE(target->OnDropFiles(40, 40, files));
  EXPECT_FALSE(app_->designLoaded());   // opened once the drop is over
  settle(400);
  ASSERT_TRUE(app_->designLoaded());
  EXPECT_EQ(tw::getEditSession()->design()->name(), "counter8");
  EXPECT_EQ(app_->recentFiles().files().front(), netlist);
  EXPECT_NE(app_->designWindow(), nullptr);
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(FrameInputTest, ChoosingAnotherLayoutShowsItsSheetInTheSchematicEditor) {
  openTwoLevel();
  SchematicEditor editor;
  tw::ui::CrossProbe& probe = app_->crossProbe();
  probe.setAutomation(&editor);
  probe.setKind(tw::ui::kProbeSchematic);
  probe.connect();
  ASSERT_NE(probe.connection(), 0);
  DesignView* view = app_->document()->designView();
  ASSERT_NE(view, nullptr);
  wxTreeItemIdValue cookie;
  const wxTreeItemId sub = view->GetFirstChild(view->GetRootItem(), cookie);
  ASSERT_TRUE(sub.IsOk());
  focus(view);
  // A real click on the SUB layout's item, then one on the top layout's.
  for (const wxTreeItemId& item : {sub, view->GetRootItem()}) {
    wxRect box;
    ASSERT_TRUE(view->GetBoundingRect(item, box, true));
    wxUIActionSimulator sim;
    sim.MouseMove(view->ClientToScreen(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
    settle(50);
    sim.MouseClick();
    settle(300);
    EXPECT_EQ(app_->document()->currentLayout(), view->layoutOf(item));
  }
  EXPECT_EQ(editor.sheets(), (std::vector<std::string>{"sch\\SUB.1", "sch\\TOP.1"}));
  // Clicking the current layout again changes nothing and shows nothing.
  wxRect box;
  ASSERT_TRUE(view->GetBoundingRect(view->GetRootItem(), box, true));
  wxUIActionSimulator sim;
  sim.MouseMove(view->ClientToScreen(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
  sim.MouseClick();
  settle(300);
  EXPECT_EQ(editor.sheets().size(), 2u);
  probe.setKind(tw::ui::kProbeNone);
  probe.connect();
  probe.setAutomation(nullptr);
}

TEST_F(FrameInputTest, AListNarrowerThanItsNamesScrollsSideways) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart()));
  ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
  settle();
  tw::Layout* layout = tw::getEditSession()->currentLayout();
  ASSERT_NE(layout, nullptr);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Narrow", wxPoint(40, 40), wxSize(70, 220));
  auto* list = new PaletteListBox(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  list->refill(layout);
  settle(300);
  ASSERT_GT(list->GetItemCount(), 0u);
  // The widest entry sets how far the list scrolls.
  wxClientDC dc(list);
  dc.SetFont(list->GetFont());
  int widest = 0;
  for (int i = 0; i < static_cast<int>(list->GetItemCount()); ++i)
    widest = std::max(widest, dc.GetTextExtent(list->textOf(i)).x + 32);
  EXPECT_EQ(list->horizontalExtent(), widest);
  ASSERT_GT(widest, list->GetClientSize().x);
  EXPECT_EQ(list->GetScrollRange(wxHORIZONTAL), widest);
  EXPECT_EQ(list->horizontalOffset(), 0);
  saveScreenshot(frame, "narrow-list-left");

  // A real click on the scroll bar's trough near its right end pages to the right.
  const wxRect outer = list->GetScreenRect();
  const wxRect inner(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
  ASSERT_GT(outer.GetBottom(), inner.GetBottom()) << "no horizontal scroll bar shown";
  wxUIActionSimulator sim;
  sim.MouseMove(wxPoint(inner.GetRight() - 12, (inner.GetBottom() + outer.GetBottom()) / 2 + 1));
  settle(50);
  sim.MouseClick();
  settle(300);
  EXPECT_GT(list->horizontalOffset(), 0);
  EXPECT_EQ(list->GetScrollPos(wxHORIZONTAL), list->horizontalOffset());
  saveScreenshot(frame, "narrow-list-scrolled");

  // Wide enough again: no scrolling left.
  frame->SetSize(wxSize(widest + 80, 220));
  settle(300);
  EXPECT_EQ(list->horizontalOffset(), 0);
  frame->Destroy();
  settle(50);
}

}  // namespace
