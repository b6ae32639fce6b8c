/*
 * Holds the state of the placer's items: where each stands, how it is turned, and which clock net,
 * clear net or free space it has in each cell. A sized item keeps its tables in the cells of its
 * unturned layout, and a query for a cell as placed is led back through a transform plane shared
 * by all items of that size, so turning an item needs no new tables. Moves go through setPosition,
 * which also updates the terminals; restoring sets the saved fields first and then calls it. The
 * users of an item must be known before its clock and clear nets are computed, since those are
 * looked up among them.
 */
#include "placer/position.h"

#include <algorithm>

#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "foundation/util.h"
#include "placer/pmodel.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"

namespace tw {

// ---- Position ------------------------------------------------------------------------------

Position::~Position() { delete users; }

// Stops at 32767, the largest signed 16-bit value, instead of counting past it.
void Position::addUse() {
  if (useCount == 32767) fatalError("position", 48);
  ++useCount;
}

// Sized by the uses counted so far, so the addUse calls come first. An earlier list is deleted.
void Position::createUsers() {
  delete users;
  users = new PtrArray(useCount);
}

// Box corners are inclusive: one cell has the same near and far corner.
Box Position::boundingBox() const { return Box(x, y, x, y); }

int Position::terminalCount() const { return 1; }

// There is one saved state per item, so a second save replaces the first.
void Position::savePosition() {
  savedX = x;
  savedY = y;
  savedPlaced = placed;
}

// Restores the fields alone; the subclasses follow with setPosition to bring their terminals
// along.
void Position::restorePosition() {
  x = savedX;
  y = savedY;
  placed = savedPlaced;
}

// ---- transform planes ----------------------------------------------------------------------

TransformPlanes::TransformPlanes(int width, int height) : width_(width), height_(height) {}

TransformPlanes::~TransformPlanes() {
  for (Point* plane : planes_) delete[] plane;
}

// Builds the table of a transform on first use and keeps it. Entry (i, j) holds the source cell
// seen there once the item is turned. For a half turn of a 3 × 2 item the far cell (2, 1) goes to
// (-2, -1), so the offset is (2, 1); entry (0, 0) starts as (-2, -1) and the inverse leads to (2,
// 1). NONE has no plane: sourceCell answers it first.
const Point* TransformPlanes::plane(Transform t) {
  int k = t.value() - 1;
  if (planes_[k] != nullptr) return planes_[k];
  bool swapped = t.swapsAxes();
  // A transform that swaps the axes turns a 3 × 2 item into a 2 × 3 plane, so the stride is kept
  // per transform.
  int tw = swapped ? height_ : width_;
  int th = swapped ? width_ : height_;
  // The offset that brings the transformed far cell back to non-negative coordinates.
  Point offset = Point(width_ - 1, height_ - 1).transformOffset(t);
  Transform inverse = t.inverse();
  auto* cells = new Point[static_cast<std::size_t>(tw) * th];
  for (int i = 0; i < tw; ++i)
    for (int j = 0; j < th; ++j) {
      Point p(i - offset.x, j - offset.y);
      cells[i * th + j] = p.transform(inverse);
    }
  planes_[k] = cells;
  strides_[k] = static_cast<std::int16_t>(th);
  return cells;
}

Point TransformPlanes::sourceCell(Transform t, int i, int j) {
  if (t == Transform::NONE) return Point(i, j);
  // Must come before the stride is read, because building the plane is what sets it.
  const Point* cells = plane(t);
  return cells[i * strides_[t.value() - 1] + j];
}

TransformPlaneSet::~TransformPlaneSet() {
  for (TransformPlanes* planes : planes_) delete planes;
}

// Items of equal size share one entry, while 3 × 2 and 2 × 3 are separate. The list holds
// pointers, so those already handed out stay valid when it grows.
TransformPlanes* TransformPlaneSet::planesFor(int width, int height) {
  for (TransformPlanes* planes : planes_)
    if (planes->width() == width && planes->height() == height) return planes;
  planes_.push_back(new TransformPlanes(width, height));
  return planes_.back();
}

// ---- Placeable -----------------------------------------------------------------------------

void Placeable::savePosition() {
  Position::savePosition();
  savedTransform = transform;
  savedAxesSwapped = axesSwapped;
}

void Placeable::restorePosition() {
  Position::restorePosition();
  transform = savedTransform;
  // The alignment itself is not saved, just whether the axes were swapped. A swap undoes itself,
  // so one call brings masks and residues back when the flags differ.
  if (axesSwapped != savedAxesSwapped) swapAlignment();
}

void Placeable::composeTransform(Transform t) { transform.compose(t); }
SObject* Placeable::object() const { return nullptr; }
InstanceRef* Placeable::instanceRef() const { return nullptr; }
// From here on the defaults describe an item that shares no cell and has no clock or clear net.
bool Placeable::mayShareCells() const { return false; }
bool Placeable::sharesCell(int, int) const { return false; }
void Placeable::dropShareMap() {}
bool Placeable::usesClock() const { return false; }
bool Placeable::usesClear() const { return false; }
PlacementNet* Placeable::clockNetAt(int, int) const { return nullptr; }
PlacementNet* Placeable::clearNetAt(int, int) const { return nullptr; }
void Placeable::computeClockNets(PlacementModel&) {}
void Placeable::computeClearNets(PlacementModel&) {}

// The flag changes with the masks and residues, so that extent() and the alignment speak of the
// same orientation.
void Placeable::swapAlignment() {
  std::swap(alignMaskX, alignMaskY);
  std::swap(alignResidueX, alignResidueY);
  axesSwapped = axesSwapped ? 0 : 1;
}

// ---- clock and clear nets ------------------------------------------------------------------

namespace {

// The special net of a net driven from a constant's global-net block, else `unknown`.
PlacementNet* specialNetOf(const PlacementModel& model, const Net* net, PlacementNet* unknown) {
  NetSource* source = net->source();
  // No source, a source that is not a global block, and any global signal other than zero or one
  // all end as `unknown`.
  if (source == nullptr) return unknown;
  SObject* object = source->sobject();
  if (object == nullptr || !object->isGlobalBlock()) return unknown;
  int signal = static_cast<GlobalBlock*>(object)->signal().value();
  if (signal == GlobalSignal::GLOBAL_ZERO) return model.globalZero;
  if (signal == GlobalSignal::GLOBAL_ONE) return model.globalOne;
  return unknown;
}

// The item's placement net of a design net, or null.
PlacementNet* userNetOf(const Position& item, const Net* net) {
  if (item.users == nullptr) return nullptr;
  for (Thing* user : *item.users) {
    auto* placementNet = static_cast<PlacementNet*>(user);
    if (placementNet->net() == net) return placementNet;
  }
  return nullptr;
}

PlacementNet* pinNet(const PlacementModel& model, const Position& item, const Net* net,
                     PlacementNet* unknown) {
  // Null says that the pin has no net at all, which differs from `unknown`, a net that could not
  // be identified.
  if (net == nullptr) return nullptr;
  PlacementNet* chosen = specialNetOf(model, net, unknown);
  // A constant wins over the item's own nets; these are searched just for what is still unknown,
  // and `unknown` remains when none matches.
  if (chosen == unknown) {
    PlacementNet* own = userNetOf(item, net);
    if (own != nullptr) chosen = own;
  }
  return chosen;
}

}  // namespace

// ---- PlaceableObject -----------------------------------------------------------------------

PlaceableObject::PlaceableObject(SFu* unit) : fnUnit(unit) { kind = kUnitPlaceable; }

String PlaceableObject::describe() const { return fnUnit->describe(); }
String PlaceableObject::name() const { return fnUnit->name(); }
SObject* PlaceableObject::object() const { return fnUnit; }

void PlaceableObject::restorePosition() {
  Placeable::restorePosition();
  // Sets the same coordinates again for the sake of the terminal, which the restored fields alone
  // do not update.
  setPosition(Point(x, y));
}

void PlaceableObject::setPosition(const Point& p) {
  x = p.x;
  y = p.y;
  if (terminal != nullptr) terminal->updatePosition();
}


void PlaceableObject::computeClockNets(PlacementModel& model) {
  // Searches the item's users, so they must be filled in before this call.
  clockNet = pinNet(model, *this, fnUnit->inputNet(SFu::CLK), model.unknownClock);
}

void PlaceableObject::computeClearNets(PlacementModel& model) {
  clearNet = pinNet(model, *this, fnUnit->inputNet(SFu::CLR), model.unknownClear);
}

// ---- SizedPlaceable ------------------------------------------------------------------------

SizedPlaceable::SizedPlaceable(InstanceRef* reference, int w, int h, TransformPlaneSet& planes)
    : ref(reference), transformPlanes(planes.planesFor(w, h)), width(w), height(h) {
  kind = kSizedPlaceable;
}

// The transform planes are not deleted here: they belong to the set and serve other items of the
// same size.
SizedPlaceable::~SizedPlaceable() {
  delete terminals;
  delete[] clockTable;
  delete[] clearTable;
  delete[] shareMap;
}

String SizedPlaceable::describe() const { return ref->describe(); }
String SizedPlaceable::name() const { return ref->instanceName(); }

Box SizedPlaceable::boundingBox() const {
  Point far = farCorner();
  return Box(x, y, far.x, far.y);
}

void SizedPlaceable::restorePosition() {
  Placeable::restorePosition();
  // Comes last, when position and orientation are both back, so that the terminals are updated
  // from the complete state.
  setPosition(Point(x, y));
}

void SizedPlaceable::setPosition(const Point& p) {
  x = p.x;
  y = p.y;
  if (terminals == nullptr) return;
  for (Thing* t : *terminals) static_cast<PlacerTerminal*>(t)->updatePosition();
}


void SizedPlaceable::composeTransform(Transform t) {
  transform.compose(t);
  // Tests the added turn, not the composed one, since each such turn swaps the alignment once
  // more: two quarter turns leave it as it was.
  if (t.swapsAxes()) swapAlignment();
  // The coordinates stay the same, but the terminals must follow the new orientation.
  if (placed) setPosition(Point(x, y));
}

Point SizedPlaceable::untransformedCell(int i, int j) const {
  return transformPlanes->sourceCell(transform, i, j);
}

bool SizedPlaceable::sharesCell(int i, int j) const {
  if (shareMap == nullptr) return false;
  Point c = untransformedCell(i, j);
  // The index uses the unturned height, as the tables do: in a 3 × 2 item, source cell (2, 1) is
  // entry 2 × 2 + 1 = 5, the last of six.
  return shareMap[c.x * height + c.y] != 0;
}

void SizedPlaceable::dropShareMap() {
  delete[] shareMap;
  shareMap = nullptr;
}

// Takes a cell relative to the item's corner as placed. A missing table means that no cell has a
// clock net.
PlacementNet* SizedPlaceable::clockNetAt(int i, int j) const {
  if (clockTable == nullptr) return nullptr;
  Point c = untransformedCell(i, j);
  return clockTable[c.x * height + c.y];
}

PlacementNet* SizedPlaceable::clearNetAt(int i, int j) const {
  if (clearTable == nullptr) return nullptr;
  Point c = untransformedCell(i, j);
  return clearTable[c.x * height + c.y];
}

// The size as placed; width and height themselves stay those of the unturned layout.
Point SizedPlaceable::extent() const {
  return axesSwapped ? Point(height, width) : Point(width, height);
}

int SizedPlaceable::freeCellCount() const {
  // No map counts as no free cell, the same answer that sharesCell gives.
  if (shareMap == nullptr) return 0;
  int free = 0;
  for (int k = 0; k < width * height; ++k) free += shareMap[k] != 0 ? 1 : 0;
  return free;
}

int SizedPlaceable::usedCellCount() const { return cellCount() - freeCellCount(); }

Point SizedPlaceable::farCorner() const {
  Point e = extent();
  // The last cell covered, hence the - 1: a 3 × 2 extent at (4, 5) ends at (6, 6).
  return Point(x + e.x - 1, y + e.y - 1);
}

namespace {

// Calls visit (cell, function unit) for every cell of the layout inside w × h that holds a
// mapped function unit.
template <class Visit>
void forMappedCells(Layout* layout, int w, int h, Visit visit) {
  if (layout == nullptr) return;
  CellIterator cells = layout->topTile()->cellIterator();
  for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell()) {
    SObject* object = nullptr;
    if (cell->fu() == nullptr || !cell->fu()->mappedObject(object)) continue;
    Point p = cell->origin();
    // The visitors index tables of w × h entries with this point, so a cell outside must be
    // skipped.
    if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= h) continue;
    visit(p, object);
  }
}

}  // namespace

