#pragma once
// The initial phase: every movable item gets a first position, cluster by cluster. A cluster
// (the bits of a register, a GROUP, the loads of a clock or clear net, a chain of items
// linked by their nets) is gathered into one index range of the model's item array, placed
// compactly and frozen into a placer group that the annealer moves as one.
//
// Positions are searched inside the cluster box: the box over the cluster's items placed so
// far (and a small anchor). A point that keeps the box smallest wins; ties go to the smaller
// half perimeter, then to the lower wiring cost, then to the first point (x outer, y inner).

#include <unordered_map>
#include <vector>

#include "foundation/box.h"

namespace tw {

class Placeable;
class PlacementModel;
class PlacementNet;
class PlacerConstraints;
class PlacerRun;
class Position;

// The cluster kinds, and the order in which the initial phase takes them.
enum ClusterKind : int { kClusterRegister = 0, kClusterGroup = 1, kClusterClock = 2,
                         kClusterClear = 3, kClusterChain = 4 };

// Directions of growing a chain: 0 none, 1 +y, 2 -y, 3 +x, 4 -x.
int directionStep(const Point& p, int direction);
// The first fixed item (or IO item) on the item's nets, global nets included; null if none.
Position* firstFixedNeighbour(const Placeable* item);

class ClusterBox {
public:
  explicit ClusterBox(PlacerRun& run);

  PlacerRun& run;
  PlacementModel& model;
  PlacerConstraints* constraints;
  int fixedCount;
  int lastPercent = -1;

  // ---- the dispatch by kind ----
  bool select(int kind, int& first, int& last, PlacementNet*& clusterNet, Position*& anchor);
  bool fit(int kind, int first, int last, PlacementNet* clusterNet, Position* anchor);
  bool commit(int kind, int first, int last, PlacementNet* clusterNet);

  // ---- shared searches ----
  bool fitInClusterBox(Placeable* item, int first, int last, const Position* anchor);
  int mostConnected(int from, int to, const Position* reference) const;
  int connectionScore(const Placeable* item, const Position* reference) const;
  bool fitInColumn(Placeable* item, int column, int lowRow, int highRow);
  int placedToFront();
  void groupLeftovers();
  void showProgress();

  // ---- chains (pchain) ----
  bool selectChain(int& first, int& last, Position*& anchor);
  bool fitChain(int first, int last, const Position* anchor);
  bool commitChain(int first, int last);
  int chainLength(int first, int last);
  void buildChains(int first, int last);
  void computeChainDepth(Placeable* item);
  Placeable* nextInChain(Placeable* item);
  bool isChainable(const Placeable* item) const;
  // Along the chain from the item, the first item with a fixed neighbour; that neighbour.
  Position* chainFixedNeighbour(Placeable* item);
  double bestDirection(int first, int i, const Position* anchor, int& direction);
  double evalDirection(int first, int i, const Position* anchor, int direction);
  bool shiftRange(int from, int to, int direction, int offset);
  void shiftRangeBack(int from, int to, int direction, int offset);
  void setDirectionKeys(int from, int to, int direction);
  bool moveItemBy(Placeable* item, int direction, int offset);

  // ---- registers and groups (pregclus) ----
  bool selectRegister(int& first, int& last);
  bool selectGroup(int& first, int& last);
  bool fitRegister(int first, int last);
  bool fitGroup(int first, int last, const Position* anchor);
  // The commit of a register or group: items already in a group are left out.
  bool makeGroup(int first, int last);
  // Every item's pin offset to (0, 0); the column of the placed items when they agree.
  int registerColumn(int first, int last, bool& mixed);
  int chooseColumn(int from, int to, int c0);
  int tryColumn(int from, int to, int c, double& cost);
  int stackInColumn(int from, int to, int c);

  // ---- clock and clear nets (pclkclr) ----
  bool selectClockClear(int kind, int& first, int& last, PlacementNet*& clusterNet,
                        Position*& anchor);
  bool fitClockClear(int kind, int first, int last, PlacementNet* clusterNet,
                     const Position* anchor);
  bool commitClockClear(int first, int last, PlacementNet* clusterNet);
  // The pin offsets of the net's items; c0 the column of its placed terminals, -1 when
  // they disagree. True on a disagreement.
  bool alignToNet(PlacementNet* net, int& c0);
  int chooseNetColumn(int kind, int from, int to, PlacementNet* net, const Position* anchor,
                      int c0);
  int tryNetColumn(int kind, int from, int to, PlacementNet* net, const Position* anchor, int c,
                   double& cost);
  int placeNetColumn(int kind, int from, int to, PlacementNet* net, const Position* anchor,
                     int c);
  int stackLoads(int from, int to, const Position* anchor, int c, int lowRow, int highRow);
  void alignSource(Placeable* item, int kind);

private:
  void markRange(int first, int last, int mark);
  // The loads of the nets the item drives, in the order the nets and members give them.
  // Nets and drivers do not change during the phase: taken once per item (each time in the
  // model's referenceMode).
  template <class Visit>
  void forEachLoad(const Placeable* item, Visit visit);
  // firstFixedNeighbour, taken once per item: what is fixed does not change in the phase.
  Position* fixedNeighbour(const Placeable* item);

  struct LoadSpan {
    int first;
    int count;
  };
  std::unordered_map<const Placeable*, LoadSpan> loadSpans_;
  std::vector<Placeable*> loads_;
  std::unordered_map<const Placeable*, Position*> fixedNeighbours_;
};

}  // namespace tw
