#pragma once
// One automatic placement of a block's layout (PlacerRun) and the placer's picture of the
// block (PlacementModel): the cell items, the IO items, the cell grid, the IO slots and the
// tables the phases share.
//
// The grid is one flat array of dieWidth × dieHeight cells with the fixed stride dieHeight:
// cell (x, y) is cells[x × dieHeight + y]. Only the block area 0 <= x < width,
// 0 <= y < height is used, so resizing the block never moves the grid. A cell holds null,
// the item covering it, or the reservedMarker.
//
// The wiring model (nets, cost), the terminals, the IO types and slots, the placer groups
// and the constraint set are built by their own files; the model only holds and deletes
// them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/array.h"
#include "foundation/box.h"
#include "foundation/pointab.h"
#include "foundation/prefetch.h"
#include "foundation/tstring.h"
#include "placer/position.h"

namespace tw {

class Block;
class IoPosition;
class IoTypeArray;
class Layout;
class PlacementCost;
class PlacementGroup;
class PlacerConstraints;
class Port;
class SIob;
class SPad;

enum PhaseResult : int { PHASE_DONE = 0, PHASE_INTERRUPTED = 1, PHASE_FAILED = 2 };

// The scan orders of the packing, and the growth directions of the block size: the values
// of AspectType (TALL 0, WIDE 1, SQUARE 2); 3 packs with every order and keeps the best.
constexpr int kScanTall = 0;
constexpr int kScanWide = 1;
constexpr int kScanSquare = 2;
constexpr int kScanBest = 3;

// Holds the block whose description is the context of every placer message.
struct BlockHolder {
  Block* block = nullptr;
  String describe() const;
};

class PlacementModel {
public:
  // gridSize: the die's cells per side in both coordinates. Lays out the IO slots for the
  // die's perimeter with no fixed slot points.
  PlacementModel(const Point& gridSize, int functionUnits, int instanceRefs, int iobs, int ports,
                 Block* block);
  PlacementModel(const PlacementModel&) = delete;
  PlacementModel& operator=(const PlacementModel&) = delete;
  ~PlacementModel();

  // ---- fields, in the order of their making ----
  PtrArray items;        // movable cell items (Placeable)
  PtrArray savedOrder;   // items' order before a re-sort
  PtrArray ioItems;      // IO items (IoPosition)
  PtrArray emptyList;    // what the set-aside accessors answer when nothing was set aside
  PointTable slotPoints;
  IoTypeArray* slotTypes = nullptr;        // one IoType per slot (owned)
  PtrArray* setAsideItems = nullptr;       // owned, null until needed
  PtrArray* setAsideIoItems = nullptr;
  PtrArray* ioOnlyInstances = nullptr;     // InstanceRefs whose layout holds only IOBs
  Thing** cells = nullptr;                 // the grid (owned)
  IoPosition** ioSlots = nullptr;          // maxIoSlots occupants (owned array)
  PlacementGroup* annealData = nullptr;    // the annealer's scratch group (owned)
  PtrArray* groups = nullptr;              // placer groups (owned with members)
  PtrArray* terminals = nullptr;           // placer terminals (owned with members)
  PtrArray* nets = nullptr;                // PlacementNets (owned with members)
  PlacementCost* cost = nullptr;           // owned
  // The four shared special nets of the wiring model (owned).
  PlacementNet* globalZero = nullptr;
  PlacementNet* globalOne = nullptr;
  PlacementNet* unknownClock = nullptr;
  PlacementNet* unknownClear = nullptr;
  ReservedPfu* reservedMarker;
  Position* firstUnpacked = nullptr;      // a cell item or an IO item
  BlockHolder block;
  int dieWidth;
  int dieHeight;
  int maxIoSlots;
  int requiredCells = 0;
  int width;
  int height;
  int ioSlotCount;
  int perimeterSlots;
  int clockNets = 0;
  int clearNets = 0;
  int overlapMode = 1;
  std::uint8_t clockRule = 0;
  std::uint8_t clearRule = 0;
  std::uint8_t boundaryNetsOnly = 0;
  // The transform lookups of the sized items, by size; deleted with the model.
  TransformPlaneSet transformPlanes;
  // The plain forms instead of the fast structures: linear lookups, net boxes rebuilt from
  // every member, full scans. Both give the same placement; a test runs a block both ways.
  bool referenceMode = false;

