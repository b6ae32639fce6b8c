/*
 * Works out which select bits put a chosen driver onto a block-end multiplexer, and whether the
 * near and far multiplexers of one cell can be driven at the same time. A driver's place is packed
 * into a small code, and two tables tell whether a near and a far driver need the same two low
 * bits. The near and far objects link to each other and pass on changes of driver, so each one's
 * input carries the other's state. Select codes go through the bit setters into the cell's field 0
 * and the 4 x 4 tile's edge byte, where the three multiplexers overlap.
 */
#include "device/fnomux.h"

#include "device/lowtile.h"
#include "foundation/util.h"

namespace tw {

// The new object is handed to the caller as a raw pointer; the coordinate keeps no hold on it.
PhConn* FarMuxCoord::makePhysical(AObject* tile) const {
  return new PhFarMux(point(), direction(), tile);
}

PhConn* NearMuxCoord::makePhysical(AObject* tile) const {
  return new PhNearMux(point(), direction(), tile);
}

PhConn* OutMuxCoord::makePhysical(AObject* tile) const {
  return new PhOutMux(point(), direction(), tile);
}

// ---- the shared select bits --------------------------------------------------------------

namespace {

constexpr Direction::Code N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                          W = Direction::WEST, X = Direction::NO_DIR;

// By the multiplexers' direction and an alternative k: the direction of the near
// multiplexer's driver that selects k (k 0 for a driver that is no routing or chip-edge
// multiplexer), and the direction (X: the magic multiplexer) and level of the far
// multiplexer's driver that takes the same two low select bits.
constexpr Direction::Code kUserDirection[4][4] = {
    {X, N, E, W}, {X, E, W, S}, {X, N, E, S}, {X, N, W, S}};
// Read with the row and k found in kUserDirection, and paired entry by entry with kSourceLevel.
// The three tables must change together. The level 0 beside an X entry is not looked at when a
// magic multiplexer is accepted.
constexpr Direction::Code kSourceDirection[4][4] = {
    {N, N, S, X}, {S, N, S, X}, {W, X, E, E}, {E, X, W, W}};
constexpr int kSourceLevel[4][4] = {{1, 2, 1, 0}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 0, 2, 1}};

}  // namespace

namespace {

constexpr uint16_t kRoutingSource = 1;   // a routing or chip-edge multiplexer
constexpr uint16_t kMagicSource = 2;
// Set in every code, so that a real place never gives 0 and driverCode can use 0 for an undriven
// input.
constexpr uint16_t kCodeSet = 4;
constexpr int kCodeDirectionShift = 3;   // four bits
// The level is read back through a two-bit mask, so only 0 to 3 survive the packing; a level 1
// adds 128 to the code.
constexpr int kCodeLevelShift = 7;       // two bits

}  // namespace

uint16_t wireSourceCode(const PhCoord& at) {
  // A place that is neither a magic nor a routing or chip-edge multiplexer, such as a constant
  // line, keeps just this bit.
  uint16_t code = kCodeSet;
  if (at.isMagicMux()) code |= kMagicSource;
  if (at.isRouteMux() || at.isEdgeMux())
    code |= static_cast<uint16_t>(kRoutingSource | at.direction().value() << kCodeDirectionShift |
                                  at.level().value() << kCodeLevelShift);
  return code;
}

bool isExpectedWireSource(Direction d, uint16_t user, uint16_t source) {
  int row = d.value();
  // The direction indexes tables of four rows, so one that is not a compass direction must stop
  // here.
  if (row < Direction::NORTH || row > Direction::WEST) TW_FATAL();
  auto direction = [](uint16_t code) { return static_cast<int>(code >> kCodeDirectionShift & 0xfu); };
  // Stays 0 for a driver without the routing bit and for one whose direction the row lacks. The
  // search starts at 1 because column 0 holds only the X placeholder.
  int k = 0;
  if ((user & kRoutingSource) != 0)
    for (int alternative = 1; alternative < 4; ++alternative)
      if (kUserDirection[row][alternative] == direction(user)) k = alternative;
  // For NORTH with the near multiplexer driven from an EAST routing multiplexer, k is 2, so the
  // far driver must face SOUTH at level 1. A constant line passes as well, since SOUTH is opposite
  // to NORTH and the level is 1; with a WEST driver k is 3 and only a magic multiplexer passes.
  Direction e = kSourceDirection[row][k];
  int v = kSourceLevel[row][k];
  // Must come before the constant-line test: a code with only the magic bit has no routing bit
  // either and would be taken for a constant line.
  if ((source & kMagicSource) != 0) return e == Direction::NO_DIR;
  // A constant line stands for the forward length-4 wire that the chip edge lacks.
  if ((source & kRoutingSource) == 0) return d.opposite() == e && v == 1;
  return direction(source) == e.value() && static_cast<int>(source >> kCodeLevelShift & 3u) == v;
}

