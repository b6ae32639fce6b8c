// The IO items and the slot tables of the placement model.

#include "placer/pioslots.h"

#include "design/netobj.h"
#include "design/primtype.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/die.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "foundation/util.h"
#include "placer/pterminl.h"

namespace tw {

namespace {

constexpr std::uint8_t kNoByte = DieIobRecord::kNone;

bool pointAt(const PlacementModel& model, int slot, const Point& p) {
  const ShortPoint& s = model.slotPoints[slot];
  return s.x == p.x && s.y == p.y;
}

Point pointOf(const PlacementModel& model, int slot) {
  const ShortPoint& s = model.slotPoints[slot];
  return Point(s.x, s.y);
}

// The die record of the site at a ring point; null when the side's index is not a die
// position.
const DieIobRecord* recordAt(Side side, int index) {
  // Ring indices follow the size of the block, and the die table has its own range; an index
  // outside that range has no record, and the callers then treat the point as having no pair and
  // no pin.
  if (!isValidDieSide(side) || !isValidDiePosition(index)) return nullptr;
  return &dieIobRecord(side, index);
}

bool firstPairDefined(const DieIobRecord& r) {
  return r[DieIobRecord::IOB_SIDE] != kNoByte && r[DieIobRecord::IOB_POSITION] != kNoByte;
}

bool secondPairDefined(const DieIobRecord& r) {
  return r[DieIobRecord::PAD_SIDE] != kNoByte && r[DieIobRecord::PAD_POSITION] != kNoByte;
}

// The point of the first pair of the die record at a ring point; undefined when there is none.
Point firstPairPoint(const PlacementModel& model, const Point& p) {
  // Goes from the point to side and index, from there to the die record, and from the record's
  // first pair back to a point. The result is also undefined when the pair lies outside the
  // current block, because slotPoint refuses such an index.
  Side side;
  int index;
  if (!sideOfPoint(model, p, side, index)) return Point();
  const DieIobRecord* r = recordAt(side, index);
  if (r == nullptr || !firstPairDefined(*r)) return Point();
  Point pair = slotPoint(model, (*r)[DieIobRecord::IOB_SIDE], (*r)[DieIobRecord::IOB_POSITION]);
  // A site that names itself as its partner has no pair: it would block itself.
  return pair == p ? Point() : pair;
}

// Whether the point lies on the ring of a block of the first size.x columns and size.y rows,
// by its side on the current ring.
bool onReducedRing(int side, const Point& p, const Point& size) {
  // Only the coordinate along the side matters. With size.y 4, a point at y 3 on the left or right
  // side stays on the reduced ring and one at y 4 does not, whatever its x.
  if (side == Side::LEFT || side == Side::RIGHT) return p.y >= 0 && p.y < size.y;
  return p.x >= 0 && p.x < size.x;
}

}  // namespace

// ---- IO items -------------------------------------------------------------------------------

void IoPosition::savePosition() {
  Position::savePosition();
  savedSlot = slot;
}

// The restored x and y go through setPosition once more so that the terminal follows. This body
// leaves ioSlots alone, so the table has to be brought back in line separately.
void IoPosition::restorePosition() {
  Position::restorePosition();
  slot = savedSlot;
  setPosition(Point(x, y));
}

void IoPosition::setPosition(const Point& p) {
  x = p.x;
  y = p.y;
  // The terminal keeps a position of its own that must follow the item. There is none until
  // createTerminals has run, hence the test.
  if (terminal != nullptr) terminal->updatePosition();
}

PortPosition::PortPosition(Port* port) : port_(port) {
  switch (port->direction()) {
    case Port::kIn: input = 1; break;
    case Port::kOut: output = 1; break;
    // An inout port sets both flags, so orderIo counts it once among the inputs and once among the
    // outputs of its side.
    case Port::kInout: input = output = 1; break;
    default: break;
  }
}

String PortPosition::describe() const { return port_->describe(); }
String PortPosition::name() const { return port_->name(); }

void PortPosition::createTerminals(PtrArray& terminals) {
  terminal = new PortTerminal(this);
  terminals.add(terminal);
}


IobPosition::IobPosition(SIob* iob, SPad* pad) : iob_(iob), pad_(pad) {
  // The constrained flag brings an IOB under the pair rule of canAssign and into the counts of
  // ioRequirementsFit. The port constructor leaves it alone.
  ioType.setConstrained(true);
  if (pad != nullptr) ioType.setBonded(true);
  if (iob->findPrimitive(ElementType::IBUF) != nullptr) input = 1;
  if (iob->findPrimitive(ElementType::OBUF) != nullptr) output = 1;
}

String IobPosition::describe() const { return iob_->describe(); }
String IobPosition::name() const { return iob_->name(); }

void IobPosition::createTerminals(PtrArray& terminals) {
  terminal = new IobTerminal(this);
  terminals.add(terminal);
}

// ---- ring points ----------------------------------------------------------------------------

Point slotPoint(const PlacementModel& model, int side, int index) {
  // The ring lies one cell outside the block and has no corners. In a block 4 wide and 3 high, TOP
  // index 3 is (3, 3), while TOP index 4 is undefined.
  if (index < 0) return Point();
  switch (side) {
    case Side::BOTTOM: return index < model.width ? Point(index, -1) : Point();
    case Side::TOP: return index < model.width ? Point(index, model.height) : Point();
    case Side::LEFT: return index < model.height ? Point(-1, index) : Point();
    case Side::RIGHT: return index < model.height ? Point(model.width, index) : Point();
    default: return Point();
  }
}

bool sideOfPoint(const PlacementModel& model, const Point& p, Side& side, int& index) {
  const int w = model.width;
  const int h = model.height;
  // The other coordinate has to lie inside the block, so a corner such as (-1, -1) belongs to no
  // side. On failure index becomes -1 and side keeps the value it had.
  if (p.x >= 0 && p.x < w && (p.y == -1 || p.y == h)) {
    side = p.y == -1 ? Side::BOTTOM : Side::TOP;
    index = p.x;
    return true;
  }
  if (p.y >= 0 && p.y < h && (p.x == -1 || p.x == w)) {
    side = p.x == -1 ? Side::LEFT : Side::RIGHT;
    index = p.y;
    return true;
  }
  index = -1;
  return false;
}

bool isEdgePoint(const PlacementModel& model, const Point& p) {
  Side side;
  int index;
  return sideOfPoint(model, p, side, index);
}

int slotIndexOf(const PlacementModel& model, const Point& p) {
  if (!isEdgePoint(model, p)) return -1;
  // The search starts at the top, so when several slots share the point the highest one is
  // returned. freeSlotAt relies on this.
  for (int s = model.ioSlotCount - 1; s >= 0; --s)
    if (pointAt(model, s, p)) return s;
  return -1;
}

int freeSlotAt(const PlacementModel& model, const Point& p, const IoType& itemType) {
  // Slots that share a point are neighbours in the table. The walk goes down from the highest of
  // them and ends as soon as the point changes.
  for (int s = slotIndexOf(model, p); s >= 0 && pointAt(model, s, p); --s)
    if (model.ioSlots[s] == nullptr && accepts((*model.slotTypes)[s], itemType)) return s;
  return -1;
}

bool isPairedPoint(const PlacementModel& model, const Point& p1, const Point& p2) {
  if (!isEdgePoint(model, p1)) return false;
  Point pair = firstPairPoint(model, p2);
  return pair.isDefined() && pair == p1;
}

// The answer is -1 both when the site has no pair and when its pair's point carries no slot.
int pairedSlot(const PlacementModel& model, int slot) {
  Point pair = firstPairPoint(model, pointOf(model, slot));
  return pair.isDefined() ? slotIndexOf(model, pair) : -1;
}

// ---- building the tables --------------------------------------------------------------------

void buildSlotPoints(PlacementModel& model) {
  const int w = model.width;
  const int h = model.height;
  const int ring = 2 * (w + h);
  const int n = model.ioSlotCount;
  model.perimeterSlots = ring;
  model.slotPoints.init(n);
  for (int i = 0; i < n; ++i) {
    // Spreads n slots evenly over the ring. For width 4 and height 3 the ring has 14 points: 28
    // slots put two on each point, 7 slots use every second one. The product is formed in long
    // long because ring times i could overflow an int.
    const int p = static_cast<int>(static_cast<long long>(ring) * i / n);
    // The branches run clockwise from the lower left. In the 4 by 3 block, p 0 to 2 go up the left
    // side, p 3 is (0, 3) on the top, p 7 is (4, 2) at the upper end of the right side, and p 10
    // is (3, -1) on the bottom, ending with (0, -1) at p 13.
    if (p < h) model.slotPoints.add(Point(-1, p));
    else if (p < w + h) model.slotPoints.add(Point(p - h, h));
    else if (p < w + 2 * h) model.slotPoints.add(Point(w, w + 2 * h - p - 1));
    else if (p < ring) model.slotPoints.add(Point(ring - p - 1, -1));
    else fatalError("pioslots", 179);
  }
}

// Reads slotPoints and ioSlotCount, so buildSlotPoints must have run for the current size.
void buildSlotTypes(PlacementModel& model, const PointTable& reservedPoints) {
  if (model.slotTypes == nullptr) model.slotTypes = new IoTypeArray;
  IoTypeArray& types = *model.slotTypes;
  const int n = model.ioSlotCount;
  types.init(n);
  const bool packageLoaded = PackagePinMap::positionsPerSide() != 0;
  Point previous;
  for (int s = 0; s < n; ++s) {
    IoType type;
    const Point p = pointOf(model, s);
    // Of several slots on one point, the first alone describes the site; the others keep a default
    // type. This lets ioRequirementsFit, which skips slots without the constrained flag, count
    // each site once.
    if (p != previous) {
      Side side;
      int index;
      if (!sideOfPoint(model, p, side, index)) fatalError("pioslots", 255);
      type.setConstrained(true);
      if (const DieIobRecord* r = recordAt(side, index)) {
        const int pin = (*r)[DieIobRecord::PIN];
        if (pin < SpecialPin::NUM_BIT_TYPES) {
          SpecialPin special(pin);
          type.setPin(pin);
          if (special.isKind4()) type.setDedicatedPin(pin);
          SpecialPin enable = special.enablePinOf();
          if (enable.isValid()) type.setEnablePin(enable);
        }
        if (!secondPairDefined(*r)) {
          type.setSecondPairMissing(true);
          if (firstPairDefined(*r)) {
            // From here on side and index may name the site of the first pair instead of this one,
            // so the package lookup below asks whether that site has a pin. This is also why the
            // side is tested again there.
            side = Side((*r)[DieIobRecord::IOB_SIDE]);
            index = (*r)[DieIobRecord::IOB_POSITION];
          }
        }
      }
      const String* pinName = nullptr;
      if (packageLoaded && isValidDieSide(side) && PackagePinMap::pinAt(side, index, pinName))
        type.setBonded(true);
      for (int k = 0; k < reservedPoints.count(); ++k)
        if (reservedPoints[k].x == p.x && reservedPoints[k].y == p.y) type.setTaken(true);
    }
    types.append(type);
    previous = p;
  }
}

bool ioRequirementsFit(const PlacementModel& model, const Point& size) {
  int needed = 0;
  int neededFullSites = 0;
  int neededBonded = 0;
  for (int i = 0; i < model.ioItems.count(); ++i) {
    const IoType& t = ioItemAt(model, i)->ioType;
    // An item with a dedicated pin does not compete for the general sites, so it is left out of
    // the counts. Its site is checked through the pin records below.
    if (t.constrained && t.dedicatedPin == IoType::kNoPin) {
      ++needed;
      if (!t.secondPairMissing) ++neededFullSites;
      if (t.bonded) ++neededBonded;
    }
    if (t.pin == IoType::kNoPin && t.enablePin == IoType::kNoPin) continue;
    Point at;
    int atSide = Side::NONE;
    // The pin and the enable pin of one item must lead to the same ring point, since the item
    // occupies a single site. A code without a point on the current ring, or two codes with
    // different points, make the answer false.
    for (int code : {static_cast<int>(t.pin), static_cast<int>(t.enablePin)}) {
      if (code == IoType::kNoPin) continue;
      const DiePinRecord& r = specialPinRecord(code);
      Point p = slotPoint(model, r.side, r.position);
      if (p.isUndefined()) return false;
      if (at.isDefined() && at != p) return false;
      at = p;
      atSide = r.side;
    }
    if (!onReducedRing(atSide, at, size)) return false;
  }
  int slots = 0;
  int fullSites = 0;
  int bonded = 0;
  for (int s = 0; s < model.ioSlotCount; ++s) {
    const Point p = pointOf(model, s);
    Side side;
    int index;
    // The slot tables still describe the current block; only the part of the ring that the smaller
    // size keeps is counted.
    if (!sideOfPoint(model, p, side, index) || !onReducedRing(side, p, size)) continue;
    const IoType& t = (*model.slotTypes)[s];
    if (t.taken || t.dedicatedPin != IoType::kNoPin || !t.constrained) continue;
    ++slots;
    if (!t.secondPairMissing) ++fullSites;
    if (t.bonded) ++bonded;
  }
  // The three totals are compared separately. They are a condition every assignment has to meet,
  // and true does not promise that one exists.
  return needed <= slots && neededFullSites <= fullSites && neededBonded <= bonded;
}

void resetIoPlacement(PlacementModel& model, const Point& oldSize) {
  // Clears up to maxIoSlots and not just ioSlotCount, so no entry beyond the current count is left
  // over.
  for (int s = 0; s < model.maxIoSlots; ++s) model.ioSlots[s] = nullptr;
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* item = ioItemAt(model, i);
    item->placed = 0;
    if (!item->fixed) {
      item->slot = -1;
      continue;
    }
    Point p = item->position();
    // A fixed item on the right or top side moves with the edge. If the width grows from 10 to 12,
    // a point (10, 3) becomes (12, 3); points on the left and bottom have -1 there and stay.
    if (p.x == oldSize.x) p.x = model.width;
    if (p.y == oldSize.y) p.y = model.height;
    if (item->slot < 0) {
      placeIoAtPoint(model, item, p);
      continue;
    }
    // Looks in the tables of the new size, so slotPoints and slotTypes must be rebuilt before this
    // call. A fixed item that had a slot must get one again; it is never left unplaced.
    int s = freeSlotAt(model, p, item->ioType);
    if (s < 0) fatalError("pioslots", 418);
    assignSlot(model, item, s);
  }
}