  // ---- accessors and counts ----
  void setOverlapMode(int mode) { overlapMode = mode; }
  Position* firstUnpackedItem() const { return firstUnpacked; }
  void setFirstUnpackedItem(Position* item) { firstUnpacked = item; }
  const BlockHolder& blockRef() const { return block; }
  String blockText() const { return block.describe(); }
  Placeable* item(int i) const { return items.item<Placeable>(i); }
  // IO items as positions (ioItemAt of the IO slots gives their own class).
  Position* ioItem(int i) const { return ioItems.item<Position>(i); }
  int countUnplacedItems() const;
  int countUnplacedIoItems() const;
  int countFixedItems() const;
  int countFixedIoItems() const;
  int countIoOnlyInstances() const;

  // ---- lookups (hashed by design object; linear scans in referenceMode) ----
  int indexOfItem(const Placeable* item) const;
  int indexOfIoItem(const Position* item) const;
  Placeable* findItemByObject(const SObject* object) const;
  Placeable* findItemByInstance(const InstanceRef* reference) const;
  Placeable* findSetAsideItemByObject(const SObject* object) const;
  Placeable* findSetAsideItemByInstance(const InstanceRef* reference) const;
  IoPosition* findIoItemByPort(const Port* port) const;
  IoPosition* findIoItemByIob(const SIob* iob) const;
  IoPosition* findIoItemByPad(const SPad* pad) const;
  IoPosition* findSetAsideIoItemByPort(const Port* port) const;
  IoPosition* findSetAsideIoItemByIob(const SIob* iob) const;
  bool isIoOnlyInstance(const InstanceRef* reference) const;
  const PtrArray& setAsideItemList() const;
  const PtrArray& setAsideIoItemList() const;
  const PtrArray& ioOnlyInstanceList() const;

  // ---- the grid (pack) ----
  Thing*& cell(int cx, int cy) { return cells[cx * dieHeight + cy]; }
  Thing* cell(int cx, int cy) const { return cells[cx * dieHeight + cy]; }
  bool insideBlock(const Point& p) const { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; }
  // Whether the item may go to p: alignment, block, free (or shareable) cells, and the
  // clock and clear column segments. Allocates nothing.
  bool fits(const Placeable* item, const Point& p) const;
  // Visits every point of the block where the item fits, column by column from the origin:
  // the order in which the searches for a best point break their ties.
  template <class Visit>
  void forEachFit(const Placeable* item, Visit&& visit) const {
    const Point e = item->extent();
    for (int x = 0; x <= width - e.x; ++x)
      for (int y = 0; y <= height - e.y; ++y)
        if (fits(item, Point(x, y))) visit(Point(x, y));
  }
  bool clockColumnsAgree(const Placeable* item, const Point& p) const;
  bool clearColumnsAgree(const Placeable* item, const Point& p) const;
  // While kept (the annealer keeps them, outside referenceMode): the clock and clear net of
  // each cell's occupant at that cell, null where it has none, in the grid's layout and kept
  // with every write to the grid, so that the column checks read one array instead of asking
  // each occupant. Starting to keep them fills them from the grid.
  void keepCellNets(bool keep);
  bool cellNetsKept() const { return !clockAtCell_.empty(); }
  // Whether the kept nets are those the occupants give (the consistency check).
  bool cellNetsMatchGrid() const;
  // Asks the memory for what a move onto the cell reads before it is read: the cell, and the
  // column's 4-row clock and 16-row clear segments with their cells and kept nets. Always in
  // line: a call that only prefetches looks free of effects, and the compiler drops it.
  [[gnu::always_inline]] void prefetchCell(const Point& p) const {
    const std::size_t column = static_cast<std::size_t>(p.x) * static_cast<std::size_t>(dieHeight);
    const std::size_t clear = column + static_cast<std::size_t>(p.y - p.y % 16);
    // The segment's second line, not past the column's last cell.
    const std::size_t rest =
        std::min(clear + 8, column + static_cast<std::size_t>(dieHeight) - 1);
    prefetchLine(&cells[clear]);
    prefetchLine(&cells[rest]);
    if (!cellNetsKept()) return;
    prefetchLine(&clockAtCell_[column + static_cast<std::size_t>(p.y - p.y % 4)]);
    prefetchLine(&clearAtCell_[clear]);
    prefetchLine(&clearAtCell_[rest]);
  }
  // The grid's exchange of the contents of two cells (the annealer's moves), nets with them.
  void swapCells(int ax, int ay, int bx, int by);
  void putItem(Placeable* item, const Point& p);
  void takeOutItem(Placeable* item);
  void takeOutAll();                        // every placed item that is not fixed
  bool reserveRegion(const Box& region);    // the RESERVE rule's cells

