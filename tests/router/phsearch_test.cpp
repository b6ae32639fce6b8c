// The phase-aware path search: its distance estimates, its open list, the parity of the
// paths it attaches, its node limit, and the reroute of a routed connection.

#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "router/phsearch.h"
#include "routertest.h"

namespace tw {
namespace {

class PathSearchTest : public test::RouterTest {
protected:
  // Two units of a block: the source's output and the sink unit's input pin.
  void twoUnits(Point from, Point to) {
    block_ = addBlock(("P" + std::to_string(blocks_++)).c_str());
    layout_ = block_->defaultLayout();
    a_ = placedUnit(block_, layout_, from.x, from.y);
    b_ = placedUnit(block_, layout_, to.x, to.y);
  }
  PhConn* siteOf(SFu* unit) { return layout_->placedObjectOf(unit); }
  PhOutput* source() { return siteOf(a_)->outputAt(0); }
  PhInput* pin(int i) { return siteOf(b_)->inputAt(i); }
  HighTile* tile() { return layout_->topTile(); }

  // Every input on the routed path back from the pin, the pin first.
  static std::vector<PhInput*> pathOf(PhInput* pin) {
    std::vector<PhInput*> path;
    PtrList walked;
    if (pin->traceDriver(walked)) {
      TypedListIterator<PhInput> it(walked);
      for (PhInput* in = it.first(); in != nullptr; in = it.next()) path.push_back(in);
    }
    return path;
  }
  static bool anySearchMark(const std::vector<PhInput*>& inputs) {
    for (PhInput* in : inputs)
      if (in->hasFlags(2 | 4)) return true;
    return false;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
  SFu* a_ = nullptr;
  SFu* b_ = nullptr;
  int blocks_ = 0;
};

TEST_F(PathSearchTest, HopDistanceOnADieOf128Cells) {
  readDie(test::completeDieLines(8));
  struct Case {
    int a, b, hops;
  } cases[] = {{5, 5, 0},  {5, 6, 1},   {3, 4, 0},    {0, 17, 2},
               {0, 100, 1}, {100, 0, 4}, {10, 100, 4}, {31, 100, 4}};
  for (const Case& k : cases) EXPECT_EQ(hopDistance(k.a, k.b), k.hops) << k.a << " " << k.b;
}

TEST_F(PathSearchTest, TargetPointsOfClockAndClearAndTheDistanceBesideTheTarget) {
  readDie(test::completeDieLines(8));
  twoUnits(Point(3, 3), Point(9, 2));
  EXPECT_EQ(pathTargetPoint(pin(3)), Point(9, -1));
  EXPECT_EQ(pathTargetPoint(pin(0)), Point(9, 2));
  SFu* high = placedUnit(block_, layout_, 9, 120);
  EXPECT_EQ(pathTargetPoint(siteOf(high)->inputAt(4)), Point(9, 128));
  // Another input at the target point is one hop away, the target none.
  const Point at = pathTargetPoint(pin(1));
  EXPECT_EQ(nodeDistance(pin(2), pin(1), at), 1);
  EXPECT_EQ(nodeDistance(pin(1), pin(1), at), 0);
}

TEST_F(PathSearchTest, OpenListGrowsByHalfAndPopsCheapestFirst) {
  std::vector<PathNode> nodes(1001);
  PathNodeHeap heap;
  for (int i = 0; i < 1000; ++i) {
    nodes[i].estimate = static_cast<uint16_t>((i * 7919) % 1000);
    heap.push(&nodes[i]);
  }
  EXPECT_EQ(heap.capacity(), 1000);
  nodes[1000].estimate = 3;
  heap.push(&nodes[1000]);
  EXPECT_EQ(heap.capacity(), 1500);
  int last = -1;
  while (!heap.empty()) {
    const int e = heap.pop()->estimate;
    EXPECT_LE(last, e);
    last = e;
  }
}

TEST_F(PathSearchTest, AttachesAPathOfTheRequiredParityAndLeavesNoMarks) {
  for (uint8_t parity : {0, 1}) {
    twoUnits(Point(2, 2), Point(6, 9));
    ASSERT_EQ(findPath(tile(), source(), pin(1), parity, false), 0) << int(parity);
    std::vector<PhInput*> path = pathOf(pin(1));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back()->driver(), source());
    EXPECT_EQ(pin(1)->isInverted(), parity == 1);
    EXPECT_FALSE(anySearchMark(path));
    EXPECT_GT(lastPathSearchStats().nodes, 0);
  }
}

TEST_F(PathSearchTest, NodeLimitEndsASearchForAnUnreachableTarget) {
  // A cell's X1 is fed only by its own input multiplexer, which the search never enters.
  twoUnits(Point(2, 2), Point(30, 30));
  EXPECT_EQ(findPath(tile(), source(), pin(0), 0, false), 3);
  EXPECT_EQ(lastPathSearchStats().nodes, kPathNodeLimit);
  EXPECT_FALSE(pin(0)->isDriven());
  // No input the search entered keeps a mark: sample the destinations near the source.
  std::vector<PhInput*> near;
  for (PhInput* d : source()->destinations()) {
    near.push_back(d);
    for (PhInput* e : d->owner()->outputAt(0)->destinations()) near.push_back(e);
  }
  EXPECT_FALSE(anySearchMark(near));
}

TEST_F(PathSearchTest, InvertedRouteIsReroutedToEvenParity) {
  twoUnits(Point(4, 4), Point(7, 12));
  ASSERT_EQ(findPath(tile(), source(), pin(2), 1, false), 0);
  ASSERT_TRUE(pin(2)->isInverted());
  EXPECT_TRUE(routeWithPhase(source(), pin(2), true));
  EXPECT_FALSE(pin(2)->isInverted());
  std::vector<PhInput*> path = pathOf(pin(2));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back()->driver(), source());
}

TEST_F(PathSearchTest, FailedRerouteRestoresTheOldRoute) {
  twoUnits(Point(4, 4), Point(7, 12));
  // X1 through its input multiplexer, which no new search can take.
  PhConn* mux = tile()->muxObjectCreate(PfuMuxCoord(Point(7, 12), 0));
  mux->inputAt(0)->attachDriver(source());
  pin(0)->attachDriver(mux->outputAt(0));
  EXPECT_FALSE(phaseAwareRoute(tile(), source(), pin(0), true, 1));
  EXPECT_EQ(pin(0)->driver(), mux->outputAt(0));
  EXPECT_EQ(mux->inputAt(0)->driver(), source());
}

// A target beyond what the quick search's fixed node table reaches: the thorough search that
// follows finds a path of the required parity.
TEST_F(PathSearchTest, AFullNodeTableIsFollowedByTheThoroughSearch) {
  readDie(test::completeDieLines(8));
  for (uint8_t parity : {0}) {
    twoUnits(Point(10, 10), Point(25, 50));
    ASSERT_EQ(findPath(tile(), source(), pin(1), parity, false), 0) << int(parity);
    EXPECT_EQ(lastPathSearchStats().nodes, kPathNodeLimit);
    EXPECT_GT(lastPathSearchStats().thoroughNodes, 0);
    EXPECT_LE(lastPathSearchStats().thoroughNodes, thoroughNodeLimit());
    std::vector<PhInput*> path = pathOf(pin(1));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back()->driver(), source());
    EXPECT_EQ(pin(1)->isInverted(), parity == 1);
    EXPECT_FALSE(anySearchMark(path));
  }
}

