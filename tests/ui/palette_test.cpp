// The contents palette's list: its entries of a layout, the list selection following the
// layout's selection (one lookup, agreeing with the walk over every entry), what the list's
// selection asks of the layout, and the drag of an entry.

#include <random>

#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "layouttest.h"
#include "win11/core/palette.h"

namespace tw {
namespace {

class PaletteTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    top = addBlock("TOP");
    layout = top->defaultLayout();
    auto [a, b] = twoEmptyInstances(top, layout);
    first = a;
    second = b;
    for (int i = 0; i < 3; ++i) units.push_back(unitOf(top));
    iob = top->createAutoNamedIob();
    pad = top->createAutoNamedPad();
  }

  LayoutBlock* top = nullptr;
  Layout* layout = nullptr;
  InstanceRef* first = nullptr;
  InstanceRef* second = nullptr;
  std::vector<SFu*> units;
  SIob* iob = nullptr;
  SPad* pad = nullptr;
  ui::PaletteModel model;
};

TEST_F(PaletteTest, RefillListsTheLayoutInOrderAndTakesItsSelection) {
  layout->select(units[1]);
  layout->selectInstance(second);
  model.refill(layout);
  const std::vector<const Thing*> objects = {first, second, units[0], units[1], units[2], iob, pad};
  ASSERT_EQ(model.count(), static_cast<int>(objects.size()));
  for (int i = 0; i < model.count(); ++i) {
    EXPECT_EQ(model.item(i).object(), objects[i]) << i;
    EXPECT_EQ(model.indexOf(objects[i]), i);
    EXPECT_EQ(model.item(i).seenIn(), layout);
    EXPECT_EQ(model.isSelected(i), i == 1 || i == 3) << i;
  }
  EXPECT_EQ(model.item(0).kind(), ItemRef::kInstance);
  EXPECT_EQ(model.item(5).kind(), ItemRef::kIob);
  EXPECT_EQ(model.text(2), String(units[0]->name()));
  EXPECT_EQ(model.title(), "TOP Contents");
  EXPECT_EQ(model.indexOf(top), -1);

  // A refill starts again: no entry stays from before.
  LayoutBlock* other = addBlock("EMPTY");
  model.refill(other->defaultLayout());
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(model.indexOf(first), -1);
  EXPECT_EQ(model.title(), "EMPTY Contents");
}

// Random selection changes, each told to two lists: one by the lookup, one by the walk over
// every entry. Both change the same entries and end with the layout's selection.
TEST_F(PaletteTest, SyncByLookupAgreesWithTheWalk) {
  model.refill(layout);
  ui::PaletteModel scanned;
  scanned.refill(layout);
  std::vector<Thing*> objects = {first, second, units[0], units[1], units[2], iob, pad};
  std::mt19937 random(7);
  for (int step = 0; step < 200; ++step) {
    Thing* object = objects[random() % objects.size()];
    const bool on = random() % 2 == 0;
    if (auto* ref = dynamic_cast<InstanceRef*>(object))
      on ? layout->selectInstance(ref) : layout->deselectInstance(ref);
    else
      on ? layout->select(static_cast<SObject*>(object)) : layout->deselect(static_cast<SObject*>(object));
    const int changed = model.syncSelection(3, object);
    const std::vector<int> walked = scanned.syncSelectionByScan(object);
    EXPECT_EQ(changed < 0 ? std::vector<int>{} : std::vector<int>{changed}, walked);
  }
  for (int i = 0; i < model.count(); ++i) {
    EXPECT_EQ(model.isSelected(i), model.item(i).isSelected()) << i;
    EXPECT_EQ(scanned.isSelected(i), model.isSelected(i)) << i;
  }
  // An object the list does not hold changes nothing.
  EXPECT_EQ(model.syncSelection(3, top), -1);
}

// A change that names no object (a deselection as the editor reports it) marks the list
// stale; the resync brings every entry to its object's state.
TEST_F(PaletteTest, ChangeWithoutObjectResyncsTheWholeList) {
  layout->select(units[0]);
  layout->selectInstance(first);
  model.refill(layout);
  layout->deselect(units[0]);
  layout->deselectInstance(first);
  layout->select(pad);
  EXPECT_EQ(model.syncSelection(0, nullptr), -1);
  EXPECT_TRUE(model.isStale());
  EXPECT_EQ(model.resync(), (std::vector<int>{0, 2, 6}));
  EXPECT_FALSE(model.isStale());
  EXPECT_EQ(model.selectedCount(), 1);
  EXPECT_TRUE(model.resync().empty());
}

// What the list's selection asks of the layout: selected in the list but not in the layout
// to select, the reverse to deselect.
TEST_F(PaletteTest, ListSelectionAsksForTheDifference) {
  layout->select(units[0]);
  layout->select(units[1]);
  model.refill(layout);
  model.setSelected(3, false);   // units[1]
  model.setSelected(0, true);    // first
  model.setSelected(6, true);    // pad
  const ui::SelectionChanges changes = model.selectionChanges();
  EXPECT_EQ(changes.select, (std::vector<int>{0, 6}));
  EXPECT_EQ(changes.deselect, (std::vector<int>{3}));
}

// Only an entry that is not placed starts a drag; the first move away from the press point
// starts it running, a move with the button up ends it. The drag keeps its own copy of the
// item, so a refill of the list under it leaves it whole.
TEST_F(PaletteTest, DragStartsOnlyOnUnplacedEntries) {
  ASSERT_TRUE(layout->placeObject(units[0], PfuCoord(Point(3, 4)), false));
  model.refill(layout);
  ui::PaletteDrag drag;
  EXPECT_FALSE(drag.press(&model.item(model.indexOf(units[0])), Point(5, 5)));
  EXPECT_EQ(drag.state(), ui::PaletteDrag::kIdle);
  EXPECT_FALSE(drag.press(nullptr, Point(5, 5)));
  EXPECT_EQ(drag.item(), nullptr);

  ASSERT_TRUE(drag.press(&model.item(model.indexOf(units[1])), Point(5, 5)));
  EXPECT_EQ(drag.state(), ui::PaletteDrag::kPressed);
  EXPECT_FALSE(drag.move(Point(5, 5), true));
  EXPECT_EQ(drag.state(), ui::PaletteDrag::kPressed);
  EXPECT_TRUE(drag.move(Point(5, 6), true));
  EXPECT_EQ(drag.state(), ui::PaletteDrag::kDragging);
  model.refill(layout);
  ASSERT_NE(drag.item(), nullptr);
  EXPECT_EQ(drag.item()->functionUnit(), units[1]);
  EXPECT_TRUE(drag.move(Point(5, 5), true));   // back at the press point: still dragging
  EXPECT_FALSE(drag.move(Point(9, 9), false));
  EXPECT_EQ(drag.state(), ui::PaletteDrag::kIdle);
  EXPECT_EQ(drag.item(), nullptr);

  ASSERT_TRUE(drag.press(&model.item(0), Point(1, 1)));   // an unplaced instance
  drag.end();
  EXPECT_FALSE(drag.isActive());
}

}  // namespace
}  // namespace tw
