// Placing and unplacing logical objects and instance references in a layout, with every
// refusal, and the undo records of the changes: undo and redo restore the exact state,
// whatever the tiles released in between.

#include <memory>

#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/undo.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "layouttest.h"

namespace tw {
namespace {

// On the die, site B5 serves the pad at B6 and B6 has no pad of its own, so no site serves a
// pad at B5. TOP holds two function units, an IOB fed by a pad, a second pad, a global-net
// block and an instance of SUB (which holds one function unit).
class PlacementTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    std::vector<std::string> lines = dieLines();
    setIobLine(lines, "B5", "IOB B5 B5 B6");
    setIobLine(lines, "B6", "IOB B6 B5 NONE");
    readDie(lines);

    sub = addBlock("SUB");
    subFu = unitOf(sub);
    top = addBlock("TOP");
    f1 = unitOf(top);
    f2 = unitOf(top);
    iob = top->createAutoNamedIob();
    pad = top->createAutoNamedPad();
    pad2 = top->createAutoNamedPad();
    Net* padNet = top->getOrCreateNet(String("PADNET"));
    padNet->setSourcePin(pad, 0);
    pad->setOutputNet(0, padNet);
    padNet->addSinkPin(iob, 2);
    iob->setInputNet(2, padNet);
    clk = top->findOrCreateGlobalBlock(String("CLK"), GlobalSignal::GLOBAL_CLK);
    instance = top->getOrCreateInstance(String("SUB"), String("U1"));
    layout = top->defaultLayout();
    layout->linkSubLayouts();
    ref = layout->instanceRefOf(instance);
    session = getEditSession();
    session->beginCommand(String("Place"));
  }

  // Everything that makes up the placement state of the layout.
  struct State {
    std::vector<PhObject*> sites;
    Point position;
    int unplaced, inside;
    bool operator==(const State&) const = default;
  };
  State state() {
    State s;
    for (SObject* o : std::initializer_list<SObject*>{f1, f2, iob, pad, pad2, clk}) {
      PhObject* site = nullptr;
      layout->findPlacement(o, site);
      s.sites.push_back(site);
    }
    s.position = ref->position();
    s.unplaced = layout->unplacedCount();
    s.inside = layout->unplacedInsideCount();
    return s;
  }

  std::string lastText() const { return reports().empty() ? "" : reports().back().text; }

  LayoutBlock *sub = nullptr, *top = nullptr;
  SFu *subFu = nullptr, *f1 = nullptr, *f2 = nullptr;
  SIob* iob = nullptr;
  SPad *pad = nullptr, *pad2 = nullptr;
  GlobalBlock* clk = nullptr;
  Instance* instance = nullptr;
  Layout* layout = nullptr;
  InstanceRef* ref = nullptr;
  CommandSession* session = nullptr;
};

TEST_F(PlacementTest, SetUpPlacesGlobalBlocksAndCountsTheRest) {
  PhObject* line = nullptr;
  ASSERT_TRUE(layout->findPlacement(clk, line));
  EXPECT_TRUE(line->constCoord()->isGlobal());
  SObject* mapped = nullptr;
  EXPECT_TRUE(line->mappedObject(mapped));
  EXPECT_EQ(mapped, clk);
  // Two function units, the IOB, two pads and the instance; the global block never counts.
  EXPECT_EQ(layout->unplacedCount(), 6);
  EXPECT_EQ(layout->unplacedInsideCount(), 1);   // SUB's function unit
  // Unplacing a global-net block leaves it on its line.
  EXPECT_TRUE(layout->unplaceObject(clk, true));
  EXPECT_TRUE(layout->isPlaced(clk));
  EXPECT_EQ(layout->unplacedCount(), 6);
  EXPECT_EQ(session->undoRecordCount(), 0);
}

// A layout whose tiles were read with objects mapped onto their sites finds its placements
// there; a site that stands for one inside an instance holds none of the block's objects.
TEST_F(PlacementTest, SetUpFindsTheSitesOfALayoutRead) {
  Layout* read = top->createLayout(false);
  read->topTile()->siteCreate(PfuCoord(Point(2, 2)))->setMapped(f1);
  read->topTile()->siteCreate(PfuCoord(Point(7, 7)))->map(subFu, ref);
  read->finishSetUp();
  PhObject* site = nullptr;
  ASSERT_TRUE(read->findPlacement(f1, site));
  EXPECT_TRUE(site->constCoord()->equals(PfuCoord(Point(2, 2))));
  EXPECT_FALSE(read->isPlaced(subFu));
  EXPECT_EQ(read->unplacedCount(), layout->unplacedCount() - 1);
}

