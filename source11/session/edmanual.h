#pragma once
// The move order of Manual Place (CommandSession::manualPlace). Each comparator answers a
// negative number when a comes before b: the item lying further in the direction of the move
// (a negative dx or dy counts as -1 on that axis, anything else as +1) comes first.

#include "foundation/box.h"

namespace tw {

class InstanceRef;
class PhObject;

// sx × (b.x − a.x) + sy × (b.y − a.y) for the signs of the direction.
int compareMoveOrder(const Point& a, const Point& b, const Point& direction);
// Function-unit, IOB and pad sites by the grid points of their coordinates.
int compareUnitSites(const PhObject* a, const PhObject* b, const Point& direction);
int compareIobSites(const PhObject* a, const PhObject* b, const Point& direction);
int comparePadSites(const PhObject* a, const PhObject* b, const Point& direction);
// References by their positions.
int compareInstanceRefs(const InstanceRef* a, const InstanceRef* b, const Point& direction);

}  // namespace tw
