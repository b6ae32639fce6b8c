// The layout editor window's logic without a window: scroll codes, opening, activation,
// printing, closing, the mouse and keys, and drops from the contents palette, on a 48 x 48
// die through a fake window and document.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../router/routertest.h"
#include "core/editview.h"
#include "device/die.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "recview.h"
#include "win11/draw/canvas.h"
#include "win11/draw/dpoint.h"
#include "win11/draw/drawmgr.h"

namespace tw::ui {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 400;

struct FakeWindow : test::RecordingView, EditorWindow {
  // A drawing context is a recording canvas under the editor's DrawManager.
  bool openDrawingContext() override {
    if (!RecordingView::openDrawingContext()) return false;
    if (editor != nullptr && editor->drawManager() != nullptr)
      editor->drawManager()->setCanvas(&canvas);
    return true;
  }
  void releaseDrawingContext() override {
    RecordingView::releaseDrawingContext();
    if (editor != nullptr && editor->drawManager() != nullptr)
      editor->drawManager()->setCanvas(nullptr);
  }
  int clientHeight() const override { return kHeight; }
  void captureMouse() override { captured = true; }
  void releaseMouse() override { captured = false; }
  void rememberCursor() override { ++remembered; }
  void showCursor(EditorCursor cursor) override { cursors.push_back(cursor); }
  void beginWaitCursor() override { ++waits; }
  void endWaitCursor() override { --waits; }
  void activateFrame() override { ++frameActivations; }
  void showContextMenu(int x, int y) override { menus.emplace_back(x, y); }
  void startManualRouting(PtrList& sources) override { routingSources = sources.count(); }

  EditViewController* editor = nullptr;
  RecordingCanvas canvas;
  bool captured = false;
  int remembered = 0;
  int waits = 0;
  int frameActivations = 0;
  int routingSources = -1;
  std::vector<EditorCursor> cursors;
  std::vector<std::pair<int, int>> menus;
};

struct FakeDocument : EditorDocument {
  Layout* currentLayout() const override { return current; }
  void setCurrentLayout(Layout* layout) override { current = layout; }
  void showContentsPalette() override { ++paletteShown; }
  void showPalette(bool show) override { paletteVisible = show; }
  void checkRoutingWizard(DrawManager*) override { ++wizardChecks; }
  void refreshPalette() override { ++paletteRefills; }

  Layout* current = nullptr;
  int paletteShown = 0;
  bool paletteVisible = false;
  int wizardChecks = 0;
  int paletteRefills = 0;
};

TEST(ScrollRequestTest, CodesBecomeDrawManagerCommandsAndTheThumbActsOnRelease) {
  struct Case {
    int code;
    int thumb;
    std::optional<ScrollRequest> horizontal, vertical;
  };
  const Case cases[] = {
      {kScrollLineUp, 0, ScrollRequest{2, 0}, ScrollRequest{1, 0}},
      {kScrollLineDown, 0, ScrollRequest{4, 0}, ScrollRequest{3, 0}},
      {kScrollPageUp, 0, ScrollRequest{6, 0}, ScrollRequest{5, 0}},
      {kScrollPageDown, 0, ScrollRequest{8, 0}, ScrollRequest{7, 0}},
      {kScrollThumbPosition, 300, ScrollRequest{0, 300}, ScrollRequest{0, 700}},
      {kScrollThumbRelease, 0, ScrollRequest{0, 0}, ScrollRequest{0, 1000}},
      {kScrollThumbTrack, 300, std::nullopt, std::nullopt},
      {kScrollTop, 0, ScrollRequest{10, 0}, ScrollRequest{9, 0}},
      {kScrollBottom, 0, ScrollRequest{12, 0}, ScrollRequest{11, 0}},
      {kScrollEnd, 0, std::nullopt, std::nullopt},
      {42, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scrollRequest(true, c.code, c.thumb), c.horizontal) << c.code;
    EXPECT_EQ(scrollRequest(false, c.code, c.thumb), c.vertical) << c.code;
  }
}

class EditViewTest : public test::RoutedLayoutTest {
protected:
  std::unique_ptr<EditViewController> openEditor(FakeWindow& window, Layout* layout = nullptr) {
    auto editor = std::make_unique<EditViewController>(window, window, document);
    window.editor = editor.get();
    editor->open(layout != nullptr ? layout : layout_, kWidth, kHeight);
    return editor;
  }
  // The toolkit's point (y downward) over the middle of a cell.
  static std::pair<int, int> at(const EditViewController& editor, int x, int y) {
    const Point w = editor.drawManager()->drawingToWindow(cellToDrawing(Point(x, y)) +
                                                          Point(48, 48));
    return {w.x, kHeight - w.y};
  }
  static void press(EditViewController& editor, int x, int y, bool control = false) {
    auto [wx, wy] = at(editor, x, y);
    editor.leftDown(control, false, wx, wy);
  }
  static void moveTo(EditViewController& editor, int x, int y) {
    auto [wx, wy] = at(editor, x, y);
    editor.mouseMove(false, false, wx, wy);
  }
  static void release(EditViewController& editor, int x, int y) {
    auto [wx, wy] = at(editor, x, y);
    editor.leftUp(false, false, wx, wy);
  }
  // A view on the cells (x1, y1)..(x2, y2), far from the rings.
  static void showCells(EditViewController& editor, const Box& cells) {
    editor.drawManager()->setViewBox(cells);
  }

