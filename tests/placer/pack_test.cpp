// The placement grid: the fit test with alignment and the clock and clear column segments,
// packing in the scan orders, the used size of a packing and the cost of a block size.

#include "placertest.h"

#include <string>
#include <vector>

#include "design/contype.h"

namespace tw {
namespace {

using test::fakeNet;

// These tests put small items into a model of a few cells and ask it for fits, sizes, scan orders
// and packings. makeModel comes first in each test, since addCell and the grid calls work on the
// model it sets up. Most checks read the grid cells and the items' own positions side by side,
// because the two have to agree after every change. Calls that end the program show up here as a
// ProgramEnded exception.
class GridTest : public test::ModelTest {};

TEST_F(GridTest, UsedSizeGrowsByAspectAndRoundsToClockSegments) {
  makeModel(10, 10);
  model->requiredCells = 6;
  struct Case {
    int aspect;
    bool clockRule;
    Point size;
  } cases[] = {{AspectType::TALL, false, Point(1, 6)},
               {AspectType::WIDE, false, Point(6, 1)},
               {AspectType::SQUARE, false, Point(3, 2)},
               {AspectType::SQUARE, true, Point(3, 4)}};
  for (const Case& c : cases) {
    model->clockRule = c.clockRule;
    EXPECT_EQ(model->usedSize(c.aspect), c.size) << c.aspect << " " << c.clockRule;
  }
}

TEST_F(GridTest, UsedSizeCoversPlacedItems) {
  makeModel(10, 10);
  model->requiredCells = 2;
  model->putItem(addCell(), Point(4, 0));
  model->putItem(addCell(), Point(0, 2));
  // Two cells would do for the count, but the size must reach column 4 and row 2, hence 5 by 3.
  EXPECT_EQ(model->usedSize(AspectType::TALL), Point(5, 3));
}

TEST_F(GridTest, SizeCostAddsPerimeterWasteAndMisfitToWireBlocks) {
  makeModel(10, 10);
  model->requiredCells = 20;
  // The 4 standing alone is the waste: 6 * 4 = 24 cells less the 20 required. The 100 is the wire
  // part, which drops out once boundaryNetsOnly is set.
  EXPECT_EQ(model->sizeCost(Point(6, 4)), 100 + 4 + (4 + 36) + (0 + 16));
  model->boundaryNetsOnly = 1;
  EXPECT_EQ(model->sizeCost(Point(6, 4)), 4 + 40 + 16);
  // 24 cells against 30 required would give -6; the waste stops at 0 instead of lowering the cost.
  model->requiredCells = 30;   // no negative waste
  EXPECT_EQ(model->sizeCost(Point(6, 4)), 40 + 16);
}

TEST_F(GridTest, AlignmentMaskAllowsOnlyMatchingColumns) {
  makeModel(10, 10);
  PlaceableObject* item = addCell();
  // A column is allowed when its bits under the mask equal the residue: with mask 3 and residue 0
  // that is 0, 4 and 8. With residue 1, column 5 passes (5 & 3 = 1) and column 4 does not.
  item->alignMaskX = 3;
  std::vector<int> columns;
  for (int x = 0; x < 10; ++x)
    if (model->fits(item, Point(x, 0))) columns.push_back(x);
  EXPECT_EQ(columns, (std::vector<int>{0, 4, 8}));
  item->alignResidueX = 1;
  EXPECT_TRUE(model->fits(item, Point(5, 0)));
  EXPECT_FALSE(model->fits(item, Point(4, 0)));
}

// The same answers whether the model asks the occupants or reads the cells' kept nets.
TEST_F(GridTest, OneClockNetPerFourRowSegmentAndOneClearNetPerSixteen) {
  for (bool kept : {false, true}) {
    makeModel(4, 32);
    model->keepCellNets(kept);
    PlaceableObject* a = addCell();
    a->clockNet = fakeNet(0);
    a->clearNet = fakeNet(2);
    // This is the only item put into the grid; the others are just probed with fits. In column 1
    // it claims rows 0-3 for its clock net and rows 0-15 for its clear net.
    model->putItem(a, Point(1, 1));
    PlaceableObject* other = addCell();
    other->clockNet = fakeNet(1);
    EXPECT_FALSE(model->fits(other, Point(1, 3))) << kept;   // same column, rows 0-3
    EXPECT_TRUE(model->fits(other, Point(1, 4))) << kept;    // next segment
    EXPECT_TRUE(model->fits(other, Point(2, 2))) << kept;    // another column
    EXPECT_TRUE(model->clockColumnsAgree(a, Point(1, 2))) << kept;   // itself is no other
    PlaceableObject* same = addCell();
    same->clockNet = fakeNet(0);
    EXPECT_TRUE(model->fits(same, Point(1, 0))) << kept;
    PlaceableObject* noClock = addCell();
    // An item without a clock net has nothing to disagree with, so it may join any segment.
    EXPECT_TRUE(model->fits(noClock, Point(1, 2))) << kept;

    PlaceableObject* clear = addCell();
    clear->clearNet = fakeNet(3);
    EXPECT_FALSE(model->fits(clear, Point(1, 15))) << kept;
    EXPECT_TRUE(model->fits(clear, Point(1, 16))) << kept;
    // Once the only owner leaves, both segments are free again and the two refused probes pass.
    model->takeOutItem(a);
    EXPECT_TRUE(model->fits(other, Point(1, 3))) << kept;
    EXPECT_TRUE(model->fits(clear, Point(1, 15))) << kept;
  }
}

// The kept nets follow every change of the grid: put, take out, reserve, the annealer's
// exchange of two cells, restoring saved positions; the fit answers stay those of the plain
// scan at every point.
TEST_F(GridTest, KeptCellNetsFollowTheGrid) {
  makeModel(6, 20);
  std::vector<PlaceableObject*> items;
  for (int k = 0; k < 8; ++k) {
    PlaceableObject* item = addCell();
    item->clockNet = fakeNet(k % 3);
    // Even items alternate between two clear nets: k = 0 and 4 get net 3, k = 2 and 6 get net 4.
    // Odd items have none.
    if (k % 2 == 0) item->clearNet = fakeNet(3 + k % 4 / 2);
    items.push_back(item);
  }
  model->keepCellNets(true);
  // One character per item, column and row, 8 * 6 * 20 in all, so a single differing answer makes
  // the strings differ.
  auto answers = [&] {
    std::string out;
    for (PlaceableObject* probe : items)
      for (int x = 0; x < model->width; ++x)
        for (int y = 0; y < model->height; ++y)
          out += model->clockColumnsAgree(probe, Point(x, y)) &&
                         model->clearColumnsAgree(probe, Point(x, y))
                     ? '1'
                     : '0';
    return out;
  };
  // The answers are taken from the kept nets first and then from the plain scan. Keeping is
  // switched on again at the end so that the next step's changes run through the kept nets.
  auto same = [&](const char* step) {
    EXPECT_TRUE(model->cellNetsMatchGrid()) << step;
    const std::string kept = answers();
    model->keepCellNets(false);
    EXPECT_EQ(kept, answers()) << step;
    model->keepCellNets(true);
  };
  // Column k % 3 gets only clock net k % 3, but items 0 and 6 bring two clear nets into rows 0-15
  // of column 0, so a mixed segment is covered too.
  for (int k = 0; k < 8; ++k) model->putItem(items[k], Point(k % 3, 2 * k + 1));
  same("put");
  model->saveAllPositions();
  model->takeOutItem(items[2]);
  same("take out");
  ASSERT_TRUE(model->reserveRegion(Box(4, 0, 5, 3)));
  same("reserve");
  // Item 0 moves from (0,1) to an empty cell; the next exchange trades items 1 and 6. The items'
  // positions are set by hand after each swap so that they agree with the cells.
  model->swapCells(0, 1, 5, 9);
  items[0]->setPosition(Point(5, 9));
  model->swapCells(1, 3, 0, 13);
  items[1]->setPosition(Point(0, 13));
  items[6]->setPosition(Point(1, 3));
  same("exchange");
  model->restoreAllPositions();
  same("restore");
}

TEST_F(GridTest, PutTakeOutAndReserve) {
  makeModel(6, 6);
  PlaceableObject* item = addCell();
  model->putItem(item, Point(2, 3));
  EXPECT_EQ(model->cell(2, 3), item);
  EXPECT_FALSE(model->fits(addCell(), Point(2, 3)));
  item->fixed = 1;
  model->takeOutAll();
  EXPECT_EQ(model->cell(2, 3), item);   // fixed items stay
  // takeOutAll passes over a fixed item, but taking it out by name still works.
  model->takeOutItem(item);
  EXPECT_EQ(model->cell(2, 3), nullptr);
  EXPECT_FALSE(item->placed);

  EXPECT_TRUE(model->reserveRegion(Box(0, 0, 1, 1)));
  EXPECT_TRUE(model->reserveRegion(Box(1, 1, 2, 2)));   // over reserved cells
  EXPECT_EQ(model->cell(2, 2), model->reservedMarker);
  model->putItem(item, Point(4, 4));
  EXPECT_FALSE(model->reserveRegion(Box(4, 4, 5, 5)));
  EXPECT_FALSE(model->reserveRegion(Box(5, 5, 6, 6)));  // outside the block
  // Both refused boxes contain (5,5). It is still empty, so a refusal leaves no part of the box
  // reserved.
  EXPECT_EQ(model->cell(5, 5), nullptr);
}

TEST_F(GridTest, ScanOrders) {
  makeModel(8, 8);
  auto scan = [&](int order, Point last) {
    std::vector<Point> seen{Point(0, 0)};
    // The caller supplies the starting point; nextScanPosition moves p on and returns false after
    // the last position.
    Point p(0, 0);
    while (model->nextScanPosition(order, p, last)) seen.push_back(p);
    return seen;
  };
  EXPECT_EQ(scan(kScanTall, Point(1, 1)),
            (std::vector<Point>{Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1)}));
  EXPECT_EQ(scan(kScanWide, Point(1, 1)),
            (std::vector<Point>{Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1)}));
  // The square order grows by rings: all points with larger coordinate 1 come before those with 2,
  // and the corner closes each ring.
  EXPECT_EQ(scan(kScanSquare, Point(2, 2)),
            (std::vector<Point>{Point(0, 0), Point(0, 1), Point(1, 0), Point(1, 1), Point(0, 2),
                                Point(2, 0), Point(1, 2), Point(2, 1), Point(2, 2)}));
  // Points outside a narrow limit are skipped.
  EXPECT_EQ(scan(kScanSquare, Point(0, 2)),
            (std::vector<Point>{Point(0, 0), Point(0, 1), Point(0, 2)}));
  Point p(0, 0);
  EXPECT_THROW(model->nextScanPosition(7, p, Point(1, 1)), test::ProgramEnded);
}

