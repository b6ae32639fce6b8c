// A layout's route options: the default wire levels, loading from the layout and the
// settings, the connection count's effect, the wire boundaries and the route box.

#include "device/die.h"
#include "routertest.h"

namespace tw {
namespace {

// Checks how a layout's route options come to hold their values: from the span of the route box,
// from the layout's placed units and connections, from the settings file and from calls made by
// the user. The options that routeOptionsOf returns are already loaded, so the tests set up
// blocks, sinks and settings before they first ask for them. The last two tests cover free
// functions: the test for a wire boundary, and the fitting and clamping of the route box.
class RouteOptionsTest : public test::RouterTest {};

// Levels are cumulative: a span that needs one level allows every lower one too. Columns 0 to 2
// need LEVEL0 only, while 0 to 3 add LEVEL1.
TEST_F(RouteOptionsTest, DefaultLevelsFollowTheBoxSpan) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  RouteOptions options(layout);
  struct Case {
    int a, b;
    Level level;
  } cases[] = {{0, 2, Level::LEVEL0},  {0, 3, Level::LEVEL1},  {3, 7, Level::LEVEL1},
               {2, 9, Level::LEVEL1},  {0, 15, Level::LEVEL2}, {10, 20, Level::LEVEL2},
               {0, 40, Level::LEVEL3}, {-1, 1, Level::LEVEL0}};
  for (const Case& k : cases) {
    // The box is one row high, so Y stays at LEVEL0 however wide the columns run.
    options.setRouteBox(Box(k.a, 5, k.b, 5));
    // The same options object serves all cases, so each computation must also withdraw levels:
    // 0..40 allows LEVEL3, and -1..1 right after it must fall back to LEVEL0.
    options.computeDefaultLevels();
    for (int l = Level::LEVEL0; l < Level::LEVEL_END; ++l) {
      EXPECT_EQ(options.allowsX(Level(l)), l <= k.level) << k.a << ".." << k.b << " level " << l;
      EXPECT_EQ(options.allowsY(Level(l)), l == 0);
    }
    EXPECT_FALSE(options.allowsClock());
    EXPECT_EQ(options.allowsMagic(), false);
  }
  options.setRouteBox(Box(0, 0, 3, 3));
  options.computeDefaultLevels();
  EXPECT_TRUE(options.allowsMagic());
  EXPECT_TRUE(options.allowsClock());
}

TEST_F(RouteOptionsTest, PlacedContentsWithoutConnectionsAllowLocalOnly) {
  LayoutBlock* block = addBlock("SUB");
  block->clearProvisionalTop();
  Layout* layout = block->defaultLayout();
  placedUnit(block, layout, 5, 9);
  placedUnit(block, layout, 30, 9);
  RouteOptions* options = routeOptionsOf(layout);
  EXPECT_TRUE(options->allowsX(Level::LEVEL0));
  EXPECT_FALSE(options->allowsX(Level::LEVEL1));
  EXPECT_FALSE(options->allowsY(Level::LEVEL1));
  EXPECT_FALSE(options->allowsMagic());
  EXPECT_FALSE(options->allowsClock());
  EXPECT_EQ(options->routeBox(), Box(5, 8, 30, 9));   // y 9 lies off a 4-row boundary
  EXPECT_FALSE(options->orderingChecked());
  EXPECT_TRUE(options->prerouteColinears());
  EXPECT_EQ(options->maxRipCount(), 5);
  EXPECT_EQ(options->ripUpPercent(), 5);
}

TEST_F(RouteOptionsTest, LoadWithConnectionsFitsLevelsAndAppliesConstraintsOnce) {
  LayoutBlock* block = addBlock("SUB");
  block->clearProvisionalTop();
  Layout* layout = block->defaultLayout();
  Net* n = netFrom(block, "N", placedUnit(block, layout, 1, 1));
  n->addSinkPin(placedUnit(block, layout, 2, 21), SFu::X1);
  // The connections must exist before the options are first requested; without them the result
  // would be the Local-only one of the test above.
  rebuildNetSinks(layout);
  RouteOptions* options = routeOptionsOf(layout);
  EXPECT_TRUE(options->constraintsApplied());
  EXPECT_TRUE(options->orderingChecked());
  EXPECT_EQ(options->routeBox(), Box(1, 0, 2, 21));
  EXPECT_TRUE(options->allowsY(Level::LEVEL2));   // 0..21 crosses one 16-row boundary
  EXPECT_FALSE(options->allowsY(Level::LEVEL3));
  EXPECT_FALSE(options->allowsX(Level::LEVEL1));
  EXPECT_GT(LayoutSinkIterator(layout).first()->routeOrder(), 0);

  // The user's box and choices stay while the box is on; switched off, load runs again.
  options->markUserSet();
  // With the box on and marked as the user's, load must leave this flag alone.
  options->setUseSingleRouteBox(true);
  options->load();
  EXPECT_TRUE(options->useSingleRouteBox());
  Box off;
  // A default-constructed box counts as switched off and contains no point, not even the source's
  // cell.
  options->setRouteBox(off);
  EXPECT_FALSE(options->routeBoxContains(Point(1, 1)));
  // The user's mark no longer protects anything once the box is off: load clears the single-box
  // flag and fits a box around the units again.
  options->load();
  EXPECT_FALSE(options->useSingleRouteBox());
  EXPECT_FALSE(options->routeBoxDisabled());
  EXPECT_TRUE(options->routeBoxContains(Point(1, 1)));
}

// The limit lies between 600 and 601 connections: 200 units with three pins each give 600, and one
// X2 pin more turns the option off.
TEST_F(RouteOptionsTest, ManyConnectionsSwitchPrerouteColinearsOff) {
  for (int extra : {0, 1}) {
    LayoutBlock* block = addBlock(extra == 0 ? "B600" : "B601");
    Net* n = netFrom(block, "N", unitOf(block));
    for (int k = 0; k < 200; ++k) {
      SFu* u = unitOf(block);
      for (int pin : {SFu::X1, SFu::CLK, SFu::CLR}) n->addSinkPin(u, pin);
    }
    if (extra != 0) n->addSinkPin(unitOf(block), SFu::X2);
    Layout* layout = block->defaultLayout();
    resetRouting(layout);
    EXPECT_EQ(routeSinkCount(layout), 600 + extra);
    EXPECT_EQ(routeOptionsOf(layout)->prerouteColinears(), extra == 0);
  }
}

TEST_F(RouteOptionsTest, SettingsAreReadOnLoad) {
  std::string dir = test::scratchDirectory("routeopt");
  // The file has to be in place before the options are created; its MaxRipCount of 3 then replaces
  // the 5 seen without it, and a RerouteInvCont of 2 reads as off.
  test::ScopedSettings settings(dir + "/tarnwell.ini",
                                "[Place and Route]\nRerouteInvCont=2\nMaxRipCount=3\n");
  RouteOptions* options = routeOptionsOf(addBlock("TOP")->defaultLayout());
  EXPECT_FALSE(options->rerouteInvCont());
  EXPECT_EQ(options->maxRipCount(), 3);
  options->setRipUpPercent(9);
  options->load();
  // The settings name no rip-up percentage, so load keeps the 9 set by hand.
  EXPECT_EQ(options->ripUpPercent(), 9);
}

// At LEVEL1 a north or east wire ends where the coordinate leaves remainder 3 by 4 (7, 11), a
// south or west one where it leaves 0 (8, -4); LEVEL2 does the same by 16 (31, 16). Clock and
// clear lines follow north and south, but have no boundary at LEVEL0.
TEST_F(RouteOptionsTest, WireBoundaries) {
  struct Case {
    Point p;
    Level level;
    Direction d;
    bool boundary;
  } cases[] = {
      {Point(1, 1), Level::LEVEL0, Direction::NORTH, true},
      {Point(1, 7), Level::LEVEL1, Direction::NORTH, true},
      {Point(1, 6), Level::LEVEL1, Direction::NORTH, false},
      {Point(1, 31), Level::LEVEL2, Direction::NORTH, true},
      {Point(1, 8), Level::LEVEL1, Direction::SOUTH, true},
      {Point(1, -4), Level::LEVEL1, Direction::SOUTH, true},
      {Point(1, -1), Level::LEVEL1, Direction::NORTH, false},   // signed remainder -1
      {Point(11, 0), Level::LEVEL1, Direction::EAST, true},
      {Point(16, 0), Level::LEVEL2, Direction::WEST, true},
      {Point(0, 3), Level::LEVEL0, Direction::N_CLOCK, false},
      {Point(0, 3), Level::LEVEL1, Direction::N_CLOCK, true},
      {Point(0, 16), Level::LEVEL2, Direction::S_CLEAR, true},
      {Point(0, 16), Level::LEVEL0, Direction::S_CLEAR, false},
      {Point(0, 0), Level::LEVEL3, Direction::NORTH, false},
      {Point(0, 0), Level::LEVEL0, Direction::MAGIC, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(isWireBoundary(k.p, k.level, k.d), k.boundary)
        << k.p.text() << " " << int(k.level) << " " << int(k.d);
}

TEST_F(RouteOptionsTest, RouteBoxIsFittedToTheDie) {
  test::useDie(8);
  const int c = Die::cellsPerSide();
  LayoutBlock* topBlock = addBlock("TOP");
  RouteOptions top(topBlock->defaultLayout());
  // For the top block the requested box does not matter: it gets the whole die plus one cell
  // beyond each side.
  fitRouteBox(&top, Box(3, 3, 5, 5));
  EXPECT_EQ(top.routeBox(), Box(-1, -1, c, c));
  // Asked before the clamp, so that the report found after it can only come from the clamp.
  EXPECT_FALSE(sawReport(49474));

  // Only coordinates outside the die's box are cut, -5 to -1 and 140 to 128; rows 0 to 20 stay.
  clampRouteBox(&top, Point(-5, 0), Point(140, 20));
  EXPECT_EQ(top.routeBox(), Box(-1, 0, 128, 20));
  EXPECT_TRUE(sawReport(49474));

  LayoutBlock* subBlock = addBlock("SUB");
  // Unlike the top block, this one gets a box near the requested one, with columns held to 0..127.
  subBlock->clearProvisionalTop();
  struct Case {
    Box in, out;
  } cases[] = {
      {Box(3, 8, 20, 20), Box(3, 4, 20, 20)},
      {Box(8, 8, 20, 20), Box(7, 4, 20, 20)},
      {Box(-1, -1, 5, 5), Box(0, 0, 16, 16)},
      {Box(120, 2, 128, 128), Box(111, 0, 127, 128)},
  };
  for (const Case& k : cases) {
    // Each case needs fresh options, since a box left on by the previous case would only be
    // enlarged.
    RouteOptions sub(subBlock->defaultLayout());
    fitRouteBox(&sub, k.in);
    EXPECT_EQ(sub.routeBox(), k.out) << k.in.text();
  }
  // A box already on only grows.
  RouteOptions grown(subBlock->defaultLayout());
  // Alone, the second box would fit to (3, 4, 20, 20); joined with this one it keeps the lower
  // corner (1, 0).
  grown.setRouteBox(Box(1, 0, 2, 2));
  fitRouteBox(&grown, Box(3, 8, 20, 20));
  EXPECT_EQ(grown.routeBox(), Box(1, 0, 20, 20));
}

}  // namespace
}  // namespace tw
