// Positions and cell items: the transform of a sized item with its alignment, the per-cell
// tables seen through the transform planes, the share map of an instance layout, and the
// internal checks.

#include "placertest.h"

#include "design/sfu.h"
#include "device/phfu.h"
#include "layouttest.h"

namespace tw {
namespace {

using test::fakeNet;

// Puts hand-built items through turns, table lookups and forced internal errors, then derives
// share maps from real layouts. The first tests give their items a null reference and fill masks
// and tables directly, so only the item's own arithmetic is at work. The last test places units in
// sub-layouts, links them into a top block and lets each item compute its map from its instance
// reference. Items of one size draw on a common set of transform planes.
class PositionTest : public test::ModelTest {};

TEST_F(PositionTest, TurnedItemExchangesExtentAndMasksUntilRestored) {
  makeModel(16, 16);
  SizedPlaceable item(nullptr, 3, 2, model->transformPlanes);
  item.alignMaskX = 3;
  item.alignResidueX = 1;
  // Saved before the first turn, because restorePosition() below has to bring back this unturned
  // state.
  item.savePosition();
  // ROT90 exchanges the axes: 3 x 2 becomes 2 x 3, and mask 3 with residue 1 goes from X to Y
  // while Y's mask 0 goes to X.
  item.composeTransform(Transform::ROT90);
  EXPECT_EQ(item.extent(), Point(2, 3));
  EXPECT_EQ(item.alignMaskY, 3);
  EXPECT_EQ(item.alignResidueY, 1);
  EXPECT_EQ(item.alignMaskX, 0);
  item.composeTransform(Transform::REF0);   // no exchange: still turned
  EXPECT_EQ(item.extent(), Point(2, 3));
  item.restorePosition();
  EXPECT_EQ(item.transform, Transform::NONE);
  EXPECT_EQ(item.extent(), Point(3, 2));
  EXPECT_EQ(item.alignMaskX, 3);
  EXPECT_EQ(item.alignResidueX, 1);
  EXPECT_EQ(item.alignMaskY, 0);
}

// Every untransformed cell, moved by the transform as a point is, finds its own table entry.
TEST_F(PositionTest, TablesThroughThePlanesFollowPointTransform) {
  makeModel(16, 16);
  const int w = 3, h = 2;
  SizedPlaceable item(nullptr, w, h, model->transformPlanes);
  item.clockTable = new PlacementNet*[w * h];
  item.shareMap = new std::uint8_t[w * h];
  for (int k = 0; k < w * h; ++k) {
    // Tables run column by column, index u * h + v, so cell (2, 1) is entry 5. Distinct nets show
    // exactly which entry a lookup reached; odd entries share.
    item.clockTable[k] = fakeNet(k);
    item.shareMap[k] = k % 2;
  }
  for (int code = Transform::NONE; code <= Transform::REF135; ++code) {
    Transform t(code);
    // Set directly, not composed, so each pass starts from the plain item; the swap flag must then
    // be set along with the transform.
    item.transform = t;
    item.axesSwapped = t.swapsAxes();
    // The transform works about the origin and can give negative cells. Under ROT180, (2, 1) goes
    // to (-2, -1), and the offset (2, 1) brings it to (0, 0).
    Point offset = Point(w - 1, h - 1).transformOffset(t);
    for (int u = 0; u < w; ++u)
      for (int v = 0; v < h; ++v) {
        Point image = Point(u, v).transform(t) + offset;
        ASSERT_GE(image.x, 0);
        ASSERT_LT(image.x, item.extent().x);
        EXPECT_EQ(item.clockNetAt(image.x, image.y), fakeNet(u * h + v)) << t.name();
        EXPECT_EQ(item.sharesCell(image.x, image.y), (u * h + v) % 2 == 1) << t.name();
      }
  }
  // All the transforms were served by one entry for the 3 x 2 size, and a second item of that size
  // gets the same planes.
  EXPECT_EQ(model->transformPlanes.count(), 1);
  SizedPlaceable same(nullptr, w, h, model->transformPlanes);
  EXPECT_EQ(same.transformPlanes, item.transformPlanes);
}

TEST_F(PositionTest, InternalChecks) {
  makeModel(4, 4);
  PlaceableObject item(nullptr);
  // One more use reaches 32767, the largest signed 16-bit value; the use after that must end the
  // program.
  item.useCount = 32766;
  item.addUse();
  EXPECT_THROW(item.addUse(), test::ProgramEnded);
  EXPECT_EQ(model->reservedMarker->name(), String("ReservedPFU"));
  EXPECT_EQ(model->reservedMarker->describe(), String("Reserved PFUPosition"));
  EXPECT_TRUE(model->reservedMarker->fixed);
  PtrArray terminals(1);
  // The marker only stands for reserved cells, so asking it for terminals or to finish is an
  // internal error.
  EXPECT_THROW(model->reservedMarker->createTerminals(terminals), test::ProgramEnded);
  EXPECT_THROW(model->reservedMarker->finish(nullptr, *model, false), test::ProgramEnded);
}

class ShareMapTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
  }
};

TEST_F(ShareMapTest, OnlyLayoutsWithFreeCellsShare) {
  LayoutBlock* full = addBlock("FULL");
  Layout* fullLayout = full->defaultLayout();
  // FULL fills both cells of its 2 x 1 extent; GAP uses two opposite corners of 3 x 2 and leaves
  // four cells free.
  ASSERT_TRUE(fullLayout->placeObject(unitOf(full), PfuCoord(Point(0, 0)), false));
  ASSERT_TRUE(fullLayout->placeObject(unitOf(full), PfuCoord(Point(1, 0)), false));
  LayoutBlock* gap = addBlock("GAP");
  Layout* gapLayout = gap->defaultLayout();
  ASSERT_TRUE(gapLayout->placeObject(unitOf(gap), PfuCoord(Point(0, 0)), false));
  ASSERT_TRUE(gapLayout->placeObject(unitOf(gap), PfuCoord(Point(2, 1)), false));
  LayoutBlock* top = addBlock("TOP");
  top->getOrCreateInstance(String("FULL"), String("F"));
  top->getOrCreateInstance(String("GAP"), String("G"));
  Layout* layout = top->defaultLayout();
  // Linked once both instances exist and before any map is computed from their references.
  layout->linkSubLayouts();
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  InstanceRef* f = refs.first();
  InstanceRef* g = refs.next();

  TransformPlaneSet planes;
  SizedPlaceable a(f, 2, 1, planes);
  a.computeShareMap();
  EXPECT_FALSE(a.mayShareCells());
  EXPECT_EQ(a.usedCellCount(), 2);
  SizedPlaceable b(g, 3, 2, planes);
  b.computeShareMap();
  ASSERT_TRUE(b.mayShareCells());
  EXPECT_EQ(b.usedCellCount(), 2);
  EXPECT_FALSE(b.sharesCell(0, 0));
  // A cell is shareable where the sub-layout has no unit: (1, 0) is free, while (0, 0) and (2, 1)
  // are taken.
  EXPECT_TRUE(b.sharesCell(1, 0));
  EXPECT_FALSE(b.sharesCell(2, 1));
}

}  // namespace
}  // namespace tw