TEST_F(PlacementTest, RefusalsAreReportedAndChangeNothing) {
  ASSERT_TRUE(layout->placeObject(f1, PfuCoord(Point(3, 4)), true));
  ASSERT_TRUE(layout->placeObject(pad2, PadCoord(Side::TOP, 7), true));
  const State before = state();
  const int records = session->undoRecordCount();
  const std::string f2Name = f2->name().str();
  struct Case {
    SObject* object;
    std::unique_ptr<PhCoord> coord;
    int id;
    std::string text;   // empty: refused without a report
  };
  std::vector<Case> cases;
  cases.push_back({f2, std::make_unique<PfuCoord>(Point(48, 0)), 49290,
                   "Cannot place Fn Unit " + f2Name + " at (48,0), out of range"});
  cases.push_back({f2, std::make_unique<PfuCoord>(Point(3, 4)), 49286,
                   "Cannot place Fn Unit " + f2Name + " at (3,4), already in use by Fn Unit " +
                       f1->name().str()});
  cases.push_back({pad, std::make_unique<PadCoord>(Side::BOTTOM, 5), 49285,
                   "Cannot place Pad " + pad->name().str() + " here, no pad at BOTTOM, 5"});
  cases.push_back({pad, std::make_unique<PadCoord>(Side::TOP, 7), 49286,
                   "already in use by Pad " + pad2->name().str()});
  cases.push_back({f2, std::make_unique<IobCoord>(Side::LEFT, 3), 49970,
                   "Cannot place Fn Unit " + f2Name + " at LEFT, 3, the site is of another kind"});
  cases.push_back({f1, std::make_unique<PfuCoord>(Point(9, 9)), 0, ""});   // placed already
  for (const Case& k : cases) {
    clearReports();
    EXPECT_FALSE(layout->placeObject(k.object, *k.coord, true)) << k.text;
    if (k.id == 0) {
      EXPECT_TRUE(reports().empty());
      continue;
    }
    ASSERT_EQ(reports().size(), 1u) << k.text;
    EXPECT_EQ(reports()[0].id, k.id);
    EXPECT_EQ(reports()[0].severity, static_cast<int>(Severity::Error));
    EXPECT_NE(reports()[0].text.find(k.text), std::string::npos) << reports()[0].text;
    EXPECT_NE(reports()[0].text.find("Block TOP: Layout DEFAULT"), std::string::npos);
  }
  EXPECT_TRUE(state() == before);
  EXPECT_EQ(session->undoRecordCount(), records);
  EXPECT_THROW(layout->canPlaceObject(f2, GlobalCoord(GlobalSignal::GLOBAL_CLK)),
               test::ProgramEnded);
}

// An IOB may go anywhere while its pad is unplaced; once the pad is placed, only next to it.
TEST_F(PlacementTest, IobFollowsItsPad) {
  EXPECT_TRUE(layout->placeObject(iob, IobCoord(Side::LEFT, 3), true));
  EXPECT_TRUE(layout->unplaceObject(iob, true));
  ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::BOTTOM, 6), true));   // served by B5
  clearReports();
  EXPECT_FALSE(layout->placeObject(iob, IobCoord(Side::BOTTOM, 6), true));
  ASSERT_TRUE(sawReport(49289));
  // The template names the kind and the argument is the IOB's description.
  EXPECT_NE(lastText().find("Cannot place IOB " + iob->describe().str() +
                            " at BOTTOM, 6.  Its Pad is placed elsewhere."),
            std::string::npos);
  EXPECT_TRUE(layout->placeObject(iob, IobCoord(Side::BOTTOM, 5), true));
}

TEST_F(PlacementTest, UndoAndRedoRestoreTheExactState) {
  const State start = state();
  ASSERT_TRUE(layout->placeObject(f1, PfuCoord(Point(3, 4)), true));
  ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::TOP, 2), true));
  ASSERT_TRUE(layout->placeInstance(ref, Point(10, 12), true));
  ASSERT_TRUE(layout->placeObject(f2, PfuCoord(Point(0, 0)), true));
  ASSERT_TRUE(layout->unplaceObject(f1, true));
  const State done = state();
  EXPECT_EQ(done.unplaced, start.unplaced - 3);
  EXPECT_EQ(session->undoRecordCount(), 5);
  EXPECT_TRUE(top->isModified());

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(session->undo());
    EXPECT_TRUE(state() == start);
    EXPECT_FALSE(session->undo());
    ASSERT_TRUE(session->redo());
    EXPECT_TRUE(state() == done);
    EXPECT_EQ(session->undoRecordCount(), 5);   // replaying records nothing
  }
  // The sites map what the table says.
  SObject* mapped = nullptr;
  EXPECT_TRUE(layout->placedObjectOf(f2)->mappedObject(mapped));
  EXPECT_EQ(mapped, f2);
  EXPECT_FALSE(layout->topTile()->siteAt(PfuCoord(Point(3, 4)))->mappedObject(mapped));
}

