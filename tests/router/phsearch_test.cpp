// The phase-aware path search: its distance estimates, its open list, the parity of the
// paths it attaches, its node limit, the chains that only the complete search keeps (checked
// against every simple path of small pieces of wiring, and one whose only path needs many
// times the earlier forms' nodes), the complete search's budget where no path exists, the
// user's Stop, and the reroute of a routed connection.

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "foundation/random.h"
#include "foundation/util.h"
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
  // The owners of the path's multiplexers, from the pin back to the source.
  static std::vector<PhConn*> muxesOf(PhInput* pin) {
    std::vector<PhConn*> muxes;
    for (PhInput* in : pathOf(pin))
      if (in != pin) muxes.push_back(in->owner());
    return muxes;
  }
  // Of the wiring that the source and the given multiplexers drive, leaves free only those
  // multiplexers and the sink unit's pins: every other input they reach is taken by another
  // net, here the output of a unit far away.
  void leaveFreeOnly(const std::vector<PhConn*>& free) {
    PhOutput* other = siteOf(placedUnit(block_, layout_, 40, 40))->outputAt(0);
    std::set<PhInput*> kept;
    for (PhConn* mux : free) kept.insert(mux->inputAt(0));
    auto take = [&](PhOutput* out) {
      for (PhInput* d : out->destinations())
        if (kept.count(d) == 0 && d->owner() != siteOf(b_) && !d->isDriven())
          d->attachDriver(other);
    };
    take(source());
    for (PhConn* mux : free) take(mux->outputAt(0));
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

// Around two neighbouring cells only a few multiplexers are free. The direct way into the
// sink's X2 (east on a Local wire, then its input multiplexer) arrives inverted. The only even
// way goes from that Local wire into the sink's X3 multiplexer, from there to the cell's
// magic wire, down a Length 4 wire to the X2 multiplexer of a cell below, through that cell's
// magic wire and back up, and re-enters the sink's X2 multiplexer, which the chain that came
// to the magic wire first, with the same parity, holds. Marks that keep only the first chain
// into an input lose that way; the complete search finds it.
TEST_F(PathSearchTest, AChainMayReenterAnInputThatAnEarlierChainHolds) {
  struct Case {
    uint8_t parity;
    bool complete;           // only the complete search finds it
    std::vector<int> path;   // indexes into the free multiplexers, from the pin back
  } cases[] = {{1, false, {1, 0}}, {0, true, {1, 7, 6, 5, 4, 3, 2, 0}}};
  for (const Case& k : cases) {
    twoUnits(Point(20, 20), Point(21, 20));
    const PhCoord* coords[] = {
        new RouteMuxCoord(Point(20, 20), Level::LEVEL0, Direction::EAST),
        new PfuMuxCoord(Point(21, 20), 1),   // the sink's X2
        new PfuMuxCoord(Point(21, 20), 2),   // its X3
        new MagicMuxCoord(Point(21, 20)),    // where the two chains meet
        new RouteMuxCoord(Point(21, 20), Level::LEVEL1, Direction::SOUTH),
        new PfuMuxCoord(Point(21, 17), 1),
        new MagicMuxCoord(Point(21, 17)),
        new RouteMuxCoord(Point(21, 19), Level::LEVEL1, Direction::NORTH),
    };
    std::vector<PhConn*> free;
    for (const PhCoord* c : coords) {
      free.push_back(tile()->muxObjectCreate(*c));
      delete c;
    }
    leaveFreeOnly(free);
    resetPathSearch();
    ASSERT_EQ(findPath(tile(), source(), pin(1), k.parity, false), 0) << int(k.parity);
    EXPECT_EQ(pathSearchTotals().byComplete, k.complete ? 1 : 0) << int(k.parity);
    std::vector<PhConn*> expected;
    for (int i : k.path) expected.push_back(free[static_cast<std::size_t>(i)]);
    EXPECT_EQ(muxesOf(pin(1)), expected) << int(k.parity);
    EXPECT_EQ(pin(1)->isInverted(), k.parity == 1);
    EXPECT_FALSE(anySearchMark(pathOf(pin(1))));
  }
}

// Whether a multiplexer is one the random pieces of wiring below take: within the radius (in
// cells) of the point, and of the kinds whose use the search decides from the path alone (no
// near or far multiplexer with its partner, no clock or clear line, no X1 multiplexer).
bool isPlainMuxNear(PhInput* d, const Point& at, int radius) {
  const PhCoord& c = *d->owner()->constCoord();
  if (!c.isMux() || c.isFarOrNear() || c.isOutMux()) return false;
  if (c.isPfuMux() && c.inputIndex() == 0) return false;
  if ((c.isRouteMux() || c.isEdgeMux()) &&
      (c.direction() == Direction::N_CLOCK || c.direction() == Direction::S_CLEAR))
    return false;
  const Point p = c.gridPoint();
  return std::abs(p.x - at.x) <= radius && std::abs(p.y - at.y) <= radius;
}

// Every parity with which a simple path from the output through the free inputs reaches the
// target, as bits (1 even, 2 odd); the path holds the inputs entered so far.
int paritiesBySimplePaths(PhOutput* out, PhInput* target, const std::set<PhInput*>& free,
                          std::set<PhInput*>& path, int parity) {
  int found = 0;
  for (PhInput* d : out->destinations()) {
    const int p = parity ^ (d->owner()->isInvertingFrom(out) ? 1 : 0);
    if (d == target) found |= 1 << p;
    if (free.count(d) == 0 || path.count(d) != 0) continue;
    path.insert(d);
    found |= paritiesBySimplePaths(d->owner()->outputAt(0), target, free, path, p);
    path.erase(d);
  }
  return found;
}

// A random piece of wiring between the cells at (20, 20) and (21, 20): the sink's X2 and X3
// multiplexers and its magic wire are free, and so is every plain multiplexer within the
// radius of the source that the walks take (the first ones from the source, the rest from
// that magic wire, each step to a random one of the next multiplexers); everything else they
// reach is taken by another net.
struct RandomWiring {
  int walks;
  int fromSource;   // the walks that start at the source
  int steps;
  int radius;
};

class RandomWiringTest : public PathSearchTest {
protected:
  // Makes the wiring on a new pair of units; the free inputs.
  std::set<PhInput*> wire(RandomGenerator& random, const RandomWiring& w) {
    twoUnits(Point(20, 20), Point(21, 20));
    PhConn* magic = tile()->muxObjectCreate(MagicMuxCoord(Point(21, 20)));
    std::set<PhInput*> freeInputs = {
        tile()->muxObjectCreate(PfuMuxCoord(Point(21, 20), 1))->inputAt(0),
        tile()->muxObjectCreate(PfuMuxCoord(Point(21, 20), 2))->inputAt(0), magic->inputAt(0)};
    for (int walk = 0; walk < w.walks; ++walk) {
      PhOutput* out = walk < w.fromSource ? source() : magic->outputAt(0);
      for (int step = 0; step < w.steps; ++step) {
        std::vector<PhInput*> next;
        for (PhInput* d : out->destinations())
          if (isPlainMuxNear(d, Point(20, 20), w.radius)) next.push_back(d);
        if (next.empty()) break;
        PhInput* d = next[static_cast<std::size_t>(random.next()) % next.size()];
        freeInputs.insert(d);
        out = d->owner()->outputAt(0);
      }
    }
    std::vector<PhConn*> free;
    for (PhInput* d : freeInputs) free.push_back(d->owner());
    leaveFreeOnly(free);
    return freeInputs;
  }
};

// Small random pieces of wiring: the search finds a path of a parity exactly when a simple
// path of that parity runs through the free multiplexers.
TEST_F(RandomWiringTest, FindsAPathOfEachParityThatASimplePathHas) {
  RandomGenerator random;
  random.setSeed(4711);
  resetPathSearch();
  for (int trial = 0; trial < 40; ++trial) {
    const std::set<PhInput*> freeInputs = wire(random, {6, 4, 6, 3});
    std::set<PhInput*> path;
    const int parities = paritiesBySimplePaths(source(), pin(1), freeInputs, path, 0);
    for (uint8_t parity : {0, 1}) {
      const bool exists = (parities & (1 << parity)) != 0;
      ASSERT_EQ(findPath(tile(), source(), pin(1), parity, false) == 0, exists)
          << "trial " << trial << " parity " << int(parity);
      if (!exists) continue;
      EXPECT_EQ(pin(1)->isInverted(), parity == 1);
      for (PhInput* in : pathOf(pin(1))) in->detachDriver();
    }
  }
  // Some of the paths take a chain that the marks of the first chain into an input lose.
  EXPECT_GT(pathSearchTotals().byComplete, 0);
}

// A larger piece of wiring whose only even path takes a long detour: the earlier forms give
// up after some hundreds of nodes, and the complete form needs more than a few times theirs
// to find the path. It still finds it, through the free multiplexers only.
TEST_F(RandomWiringTest, TheCompleteSearchFindsAPathThatNeedsManyTimesTheEarlierFormsNodes) {
  RandomGenerator random;
  random.setSeed(5763);
  const std::set<PhInput*> freeInputs = wire(random, {14, 9, 11, 5});
  resetPathSearch();
  ASSERT_EQ(findPath(tile(), source(), pin(1), 0, false), 0);
  const PathSearchTotals totals = pathSearchTotals();
  EXPECT_EQ(totals.byComplete, 1);
  EXPECT_GT(totals.completeNodes,
            kCompleteBudgetFactor * (totals.quickNodes + totals.largeNodes + totals.thoroughNodes));
  const std::vector<PhInput*> path = pathOf(pin(1));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back()->driver(), source());
  EXPECT_FALSE(pin(1)->isInverted());
  for (PhInput* in : path) {
    if (in == pin(1)) continue;
    EXPECT_EQ(freeInputs.count(in), 1u);
  }
  EXPECT_FALSE(anySearchMark(std::vector<PhInput*>(freeInputs.begin(), freeInputs.end())));
}

