/*
 * Draws through a DrawSpace whose window and scale are set by hand, and compares what reaches the
 * recording canvas. The scale is num / 96 and the window is 300 high, so expected pixels can be
 * worked out on paper. Cases clear the canvas between them, since its listing and line count add
 * up.
 */
#include <gtest/gtest.h>

#include "draw/drawprim.h"
#include "testsupport.h"

namespace tw {
namespace {

// The manager's drawing state opened up for the test.
struct Space : DrawSpace {
  using DrawSpace::cellOrigin_;
  using DrawSpace::num_;
  using DrawSpace::origin_;
  using DrawSpace::windowSize_;
};

class DrawPrimTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    space.setCanvas(&canvas);
    space.windowSize_ = Point(400, 300);
    atNum(96);
  }
  void atNum(int num) {
    space.num_ = num;
    // The table is made from num_, so it must be rebuilt after each change or drawing would go on
    // at the old scale.
    space.rebuildScaleTable();
    canvas.clear();
  }
  RecordingCanvas canvas;
  Space space;
};

TEST_F(DrawPrimTest, DeviceCoordinatesAreTurnedOverAndHeld) {
  space.moveTo(Point(100000, -100000));
  // y is turned over first and held afterwards: 300 - (300 + 32768) = -32768, one past the limit,
  // becomes -32767.
  space.lineTo(Point(-40000, 300 + 32768));
  space.lineTo(Point(10, 20));
  EXPECT_EQ(canvas.listing(), "M 32767 32767\nL -32767 -32767\nL 10 280\n");
}

TEST_F(DrawPrimTest, SmallShapesVanishBelowTwoPixels) {
  struct Case {
    int num;
    Box box;
    bool drawn;
  };
  // A side counts as its length times num / 96: one unit is under 2 pixels at 191 and reaches 2 at
  // 192, while four units get there at 48.
  const Case cases[] = {
      {191, Box(10, 10, 11, 11), false}, {192, Box(10, 10, 11, 11), true},
      {47, Box(-2, -2, 2, 2), false},             {48, Box(-2, -2, 2, 2), true},
      {96, Box(0, 0, 1, 5), true},       // one side large enough is enough
  };
  for (const Case& c : cases) {
    atNum(c.num);
    space.drawLocalRectAt(Point(40, 40), c.box);
    EXPECT_EQ(canvas.lineCount(), c.drawn ? 4 : 0) << c.num;
    canvas.clear();
    space.drawLocalCrossAt(Point(40, 40), c.box);
    EXPECT_EQ(canvas.lineCount(), c.drawn ? 2 : 0) << c.num;
  }
}

TEST_F(DrawPrimTest, ArrowheadsDrawFromNum96AndPointAwayFromTheShaft) {
  atNum(95);
  space.drawArrowHead(Point(10, 10), Direction::NORTH);
  // Only the move to the tip is left: 10 * 95 / 96 is cut to 9, and 300 - 9 = 291.
  EXPECT_EQ(canvas.listing(), "M 9 291\n");
  atNum(96);
  space.cellOrigin_ = Point(100, 100);
  space.drawArrowHead(Point(10, 10), Direction::NORTH);
  // The tip is at 100 + 10 = 110, turned over to 190. Device y grows downwards, so the corners at
  // 192 lie below it and the head points up.
  EXPECT_EQ(canvas.listing(), "M 110 190\nL 109 192\nL 111 192\nL 110 190\n");

  struct Case {
    Point from, to;
    Direction expected;
  };
  // On these even diagonals x wins: 4 across and 4 down is EAST. Two equal points count as SOUTH.
  const Case cases[] = {
      {{5, 5}, {5, 5}, Direction::SOUTH}, {{5, 9}, {5, 5}, Direction::SOUTH},
      {{5, 1}, {5, 5}, Direction::NORTH}, {{1, 9}, {5, 5}, Direction::EAST},
      {{9, 1}, {5, 5}, Direction::WEST},
  };
  for (const Case& c : cases) {
    canvas.clear();
    space.drawArrowTo(c.from, c.to);
    std::string arrow = canvas.listing();
    canvas.clear();
    space.drawArrowHead(c.to, c.expected);
    EXPECT_EQ(arrow, canvas.listing()) << c.from.text().c_str();
  }
  EXPECT_THROW(space.drawArrowHead(Point(1, 1), Direction::MAGIC), test::ProgramEnded);
}

TEST_F(DrawPrimTest, XorLinesDrawnTwiceLeaveTheCanvasUnchanged) {
  canvas.setPen(6);
  space.drawRectangle(Box(1, 1, 5, 5));
  std::string before = canvas.listing();
  space.setXorMode(true);
  for (int i = 0; i < 2; ++i) {
    space.moveTo(Point(0, 0));
    space.lineTo(Point(50, 60));
    space.drawRectangle(Box(10, 10, 20, 30));
    if (i == 0) {
      // One line and four sides of the rectangle; the second pass over the same points takes them
      // out again.
      EXPECT_EQ(canvas.xorSegments().size(), 5u);
    }
  }
  space.setXorMode(false);
  EXPECT_TRUE(canvas.xorSegments().empty());
  EXPECT_FALSE(canvas.xorMode());
  EXPECT_EQ(canvas.lineCount(), 4);
  EXPECT_EQ(canvas.listing().substr(0, before.size()), before);
}

TEST_F(DrawPrimTest, LocalPointsBeyondTheTableScaleByTheSameRatio) {
  atNum(192);
  EXPECT_EQ(space.scaled(96), 192);
  EXPECT_EQ(space.scaled(-2), -4);
  EXPECT_EQ(space.scaled(100), 200);
  space.origin_ = Point(120, 120);
  // The origin comes off before scaling: (216 - 120) * 192 / 96 = 192.
  EXPECT_EQ(space.drawingToWindow(Point(216, 120)), Point(192, 0));
}

}  // namespace
}  // namespace tw
