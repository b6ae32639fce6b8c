/*
 * Checks the integer geometry of Point and Box, the alignment helpers and the rounding helpers
 * against worked values. The expected images of a transform are computed here from matrices and
 * corner minima, so the class is not compared with itself. The operations unite, intersect and
 * transform change their object in place, which is why the table loops build a fresh object for
 * each case. Fatal errors are expected to arrive as a thrown ProgramEnded.
 */
#include <sstream>

#include "foundation/box.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

class BoxTest : public test::EngineTest {};

TEST_F(BoxTest, DefaultsAreUndefinedAndEmpty) {
  Point p;
  EXPECT_TRUE(p.isUndefined());
  EXPECT_EQ(p.x, static_cast<int>(0x80000001u));
  // One undefined coordinate makes the whole point undefined, even though the other holds 3.
  EXPECT_TRUE(Point(3, kUndefinedCoord).isUndefined());
  EXPECT_EQ(Point(3, kUndefinedCoord).text(), "(undefined)");
  EXPECT_EQ(Point(-3, 14).text(), "(-3,14)");
  Box b;
  EXPECT_TRUE(b.isEmpty());
  EXPECT_EQ(b.x1, kUndefinedCoord);
  EXPECT_EQ(b.text(), "(empty)");
}

TEST_F(BoxTest, CornersAreNormalisedOnlyFromPoints) {
  Box fromPoints(Point(5, 2), Point(1, 7));
  EXPECT_EQ(fromPoints, Box(1, 2, 5, 7));
  EXPECT_FALSE(fromPoints.isEmpty());
  // The four-number constructor keeps its arguments as given, so x1 = 5 stays above x2 = 1; the
  // two-point form sorts each axis.
  Box asGiven(5, 7, 1, 2);
  EXPECT_EQ(asGiven.x1, 5);
  EXPECT_EQ(asGiven.y2, 2);
  EXPECT_EQ(Box(0, 0, 15, 15).text(), "((0,0), (15,15))");
}

TEST_F(BoxTest, CentreTruncatesTowardZero) {
  EXPECT_EQ(Box(0, 0, 3, 3).centre(), Point(1, 1));
  // Integer division takes -3 / 2 to -1, where a floor or an arithmetic shift would give -2.
  EXPECT_EQ(Box(-3, -3, 0, 0).centre(), Point(-1, -1));
  // The x corners add up to 4294966646, more than a 32-bit int holds, so plain int addition would
  // overflow before the halving to 2147483323.
  EXPECT_EQ(Box(2147483000, 0, 2147483646, 1).centre(), Point(2147483323, 0));
}

TEST_F(BoxTest, UniteAndIntersect) {
  Box empty;
  empty.unite(Box(1, 1, 2, 2));
  EXPECT_EQ(empty, Box(1, 1, 2, 2));
  Box grown(0, 0, 1, 1);
  // An empty box adds nothing. Were its undefined corner taken as a number, it would drag the
  // minimum far below 0.
  grown.unite(Box());
  EXPECT_EQ(grown, Box(0, 0, 1, 1));
  grown.unite(Box(-2, 3, 0, 5));
  EXPECT_EQ(grown, Box(-2, 0, 1, 5));

  struct Case {
    Box other;
    bool overlaps;
    Box result;
  };
  // Both corners belong to a box, so boxes meeting at (4,4) share that one position, while a box
  // starting at 5 shares none with one ending at 4.
  const Case cases[] = {
      {Box(4, 4, 8, 8), true, Box(4, 4, 4, 4)},   // touching corners
      {Box(5, 5, 8, 8), false, Box()},
      {Box(1, -3, 2, 9), true, Box(1, 0, 2, 4)},
      {Box(-1, -1, 9, 9), true, Box(0, 0, 4, 4)},
      {Box(), false, Box()},
  };
  for (const Case& c : cases) {
    Box b(0, 0, 4, 4);
    EXPECT_EQ(b.intersect(c.other), c.overlaps) << c.other.text();
    // A failed intersect does not keep the old box: it leaves it empty.
    EXPECT_EQ(b, c.result) << c.other.text();
  }
  Box none;
  EXPECT_FALSE(none.intersect(Box(0, 0, 1, 1)));
  EXPECT_EQ(none.text(), "(empty)");
}