bool isExpectedWireSource(Direction d, const PhCoord& user, const PhCoord& source) {
  return isExpectedWireSource(d, wireSourceCode(user), wireSourceCode(source));
}

// The table reads the near multiplexer's driver first.
bool PhBlockEndMux::sharesSelectBits(PhOutput* candidate) {
  // The candidate is a driver for the partner, while the present driver is this multiplexer's own.
  // Which of them is the near one's depends on the side asked, hence the swapped arguments below.
  PhOutput* present;
  if (!inputDriver(present)) return true;
  const PhCoord& mine = *present->owner()->constCoord();
  const PhCoord& theirs = *candidate->owner()->constCoord();
  if (constCoord()->isNearMux()) return isExpectedWireSource(direction(), mine, theirs);
  return isExpectedWireSource(direction(), theirs, mine);
}

bool PhBlockEndMux::pairedWith(PhOutput* candidate) { return sharesSelectBits(candidate); }

PhBlockEndMux* PhBlockEndMux::partner() {
  if (partner_ == nullptr) {
    partner_ = makePartner();
    // Both directions of the link are set together; the destructor relies on this to clear the
    // pointer held by the other side.
    partner_->partner_ = this;
  }
  return partner_;
}

namespace {

// The partner at the coordinate in the cell that is the site tile, without making it (null
// when missing); false when the site tile is no cell or holds no such multiplexer.
bool findInCell(AObject* siteTile, const RouteMuxCoord& at, PhBlockEndMux*& partner) {
  LowTile* cell = siteTile->asLowTile();
  if (cell == nullptr || !at.hasTileSlot()) return false;
  // The cast holds because the callers pass only near or far coordinates. A null result with a
  // true return means the multiplexer is known to be missing, which differs from the false above.
  partner = static_cast<PhBlockEndMux*>(cell->muxAt(at));
  return true;
}

}  // namespace

// Never makes a partner, unlike partner(), so that passing on a driver change creates no objects.
// A partner found here is linked both ways, and later calls skip the search.
bool PhBlockEndMux::existingPartnerInput(PhInput*& input) {
  input = nullptr;
  PhBlockEndMux* partner = partner_;
  if (partner == nullptr) {
    if (!findPartner(partner)) return false;
    if (partner == nullptr) return true;
    partner_ = partner;
    partner->partner_ = this;
  }
  partner->peekInput(input, 0);
  return true;
}

namespace {

// The code of the input's driver's place, 0 when undriven.
uint16_t driverCode(const PhInput* input) {
  return input->isDriven() ? wireSourceCode(*input->driver()->owner()->constCoord()) : 0;
}

}  // namespace

// With no partner input yet there is nothing to tell; inputMade fetches this state when that input
// is made.
void PhBlockEndMux::inputDriverChanged(PhInput* input) {
  PhInput* other = nullptr;
  if (existingPartnerInput(other) && other != nullptr)
    other->setPartnerDriver(input->isDriven(), driverCode(input));
}

// Leaves one of three states: not driven with code 0, driven with a nonzero code, or possibly
// driven with code 0 when the partner's existence cannot be told.
void PhBlockEndMux::inputMade(PhInput* input) {
  PhInput* other = nullptr;
  // When whether the partner exists cannot be told, the search reads the partner.
  if (!existingPartnerInput(other))
    input->setPartnerDriver(true, 0);
  else
    input->setPartnerDriver(other != nullptr && other->isDriven(), other != nullptr ? driverCode(other) : 0);
}

// Without this the surviving partner would keep a pointer to a deleted object and use it at its
// next driver change.
PhBlockEndMux::~PhBlockEndMux() {
  if (partner_ != nullptr) partner_->partner_ = nullptr;
}
bool PhBlockEndMux::pairedWithReverse(PhOutput* candidate) { return sharesSelectBits(candidate); }

// ---- PhFarMux ----------------------------------------------------------------------------

PhFarMux::PhFarMux(const Point& p, Direction d, AObject* siteTile)
    : CoordMux(siteTile, p, d) {}

String PhFarMux::describe() const {
  return String::format("Switch %s at %s", coord_.direction().name().c_str(),
                        coord_.text().c_str());
}