  // ---- packing ----
  // Packs items[first..last]; answers the index of the first item not placed (last + 1 when
  // all were handled).
  int packItems(int first, int last, int order);
  bool packBlock(int aspect);
  bool findFreeSpot(const Placeable* item, int order, const Point& limit, Point& spot) const;
  // Steps the scan; false once it has passed the last allowed start.
  bool nextScanPosition(int order, Point& p, const Point& last) const;

  // ---- sizes ----
  Point usedSize(int aspect) const;
  int sizeCost(const Point& size) const;
  Point dieSize() const { return Point(dieWidth, dieHeight); }
  bool sizeWithinDie(const Point& size) const;
  static int clockCapacity(const Point& size) { return ((size.y - 1) / 4 + 1) * size.x; }
  static int clearCapacity(const Point& size) { return ((size.y - 1) / 16 + 1) * size.x; }
  void computeRequiredCells();
  bool canResize(const Point& size) const;
  bool setBlockSize(const Point& size);

  // ---- saving ----
  void saveAllPositions();
  void restoreAllPositions();
  void saveItemOrder();
  void restoreItemOrder();

  // Moves the excluded items and IO items out of items and ioItems.
  void setAsideExcludedItems();

private:
  // Positions by the design objects they stand for (a unit, an instance, a port, an IOB, a
  // pad), over one of the four arrays. Rebuilt when the array, its storage or its count
  // changes: positions are only ever added, or set aside. An object held by two positions
  // maps to null and is looked up by a scan, so the first one still wins.
  struct ObjectIndex {
    std::unordered_map<const void*, Position*> map;
    const PtrArray* array = nullptr;
    Thing** storage = nullptr;
    int count = -1;
  };
  // Answers false when the scan must answer (referenceMode, a null or shared object).
  bool lookUp(const PtrArray* array, ObjectIndex& index, bool io, const void* object,
              Position*& found) const;
  mutable ObjectIndex itemIndex_;
  mutable ObjectIndex ioItemIndex_;
  mutable ObjectIndex setAsideItemIndex_;
  mutable ObjectIndex setAsideIoItemIndex_;
  std::vector<PlacementNet*> clockAtCell_;
  std::vector<PlacementNet*> clearAtCell_;
  // The clock and clear net of the cell's occupant at that cell (null where none).
  void occupantNets(int cx, int cy, PlacementNet*& clock, PlacementNet*& clear) const;
  // Sets the kept nets of one cell from the occupant the grid holds there.
  void refreshCellNets(int cx, int cy);
  friend bool columnsAgreeAt(const PlacementModel&, const Placeable*, const Point&, bool);
};

// Keeps the model's cell nets (PlacementModel::keepCellNets) for its lifetime: one phase.
class KeptCellNets {
public:
  explicit KeptCellNets(PlacementModel& model) : model_(model) { model_.keepCellNets(true); }
  KeptCellNets(const KeptCellNets&) = delete;
  KeptCellNets& operator=(const KeptCellNets&) = delete;
  ~KeptCellNets() { model_.keepCellNets(false); }

private:
  PlacementModel& model_;
};

// One placement call's run; built on the caller's stack.
class PlacerRun {
public:
  explicit PlacerRun(Layout* layout);
  PlacerRun(const PlacerRun&) = delete;
  PlacerRun& operator=(const PlacerRun&) = delete;
  ~PlacerRun();

  Layout* layout;
  PlacementModel* model;
  PlacerConstraints* constraints = nullptr;
  std::uint8_t sizeWarned = 0;

  // Fills the model with the block's items (pinitial).
  void collectItems();
  bool run(const Point& size, bool finishFlag);
  // The cluster-box initial phase (pclustbx); quiet leaves out the reports of what did not fit.
  int runInitialPhase(bool quiet);
  bool useSmallGridIoOptimisation() const;
  bool runSimplePhases();
  bool runAnnealingPhases();
  // setBlockSize with the once-per-run warning that the size is too small.
  bool setBlockSizeChecked(const Point& size);
  bool shrinkToUsedSize(bool keepIo);
  bool expandToDie();
  String blockText() const { return model->blockText(); }
};

// The chosen block size of a run (best packing, or the BBOX constraint's size or aspect).
Point chooseBlockSize(PlacerRun& run);
// Puts the origin-anchored items at (0, 0) and claims the IO slots of the IOBs inside them.
bool placeFixedItems(PlacerRun& run);
// The internal consistency check that every phase runs at its end (pdebug).
void checkPlacementModel(const PlacementModel& model);

}  // namespace tw