// The images of the table, checked against rotations and reflections written out as matrices.
TEST_F(BoxTest, TransformsMovePointsAsTheirMatrices) {
  struct Case {
    Transform t;
    int m[4];   // x' = m0 x + m1 y, y' = m2 x + m3 y
    bool swaps;
  };
  const Case cases[] = {
      {Transform::NONE, {1, 0, 0, 1}, false},    {Transform::ROT90, {0, -1, 1, 0}, true},
      {Transform::ROT180, {-1, 0, 0, -1}, false}, {Transform::ROT270, {0, 1, -1, 0}, true},
      {Transform::REF0, {1, 0, 0, -1}, false},   {Transform::REF45, {0, 1, 1, 0}, true},
      {Transform::REF90, {-1, 0, 0, 1}, false},  {Transform::REF135, {0, -1, -1, 0}, true},
  };
  for (const Case& c : cases) {
    Point p(3, 7);
    p.transform(c.t);
    EXPECT_EQ(p, Point(c.m[0] * 3 + c.m[1] * 7, c.m[2] * 3 + c.m[3] * 7)) << c.t.name();
    EXPECT_EQ(c.t.swapsAxes(), c.swaps) << c.t.name();

    // The offset brings the transformed extent (0,0)..(w,h) back to start at the origin.
    for (Point extent : {Point(3, 7), Point(0, 0), Point(15, 4)}) {
      Point offset = extent.transformOffset(c.t);
      // The origin corner maps to itself, so the minima start at 0. For extent (3,7) under ROT90
      // the corners reach x = -7 and y = 0, giving the offset (7,0).
      int minX = 0, minY = 0;
      for (Point corner : {Point(0, 0), Point(extent.x, 0), Point(0, extent.y), extent}) {
        corner.transform(c.t);
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
      }
      EXPECT_EQ(offset, Point(-minX, -minY)) << c.t.name() << " " << extent.text();
    }
  }
  Point p(3, 7);
  for (int i = 0; i < 4; ++i) p.transform(Transform::ROT90);
  EXPECT_EQ(p, Point(3, 7));
  p.transform(Transform::REF45).transform(Transform::REF45);
  EXPECT_EQ(p, Point(3, 7));
  EXPECT_EQ(Point(3, 7).transformOffset(Transform::ROT90), Point(7, 0));
}

TEST_F(BoxTest, UndefinedCoordinatesStayUndefinedUnderTransforms) {
  // The undefined mark must survive a change of sign: 0x80000001 is -2147483647, and its negation
  // is a different, ordinary value. The other coordinate is still moved or negated, hence 5 or -5
  // on either axis.
  for (int code = 0; code < 8; ++code) {
    Point p(5, kUndefinedCoord);
    p.transform(Transform(code));
    EXPECT_TRUE(p.isUndefined()) << code;
    EXPECT_TRUE(p.x == 5 || p.y == 5 || p.x == -5 || p.y == -5) << code;
  }
}

TEST_F(BoxTest, BadTransformCodesAreFatal) {
  for (Transform t : {Transform(Transform::UNDEFINED), Transform(-1), Transform(9)}) {
    Point p(1, 2);
    EXPECT_THROW(p.transform(t), ProgramEnded);
    // The point is unchanged after the fatal error, so the code must be checked before a
    // coordinate is written.
    EXPECT_EQ(p, Point(1, 2));
    EXPECT_THROW(p.transformOffset(t), ProgramEnded);
    EXPECT_THROW(Box(0, 0, 5, 5).alignedTransformOffset(t, 4, 4), ProgramEnded);
  }
}