TEST_F(GridTest, PackingFillsInScanOrder) {
  makeModel(4, 4);
  for (int i = 0; i < 6; ++i) addCell();
  model->requiredCells = 6;
  EXPECT_TRUE(model->packBlock(AspectType::TALL));
  EXPECT_EQ(model->item(0)->position(), Point(0, 0));
  EXPECT_EQ(model->item(3)->position(), Point(0, 3));
  // Tall packing fills column 0 from row 0 to 3, so the fifth item starts column 1.
  EXPECT_EQ(model->item(4)->position(), Point(1, 0));
  EXPECT_EQ(model->usedSize(AspectType::TALL), Point(2, 4));
  EXPECT_EQ(model->firstUnpackedItem(), nullptr);
}

TEST_F(GridTest, FullPackingFailsAndNamesTheFirstItemLeft) {
  makeModel(2, 2);
  std::vector<Placeable*> made;
  for (int i = 0; i < 5; ++i) made.push_back(addCell());
  // An aligned item sorts first; the others keep their order.
  made[3]->alignMaskX = 1;
  model->requiredCells = 4;
  EXPECT_FALSE(model->packBlock(kScanBest));
  // The aligned item takes (0,0) and the first three others fill the remaining cells of the 2 by 2
  // grid, which leaves the last one over.
  EXPECT_EQ(model->firstUnpackedItem(), made[4]);
  EXPECT_EQ(made[3]->position(), Point(0, 0));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(model->item(i), made[i]);   // order restored
}

