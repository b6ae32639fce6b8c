#pragma once
// The placer's wiring model and cost model. Every net of the block that joins at least two
// placer terminals becomes a PlacementNet; four shared special nets stand for constant and
// unknown clocks and clears. The PlacementCost prices a placement from the nets' bounding
// boxes and keeps the running statistics of the annealer.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/array.h"
#include "foundation/box.h"
#include "placer/pterminl.h"

namespace tw {

class Block;
class IoPosition;
class Layout;
class Net;
class NetSource;
class Placeable;
class PlaceableObject;
class PlacementGroup;
class PlacementModel;
class Position;

// Net classes.
enum NetClass : std::uint8_t { kClockNet = 0, kClearNet = 1, kOrdinaryNet = 2, kConstantNet = 3 };

// What the move deltas read of one net, with its first points, on one cache line: the cost
// model keeps one per net of the block in one array, so that pricing a move touches one line
// for each small net it reaches. Larger nets keep their points in the cost model's overflow
// array.
struct alignas(64) NetBlock {
  static constexpr int kInlinePoints = 4;
  // The members' points in member order (non-global nets), which the terminals keep equal
  // to their own.
  Point* points = nullptr;
  int count = 0;
  int cachedCost = 0;   // the net's cached box cost
  // The delta of one move takes each net once: the stamp of the last delta that took it,
  // its first moved point in that delta, and the stamp of a delta that leaves it out.
  std::uint32_t visitStamp = 0;
  std::uint32_t leftOutStamp = 0;
  int firstMoved = -1;
  std::int16_t weight = 1;
  std::uint8_t axis = 2;
  // While the annealer runs, large nets keep their box and edge counts in the cost model.
  std::uint8_t boxKept = 0;
  Point inlinePoints[kInlinePoints];
};

class PlacementNet : public Thing {
public:
  // A net of the design; `sinkEndpoints` sizes the members (one more for the source).
  PlacementNet(Net* net, int sinkEndpoints, int netClass, bool global);
  // A special net: no design net, weight 1, global, no members.
  PlacementNet(const char* name, int netClass);

  String describe() const override;

  Net* net() const { return net_; }
  const String& specialName() const { return specialName_; }
  SmallPtrArray& members() { return members_; }
  const SmallPtrArray& members() const { return members_; }
  int memberCount() const { return members_.count(); }
  PlacerTerminal* member(int i) const { return members_.item<PlacerTerminal>(i); }

  PlacerTerminal* source() const;
  // Takes the previous source out of the members, adds the terminal when absent and moves
  // it to the front; null only clears the source flag.
  void setSource(PlacerTerminal* terminal);
  // The members after the source.
  int sinkCount() const { return members_.count() - (hasSource_ ? 1 : 0); }
  int firstSinkIndex() const { return hasSource_ ? 1 : 0; }
  // Adds the terminal unless it is the source.
  void addSink(PlacerTerminal* terminal);
  // The member standing for the object, or null.
  PlacerTerminal* memberFor(const Thing* object) const;
  bool hasMember(const PlacerTerminal* terminal) const { return members_.indexOf(terminal) >= 0; }

  // The smallest box over the placed members; empty (and undefined) when none is placed.
  Box boundingBox() const;
  // The box over every member as it stands, placed or not.
  Box fullBox() const;

