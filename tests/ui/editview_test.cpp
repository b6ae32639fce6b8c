// The layout editor window's logic without a window: scroll codes, opening, activation,
// printing, closing, the mouse and keys, and drops from the contents palette, on a 48 x 48
// die through a fake window and document.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../router/routertest.h"
#include "core/edcmds.h"
#include "core/editview.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "progressfake.h"
#include "recview.h"

namespace tw::ui {
namespace {

// Client size handed to open() in these tests. kHeight is also what FakeWindow::clientHeight()
// returns and what at() uses to mirror y, so the three must stay the same value or the simulated
// clicks land in the wrong row.
constexpr int kWidth = 480;
constexpr int kHeight = 400;

// One object plays both roles the controller asks for, which is why the tests pass the window
// twice to its constructor. The overrides record what the controller asked, or play back an answer
// set by the test.
struct FakeWindow : test::RecordingView, EditorWindow {
  // A drawing context is a recording canvas under the editor's DrawManager.
  bool openDrawingContext() override {
    // The canvas is attached only after the base view has granted the context, so a refused
    // context leaves the draw manager as it was.
    if (!RecordingView::openDrawingContext()) return false;
    // Both checks matter: editor stays null until the test has constructed the controller, and the
    // draw manager may be null while the controller has no layout open.
    if (editor != nullptr && editor->drawManager() != nullptr)
      editor->drawManager()->setCanvas(&canvas);
    return true;
  }
  void releaseDrawingContext() override {
    // The canvas is detached again so that drawing outside an open context has no canvas to reach.
    // The opened and released counters of the base view let tests check that the calls balance.
    RecordingView::releaseDrawingContext();
    if (editor != nullptr && editor->drawManager() != nullptr)
      editor->drawManager()->setCanvas(nullptr);
  }
  int clientHeight() const override { return kHeight; }
  // Only captureMouse() and releaseMouse() change the flag. A capture lost to the toolkit
  // therefore leaves it true, and the lost-capture test uses this to show that the controller did
  // not release a second time.
  void captureMouse() override { captured = true; }
  void releaseMouse() override { captured = false; }
  void rememberCursor() override { ++remembered; }
  void showCursor(EditorCursor cursor) override { cursors.push_back(cursor); }
  // Up on begin and down on end, so a value of 0 after a command means that each wait cursor begun
  // was also ended.
  void beginWaitCursor() override { ++waits; }
  void endWaitCursor() override { --waits; }
  void activateFrame() override { ++frameActivations; }
  void showContextMenu(int x, int y) override { menus.emplace_back(x, y); }
  // Keeps just the number of sources. The initial -1 tells "never started" apart from "started
  // with an empty list", which would give 0.
  void startManualRouting(PtrList& sources) override { routingSources = sources.count(); }
  // The question is recorded before the preset answer is returned, so a test can tell "asked and
  // refused" from "not asked at all".
  bool askYesNo(const String& question) override {
    questions.push_back(question.str());
    return answerYes;
  }
  // With the default missingCommand of 0 every nonzero command has its dialog; a test takes one
  // away by storing its number.
  bool hasWindowCommand(int command) const override { return command != missingCommand; }
  void runWindowCommand(int command) override { windowCommands.push_back(command); }
  // area is both input and output. The incoming value is logged before it can be overwritten,
  // which shows what the dialog was opened on; on a cancel it goes back to the caller unchanged.
  bool choosePrintArea(int& area, const String& printer) override {
    printAreasShown.push_back(area);
    printers.push_back(printer.str());
    if (chosenArea < 0) return false;
    area = chosenArea;
    return true;
  }

  // Not owned. It has to be set before open() is called, otherwise a drawing context opened from
  // there would find no manager to give the canvas to.
  EditViewController* editor = nullptr;
  RecordingCanvas canvas;
  bool captured = false;
  int remembered = 0;
  int waits = 0;
  int frameActivations = 0;
  int routingSources = -1;
  std::vector<EditorCursor> cursors;
  std::vector<std::pair<int, int>> menus;
  // Commands.
  bool answerYes = false;
  std::vector<std::string> questions;
  int missingCommand = 0;
  std::vector<int> windowCommands;
  int chosenArea = -1;   // -1: the Print Options dialog is cancelled
  std::vector<int> printAreasShown;
  std::vector<std::string> printers;
};

// Stands in for the document with counters and plain flags. Layout pointers are stored without
// ownership.
struct FakeDocument : EditorDocument {
  Layout* currentLayout() const override { return current; }
  void setCurrentLayout(Layout* layout) override { current = layout; }
  // Counts the request but does not touch paletteVisible, which changes only through
  // showPalette(). A test that expects both is checking two separate calls.
  void showContentsPalette() override { ++paletteShown; }
  void showPalette(bool show) override { paletteVisible = show; }
  void checkRoutingWizard(DrawManager*) override { ++wizardChecks; }
  void refreshPalette() override { ++paletteRefills; }
  bool isPaletteVisible() const override { return paletteVisible; }
  // Besides logging the layout it makes it current, so a later command that looks at
  // currentLayout() sees the switch.
  void editLayout(Layout* layout) override {
    current = layout;
    edited.push_back(layout);
  }
  void closeRoutingWizard() override { ++wizardCloses; }

