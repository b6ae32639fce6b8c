// An open layout editor stays true to its layout under a virtual display: after a unit is
// dropped on it from the contents palette, and after a Place that routes and asks its rip-up
// questions, its picture on the screen is drawn again and its status line and Route follow
// the connections as they are now. The unrouted connections get a colour of their own, so
// the screen's pixels tell whether they are drawn.

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "bbrowser.h"
#include "core/edcmds.h"
#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "editcell.h"
#include "editview.h"
#include "guitest.h"
#include "listbox.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "wdesign.h"
#include "win11/core/itemref.h"

namespace {

using namespace tw::guitest;

// 0x00BBGGRR: magenta, which nothing else is drawn in.
constexpr int kUnroutedColour = 0xff00ff;

// The pixels the X server shows for a window's client area (not what the toolkit drew last
// into its own buffers).
wxImage screenPixels(wxWindow* window) {
  using RootWindow = void* (*)();
  using FromWindow = void* (*)(void*, int, int, int, int);
  using Unref = void (*)(void*);
  const auto root =
      reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  const auto grab = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  using Int = int (*)(void*);
  using Pixels = unsigned char* (*)(void*);
  const auto width = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_width"));
  const auto height = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_height"));
  const auto stride = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
  const auto channels = reinterpret_cast<Int>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
  const auto pixels = reinterpret_cast<Pixels>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
  if (!root || !grab || !unref || !width || !height || !stride || !channels || !pixels)
    return wxImage();
  const wxRect box(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
  void* picture = grab(root(), box.x, box.y, box.width, box.height);
  if (picture == nullptr) return wxImage();
  const int w = width(picture), h = height(picture), row = stride(picture), n = channels(picture);
  wxImage image(w, h);
  const unsigned char* data = pixels(picture);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data + y * row + x * n;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  unref(picture);
  return image;
}

// Pixels of the unrouted connections' colour, faded ones included (lines are smoothed).
int unroutedPixels(const wxImage& image) {
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
      if (r > 100 && b > 100 && g < 60 && std::abs(r - b) < 40) ++count;
    }
  return count;
}

// Pixels that differ between two pictures of one window.
int differingPixels(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return a.GetWidth() * a.GetHeight();
  int count = 0;
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3)
    if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++count;
  return count;
}

// Whether the main frame's menu item of the command is on, as the menu shows it when opened.
bool menuEnabled(int command) {
  CMainFrame* frame = wxGetApp().mainFrame();
  frame->DoMenuUpdates();
  return frame->GetMenuBar()->IsEnabled(toolkitId(command));
}

// The document of an editor opened outside the design's document.
struct PlainDocument : tw::ui::EditorDocument {
  tw::Layout* currentLayout() const override { return current; }
  void setCurrentLayout(tw::Layout* layout) override { current = layout; }
  void showContentsPalette() override {}
  void showPalette(bool) override {}
  void checkRoutingWizard(tw::DrawManager*) override {}
  void refreshPalette() override {}
  tw::Layout* current = nullptr;
};

class EditorRefreshTest : public GuiTest {
protected:
  void TearDown() override {
    if (app_ != nullptr && app_->mainFrame() != nullptr) {
      for (EditMDIChildWnd* frame : childWindows<EditMDIChildWnd>()) delete frame;
    }
    GuiTest::TearDown();
  }

  // The settings with a part and the unrouted connections' own colour.
  std::string settings() const {
    return settingsWithPart() + "\n[User Colors]\nMorvelColor2=" + std::to_string(kUnroutedColour) +
           "\n";
  }

  // "Edit Layout" of the design's document on the layout: the editor that has opened.
  EditView* editLayout(tw::Layout* layout) {
    DesignDocument* design = app_->document();
    if (design == nullptr) return nullptr;
    design->setCurrentLayout(layout);
    auto* frame = dynamic_cast<EditMDIChildWnd*>(design->createEditorView());
    settle(400);
    EditView* view = frame != nullptr ? frame->view() : nullptr;
    return view != nullptr && view->opened() ? view : nullptr;
  }

  // The status line after the mouse came to rest over a cell of the editor.
  std::string statusOver(EditView* view, const tw::Point& cell) {
    wxUIActionSimulator sim;
    sim.MouseMove(screenPointOf(view, cell) + wxPoint(1, 1));
    settle(100);
    sim.MouseMove(screenPointOf(view, cell));
    settle(200);
    return app_->mainFrame()->GetStatusBar()->GetStatusText(0).utf8_string();
  }

  // The count that leads the status text ("5 unroutes: ...", "1 unroute: ..."), -1 without.
  static int unroutesIn(const std::string& status) {
    const std::size_t word = status.find(" unroute");
    if (word == std::string::npos || word == 0) return -1;
    return std::atoi(status.c_str());
  }