// Around two neighbouring cells every multiplexer the search may walk within one cell of the
// source is free, but for the sink's X2 multiplexer; everything else they reach is taken. No
// path exists, yet the chains through the free region are countless: the complete search
// gives up within its budget, a few times the nodes of the forms before it or the floor under
// that, and leaves nothing attached and no mark.
TEST_F(PathSearchTest, AFailingSearchInACrowdedRegionEndsWithinItsBudget) {
  twoUnits(Point(20, 20), Point(21, 20));
  PhConn* targetMux = tile()->muxObjectCreate(PfuMuxCoord(Point(21, 20), 1));
  auto isFree = [&](PhConn* owner) {
    if (owner == targetMux || !owner->isOnMux()) return false;
    const PhCoord& c = *owner->constCoord();
    if (c.isPfuMux() && c.inputIndex() == 0) return false;
    if ((c.isRouteMux() || c.isEdgeMux()) &&
        (c.direction() == Direction::N_CLOCK || c.direction() == Direction::S_CLEAR))
      return false;
    const Point p = c.gridPoint();
    return std::abs(p.x - 20) <= 1 && std::abs(p.y - 20) <= 1;
  };
  std::set<PhConn*> region;
  std::vector<PhConn*> free;
  std::vector<PhOutput*> outputs = {source()};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (PhInput* d : outputs[i]->destinations()) {
      if (!isFree(d->owner()) || !region.insert(d->owner()).second) continue;
      free.push_back(d->owner());
      outputs.push_back(d->owner()->outputAt(0));
    }
  }
  leaveFreeOnly(free);
  resetPathSearch();
  EXPECT_EQ(findPath(tile(), source(), pin(1), 0, false), 3);
  const PathSearchTotals totals = pathSearchTotals();
  EXPECT_EQ(totals.failed, 1);
  EXPECT_GT(totals.thoroughNodes, 0);
  EXPECT_GT(totals.completeNodes, 0);
  const long earlier = totals.quickNodes + totals.largeNodes + totals.thoroughNodes;
  EXPECT_LE(totals.completeNodes,
            std::max<long>(kCompleteNodeFloor, kCompleteBudgetFactor * earlier));
  EXPECT_FALSE(pin(1)->isDriven());
  std::vector<PhInput*> inputs;
  for (PhConn* mux : free) inputs.push_back(mux->inputAt(0));
  EXPECT_FALSE(anySearchMark(inputs));
  for (PhInput* in : inputs) EXPECT_FALSE(in->isDriven());
}