  Layout* current = nullptr;
  std::vector<Layout*> edited;
  int wizardCloses = 0;
  int paletteShown = 0;
  bool paletteVisible = false;
  int wizardChecks = 0;
  int paletteRefills = 0;
};

// Checks the pure mapping from a scroll code to a request of command and position, without a
// window. An empty optional means that the code causes no scrolling.
TEST(ScrollRequestTest, CodesBecomeDrawManagerCommandsAndTheThumbActsOnRelease) {
  struct Case {
    int code;
    int thumb;
    std::optional<ScrollRequest> horizontal, vertical;
  };
  // Vertical commands are the odd numbers and the horizontal twin is one higher, for example 1 and
  // 2 for a line up. Thumb positions use command 0. The vertical one is mirrored as 1000 minus the
  // thumb, so 300 gives 700 and 0 gives 1000, while the horizontal one passes unchanged.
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
    // The code is streamed into the failure message because the loop would otherwise not show
    // which row of the table failed.
    EXPECT_EQ(scrollRequest(true, c.code, c.thumb), c.horizontal) << c.code;
    EXPECT_EQ(scrollRequest(false, c.code, c.thumb), c.vertical) << c.code;
  }
}

// Builds editors over the layout of the base fixture. All editors made by openEditor() share the
// one document member, so its counters add up over several editors within a test.
class EditViewTest : public test::RoutedLayoutTest {
protected:
  std::unique_ptr<EditViewController> openEditor(FakeWindow& window, Layout* layout = nullptr) {
    // The editor works on the window by reference, so tests declare the FakeWindow before the
    // editor; locals are destroyed in reverse order and the editor goes first.
    auto editor = std::make_unique<EditViewController>(window, window, document);
    window.editor = editor.get();
    // Without an explicit layout the fixture's layout_ is opened, which is how two editors end up
    // on the same layout in some tests.
    editor->open(layout != nullptr ? layout : layout_, kWidth, kHeight);
    return editor;
  }
  // The toolkit's point (y downward) over the middle of a cell.
  static std::pair<int, int> at(const EditViewController& editor, int x, int y) {
    // Adding (48, 48) moves from the cell's corner to its middle, so rounding in the conversion
    // cannot slip into a neighbouring cell. The result depends on the current view, so it has to
    // be computed after showCells() or a zoom, not before.
    const Point w = editor.drawManager()->drawingToWindow(cellToDrawing(Point(x, y)) +
                                                          Point(48, 48));
    // The draw manager counts y upward and the toolkit downward, hence the mirror at the client
    // height.
    return {w.x, kHeight - w.y};
  }
  // control comes last here so that it can default to false, but it is the first argument of
  // leftDown().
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
    // Replaces the opening view on the corner, where the ring cells would be among the cells a
    // test clicks.
    editor.drawManager()->setViewBox(cells);
  }

  FakeDocument document;
};

TEST_F(EditViewTest, AnEmptyLayoutOpensOnTheCornerAndScrollsByRowsAndOnThumbRelease) {
  FakeWindow window;
  auto editor = openEditor(window);
  DrawManager* dm = editor->drawManager();
  // The lower left corner starts at -1 rather than 0 because the ring around the die takes the
  // cells at -1.
  EXPECT_EQ(dm->viewBox(), Box(-1, -1, 5, 5));
  EXPECT_EQ(window.backgrounds, 1);
  EXPECT_EQ(window.opened, window.released);
  EXPECT_EQ(DrawManager::openEditors(), std::vector<DrawManager*>{dm});

  const Box before = dm->visibleBox();
  editor->scrolled(false, kScrollLineUp, 0);
  // Rows are numbered upward, so scrolling up raises y1; the columns must not change.
  EXPECT_EQ(dm->visibleBox().y1, before.y1 + 1) << "one row up";
  EXPECT_EQ(dm->visibleBox().x1, before.x1);
  // The thumb dragged to the top moves nothing until it is let go; then the top rows show.
  const Box moved = dm->visibleBox();
  editor->scrolled(false, kScrollThumbTrack, 0);
  EXPECT_EQ(dm->visibleBox(), moved);
  editor->scrolled(false, kScrollThumbRelease, 0);
  // Both ends of the box belong to it, hence the + 1: rows 2 to 6 are a span of 5.
  const int span = moved.y2 - moved.y1 + 1;
  // Vertical positions are mirrored, so a thumb released at 0 asks for position 1000, the top. The
  // lowest visible row is then the row limit less the number of rows shown.
  EXPECT_EQ(dm->visibleBox().y1, dm->maxRows() - span);
  // The scroll bar itself counts from the top, so showing the top rows puts it back at 0.
  EXPECT_EQ(window.scrollV, 0);

  // A zero-sized (minimized) window keeps its zoom; the restored size takes effect.
  const Box zoomed = dm->visibleBox();
  editor->resized(0, 0);
  EXPECT_EQ(dm->visibleBox(), zoomed);
  editor->resized(kWidth * 2, kHeight);
  // The zoom is unchanged by a resize, so twice the width shows more columns and the right edge of
  // the visible box moves out.
  EXPECT_GT(dm->visibleBox().x2, zoomed.x2);
}