  PlainDocument plainDocument;
};

// counter8 as the headless driver placed and routed it, one unit unplaced: the unit dragged
// from the palette onto its cell leaves its connections unrouted. The open editor counts and
// draws them at once, as a newly opened editor does, and Route comes on.
TEST_F(EditorRefreshTest, AUnitDroppedFromThePaletteIsCountedAndDrawnInTheOpenEditor) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings() + "\n[Debug]\nPRCheck=0\n"));
  for (const char* file : {"counter8.des", "counter8.cfg"})
    std::filesystem::copy_file(std::filesystem::path(TW_TEST_SOURCE_DIR) / "tests/gui/data" / file,
                               dir_ / file);
  ASSERT_TRUE(app_->openDocument((dir_ / "counter8.des").string()));
  settle();
  tw::CommandSession* session = tw::getEditSession();
  tw::Layout* layout = session->findLayout(tw::String());
  ASSERT_NE(layout, nullptr);

  // A placed unit is unplaced (its connections unrouted with it).
  tw::SFu* unit = movableUnit(layout);
  ASSERT_NE(unit, nullptr);
  const tw::Point cell = cellOf(layout, unit);
  layout->select(unit);
  ASSERT_TRUE(session->unplace(layout));
  ASSERT_FALSE(layout->isPlaced(unit));

  EditView* view = editLayout(layout);
  ASSERT_NE(view, nullptr);
  DesignDocument* document = app_->document();
  document->showContentsPalette();
  document->showPalette(true);
  settle(300);
  ASSERT_NE(document->palette(), nullptr);
  PaletteListBox* list = document->palette()->list();
  // The palette floats where it does not cover the cell.
  const wxPoint target = screenPointOf(view, cell);
  wxWindow* palette = document->palette();
  if (palette->GetScreenRect().Contains(target)) {
    const wxRect editor = view->GetScreenRect();
    palette->Move(editor.GetRight() - palette->GetSize().x,
                  editor.GetBottom() - palette->GetSize().y);
    settle(200);
  }
  ASSERT_FALSE(palette->GetScreenRect().Contains(target));

  EXPECT_EQ(statusOver(view, cell).rfind("1 item unplaced: ", 0), 0u);
  const wxImage before = screenPixels(view);
  EXPECT_EQ(unroutedPixels(before), 0) << "every placed connection is routed";

  // A real drag of the unit's entry onto the cell.
  int index = -1;
  for (int i = 0; i < list->items().count() && index < 0; ++i)
    if (list->items().item(i).functionUnit() == unit) index = i;
  ASSERT_GE(index, 0);
  list->ScrollToRow(static_cast<size_t>(index));
  settle(100);
  const wxRect row = list->GetItemRect(static_cast<size_t>(index));
  const wxPoint from = list->ClientToScreen(wxPoint(row.x + 40, row.y + row.height / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(from);
  settle(100);
  sim.MouseDown();
  settle(100);
  sim.MouseMove(from + wxPoint(0, 4));
  settle(100);
  sim.MouseMove((from + target) / 2);
  settle(100);
  sim.MouseMove(target);
  settle(150);
  sim.MouseUp();
  settle(400);
  ASSERT_TRUE(layout->isPlaced(unit));
  EXPECT_EQ(cellOf(layout, unit), cell);
  EXPECT_EQ(session->commandName().str(), "Drag and Drop Place");

  // The open editor: its status counts the connections left unrouted, Route is on, and the
  // screen shows them.
  const std::string status = statusOver(view, cell);
  const int unrouted = unroutesIn(status);
  EXPECT_GT(unrouted, 0) << status;
  EXPECT_TRUE(menuEnabled(tw::ui::kEdRoute));
  const wxImage after = screenPixels(view);
  saveBitmap(wxBitmap(after), "editor-after-palette-drop");
  EXPECT_GT(unroutedPixels(after), 0) << "the unrouted connections are drawn";

  // Refreshed, it stays as it is; a newly opened editor says the same.
  focus(view);
  sim.KeyDown(WXK_F5);
  sim.KeyUp(WXK_F5);
  settle(300);
  EXPECT_EQ(unroutesIn(statusOver(view, cell)), unrouted);
  EditMDIChildWnd* second = openLayoutEditor(app_->mainFrame(), plainDocument, layout);
  settle(400);
  ASSERT_NE(second->view(), nullptr);
  ASSERT_TRUE(second->view()->opened());
  EXPECT_EQ(unroutesIn(statusOver(second->view(), cell)), unrouted);
  EXPECT_TRUE(dialogs_.done());
}

}  // namespace

