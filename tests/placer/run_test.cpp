// Runs on real layouts: the initial items of a block, the block size a run chooses, expanding
// and shrinking the block, the small-grid IO optimisation's condition, and the entries with
// a selection.

#include "design/constrnt.h"
#include "design/conman.h"
#include "design/netobj.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "foundation/progress.h"
#include "layouttest.h"
#include "placer/pcalls.h"
#include "placer/pinitial.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "progressfake.h"

namespace tw {
namespace {

// Takes the placer's steps one at a time over small real blocks and checks the model and the
// reports after each. SetUp reads a die and makes the block TOP, and the helpers fill it with
// units or with instances of sub-blocks. A test then makes a PlacerRun over a layout and calls
// collectItems, which fills run.model; the later steps work on that model, and the block size
// checks also need computeRequiredCells first. Reports pile up over a test and are looked up by
// number, so a test that checks for a missing report after an earlier run has to clear them.
class PlacerRunTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    top = addBlock("TOP");
  }

  SFu* unitNamed(LayoutBlock* block, const char* name) {
    SFu* unit = unitOf(block);
    block->renameSObject(unit, String(name));
    return unit;
  }
  std::vector<std::string> itemNames(const PlacementModel& model) const {
    // The names keep the model's order, so comparing the list also checks the sorting.
    std::vector<std::string> names;
    for (Thing* t : model.items) names.push_back(static_cast<Placeable*>(t)->name().c_str());
    return names;
  }
  // A sub-block with function units at the cells.
  LayoutBlock* blockWith(const char* name, const std::vector<Point>& cells) {
    LayoutBlock* sub = addBlock(name);
    Layout* layout = sub->defaultLayout();
    // The cells count from the sub-block's own origin. EXPECT_TRUE is used because an ASSERT
    // cannot stand in a function that returns a value.
    for (const Point& p : cells) EXPECT_TRUE(layout->placeObject(unitOf(sub), PfuCoord(p), false));
    return sub;
  }
  // One instance of the block in TOP; its reference in TOP's layout.
  InstanceRef* instantiate(LayoutBlock* sub) {
    // The instance is named after its block, so SUB is found in TOP as ISUB.
    std::string name = std::string("I") + sub->name().c_str();
    top->getOrCreateInstance(sub->name(), String(name.c_str()));
    Layout* parent = top->defaultLayout();
    // The layout has to take in the new instance and link its sub-layout before its reference can
    // be looked up.
    parent->syncInstances();
    parent->linkSubLayouts();
    return parent->instanceRefOf(top->findInstance(String(name.c_str())));
  }
  InstanceRef* instanceOf(const char* name, const std::vector<Point>& cells) {
    return instantiate(blockWith(name, cells));
  }
  // Counts the reports with this number, for tests where a message may come once but not twice.
  int count(int id) const {
    int n = 0;
    for (const test::Report& r : reports()) n += r.id == id ? 1 : 0;
    return n;
  }

  LayoutBlock* top = nullptr;
};

TEST_F(PlacerRunTest, MasksFromLevelsAndSizes) {
  struct Case {
    int level;
    int mask;
  } levels[] = {{Level::LEVEL0, 0}, {Level::LEVEL1, 3}, {Level::LEVEL2, 15}, {Level::LEVEL3, 63}};
  // The mask is 4 to the power of the level, less 1: level 2 gives 16 - 1 = 15. A level of 4 is
  // out of range and ends the program, which the test harness turns into an exception.
  for (const Case& c : levels) EXPECT_EQ(levelMask(Level(c.level)), c.mask);
  EXPECT_THROW(levelMask(Level(4)), test::ProgramEnded);
  struct SizeCase {
    int size;
    int mask;
  } sizes[] = {{1, 0}, {3, 0}, {4, 3}, {15, 3}, {16, 15}, {20, 15}, {63, 15}, {64, 63}, {70, 63}};
  // The mask comes from the largest power of 4 that is not above the size: 20 and 63 both use 16
  // and give 15, while 64 gives 63. Sizes below 4 give 0.
  for (const SizeCase& c : sizes) EXPECT_EQ(sizeMask(c.size), c.mask) << c.size;
}