// Prints the three areas in turn and compares the returned box, then checks after each print that
// the state of the screen editor is untouched.
TEST_F(EditViewTest, PrintsEachAreaAndLeavesFontAndActiveEditorAsTheyWere) {
  placedUnit(top_, layout_, 10, 12);
  placedUnit(top_, layout_, 14, 13);
  FakeWindow window;
  auto editor = openEditor(window);
  editor->activated(true);
  DrawManager* screen = editor->drawManager();
  // Moves the screen away from the two units, so that the design area and the visible area give
  // different boxes and cannot be mixed up.
  showCells(*editor, Box(20, 20, 30, 30));
  // The window keeps the controller's font height in step with what the manager asked.
  const int font = window.fontHeights.back();
  editor->setFontHeight(font);
  const int n = Die::cellsPerSide();
  // In order: the box around the two placed units, (10, 12) and (14, 13); what the screen shows;
  // and the whole die with its ring, from -1 to n + 1, so -1 to 49 for 48 cells per side.
  const Box cases[] = {Box(10, 12, 14, 13), screen->visibleBox(), Box(-1, -1, n + 1, n + 1)};
  for (int area = 0; area < 3; ++area) {
    // A fresh canvas for each area, so that the line count below cannot be satisfied by lines of
    // an earlier print.
    RecordingCanvas paper;
    EXPECT_EQ(editor->print(paper, 2000, 1500, area), cases[area]) << area;
    EXPECT_GT(paper.lineCount(), 0) << area;
    EXPECT_EQ(window.fontHeights.back(), font) << area;
    EXPECT_EQ(DrawManager::activeEditor(), screen) << area;
    // Whatever manager draws on the paper must not stay in the list of open editors once print()
    // has returned.
    EXPECT_EQ(DrawManager::openEditors(), std::vector<DrawManager*>{screen}) << area;
  }
  RecordingCanvas paper;
  // The valid areas are 0 to 2. The first value beyond them ends the program, which arrives here
  // as an exception the test can catch.
  EXPECT_THROW(editor->print(paper, 2000, 1500, 3), test::ProgramEnded);
}

// A missing setting counts as wanted: the empty file and Created=1 both bring the palette up, and
// only Created=0 keeps it away.
TEST_F(EditViewTest, ActivationMakesTheLayoutCurrentAndShowsThePaletteUnlessSetOff) {
  const struct {
    const char* settings;
    int shown;
  } cases[] = {{"", 1}, {"[Layout Contents]\nCreated=1\n", 1}, {"[Layout Contents]\nCreated=0\n", 0}};
  for (const auto& c : cases) {
    // Lives until the end of the loop body, so the activation below reads this case's settings and
    // the next case starts with its own.
    test::ScopedSettings settings(test::scratchDirectory("editview") + "/tarnwell.ini",
                                  c.settings);
    // A new document per case instead of the fixture's, so that the counters start at 0 each time.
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
    // One check for activated(true) and one for activated(false).
    EXPECT_EQ(doc.wizardChecks, 2) << "checked on deactivation too";
  }
}

// Two editors on the same layout, only the first of them active. Preparation is undone by closing
// the active one, so the order of the two resets is what the test is about.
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

// Selects both units through the layout first, so the clicks meet an existing selection. A plain
// click on a selected unit keeps it, and a click with control takes out just the unit clicked.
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
  // Saved is the counterpart of rememberCursor(), which the press called once: the release brings
  // back the cursor that was in use before.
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
  // The drag is fed as a press, a move within the start cell and then the move to the far cell, as
  // a real mouse would deliver it.
  press(*editor, 2, 2);
  moveTo(*editor, 2, 2);
  moveTo(*editor, 5, 4);
  EXPECT_EQ(window.cursors.back(), EditorCursor::Zoom);
  release(*editor, 5, 4);
  // The cells dragged over become the new view exactly, from the press at (2, 2) to the release at
  // (5, 4).
  EXPECT_EQ(editor->drawManager()->viewBox(), Box(2, 2, 5, 4));
  EXPECT_EQ(window.cursors.back(), EditorCursor::Saved);
  // Releasing the mouse does not disarm the zoom box; it lasts until a key goes up, and the next
  // line uses a different key to show that any will do.
  EXPECT_TRUE(editor->drawManager()->zoomBoxArmed());
  EXPECT_TRUE(editor->keyUp('A'));
  EXPECT_FALSE(editor->drawManager()->zoomBoxArmed());
  press(*editor, 3, 3);
  // With the zoom box disarmed, the same kind of press on an empty cell starts an ordinary
  // selection box.
  EXPECT_EQ(editor->drawManager()->dragMode(), kDragBoxSelect);
  release(*editor, 3, 3);
}