TEST_F(GridTest, SavedPositionsComeBack) {
  makeModel(4, 4);
  PlaceableObject* a = addCell();
  PlaceableObject* b = addCell();
  model->reserveRegion(Box(3, 3, 3, 3));
  model->putItem(a, Point(0, 0));
  model->saveAllPositions();
  model->takeOutItem(a);
  model->putItem(a, Point(1, 1));
  model->putItem(b, Point(2, 2));
  // Restoring undoes both kinds of change: a goes back to its saved cell, and b, which was
  // unplaced at the save, leaves the grid.
  model->restoreAllPositions();
  EXPECT_EQ(model->cell(0, 0), a);
  EXPECT_EQ(model->cell(1, 1), nullptr);
  EXPECT_EQ(model->cell(2, 2), nullptr);
  EXPECT_FALSE(b->placed);
  EXPECT_EQ(model->cell(3, 3), model->reservedMarker);
}

TEST_F(GridTest, BlockSizeChangesOnlyAroundWhatIsPlaced) {
  makeModel(10, 10);
  PlaceableObject* a = addCell();
  model->computeRequiredCells();
  model->putItem(a, Point(3, 1));
  EXPECT_FALSE(model->canResize(Point(3, 5)));    // the item sits in column 3
  EXPECT_FALSE(model->canResize(Point(11, 5)));   // beyond the die
  // 4 by 2 is the smallest size that still holds the item at (3,1).
  EXPECT_TRUE(model->setBlockSize(Point(4, 2)));
  EXPECT_EQ(model->width, 4);
  EXPECT_EQ(model->height, 2);
  // One slot per edge cell: 2 * (4 + 2) = 12.
  EXPECT_EQ(model->ioSlotCount, 12);
  EXPECT_FALSE(model->fits(addCell(), Point(4, 0)));
  EXPECT_TRUE(model->setBlockSize(model->dieSize()));
}

TEST_F(GridTest, CheckFindsItemsMissingFromTheGrid) {
  makeModel(4, 4);
  PlaceableObject* a = addCell();
  model->putItem(a, Point(1, 1));
  checkPlacementModel(*model);
  // The check works in both directions: first an item whose cell does not name it, then, with that
  // repaired, a cell naming an item that does not cover it.
  model->cell(1, 1) = nullptr;
  EXPECT_THROW(checkPlacementModel(*model), test::ProgramEnded);
  model->cell(1, 1) = a;
  model->cell(2, 2) = a;   // a cell outside the item's box
  EXPECT_THROW(checkPlacementModel(*model), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