TEST_F(PlacerRunTest, ItemsInNaturalNameOrderWithPadsOfTheirIobs) {
  unitNamed(top, "D10");
  unitNamed(top, "D2");
  unitNamed(top, "C");
  SIob* padded = top->createAutoNamedIob();
  SIob* bare = top->createAutoNamedIob();
  SPad* pad = top->createAutoNamedPad();
  Net* padNet = top->getOrCreateNet(String("PADNET"));
  pad->setNet(padNet);
  // The shared net is what ties the pad to this IOB. LOOSE has no pad on it, so the other IOB has
  // none.
  padded->setPadNet(padNet);
  bare->setPadNet(top->getOrCreateNet(String("LOOSE")));
  Layout* layout = top->defaultLayout();
  EXPECT_EQ(padOfIob(padded, layout), pad);
  EXPECT_EQ(padOfIob(bare, layout), nullptr);

  PlacerRun run(layout);
  run.collectItems();
  // Digits compare as numbers, so D2 comes before D10; a plain character comparison would swap
  // them.
  EXPECT_EQ(itemNames(*run.model), (std::vector<std::string>{"C", "D2", "D10"}));
  // Two IOBs and one pad give two IO items, because the pad belongs to the item of its IOB.
  ASSERT_EQ(run.model->ioItems.count(), 2);
  EXPECT_EQ(run.model->findIoItemByIob(padded)->pad(), pad);
  EXPECT_EQ(run.model->findIoItemByIob(bare)->pad(), nullptr);
  EXPECT_EQ(run.model->findIoItemByPad(pad), run.model->findIoItemByIob(padded));
  // The flag alone moves nothing; the item leaves the normal lookup when setAsideExcludedItems
  // runs.
  run.model->findIoItemByIob(bare)->excluded = 1;
  run.model->setAsideExcludedItems();
  EXPECT_EQ(run.model->findIoItemByIob(bare), nullptr);
  EXPECT_NE(run.model->findSetAsideIoItemByIob(bare), nullptr);
  EXPECT_EQ(run.model->setAsideIoItemList().count(), 1);
  EXPECT_FALSE(sawReport(49973));
}

TEST_F(PlacerRunTest, NothingToPlaceIsSaidButPortsAndIobsAreSomething) {
  {
    PlacerRun run(top->defaultLayout());
    run.collectItems();
    EXPECT_TRUE(sawReport(49973));
  }
  // Without this the report of the first run would still be there and the last check would fail.
  clearReports();
  LayoutBlock* io = addBlock("IO");
  io->createAutoNamedIob();
  io->getOrCreatePort(Port::kIn, String("A"), nullptr);
  PlacerRun run(io->defaultLayout());
  run.collectItems();
  // The IOB and the port are one IO item each. That is enough to suppress the report, although
  // there is no item for a cell.
  EXPECT_EQ(run.model->ioItems.count(), 2);
  EXPECT_EQ(run.model->items.count(), 0);
  EXPECT_FALSE(sawReport(49973));
}

TEST_F(PlacerRunTest, InstancesBecomeSizedItemsOrIoOnlyOrErrors) {
  InstanceRef* cells = instanceOf("CELLS", {Point(0, 0), Point(1, 2)});
  // A sub-layout holding an IOB only.
  LayoutBlock* ioBlock = addBlock("IOONLY");
  SIob* iob = ioBlock->createAutoNamedIob();
  ASSERT_TRUE(ioBlock->defaultLayout()->placeObject(iob, IobCoord(Side::LEFT, 3), false));
  InstanceRef* ioOnly = instantiate(ioBlock);
  InstanceRef* empty = instanceOf("EMPTY", {});
  // A sub-layout with an unplaced function unit.
  LayoutBlock* open = addBlock("OPEN");
  // This unit stays unplaced, and the recount makes the layout aware of it; such an instance is
  // reported and gives no item.
  unitOf(open);
  open->defaultLayout()->recountUnplaced();
  instantiate(open);

  PlacerRun run(top->defaultLayout());
  run.collectItems();
  // Of the four instances just CELLS becomes an item: IOONLY is kept apart, while EMPTY and OPEN
  // are reported.
  ASSERT_EQ(run.model->items.count(), 1);
  auto* sized = dynamic_cast<SizedPlaceable*>(run.model->item(0));
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->ref, cells);
  // Cells (0, 0) and (1, 2) span 2 columns and 3 rows; of those 6 cells 2 are used.
  EXPECT_EQ(sized->extent(), Point(2, 3));
  EXPECT_EQ(sized->usedCellCount(), 2);
  EXPECT_FALSE(sized->holdsIoBlocks);
  EXPECT_TRUE(run.model->isIoOnlyInstance(ioOnly));
  EXPECT_EQ(run.model->countIoOnlyInstances(), 1);
  EXPECT_FALSE(run.model->isIoOnlyInstance(empty));
  EXPECT_EQ(count(49971), 1);   // OPEN
  EXPECT_EQ(count(49972), 1);   // EMPTY
  EXPECT_FALSE(sawReport(49973));
}