  FakeDocument document;
};

TEST_F(EditViewTest, AnEmptyLayoutOpensOnTheCornerAndScrollsByRowsAndOnThumbRelease) {
  FakeWindow window;
  auto editor = openEditor(window);
  DrawManager* dm = editor->drawManager();
  EXPECT_EQ(dm->viewBox(), Box(-1, -1, 5, 5));
  EXPECT_EQ(window.backgrounds, 1);
  EXPECT_EQ(window.opened, window.released);
  EXPECT_EQ(DrawManager::openEditors(), std::vector<DrawManager*>{dm});

  const Box before = dm->visibleBox();
  editor->scrolled(false, kScrollLineUp, 0);
  EXPECT_EQ(dm->visibleBox().y1, before.y1 + 1) << "one row up";
  EXPECT_EQ(dm->visibleBox().x1, before.x1);
  // The thumb dragged to the top moves nothing until it is let go; then the top rows show.
  const Box moved = dm->visibleBox();
  editor->scrolled(false, kScrollThumbTrack, 0);
  EXPECT_EQ(dm->visibleBox(), moved);
  editor->scrolled(false, kScrollThumbRelease, 0);
  const int span = moved.y2 - moved.y1 + 1;
  EXPECT_EQ(dm->visibleBox().y1, dm->maxRows() - span);
  EXPECT_EQ(window.scrollV, 0);

  // A zero-sized (minimized) window keeps its zoom; the restored size takes effect.
  const Box zoomed = dm->visibleBox();
  editor->resized(0, 0);
  EXPECT_EQ(dm->visibleBox(), zoomed);
  editor->resized(kWidth * 2, kHeight);
  EXPECT_GT(dm->visibleBox().x2, zoomed.x2);
}

TEST_F(EditViewTest, PrintsEachAreaAndLeavesFontAndActiveEditorAsTheyWere) {
  placedUnit(top_, layout_, 10, 12);
  placedUnit(top_, layout_, 14, 13);
  FakeWindow window;
  auto editor = openEditor(window);
  editor->activated(true);
  DrawManager* screen = editor->drawManager();
  showCells(*editor, Box(20, 20, 30, 30));
  // The window keeps the controller's font height in step with what the manager asked.
  const int font = window.fontHeights.back();
  editor->setFontHeight(font);
  const int n = Die::cellsPerSide();
  const Box cases[] = {Box(10, 12, 14, 13), screen->visibleBox(), Box(-1, -1, n + 1, n + 1)};
  for (int area = 0; area < 3; ++area) {
    RecordingCanvas paper;
    EXPECT_EQ(editor->print(paper, 2000, 1500, area), cases[area]) << area;
    EXPECT_GT(paper.lineCount(), 0) << area;
    EXPECT_EQ(window.fontHeights.back(), font) << area;
    EXPECT_EQ(DrawManager::activeEditor(), screen) << area;
    EXPECT_EQ(DrawManager::openEditors(), std::vector<DrawManager*>{screen}) << area;
  }
  RecordingCanvas paper;
  EXPECT_THROW(editor->print(paper, 2000, 1500, 3), test::ProgramEnded);
}

TEST_F(EditViewTest, ActivationMakesTheLayoutCurrentAndShowsThePaletteUnlessSetOff) {
  const struct {
    const char* settings;
    int shown;
  } cases[] = {{"", 1}, {"[Layout Contents]\nCreated=1\n", 1}, {"[Layout Contents]\nCreated=0\n", 0}};
  for (const auto& c : cases) {
    test::ScopedSettings settings(test::testScratchDirectory("editview") + "/tarnwell.ini",
                                  c.settings);
    FakeDocument doc;
    FakeWindow window;
    EditViewController editor(window, window, doc);
    window.editor = &editor;
    editor.open(layout_, kWidth, kHeight);
    editor.activated(true);
    EXPECT_EQ(DrawManager::activeEditor(), editor.drawManager());
    EXPECT_EQ(doc.current, layout_);
    EXPECT_EQ(doc.paletteShown, c.shown) << c.settings;
    EXPECT_EQ(doc.paletteVisible, c.shown == 1) << c.settings;
    editor.activated(false);
    EXPECT_EQ(doc.wizardChecks, 2) << "checked on deactivation too";
  }
}

TEST_F(EditViewTest, ClosingTheActiveEditorGivesBackWhatPreparingInstantiated) {
  FakeWindow first, second;
  auto editor = openEditor(first);
  auto other = openEditor(second);
  editor->activated(true);
  ASSERT_TRUE(layout_->isPrepared());
  // Not the active one: the layout stays prepared.
  other.reset();
  EXPECT_TRUE(layout_->isPrepared());
  editor.reset();
  EXPECT_FALSE(layout_->isPrepared());
  EXPECT_TRUE(DrawManager::openEditors().empty());
  EXPECT_EQ(DrawManager::activeEditor(), nullptr);
}

TEST_F(EditViewTest, ClicksKeepOrToggleTheSelectionAndHoldTheCaptureUntilRelease) {
  SFu* a = placedUnit(top_, layout_, 2, 2);
  SFu* b = placedUnit(top_, layout_, 4, 3);
  FakeWindow window;
  auto editor = openEditor(window);
  layout_->select(a);
  layout_->select(b);
  press(*editor, 2, 2);
  EXPECT_TRUE(window.captured);
  EXPECT_TRUE(editor->mouseCaptured());
  EXPECT_EQ(window.remembered, 1);
  release(*editor, 2, 2);
  EXPECT_FALSE(window.captured);
  EXPECT_EQ(window.cursors.back(), EditorCursor::Saved);
  EXPECT_TRUE(layout_->isSelected(a));
  EXPECT_TRUE(layout_->isSelected(b)) << "a plain click on a selected unit keeps the others";
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(a, site));
  EXPECT_EQ(site->constCoord()->point(), Point(2, 2)) << "a click without a move moves nothing";
  press(*editor, 2, 2, true);
  release(*editor, 2, 2);
  EXPECT_FALSE(layout_->isSelected(a));
  EXPECT_TRUE(layout_->isSelected(b));
}

