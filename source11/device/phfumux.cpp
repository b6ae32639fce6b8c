/*
 * Implements the multiplexers in front of a cell's three function-unit inputs, and the coordinate
 * that names one of them by cell point and input index 0 to 2. computeConfig settles a select
 * code, setSelect scatters its three bits over the cell's bytes 1 and 2, and writeConfig sends
 * those bytes to the chip, so it has to run after computeConfig. driverCoordFor works the other
 * way, from a code to the coordinate of the wire it selects. The bytes belong to the cell and hold
 * other settings too, so the select methods touch only their own bits.
 */
#include "device/phfumux.h"

#include <istream>
#include <ostream>

#include "device/cfgaddr.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/routmxcd.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(PfuMuxCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

namespace {
const char* const kInputWords[3] = {"PFU_X1", "PFU_X2", "PFU_X3"};
}  // namespace

const char* PfuMuxCoord::inputWord() const {
  if (index_ < 0 || index_ > 2) TW_FATAL();
  return kInputWords[index_];
}

bool PfuMuxCoord::equals(const PhCoord& other) const {
  return other.isPfuMux() && other.inputIndex() == inputIndex();
}

std::ostream& PfuMuxCoord::writeFields(std::ostream& out) const {
  return out << "0 " << point() << " 0 " << inputWord() << " 0";
}

std::ostream& PfuMuxCoord::writeTagged(std::ostream& out) const {
  return out << "PFUMUX " << point() << ' ' << inputWord();
}

// Expects the PFUMUX tag to be consumed already: it reads two integers, then one of the input
// words. The point is set before the word is checked, so a false answer can leave a changed point
// with the old index.
bool PfuMuxCoord::readTagged(std::istream& in) {
  int x = 0, y = 0;
  if (!readCoordInteger(in, x) || !readCoordInteger(in, y)) return false;
  setPoint(Point(x, y));
  String word;
  if (!readSymbol(in, word)) return false;
  for (int i = 0; i < 3; ++i) {
    if (word == kInputWords[i]) {
      index_ = i;
      return true;
    }
  }
  return false;
}

// Unlike PfuCoord, this returns the moved copy even when it lies off the die; only ok tells the
// two cases apart.
CoordPtr PfuMuxCoord::translated(const Point& offset, bool, bool& ok) const {
  CoordPtr c = clone();
  c->setPoint(point() + offset);
  ok = isOnDie(point() + offset);
  return c;
}

void PfuMuxCoord::tileSlot(int& group, int& index) const {
  group = 0;
  index = inputIndex();
}

// ---- PhFuMux -----------------------------------------------------------------------------

PhConn* PfuMuxCoord::makePhysical(AObject* tile) const {
  return new PhFuMux(point(), index_, tile);
}

namespace {

// Where the bits of an input multiplexer's code lie: bits 0-1 in field 1 from lowBit, bit
// 2 at highField bit highBit.
struct FuSelectBits {
  int lowBit;
  int highField;
  int highBit;
};

// Rows are X1, X2, X3. X1 keeps its whole code in byte 1 (bits 4 to 6); X2 and X3 keep their low
// bits in byte 1 and their third bit in byte 2, at bits 0 and 1.
constexpr FuSelectBits kFuSelectBits[3] = {{4, 1, 6}, {2, 2, 0}, {0, 2, 1}};

const FuSelectBits& fuSelectBits(int index) {
  if (index < 0 || index > 2) TW_FATAL();
  return kFuSelectBits[index];
}

}  // namespace

String PhFuMux::describe() const {
  return String::format("X%d Mux at %s", coord_.inputIndex() + 1, coord_.text().c_str());
}

bool PhFuMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  PhInput* input = peekInput0();
  if (input == nullptr) {
    code = kNoSelect;
    return false;
  }
  // The driver's owner classifies the connection; its two classes fill the arguments where
  // driverCoordFor passes level and direction.
  PhConn* source = driver->owner();
  code = fuSelectCode(coord_.inputIndex(), source->inClass(input),
                      source->outClass(input, driver));
  return code != kNoSelect;
}

// For X2, code 6 (binary 110) puts 10 into byte 1 bits 3-2 and 1 into byte 2 bit 0; select()
// reassembles 2 | 1 << 2 = 6.
void PhFuMux::setSelect(uint8_t code) {
  const FuSelectBits& bits = fuSelectBits(coord_.inputIndex());
  setConfigBits(1, code, bits.lowBit, bits.lowBit + 1);
  setConfigBit(bits.highField, code >> 2, bits.highBit);
}

uint8_t PhFuMux::select() {
  const FuSelectBits& bits = fuSelectBits(coord_.inputIndex());
  int low = (configByte(1) >> bits.lowBit) & 3;
  int high = (configByte(bits.highField) >> bits.highBit) & 1;
  return static_cast<uint8_t>(low | high << 2);
}

