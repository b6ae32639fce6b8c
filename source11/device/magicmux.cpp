/*
 * Works out, from a cell's place in its 4 x 4 block, which wires its magic-wire multiplexer joins,
 * and keeps that multiplexer's one select bit. The coordinate class turns two direction tables
 * into neighbouring coordinates: magicSource, magicTarget and magicSourceEnd build them from
 * sourceCell and targetCell. The physical class holds such a coordinate, and its classRow compares
 * a connection's owner with those neighbours, which gives inClass and outClass their answers. The
 * bit lives in the cell's byte 2: setSelect changes the stored byte, and writeConfig afterwards
 * sends the word around it.
 */
#include "device/magicmux.h"

#include <istream>
#include <ostream>

#include "device/cfgaddr.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(MagicMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {

constexpr Direction::Code N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                          W = Direction::WEST;

// Indexed [x mod 4][y mod 4].
constexpr Direction::Code kMagicInput[4][4] = {
    {S, W, N, W}, {W, S, W, N}, {S, E, N, E}, {E, S, E, N}};
// At all 16 places this direction differs from the one in kMagicInput, so a wire does not leave by
// the side it came from.
constexpr Direction::Code kMagicOutput[4][4] = {
    {N, S, W, E}, {S, N, E, W}, {E, W, S, N}, {W, E, N, S}};

// The % operator keeps the sign of v, so -1 % 4 is -1; adding 4 and reducing again gives 3, a
// valid table index.
int blockPart(int v) { return ((v % 4) + 4) % 4; }

// The cell moved to the row or column of its 4 x 4 block on the side d.
Point toBlockEdge(Point p, Direction d) {
  int bx = blockPart(p.x), by = blockPart(p.y);
  // Only the coordinate along d changes. Cell (5, 6) has bx 1 and by 2, so WEST gives (4, 6) and
  // EAST gives (7, 6).
  switch (d) {
    case Direction::NORTH: p.y += 3 - by; return p;
    case Direction::SOUTH: p.y -= by; return p;
    case Direction::EAST: p.x += 3 - bx; return p;
    case Direction::WEST: p.x -= bx; return p;
  }
  TW_FATAL();
}

}  // namespace

Direction magicInputDirection(int bx, int by) {
  TW_CHECK(bx >= 0 && bx < 4 && by >= 0 && by < 4);
  return kMagicInput[bx][by];
}

Direction magicOutputDirection(int bx, int by) {
  TW_CHECK(bx >= 0 && bx < 4 && by >= 0 && by < 4);
  return kMagicOutput[bx][by];
}

bool MagicMuxCoord::equals(const PhCoord& other) const {
  return other.isMagicMux() && other.point() == point();
}

std::ostream& MagicMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 0 MAGIC 0";
}

bool MagicMuxCoord::readFields(std::istream& in) {
  int blockLevel = 0, x = 0, y = 0, level = 0;
  String word;
  bool ok = readInteger(in, blockLevel) && readCoordInteger(in, x) && readCoordInteger(in, y);
  // The point is taken as soon as both numbers parse, so it can change even when a later field
  // makes the result false.
  if (ok) setPoint(Point(x, y));
  ok = ok && readInteger(in, level) && readSymbol(in, word);
  return ok && word == "MAGIC";
}

std::ostream& MagicMuxCoord::writeTagged(std::ostream& out) const {
  return out << "MAGICMUX " << point();
}

// Reading starts after the word MAGICMUX that writeTagged puts first, so the caller must have
// consumed it. The point stays as it was when either number is missing.
bool MagicMuxCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  return true;
}

CoordPtr MagicMuxCoord::translated(const Point& offset, bool asDriver, bool& ok) const {
  CoordPtr c = clone();
  c->setPoint(point() + offset);
  // A driver keeps its directions only if x mod 4 and y mod 4 stay the same. Moving (5, 6) by (1,
  // 0) would turn its input direction from WEST to NORTH; moving it by (4, 8) changes nothing.
  ok = isOnDie(point() + offset) &&
       (!asDriver ||
        (isLevelMultiple(offset.x, Level::LEVEL1) && isLevelMultiple(offset.y, Level::LEVEL1)));
  return c;
}

Direction MagicMuxCoord::inputDirection() const {
  return magicInputDirection(blockPart(x()), blockPart(y()));
}

Direction MagicMuxCoord::outputDirection() const {
  return magicOutputDirection(blockPart(x()), blockPart(y()));
}

Point MagicMuxCoord::sourceCell() const { return toBlockEdge(point(), inputDirection()); }
Point MagicMuxCoord::targetCell() const { return toBlockEdge(point(), outputDirection()); }

