// The layout editor's drag feedback as it shows on the screen and its keys wherever the focus
// is, under a virtual display with real mouse and keys.

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/frametab.h"
#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "draw/colors.h"
#include "editcell.h"
#include "editview.h"
#include "guitest.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace tw::guitest {
namespace {

using Segments = std::map<tw::RecordingCanvas::Segment, int>;

class EditorFeedbackTest : public GuiTest {
protected:
  // counter8 placed (not routed) in an editor the design opened, the palette hidden.
  EditView* placedCounterEditor(tw::Layout*& layout) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    std::string settings = settingsWithPart();
    settings.replace(settings.find("RouteAfterPlace=1"), 17, "RouteAfterPlace=0");
    if (!start(settings) || !app_->openDocument(exampleNetlist("counter8"))) return nullptr;
    settle();
    layout = tw::getEditSession()->currentLayout();
    if (layout == nullptr || !tw::getEditSession()->place(layout)) return nullptr;
    settle();
    auto* frame = dynamic_cast<EditMDIChildWnd*>(app_->document()->createEditorView());
    settle(400);
    if (frame == nullptr || frame->view() == nullptr || !frame->view()->opened()) return nullptr;
    app_->document()->showPalette(false);
    settle();
    return frame->view();
  }

  // What the window shows now.
  wxImage shown(EditView* view) {
    view->Update();
    settle(100);
    const wxSize size = view->GetClientSize();
    wxBitmap bitmap(size);
    {
      wxClientDC window(view);
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
    }
    return bitmap.ConvertToImage();
  }

  static bool onSegment(const tw::RecordingCanvas::Segment& s, int x, int y) {
    const auto [x1, y1, x2, y2] = s;
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
           y <= std::max(y1, y2) && (x1 == x2 || y1 == y2);
  }

  // Every pixel of the earlier frame's lines that the new frame does not draw shows what the
  // window showed before the drag; the new frame's lines show.
  void expectOnlyTheNewFrame(const wxImage& before, const wxImage& now, const Segments& earlier,
                             const Segments& current) {
    int checked = 0;
    for (const auto& [s, role] : earlier) {
      const auto [x1, y1, x2, y2] = s;
      for (int i = 0; i <= 8; ++i) {
        const int x = x1 + (x2 - x1) * i / 8, y = y1 + (y2 - y1) * i / 8;
        if (x < 0 || y < 0 || x >= now.GetWidth() || y >= now.GetHeight()) continue;
        bool drawnNow = false;
        for (const auto& [c, r] : current) drawnNow = drawnNow || onSegment(c, x, y);
        if (drawnNow) continue;
        ++checked;
        EXPECT_TRUE(now.GetRed(x, y) == before.GetRed(x, y) &&
                    now.GetGreen(x, y) == before.GetGreen(x, y) &&
                    now.GetBlue(x, y) == before.GetBlue(x, y))
            << "the earlier frame still shows at " << x << "," << y;
      }
    }
    EXPECT_GT(checked, 0);
    bool newShows = false;
    for (const auto& [s, role] : current) {
      const auto [x1, y1, x2, y2] = s;
      const int x = (x1 + x2) / 2, y = (y1 + y2) / 2;
      if (x >= 0 && y >= 0 && x < now.GetWidth() && y < now.GetHeight())
        newShows = newShows || now.GetRed(x, y) != before.GetRed(x, y) ||
                   now.GetGreen(x, y) != before.GetGreen(x, y) ||
                   now.GetBlue(x, y) != before.GetBlue(x, y);
    }
    EXPECT_TRUE(newShows) << "the new frame shows";
  }

  // The window's rectangle of a cell.
  static wxRect cellRect(EditView* view, const tw::Point& cell) {
    tw::DrawManager* dm = view->drawManager();
    const tw::Point a = dm->drawingToWindow(tw::cellToDrawing(cell));
    const tw::Point b = dm->drawingToWindow(tw::cellToDrawing(cell + tw::Point(1, 1)));
    const int h = view->GetClientSize().y;
    return wxRect(wxPoint(std::min(a.x, b.x), h - std::max(a.y, b.y)),
                  wxPoint(std::max(a.x, b.x), h - std::min(a.y, b.y)));
  }

