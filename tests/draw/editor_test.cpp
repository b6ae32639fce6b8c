// The layout editor's selection and mouse logic through a DrawManager with a recording view:
// cycling through stacked instances, redraws in every editor of a layout, cross-probing,
// the status line, the RESERVE box and Copy Routing Here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../router/routertest.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "device/die.h"
#include "device/dpoint.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "recview.h"
#include "session/edhooks.h"

namespace tw {
namespace {

using test::RecordingProbe;
using test::RecordingView;
using test::RoutedLayoutTest;

class EditorTest : public RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    session_.setProbe(&probe);
  }
  void TearDown() override {
    session_.setProbe(nullptr);
    RoutedLayoutTest::TearDown();
  }

  // A manager whose window point w is the drawing point w + (1, 1).
  std::unique_ptr<DrawManager> editor(Layout* layout, RecordingView& view) {
    auto dm = std::make_unique<DrawManager>(layout, &view);
    dm->setOrigin(Point(0, 0));
    return dm;
  }
  // The window point over a drawing point.
  static Point window(const Point& drawing) { return drawing - Point(1, 1); }
  static Point middleOf(int x, int y) { return cellToDrawing(Point(x, y)) + Point(48, 48); }
  // Press and release without moving.
  static void click(DrawManager& dm, const Point& drawing, bool control = false) {
    dm.pickAtPoint(control, false, window(drawing));
    dm.finishDrag(control, false, window(drawing));
  }

  // Two references to an empty block placed on the same cell.
  std::pair<InstanceRef*, InstanceRef*> stackedInstances(const Point& at) {
    auto [first, second] = twoEmptyInstances(top_, layout_);
    EXPECT_TRUE(layout_->placeInstance(first, at, false));
    EXPECT_TRUE(layout_->placeInstance(second, at, false));
    return {first, second};
  }

  RecordingProbe probe;
};

TEST_F(EditorTest, StackedInstancesCycleFirstSecondFirst) {
  auto [first, second] = stackedInstances(Point(5, 5));
  RecordingView view;
  auto dm = editor(layout_, view);
  const Point p = middleOf(5, 5);
  const struct { InstanceRef* selected; InstanceRef* other; } clicks[] = {
      {first, second}, {second, first}, {first, second}};
  for (const auto& k : clicks) {
    click(*dm, p);
    EXPECT_TRUE(k.selected->isSelected());
    EXPECT_FALSE(k.other->isSelected());
    EXPECT_EQ(dm->picked(), k.selected);
    EXPECT_EQ(dm->dragMode(), kDragInstance);
    EXPECT_EQ(probe.names.back(), k.selected->instanceName().str());
  }
}

// The layout's own unit under a reference takes the click until it is selected.
TEST_F(EditorTest, ASiteUnderAnInstanceTakesTheFirstClick) {
  auto [first, second] = stackedInstances(Point(5, 5));
  layout_->unplaceInstance(second, false);
  SFu* own = placedUnit(top_, layout_, 5, 5);
  RecordingView view;
  auto dm = editor(layout_, view);
  click(*dm, middleOf(5, 5));
  EXPECT_TRUE(layout_->isSelected(own));
  EXPECT_FALSE(first->isSelected());
  EXPECT_EQ(dm->dragMode(), kDragObject);
  click(*dm, middleOf(5, 5));
  EXPECT_TRUE(first->isSelected());
  EXPECT_FALSE(layout_->isSelected(own));
}