TEST_F(PlacerRunTest, BlockSizeFromTheBestPackingOrTheDieWhenNothingPacks) {
  for (int i = 0; i < 6; ++i) unitOf(top);
  PlacerRun run(top->defaultLayout());
  run.collectItems();
  // No nets: only the waste and the misfit to the wire blocks count; the square shape wins.
  EXPECT_EQ(chooseBlockSize(run), Point(3, 2));
  EXPECT_EQ(run.model->countUnplacedItems(), 6);   // taken out again

  // An item that fits nowhere: every aspect gives the die.
  run.model->item(0)->alignMaskX = 3;
  // A column masked with 3 lies between 0 and 3, so none can leave 5.
  run.model->item(0)->alignResidueX = 5;
  EXPECT_EQ(chooseBlockSize(run), run.model->dieSize());
}

TEST_F(PlacerRunTest, ResizingWarnsOncePerRunAndExpansionStopsAtTheDie) {
  unitOf(top);
  unitOf(top);
  PlacerRun run(top->defaultLayout());
  run.collectItems();
  run.model->computeRequiredCells();
  // The first expansion changes nothing and says so with 49353. It succeeds further down, once the
  // block has been made smaller than the die.
  EXPECT_FALSE(run.expandToDie());
  EXPECT_EQ(count(49353), 1);
  // One cell cannot hold two units, so the size is refused both times, but the warning comes once
  // for the run.
  EXPECT_FALSE(run.setBlockSizeChecked(Point(1, 1)));
  EXPECT_FALSE(run.setBlockSizeChecked(Point(1, 1)));
  EXPECT_EQ(count(49357), 1);
  // Two cells for two units is the tightest size that is accepted.
  EXPECT_TRUE(run.setBlockSizeChecked(Point(2, 1)));
  EXPECT_TRUE(run.expandToDie());
  EXPECT_EQ(count(49354), 1);
  EXPECT_EQ(Point(run.model->width, run.model->height), run.model->dieSize());
}

TEST_F(PlacerRunTest, SmallGridIoOptimisationOnlyBelowSevenCells) {
  for (int i = 0; i < 3; ++i) unitOf(top);
  PlacerRun run(top->defaultLayout());
  run.collectItems();
  run.model->computeRequiredCells();
  // 2 by 3 is six cells, just under the limit, and holds the three units.
  ASSERT_TRUE(run.model->setBlockSize(Point(2, 3)));
  EXPECT_TRUE(run.useSmallGridIoOptimisation());
  run.model->clockNets = 2;
  EXPECT_FALSE(run.useSmallGridIoOptimisation());
  // Back to no clock nets, so that the size alone decides the last check: 7 by 1 is seven cells
  // and too many.
  run.model->clockNets = 0;
  ASSERT_TRUE(run.model->setBlockSize(Point(7, 1)));
  EXPECT_FALSE(run.useSmallGridIoOptimisation());
}

TEST_F(PlacerRunTest, BboxNamesFromSizeOrAspect) {
  instanceOf("SUB", {Point(0, 0)});
  Instance* instance = top->findInstance(String("ISUB"));
  InstanceRef* reference = top->defaultLayout()->instanceRefOf(instance);
  // Starting values that no constraint here sets, so an argument that was left alone can be told
  // from one that was written.
  Point size(7, 7);
  AspectType aspect(AspectType::SQUARE);
  String name;
  EXPECT_FALSE(bboxConstraintName(reference, size, aspect, name));

  auto attach = [&](Constraint* c) {
    ASSERT_TRUE(top->constraints().canAttach(c));
    top->constraints().attach(c);
  };
  auto* sized = new PairConstraint(instance, NamedType(NamedType::INSTANCE),
                                   ConstraintType(ConstraintType::BBOX), Point(3, 5));
  attach(sized);
  EXPECT_TRUE(bboxConstraintName(reference, size, aspect, name));
  EXPECT_EQ(name, String("BBOX_X3Y5"));
  EXPECT_EQ(size, Point(3, 5));
  // A constraint with a size writes the size and leaves the aspect as it was.
  EXPECT_EQ(aspect.value(), AspectType::SQUARE);
  // detach hands the constraint back and the test deletes it, so the next one is the instance's
  // only BBOX constraint.
  delete top->constraints().detach(sized);

  attach(new IntConstraint(instance, NamedType(NamedType::INSTANCE),
                           ConstraintType(ConstraintType::BBOX), AspectType::WIDE));
  EXPECT_TRUE(bboxConstraintName(reference, size, aspect, name));
  EXPECT_EQ(name, String("BBOX_WIDE"));
  EXPECT_EQ(aspect.value(), AspectType::WIDE);
}