  int cachedBoxCost() const { return cachedBoxCost_; }
  void setCachedBoxCost(int cost) {
    cachedBoxCost_ = cost;
    if (block != nullptr) block->cachedCost = cost;
  }
  // The cost alone, where the net's line has it already.
  void storeCachedBoxCost(int cost) { cachedBoxCost_ = cost; }
  int weight() const { return weight_; }
  int netClass() const { return netClass_; }
  int axis() const { return axis_; }
  void setAxis(int axis) { axis_ = static_cast<std::uint8_t>(axis); }
  bool isGlobal() const { return global_ != 0; }
  void clearGlobal() { global_ = 0; }
  bool hasSource() const { return hasSource_ != 0; }
  // The net's line of the cost model (every net of the model's array has one; the special
  // nets have none), with the points for the deltas.
  NetBlock* block = nullptr;
  const Point* pointData() const { return block != nullptr ? block->points : nullptr; }
  int pointCount() const { return block != nullptr ? block->count : 0; }
  // The box over the points (the fullBox the terminals give).
  Box pointBox() const;

private:
  Net* net_;
  SmallPtrArray members_;
  int cachedBoxCost_ = 0;
  std::int16_t weight_;
  std::uint8_t netClass_;
  std::uint8_t axis_ = 2;
  std::uint8_t global_;
  std::uint8_t hasSource_ = 0;
  String specialName_;
};

// ---- classification ----------------------------------------------------------------------

// Clock when the net reaches the CLK input of a function unit (as the unit's first pin on
// the net), clear for a CLR input (which wins), else ordinary; a net that only leaves
// through instances takes the class of the net it reaches inside.
int netClass(const Layout* layout, const Net* net);
int netClassInBlock(const Block* block, const Net* net);
// The class, and whether the net counts as distributed on a global line.
int classifyNet(const Layout* layout, const Net* net, bool& global);
// A port of the block or one of its IOBs; an instance connection is not.
bool endpointAtBoundary(const Layout* layout, const NetSource* endpoint);
// The model's clock and clear counts and rules and its boundary-nets flag.
void classifyLayoutNets(PlacementModel* model, const Layout* layout);
// The placement nets, the special nets, the items' clock and clear nets and the cost model.
bool buildPlacementNets(PlacementModel* model, const Layout* layout);

// ---- cost ---------------------------------------------------------------------------------

// The cost of one net's box: 8 x (w c(w) + 4 min(w, h) + h c(h)) with the size class c of a
// length (1 up to 2, 2 up to 8, 3 up to 32, 4 above), plus 1024 per cell of height (axis 0)
// or width (axis 1). An empty box costs 0.
int boxCost(const PlacementNet* net, const Box& box);
// In line and without branches: every price of a move takes it for each net, and the
// lengths fall in any class.
inline int boxCost(int axis, const Box& box) {
  if (box.empty) return 0;
  const int w = box.x2 - box.x1;
  const int h = box.y2 - box.y1;
  // A length's class: 1 up to 2, 2 up to 8, 3 up to 32, then 4; looked up, as a table of
  // the lengths that fall in a class below 4.
  static constexpr std::array<std::uint8_t, 34> kClasses = [] {
    std::array<std::uint8_t, 34> classes{};
    for (int v = 0; v < 34; ++v)
      classes[v] = static_cast<std::uint8_t>(v <= 2 ? 1 : v <= 8 ? 2 : v <= 32 ? 3 : 4);
    return classes;
  }();
  const auto sizeClass = [](int v) { return static_cast<int>(kClasses[std::clamp(v, 0, 33)]); };
  const int bias = (static_cast<int>(axis == 0) * h + static_cast<int>(axis == 1) * w) * 1024;
  return bias + 8 * (w * sizeClass(w) + 4 * std::min(w, h) + h * sizeClass(h));
}
// The penalty of a single-cell item driving `span` sinks off the rows and columns that the
// wire grid of its fanout favours.
int misalignment(const Point& point, int span);

// PlacementCost::itemCostAt at many trial points of one item while nothing else moves, as the
// best-point searches ask it: the box of each net's other placed members is taken once, and
// each point adds only the item's own pins. The same values as itemCostAt (sums of integer
// costs); in the model's referenceMode it asks itemCostAt itself. When it ends, an item that
// was not placed keeps the last point tried, as itemCostAt leaves it.
class TrialCost {
public:
  TrialCost(const PlacementModel& model, Position* item);
  TrialCost(const TrialCost&) = delete;
  TrialCost& operator=(const TrialCost&) = delete;
  ~TrialCost();

  double at(const Point& position);

private:
  struct NetPart {
    int x1, y1, x2, y2;
    bool empty;
    int axis;
    int weight;
    int firstPin;
    int pinCount;
  };
  const PlacementModel& model_;
  Position* item_;
  Point last_;
  bool reference_;
  std::vector<NetPart> nets_;
  std::vector<Point> pins_;   // the item's pin offsets on each net, in member order
};

class PlacementCost {
public:
  explicit PlacementCost(PlacementModel* model) : model_(model) {}

  double fullCost() const;
  // The mean of w + h + min(w, h) over the non-global nets' boxes.
  double score() const;
  void cacheNetCosts();
  // The nets' kept boxes (PlacementNet::keepBox), for the annealer's lifetime; never in
  // referenceMode. The cached box costs are taken again with them.
  void keepBoxes(bool keep);
  bool boxesKept() const { return boxesKept_; }
  // The net's cached box cost from its points as they stand, and its kept box when kept.
  void recacheNet(PlacementNet* net) const;
  // Around a move of units that recacheNet then sees: each unit's points go from where they
  // stand now, noted before it moves, to where they stand when its nets are recached. A kept
  // box whose edges each keep a point is then taken from the noted points alone; the others
  // are scanned as before. Nothing else may move points between the two.
  void beginKeptMoves() const;
  void noteKeptMoves(const PlaceableObject* unit) const;
  void endKeptMoves() const;
  // recacheNet of each net that the unit's point lies on, from the cost model's lines (the
  // same values; not in referenceMode).
  void recacheUnitNets(const PlaceableObject* unit) const;
  // Whether every net's cached cost, and every kept box with its edge counts, are those of
  // the net's points as they stand (for tests).
  bool cachesAgree() const;
  // The lines of the model's nets, one per net in the order of the model's array, and the
  // links of the members' terminals to their points; made once, with the nets.
  void buildNetBlocks();
  // The lines in that order (a net's index is its line's place among them).
  const NetBlock* netBlockData() const { return blocks_.data(); }
  int netBlockCount() const { return static_cast<int>(blocks_.size()); }