TEST_F(EditorTest, SelectionRedrawsInEveryEditorOfTheLayout) {
  SFu* unit = placedUnit(top_, layout_, 3, 3);
  Net* net = netFrom(top_, "N", unit);
  net->addSinkPin(placedUnit(top_, layout_, 6, 6), SFu::X2);
  RoutedLayoutTest::collect(layout_);
  LayoutBlock* other = addBlock("OTHER");
  RecordingView here, there, closed, elsewhere;
  auto dm = editor(layout_, here);
  auto second = editor(layout_, there);
  auto third = editor(layout_, closed);
  auto fourth = editor(other->defaultLayout(), elsewhere);
  closed.canOpen = false;
  dm->selectPrimitive(unit);
  EXPECT_EQ(there.opened, 1);
  EXPECT_EQ(there.released, 1);
  EXPECT_EQ(closed.released, 0);
  EXPECT_EQ(elsewhere.opened, 0);
  EXPECT_EQ(dm->anchor(), Point(3, 3));
  LayoutSinkIterator sinks(layout_);
  RouteSink* sink = sinks.first();
  dm->selectSink(sink);
  EXPECT_EQ(dm->dragMode(), kDragConnection);
  EXPECT_EQ(probe.names.back(), "N");
  // A selected connection toggled goes, probing code 0, and is drawn again elsewhere.
  dm->toggleSink(sink);
  EXPECT_FALSE(sink->isSelected());
  EXPECT_EQ(probe.names.back(), "");
  EXPECT_EQ(there.opened, 3);
  EXPECT_EQ(dm->dragMode(), kDragNone);
  dm->deselectEverything();
  EXPECT_FALSE(layout_->isSelected(unit));
  EXPECT_EQ(layout_->countSelected(1), 0);
}

TEST_F(EditorTest, BoxSelectTakesTheUnitsInsideAndStaysABoxSelect) {
  SFu* inside = placedUnit(top_, layout_, 2, 2);
  SFu* outside = placedUnit(top_, layout_, 8, 2);
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->pickAtPoint(false, false, window(middleOf(1, 1)));
  EXPECT_EQ(dm->dragMode(), kDragBoxSelect);
  dm->trackMouse(false, false, window(middleOf(1, 1)));
  dm->trackMouse(false, false, window(middleOf(4, 3)));
  EXPECT_EQ(dm->dragBox(), Box(1, 1, 4, 3));
  dm->finishDrag(false, false, window(middleOf(4, 3)));
  EXPECT_TRUE(layout_->isSelected(inside));
  EXPECT_FALSE(layout_->isSelected(outside));
  EXPECT_EQ(dm->dragMode(), kDragBoxSelect);
  EXPECT_EQ(dm->mouseState(), kMouseReleased);
  // Press and release on empty space without moving: the selection goes, nothing is boxed.
  click(*dm, middleOf(20, 20));
  EXPECT_FALSE(layout_->isSelected(inside));
}

TEST_F(EditorTest, DraggingASelectedUnitMovesItByHand) {
  SFu* unit = placedUnit(top_, layout_, 2, 2);
  layout_->recountUnplaced();
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->pickAtPoint(false, false, window(middleOf(2, 2)));
  dm->trackMouse(false, false, window(middleOf(2, 2)));
  EXPECT_EQ(dm->dragBox(), Box(2, 2, 2, 2));
  dm->trackMouse(false, false, window(middleOf(5, 3)));
  EXPECT_EQ(dm->dragBox(), Box(5, 3, 5, 3));
  dm->finishDrag(false, false, window(middleOf(5, 3)));
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(5, 3));
  EXPECT_EQ(dm->dragMode(), kDragNone);
  // Dragged away and back onto its cell: nothing moves.
  layout_->select(unit);
  dm->pickAtPoint(false, false, window(middleOf(5, 3)));
  dm->trackMouse(false, false, window(middleOf(5, 3)));
  dm->trackMouse(false, false, window(middleOf(8, 8)));
  dm->finishDrag(false, false, window(middleOf(5, 3)));
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(5, 3));
  EXPECT_EQ(dm->dragMode(), kDragObject);
}