TEST_F(PlacerRunTest, PlacedSelectionWarnsAndLeavesTheRestOut) {
  SFu* selected = unitOf(top);
  SFu* loose = unitOf(top);
  Layout* layout = top->defaultLayout();
  ASSERT_TRUE(layout->placeObject(selected, PfuCoord(Point(1, 1)), false));
  layout->select(selected);
  // -1 means that the report was not seen.
  int levelAtReport = -1;
  // The earlier handler is kept and called from the new one, because sawReport depends on the
  // reports it records.
  auto shown = messenger().display;
  messenger().display = [&](int severity, const String& text, int id) {
    if (id == 49461) levelAtReport = messenger().popUpLevel;
    shown(severity, text, id);
  };
  messenger().popUpLevel = 3;
  PlacerRun run(layout);
  run.collectItems();
  warnIfSelectionPlaced(run);
  EXPECT_TRUE(sawReport(49461));
  // The level is lowered from 3 to 2 while the warning is given and is back at 3 afterwards.
  EXPECT_EQ(levelAtReport, 2);
  EXPECT_EQ(messenger().popUpLevel, 3);
  // A placed selection still limits the run: the unit that is not selected is marked, then set
  // aside.
  EXPECT_TRUE(run.model->findItemByObject(loose)->excluded);
  run.model->setAsideExcludedItems();
  EXPECT_EQ(run.model->findItemByObject(loose), nullptr);
  EXPECT_NE(run.model->findSetAsideItemByObject(loose), nullptr);
  EXPECT_EQ(run.model->items.count(), 1);
}

TEST_F(PlacerRunTest, NoSelectionOrAnUnplacedOneExcludesNothingOrWarnsNot) {
  SFu* a = unitOf(top);
  SFu* b = unitOf(top);
  Layout* layout = top->defaultLayout();
  {
    PlacerRun run(layout);
    run.collectItems();
    warnIfSelectionPlaced(run);
    // With nothing selected the whole block is to be placed, so no item is marked.
    EXPECT_FALSE(run.model->findItemByObject(b)->excluded);
  }
  layout->select(a);   // selected and unplaced
  PlacerRun run(layout);
  run.collectItems();
  warnIfSelectionPlaced(run);
  EXPECT_FALSE(sawReport(49461));
  EXPECT_FALSE(run.model->findItemByObject(a)->excluded);
  // The warning depends on the selection being placed, but leaving out the rest does not.
  EXPECT_TRUE(run.model->findItemByObject(b)->excluded);
}

TEST_F(PlacerRunTest, SelectionEntriesAreSilentAndRestoreTheLevel) {
  unitOf(top);
  messenger().popUpLevel = 3;
  // Nothing is selected, so this covers the path with no work to do; the pop-up level must be put
  // back there too.
  placeSelectionAtCell(top->defaultLayout(), Point(0, 0));
  placeSelectionManually(top->defaultLayout(), Point(1, 0));
  EXPECT_EQ(messenger().popUpLevel, 3);
}

TEST_F(PlacerRunTest, PlaceBlockShowsTheScore) {
  for (int i = 0; i < 4; ++i) unitOf(top);
  // Made before the placement starts, so that the lines it shows are recorded.
  test::RecordingProgress progress;
  EXPECT_TRUE(placeBlock(top->defaultLayout(), true));
  // rfind with position 0 tests for a prefix, since the number after it is not fixed here.
  EXPECT_EQ(progress.lines[3].rfind("Score = ", 0), 0u) << progress.lines[3];
}

}  // namespace
}  // namespace tw