// The return value of keyDown() says whether the key goes on to default processing. The zoom key
// arms its box and is passed on, the reserve key arms its box and is swallowed, and the other two
// codes are passed on without arming anything.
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
    // Disarms before the next row, so that each row sees only the effect of its own key.
    editor->keyUp(c.key);
  }
  // Stands for a drawing in progress. Key presses and releases are then swallowed and arm nothing.
  messenger().setAbortEnabled(true);
  EXPECT_FALSE(editor->keyDown(kZoomKey));
  EXPECT_FALSE(editor->keyDown(kReserveKey));
  EXPECT_FALSE(dm->zoomBoxArmed() || dm->reserveBoxArmed());
  EXPECT_FALSE(editor->keyUp(kZoomKey));
  // The messenger is reached through a global function, so the flag is put back rather than left
  // on for whatever runs next.
  messenger().setAbortEnabled(false);
}

TEST_F(EditViewTest, ATwoCellDragIsAManualPlaceAndALostCaptureReleasesWithoutAMove) {
  SFu* unit = placedUnit(top_, layout_, 2, 2);
  layout_->recountUnplaced();
  std::vector<Point> moves;
  // Taken before the replacement below. The new function records the offset and forwards to this
  // one, so the unit really moves; reading the service inside the lambda instead would make it
  // call itself.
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
  // One call for the whole drag with the total offset, (4, 2) less (2, 2), and not one call for
  // each cell passed.
  EXPECT_EQ(moves, std::vector<Point>{Point(2, 0)});
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(4, 2));

  // Capture lost while dragging a box: released where the mouse last was.
  layout_->deselect(unit);
  // The unit is no longer selected and the cell is empty, so this press starts a box and not a
  // move.
  press(*editor, 6, 6);
  moveTo(*editor, 6, 6);
  moveTo(*editor, 8, 7);
  ASSERT_TRUE(editor->mouseCaptured());
  // Carries no position, so the box has to end at the last cell reported by mouseMove(), here (8,
  // 7).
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
  // The press in the inactive editor is refused and opens no menu, although both editors show the
  // same layout.
  EXPECT_FALSE(other->rightDown(10, 20));
  EXPECT_TRUE(second.menus.empty());
  EXPECT_TRUE(editor->rightDown(10, 20));
  ASSERT_EQ(first.menus.size(), 1u);
  EXPECT_EQ(first.menus[0], std::make_pair(10, 20));
  // Kept with y upward: 20 below the top of a client area 400 high is 380.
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
  // No editor is activated in this test, so the current layout is set by hand; the drop checks
  // compare against it.
  document.current = layout_;
  layout_->select(unit);
  const DroppedItem item{unit, nullptr};

  // An editor of another layout than the current one takes no drop.
  auto [ox, oy] = at(*otherEditor, 3, 3);
  // The hover check and the drop itself are both tried, since the drop must refuse on its own even
  // if nobody asked first.
  EXPECT_FALSE(otherEditor->paletteDragOver(item, ox, oy));
  otherEditor->paletteDrop(item, ox, oy);
  EXPECT_FALSE(layout_->isPlaced(unit));

  auto [bx, by] = at(*editor, 5, 5);
  EXPECT_FALSE(editor->paletteDragOver(item, bx, by)) << "the cell is taken";
  EXPECT_TRUE(editor->paletteDragOver(DroppedItem{unit, nullptr}, at(*editor, 3, 4).first,
                                      at(*editor, 3, 4).second));
  // An item that carries neither a unit nor a reference is refused, even over a free cell.
  EXPECT_FALSE(editor->paletteDragOver(DroppedItem{}, at(*editor, 3, 4).first,
                                       at(*editor, 3, 4).second));
  editor->paletteDrop(item, bx, by);
  EXPECT_TRUE(sawReport(kMsgCannotMoveSelected));
  EXPECT_FALSE(layout_->isPlaced(unit));
  // A drop that does not fit still opens its command: the name is set although nothing was placed.
  EXPECT_EQ(getEditSession()->commandName().str(), "Drag and Drop Place");
  EXPECT_TRUE(layout_->isPlaced(blocker));

  auto [x, y] = at(*editor, 3, 4);
  editor->paletteDrop(item, x, y);
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(3, 4));
  EXPECT_EQ(getEditSession()->commandName().str(), "Drag and Drop Place");
  EXPECT_TRUE(getEditSession()->canUndo());
  // Both drops in the current layout count here, the failed one and the successful one. The drop
  // refused by the other editor adds nothing.
  EXPECT_EQ(document.paletteRefills, 2);
  EXPECT_EQ(window.frameActivations, 2);
  EXPECT_EQ(window.waits, 0);
}

// ---- the editor's commands ---------------------------------------------------------------

class EditorCommandTest : public EditViewTest {
protected:
  // Two placed units joined by a net, routed.
  std::vector<RouteSink*> routedPair() {
    a_ = placedUnit(top_, layout_, 3, 3);
    b_ = placedUnit(top_, layout_, 9, 6);
    // The net has a single sink, pin X1 of b_, so the list returned below holds one connection.
    netFrom(top_, "N", a_)->addSinkPin(b_, SFu::X1);
    layout_->recountUnplaced();
    // EXPECT and not ASSERT because this helper returns a value, and a fatal googletest assertion
    // can only be used in a function returning void.
    EXPECT_TRUE(session_.route(layout_));
    return collect(layout_);
  }
  // The whole drawing, as a paint draws it.
  static void paint(FakeWindow& window, EditViewController& editor) {
    // The canvas is attached only while the context is open, so drawAll() has to sit between the
    // opening and the release.
    ASSERT_TRUE(window.openDrawingContext());
    editor.drawAll();
    window.releaseDrawingContext();
  }