// Two clears hang on one clear line whose route inverts: the second pin's reroute gives the
// line itself a new route, which rights both pins; the pins stay on the line.
TEST_F(PathSearchTest, ASharedClearLineIsReroutedForAllItsPins) {
  twoUnits(Point(9, 30), Point(3, 14));
  SFu* second = placedUnit(block_, layout_, 3, 15);
  PhInput* pins[2] = {pin(4), siteOf(second)->inputAt(4)};
  PhConn* line = tile()->muxObjectCreate(RouteMuxCoord(Point(3, 16), Level::LEVEL2, Direction::S_CLEAR));
  for (uint8_t parity : {0, 1}) {
    ASSERT_EQ(findPath(tile(), source(), line->inputAt(0), parity, false), 0);
    for (PhInput* p : pins) p->attachDriver(line->outputAt(0));
    if (pins[0]->isInverted()) break;
    for (PhInput* p : pins) p->detachDriver();
    for (PhInput* in : pathOf(line->inputAt(0))) in->detachDriver();
  }
  ASSERT_TRUE(pins[0]->isInverted());
  ASSERT_TRUE(pins[1]->isInverted());
  EXPECT_TRUE(routeWithPhase(source(), pins[1], true));
  for (PhInput* p : pins) {
    EXPECT_FALSE(p->isInverted());
    EXPECT_EQ(p->driver(), line->outputAt(0));
  }
  std::vector<PhInput*> path = pathOf(pins[0]);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back()->driver(), source());
}

}  // namespace
}  // namespace tw
