#pragma once
// Grid geometry: cell points, boxes of cells with an empty flag, alignment of a coordinate
// to a grid with a phase, and the rounding and tolerance compare of real values.

#include <cstdint>
#include <iosfwd>

#include "foundation/transfrm.h"
#include "foundation/tstring.h"

namespace tw {

// Marks an undefined coordinate everywhere in the program.
constexpr int kUndefinedCoord = static_cast<int>(0x80000001u);

class Point {
public:
  int x = kUndefinedCoord;
  int y = kUndefinedCoord;

  constexpr Point() = default;
  constexpr Point(int px, int py) : x(px), y(py) {}

  constexpr bool isUndefined() const { return x == kUndefinedCoord || y == kUndefinedCoord; }
  constexpr bool isDefined() const { return !isUndefined(); }

  // Replaces the point by its image (see the table in box.cpp); an undefined coordinate
  // stays undefined. A code outside NONE..REF135 is a fatal report.
  Point& transform(Transform transform);
  // Called on an extent (w, h): the translation that brings the transformed box
  // (0, 0)..(w, h) back into non-negative coordinates.
  Point transformOffset(Transform transform) const;

  String text() const;   // "(3,4)", or "(undefined)"

  constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Point& o) const { return !(*this == o); }
  constexpr Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
  constexpr Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
  Point& operator+=(const Point& o) { x += o.x; y += o.y; return *this; }
  Point& operator-=(const Point& o) { x -= o.x; y -= o.y; return *this; }
};

std::ostream& operator<<(std::ostream& out, const Point& point);   // "x y"
std::istream& operator>>(std::istream& in, Point& point);          // two integers, x then y

// Corners (x1, y1) lower left and (x2, y2) upper right, both included.
class Box {
public:
  int x1 = kUndefinedCoord;
  int y1 = kUndefinedCoord;
  int x2 = kUndefinedCoord;
  int y2 = kUndefinedCoord;
  bool empty = true;

  constexpr Box() = default;
  // The normalised box spanned by two corners.
  Box(const Point& a, const Point& b);
  // Corners as given, not normalised.
  constexpr Box(int bx1, int by1, int bx2, int by2)
      : x1(bx1), y1(by1), x2(bx2), y2(by2), empty(false) {}

  bool isEmpty() const { return empty; }
  Point lowerLeft() const { return Point(x1, y1); }
  Point upperRight() const { return Point(x2, y2); }

  Point centre() const;   // each coordinate halved toward zero
  // Grows to cover the other box; an empty box becomes a copy of it.
  void unite(const Box& other);
  // Becomes the overlap (touching boxes overlap); without one, empty and undefined.
  bool intersect(const Box& other);
  // The transform offset of the extent from the origin to (x2, y2), each moved to the last
  // coordinate of its grid cell, so the transformed box keeps its grid alignment.
  Point alignedTransformOffset(Transform transform, int gridX, int gridY) const;

  String text() const;   // "((0,0), (15,15))", or "(empty)"

  bool operator==(const Box& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && empty == o.empty;
  }
  bool operator!=(const Box& o) const { return !(*this == o); }
};

// The largest number not above `value` that is congruent to `phase` modulo `modulus`, but
// not below `lowerBound`. Meant for values of 0 or more and 0 <= phase < modulus.
int alignDown(int value, int modulus, int phase, int lowerBound);
// The smallest number not below `value` congruent to `phase`, but not above `upperBound`.
int alignUp(int value, int modulus, int phase, int upperBound);

int roundToInt(double value);        // halves away from zero
bool nearlyEqual(double a, double b);   // |a - b| < 0.0001

}  // namespace tw
