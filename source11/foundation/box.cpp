/*
 * Carries cell coordinates through the eight placement transforms, combines boxes of cells and
 * snaps single coordinates to a grid. Point::transform maps about the origin, so its result can be
 * negative; offsetOfExtent gives the translation that brings a whole extent back, and its cases
 * must stay in step with those of Point::transform. Both the plain and the grid-aligned offset go
 * through that one table. Undefined coordinates are ordinary, very negative integers, so code that
 * compares or negates them has to treat them apart.
 */
#include "foundation/box.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/util.h"

namespace tw {

namespace {
// Negation that keeps an undefined coordinate undefined (its plain negation would be a
// defined, far-away cell).
constexpr int negate(int v) { return v == kUndefinedCoord ? v : -v; }

// The remainder of value / modulus with the sign of value. The tile sizes 4 and 16 (and any
// power of two) take the mask instead of a division: alignment runs in the placer's loops.
inline int signedRemainder(int value, int modulus) {
  if ((modulus & (modulus - 1)) == 0) {
    // The magnitude is taken in unsigned arithmetic, where negating even the lowest int is
    // defined. For -6 and 4: 6 & 3 is 2, returned as -2, just as -6 % 4 gives.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int r = static_cast<int>(magnitude & static_cast<unsigned>(modulus - 1));
    return value < 0 ? -r : r;
  }
  return value % modulus;
}
}  // namespace

// ---- Point ---------------------------------------------------------------------------------

Point& Point::transform(Transform transform) {
  // Both old coordinates are kept, since most cases overwrite x before y is computed from it.
  int px = x, py = y;
  switch (transform.value()) {
    case Transform::NONE: break;
    case Transform::ROT90: x = negate(py); y = px; break;
    case Transform::ROT180: x = negate(px); y = negate(py); break;
    case Transform::ROT270: x = py; y = negate(px); break;
    case Transform::REF0: y = negate(py); break;
    case Transform::REF45: x = py; y = px; break;
    case Transform::REF90: x = negate(px); break;
    case Transform::REF135: x = negate(py); y = negate(px); break;
    default: fatalError("box", 75);
  }
  return *this;
}

namespace {
// Example: extent (3, 1) under ROT90 sends corner (3, 1) to (-1, 3); adding the offset (1, 0)
// gives (0, 3). The caller passes its own report number.
Point offsetOfExtent(int w, int h, Transform transform, int fatalLine) {
  switch (transform.value()) {
    case Transform::NONE: return Point(0, 0);
    case Transform::ROT90: return Point(h, 0);
    case Transform::ROT180: return Point(w, h);
    case Transform::ROT270: return Point(0, w);
    case Transform::REF0: return Point(0, h);
    case Transform::REF45: return Point(0, 0);
    case Transform::REF90: return Point(w, 0);
    case Transform::REF135: return Point(h, w);
    default: fatalError("box", fatalLine);
  }
}
}  // namespace

Point Point::transformOffset(Transform transform) const {
  return offsetOfExtent(x, y, transform, 114);
}

String Point::text() const {
  if (isUndefined()) return String("(undefined)");
  return String::format("(%d,%d)", x, y);
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << point.x << ' ' << point.y;
}

std::istream& operator>>(std::istream& in, Point& point) { return in >> point.x >> point.y; }

// ---- Box -----------------------------------------------------------------------------------

Box::Box(const Point& a, const Point& b)
    : x1(std::min(a.x, b.x)), y1(std::min(a.y, b.y)), x2(std::max(a.x, b.x)),
      y2(std::max(a.y, b.y)), empty(false) {}

Point Box::centre() const {
  // In 64 bits: the corners of a large or undefined box would overflow their sum.
  auto half = [](int a, int b) {
    // The division truncates: 0 and 15 give 7, -3 and 0 give -1.
    return static_cast<int>((static_cast<std::int64_t>(a) + b) / 2);
  };
  return Point(half(x1, x2), half(y1, y2));
}

void Box::unite(const Box& other) {
  // Without this case the undefined corners would win both minima below.
  if (empty) {
    *this = other;
    return;
  }
  if (other.empty) return;
  x1 = std::min(x1, other.x1);
  y1 = std::min(y1, other.y1);
  x2 = std::max(x2, other.x2);
  y2 = std::max(y2, other.y2);
}

bool Box::intersect(const Box& other) {
  // Corners are inclusive, hence >= and <=: spans 0..3 and 3..6 share column 3.
  if (!empty && !other.empty && other.x2 >= x1 && x2 >= other.x1 && other.y2 >= y1 &&
      other.y1 <= y2) {
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
    x2 = std::min(x2, other.x2);
    y2 = std::min(y2, other.y2);
    return true;
  }
  *this = Box();
  return false;
}

Point Box::alignedTransformOffset(Transform transform, int gridX, int gridY) const {
  TW_CHECK(gridX > 0 && gridY > 0);
  // With grid 4, an x2 of 5 becomes 7, and 7 stays 7.
  int w = (x2 / gridX + 1) * gridX - 1;
  int h = (y2 / gridY + 1) * gridY - 1;
  return offsetOfExtent(w, h, transform, 279);
}

String Box::text() const {
  if (empty) return String("(empty)");
  return String::format("(%s, %s)", lowerLeft().text().c_str(), upperRight().text().c_str());
}

// ---- alignment and numbers -----------------------------------------------------------------

int alignDown(int value, int modulus, int phase, int lowerBound) {
  // Example with modulus 4 and phase 1: 10 gives d = 1 and so 9; 8 gives d = -1, wrapped to 3, and
  // so 5.
  int d = signedRemainder(value, modulus) - phase;
  if (d < 0) d += modulus;
  // Widened so that the step cannot overflow before the clamp. A clamped result is the bound
  // itself, which need not match the phase.
  std::int64_t aligned = static_cast<std::int64_t>(value) - d;
  return static_cast<int>(std::max<std::int64_t>(aligned, lowerBound));
}

int alignUp(int value, int modulus, int phase, int upperBound) {
  // The mirror of alignDown: 10 with modulus 4 and phase 1 gives d = -1, wrapped to 3, and so 13.
  int d = phase - signedRemainder(value, modulus);
  if (d < 0) d += modulus;
  std::int64_t aligned = static_cast<std::int64_t>(value) + d;
  return static_cast<int>(std::min<std::int64_t>(aligned, upperBound));
}

int roundToInt(double value) {
  // 2.5 becomes 3 and -2.5 becomes -3.
  double r = value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
  // Out of range (or not a number): the nearest representable answer, never undefined
  // behaviour.
  if (!(r >= static_cast<double>(INT_MIN))) return value > 0.0 ? INT_MAX : (value < 0.0 ? INT_MIN : 0);
  // Not-a-number has already left as 0 through the negated test above, so the cast below sees only
  // values that fit.
  if (r > static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(r);
}

bool nearlyEqual(double a, double b) { return std::fabs(a - b) < 0.0001; }

}  // namespace tw