  SFu* a_ = nullptr;
  SFu* b_ = nullptr;
};

TEST_F(EditorCommandTest, UnplaceAndUnrouteAskOnlyWhenNothingOfTheirsIsSelected) {
  std::vector<RouteSink*> sinks = routedPair();
  ASSERT_EQ(sinks.size(), 1u);
  ASSERT_TRUE(sinks[0]->isRouted());
  FakeWindow window;
  auto editor = openEditor(window);
  editor->activated(true);
  const std::vector<std::string> asksUnroute{kUnrouteAllQuestion};
  const std::vector<std::string> asksUnplace{kUnplaceAllQuestion};

  // Only a unit selected: Unroute asks; No unroutes nothing.
  layout_->select(a_);
  // answerYes is still false, so the command is refused by the user; it nevertheless counts as
  // handled and returns true.
  EXPECT_TRUE(editor->runCommand(kEdUnroute));
  EXPECT_EQ(window.questions, asksUnroute);
  EXPECT_TRUE(sinks[0]->isRouted());
  // The connection selected: no question, it is unrouted.
  window.questions.clear();
  ASSERT_TRUE(session_.selectSink(layout_, sinks[0]));
  EXPECT_TRUE(editor->runCommand(kEdUnroute));
  EXPECT_TRUE(window.questions.empty());
  EXPECT_FALSE(sinks[0]->isRouted());
  EXPECT_EQ(session_.commandName(), "Unroute");

  // Nothing selected: Unplace asks; No keeps everything placed and refills nothing.
  EXPECT_TRUE(editor->runCommand(kEdDeselectAll));
  // Compared as a difference from here on, since the palette may have been refilled by earlier
  // steps.
  const int refills = document.paletteRefills;
  EXPECT_TRUE(editor->runCommand(kEdUnplace));
  EXPECT_EQ(window.questions, asksUnplace);
  EXPECT_TRUE(layout_->isPlaced(a_) && layout_->isPlaced(b_));
  EXPECT_EQ(document.paletteRefills, refills);
  // A unit selected: no question, only it is unplaced.
  window.questions.clear();
  layout_->select(a_);
  EXPECT_TRUE(editor->runCommand(kEdUnplace));
  EXPECT_TRUE(window.questions.empty());
  EXPECT_FALSE(layout_->isPlaced(a_));
  EXPECT_TRUE(layout_->isPlaced(b_));
  EXPECT_EQ(document.paletteRefills, refills + 1);
  // Nothing selected and Yes: everything goes.
  EXPECT_TRUE(editor->runCommand(kEdDeselectAll));
  window.answerYes = true;
  EXPECT_TRUE(editor->runCommand(kEdUnplace));
  EXPECT_EQ(window.questions, asksUnplace);
  // Only b_ was still placed at this point, so its removal shows that the Yes reached the whole
  // layout without any selection.
  EXPECT_FALSE(layout_->isPlaced(b_));
  EXPECT_EQ(window.waits, 0);
  EXPECT_EQ(window.opened, window.released);
}

// Takes away the reasons for Place one after the other: the unplaced reference, then the unplaced
// unit inside it. The command greys only when both levels are done.
TEST_F(EditorCommandTest, PlaceIsOnWhileAnythingDownToTheInstancesIsUnplaced) {
  LayoutBlock* sub = addBlock("SUB");
  SFu* inner = unitOf(sub);
  top_->getOrCreateInstance(String("SUB"), String("I1"));
  Layout* subLayout = sub->defaultLayout();
  layout_->recountUnplaced();
  // The new instance needs a reference in the layout, and the reference its sub-layout, before the
  // iterator below can deliver it and the command can look inside.
  layout_->syncInstances();
  layout_->linkSubLayouts();
  InstanceRef* reference = layout_->instanceIterator().first();
  ASSERT_NE(reference, nullptr);
  FakeWindow window;
  auto editor = openEditor(window);
  EXPECT_TRUE(editor->commandEnabled(kEdPlace)) << "the reference is unplaced";
  ASSERT_TRUE(layout_->placeInstance(reference, Point(10, 10), false));
  // Makes sure the top layout has nothing left to place, so the next check can be true only
  // because of the sub-layout.
  ASSERT_EQ(layout_->unplacedCount(), 0);
  EXPECT_TRUE(editor->commandEnabled(kEdPlace)) << "a unit inside the instance is unplaced";
  ASSERT_TRUE(subLayout->placeObject(inner, PfuCoord(Point(1, 1)), false));
  EXPECT_FALSE(editor->commandEnabled(kEdPlace));
  // A disabled command is refused when run, too, and not just shown grey.
  EXPECT_FALSE(editor->runCommand(kEdPlace));

  // Place: the progress with its bar around the session's place, then the palette.
  SFu* loose = unitOf(top_);
  // The unit was added after the last count, so without a recount the layout would not know of it
  // and Place would stay off.
  layout_->recountUnplaced();
  ASSERT_TRUE(editor->commandEnabled(kEdPlace));
  // Has to exist before the command runs in order to record its calls. The first event's a is 1
  // here, with the bar, and 0 for Route, without it.
  test::RecordingProgress progress;
  const int refills = document.paletteRefills;
  EXPECT_TRUE(editor->runCommand(kEdPlace));
  EXPECT_TRUE(layout_->isPlaced(loose));
  ASSERT_FALSE(progress.events.empty());
  EXPECT_EQ(progress.events.front().call, "begin");
  EXPECT_EQ(progress.events.front().a, 1);
  EXPECT_EQ(progress.events.back().call, "end");
  EXPECT_EQ(document.paletteRefills, refills + 1);
}

