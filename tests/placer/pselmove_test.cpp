// The selection passes through the editor's entries: whether the selection fits at a cell and
// whether it can move by an offset, on the 48 x 48 authored die (every perimeter site its own
// IOB and pad) with a package bonding the BOTTOM sites.

#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "placer/pcalls.h"
#include "wiretest.h"

namespace tw {
namespace {

class SelectionPassTest : public test::WiringTest {
protected:
  void SetUp() override {
    WiringTest::SetUp();
    lines = dieLines();
    useDie();
    std::vector<std::string> pins;
    for (int i = 0; i < 24; ++i) pins.push_back("S" + std::to_string(i));
    usePackage(pins);
    makeBlock();
    layout = top->defaultLayout();
  }

  SFu* placedUnit(int x, int y) {
    SFu* unit = unitOf(top);
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }
  // An IOB fed by its own pad, both placed on the BOTTOM site at the position.
  void placedIobWithPad(int position) {
    auto [i, p] = test::addPadFedIob(*top);
    iob = i;
    pad = p;
    ASSERT_TRUE(layout->placeObject(iob, IobCoord(Side::BOTTOM, position), false));
    ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::BOTTOM, position), false));
  }

  SIob* iob = nullptr;
  SPad* pad = nullptr;
};

TEST_F(SelectionPassTest, NothingSelectedFitsNowhereAndMovesNothing) {
  placedUnit(3, 3);
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(5, 5)));
  EXPECT_FALSE(placeSelectionManually(layout, Point(1, 0)));
}

TEST_F(SelectionPassTest, CellsFitOnFreeCellsAndMoveLiftedTogether) {
  SFu* a = placedUnit(3, 3);
  SFu* b = placedUnit(4, 3);
  placedUnit(6, 3);
  SFu* loose = unitOf(top);
  layout->select(loose);
  EXPECT_TRUE(placeSelectionAtCell(layout, Point(10, 10)));
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(6, 3)));   // taken
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(48, 0)));  // off the die
  layout->deselect(loose);

  layout->select(a);
  layout->select(b);
  struct Case {
    Point offset;
    bool moves;
  } cases[] = {
      {{1, 0}, true},    // a lands where b stood: both are lifted first
      {{-1, 0}, true},
      {{2, 0}, false},   // b lands on the unselected unit at (6, 3)
      {{0, -4}, false},  // off the die
  };
  for (const Case& c : cases)
    EXPECT_EQ(placeSelectionManually(layout, c.offset), c.moves) << c.offset.x << "," << c.offset.y;
  // An unplaced selected unit cannot be moved.
  layout->select(loose);
  EXPECT_FALSE(placeSelectionManually(layout, Point(1, 0)));
}

TEST_F(SelectionPassTest, AnIobMovesOnlyWithItsPlacedPad) {
  placedIobWithPad(10);
  layout->select(iob);
  EXPECT_FALSE(placeSelectionManually(layout, Point(1, 0)));   // its pad is not selected
  layout->deselect(iob);
  layout->select(pad);
  EXPECT_FALSE(placeSelectionManually(layout, Point(1, 0)));   // its IOB is not selected
  layout->select(iob);
  struct Case {
    Point offset;
    bool moves;
  } cases[] = {
      {{1, 0}, true},     // one IO item, moved as one
      {{-3, 0}, true},
      {{20, 0}, false},   // BOTTOM 30 has no package pin
  };
  for (const Case& c : cases)
    EXPECT_EQ(placeSelectionManually(layout, c.offset), c.moves) << c.offset.x;
}

TEST_F(SelectionPassTest, APlacedIoItemFitsOnlyWhereItStands) {
  placedIobWithPad(10);
  layout->select(iob);
  // The BOTTOM ring point of position 10 is (10, -1).
  EXPECT_TRUE(placeSelectionAtCell(layout, Point(10, -1)));
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(11, -1)));
  layout->select(pad);
  EXPECT_TRUE(placeSelectionAtCell(layout, Point(10, -1)));
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(5, 5)));    // no slot in the core
}

TEST_F(SelectionPassTest, AnUnplacedIobNeedsAFreeSlotThatTakesIt) {
  placedIobWithPad(10);
  SIob* loose = top->createAutoNamedIob();
  layout->select(loose);
  EXPECT_TRUE(placeSelectionAtCell(layout, Point(12, -1)));
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(10, -1)));   // held by the placed IOB
  EXPECT_FALSE(placeSelectionAtCell(layout, Point(-1, -1)));   // a corner has no slot
}

// The prepared run answers every try as a fresh entry would: an unplaced IOB with its unplaced
// pad (whose test takes the item's permission away for itself) and a unit, along the bottom
// ring and into the core.
TEST_F(SelectionPassTest, APreparedRunAnswersEachTryAsTheEntry) {
  placedIobWithPad(10);
  ASSERT_TRUE(layout->unplaceObject(iob, false));
  ASSERT_TRUE(layout->unplaceObject(pad, false));
  placedUnit(4, 0);
  layout->select(iob);
  layout->select(pad);
  SelectionFitRun prepared(layout);
  int fits = 0;
  for (int x = -2; x <= 26; ++x) {
    for (int y : {-1, 0}) {
      const bool fresh = placeSelectionAtCell(layout, Point(x, y));
      EXPECT_EQ(prepared.fitsAt(Point(x, y)), fresh) << x << "," << y;
      fits += fresh ? 1 : 0;
    }
  }
  EXPECT_GT(fits, 0);
}

}  // namespace
}  // namespace tw