// The constant line ZERO still counts as inverting; only ONE is excepted.
bool PhFarMux::isInvertingFrom(PhOutput* driver) {
  const PhCoord& dc = *driver->owner()->constCoord();
  return !(dc.isGlobal() && dc.globalSignal() == GlobalSignal::GLOBAL_ONE);
}

bool PhFarMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  PhInput* input = peekInput0();
  if (input == nullptr) {
    code = kNoSelect;
    return false;
  }
  PhConn* source = driver->owner();
  const PhCoord& dc = *source->constCoord();
  int a = inClass(input);
  int b = outClass(input, nullptr);
  // Constant lines get their own code only on the chip edge, and there a global signal other than
  // ZERO or ONE is fatal. Elsewhere a constant goes through the routing table like other drivers.
  if (coord_.isOnChipEdge() && dc.isGlobal()) {
    GlobalSignal signal = dc.globalSignal();
    if (signal != GlobalSignal::GLOBAL_ZERO && signal != GlobalSignal::GLOBAL_ONE) TW_FATAL();
    code = edgeConstantSelectCode(a, b);
  } else {
    code = routeSelectCode(a, b, source->inClass(input), source->outClass(input, driver));
  }
  return code != kNoSelect;
}

// Code 6 puts 2 into the cell's two bits and 1 into the edge bit. That edge bit is also the output
// multiplexer's code, so writing a code from 4 to 7 makes the output multiplexer choose the far
// side.
void PhFarMux::setSelect(uint8_t code) {
  int low = levelZeroSelectBit(coord_.direction());
  setConfigBits(0, code, low, low + 1);
  setConfigBit(1, code >> 2, blockEdgeSelectBit(coord_.direction()));
}

// Drops the third bit, so code 6 reads back as 2 and the result cannot be compared directly with
// the code given to setSelect.
uint8_t PhFarMux::select() {
  int low = levelZeroSelectBit(coord_.direction());
  return static_cast<uint8_t>((configByte(0) >> low) & 3);
}

// The marks fall on shared bits: the near multiplexer marks the same pair in the cell, and the
// output multiplexer the same bit in the edge byte.
void PhFarMux::markUsed(bool used) {
  int low = levelZeroSelectBit(coord_.direction());
  setUsedBits(0, used, low, low + 1);
  setUsedBit(1, used, blockEdgeSelectBit(coord_.direction()));
}

// An index above 1 answers false here, whereas the byte accessors below treat it as fatal.
bool PhFarMux::configAddress(int index, uint32_t& address) {
  if (index == 0) {
    address = cellConfigAddress(coord_.point(), 0);
    return true;
  }
  if (index == 1) return cell()->edgeConfigAddress(coord_.direction(), 0, address);
  return false;
}

void PhFarMux::setConfigByte(int index, uint8_t value) {
  if (index == 0) cell()->setConfigByte(0, value);
  else if (index == 1) cell()->setChildByte(0, value, coord_.direction(), coord_.position());
  else TW_FATAL();
}

uint8_t PhFarMux::configByte(int index) {
  if (index == 0) return cell()->configByte(0);
  if (index == 1) return cell()->childByte(0, coord_.direction(), coord_.position());
  TW_FATAL();
}

void PhFarMux::setUsedByte(int index, uint8_t value) {
  if (index == 0) cell()->setUsedByte(0, value);
  else if (index == 1) cell()->setChildUsedByte(0, value, coord_.direction(), coord_.position());
  else TW_FATAL();
}

uint8_t PhFarMux::usedByte(int index) {
  if (index == 0) return cell()->usedByte(0);
  if (index == 1) return cell()->childUsedByte(0, coord_.direction(), coord_.position());
  TW_FATAL();
}

// The partner has the same point and direction and differs only in the kind of coordinate.
bool PhFarMux::findPartner(PhBlockEndMux*& partner) {
  return findInCell(siteTile(), NearMuxCoord(coord_.point(), coord_.direction()), partner);
}

PhBlockEndMux* PhFarMux::makePartner() {
  return static_cast<PhBlockEndMux*>(
      siteTile()->muxObjectCreate(NearMuxCoord(coord_.point(), coord_.direction())));
}

// ---- PhNearMux ---------------------------------------------------------------------------

PhNearMux::PhNearMux(const Point& p, Direction d, AObject* siteTile)
    : CoordMux(siteTile, p, d) {}

String PhNearMux::describe() const {
  return String::format("%s %s at %s", coord_.level().name(), coord_.direction().name().c_str(),
                        coord_.text().c_str());
}