// The state of Route comes from the unrouted connections counted by the last drawing, not from the
// layout itself. Hence it is on before the first paint, and a paint follows each change before the
// state is checked.
TEST_F(EditorCommandTest, RouteStaysOnUntilADrawingCountsNoUnroutedConnection) {
  std::vector<RouteSink*> sinks = routedPair();
  FakeWindow window;
  auto editor = openEditor(window);
  EXPECT_TRUE(editor->commandEnabled(kEdRoute)) << "not drawn yet, although fully routed";
  paint(window, *editor);
  EXPECT_FALSE(editor->commandEnabled(kEdRoute));
  ASSERT_TRUE(session_.unroute(layout_));
  paint(window, *editor);
  ASSERT_TRUE(editor->commandEnabled(kEdRoute));

  // Route: a wait cursor, a drawing context and the progress without its bar.
  test::RecordingProgress progress;
  // Taken after the paints, so the difference of 1 below is the single context that Route opens.
  const int opened = window.opened;
  EXPECT_TRUE(editor->runCommand(kEdRoute));
  EXPECT_TRUE(sinks[0]->isRouted());
  EXPECT_EQ(window.opened, opened + 1);
  EXPECT_EQ(window.opened, window.released);
  EXPECT_EQ(window.waits, 0);
  ASSERT_FALSE(progress.events.empty());
  EXPECT_EQ(progress.events.front().call, "begin");
  EXPECT_EQ(progress.events.front().a, 0);
  EXPECT_EQ(progress.events.back().call, "end");
}

TEST_F(EditorCommandTest, EscapeStopsARunningDrawingAndKeepsTheSelectionElseDeselects) {
  SFu* unit = placedUnit(top_, layout_, 4, 4);
  FakeWindow window;
  auto editor = openEditor(window);
  editor->activated(true);
  showCells(*editor, Box(1, 1, 12, 10));
  layout_->select(unit);

  // While the user may stop (a long operation runs): Escape asks for the stop, the
  // selection stays, the paging keys leave the view alone.
  messenger().setAbortEnabled(true);
  const Box shown = editor->drawManager()->visibleBox();
  EXPECT_TRUE(editor->commandKey(AccelKey::Escape, false, false));
  EXPECT_TRUE(messenger().abortRequested());
  EXPECT_TRUE(layout_->isSelected(unit));
  // The key counts as handled although nothing scrolls, while running a paging command directly
  // during the operation returns false.
  EXPECT_TRUE(editor->commandKey(AccelKey::Up, false, false));
  EXPECT_FALSE(editor->runCommand(kEdPageDown));
  EXPECT_EQ(editor->drawManager()->visibleBox(), shown);
  messenger().setAbortEnabled(false);

  // The same key with no operation running: now it deselects.
  EXPECT_TRUE(editor->commandKey(AccelKey::Escape, false, false));
  EXPECT_FALSE(layout_->isSelected(unit));
  EXPECT_EQ(window.opened, window.released);
  EXPECT_FALSE(editor->commandKey(AccelKey::F5, false, false)) << "not one of the editor's keys";
}