TEST_F(EditorTest, StatusLineCountsUnplacedItems) {
  LayoutBlock* sub = addBlock("SUB");
  unitOf(sub);
  sub->defaultLayout()->recountUnplaced();
  top_->getOrCreateInstance(String("SUB"), String("I1"));
  layout_->syncInstances();
  layout_->linkSubLayouts();
  for (int i = 0; i < 4; ++i) unitOf(top_);
  SFu* placed = placedUnit(top_, layout_, 6, 6);
  InstanceRef* ref = layout_->instanceIterator().first();
  ASSERT_TRUE(layout_->placeInstance(ref, Point(10, 10), false));
  // Four at this level (the units made after the layout counted are added by hand), one
  // inside the instance.
  layout_->adjustUnplaced(4 - layout_->unplacedCount());
  ASSERT_EQ(layout_->unplacedCount(), 4);
  layout_->adjustUnplacedInside(1 - layout_->unplacedInsideCount());
  ASSERT_EQ(layout_->unplacedInsideCount(), 1);
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->trackMouse(false, false, window(middleOf(3, 4)));
  ASSERT_EQ(view.statuses.size(), 1u);
  EXPECT_EQ(view.statuses[0], "5 items unplaced: (3,4) ");
  EXPECT_EQ(dm->statusText(middleOf(6, 6)),
            "5 items unplaced: (6,6) " + placed->describe().str() + "  ");
  EXPECT_EQ(dm->statusText(middleOf(10, 10)),
            "5 items unplaced: (10,10)  " + ref->describe().str());
}

TEST_F(EditorTest, StatusLineOfAPlacedLayoutShowsItsUnroutedCount) {
  RecordingView view;
  auto dm = editor(layout_, view);
  layout_->recountUnplaced();
  EXPECT_EQ(dm->statusText(middleOf(3, 4)), "(3,4) ");
  layout_->setUnroutedCount(1);
  EXPECT_EQ(dm->statusText(middleOf(3, 4)), "1 unroute: (3,4) ");
  layout_->setUnroutedCount(7);
  EXPECT_EQ(dm->statusText(middleOf(3, 4)), "7 unroutes: (3,4) ");
}

TEST_F(EditorTest, CopyRoutingWithNothingSelectedStartsFromTheFarCorner) {
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->copySelectionToClipboard();
  const int w = Die::cellsPerSide();
  EXPECT_EQ(dm->anchor(), Point(w, w));
  EXPECT_NE(session_.clipboard(), nullptr);
}

// The Routing Wizard's sources: at a sink pin its connection's source; at a site its outputs
// and, for a function unit, its cell's multiplexers; the picked item's the same way.
TEST_F(EditorTest, SourcesAtAPointAndOfThePickedItem) {
  SFu* a = placedUnit(top_, layout_, 2, 2);
  SFu* b = placedUnit(top_, layout_, 6, 6);
  netFrom(top_, "N", a)->addSinkPin(b, SFu::X2);
  RoutedLayoutTest::collect(layout_);
  RecordingView view;
  auto dm = editor(layout_, view);
  PhObject* siteA = nullptr;
  ASSERT_TRUE(layout_->findPlacement(a, siteA));
  PtrList outputs;
  dm->collectSourcesAt(window(cellToDrawing(Point(6, 6)) + fuInputPin[SFu::X2]), outputs);
  ASSERT_EQ(outputs.count(), 1);
  EXPECT_EQ(outputs.firstItem(), siteA->outputAt(0));
  outputs.clear();
  dm->collectSourcesAt(window(middleOf(6, 6)), outputs);
  ASSERT_GE(outputs.count(), 1);
  EXPECT_EQ(static_cast<PhOutput*>(outputs.firstItem())->owner()->constCoord()->point(), Point(6, 6));
  outputs.clear();
  // An empty cell's function unit is made for the question.
  dm->collectSourcesAt(window(middleOf(9, 9)), outputs);
  EXPECT_GE(outputs.count(), 1);
  outputs.clear();
  dm->selectPrimitive(a);
  dm->collectPickedSources(outputs);
  ASSERT_GE(outputs.count(), 1);
  EXPECT_EQ(outputs.firstItem(), siteA->outputAt(0));
  outputs.clear();
}

// A drop from the contents palette places through the session's journaled single-object
// edits.
TEST_F(EditorTest, DropsPlaceThroughTheJournaledEdits) {
  SFu* unit = unitOf(top_);
  layout_->recountUnplaced();
  RecordingView view;
  auto dm = editor(layout_, view);
  session_.beginCommand(String("Drop"));
  dm->dropPrimitive(unit, window(middleOf(4, 7)));
  PhObject* site = nullptr;
  ASSERT_TRUE(layout_->findPlacement(unit, site));
  EXPECT_EQ(site->constCoord()->point(), Point(4, 7));
  EXPECT_EQ(session_.undoRecordCount(), 1);   // the session's edit, recorded for undo
}

