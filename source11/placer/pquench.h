#pragma once
// The final phase of both placement flavours: every single-item group goes to its cheapest
// position, every transformable item takes its best transform, the IO is placed again, and
// this repeats while anything changes (at most 5 passes); then the whole placement is
// shifted towards the block's origin when that costs no more.

#include "foundation/box.h"

namespace tw {

class Placeable;
class PlacementModel;
class PlacerRun;

class Quench {
public:
  static constexpr int kMaxPasses = 5;

  explicit Quench(PlacerRun& run);

  PlacerRun& run;
  PlacementModel& model;
  int pass = 0;
  int done = 0;
  int total = 0;
  int lastPercent = -1;

  void startPass();
  bool relocateSingles();
  bool retransformAll();
  void tick();
  void bestPosition(Placeable* item);
  void bestTransform(Placeable* item);
  bool shiftToOrigin();
};

int quench(PlacerRun& run);
// The lowest x and y over the items; (0, 0) when one is fixed.
Point lowestCorner(const PlacementModel& model);
// Every item that is not fixed moved by -offset; false at the first that does not fit there.
bool shiftAll(PlacementModel& model, const Point& offset);

}  // namespace tw