namespace {

using namespace tw::guitest;

// Ends a "Quillon Series Nine" box with a real click on Yes.
void answerYes(wxDialog* box) {
  wxWindow* yes = box->FindWindow(wxID_YES);
  ASSERT_NE(yes, nullptr);
  clickOn(yes);
}

// Whether the progress dialog of a long operation is on the screen.
bool progressShown() {
  for (wxWindow* window : wxTopLevelWindows)
    if (window->IsShown() && window->GetLabel() == "Morvel Quillon Series Nine") return true;
  return false;
}

// Once armed, the layout's unrouted count as every event after the long operation found it
// (the count is what the status line and Route read).
class CountWatch : public wxEventFilter {
public:
  explicit CountWatch(tw::Layout* layout) : layout_(layout) { wxEvtHandler::AddFilter(this); }
  ~CountWatch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent&) override {
    if (armed && !progressShown()) {
      int count = 0;
      if (layout_->unroutedCount(count)) counts.push_back(count);
    }
    return Event_Skip;
  }
  bool armed = false;
  std::vector<int> counts;

private:
  tw::Layout* layout_;
};

// Pixels light enough to be a dialog's face; the drawing has none but thin lines and text.
int lightPixels(const wxImage& image) {
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200)
        ++count;
  return count;
}

// counter8 imported, nothing placed, in an open editor: Place from the Layout menu places,
// routes after placing and asks whether to rip up and route again, which is answered Yes
// each time over the editor. At the end the editor shows the placed layout with the one
// connection left unrouted and nothing of the dialogs, and from the end on its count is the
// new one, never the one of the drawing before the operation.
TEST_F(EditorRefreshTest, AfterPlaceWithItsRipUpQuestionsTheEditorIsDrawnAndCountedAgain) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settings()));
  ASSERT_TRUE(app_->openDocument(exampleNetlist("counter8")));
  settle();
  tw::Layout* layout = tw::getEditSession()->currentLayout();
  ASSERT_NE(layout, nullptr);
  EditView* view = editLayout(layout);
  ASSERT_NE(view, nullptr);
  app_->document()->showPalette(false);
  settle(200);
  const wxImage before = screenPixels(view);
  EXPECT_EQ(unroutedPixels(before), 0);

  CountWatch watch(layout);
  // At most MaxRipCount (5) questions; the first one arms the watch.
  for (int i = 0; i < 5; ++i)
    dialogs_.expect("Quillon Series Nine", [&watch](wxDialog* box) {
      watch.armed = true;
      answerYes(box);
    });
  focus(view);
  wxUIActionSimulator sim;
  sim.Char('l', wxMOD_ALT);
  settle(300);
  sim.Char('p');
  // Room for the sanitizer build on a busy machine, inside the test's limit.
  ASSERT_TRUE(settleUntil([&] { return watch.armed && !progressShown(); }, 200000));
  settle(500);
  EXPECT_EQ(layout->unplacedCount(), 0);
  EXPECT_EQ(dialogs_.seen.size() > 1 ? dialogs_.seen[1] : wxString(), "Quillon Series Nine");

  // The screen shows the new picture: the placed units, the unrouted connection in its
  // colour, nothing of the dialogs that stood over the editor.
  const wxImage after = screenPixels(view);
  saveBitmap(wxBitmap(after), "editor-after-place-and-route");
  EXPECT_GT(unroutedPixels(after), 0);
  EXPECT_GT(differingPixels(before, after) * 20, after.GetWidth() * after.GetHeight());
  EXPECT_LT(lightPixels(after) * 100, after.GetWidth() * after.GetHeight())
      << "a dialog's face is left on the editor";

  // The status and Route: the count a newly opened editor finds, and none other since the
  // operation ended.
  EditMDIChildWnd* second = openLayoutEditor(app_->mainFrame(), plainDocument, layout);
  settle(400);
  ASSERT_NE(second->view(), nullptr);
  ASSERT_TRUE(second->view()->opened());
  tw::Box extent;
  ASSERT_TRUE(layout->contentsExtent(extent, true));
  const tw::Point cell = extent.lowerLeft();
  const int unrouted = unroutesIn(statusOver(second->view(), cell));
  EXPECT_GT(unrouted, 0);
  EXPECT_EQ(unroutesIn(statusOver(view, cell)), unrouted);
  EXPECT_TRUE(menuEnabled(tw::ui::kEdRoute));
  wxToolBar* tools = app_->mainFrame()->GetToolBar();
  tools->UpdateWindowUI();
  EXPECT_TRUE(tools->GetToolEnabled(toolkitId(tw::ui::kEdRoute)));
  const auto stale = std::count_if(watch.counts.begin(), watch.counts.end(),
                                   [unrouted](int count) { return count != unrouted; });
  EXPECT_EQ(stale, 0) << "events after the operation found a stale count";
}

}  // namespace