TEST_F(EditorCommandTest, EachPagingKeyGivesItsScrollCommand) {
  // Control swaps the axis: the page keys scroll vertically and go sideways with it, whereas Home
  // and End go to the left and right edges and reach top and bottom with it. Left and right reuse
  // the up and down codes with the horizontal flag set.
  const struct {
    AccelKey key;
    bool ctrl;
    int command;
    PagingScroll scroll;
  } cases[] = {
      {AccelKey::Up, false, kEdLineUp, {false, kScrollLineUp}},
      {AccelKey::Down, false, kEdLineDown, {false, kScrollLineDown}},
      {AccelKey::Left, false, kEdLineLeft, {true, kScrollLineUp}},
      {AccelKey::Right, false, kEdLineRight, {true, kScrollLineDown}},
      {AccelKey::PageUp, false, kEdPageUp, {false, kScrollPageUp}},
      {AccelKey::PageDown, false, kEdPageDown, {false, kScrollPageDown}},
      {AccelKey::PageUp, true, kEdPageLeft, {true, kScrollPageUp}},
      {AccelKey::PageDown, true, kEdPageRight, {true, kScrollPageDown}},
      {AccelKey::Home, false, kEdLeftmost, {true, kScrollTop}},
      {AccelKey::End, false, kEdRightmost, {true, kScrollBottom}},
      {AccelKey::Home, true, kEdTop, {false, kScrollTop}},
      {AccelKey::End, true, kEdBottom, {false, kScrollBottom}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editorKeyCommand(c.key, c.ctrl, false), c.command) << c.command;
    EXPECT_EQ(pagingScroll(c.command), c.scroll) << c.command;
  }
  EXPECT_EQ(pagingScroll(kEdZoomIn), std::nullopt);

  FakeWindow window;
  auto editor = openEditor(window);
  DrawManager* dm = editor->drawManager();
  showCells(*editor, Box(10, 10, 20, 18));
  const Box before = dm->visibleBox();
  EXPECT_TRUE(editor->commandKey(AccelKey::Up, false, false));
  // Both row bounds grow by one, so the view moves without changing its size.
  EXPECT_EQ(dm->visibleBox(), Box(before.x1, before.y1 + 1, before.x2, before.y2 + 1));
  EXPECT_TRUE(editor->commandKey(AccelKey::Home, false, false));
  EXPECT_EQ(dm->visibleBox().x1, -1) << "the leftmost column is the ring's";
  EXPECT_TRUE(editor->commandKey(AccelKey::End, true, false));
  EXPECT_EQ(dm->visibleBox().y1, -1) << "the bottom row is the ring's";
  EXPECT_EQ(window.opened, window.released);
}

TEST_F(EditorCommandTest, TheZoomCommandsGoThroughTheSessionsZoom) {
  // Records which zoom was asked for and on which manager, and leaves the view alone. The address
  // is compared later, so the commands must pass the editor's own manager.
  struct RecordingZoom : EditorZoom {
    void zoomIn(DrawManager& e) override { calls.emplace_back("in", &e); }
    void zoomOut(DrawManager& e) override { calls.emplace_back("out", &e); }
    void zoomToDesign(DrawManager& e) override { calls.emplace_back("design", &e); }
    void zoomToSelected(DrawManager& e) override { calls.emplace_back("selected", &e); }
    std::vector<std::pair<std::string, DrawManager*>> calls;
  } zoom;
  session_.setEditorZoom(&zoom);
  FakeWindow window;
  auto editor = openEditor(window);
  DrawManager* dm = editor->drawManager();
  for (int command : {kEdZoomIn, kEdZoomOut, kEdZoomToDesign, kEdZoomToSelected})
    EXPECT_TRUE(editor->runCommand(command));
  const std::vector<std::pair<std::string, DrawManager*>> expected = {
      {"in", dm}, {"out", dm}, {"design", dm}, {"selected", dm}};
  EXPECT_EQ(zoom.calls, expected);
  EXPECT_EQ(window.waits, 0);
  // The session keeps a pointer to the local object, so it is cleared before that object goes out
  // of scope.
  session_.setEditorZoom(nullptr);
}

TEST_F(EditorCommandTest, EditLayoutOpensTheOneLayoutOfTheSelectedInstancesOrWarns) {
  // Both instances resolve to the same layout at first. The test then goes through none selected,
  // two sharing a layout, and two bound to different layouts.
  auto [first, second] = twoEmptyInstances(top_, layout_);
  Layout* subLayout = first->resolveLayout(layout_);
  second->resolveLayout(layout_);
  FakeWindow window;
  auto editor = openEditor(window);
  const std::string context = layout_->describe().str();

  EXPECT_FALSE(editor->commandEnabled(kEdEditLayout));
  // Running the disabled command is not silent: it reports why, and the text names the layout it
  // was run in.
  editor->runCommand(kEdEditLayout);
  EXPECT_EQ(reportTexts(kMsgNoInstanceSelected).size(), 1u);
  EXPECT_NE(reportTexts(kMsgNoInstanceSelected)[0].find(context), std::string::npos);

  // Two selected references of one layout open it once.
  first->select();
  second->select();
  EXPECT_TRUE(editor->commandEnabled(kEdEditLayout));
  EXPECT_TRUE(editor->runCommand(kEdEditLayout));
  // Two references are selected, but the list holds one entry, so the layouts are compared and not
  // the references.
  EXPECT_EQ(document.edited, std::vector<Layout*>{subLayout});

  // Bound to different layouts: too many.
  second->setLayoutName(String("ALT"), layout_);
  ASSERT_NE(second->resolveLayout(layout_), subLayout);
  EXPECT_FALSE(editor->commandEnabled(kEdEditLayout));
  editor->runCommand(kEdEditLayout);
  EXPECT_EQ(reportTexts(kMsgTooManyInstancesSelected).size(), 1u);
  // Still the one from before: the ambiguous selection opened nothing.
  EXPECT_EQ(document.edited.size(), 1u);
}