// The selected routing pasted elsewhere: every connection made is journaled as a routed
// connection, so that the journal replays the paste.
TEST_F(EditorTest, CopyRoutingHereJournalsEachConnectionItMakes) {
  SFu* a = placedUnit(top_, layout_, 3, 3);
  netFrom(top_, "N", a)->addSinkPin(placedUnit(top_, layout_, 9, 6), SFu::X1);
  ASSERT_TRUE(session_.route(layout_));
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->selectRoutingInBox(Box(0, 0, 47, 47));
  ASSERT_TRUE(layout_->isHighlighted());
  dm->copySelectionToClipboard();
  // Whole 4 x 4 and 16 x 16 blocks up and right of the routing's lowest cells.
  const Point here = dm->anchor() + Point(16, 16);
  const std::size_t before = journalText().size();
  dm->copyRoutingHere(here);
  const std::string pasted = journalText().substr(before);
  EXPECT_FALSE(sawReport(kMsgCouldNotCopySelected)) << pasted;
  const std::size_t lines = static_cast<std::size_t>(std::count(pasted.begin(), pasted.end(), '\n'));
  EXPECT_GT(lines, 0u);
  std::size_t routes = 0;
  for (std::size_t at = pasted.find("route("); at != std::string::npos; at = pasted.find("route(", at + 1))
    ++routes;
  EXPECT_EQ(routes, lines) << pasted;
  EXPECT_EQ(view.layoutDrawings, 1);
  // Pasting the same again meets the connections made: refused and reported.
  dm->copyRoutingHere(here);
  EXPECT_TRUE(sawReport(kMsgCouldNotCopySelected));
}

// The reserve box on a 128-cell die: the part left of the die becomes LEFT side
// constraints, the rest one box.
class ReserveBoxTest : public test::LayoutTest {};

TEST_F(ReserveBoxTest, ABoxOffTheLeftEdgeBecomesSideAndBoxConstraints) {
  ASSERT_EQ(Die::cellsPerSide(), 128);
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  RecordingView view;
  DrawManager dm(layout, &view);
  auto reserves = [&](std::vector<std::pair<int, int>>& sides, std::vector<Box>& boxes) {
    sides.clear();
    boxes.clear();
    const ConstraintManager& manager = top->constraints();
    for (Constraint* c = manager.first(layout); c != nullptr; c = manager.next(c, layout)) {
      if (c->kind().value() != ConstraintType::RESERVE) continue;
      if (c->side() != nullptr) sides.emplace_back(c->side()->value(), *c->index());
      if (c->box() != nullptr) boxes.push_back(*c->box());
    }
  };
  dm.setReserveBoxArmed(true);
  EXPECT_TRUE(dm.addReserveConstraintFromBox(Box(-3, 5, 2, 9)));
  std::vector<std::pair<int, int>> sides, left;
  std::vector<Box> boxes;
  reserves(sides, boxes);
  for (int i = 5; i <= 9; ++i) left.emplace_back(Side::LEFT, i);
  std::sort(sides.begin(), sides.end());   // the manager lists the newest first
  EXPECT_EQ(sides, left);
  EXPECT_EQ(boxes, std::vector<Box>{Box(0, 5, 2, 9)});
  EXPECT_FALSE(dm.reserveBoxArmed());
  EXPECT_EQ(view.invalidated, 1);
  // Wholly left of the die: side constraints only.
  DrawManager second(addBlock("OTHER")->defaultLayout(), &view);
  second.addReserveConstraintFromBox(Box(-4, 0, -2, 1));
  Layout* other = second.layout();
  int count = 0;
  const ConstraintManager& manager = other->block()->constraints();
  for (Constraint* c = manager.first(other); c != nullptr; c = manager.next(c, other)) {
    EXPECT_NE(c->side(), nullptr);
    ++count;
  }
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace tw