void SizedPlaceable::computeShareMap() {
  dropShareMap();
  shareMap = new std::uint8_t[static_cast<std::size_t>(width) * height];
  // Starts with every cell free and clears those holding a mapped unit; an item without a layout
  // therefore stays free throughout.
  std::fill(shareMap, shareMap + width * height, 1);
  forMappedCells(ref->layout(), width, height,
                 [&](const Point& p, SObject*) { shareMap[p.x * height + p.y] = 0; });
  // A map without a free cell says the same as no map, so it is dropped.
  if (freeCellCount() == 0) dropShareMap();
}

namespace {

// Walks a net inside the item's layout (or deeper, moved by offset): the function units it
// reaches take the outer net in their cells; a source only where the cell's net is unknown.
void markInnerNet(Layout* layout, const Net* net, const Point& offset, PlacementNet* outer,
                  PlacementNet* unknown, SizedPlaceable& item, PlacementNet** table, int depth) {
  // The depth limit bounds the descent through nested instances.
  if (layout == nullptr || net == nullptr || depth > 64) return;
  auto mark = [&](NetSource* end, bool isSource) {
    if (SObject* object = end->sobject()) {
      PhObject* site = nullptr;
      if (!object->isSFu() || !layout->findPlacement(object, site)) return;
      Point p = site->constCoord()->point() + offset;
      if (p.x < 0 || p.x >= item.width || p.y < 0 || p.y >= item.height) return;
      PlacementNet*& entry = table[p.x * item.height + p.y];
      // A sink takes the outer net whatever stood there. A source replaces `unknown` alone, so a
      // cell with null or a constant's net keeps it.
      if (!isSource || entry == unknown) entry = outer;
    } else if (InstanceConnection* c = end->connection()) {
      InstanceRef* inner = layout->instanceRefOf(c->instance());
      if (inner == nullptr || !inner->isPlaced() || c->port() == nullptr) return;
      // Offsets add up on the way down: an instance at (2, 3) inside one offset by (1, 0) marks
      // its cells from (3, 3).
      markInnerNet(inner->layout(), c->port()->net(), offset + inner->position(), outer, unknown,
                   item, table, depth + 1);
    }
  };
  if (net->source() != nullptr) mark(net->source(), true);
  TypedListIterator<NetSink> sinks = net->sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) mark(sink, false);
}

