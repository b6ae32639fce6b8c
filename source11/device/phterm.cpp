/*
 * Reduces a net to one cell and a bounding box by asking each of its ends where it is placed.
 * terminalBoxAndCentroid walks the source and the sinks and calls endpointPosition for each; for
 * an end on a placed instance that method calls terminalBoxAndCentroid again on the net inside it.
 * The recursion ends at pins, whose cell is read from their site. An undefined Point tells the
 * caller that an end has no place, and such an end adds nothing to the result.
 */
#include "device/phterm.h"

#include <cstdlib>

#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "device/phcoord.h"
#include "device/phobject.h"

namespace tw {

// In a region 10 wide and 8 high, the point (2,6) gives distances 6, 1, 2 and 7 and the answer 2 +
// 1 = 3.
int PlacementRegion::cornerDistance(const Point& p, int distances[4]) const {
  distances[0] = std::abs(p.y);
  distances[1] = std::abs(p.y - height_ + 1);
  distances[2] = std::abs(p.x);
  distances[3] = std::abs(p.x - width_ + 1);
  return std::min(distances[2], distances[3]) + std::min(distances[0], distances[1]);
}

void PlacementRegion::endpointPosition(Point& position, Layout* layout, const NetSource* endpoint,
                                       Box& box) const {
  // Both results are cleared first, so each early return below leaves the position undefined.
  box = Box();
  position = Point();
  switch (endpoint->kind()) {
    case kPinEndpoint: {
      PhObject* site = nullptr;
      if (endpoint->sobject() == nullptr || !layout->findPlacement(endpoint->sobject(), site)) return;
      const PhCoord& c = *site->constCoord();
      if (!c.isPfu() && !c.isIob()) return;
      position = c.gridPoint();
      box = Box(position.x, position.y, position.x, position.y);
      return;
    }
    case kConnectionEndpoint: {
      InstanceConnection* connection = endpoint->connection();
      InstanceRef* ref = layout->instanceRefOf(connection->instance());
      if (ref == nullptr || !ref->isPlaced() || connection->port() == nullptr) return;
      const Net* inner = connection->port()->net();
      if (inner == nullptr) return;
      Point at;
      Box innerBox;
      terminalBoxAndCentroid(at, ref->resolveLayout(layout), inner, innerBox);
      if (at.isUndefined()) return;
      const Point& origin = ref->position();
      // The answer from inside is relative to the instance, so the position and the box are both
      // shifted by its origin.
      position = at + origin;
      if (!innerBox.empty)
        box = Box(innerBox.x1 + origin.x, innerBox.y1 + origin.y, innerBox.x2 + origin.x,
                  innerBox.y2 + origin.y);
      return;
    }
    default:
      return;
  }
}

void PlacementRegion::terminalBoxAndCentroid(Point& position, Layout* layout, const Net* net,
                                             Box& box) const {
  box = Box();
  int best[4] = {2147483647, 2147483647, 2147483647, 2147483647};
  Point nearest[4];
  Point sum(0, 0);
  int count = 0;
  int scratch[4];

  if (NetSource* source = net->source(); source != nullptr && source->kind() != kPortEndpoint) {
    Point p;
    Box b;
    endpointPosition(p, layout, source, b);
    if (p.isDefined()) {
      for (int i = 0; i < 4; ++i) {
        // A placed source takes all four sides at distance 0. A sink can then replace it on a side
        // only by lying on that edge itself and nearer to a corner.
        best[i] = 0;
        nearest[i] = p;
      }
      box.unite(b);
      sum += p;
      count = 1;
    }
  }
  TypedListIterator<NetSink> sinks = net->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    if (sink->kind() == kPortEndpoint) continue;
    Point p;
    Box b;
    endpointPosition(p, layout, sink, b);
    if (p.isUndefined()) continue;
    int distances[4];
    int c = cornerDistance(p, distances);
    for (int i = 0; i < 4; ++i) {
      if (distances[i] < best[i]) {
        best[i] = distances[i];
        nearest[i] = p;
      } else if (distances[i] == best[i] &&
                 (nearest[i].isUndefined() || cornerDistance(nearest[i], scratch) > c)) {
        // Ends equally far from this side are separated by their corner distance; on a full tie
        // the earlier one stays.
        nearest[i] = p;
      }
    }
    box.unite(b);
    sum += p;
    ++count;
  }
  if (count == 0) {
    position = Point();
    return;
  }
  int winner = 0;
  int winning = cornerDistance(nearest[0], scratch);
  bool allEqual = true;
  for (int i = 1; i < 4; ++i) {
    int c = cornerDistance(nearest[i], scratch);
    if (c != winning) allEqual = false;
    if (c < winning) {
      winner = i;
      winning = c;
    }
  }
  // A single placed end fills all four sides and is its own centroid. In a 10 x 10 region the ends
  // (1,3) and (3,1) both have corner distance 4, so the answer is (2,2), a cell that holds
  // neither.
  if (allEqual) {
    position = Point(roundToInt(static_cast<double>(sum.x) / count),
                     roundToInt(static_cast<double>(sum.y) / count));
    return;
  }
  position = nearest[winner];
}

}  // namespace tw