TEST_F(BoxTest, AlignedOffsetUsesTheLastCellOfTheGrid) {
  // x2 = 5 on a grid of 4 ends at 7; y2 = 9 on a grid of 16 ends at 15.
  Box b(2, 3, 5, 9);
  EXPECT_EQ(b.alignedTransformOffset(Transform::ROT180, 4, 16), Point(7, 15));
  EXPECT_EQ(b.alignedTransformOffset(Transform::ROT90, 4, 16), Point(15, 0));
  EXPECT_EQ(b.alignedTransformOffset(Transform::REF135, 4, 16), Point(15, 7));
  EXPECT_EQ(Box(0, 0, 3, 3).alignedTransformOffset(Transform::ROT180, 4, 4), Point(3, 3));
}

TEST_F(BoxTest, AlignDownAndUp) {
  struct Case {
    int v, g, p, lo, down, hi, up;
  };
  // Each result is congruent to p modulo g unless the limit cuts it off. For 14, 4, 1 the
  // neighbours are 13 and 17; for 0, 4, 1 the lower one would be -3, so lo = 0 is returned.
  const Case cases[] = {
      {13, 4, 1, 0, 13, 100, 13},    {14, 4, 1, 0, 13, 100, 17},  {0, 4, 1, 0, 0, 100, 1},
      {14, 16, 0, 0, 0, 100, 16},    {99, 16, 0, 0, 96, 100, 100}, {99, 16, 0, 97, 97, 200, 112},
      {37, 10, 3, 0, 33, 40, 40},    {40, 16, 15, 0, 31, 100, 47},  {16, 16, 0, 0, 16, 100, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alignDown(c.v, c.g, c.p, c.lo), c.down) << c.v << " " << c.g << " " << c.p;
    EXPECT_EQ(alignUp(c.v, c.g, c.p, c.hi), c.up) << c.v << " " << c.g << " " << c.p;
  }
  // Power-of-two and general moduli agree, for negative values too.
  for (int v = -40; v <= 40; ++v)
    for (int g : {4, 16})
      for (int p = 0; p < g; ++p) {
        int d = v % g - p;
        if (d < 0) d += g;
        EXPECT_EQ(alignDown(v, g, p, -1000), v - d);
        int u = p - v % g;
        if (u < 0) u += g;
        EXPECT_EQ(alignUp(v, g, p, 1000), v + u);
      }
  // The next multiple of 16 lies 8 higher, at 2^31, one more than an int can hold.
  EXPECT_EQ(alignUp(2147483640, 16, 0, 2147483647), 2147483647);   // capped, not wrapped
}

TEST_F(BoxTest, RoundingAndTolerance) {
  struct Case {
    double v;
    int r;
  };
  // Halves round away from zero, and values beyond the int range stop at its ends. The smallest
  // int is written as a subtraction because 2147483648 is not an int literal.
  for (const Case& c : {Case{2.5, 3}, Case{-2.5, -3}, Case{2.4999, 2}, Case{-0.4, 0},
                        Case{0.0, 0}, Case{1e12, 2147483647}, Case{-1e12, -2147483647 - 1}})
    EXPECT_EQ(roundToInt(c.v), c.r) << c.v;
  EXPECT_TRUE(nearlyEqual(1.0, 1.00009));
  EXPECT_FALSE(nearlyEqual(0.0, 0.0001));
  EXPECT_FALSE(nearlyEqual(2.0, 2.0002));
  EXPECT_TRUE(nearlyEqual(-3.0, -3.00005));
}

TEST_F(BoxTest, PointStreamsAsTwoNumbers) {
  std::stringstream s;
  // The stream form has no brackets or comma, unlike text(), so that the reader can take it back
  // as two numbers.
  s << Point(-4, 12);
  EXPECT_EQ(s.str(), "-4 12");
  Point p;
  s >> p;
  EXPECT_EQ(p, Point(-4, 12));
}

}  // namespace
}  // namespace tw