TEST_F(EditViewTest, TheZoomKeyDragsAZoomBoxAndAnyKeyUpDisarmsIt) {
  FakeWindow window;
  auto editor = openEditor(window);
  showCells(*editor, Box(1, 1, 12, 10));
  EXPECT_TRUE(editor->keyDown(kZoomKey)) << "Z goes on to the default processing";
  press(*editor, 2, 2);
  moveTo(*editor, 2, 2);
  moveTo(*editor, 5, 4);
  EXPECT_EQ(window.cursors.back(), EditorCursor::Zoom);
  release(*editor, 5, 4);
  EXPECT_EQ(editor->drawManager()->viewBox(), Box(2, 2, 5, 4));
  EXPECT_EQ(window.cursors.back(), EditorCursor::Saved);
  EXPECT_TRUE(editor->drawManager()->zoomBoxArmed());
  EXPECT_TRUE(editor->keyUp('A'));
  EXPECT_FALSE(editor->drawManager()->zoomBoxArmed());
  press(*editor, 3, 3);
  EXPECT_EQ(editor->drawManager()->dragMode(), kDragBoxSelect);
  release(*editor, 3, 3);
}

TEST_F(EditViewTest, OnlyZAndRArmTheBoxesAndNotWhileADrawingRuns) {
  FakeWindow window;
  auto editor = openEditor(window);
  DrawManager* dm = editor->drawManager();
  const struct {
    int key;
    bool passedOn, zoom, reserve;
  } cases[] = {{kZoomKey, true, true, false}, {kReserveKey, false, false, true},
               {0x7A, true, false, false},    {0x72, true, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(editor->keyDown(c.key), c.passedOn) << c.key;
    EXPECT_EQ(dm->zoomBoxArmed(), c.zoom) << c.key;
    EXPECT_EQ(dm->reserveBoxArmed(), c.reserve) << c.key;
    editor->keyUp(c.key);
  }
  messenger().setAbortEnabled(true);
  EXPECT_FALSE(editor->keyDown(kZoomKey));
  EXPECT_FALSE(editor->keyDown(kReserveKey));
  EXPECT_FALSE(dm->zoomBoxArmed() || dm->reserveBoxArmed());
  EXPECT_FALSE(editor->keyUp(kZoomKey));
  messenger().setAbortEnabled(false);
}

TEST_F(EditViewTest, ATwoCellDragIsAManualPlaceAndALostCaptureReleasesWithoutAMove) {
  SFu* unit = placedUnit(top_, layout_, 2, 2);
  layout_->recountUnplaced();
  std::vector<Point> moves;
  auto place = editorServices().manualPlace;
  editorServices().manualPlace = [&](Layout* l, int dx, int dy) {
    moves.emplace_back(dx, dy);
    return place(l, dx, dy);
  };
  FakeWindow window;
  auto editor = openEditor(window);
  showCells(*editor, Box(1, 1, 12, 10));
  press(*editor, 2, 2);
  moveTo(*editor, 3, 2);
  moveTo(*editor, 4, 2);
  release(*editor, 4, 2);
  EXPECT_EQ(moves, std::vector<Point>{Point(2, 0)});
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(4, 2));

  // Capture lost while dragging a box: released where the mouse last was.
  layout_->deselect(unit);
  press(*editor, 6, 6);
  moveTo(*editor, 6, 6);
  moveTo(*editor, 8, 7);
  ASSERT_TRUE(editor->mouseCaptured());
  editor->captureLost();
  EXPECT_FALSE(editor->mouseCaptured());
  EXPECT_TRUE(window.captured) << "the toolkit took it; nothing is released again";
  EXPECT_EQ(editor->drawManager()->mouseState(), kMouseReleased);
  EXPECT_EQ(editor->drawManager()->dragBox(), Box(6, 6, 8, 7));
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(EditViewTest, TheContextMenuOpensOnlyInTheActiveEditorAndADoubleClickRoutes) {
  FakeWindow first, second;
  auto editor = openEditor(first);
  auto other = openEditor(second);
  editor->activated(true);
  EXPECT_FALSE(other->rightDown(10, 20));
  EXPECT_TRUE(second.menus.empty());
  EXPECT_TRUE(editor->rightDown(10, 20));
  ASSERT_EQ(first.menus.size(), 1u);
  EXPECT_EQ(first.menus[0], std::make_pair(10, 20));
  EXPECT_EQ(editor->contextPoint(), Point(10, kHeight - 20));
  auto [x, y] = at(*editor, 3, 3);
  editor->doubleClick(x, y);
  EXPECT_GE(first.routingSources, 1) << "an empty cell offers its function unit's outputs";
}

TEST_F(EditViewTest, APaletteDropPlacesInItsCommandJournaledOrReportsWhenItDoesNotFit) {
  SFu* unit = unitOf(top_);
  SFu* blocker = placedUnit(top_, layout_, 5, 5);
  layout_->recountUnplaced();
  FakeWindow window;
  auto editor = openEditor(window);
  showCells(*editor, Box(1, 1, 12, 10));
  LayoutBlock* otherBlock = addBlock("OTHER");
  FakeWindow elsewhere;
  auto otherEditor = openEditor(elsewhere, otherBlock->defaultLayout());
  document.current = layout_;
  layout_->select(unit);
  const DroppedItem item{unit, nullptr};

  // An editor of another layout than the current one takes no drop.
  auto [ox, oy] = at(*otherEditor, 3, 3);
  EXPECT_FALSE(otherEditor->paletteDragOver(item, ox, oy));
  otherEditor->paletteDrop(item, ox, oy);
  EXPECT_FALSE(layout_->isPlaced(unit));

  auto [bx, by] = at(*editor, 5, 5);
  EXPECT_FALSE(editor->paletteDragOver(item, bx, by)) << "the cell is taken";
  EXPECT_TRUE(editor->paletteDragOver(DroppedItem{unit, nullptr}, at(*editor, 3, 4).first,
                                      at(*editor, 3, 4).second));
  EXPECT_FALSE(editor->paletteDragOver(DroppedItem{}, at(*editor, 3, 4).first,
                                       at(*editor, 3, 4).second));
  editor->paletteDrop(item, bx, by);
  EXPECT_TRUE(sawReport(kMsgCannotMoveSelected));
  EXPECT_FALSE(layout_->isPlaced(unit));
  EXPECT_EQ(getEditSession()->commandName().str(), "Drag and Drop Place");
  EXPECT_TRUE(layout_->isPlaced(blocker));

  auto [x, y] = at(*editor, 3, 4);
  editor->paletteDrop(item, x, y);
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(3, 4));
  EXPECT_EQ(getEditSession()->commandName().str(), "Drag and Drop Place");
  EXPECT_TRUE(getEditSession()->canUndo());
  EXPECT_EQ(document.paletteRefills, 2);
  EXPECT_EQ(window.frameActivations, 2);
  EXPECT_EQ(window.waits, 0);
}

}  // namespace
}  // namespace tw::ui