bool PhNearMux::isInvertingFrom(PhOutput* driver) {
  return !driver->owner()->constCoord()->isPfu();
}

// Unlike the far multiplexer, this has no special case for constant lines on the chip edge; every
// driver is looked up in the routing table.
bool PhNearMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  PhInput* input = peekInput0();
  if (input == nullptr) {
    code = kNoSelect;
    return false;
  }
  PhConn* source = driver->owner();
  code = routeSelectCode(inClass(input), outClass(input, nullptr), source->inClass(input),
                         source->outClass(input, driver));
  return code != kNoSelect;
}

// Writes only the pair shared with the far multiplexer. The edge bit is left alone, so the output
// multiplexer needs its own setSelect(0) to pass the near signal on.
void PhNearMux::setSelect(uint8_t code) {
  int low = levelZeroSelectBit(coord_.direction());
  setConfigBits(0, code, low, low + 1);
}

uint8_t PhNearMux::select() {
  int low = levelZeroSelectBit(coord_.direction());
  return static_cast<uint8_t>((configByte(0) >> low) & 3);
}

void PhNearMux::markUsed(bool used) {
  int low = levelZeroSelectBit(coord_.direction());
  setUsedBits(0, used, low, low + 1);
}

bool PhNearMux::configAddress(int index, uint32_t& address) {
  if (index != 0) return false;
  address = cellConfigAddress(coord_.point(), 0);
  return true;
}

void PhNearMux::setConfigByte(int index, uint8_t value) { cell()->setConfigByte(index, value); }
uint8_t PhNearMux::configByte(int index) { return cell()->configByte(index); }
void PhNearMux::setUsedByte(int index, uint8_t value) { cell()->setUsedByte(index, value); }
uint8_t PhNearMux::usedByte(int index) { return cell()->usedByte(index); }

bool PhNearMux::findPartner(PhBlockEndMux*& partner) {
  return findInCell(siteTile(), FarMuxCoord(coord_.point(), coord_.direction()), partner);
}

PhBlockEndMux* PhNearMux::makePartner() {
  return static_cast<PhBlockEndMux*>(
      siteTile()->muxObjectCreate(FarMuxCoord(coord_.point(), coord_.direction())));
}

// ---- PhOutMux ----------------------------------------------------------------------------

PhOutMux::PhOutMux(const Point& p, Direction d, AObject* siteTile)
    : CoordMux(siteTile, p, d) {}

String PhOutMux::describe() const {
  return String::format("SwitchOut %s %s at %s", coord_.level().name(),
                        coord_.direction().name().c_str(), coord_.text().c_str());
}

bool PhOutMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  // Set first so that a missing input or a driver of another kind leaves no valid code behind.
  code = kNoSelect;
  if (peekInput0() == nullptr) return false;
  const PhCoord& dc = *driver->owner()->constCoord();
  if (dc.isNearMux()) code = 0;
  else if (dc.isFarMux()) code = 1;
  return code != kNoSelect;
}

// Byte index 0 means the edge byte here, because the accessors below ignore the index; the far
// multiplexer reaches the same byte as index 1.
void PhOutMux::setSelect(uint8_t code) {
  setConfigBit(0, code, blockEdgeSelectBit(coord_.direction()));
}

// Reads the far multiplexer's third bit as well: after that one is set to code 5, this answers 1.
uint8_t PhOutMux::select() {
  return static_cast<uint8_t>((configByte(0) >> blockEdgeSelectBit(coord_.direction())) & 1);
}

void PhOutMux::markUsed(bool used) {
  setUsedBit(0, used, blockEdgeSelectBit(coord_.direction()));
}

bool PhOutMux::configAddress(int index, uint32_t& address) {
  if (index == 0) {
    address = cellConfigAddress(coord_.point(), 0);
    return true;
  }
  if (index == 1) return cell()->edgeConfigAddress(coord_.direction(), 0, address);
  return false;
}

void PhOutMux::setConfigByte(int, uint8_t value) {
  cell()->setChildByte(0, value, coord_.direction(), coord_.position());
}

uint8_t PhOutMux::configByte(int) {
  return cell()->childByte(0, coord_.direction(), coord_.position());
}

void PhOutMux::setUsedByte(int, uint8_t value) {
  cell()->setChildUsedByte(0, value, coord_.direction(), coord_.position());
}

uint8_t PhOutMux::usedByte(int) {
  return cell()->childUsedByte(0, coord_.direction(), coord_.position());
}

}  // namespace tw