// The clock (clear) nets of the item's users reach its cells through its pins.
void markUserNets(SizedPlaceable& item, PlacementNet** table, int netClass, PlacementNet* unknown) {
  if (item.users == nullptr) return;
  for (Thing* u : *item.users) {
    auto* outer = static_cast<PlacementNet*>(u);
    // Keeps clock nets out of the clear table and the reverse, as users lists nets of both kinds.
    if (outer->netClass() != netClass) continue;
    for (int m = 0; m < outer->memberCount(); ++m) {
      PlacerTerminal* terminal = outer->member(m);
      InstanceConnection* pin = terminal->instancePin();
      // A net's members include terminals of other items; those on a connected pin of this item
      // lead into its layout.
      if (terminal->coreItem() != &item || pin == nullptr || pin->port() == nullptr) continue;
      markInnerNet(item.ref->layout(), pin->port()->net(), Point(0, 0), outer, unknown, item,
                   table, 0);
    }
  }
}

// Fills a clock (clear) table of a sized item from the function units of its layout; frees
// it again when no cell has a net.
void computePinTable(PlacementModel& model, SizedPlaceable& item, PlacementNet**& table, int pin,
                     PlacementNet* unknown) {
  delete[] table;
  int n = item.cellCount();
  table = new PlacementNet*[static_cast<std::size_t>(n)];
  std::fill(table, table + n, nullptr);
  forMappedCells(item.ref->layout(), item.width, item.height,
                 [&](const Point& p, SObject* object) {
                   if (!object->isSFu()) return;
                   Net* net = object->inputNet(pin);
                   // At first each connected pin gets a constant's net or `unknown`; a null entry
                   // means the pin has no net.
                   if (net != nullptr) table[p.x * item.height + p.y] = specialNetOf(model, net, unknown);
                 });
  // Must follow the pass above, which would otherwise overwrite the outer nets, and whose
  // `unknown` entries are what a source is allowed to replace.
  markUserNets(item, table, pin == SFu::CLK ? kClockNet : kClearNet, unknown);
  if (std::all_of(table, table + n, [](PlacementNet* net) { return net == nullptr; })) {
    delete[] table;
    table = nullptr;
  }
}

}  // namespace

void SizedPlaceable::computeClockNets(PlacementModel& model) {
  // The table is passed by reference, so the item's own pointer is replaced, or set to null when
  // no cell has a net.
  computePinTable(model, *this, clockTable, SFu::CLK, model.unknownClock);
}

void SizedPlaceable::computeClearNets(PlacementModel& model) {
  computePinTable(model, *this, clearTable, SFu::CLR, model.unknownClear);
}

// ---- ReservedPfu ---------------------------------------------------------------------------

ReservedPfu::ReservedPfu() { fixed = 1; }

String ReservedPfu::describe() const { return String("Reserved PFUPosition"); }
String ReservedPfu::name() const { return String("ReservedPFU"); }

// The marker has no terminals, so its setPosition sets the coordinates and nothing else.
void ReservedPfu::restorePosition() {
  Placeable::restorePosition();
  setPosition(Point(x, y));
}

void ReservedPfu::setPosition(const Point& p) {
  x = p.x;
  y = p.y;
}

// There is no value to return because fatalError does not come back; the marker stands for no
// design object that could be finished.
bool ReservedPfu::finish(Layout*, PlacementModel&, bool) { fatalError("pfinish", 199); }

}  // namespace tw