// ---- occupying slots ------------------------------------------------------------------------

bool canAssign(const PlacementModel& model, const IoPosition* item, int slot) {
  // The range is tested before any table is read, so callers such as walkSide may pass -1 or the
  // slot count.
  if (slot < 0 || slot >= model.ioSlotCount || model.ioSlots[slot] != nullptr) return false;
  const IoType& type = (*model.slotTypes)[slot];
  if (!accepts(type, item->ioType)) return false;
  // Two constrained items may not sit on a site and its pair at the same time. A pair held by an
  // item without the flag does not block.
  if (item->ioType.constrained) {
    int pair = pairedSlot(model, slot);
    if (pair >= 0 && model.ioSlots[pair] != nullptr && model.ioSlots[pair]->ioType.constrained)
      return false;
  }
  // A dedicated input pin's site cannot take another IOB's output.
  if (type.dedicatedPin != IoType::kNoPin && type.dedicatedPin != item->ioType.pin &&
      item->output)
    return !item->isIob();
  return true;
}

// Makes no test of its own: the slot must be in range and found suitable by canAssign or
// freeSlotAt, otherwise the item already there would lose its entry while still pointing at the
// slot.
void assignSlot(PlacementModel& model, IoPosition* item, int slot) {
  model.ioSlots[slot] = item;
  item->slot = static_cast<std::int16_t>(slot);
  item->setPosition(pointOf(model, slot));
  item->placed = 1;
  if (item->ioType.constrained) {
    int pair = pairedSlot(model, slot);
    // The mark goes to the type of the paired slot, not into ioSlots, so no item is recorded
    // there.
    if (pair >= 0) (*model.slotTypes)[pair].setTaken(true);
  }
}

// For items that need a point but no slot. Slot -1 tells resetIoPlacement to place such an item by
// point again.
void placeIoAtPoint(PlacementModel& model, IoPosition* item, const Point& p) {
  item->slot = -1;
  item->setPosition(p);
  item->placed = 1;
}

void unassignIo(PlacementModel& model, IoPosition* item) {
  // An item placed by point has slot -1 and therefore no entry to clear.
  if (item->slot >= 0 && item->slot < model.ioSlotCount) model.ioSlots[item->slot] = nullptr;
  item->slot = -1;
  item->placed = 0;
}

void unassignAllIo(PlacementModel& model) {
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* item = ioItemAt(model, i);
    if (item->placed && !item->fixed) unassignIo(model, item);
  }
}

bool claimEdgePoint(PlacementModel& model, const Point& p) {
  // Sets a mark in the slot's type and records no item, so the entry in ioSlots stays as it was. A
  // point off the ring, or one without a slot, changes nothing.
  int s = slotIndexOf(model, p);
  if (s < 0) return false;
  (*model.slotTypes)[s].setTaken(true);
  return true;
}

}  // namespace tw
