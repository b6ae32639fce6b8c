// Automatic place and route: the example netlists taken to a placed and routed state, each
// sub-layout once; the Route After Place setting.

#include <map>
#include <string>
#include <vector>

#include "exampletest.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "progressfake.h"
#include "router/layapr.h"
#include "routertest.h"
#include "session/edhooks.h"

namespace tw {
namespace {

class AprTest : public test::RouterTest {};
class AprExampleTest : public test::ExampleTest {};

TEST_F(AprExampleTest, EveryExampleIsPlacedAndRoutedWithEachSubLayoutOnce) {
  std::string dir = test::scratchDirectory("router-apr");
  for (const char* name : test::exampleNames()) {
    // lfsr16 places completely but one connection stays unrouted after the rip-up rounds
    // (see the routing of the examples): the run says so.
    const bool partial = std::string(name) == "lfsr16";
    clearReports();
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(dir.c_str())));
    TopLayout design;
    ASSERT_TRUE(test::openExample(dir, name, design));
    Layout* top = design.findLayout(String());
    ASSERT_NE(top, nullptr) << name;
    const int total = top->unplacedCount() + top->unplacedInsideCount();
    test::RecordingProgress progress;
    EXPECT_EQ(placeAndRouteLayout(top, true), partial ? 1 : 0) << name;
    if (!partial) {
      for (const test::Report& r : reports())
        EXPECT_LT(r.severity, 3) << name << ": " << r.id << " " << r.text;
    }
    EXPECT_TRUE(isLayoutComplete(top)) << name;
    EXPECT_EQ(isLayoutRouted(top), !partial) << name;
    // The run's range, and one placing per layout.
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events[0].call, "range");
    EXPECT_EQ(progress.events[0].b, total);
    std::map<std::string, int> placings;
    std::string title;
    for (const auto& e : progress.events) {
      if (e.call == "text" && e.a == 1) title = e.text;
      if (e.call == "text" && e.a == 2 && e.text == "Place...") ++placings[title];
    }
    for (const auto& [layout, count] : placings) EXPECT_EQ(count, 1) << name << " " << layout;
    EXPECT_EQ(progress.events.back().call, "position");
    EXPECT_EQ(progress.events.back().a, total);
  }
}

TEST_F(AprTest, RouteAfterPlaceOffLeavesRoutingOut) {
  LayoutBlock* block = addBlock("A");
  SFu* a = unitOf(block);
  SFu* b = unitOf(block);
  netFrom(block, "N", a)->addSinkPin(b, SFu::X2);
  Layout* layout = block->defaultLayout();
  ASSERT_EQ(layout->unplacedCount(), 2);
  EXPECT_EQ(placeAndRouteLayout(layout, false), 1);
  EXPECT_TRUE(isLayoutComplete(layout));
  EXPECT_EQ(reportTexts(kMsgNotRoutedAfterPlace).size(), 1u);
  // Placed, not routed: reported again, and done.
  clearReports();
  EXPECT_EQ(placeAndRouteLayout(layout, false), 0);
  EXPECT_EQ(reportTexts(kMsgNotRoutedAfterPlace).size(), 1u);
}

// The progress position after placing a layout is the run's total less the mean of the
// unplaced totals before and after (integer division), then the total less what is left.
TEST_F(AprTest, ProgressFollowsTheUnplacedTotals) {
  LayoutBlock* sub = addBlock("SUB");
  for (int i = 0; i < 3; ++i) unitOf(sub);
  LayoutBlock* top = addBlock("TOP");
  top->getOrCreateInstance(String("SUB"), String("U"));
  Layout* layout = top->defaultLayout();
  sub->defaultLayout()->linkSubLayouts();
  layout->linkSubLayouts();
  // One instance and the three units inside it.
  ASSERT_EQ(layout->unplacedCount() + layout->unplacedInsideCount(), 4);
  test::RecordingProgress progress;
  EXPECT_EQ(placeAndRouteLayout(layout, true), 0);
  std::vector<int> positions;
  for (const auto& e : progress.events)
    if (e.call == "position") positions.push_back(e.a);
  // SUB placed: 4 - (4 + 1) / 2, then 4 - 1; TOP placed: 4 - (1 + 0) / 2, then 4 - 0.
  EXPECT_EQ(positions, (std::vector<int>{2, 3, 4, 4}));
}

// Whether a layout is routed is checked under the session's wait cursor, taken once and
// given back, whatever the answer; a layout not placed completely is answered at once.
TEST_F(AprTest, TheRoutedCheckTakesTheSessionsWaitCursor) {
  struct CursorApplication : EditorApplication {
    std::vector<bool> shown;
    void showWaitCursor(bool on) override { shown.push_back(on); }
  };
  CursorApplication app;
  session_.setApplication(&app);
  struct Restore {
    EditSession& session;
    ~Restore() { session.setApplication(nullptr); }
  } restore{session_};
  LayoutBlock* block = addBlock("A");
  netFrom(block, "N", unitOf(block))->addSinkPin(unitOf(block), SFu::X2);
  Layout* layout = block->defaultLayout();
  EXPECT_FALSE(isLayoutRouted(layout));
  EXPECT_TRUE(app.shown.empty());
  const std::vector<bool> onThenOff{true, false};
  ASSERT_EQ(placeAndRouteLayout(layout, false), 1);
  app.shown.clear();
  EXPECT_FALSE(isLayoutRouted(layout));
  EXPECT_EQ(app.shown, onThenOff);
  ASSERT_EQ(placeAndRouteLayout(layout, true), 0);
  app.shown.clear();
  EXPECT_TRUE(isLayoutRouted(layout));
  EXPECT_EQ(app.shown, onThenOff);
  EXPECT_EQ(session_.waitCount(), 0);
}

}  // namespace
}  // namespace tw