  // The pixels in the selection's colour inside the rectangle.
  static int selectedPixels(const wxImage& image, const wxRect& box) {
    const std::uint32_t c = tw::colorTable()[tw::kColorSelected];
    const wxColour selected(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    int count = 0;
    const wxRect inside = box.Intersect(wxRect(image.GetSize()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
      for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x)
        if (image.GetRed(x, y) == selected.Red() && image.GetGreen(x, y) == selected.Green() &&
            image.GetBlue(x, y) == selected.Blue())
          ++count;
    return count;
  }

  // Right after the release the window shows the unit selected at its cell as a full repaint
  // (Refresh, F5) does.
  void expectShownAsRepainted(EditView* view, const tw::Point& unitCell, const std::string& name) {
    const wxImage now = shown(view);
    saveScreenshot(view, name);
    view->Refresh();
    const wxImage repainted = shown(view);
    saveScreenshot(view, name + "-repainted");
    // Lines drawn since the last paint overlap in another order than a repaint draws them,
    // so the counts are near each other rather than equal.
    const wxRect unit = cellRect(view, unitCell);
    EXPECT_GT(selectedPixels(repainted, unit), 0) << name;
    EXPECT_GE(selectedPixels(now, unit) * 2, selectedPixels(repainted, unit)) << name;
  }
};

TEST_F(EditorFeedbackTest, EachDragFrameReplacesTheLastAndTheReleaseShowsTheNewState) {
  tw::Layout* layout = nullptr;
  EditView* view = placedCounterEditor(layout);
  ASSERT_NE(view, nullptr);
  tw::SFu* unit = movableUnit(layout, 1);
  ASSERT_NE(unit, nullptr);
  const tw::Point at = cellOf(layout, unit);
  tw::DrawManager* dm = view->drawManager();
  dm->setViewBox(tw::Box(at.x - 4, at.y - 4, at.x + 8, at.y + 6));
  settle();
  focus(view);
  wxUIActionSimulator sim;

  // A selection box from a free cell right of the unit, stretched twice, over the unit.
  sim.MouseMove(screenPointOf(view, at + tw::Point(2, 1)));
  settle(50);
  sim.MouseDown();
  settle(100);
  const wxImage before = shown(view);
  sim.MouseMove(screenPointOf(view, at + tw::Point(1, 0)));
  settle(100);
  const Segments first = view->feedback();
  ASSERT_FALSE(first.empty());
  saveScreenshot(view, "editor-box-frame-1");
  sim.MouseMove(screenPointOf(view, at + tw::Point(0, -1)));
  settle(100);
  const Segments second = view->feedback();
  ASSERT_FALSE(second.empty());
  ASSERT_NE(first, second);
  saveScreenshot(view, "editor-box-frame-2");
  expectOnlyTheNewFrame(before, shown(view), first, second);
  sim.MouseUp();
  settle(300);
  EXPECT_TRUE(view->feedback().empty());
  EXPECT_TRUE(layout->isSelected(unit)) << "the box took the unit in";
  expectShownAsRepainted(view, at, "editor-box-selected");

  // The unit dragged one cell and then another: the first frame goes, the move shows.
  sim.MouseMove(screenPointOf(view, at));
  settle(50);
  sim.MouseDown();
  settle(100);
  const wxImage pressed = shown(view);
  sim.MouseMove(screenPointOf(view, at + tw::Point(1, 0)));
  settle(100);
  const Segments step = view->feedback();
  ASSERT_FALSE(step.empty());
  sim.MouseMove(screenPointOf(view, at + tw::Point(2, 0)));
  settle(100);
  expectOnlyTheNewFrame(pressed, shown(view), step, view->feedback());
  saveScreenshot(view, "editor-move-frame-2");
  sim.MouseUp();
  settle(300);
  EXPECT_EQ(cellOf(layout, unit), at + tw::Point(2, 0));
  expectShownAsRepainted(view, at + tw::Point(2, 0), "editor-moved");
}

TEST_F(EditorFeedbackTest, PagingKeysReachTheActiveEditorWithoutAClickAndTheCommandLineTypes) {
  tw::Layout* layout = nullptr;
  EditView* view = placedCounterEditor(layout);
  ASSERT_NE(view, nullptr);
  tw::DrawManager* dm = view->drawManager();
  CMainFrame* frame = app_->mainFrame();
  // The focus where the user left it before Edit Layout: the design window's tree, now
  // behind the editor.
  focus(app_->designWindow()->view());
  view->frame()->Activate();
  settle();
  ASSERT_EQ(frame->GetActiveChild(), view->frame());
  ASSERT_NE(wxWindow::FindFocus(), view);
  wxUIActionSimulator sim;
  const tw::Box start = dm->visibleBox();
  sim.Char(WXK_UP);
  settle(100);
  EXPECT_EQ(dm->visibleBox(), tw::Box(start.x1, start.y1 + 1, start.x2, start.y2 + 1));
  sim.Char(WXK_RIGHT);
  settle(100);
  EXPECT_EQ(dm->visibleBox(), tw::Box(start.x1 + 1, start.y1 + 1, start.x2 + 1, start.y2 + 1));
  sim.Char(WXK_HOME, wxMOD_CONTROL);
  settle(100);
  EXPECT_NE(dm->visibleBox(), tw::Box(start.x1 + 1, start.y1 + 1, start.x2 + 1, start.y2 + 1));
  tw::SFu* unit = movableUnit(layout, 1);
  ASSERT_NE(unit, nullptr);
  layout->select(unit);
  sim.Char(WXK_ESCAPE);
  settle(100);
  EXPECT_FALSE(layout->isSelected(unit)) << "Escape deselects";

  // The command line keeps its caret keys.
  wxCommandEvent show(wxEVT_MENU, toolkitId(tw::ui::kCmdViewCommandLine));
  frame->GetEventHandler()->ProcessEvent(show);
  settle();
  wxTextCtrl* line = frame->commandLine();
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->IsShown());
  const tw::Box shownWithLine = dm->visibleBox();
  typeInto(line, "ab");
  sim.Char(WXK_HOME);
  settle(100);
  sim.Char(WXK_RIGHT);
  settle(100);
  sim.Text("x");
  settle(100);
  sim.Char(WXK_PAGEUP);
  settle(100);
  EXPECT_EQ(line->GetValue(), "axb");
  EXPECT_EQ(dm->visibleBox(), shownWithLine) << "keys typed in the command line stay there";
  saveFrameScreenshot(frame, "editor-keys-command-line");
}

}  // namespace
}  // namespace tw::guitest