// The two commands want opposite selections: the wizard is on after a click on a unit and off
// after a box, and Copy Routing Here the other way round.
TEST_F(EditorCommandTest, TheRoutingCommandsFollowTheLastPickAndPasteAtTheRightPressCell) {
  routedPair();
  FakeWindow window;
  auto editor = openEditor(window);
  editor->activated(true);
  showCells(*editor, Box(1, 1, 30, 25));
  EXPECT_FALSE(editor->commandEnabled(kEdRoutingWizard));
  EXPECT_FALSE(editor->commandEnabled(kEdCopyRoutingHere));

  // A unit picked: the wizard starts from its outputs, closing any wizard first.
  press(*editor, 3, 3);
  release(*editor, 3, 3);
  EXPECT_TRUE(editor->commandEnabled(kEdRoutingWizard));
  EXPECT_FALSE(editor->commandEnabled(kEdCopyRoutingHere));
  EXPECT_TRUE(editor->runCommand(kEdRoutingWizard));
  EXPECT_EQ(document.wizardCloses, 1);
  EXPECT_GE(window.routingSources, 1);

  // A box over both units selects the routing; the paste goes to the cell of the right press,
  // wherever the mouse is when the item is chosen.
  press(*editor, 2, 2);
  // The box from (2, 2) to (10, 7) takes in both units, at (3, 3) and (9, 6), and with them the
  // connection between.
  moveTo(*editor, 5, 5);
  moveTo(*editor, 10, 7);
  release(*editor, 10, 7);
  EXPECT_FALSE(editor->commandEnabled(kEdRoutingWizard));
  ASSERT_TRUE(editor->commandEnabled(kEdCopyRoutingHere));
  auto [rx, ry] = at(*editor, 19, 19);
  ASSERT_TRUE(editor->rightDown(rx, ry));
  moveTo(*editor, 25, 12);
  // The journal already holds earlier commands, so only the text added after this length is
  // searched.
  const std::size_t before = journalText().size();
  EXPECT_TRUE(editor->runCommand(kEdCopyRoutingHere));
  const std::string pasted = journalText().substr(before);
  EXPECT_FALSE(sawReport(kMsgCouldNotCopySelected)) << pasted;
  EXPECT_NE(pasted.find("route("), std::string::npos) << pasted;
  // The right press at (19, 19) is 16 cells right of and above a_ at (3, 3), so the end at b_
  // moves from (9, 6) to (25, 22). Pasting at the later mouse cell (25, 12) would give (31, 15)
  // instead.
  EXPECT_NE(pasted.find("x25y22"), std::string::npos) << pasted;
}

TEST_F(EditorCommandTest, TheWindowsCommandsGreyWithoutTheirDialogAndPrintAsksForTheArea) {
  FakeWindow window;
  auto editor = openEditor(window);
  window.missingCommand = kEdFind;
  for (int command : {kEdPlaceOptions, kEdRouteOptions, kEdViewOptions, kEdSetColors, kEdFind,
                      kEdPrint})
    EXPECT_EQ(editor->runCommand(command), command != kEdFind) << command;
  // Find is absent: the controller asks hasWindowCommand() first and does not pass on a command
  // whose dialog is missing.
  EXPECT_EQ(window.windowCommands, (std::vector<int>{kEdPlaceOptions, kEdRouteOptions,
                                                     kEdViewOptions, kEdSetColors, kEdPrint}));
  EXPECT_FALSE(editor->runCommand(12345)) << "not an editor command";

  // Print Options opens on the design; OK takes the chosen area, Cancel prints nothing.
  window.chosenArea = kPrintChip;
  EXPECT_TRUE(editor->preparePrinting(String("None (Print Preview)")));
  EXPECT_EQ(editor->printArea(), kPrintChip);
  window.chosenArea = -1;
  EXPECT_FALSE(editor->preparePrinting(String("lp0")));
  // The chip chosen in the previous run is not remembered. Each run starts again from the design,
  // as the recorded dialog inputs below confirm.
  EXPECT_EQ(editor->printArea(), kPrintDesign);
  EXPECT_EQ(window.printAreasShown, (std::vector<int>{kPrintDesign, kPrintDesign}));
  EXPECT_EQ(window.printers, (std::vector<std::string>{"None (Print Preview)", "lp0"}));
}

// Starts from an empty settings file, so the values read back come from the toggles themselves.
TEST_F(EditorCommandTest, ContentsPaletteTogglesThePaletteAndTheSettingThatBringsItUp) {
  test::ScopedSettings settings(test::scratchDirectory("edcmds") + "/tarnwell.ini", "");
  FakeWindow window;
  auto editor = openEditor(window);
  EXPECT_TRUE(editor->runCommand(kEdContentsPalette));
  EXPECT_TRUE(document.paletteVisible);
  EXPECT_EQ(document.paletteShown, 1);
  EXPECT_TRUE(contentsPaletteWanted());
  EXPECT_TRUE(editor->runCommand(kEdContentsPalette));
  EXPECT_FALSE(document.paletteVisible);
  EXPECT_FALSE(contentsPaletteWanted());
  // Hiding goes through showPalette() alone, so the count of requests to bring the palette up
  // stays at 1.
  EXPECT_EQ(document.paletteShown, 1);
  // Refresh repaints the whole view.
  const int invalidated = window.invalidated;
  EXPECT_TRUE(editor->runCommand(kEdRefresh));
  EXPECT_EQ(window.invalidated, invalidated + 1);
}

}  // namespace
}  // namespace tw::ui
