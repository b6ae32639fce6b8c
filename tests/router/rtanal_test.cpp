// The route constraints: the wire levels of RTMAX and ALIGN, the route box of BBOX, and the
// designator paths of ROUTE.

#include "design/constrnt.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "foundation/msgids.h"
#include "router/rtanal.h"
#include "routertest.h"

namespace tw {
namespace {

// Checks how constraints change a layout's RouteOptions or, for ROUTE, its pin connections. The
// pair constraints carry two numbers, and the tests read the result back from the options as a
// level string, minimum levels or a box. The ROUTE tests place units, take a real output with its
// destinations, describe each hop as two designators and then look at which driver each input ends
// up with. Every test works on the block and default layout made in SetUp, while the options are
// local, so no constraint already applied carries over between tests.
class RouteConstraintTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    block_ = addBlock("R");
    layout_ = block_->defaultLayout();
  }
  PairConstraint pair(ConstraintType kind, int x, int y) {
    return PairConstraint(block_, NamedType::BLOCK, kind, Point(x, y));
  }
  // Gives one character per level, LEVEL0 first, with a dot for a forbidden one, then the magic
  // and clock switches. "xx.. yyy. mc" reads as X up to LEVEL1, Y up to LEVEL2, magic and clock
  // both allowed.
  static std::string levels(const RouteOptions& o) {
    std::string s;
    for (int l = 0; l < 4; ++l) s += o.allowsX(Level(l)) ? 'x' : '.';
    s += ' ';
    for (int l = 0; l < 4; ++l) s += o.allowsY(Level(l)) ? 'y' : '.';
    s += o.allowsMagic() ? " m" : " -";
    s += o.allowsClock() ? 'c' : '-';
    return s;
  }
  // A designator of the pin's resource with the given input or output index.
  static Designator* designatorOf(PhConn* object, int input, int output) {
    // The designator gets a clone, so it does not share the placed object's own coordinate.
    auto* d = new Designator(object->constCoord()->clone());
    d->setInputIndex(input);
    d->setOutputIndex(output);
    return d;
  }
  // The path from the output to the input as a designator list.
  static PtrList* path(PhOutput* from, PhInput* to) {
    // Order matters: the driving output comes first, the driven input second. Only one index of
    // each designator carries information; the other is set to 0.
    auto* list = new PtrList;
    list->append(designatorOf(from->owner(), 0, from->owner()->outputIndex(from)));
    list->append(designatorOf(to->owner(), to->owner()->inputIndex(to), 0));
    return list;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
};

TEST_F(RouteConstraintTest, RtmaxSetsTheLevelsOnce) {
  struct Case {
    int x, y;
    // 4 allows levels up to LEVEL1 and 16 up to LEVEL2, while 0 leaves all four open. A value that
    // is no wire length, such as 5, allows none on its axis.
    const char* levels;
  } cases[] = {{4, 16, "xx.. yyy. mc"}, {1, 0, "x... yyyy -c"}, {5, 4, ".... yy.. -c"}};
  for (const Case& k : cases) {
    // Fresh options for each case, since a second RTMAX on the same options is refused.
    RouteOptions options(layout_);
    PairConstraint c = pair(ConstraintType::RTMAX, k.x, k.y);
    EXPECT_TRUE(applyRtmaxConstraint(&options, &c));
    EXPECT_EQ(levels(options), k.levels) << k.x << " " << k.y;
    PairConstraint second = pair(ConstraintType::RTMAX, 16, 16);
    EXPECT_FALSE(applyRtmaxConstraint(&options, &second));
    EXPECT_EQ(levels(options), k.levels);
  }
}

TEST_F(RouteConstraintTest, AlignSetsMinimumLevelsAfterRtmaxElseTheLevels) {
  RouteOptions after(layout_);
  PairConstraint rtmax = pair(ConstraintType::RTMAX, 4, 16);
  PairConstraint align = pair(ConstraintType::ALIGN, 4, 4);
  applyRtmaxConstraint(&after, &rtmax);
  EXPECT_TRUE(applyAlignConstraint(&after, &align));
  // With RTMAX already applied, the 4 becomes a lower bound on each axis and the allowed levels
  // stay as RTMAX left them.
  EXPECT_EQ(after.minLevelX(), Level::LEVEL1);
  EXPECT_EQ(after.minLevelY(), Level::LEVEL1);
  EXPECT_EQ(levels(after), "xx.. yyy. mc");
  EXPECT_TRUE(after.hasMinLevels());

  RouteOptions alone(layout_);
  EXPECT_TRUE(applyAlignConstraint(&alone, &align));
  EXPECT_EQ(levels(alone), "xx.. yy.. mc");
  // Without RTMAX the 4 limits the allowed levels instead and the minimum stays at LEVEL0, yet
  // hasMinLevels() is still true.
  EXPECT_EQ(alone.minLevelX(), Level::LEVEL0);
  EXPECT_TRUE(alone.hasMinLevels());
  EXPECT_TRUE(alone.levelsFromConstraint());
}

TEST_F(RouteConstraintTest, BboxGivesTheRouteBoxOnce) {
  RouteOptions options(layout_);
  PairConstraint box = pair(ConstraintType::BBOX, 32, 16);
  EXPECT_TRUE(applyRouteBboxConstraint(&options, &box));
  // The pair is a size counted from cell 0, and the box corners are inclusive: 32 by 16 ends at
  // 31, 15.
  EXPECT_EQ(options.routeBox(), Box(0, 0, 31, 15));
  PairConstraint second = pair(ConstraintType::BBOX, 8, 8);
  EXPECT_FALSE(applyRouteBboxConstraint(&options, &second));
  EXPECT_EQ(options.routeBox(), Box(0, 0, 31, 15));
}

TEST_F(RouteConstraintTest, RouteListAppliesEveryEntryAndReportsAnUnreachablePath) {
  SFu* a = placedUnit(block_, layout_, 6, 6);
  SFu* far = placedUnit(block_, layout_, 30, 30);
  Net* n = netFrom(block_, "N", a);
  PhOutput* out = layout_->placedObjectOf(a)->outputAt(0);
  std::vector<PhInput*> reachable;
  // Takes the first two undriven destinations, so a driver found on them later must come from the
  // constraint.
  for (PhInput* d : out->destinations())
    if (reachable.size() < 2 && !d->isDriven()) reachable.push_back(d);
  ASSERT_EQ(reachable.size(), 2u);

  ListConstraint list(n, NamedType::NET, ConstraintType::ROUTE);
  // The bad entry goes first, which shows that a failure makes the result false without stopping
  // the entries after it.
  list.addEntry(path(out, layout_->placedObjectOf(far)->inputAt(1)));   // not reachable
  list.addEntry(path(out, reachable[0]));
  list.addEntry(path(out, reachable[1]));
  RouteOptions options(layout_);
  EXPECT_FALSE(applyRouteListConstraint(&options, &list));
  EXPECT_EQ(reachable[0]->driver(), out);
  EXPECT_EQ(reachable[1]->driver(), out);
  EXPECT_FALSE(layout_->placedObjectOf(far)->inputAt(1)->isDriven());
  EXPECT_EQ(reportTexts(kMsgRouteIncorrect).size(), 1u);
  EXPECT_EQ(reportTexts(kMsgText).size(), 1u);
  EXPECT_TRUE(sawText("Route constraint is"));
  // Applied again, the made pairs count as connected.
  clearReports();
  ListConstraint again(n, NamedType::NET, ConstraintType::ROUTE);
  again.addEntry(path(out, reachable[0]));
  EXPECT_TRUE(applyRouteListConstraint(&options, &again));
  EXPECT_FALSE(sawReport(kMsgRouteIncorrect));
}

// A direct hop, from an output into one of its destinations, reads back as a path of two
// designators, and applying that entry makes the hop again.
TEST_F(RouteConstraintTest, DirectHopIsAnEntryOfTwoDesignators) {
  SFu* a = placedUnit(block_, layout_, 6, 6);
  Net* n = netFrom(block_, "N", a);
  PhOutput* out = layout_->placedObjectOf(a)->outputAt(0);
  ASSERT_FALSE(out->destinations().empty());
  PhInput* hop = out->destinations().front();
  hop->attachDriver(out);
  auto* entry = new PtrList;
  ASSERT_TRUE(connectionPathDesignators(out, hop, *entry));
  ASSERT_EQ(entry->count(), 2);
  // The hop was attached only to read its path. It must be undone here, or the driver check at the
  // end would hold even if the constraint did nothing.
  hop->detachDriver();

  ListConstraint route(n, NamedType::NET, ConstraintType::ROUTE);
  route.addEntry(entry);
  RouteOptions options(layout_);
  EXPECT_TRUE(applyRouteListConstraint(&options, &route));
  EXPECT_EQ(hop->driver(), out);
  EXPECT_FALSE(sawReport(kMsgRouteIncorrect));
}

}  // namespace
}  // namespace tw