// The user's Stop (the abort check answering 1) or Cancel (2) ends a search under way with 4,
// nothing attached; a reroute that it ends puts the old route back and says it was stopped.
TEST_F(PathSearchTest, TheUsersStopEndsTheSearch) {
  for (int answer : {1, 2}) {
    twoUnits(Point(2, 2), Point(30, 30));
    int polls = 0;
    messenger().abortCheck = [&polls, answer] { return ++polls >= 2 ? answer : 0; };
    EXPECT_EQ(findPath(tile(), source(), pin(1), 0, false), 4) << answer;
    EXPECT_EQ(polls, 2) << answer;
    EXPECT_TRUE(lastPathSearchStats().stopped);
    EXPECT_FALSE(pin(1)->isDriven());
    messenger().abortCheck = nullptr;
    ASSERT_EQ(findPath(tile(), source(), pin(1), 1, false), 0);
    const std::vector<PhInput*> old = pathOf(pin(1));
    messenger().abortCheck = [answer] { return answer; };
    EXPECT_FALSE(routeWithPhase(source(), pin(1), true));
    EXPECT_TRUE(lastPathSearchStats().stopped);
    messenger().abortCheck = nullptr;
    EXPECT_EQ(pathOf(pin(1)), old);
    EXPECT_TRUE(pin(1)->isInverted());
    EXPECT_TRUE(routeWithPhase(source(), pin(1), true));
    EXPECT_FALSE(lastPathSearchStats().stopped);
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
