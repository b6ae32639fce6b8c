#pragma once
// What the register and the clock and clear clusters share: the choice of one column for a
// range of items stacked upwards.

#include <functional>

namespace tw {

class PlacementGroup;
class PlacementModel;

// A trial of stacking items[from..to] in column c: the index of the first item it did not
// place (to + 1 when all), and the cost of a complete stack.
using ColumnTrial = std::function<int(int c, double& cost)>;
// c0 when a trial there places the whole range; else the column whose complete stack costs
// least, or failing any complete one, the column that gets furthest. c0 (possibly -1) when
// no column places anything.
int chooseStackColumn(int from, int to, int c0, int width, const ColumnTrial& trial);
// Unplaces the items from..to-1 that are placed and not fixed.
void unplaceRange(PlacementModel& model, int from, int to);
// A new group of the model over items[first..last], each linked to it; with leaveShared an
// item already in a group is reported and left out, and a fixed member fixes the group.
PlacementGroup* groupRange(PlacementModel& model, int first, int last, bool leaveShared);

}  // namespace tw