// Moving a placed reference records its unplacement at the old position, then its
// placement at the new one; undo takes it back.
TEST_F(PlacementTest, MovingAnInstanceRecordsBothSteps) {
  ASSERT_TRUE(layout->placeInstance(ref, Point(4, 4), false));
  const int unplaced = layout->unplacedCount();
  ASSERT_TRUE(layout->placeInstance(ref, Point(8, 0), true));
  EXPECT_EQ(layout->unplacedCount(), unplaced);
  TypedListIterator<UndoPlaceRecord> it = session->undoRecords();
  UndoPlaceRecord* first = it.first();
  UndoPlaceRecord* second = it.next();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_EQ(first->kind(), UndoPlaceRecord::kInstance);
  EXPECT_FALSE(first->isPlaced());
  EXPECT_EQ(first->position(), Point(4, 4));
  EXPECT_TRUE(second->isPlaced());
  EXPECT_EQ(second->position(), Point(8, 0));
  ASSERT_TRUE(session->undo());
  EXPECT_EQ(ref->position(), Point(4, 4));
  EXPECT_EQ(layout->unplacedCount(), unplaced);

  // Unplacing a reference that is not placed changes nothing and records nothing.
  session->beginCommand(String("Unplace"));
  ASSERT_TRUE(layout->unplaceInstance(ref, true));
  ASSERT_TRUE(layout->unplaceInstance(ref, true));
  EXPECT_EQ(session->undoRecordCount(), 1);
  EXPECT_EQ(layout->unplacedCount(), unplaced + 1);
}

// The records of a command that placed, routed and cleaned up outlive the resources that the
// clean-up released: undo and redo find the pins again by their coordinates.
TEST_F(PlacementTest, UndoSurvivesTheReleaseOfRoutedResources) {
  HighTile* tile = layout->topTile();
  RouteMuxCoord a(Point(5, 4), Level::LEVEL0, Direction::NORTH);
  RouteMuxCoord b(Point(5, 5), Level::LEVEL0, Direction::NORTH);
  RouteMuxCoord c(Point(5, 6), Level::LEVEL0, Direction::NORTH);
  auto in = [&](const PhCoord& coord) { return tile->objectCreate(coord)->inputAt(0); };
  auto out = [&](const PhCoord& coord) { return tile->objectCreate(coord)->outputAt(0); };

  ASSERT_TRUE(layout->placeObject(f1, PfuCoord(Point(5, 3)), true));
  layout->attachDriver(in(b), out(a), true);          // route
  layout->attachDriver(in(c), out(b), true);
  ASSERT_TRUE(tile->disconnectDriver(out(b), in(c), true));   // clean up
  ASSERT_TRUE(tile->disconnectDriver(out(a), in(b), true));
  tile->release(0);   // the idle multiplexers go
  EXPECT_EQ(tile->objectAt(b), nullptr);
  EXPECT_EQ(session->undoRecordCount(), 5);

  ASSERT_TRUE(session->undo());
  EXPECT_FALSE(layout->isPlaced(f1));
  EXPECT_EQ(tile->objectAt(b)->outputAt(0)->useCount(), 0);
  tile->release(0);
  ASSERT_TRUE(session->redo());
  EXPECT_TRUE(layout->isPlaced(f1));
  EXPECT_EQ(in(b)->driver(), nullptr);
  EXPECT_EQ(in(c)->driver(), nullptr);

  // Halfway: routed, not cleaned up.
  session->beginCommand(String("Route"));
  layout->attachDriver(in(b), out(a), true);
  layout->attachDriver(in(c), out(b), true);
  session->beginCommand(String("Clean"));
  ASSERT_TRUE(tile->disconnectDriver(out(b), in(c), true));
  ASSERT_TRUE(tile->disconnectDriver(out(a), in(b), true));
  tile->release(0);
  ASSERT_TRUE(session->undo());
  EXPECT_EQ(in(c)->driver(), out(b));
  EXPECT_EQ(in(b)->driver(), out(a));
  EXPECT_EQ(out(a)->useCount(), 1);
}

// A tagged input (fixed by instantiation) or one driven by another output is not
// disconnected.
TEST_F(PlacementTest, DisconnectRefusesForeignAndTaggedInputs) {
  HighTile* tile = layout->topTile();
  PhConn* a = tile->objectCreate(RouteMuxCoord(Point(2, 4), Level::LEVEL0, Direction::NORTH));
  PhConn* b = tile->objectCreate(RouteMuxCoord(Point(2, 5), Level::LEVEL0, Direction::NORTH));
  PhConn* c = tile->objectCreate(RouteMuxCoord(Point(2, 6), Level::LEVEL0, Direction::NORTH));
  EXPECT_TRUE(tile->connectDriver(a->outputAt(0), b->inputAt(0), true));
  EXPECT_FALSE(tile->disconnectDriver(c->outputAt(0), b->inputAt(0), true));
  c->inputAt(0)->attach(1, b->outputAt(0));
  EXPECT_FALSE(tile->disconnectDriver(b->outputAt(0), c->inputAt(0), true));
  EXPECT_EQ(session->undoRecordCount(), 1);
}

}  // namespace
}  // namespace tw
