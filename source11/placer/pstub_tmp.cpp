// Bodies to come: the model's and the entries' operations, so the declarations build.
#include "placer/pcalls.h"
#include "placer/pinitial.h"
#include "placer/pmodel.h"
#include "placer/position.h"
#include "design/block.h"

namespace tw {

// Frees the array that createUsers made. Deleting a null pointer does nothing, so an item whose
// array is null can go as well.
Position::~Position() { delete users; }
// One call stands for one net endpoint on the item. buildPlacementNets makes these calls in a
// first walk over the nets, before createUsers reads the count.
void Position::addUse() { ++useCount; }
// The capacity is the number of uses counted so far, so the counting must come first. It is an
// upper bound: an item on two pins of one net is counted twice but enters that net in its users
// once.
void Position::createUsers() { users = new PtrArray(useCount); }
// Both corners are the item's own point, since box corners are inclusive here: an item at (3, 5)
// gives (3, 5, 3, 5), a box of one cell.
Box Position::boundingBox() const { return Box(x, y, x, y); }
// One terminal is the default that createAllTerminals adds into its capacity. SizedPlaceable
// overrides it with a count of its connected pins.
int Position::terminalCount() const { return 1; }
void Position::savePosition() {}
void Position::restorePosition() {}
int Position::sortKey() const { return 0; }

TransformPlanes::TransformPlanes(int w, int h) : width_(w), height_(h) {}
TransformPlanes::~TransformPlanes() {}
Point TransformPlanes::sourceCell(Transform, int i, int j) { return Point(i, j); }
TransformPlaneSet::~TransformPlaneSet() {}
// The result is null for any size, and the SizedPlaceable constructor stores it as it comes, so
// transformPlanes must be tested before it is followed.
TransformPlanes* TransformPlaneSet::planesFor(int, int) { return nullptr; }

void Placeable::savePosition() {}
void Placeable::restorePosition() {}
void Placeable::composeTransform(Transform) {}
SObject* Placeable::object() const { return nullptr; }
InstanceRef* Placeable::instanceRef() const { return nullptr; }
bool Placeable::mayShareCells() const { return false; }
bool Placeable::sharesCell(int, int) const { return false; }
void Placeable::dropShareMap() {}
bool Placeable::usesClock() const { return false; }
bool Placeable::usesClear() const { return false; }
// Null means that no net is known at the cell, here and in clearNetAt; a caller has to test for it
// before use.
PlacementNet* Placeable::clockNetAt(int, int) const { return nullptr; }
PlacementNet* Placeable::clearNetAt(int, int) const { return nullptr; }
void Placeable::computeClockNets(PlacementModel&) {}
void Placeable::computeClearNets(PlacementModel&) {}
void Placeable::swapAlignment() {}

PlaceableObject::PlaceableObject(SFu* f) : fnUnit(f) {}
String PlaceableObject::describe() const { return String(); }
void PlaceableObject::restorePosition() {}
void PlaceableObject::setPosition(const Point&) {}
bool PlaceableObject::finish(PlacementModel&) { return true; }
String PlaceableObject::name() const { return String(); }
SObject* PlaceableObject::object() const { return nullptr; }
void PlaceableObject::computeClockNets(PlacementModel&) {}
void PlaceableObject::computeClearNets(PlacementModel&) {}

// The planes are asked for by the untransformed width and height, the same two numbers the item
// then keeps. The item holds a plain pointer to them and its destructor does not free it.
SizedPlaceable::SizedPlaceable(InstanceRef* r, int w, int h, TransformPlaneSet& p)
    : ref(r), transformPlanes(p.planesFor(w, h)), width(w), height(h) {}
SizedPlaceable::~SizedPlaceable() {}
String SizedPlaceable::describe() const { return String(); }
String SizedPlaceable::name() const { return String(); }
Box SizedPlaceable::boundingBox() const { return Box(); }
void SizedPlaceable::restorePosition() {}
void SizedPlaceable::setPosition(const Point&) {}
bool SizedPlaceable::finish(PlacementModel&) { return true; }
void SizedPlaceable::composeTransform(Transform) {}
bool SizedPlaceable::sharesCell(int, int) const { return false; }
void SizedPlaceable::dropShareMap() {}
PlacementNet* SizedPlaceable::clockNetAt(int, int) const { return nullptr; }
PlacementNet* SizedPlaceable::clearNetAt(int, int) const { return nullptr; }
void SizedPlaceable::computeClockNets(PlacementModel&) {}
void SizedPlaceable::computeClearNets(PlacementModel&) {}
// Gives the size as constructed; the item's transform is not consulted, so a quarter turn does not
// exchange the two numbers here.
Point SizedPlaceable::extent() const { return Point(width, height); }
// Counts the full rectangle: an item of 3 by 2 uses 6 cells.
int SizedPlaceable::usedCellCount() const { return width * height; }
Point SizedPlaceable::farCorner() const { return Point(); }
void SizedPlaceable::computeShareMap() {}
Point SizedPlaceable::untransformedCell(int i, int j) const { return Point(i, j); }
int SizedPlaceable::freeCellCount() const { return 0; }

// The marker is fixed from the start. It must stay out of the model's items, because its
// createTerminals ends in a fatal report and createAllTerminals calls that for each item.
ReservedPfu::ReservedPfu() { fixed = 1; }
String ReservedPfu::describe() const { return String(); }
String ReservedPfu::name() const { return String(); }
void ReservedPfu::restorePosition() {}
void ReservedPfu::setPosition(const Point&) {}
// Unlike the other kinds of item, which answer true, the marker answers false: it stands for no
// design object that could be finished.
bool ReservedPfu::finish(PlacementModel&) { return false; }

// A holder may have no block yet; the text is then empty and the null pointer is not followed.
String BlockHolder::describe() const { return block ? block->describe() : String(); }

// The die size and the current size both start from the grid point, and the IO slot counts start
// at zero. The marker is allocated here and belongs to the model, which deletes it in its
// destructor.
PlacementModel::PlacementModel(const Point& g, int fus, int refs, int iobs, int ports, Block* b)
    : reservedMarker(new ReservedPfu), dieWidth(g.x), dieHeight(g.y), maxIoSlots(0), width(g.x),
      height(g.y), ioSlotCount(0), perimeterSlots(0) {
  block.block = b;
}
PlacementModel::~PlacementModel() { delete reservedMarker; }
int PlacementModel::countUnplacedItems() const { return 0; }
int PlacementModel::countUnplacedIoItems() const { return 0; }
int PlacementModel::countFixedItems() const { return 0; }
int PlacementModel::countFixedIoItems() const { return 0; }
int PlacementModel::countIoOnlyInstances() const { return 0; }
// Not found is -1, since 0 is a valid index; the same holds for indexOfIoItem.
int PlacementModel::indexOfItem(const Placeable*) const { return -1; }
int PlacementModel::indexOfIoItem(const IoPosition*) const { return -1; }
Placeable* PlacementModel::findItemByObject(const SObject*) const { return nullptr; }
Placeable* PlacementModel::findItemByInstance(const InstanceRef*) const { return nullptr; }
Placeable* PlacementModel::findSetAsideItemByObject(const SObject*) const { return nullptr; }
Placeable* PlacementModel::findSetAsideItemByInstance(const InstanceRef*) const { return nullptr; }
bool PlacementModel::isIoOnlyInstance(const InstanceRef*) const { return false; }
// The three lists are returned by reference, so a caller such as createAllTerminals can loop up to
// count() with no null test.
const PtrArray& PlacementModel::setAsideItemList() const { return emptyList; }
const PtrArray& PlacementModel::setAsideIoItemList() const { return emptyList; }
const PtrArray& PlacementModel::ioOnlyInstanceList() const { return emptyList; }
bool PlacementModel::fits(const Placeable*, const Point&) const { return false; }
bool PlacementModel::clockColumnsAgree(const Placeable*, const Point&) const { return true; }
bool PlacementModel::clearColumnsAgree(const Placeable*, const Point&) const { return true; }
void PlacementModel::putItem(Placeable*, const Point&) {}
void PlacementModel::takeOutItem(Placeable*) {}
void PlacementModel::takeOutAll() {}
bool PlacementModel::reserveRegion(const Box&) { return false; }
// The answer is the index just past `last`: for a range that ends at 7 it is 8.
int PlacementModel::packItems(int, int last, int) { return last + 1; }
bool PlacementModel::packBlock(int) { return true; }
// On false the output point is left as the caller passed it, so it must not be read.
// nextScanPosition treats its point the same way.
bool PlacementModel::findFreeSpot(const Placeable*, int, const Point&, Point&) const { return false; }
bool PlacementModel::nextScanPosition(int, Point&, const Point&) const { return false; }
Point PlacementModel::usedSize(int) const { return dieSize(); }
int PlacementModel::sizeCost(const Point&) const { return 0; }
bool PlacementModel::sizeWithinDie(const Point&) const { return true; }
void PlacementModel::computeRequiredCells() {}
bool PlacementModel::canResize(const Point&) const { return true; }
bool PlacementModel::setBlockSize(const Point&) { return true; }
void PlacementModel::saveAllPositions() {}
void PlacementModel::restoreAllPositions() {}
void PlacementModel::saveItemOrder() {}
void PlacementModel::restoreItemOrder() {}
void PlacementModel::setAsideExcludedItems() {}

// The run starts without a model, so whatever reads run.model needs one to be set first.
PlacerRun::PlacerRun(Layout* l) : layout(l), model(nullptr) {}
// The run owns its model and deletes it; the layout was passed in and is left alone.
PlacerRun::~PlacerRun() { delete model; }
void PlacerRun::collectItems() {}
bool PlacerRun::run(const Point&, bool) { return false; }
bool PlacerRun::useSmallGridIoOptimisation() const { return false; }
bool PlacerRun::runSimplePhases() { return false; }
bool PlacerRun::runAnnealingPhases() { return false; }
bool PlacerRun::setBlockSizeChecked(const Point&) { return false; }
bool PlacerRun::shrinkToUsedSize(bool) { return false; }
bool PlacerRun::expandToDie() { return false; }
// Follows run.model without a test, so the model must exist before this is called.
Point chooseBlockSize(PlacerRun& run) { return run.model->dieSize(); }
bool placeFixedItems(PlacerRun&) { return true; }
void checkPlacementModel(const PlacementModel&) {}

int levelMask(Level) { return 0; }
int sizeMask(int) { return 0; }
// With no mapped IOB reported, the true answer of mappedIobsOnSlots agrees: there is none that
// could be off its slot.
bool layoutHasMappedIob(Layout*) { return false; }
bool mappedIobsOnSlots(PlacementModel&, Layout*) { return true; }
SPad* padOfIob(const SIob*, Layout*) { return nullptr; }
bool packThenPlaceIo(PlacerRun&, bool) { return false; }

bool placeBlock(Layout*, bool) { return false; }
bool placeSelectionAtCell(Layout*, const Point&) { return false; }
bool placeSelectionManually(Layout*, const Point&) { return false; }
// A false answer leaves the point, the aspect and the name untouched.
bool bboxConstraintName(InstanceRef*, Point&, AspectType&, String&) { return false; }
void setIoPassFlag(PlacerRun&, bool) {}
void warnIfSelectionPlaced(PlacerRun&) {}
int excludeUnselectedItems(PlacementModel&, Layout*) { return 0; }

}  // namespace tw
