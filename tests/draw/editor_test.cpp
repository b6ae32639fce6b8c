// The layout editor's selection and mouse logic through a DrawManager with a recording view:
// cycling through stacked instances, redraws in every editor of a layout, cross-probing,
// the status line, the RESERVE box and Copy Routing Here.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../router/routertest.h"
#include "design/contype.h"
#include "device/die.h"
#include "recview.h"
#include "win11/draw/dpoint.h"
#include "win11/draw/drawmgr.h"

namespace tw {
namespace {

using test::RecordingView;
using test::RoutedLayoutTest;

class EditorTest : public RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    editorServices().probeSchematic = [this](int code, Thing* item) {
      probes.emplace_back(code, item);
    };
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
    addBlock("SUB");
    top_->getOrCreateInstance(String("SUB"), String("I1"));
    top_->getOrCreateInstance(String("SUB"), String("I2"));
    layout_->syncInstances();
    layout_->linkSubLayouts();
    TypedListIterator<InstanceRef> refs = layout_->instanceIterator();
    InstanceRef* first = refs.first();
    InstanceRef* second = refs.next();
    EXPECT_TRUE(layout_->placeInstance(first, at, false));
    EXPECT_TRUE(layout_->placeInstance(second, at, false));
    return {first, second};
  }

  std::vector<std::pair<int, Thing*>> probes;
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
    EXPECT_EQ(probes.back(), std::make_pair(4, static_cast<Thing*>(k.selected)));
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
  EXPECT_EQ(probes.back(), std::make_pair(2, static_cast<Thing*>(sink)));
  // A selected connection toggled goes, probing code 0, and is drawn again elsewhere.
  dm->toggleSink(sink);
  EXPECT_FALSE(sink->isSelected());
  EXPECT_EQ(probes.back(), std::make_pair(0, static_cast<Thing*>(nullptr)));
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

TEST_F(EditorTest, DraggingASelectedUnitAsksManualPlaceForTheOffset) {
  placedUnit(top_, layout_, 2, 2);
  std::vector<Point> offsets;
  editorServices().manualPlace = [&offsets](Layout*, int dx, int dy) {
    offsets.emplace_back(dx, dy);
    return false;
  };
  RecordingView view;
  auto dm = editor(layout_, view);
  dm->pickAtPoint(false, false, window(middleOf(2, 2)));
  dm->trackMouse(false, false, window(middleOf(2, 2)));
  EXPECT_EQ(dm->dragBox(), Box(2, 2, 2, 2));
  dm->trackMouse(false, false, window(middleOf(5, 3)));
  EXPECT_EQ(dm->dragBox(), Box(5, 3, 5, 3));
  dm->finishDrag(false, false, window(middleOf(5, 3)));
  EXPECT_EQ(offsets, std::vector<Point>{Point(3, 1)});
  EXPECT_EQ(view.invalidated, 1);   // refused: the whole view again
  EXPECT_EQ(dm->dragMode(), kDragNone);
  // Back onto the starting cell: nothing moves.
  dm->pickAtPoint(false, false, window(middleOf(2, 2)));
  dm->trackMouse(false, false, window(middleOf(2, 2)));
  dm->trackMouse(false, false, window(middleOf(4, 4)));
  dm->finishDrag(false, false, window(middleOf(2, 2)));
  EXPECT_EQ(offsets.size(), 1u);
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
  EXPECT_NE(routingClipboard(), nullptr);
}

// The reserve box on a 128-cell die: the part left of the die becomes LEFT side
// constraints, the rest one box.
class ReserveBoxTest : public test::EngineTest {};

TEST_F(ReserveBoxTest, ABoxOffTheLeftEdgeBecomesSideAndBoxConstraints) {
  ASSERT_EQ(Die::cellsPerSide(), 128);
  std::vector<std::pair<int, int>> sides;
  std::vector<Box> boxes;
  editorServices().addSideConstraint = [&sides](Layout*, int type, Side side, int index) {
    EXPECT_EQ(type, ConstraintType::RESERVE);
    sides.emplace_back(side.value(), index);
    return true;
  };
  editorServices().addBoxConstraint = [&boxes](Layout*, int, const Box& box) {
    boxes.push_back(box);
    return true;
  };
  RecordingView view;
  DrawManager dm(nullptr, &view);
  dm.setReserveBoxArmed(true);
  EXPECT_TRUE(dm.addReserveConstraintFromBox(Box(-3, 5, 2, 9)));
  std::vector<std::pair<int, int>> left;
  for (int i = 5; i <= 9; ++i) left.emplace_back(Side::LEFT, i);
  EXPECT_EQ(sides, left);
  EXPECT_EQ(boxes, std::vector<Box>{Box(0, 5, 2, 9)});
  EXPECT_FALSE(dm.reserveBoxArmed());
  EXPECT_EQ(view.invalidated, 1);
  // Wholly left of the die: side constraints only.
  sides.clear();
  boxes.clear();
  dm.addReserveConstraintFromBox(Box(-4, 0, -2, 1));
  EXPECT_EQ(sides.size(), 2u);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tw