  // Over the item's non-global nets (cell item or IO item): box cost x weight.
  double itemCost(Position* item) const;
  // itemCost with the item tried at the position (an unplaced item keeps that position).
  double itemCostAt(Position* item, const Point& position) const;
  // Over the item's non-global two-terminal nets that touch an IO item (any item may ask).
  double ioItemCost(Position* item) const;
  double ioItemCostAt(Position* item, const Point& position) const;
  // itemCost summed over items[first..last].
  double rangeCost(int first, int last) const;
  // The change of cost when the group moves by the offset; see pwiring.cpp.
  double groupMoveDelta(PlacementGroup* group, const Point& offset,
                        PlacementGroup* partner) const;
  double ioMoveDelta(IoPosition* item, int slot, bool countShared) const;
  // The annealer's commonest move: a placed function unit moved by the offset, trading cells
  // with another placed unit (or with none). The value of groupMoveDelta for the unit's
  // group followed by groupMoveDelta for the scratch group holding the other, in one pass.
  double unitMoveDelta(PlaceableObject* unit, PlaceableObject* other, const Point& offset) const;

  // What a delta priced on another thread keeps of its own: the moved points and the nets
  // taken (the cost model's own, and the stamps on the nets, are the annealer's).
  struct AheadScratch {
    struct Moved {
      const Point* point;
      Point to;
      int next;
    };
    struct Taken {
      NetBlock* net;
      int firstMoved;
      bool leftOut;
    };
    std::vector<Moved> moved;
    std::vector<Taken> taken;
    // The nets of the last price that kept boxes but were priced from all their points
    // (a moved point left an edge of the box empty), and the price of each net priced from
    // its kept box.
    std::vector<const NetBlock*> scanned;
    struct KeptPrice {
      const NetBlock* net;
      double price;
    };
    std::vector<KeptPrice> keptPrices;
  };
  // The annealer's price of a group move (groupMoveDelta of the group by the offset with the
  // displaced items as the scratch group, plus the scratch group's by minus the offset) and
  // of an IO move with its occupant (ioMoveDelta counting shared nets, plus the occupant's
  // not counting them): the same values, while nothing the model holds is written.
  double aheadGroupMoveDelta(AheadScratch& scratch, const PlacementGroup* group,
                             const Point& offset, Placeable* const* displaced,
                             int displacedCount) const;
  double aheadIoMoveDelta(AheadScratch& scratch, const IoPosition* item, int slot) const;
  // unitMoveDelta, the same value, while nothing the model holds is written.
  double aheadUnitMoveDelta(AheadScratch& scratch, const PlaceableObject* unit,
                            const PlaceableObject* other, const Point& offset) const;
  // The share of one net in the price of a move of units (each by its shift): its points on
  // them moved, as the prices above price it; reading only.
  double aheadNetPrice(AheadScratch& scratch, const NetBlock* net,
                       const PlaceableObject* const* units, const Point* shifts,
                       int count) const;

  // Whether the net keeps its box and the point lies strictly inside it.
  bool insideKeptBox(const NetBlock* net, const Point& p) const;
  // The edges of the net's kept box (x1, x2, y1, y2: bits 0 to 3) that the point lies on,
  // with the points on each edge in `counts`; -1 when the net keeps no box or the point
  // lies outside it or is undefined.
  int keptEdgesOf(const NetBlock* net, const Point& p, int counts[4]) const;
  // Whether moving one of the net's points from `from` to `to` leaves its kept box, the
  // counts on its edges and its cached cost as they are: both lie strictly inside the box.
  bool keptBoxStays(const NetBlock* net, const Point& from, const Point& to) const;
  // keptBoxStays, with the cached cost that of the kept box: the move adds nothing to the
  // net's price, now and in any later box that holds both points inside.
  bool movesInsideKeptBox(const NetBlock* net, const Point& from, const Point& to) const;

