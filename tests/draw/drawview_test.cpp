// The drawing manager's view: the opening box, zoom, scroll, scale and font.
#include <gtest/gtest.h>

#include <memory>

#include "device/die.h"
#include "device/dpoint.h"
#include "draw/drawmgr.h"
#include "layouttest.h"

namespace tw {
namespace {

class DrawViewTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    layout = addBlock("TOP")->defaultLayout();
  }
  // Settings of the test's own (the zoom and font keys).
  void settings(const std::string& text) {
    // The old settings must end before the new ones begin; assignment alone would build the new
    // object first and destroy the old one after it.
    settings_.reset();
    settings_ = std::make_unique<test::ScopedSettings>(
        test::scratchDirectory("drawview") + "/tarnwell.ini", text);
  }
  std::unique_ptr<DrawManager> manager(const Box& box, Point window = Point(600, 600)) {
    auto dm = std::make_unique<DrawManager>(layout, nullptr);
    // fitLayout passes on the window size and leaves an opening box, which setViewBox then
    // replaces.
    dm->fitLayout(window);
    dm->setViewBox(box);
    return dm;
  }

  Layout* layout = nullptr;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(DrawViewTest, NothingPlacedOpensOnTheCornerAndZoomBoxesTakeInTheLowRings) {
  DrawManager dm(layout, nullptr);
  dm.fitLayout(Point(600, 600));
  EXPECT_EQ(dm.viewBox(), Box(-1, -1, 5, 5));
  // Cells -1 to 5 cover the drawing units from 0 to the start of cell 6 at 728, and 57600 / 728 is
  // cut to 79.
  EXPECT_EQ(dm.numerator(), 600 * 96 / cellToDrawing(6));
  EXPECT_EQ(dm.visibleBox().lowerLeft(), Point(-1, -1));
  EXPECT_EQ(dm.origin(), Point(0, 0));

  const int last = Die::cellsPerSide() - 1;
  struct Case {
    Box asked, shown;
  };
  // A low edge at cell 0 moves out to -1, each axis by itself; a box ending at the last cell is
  // not widened.
  const Case cases[] = {
      {Box(0, 3, 7, 10), Box(-1, 3, 7, 10)},
      {Box(3, 0, 10, 7), Box(3, -1, 10, 7)},
      {Box(last - 7, last - 7, last, last), Box(last - 7, last - 7, last, last)},
  };
  for (const Case& c : cases) {
    dm.setViewBox(c.asked);
    EXPECT_EQ(dm.viewBox(), c.shown) << c.asked.text().c_str();
    EXPECT_EQ(dm.origin(), cellToDrawing(c.shown.lowerLeft()));
  }
}

TEST_F(DrawViewTest, ZoomFactorIsHeldToTwoToEightAndZoomInKeepsTheCentre) {
  struct Case {
    const char* factor;
    Box after;
  };
  // A 17 x 17 view: (17 - 1) / f cells, centred.
  const Case cases[] = {
      {"0", Box(14, 14, 22, 22)}, {"1", Box(14, 14, 22, 22)}, {"2", Box(14, 14, 22, 22)},
      {"4", Box(16, 16, 20, 20)}, {"20", Box(17, 17, 19, 19)},
  };
  // Factors 0 and 1 act as 2, and 20 acts as 8: 16 / 8 = 2 leaves 17 to 19 around the centre 18.
  for (const Case& c : cases) {
    settings(std::string("[View Options]\nZoomFactor=") + c.factor + "\n");
    auto dm = manager(Box(10, 10, 26, 26));
    EXPECT_TRUE(dm->zoomIn());
    EXPECT_EQ(dm->viewBox(), c.after) << c.factor;
  }
  settings("");
  auto small = manager(Box(10, 10, 13, 13));
  // (4 - 1) / 2 leaves only 1 between the edges, so the zoom is refused and the view stays; five
  // cells leave 2 and pass.
  EXPECT_FALSE(small->zoomIn());
  EXPECT_EQ(small->viewBox(), Box(10, 10, 13, 13));
  auto five = manager(Box(10, 10, 14, 14));
  EXPECT_TRUE(five->zoomIn());
  EXPECT_EQ(five->viewBox(), Box(11, 11, 13, 13));
}

TEST_F(DrawViewTest, ConstantOriginKeepsTheLowerLeftCellBothWays) {
  settings("[View Options]\nZoomConstOrigin=1\n");
  auto dm = manager(Box(10, 20, 26, 36));
  EXPECT_TRUE(dm->zoomIn());
  // Half of the 16 between the edges is added to the kept corner: 10 + 8 and 20 + 8.
  EXPECT_EQ(dm->viewBox(), Box(10, 20, 18, 28));
  EXPECT_TRUE(dm->zoomOut());
  EXPECT_EQ(dm->viewBox(), Box(10, 20, 26, 36));
}

TEST_F(DrawViewTest, ZoomOutStaysOnTheChipKeepingItsWidthAtTheEdge) {
  settings("");
  const int n = Die::cellsPerSide();
  // The right edge is one short of the limit n + 2, so x can't grow evenly and has to shift, while
  // y has room on both sides.
  auto dm = manager(Box(n - 10, 10, n + 1, 21));
  EXPECT_TRUE(dm->zoomOut());
  // 12 wide: 22 after, moved left off the far edge.
  EXPECT_EQ(dm->viewBox(), Box(n + 2 - 21, 5, n + 2, 26));
  int steps = 0;
  while (dm->zoomOut()) {
    // The loop ends when zoomOut has nothing left to widen; the cap keeps a view that never gets
    // there from hanging the test.
    ASSERT_LT(++steps, 20);
    EXPECT_GE(dm->viewBox().x1, -1);
    EXPECT_GE(dm->viewBox().y1, -1);
    EXPECT_LE(dm->viewBox().x2, n + 2);
    EXPECT_LE(dm->viewBox().y2, n + 2);
  }
  EXPECT_EQ(dm->visibleBox().lowerLeft(), Point(-1, -1));
}

TEST_F(DrawViewTest, ThumbAndPageScrolling) {
  auto dm = manager(Box(20, 20, 35, 35));
  // Measured on the visible box, since that is what scrolling moves.
  const int span = dm->visibleBox().x2 - dm->visibleBox().x1 + 1;
  dm->scrollHorizontal(0, 0);
  EXPECT_EQ(dm->visibleBox().x1, -1);
  EXPECT_EQ(dm->origin().x, 0);
  // Far past the end: x1 is held at maxColumns - span, so the last column shown is maxColumns - 1
  // and the width is kept.
  dm->scrollHorizontal(0, 1000);
  EXPECT_EQ(dm->visibleBox().x1, dm->maxColumns() - span);
  EXPECT_EQ(dm->visibleBox().x2 - dm->visibleBox().x1 + 1, span);
  dm->scrollVertical(9, 0);   // top
  EXPECT_EQ(dm->visibleBox().y1, dm->maxRows() - span);
  dm->scrollVertical(7, 0);   // a page down
  // A page is three quarters of the view, so some rows stay in sight; a span of 16 would move by
  // 12.
  EXPECT_EQ(dm->visibleBox().y1, dm->maxRows() - span - 3 * span / 4);
  EXPECT_THROW(dm->scrollHorizontal(1, 0), test::ProgramEnded);

  DrawManager fresh(layout, nullptr);
  // Without fitLayout there is no view to move, and both calls leave the box empty.
  fresh.scrollHorizontal(8, 0);
  fresh.scrollVertical(5, 0);
  EXPECT_TRUE(fresh.visibleBox().isEmpty());
}

TEST_F(DrawViewTest, FixedSizeKeepsTheFontSizeElseItFollowsTheScale) {
  settings("[Fonts]\nFontSize=10\nFixedSize=1\n");
  EXPECT_EQ(manager(Box(-1, -1, 100, 100))->fontHeight(), 10);
  settings("[Fonts]\nFontSize=10\n");
  auto far = manager(Box(-1, -1, 100, 100), Point(200, 200));
  // Cells -1 to 100 need 10616 units, and 200 * 96 / 10616 is cut to 1. The font would then be 10
  // * 1 / 96 = 0 high, so it is held at 1.
  EXPECT_EQ(far->numerator(), 1);
  EXPECT_EQ(far->fontHeight(), 1);
  auto near = manager(Box(10, 10, 11, 11));
  EXPECT_EQ(near->fontHeight(), 10 * near->numerator() / 96);
}

}  // namespace
}  // namespace tw
