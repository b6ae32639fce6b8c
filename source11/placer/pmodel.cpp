/*
 * Builds and owns the placement model of a block and drives one placement run over it. The model
 * starts at the size of the whole die and finds positions from design objects through lazily built
 * hash indexes, with a linear scan as the fallback. A run first sets excluded items aside, then
 * fixes the block size, builds terminals and nets, and goes through the initial, annealing and
 * quench phases or a shortcut for tiny grids. The phases share the model's cell and slot tables,
 * so groups and placements are cleared before a retry. Block sizes come from trial packings unless
 * a constraint dictates them.
 */
#include "placer/pmodel.h"

#include <algorithm>
#include <climits>

#include "design/block.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/conman.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "device/die.h"
#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/util.h"
#include "placer/pinitial.h"
#include "placer/panneal.h"
#include "placer/pfinish.h"
#include "placer/pioorder.h"
#include "placer/pioslots.h"
#include "placer/poptimal.h"
#include "placer/pcnstrnt.h"
#include "placer/pquench.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"

namespace tw {

String BlockHolder::describe() const { return block != nullptr ? block->describe() : String(); }

// ---- the model -----------------------------------------------------------------------------

PlacementModel::PlacementModel(const Point& gridSize, int functionUnits, int instanceRefs,
                               int iobs, int ports, Block* owner)
    : items(functionUnits + instanceRefs),
      savedOrder(functionUnits + instanceRefs),
      ioItems(iobs + ports),
      emptyList(0),
      reservedMarker(new ReservedPfu),
      dieWidth(gridSize.x),
      dieHeight(gridSize.y),
      maxIoSlots(std::max(2 * (gridSize.x + gridSize.y), iobs + ports)),
      width(gridSize.x),
      height(gridSize.y),
      ioSlotCount(maxIoSlots),
      perimeterSlots(2 * (gridSize.x + gridSize.y)) {
  block.block = owner;
  // The trailing parentheses null every entry, so each cell and slot starts empty. The slot table
  // can be longer than the ring: an 8 by 8 grid has 32 ring points, but 40 IO items give 40 slots.
  cells = new Thing*[static_cast<std::size_t>(dieWidth) * dieHeight]();
  ioSlots = new IoPosition*[static_cast<std::size_t>(maxIoSlots)]();
  slotTypes = new IoTypeArray;
  buildSlotPoints(*this);
  PointTable noFixedPoints;
  // No point is reserved yet, so the types come from an empty table.
  buildSlotTypes(*this, noFixedPoints);
}

namespace {

void deleteMembers(const PtrArray* array) {
  if (array == nullptr) return;
  for (Thing* item : *array) delete item;
}

}  // namespace

PlacementModel::~PlacementModel() {
  // Set-aside items were removed from the main arrays when they were moved, so deleting the
  // members of both kinds of array frees each item once.
  deleteMembers(setAsideItems);
  delete setAsideItems;
  deleteMembers(setAsideIoItems);
  delete setAsideIoItems;
  // Just the list goes here; the instance references in it are not deleted.
  delete ioOnlyInstances;
  delete annealData;
  deleteGroups(*this);
  deleteMembers(terminals);
  delete terminals;
  deleteMembers(nets);
  delete nets;
  delete cost;
  for (PlacementNet* special : {globalZero, globalOne, unknownClock, unknownClear}) delete special;
  deleteMembers(&items);
  deleteMembers(&ioItems);
  delete reservedMarker;
  // The cell and slot tables hold plain pointers, so freeing them deletes no item.
  delete[] cells;
  delete[] ioSlots;
  delete slotTypes;
}

namespace {

// How many positions of the array have the flag set (or clear).
int countFlag(const PtrArray& array, std::uint8_t Position::*flag, bool set) {
  // The flag is compared as zero or nonzero, so any nonzero value counts as set.
  int n = 0;
  for (Thing* t : array) n += (static_cast<Position*>(t)->*flag != 0) == set ? 1 : 0;
  return n;
}

}  // namespace

int PlacementModel::countUnplacedItems() const { return countFlag(items, &Position::placed, false); }
int PlacementModel::countUnplacedIoItems() const {
  return countFlag(ioItems, &Position::placed, false);
}
int PlacementModel::countFixedItems() const { return countFlag(items, &Position::fixed, true); }
int PlacementModel::countFixedIoItems() const { return countFlag(ioItems, &Position::fixed, true); }

int PlacementModel::countIoOnlyInstances() const {
  return ioOnlyInstances != nullptr ? ioOnlyInstances->count() : 0;
}

int PlacementModel::indexOfItem(const Placeable* item) const { return items.indexOf(item); }

int PlacementModel::indexOfIoItem(const Position* item) const { return ioItems.indexOf(item); }

namespace {

Placeable* findByObject(const PtrArray* array, const SObject* object) {
  if (array == nullptr) return nullptr;
  for (Thing* t : *array)
    if (static_cast<Placeable*>(t)->object() == object) return static_cast<Placeable*>(t);
  return nullptr;
}

Placeable* findByInstance(const PtrArray* array, const InstanceRef* reference) {
  if (array == nullptr) return nullptr;
  for (Thing* t : *array)
    if (static_cast<Placeable*>(t)->instanceRef() == reference) return static_cast<Placeable*>(t);
  return nullptr;
}

// The IO item of the array for which the accessor answers the object.
template <class Object>
IoPosition* findIoItem(const PtrArray* array, Object* (IoPosition::*of)() const,
                       const Object* object) {
  if (array == nullptr) return nullptr;
  for (Thing* t : *array)
    if ((static_cast<IoPosition*>(t)->*of)() == object) return static_cast<IoPosition*>(t);
  return nullptr;
}

}  // namespace

// Returns true when the index settles the question, with `found` null for an object that is
// certainly absent. Returns false when the caller must scan the array itself: in reference mode,
// for a null object, or when several positions share the key. The index is rebuilt on demand
// inside this const method.
bool PlacementModel::lookUp(const PtrArray* array, ObjectIndex& index, bool io,
                            const void* object, Position*& found) const {
  found = nullptr;
  if (referenceMode || object == nullptr) return false;
  if (array == nullptr) return true;
  // The array, its storage and its count together tell whether the index is current. Reordering
  // within the same storage leaves it valid, because the map leads to positions and not to array
  // indexes.
  if (index.array != array || index.storage != array->items() || index.count != array->count()) {
    index.map.clear();
    // Twice the count is enough room: a placeable enters at most two keys, an IOB item its iob and
    // pad, and a port item one.
    index.map.reserve(static_cast<std::size_t>(array->count()) * 2);
    auto enter = [&](const void* key, Position* position) {
      // Null accessors are skipped, since a port has neither iob nor pad and would otherwise share
      // the null key with the other ports.
      if (key == nullptr) return;
      auto [it, added] = index.map.emplace(key, position);
      // A key claimed by a second position is set to null to mark it ambiguous, and it stays null
      // for a third. The same position entering a key twice changes nothing.
      if (!added && it->second != position) it->second = nullptr;
    };
    for (Thing* t : *array) {
      if (io) {
        auto* item = static_cast<IoPosition*>(t);
        enter(item->port(), item);
        enter(item->iob(), item);
        enter(item->pad(), item);
      } else {
        auto* item = static_cast<Placeable*>(t);
        enter(item->object(), item);
        enter(item->instanceRef(), item);
      }
    }
    index.array = array;
    index.storage = array->items();
    index.count = array->count();
  }
  auto it = index.map.find(object);
  if (it == index.map.end()) return true;
  found = it->second;
  // Null here means an ambiguous key, so the answer is left to the scan, where the first match in
  // array order wins.
  return found != nullptr;
}

Placeable* PlacementModel::findItemByObject(const SObject* object) const {
  Position* found = nullptr;
  // Once the index has settled the question, a null result is final and the scan is skipped. A
  // null object does reach the scan, which then finds the first item that has no object.
  if (lookUp(&items, itemIndex_, false, object, found)) return static_cast<Placeable*>(found);
  return findByObject(&items, object);
}

Placeable* PlacementModel::findItemByInstance(const InstanceRef* reference) const {
  Position* found = nullptr;
  if (lookUp(&items, itemIndex_, false, reference, found)) return static_cast<Placeable*>(found);
  return findByInstance(&items, reference);
}

Placeable* PlacementModel::findSetAsideItemByObject(const SObject* object) const {
  Position* found = nullptr;
  if (lookUp(setAsideItems, setAsideItemIndex_, false, object, found))
    return static_cast<Placeable*>(found);
  return findByObject(setAsideItems, object);
}

Placeable* PlacementModel::findSetAsideItemByInstance(const InstanceRef* reference) const {
  Position* found = nullptr;
  if (lookUp(setAsideItems, setAsideItemIndex_, false, reference, found))
    return static_cast<Placeable*>(found);
  return findByInstance(setAsideItems, reference);
}

IoPosition* PlacementModel::findIoItemByPort(const Port* port) const {
  Position* found = nullptr;
  if (lookUp(&ioItems, ioItemIndex_, true, port, found)) return static_cast<IoPosition*>(found);
  return findIoItem(&ioItems, &IoPosition::port, port);
}

IoPosition* PlacementModel::findIoItemByIob(const SIob* iob) const {
  Position* found = nullptr;
  if (lookUp(&ioItems, ioItemIndex_, true, iob, found)) return static_cast<IoPosition*>(found);
  return findIoItem(&ioItems, &IoPosition::iob, iob);
}

IoPosition* PlacementModel::findIoItemByPad(const SPad* pad) const {
  Position* found = nullptr;
  if (lookUp(&ioItems, ioItemIndex_, true, pad, found)) return static_cast<IoPosition*>(found);
  return findIoItem(&ioItems, &IoPosition::pad, pad);
}

IoPosition* PlacementModel::findSetAsideIoItemByPort(const Port* port) const {
  Position* found = nullptr;
  if (lookUp(setAsideIoItems, setAsideIoItemIndex_, true, port, found))
    return static_cast<IoPosition*>(found);
  return findIoItem(setAsideIoItems, &IoPosition::port, port);
}

IoPosition* PlacementModel::findSetAsideIoItemByIob(const SIob* iob) const {
  Position* found = nullptr;
  if (lookUp(setAsideIoItems, setAsideIoItemIndex_, true, iob, found))
    return static_cast<IoPosition*>(found);
  return findIoItem(setAsideIoItems, &IoPosition::iob, iob);
}

bool PlacementModel::isIoOnlyInstance(const InstanceRef* reference) const {
  return ioOnlyInstances != nullptr && ioOnlyInstances->indexOf(reference) >= 0;
}

// The list getters hand out the shared empty array in place of a null one, so callers can iterate
// without a check.
const PtrArray& PlacementModel::setAsideItemList() const {
  return setAsideItems != nullptr ? *setAsideItems : emptyList;
}

const PtrArray& PlacementModel::setAsideIoItemList() const {
  return setAsideIoItems != nullptr ? *setAsideIoItems : emptyList;
}

const PtrArray& PlacementModel::ioOnlyInstanceList() const {
  return ioOnlyInstances != nullptr ? *ioOnlyInstances : emptyList;
}

namespace {

// Moves the excluded positions of `from` into a new array (none when there are none).
PtrArray* moveExcluded(PtrArray& from) {
  int count = 0;
  for (Thing* t : from) count += static_cast<Position*>(t)->excluded ? 1 : 0;
  // Null, not an empty array, tells the caller that nothing was excluded and that an earlier
  // set-aside array is to be kept.
  if (count == 0) return nullptr;
  auto* aside = new PtrArray(count);
  for (Thing* t : from)
    if (static_cast<Position*>(t)->excluded) aside->add(t);
  // Removal waits for a loop of its own over the new array, because taking items out of `from`
  // while iterating over it would upset the iteration.
  for (Thing* t : *aside) from.remove(t);
  return aside;
}

}  // namespace

// A new set-aside array replaces the earlier one and deletes its items; with nothing newly
// excluded the earlier array stays. Ordinary items and IO items are handled independently.
void PlacementModel::setAsideExcludedItems() {
  if (PtrArray* aside = moveExcluded(items)) {
    deleteMembers(setAsideItems);
    delete setAsideItems;
    setAsideItems = aside;
  }
  if (PtrArray* aside = moveExcluded(ioItems)) {
    deleteMembers(setAsideIoItems);
    delete setAsideIoItems;
    setAsideIoItems = aside;
  }
}

// ---- the run -------------------------------------------------------------------------------

namespace {

template <class Item>
int countOf(TypedListIterator<Item> it) {
  int n = 0;
  for (Item* item = it.first(); item != nullptr; item = it.next()) ++n;
  return n;
}

bool hasConstraintKind(Layout* layout, int kind) {
  Block* block = layout->block();
  return block->constraints().findKind(ConstraintType(kind), nullptr, layout) != nullptr;
}

}  // namespace

// The model is created first because both the net classification and the constraints work on it.
// It gets the full square die as its grid, and its arrays are sized by counting the layout's
// objects.
PlacerRun::PlacerRun(Layout* placed) : layout(placed) {
  int side = Die::cellsPerSide();
  model = new PlacementModel(Point(side, side), countOf(layout->functionUnitIterator()),
                             countOf(layout->instanceIterator()), countOf(layout->iobIterator()),
                             countOf(layout->portIterator()), layout->block());
  classifyLayoutNets(model, layout);
  constraints = new PlacerConstraints(layout, model);
}

PlacerRun::~PlacerRun() {
  // The constraints were built on the model, so they go before it.
  delete constraints;
  delete model;
}

bool PlacerRun::useSmallGridIoOptimisation() const {
  const PlacementModel& m = *model;
  // At most six cells qualify: a 2 by 3 block passes, a 1 by 7 block does not. Items of more than
  // one cell, extra clock or clear nets and register or group constraints also rule the shortcut
  // out.
  if (m.width * m.height >= 7) return false;
  if (m.clockRule != 0 || m.clearRule != 0) return false;
  if (m.clockNets > 1 || m.clearNets > 1) return false;
  for (Thing* t : m.items)
    if (static_cast<Placeable*>(t)->cellCount() > 1) return false;
  return !hasConstraintKind(layout, ConstraintType::REGNAME) &&
         !hasConstraintKind(layout, ConstraintType::REGBIT) &&
         !hasConstraintKind(layout, ConstraintType::GROUP);
}

namespace {

double score(const PlacementModel& model) { return model.cost != nullptr ? model.cost->score() : 0.0; }

// Success of a phase sequence: done, or stopped by the user with everything placed.
bool sequenceSucceeded(const PlacementModel& model, int r) {
  if (r == PHASE_DONE) return true;
  return r == PHASE_INTERRUPTED && model.countUnplacedItems() == 0 &&
         model.countUnplacedIoItems() == 0;
}

// The initial phase, and once more on the whole die when it failed.
int initialPhases(PlacerRun& run) {
  int r = run.runInitialPhase(false);
  // expandToDie fails when the block already fills the die, so there is no second try at the same
  // size and the failure stands.
  if (r == PHASE_FAILED && run.expandToDie()) {
    // The failed attempt's groups and placements must go first, so that the retry starts from an
    // empty grid.
    deleteGroups(*run.model);
    run.model->takeOutAll();
    r = run.runInitialPhase(false);
    // Shrinking also places the IO items anew, and a failure there fails the phase even when the
    // retry itself went well.
    if (!run.shrinkToUsedSize(false)) r = PHASE_FAILED;
  }
  return r;
}

}  // namespace

bool PlacerRun::runSimplePhases() {
  int r = initialPhases(*this);
  if (r == PHASE_DONE) r = quench(*this);
  return sequenceSucceeded(*model, r);
}

bool PlacerRun::runAnnealingPhases() {
  int r = initialPhases(*this);
  if (r == PHASE_DONE) {
    double before = score(*model);
    model->saveAllPositions();
    r = runAnnealing(*this);
    // A lower score is better, and annealing must strictly improve it: from 12.5, a result of 12.4
    // is kept, while 12.5 or 13.0 brings the saved positions back. A failed annealing restores
    // them too but still fails the sequence, and an interrupted one skips the quench.
    if (r == PHASE_FAILED || !(score(*model) < before)) model->restoreAllPositions();
    if (r == PHASE_DONE) r = quench(*this);
  }
  return sequenceSucceeded(*model, r);
}

bool PlacerRun::run(const Point& size, bool finishFlag) {
  // Excluded items leave first, so that the required cells and the saved order cover just the
  // items to be placed.
  model->setAsideExcludedItems();
  model->computeRequiredCells();
  model->saveItemOrder();
  // When the requested size is refused and is not the die itself, the block takes its used size
  // instead, with IO assignments left alone.
  if (!setBlockSizeChecked(size) && size != model->dieSize()) shrinkToUsedSize(true);
  createAllTerminals(model);
  if (!buildPlacementNets(model, layout)) return false;
  bool ok = false;
  if (useSmallGridIoOptimisation()) ok = optimizeIoPlacement(*this);
  // The usual phases run when the small-grid shortcut does not apply, and also when it was tried
  // and failed.
  if (!ok) ok = layout->simplePlace() ? runSimplePhases() : runAnnealingPhases();
  // Finishing runs even after failed phases; it can turn success into failure but not the reverse.
  if (!finishRun(*this, finishFlag)) ok = false;
  if (ok)
    showProgressText(String(formatMessage("Score = %6.4f", score(*model)).c_str()), 3);
  return ok;
}

namespace {

String sizeText(const Point& size) {
  return String(formatMessage("(width=%d, height=%d)", size.x, size.y).c_str());
}

}  // namespace

bool PlacerRun::setBlockSizeChecked(const Point& size) {
  bool ok = model->setBlockSize(size);
  // The flag limits the warning to one per run, however many sizes are refused, and a refused die
  // size is not reported here.
  if (!ok && !sizeWarned && size != model->dieSize()) {
    reportMessage(Severity::Warning, MessageModule::Place, blockText(), kMsgBoundingBoxTooSmall, sizeText(size));
    sizeWarned = 1;
  }
  return ok;
}

bool PlacerRun::shrinkToUsedSize(bool keepIo) {
  // Unless the IO is to be kept, the unfixed IO items give up their slots before the ring changes
  // size, and a new IO pass places them around the smaller block.
  if (!keepIo) unassignAllIo(*model);
  if (!setBlockSizeChecked(model->usedSize(AspectType::SQUARE))) return false;
  if (keepIo) return true;
  return ioPlacementPass(*this, false);
}

bool PlacerRun::expandToDie() {
  if (model->width == model->dieWidth && model->height == model->dieHeight) {
    reportMessage(Severity::Error, MessageModule::Place, blockText(), kMsgCannotPlaceInMaxBoundingBox,
                  sizeText(model->dieSize()));
    return false;
  }
  reportMessage(Severity::Warning, MessageModule::Place, blockText(), kMsgExpandingBoundingBox);
  return setBlockSizeChecked(model->dieSize());
}

// Packs the block once for each aspect from TALL to SQUARE and measures what it used; an aspect
// that cannot be packed counts as the whole die. A size constraint overrides everything, then an
// aspect constraint picks its candidate, and otherwise the cheapest wins.
Point chooseBlockSize(PlacerRun& run) {
  PlacementModel& model = *run.model;
  model.computeRequiredCells();
  Point die = model.dieSize();
  Point best = die;
  int bestCost = INT_MAX;
  Point candidate[AspectType::kCount];
  for (int k = AspectType::TALL; k <= AspectType::SQUARE; ++k) {
    Point c = model.packBlock(k) ? model.usedSize(k) : die;
    int cost = model.sizeCost(c);
    // The strict comparison keeps the earlier aspect on a tie: with costs 12, 12 and 15 the first
    // is chosen.
    if (cost < bestCost) {
      best = c;
      bestCost = cost;
    }
    candidate[k] = c;
    // The trial packing is undone so the next aspect starts with an empty grid; its used size has
    // been read by then.
    model.takeOutAll();
  }
  if (hasConstraintKind(run.layout, ConstraintType::REGNAME) ||
      hasConstraintKind(run.layout, ConstraintType::REGBIT)) {
    // Register constraints call for the full die height in the tall candidate and the best one,
    // widths unchanged: on a die 10 high, a best size of 4 by 5 becomes 4 by 10.
    candidate[AspectType::TALL].y = model.dieHeight;
    best.y = model.dieHeight;
  }
  Point size;
  if (run.constraints->bboxSize(size)) return size;
  int aspect = AspectType::NONE;
  if (run.constraints->bboxAspect(aspect) && aspect >= 0 && aspect < AspectType::kCount)
    return candidate[aspect];
  return best;
}

// Puts each item that holds IO blocks at the origin, fixes it there and maps its layout's IOBs
// onto slots. An item that does not fit is reported and the loop goes on, so one call can report
// several failures.
bool placeFixedItems(PlacerRun& run) {
  PlacementModel& model = *run.model;
  bool ok = true;
  for (Thing* t : model.items) {
    auto* item = static_cast<Placeable*>(t);
    if (!item->holdsIoBlocks) continue;
    if (model.fits(item, Point(0, 0))) {
      model.putItem(item, Point(0, 0));
      item->fixed = 1;
      if (InstanceRef* ref = item->instanceRef()) mappedIobsOnSlots(model, ref->layout());
    } else {
      reportMessage(Severity::Error, MessageModule::Place, model.blockText(), kMsgUnableToPlace, item->name());
      ok = false;
    }
  }
  // These instances take no cells here, but their IOBs still need slots, even when an item above
  // could not be placed.
  for (Thing* t : model.ioOnlyInstanceList())
    mappedIobsOnSlots(model, static_cast<InstanceRef*>(t)->layout());
  return ok;
}

}  // namespace tw