void PhFuMux::markUsed(bool used) {
  const FuSelectBits& bits = fuSelectBits(coord_.inputIndex());
  setUsedBits(1, used, bits.lowBit, bits.lowBit + 1);
  setUsedBit(bits.highField, used, bits.highBit);
}

bool PhFuMux::computeConfig() {
  uint8_t code = 0;
  if (selectCode(code)) {
    setSelect(code);
    return true;
  }
  // kNoSelect means that no code fits, which fails the configuration; any other code left by a
  // failed selectCode is still stored below.
  if (code == kNoSelect) return false;
  // X1 without a code of its own borrows that of X2, else that of X3, and falls back to 0 when X3
  // reports kNoSelect.
  if (coord_.inputIndex() == 0) {
    Point p = coord_.point();
    PhConn* x2 = siteTile()->muxObjectCreate(PfuMuxCoord(p, 1));
    if (!x2->selectCode(code)) {
      PhConn* x3 = siteTile()->muxObjectCreate(PfuMuxCoord(p, 2));
      if (!x3->selectCode(code) && code == kNoSelect) code = 0;
    }
  }
  setSelect(code);
  return true;
}

// The input multiplexers answer for the cell's bytes as its function unit does (addresses
// for bytes 0 to 3, words written for bytes 0 to 2), not for bytes 0 and 1 alone: the third
// select bit of X2 and of X3 lies in byte 2, the byte of the function unit's Y selection,
// and with a bus one byte wide the multiplexer's configuration would otherwise go out
// without it.
void PhFuMux::writeConfig() {
  HighTile* chip = siteTile()->top();
  for (int i = 0; i < 3; ++i) {
    uint32_t address;
    configAddress(i, address);
    // Rounds down to the start of the bus word, so on a wider bus several passes may write the
    // same word again.
    address &= ~busWordMask();
    chip->writeConfigWord(address, chip->configWord(address));
  }
}

// An index outside 0 to 3 yields the address of byte 0 along with false, so the address is always
// set.
bool PhFuMux::configAddress(int index, uint32_t& address) {
  bool ok = index >= 0 && index <= 3;
  address = cellConfigAddress(coord_.point(), ok ? index : 0);
  return ok;
}

void PhFuMux::setConfigByte(int index, uint8_t value) { cell()->setConfigByte(index, value); }
uint8_t PhFuMux::configByte(int index) { return cell()->configByte(index); }
void PhFuMux::setUsedByte(int index, uint8_t value) { cell()->setUsedByte(index, value); }
uint8_t PhFuMux::usedByte(int index) { return cell()->usedByte(index); }

// The neighbour wires arriving at the cell (level 0), and the length-4 wires that end at
// the near edges of the cell's 4 x 4 block (level 1), or their chip-edge entries.
CoordPtr PhFuMux::driverCoordFor(uint8_t code) const {
  int input = coord_.inputIndex();
  if (input < 0 || input > 2) TW_FATAL();
  for (int level = Level::LEVEL0; level <= Level::LEVEL1; ++level) {
    for (int d = Direction::NORTH; d <= Direction::WEST; ++d) {
      if (fuSelectCode(input, level, d) != code) continue;
      if (level == Level::LEVEL0) return coord_.muxCoordAt(Level::LEVEL0, Direction(d));
      Point p = coord_.point();
      int n = Die::cellsPerSide();
      int len = Die::wireLength(Level::LEVEL1);
      // Offsets within the block. With length 4, cell (6,5) has bx 2 and by 1, so the north wire
      // comes from (6,3), south from (6,8), east from (3,5) and west from (8,5), each just outside
      // the block. Cells in the outermost block on that side have no such neighbour and take the
      // chip-edge entry at their column or row.
      int bx = p.x % len, by = p.y % len;
      auto edge = [](Direction dir, int position) {
        return CoordPtr(
            new EdgeMuxCoord(EdgeMuxCoord::fromDirection(Level::LEVEL1, dir, position)));
      };
      auto route = [](Point q, Direction dir) {
        return CoordPtr(new RouteMuxCoord(q, Level::LEVEL1, dir));
      };
      switch (d) {
        case Direction::NORTH:
          return p.y < len ? edge(Direction::NORTH, p.x) : route(Point(p.x, p.y - by - 1), Direction::NORTH);
        case Direction::SOUTH:
          return p.y >= n - len ? edge(Direction::SOUTH, p.x) : route(Point(p.x, p.y - by + len), Direction::SOUTH);
        case Direction::EAST:
          return p.x < len ? edge(Direction::EAST, p.y) : route(Point(p.x - bx - 1, p.y), Direction::EAST);
        case Direction::WEST:
          return p.x >= n - len ? edge(Direction::WEST, p.y) : route(Point(p.x - bx + len, p.y), Direction::WEST);
      }
    }
  }
  return nullptr;
}

}  // namespace tw