  // The total sink count of the nets that the item drives.
  int spanOf(Position* item) const;

  void startStatistics();
  void record(double delta);
  bool isFrozen() const;
  double mean() const;
  double deviation() const;

  double current() const { return current_; }
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  double maxStep() const { return maxStep_; }
  int samples() const { return samples_; }
  int starts() const { return starts_; }

private:
  // A point of a net that a move changes: where it is kept, its value during the move, and
  // the net's next moved point.
  struct MovedPoint {
    Point* point;
    Point to;
    Point from;
    int next;
  };
  // A kept net's box as it stands, and how many points lie on each of its edges (x1, x2,
  // y1, y2), so that a move's box comes from its moved points alone unless it empties an
  // edge.
  struct KeptBox {
    Box box;
    int edgeCounts[4] = {0, 0, 0, 0};
    // The moves noted for it under the stamp (the first, -1: none left to take).
    std::uint32_t moveStamp = 0;
    int firstMove = -1;
  };
  // A noted point of a kept net: where it stood, where it is kept, and the net's next one.
  struct KeptMove {
    Point from;
    const Point* point;
    int next;
  };
  // Takes the net's kept box and edge counts from its noted moves; false where it must be
  // scanned.
  bool keptBoxFromMoves(const NetBlock* net) const;
  // The net's kept box as its points stand: from the moves noted for it, or scanned.
  const Box& updateKeptBox(const NetBlock* net) const;
  std::uint32_t nextStamp() const;
  // The box of the net's points and the points on each of its edges.
  static KeptBox scannedBox(const NetBlock* net);
  // Sets the net's kept box and edge counts from its points.
  void keepBox(const NetBlock* net) const;
  // The delta of one net with its moved points in place: each is put back.
  double netDelta(NetBlock* net) const;
  // The box of a kept net with its moved points in place, from the kept edges; false when a
  // moved point leaves an edge empty (the points must be scanned).
  bool movedKeptBox(const NetBlock* net, Box& box) const;
  // movedKeptBox over the moved points that eachMoved (f) hands to f (from, to) until f
  // answers false (for the threads that price ahead, and the kept boxes of an applied move),
  // with the edge counts of that box in `count`.
  template <class EachMoved>
  bool keptBoxAfter(const NetBlock* net, EachMoved eachMoved, Box& box, int count[4]) const;
  // The box of a net with one of its points at `to` and, unless null, a second one (the
  // swapped unit's on the same net) at sharedTo, from the kept box: false where the net keeps
  // none or a moved point leaves an edge empty (the points must be scanned).
  bool unitKeptBox(const NetBlock* net, const Point* point, const Point& to, const Point* shared,
                   const Point& sharedTo, Box& box) const;
  // The same box from the kept box where it holds (keptGave), else over the points; reading
  // only. What a unit move's prices take each net from, without a list of moved points.
  Box unitMovedBox(const NetBlock* net, const Point* point, const Point& to, const Point* shared,
                   const Point& sharedTo, bool& keptGave) const;
  // netDelta over the scratch's moved points from `first`, reading only.
  double aheadNetDelta(AheadScratch& scratch, const NetBlock* net, int first) const;
  double aheadIoPart(AheadScratch& scratch, const IoPosition* item, int slot,
                     bool countShared) const;
  double plainGroupMoveDelta(PlacementGroup* group, const Point& offset,
                             PlacementGroup* partner) const;
  double plainIoMoveDelta(IoPosition* item, int slot, bool countShared) const;
  // Stamps the nets that one delta has taken (see PlacementNet::visitStamp); the moved
  // points and the nets taken, reused from move to move.
  mutable std::uint32_t visitStamp_ = 0;
  mutable std::vector<MovedPoint> moved_;
  mutable std::vector<NetBlock*> taken_;
  // The deltas stamp the lines as they price (as they do the moved points).
  mutable std::vector<NetBlock> blocks_;
  std::vector<Point> overflow_;   // the points of nets too large for their line
  mutable std::vector<KeptBox> kept_;   // by net, as blocks_
  std::vector<PlacementNet*> owners_;   // by net, as blocks_
  mutable std::vector<KeptMove> keptMoves_;
  mutable std::uint32_t keptMoveStamp_ = 0;
  mutable bool keptMovesOpen_ = false;
  bool boxesKept_ = false;
  double current_ = 0;
  double sum_ = 0;
  double sumSquares_ = 0;
  double minimum_ = 0;
  double maximum_ = 0;
  double maxStep_ = 0;
  PlacementModel* model_;
  int starts_ = 0;
  int samples_ = 0;
};

}  // namespace tw