CoordPtr MagicMuxCoord::magicSource(Level level) const {
  Direction d = inputDirection();
  // Any level other than LEVEL0 yields the level-1 multiplexer; classRow raises that one itself to
  // reach level 2.
  if (level == Level::LEVEL0) return CoordPtr(new FarMuxCoord(sourceCell(), d));
  return CoordPtr(new RouteMuxCoord(sourceCell(), Level::LEVEL1, d));
}

CoordPtr MagicMuxCoord::magicTarget() const {
  return CoordPtr(new RouteMuxCoord(targetCell(), Level::LEVEL1, outputDirection()));
}

CoordPtr MagicMuxCoord::magicSourceEnd() const {
  return RouteMuxCoord(sourceCell(), Level::LEVEL1, inputDirection()).otherEnd();
}

void MagicMuxCoord::tileSlot(int& group, int& index) const {
  group = 0;
  index = 3;
}

// ---- PhMagicMux --------------------------------------------------------------------------

PhConn* MagicMuxCoord::makePhysical(AObject* tile) const { return new PhMagicMux(point(), tile); }

String PhMagicMux::describe() const { return String::format("Magic %s", coord_.text().c_str()); }

// The driver's own input index decides the code: index 1 gives 1, index 2 gives 0. The code starts
// as kNoSelect so that a false return reads as a failure in PhMux::computeConfig.
bool PhMagicMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  code = kNoSelect;
  if (peekInput0() == nullptr) return false;
  switch (driver->owner()->constCoord()->inputIndex()) {
    case 1: code = 1; return true;
    case 2: code = 0; return true;
  }
  TW_FATAL();
}

// The magic wire enters the routing multiplexers at three places: the source on the edge
// of the cell's 4 x 4 block (its far multiplexer, or its routing multiplexer of level 1 or
// 2), the level-1 target on the opposite block edge, and the far end of the source's
// length-4 wire.
int PhMagicMux::classRow(PhInput* connection) const {
  const PhCoord& c = *connection->owner()->constCoord();
  CoordPtr source = coord_.magicSource(Level::LEVEL0);
  if (source->equals(c)) return 0;
  source = coord_.magicSource(Level::LEVEL1);
  if (source->equals(c)) return 0;
  if (c.isFarMux() && c.point() == source->point() && c.direction() == source->direction())
    return 0;
  // The coordinate was built for this call, so raising it in place leaves coord_ untouched.
  source->raiseLevel();
  if (source->equals(c)) return 0;
  if (coord_.magicTarget()->equals(c)) return 1;
  CoordPtr end = coord_.magicSourceEnd();
  // Compares the far end at its own level, then raised once, then twice; the inner test avoids a
  // third raise after the last comparison.
  for (int raised = 0; raised < 3; ++raised) {
    if (end->equals(c)) return 2;
    if (raised < 2) end->raiseLevel();
  }
  TW_FATAL();
}

int PhMagicMux::inClass(PhInput* connection) { return classRow(connection) == 2 ? 1 : 0; }

// Together with inClass this turns rows 0, 1 and 2 into the keys (0, 7), (0, 8) and (1, 7), which
// appear as driver class and code in the select tables of mux.cpp.
int PhMagicMux::outClass(PhInput* connection, PhOutput*) {
  return classRow(connection) == 1 ? 8 : 7;
}

void PhMagicMux::setSelect(uint8_t code) { cell()->setConfigBit(2, code, 7); }

uint8_t PhMagicMux::select() { return static_cast<uint8_t>(cell()->configByte(2) >> 7); }

void PhMagicMux::markUsed(bool used) { cell()->setUsedBit(2, used, 7); }

// The inherited loop runs until configAddress answers false, which it does not do here, so this
// override writes the single word once. The address is cut down to the start of its bus word, and
// the neighbouring bytes go out with the values the chip object holds.
void PhMagicMux::writeConfig() {
  HighTile* chip = siteTile()->top();
  uint32_t address;
  configAddress(0, address);
  address &= ~busWordMask();
  chip->writeConfigWord(address, chip->configWord(address));
}

bool PhMagicMux::configAddress(int, uint32_t& address) {
  address = cellConfigAddress(coord_.point(), 2);
  return true;
}

// The index is passed on as the cell's byte number in these four accessors, while configAddress is
// fixed to byte 2.
void PhMagicMux::setConfigByte(int index, uint8_t value) { cell()->setConfigByte(index, value); }
uint8_t PhMagicMux::configByte(int index) { return cell()->configByte(index); }
void PhMagicMux::setUsedByte(int index, uint8_t value) { cell()->setUsedByte(index, value); }
uint8_t PhMagicMux::usedByte(int index) { return cell()->usedByte(index); }

}  // namespace tw
