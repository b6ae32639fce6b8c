/*
 * Translates between the driver of a routing multiplexer and the configuration bits that select
 * it. Going out, selectCodeFor looks up a driver's code in the tables and setSelect spreads it
 * over the bits. Coming back, select gathers the bits and driverCoordFor turns the code into a
 * coordinate, through compassDriver for the ordinary directions and chainDriver for the clock and
 * clear chains. setSelect, select, markUsed and configAddress each spell out the same bit layout,
 * so a change to one must be made in the others too. isInvertingFrom stands apart and tells
 * whether a driver's signal changes polarity here.
 */
#include "device/routemux.h"

#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/fnomux.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Names a wire by its level, direction and position along the chip edge. The driver functions
// below use it when the wire's start would lie outside the die.
CoordPtr edgeMux(Level level, Direction d, int position) {
  return CoordPtr(new EdgeMuxCoord(EdgeMuxCoord::fromDirection(level, d, position)));
}

CoordPtr globalLine(GlobalSignal signal) { return CoordPtr(new GlobalCoord(signal)); }

}  // namespace

// A level-0 multiplexer on a cell aligned for level 1 becomes a PhNearMux, so PhRouteMux is built
// only for the remaining level-0 cells and for the higher levels. Each call makes a new object.
PhConn* RouteMuxCoord::makePhysical(AObject* tile) const {
  if (level() == Level::LEVEL0 && isAlignedForLevel(Level::LEVEL1))
    return new PhNearMux(point(), direction(), tile);
  return new PhRouteMux(point(), level(), direction(), tile);
}

PhRouteMux::PhRouteMux(const Point& p, Level level, Direction d, AObject* siteTile)
    : CoordMux(siteTile, p, level, d) {}

String PhRouteMux::describe() const {
  return String::format("%s %s at %s", coord_.level().name(), coord_.direction().name().c_str(),
                        coord_.text().c_str());
}

// Whether the signal from a driver leaves inverted depends on the level, the direction and
// the kind of wire the driver drives; the constant line ONE always arrives inverted.
bool PhRouteMux::isInvertingFrom(PhOutput* driver) {
  const PhCoord& dc = *driver->owner()->constCoord();
  // Magic multiplexers are ruled out, so a match means an ordinary multiplexer of exactly this
  // level and direction.
  auto isMuxOf = [&dc](int level, Direction d) {
    return dc.isMux() && !dc.isMagicMux() && dc.direction() == d && dc.level() == level;
  };
  bool inverted = false;
  switch (coord_.level()) {
    // Only a function unit's output reaches a level-0 wire without inversion.
    case Level::LEVEL0: inverted = !dc.isPfu(); break;
    case Level::LEVEL2: inverted = false; break;
    case Level::LEVEL1:
      switch (coord_.direction()) {
        case Direction::NORTH:
          // Magic multiplexers must be tested before the general isMux case: they invert only when
          // this multiplexer is the target of the magic wire. A driver that is neither a
          // multiplexer nor a global line is a fatal error in this direction, while the other
          // directions simply treat it as not inverting.
          if (dc.isMagicMux()) {
            inverted = dc.magicTarget()->equals(coord_);
          } else if (dc.isMux()) {
            inverted = isMuxOf(1, Direction::NORTH) || dc.direction() == Direction::N_CLOCK;
          } else if (!dc.isGlobal()) {
            TW_FATAL();
          }
          break;
        case Direction::SOUTH:
          inverted = isMuxOf(0, Direction::NORTH) || isMuxOf(0, Direction::SOUTH);
          break;
        case Direction::EAST:
          // For example, a level-0 WEST multiplexer inverts into level 1 EAST, but a level-0 EAST
          // one does not.
          inverted = isMuxOf(0, Direction::WEST) || isMuxOf(3, Direction::EAST);
          break;
        case Direction::WEST:
          inverted = isMuxOf(3, Direction::EAST) || isMuxOf(3, Direction::WEST);
          break;
        case Direction::N_CLOCK: inverted = isMuxOf(0, Direction::NORTH); break;
        default: TW_FATAL();
      }
      break;
    default: TW_FATAL();
  }
  // Comes after the switch so that it overrides the result by level: ONE into a level-2
  // multiplexer inverts although that case says false.
  if (dc.isGlobal() && dc.globalSignal() == GlobalSignal::GLOBAL_ONE) inverted = true;
  return inverted;
}

bool PhRouteMux::selectCodeFor(uint8_t& code, PhOutput* driver) {
  // Without an input there is nothing to classify, so the answer is that no code exists.
  PhInput* input = peekInput0();
  if (input == nullptr) {
    code = kNoSelect;
    return false;
  }
  PhConn* source = driver->owner();
  const PhCoord& dc = *source->constCoord();
  Level lv = coord_.level();
  Direction d = coord_.direction();
  if (coord_.isOnChipEdge() && dc.isGlobal()) {
    GlobalSignal signal = dc.globalSignal();
    // ZERO and ONE share one code on the chip edge, so the code alone cannot tell them apart;
    // driverCoordFor answers ZERO for it. The other global lines have no code here.
    bool constant = signal == GlobalSignal::GLOBAL_ZERO || signal == GlobalSignal::GLOBAL_ONE;
    code = constant ? edgeConstantSelectCode(lv, d) : kNoSelect;
  } else {
    // The pair c and k is the table key. driverCoordFor gets the same pair back from a code, so
    // the class functions and the two driver functions must agree on its meaning.
    int c = source->inClass(input);
    int k = source->outClass(input, driver);
    code = (d == Direction::N_CLOCK || d == Direction::S_CLEAR) ? clockClearSelectCode(d, c, k)
                                                                : routeSelectCode(lv, d, c, k);
  }
  return code != kNoSelect;
}

// ---- select bits -------------------------------------------------------------------------

Point PhRouteMux::secondStageCell(int& lowBit) const {
  Point p = coord_.point();
  // Columns 4 to 7 show the sharing: 4 and 7 use bits 0-1 of their own cells, 5 uses bits 2-3 of
  // cell 4, and 6 uses bits 2-3 of cell 7. No two columns meet in the same bits.
  switch (p.x & 3) {
    case 0: lowBit = 0; return p;
    case 1: lowBit = 2; return Point(p.x - 1, p.y);
    case 2: lowBit = 2; return Point(p.x + 1, p.y);
  }
  lowBit = 0;
  return p;
}

// A level and direction without a field here leave the inner switch by break and reach TW_FATAL at
// the end.
void PhRouteMux::setSelect(uint8_t code) {
  Direction d = coord_.direction();
  switch (coord_.level()) {
    case Level::LEVEL0:
      if (d.value() > Direction::WEST) break;
      cell()->setConfigBits(0, code, levelZeroSelectBit(d), levelZeroSelectBit(d) + 1);
      return;
    case Level::LEVEL1:
      switch (d) {
        case Direction::NORTH:
          // Code 9 (binary 1001) puts 01 into byte 1 and 10 into byte 2.
          setConfigBits(1, code, 0, 1);
          setConfigBits(2, (code >> 2) & 3, 0, 1);
          return;
        case Direction::SOUTH:
          // The halves lie the other way round from NORTH: code 9 puts 10 into byte 1 and 01 into
          // byte 2.
          setConfigBits(1, (code >> 2) & 3, 6, 7);
          setConfigBits(2, code & 3, 6, 7);
          return;
        case Direction::EAST: setConfigBits(0, code, 0, 3); return;
        case Direction::WEST: setConfigBits(0, code, 4, 7); return;
        case Direction::N_CLOCK: {
          setConfigBits(0, code & 0x0F, 1, 2);
          // Code 0x20 writes 0 to the first stage and 2 to the second. Code 0xF1 writes 1 to the
          // first stage and leaves the second as it was, since it does not count then.
          if ((code & 0x0F) == 0) {
            int low;
            Point stage = secondStageCell(low);
            siteTile()->top()->cellCreate(stage)->setConfigBits(4, code >> 4, low, low + 1);
          }
          return;
        }
      }
      break;
    // These fields share bytes with the level-1 fields of the same direction but use other bits:
    // EAST byte 0 holds level 1 in bits 0-3 and level 2 in bits 5-7. Writing whole bytes here
    // would destroy the other level's code.
    case Level::LEVEL2:
      switch (d) {
        case Direction::NORTH: setConfigBits(1, code, 2, 4); return;
        case Direction::SOUTH: setConfigBits(0, code, 4, 6); return;
        case Direction::EAST: setConfigBits(0, code, 5, 7); return;
        case Direction::WEST: setConfigBits(0, code, 0, 2); return;
        case Direction::S_CLEAR: setConfigBits(2, code, 3, 5); return;
      }
      break;
  }
  TW_FATAL();
}

uint8_t PhRouteMux::select() {
  Direction d = coord_.direction();
  // Extracts width bits starting at low: bits(0xB4, 4, 3) shifts to 0x0B and masks with 7, giving
  // 3.
  auto bits = [](uint8_t byte, int low, int width) {
    return static_cast<uint8_t>((byte >> low) & ((1 << width) - 1));
  };
  switch (coord_.level()) {
    case Level::LEVEL0:
      if (d.value() > Direction::WEST) break;
      return bits(cell()->configByte(0), levelZeroSelectBit(d), 2);
    case Level::LEVEL1:
      switch (d) {
        case Direction::NORTH:
          return static_cast<uint8_t>(bits(configByte(1), 0, 2) | bits(configByte(2), 0, 2) << 2);
        case Direction::SOUTH:
          return static_cast<uint8_t>(bits(configByte(1), 6, 2) << 2 | bits(configByte(2), 6, 2));
        case Direction::EAST: return bits(configByte(0), 0, 4);
        case Direction::WEST: return bits(configByte(0), 4, 4);
        case Direction::N_CLOCK: {
          uint8_t first = bits(configByte(0), 1, 2);
          // The fixed high nibble makes the result independent of whatever the second stage holds:
          // a first stage of 1 always reads as 0xF1.
          if (first != 0) return static_cast<uint8_t>(0xF0 | first);
          int low;
          Point stage = secondStageCell(low);
          // Reading uses cellAt and makes no cell; a missing one counts as second stage 0. Writing
          // in setSelect uses cellCreate instead.
          LowTile* holder = siteTile()->top()->cellAt(stage);
          uint8_t second = holder != nullptr ? bits(holder->configByte(4), low, 2) : 0;
          return static_cast<uint8_t>(second << 4);
        }
      }
      break;
    case Level::LEVEL2:
      switch (d) {
        case Direction::NORTH: return bits(configByte(1), 2, 3);
        case Direction::SOUTH: return bits(configByte(0), 4, 3);
        case Direction::EAST: return bits(configByte(0), 5, 3);
        case Direction::WEST: return bits(configByte(0), 0, 3);
        case Direction::S_CLEAR: return bits(configByte(2), 3, 3);
      }
      break;
  }
  TW_FATAL();
}

// Covers the same bit ranges as setSelect, but in the used bits, and clears them again when used
// is false.
void PhRouteMux::markUsed(bool used) {
  Direction d = coord_.direction();
  switch (coord_.level()) {
    case Level::LEVEL0:
      if (d.value() > Direction::WEST) break;
      cell()->setUsedBits(0, used, levelZeroSelectBit(d), levelZeroSelectBit(d) + 1);
      return;
    case Level::LEVEL1:
      switch (d) {
        case Direction::NORTH:
          setUsedBits(1, used, 0, 1);
          setUsedBits(2, used, 0, 1);
          return;
        case Direction::SOUTH:
          setUsedBits(1, used, 6, 7);
          setUsedBits(2, used, 6, 7);
          return;
        case Direction::EAST: setUsedBits(0, used, 0, 3); return;
        case Direction::WEST: setUsedBits(0, used, 4, 7); return;
        case Direction::N_CLOCK: {
          setUsedBits(0, used, 1, 2);
          int low;
          Point stage = secondStageCell(low);
          // Both stages are marked whatever the first one holds, unlike in setSelect, where the
          // second is written only after a first stage of 0. The cell is made if it is missing,
          // even when the mark is being cleared.
          siteTile()->top()->cellCreate(stage)->setUsedBits(4, used, low, low + 1);
          return;
        }
      }
      break;
    case Level::LEVEL2:
      switch (d) {
        case Direction::NORTH: setUsedBits(1, used, 2, 4); return;
        case Direction::SOUTH: setUsedBits(0, used, 4, 6); return;
        case Direction::EAST: setUsedBits(0, used, 5, 7); return;
        case Direction::WEST: setUsedBits(0, used, 0, 2); return;
        case Direction::S_CLEAR: setUsedBits(2, used, 3, 5); return;
      }
      break;
  }
  TW_FATAL();
}

void PhRouteMux::setSelectFromTable() {
  uint8_t code = defaultSelectCode(coord_.level(), coord_.direction());
  // Without a default code the bits stay untouched.
  if (code != kNoSelect) setSelect(code);
}

// ---- configuration bytes and addresses ---------------------------------------------------

void PhRouteMux::setConfigByte(int index, uint8_t value) {
  // The bytes are reached through the cell by direction and position, without the level.
  // Multiplexers of different levels at the same cell and direction therefore see the same bytes.
  cell()->setChildByte(index, value, coord_.direction(), coord_.position());
}

uint8_t PhRouteMux::configByte(int index) {
  return cell()->childByte(index, coord_.direction(), coord_.position());
}

void PhRouteMux::setUsedByte(int index, uint8_t value) {
  cell()->setChildUsedByte(index, value, coord_.direction(), coord_.position());
}

uint8_t PhRouteMux::usedByte(int index) {
  return cell()->childUsedByte(index, coord_.direction(), coord_.position());
}

// Index 0 and 1 name the edge bytes (direction, byte) that hold the code; a level-0
// multiplexer's code lies in its cell's field 0.
bool PhRouteMux::configAddress(int index, uint32_t& address) {
  Direction d = coord_.direction();
  Level lv = coord_.level();
  if (lv == Level::LEVEL0 && d.value() <= Direction::WEST) {
    if (index != 0) return false;
    address = cellConfigAddress(coord_.point(), 0);
    return true;
  }
  // Lists the edge bytes in the order of the index. Index 0 is the byte with the low bits of the
  // code, which is why level 1 SOUTH starts with byte 2 and NORTH with byte 1.
  struct Byte {
    Direction d;
    int k;
  };
  Byte bytes[2];
  int count;
  if (lv == Level::LEVEL1 && d == Direction::NORTH) {
    bytes[0] = {Direction::NORTH, 1};
    bytes[1] = {Direction::NORTH, 2};
    count = 2;
  } else if (lv == Level::LEVEL2 && d == Direction::NORTH) {
    bytes[0] = {Direction::NORTH, 1};
    count = 1;
  } else if (lv == Level::LEVEL1 && d == Direction::SOUTH) {
    bytes[0] = {Direction::SOUTH, 2};
    bytes[1] = {Direction::SOUTH, 1};
    count = 2;
  } else if (lv == Level::LEVEL2 && d == Direction::SOUTH) {
    bytes[0] = {Direction::SOUTH, 0};
    count = 1;
  } else if ((lv == Level::LEVEL1 || lv == Level::LEVEL2) &&
             (d == Direction::EAST || d == Direction::WEST)) {
    bytes[0] = {d, 0};
    count = 1;
  } else if (lv == Level::LEVEL1 && d == Direction::N_CLOCK) {
    // The first stage is looked up under NORTH, whose bytes the clock chain uses; the second stage
    // has an entry of its own under N_CLOCK.
    bytes[0] = {Direction::NORTH, 0};
    bytes[1] = {Direction::N_CLOCK, 3};
    count = 2;
  } else if (lv == Level::LEVEL2 && d == Direction::S_CLEAR) {
    bytes[0] = {Direction::SOUTH, 2};
    count = 1;
  } else {
    TW_FATAL();
  }
  // A code held in one byte answers false for index 1, and a negative index is refused as well.
  if (index < 0 || index >= count) return false;
  return cell()->edgeConfigAddress(bytes[index].d, bytes[index].k, address);
}

// ---- read-back ---------------------------------------------------------------------------

CoordPtr PhRouteMux::driverCoordFor(uint8_t code) const {
  Direction d = coord_.direction();
  Level lv = coord_.level();
  // The chains have their own tables and must be handled before the edge constant and the compass
  // rows. Below, the edge constant is tested before the table, because there its code would lead
  // to the forward wire that does not exist.
  int c, k;
  if (d == Direction::N_CLOCK || d == Direction::S_CLEAR) {
    if (!findClockClearSelectEntry(d, code, c, k)) return nullptr;
    return chainDriver(c, k);
  }
  // On the chip edge the constant line stands for the forward wire that is not there.
  if (lv > Level::LEVEL0 && coord_.isOnChipEdge() && code == edgeConstantSelectCode(lv, d))
    return globalLine(GlobalSignal::GLOBAL_ZERO);
  // A level-0 multiplexer holds two bits: the longer codes of its row are the far
  // multiplexer's.
  if (lv == Level::LEVEL0 && code > 3) return nullptr;
  if (!findRouteSelectEntry(lv, d, code, c, k)) return nullptr;
  return compassDriver(c, k);
}

// The wires that reach the multiplexer, as its sources list them: at level 0 the
// neighbour wires arriving at the cell; at levels 1 and 2 the near multiplexers on either
// side of the cell's block edge, the wires of the same and of other levels that end here,
// the chip-length wires and the magic wire.
CoordPtr PhRouteMux::compassDriver(int c, int k) const {
  // In the pair, c is mostly the driver's level and k its direction. The exceptions come first: k
  // 4 in class 0 is the cell's function unit, and k 7 and 8 are magic wires.
  Point p = coord_.point();
  Direction d = coord_.direction();
  Direction o = d.opposite();
  int position = coord_.position();
  if (c == 0 && k == 4) return CoordPtr(new PfuCoord(p));
  if (k == 7 || k == 8) {
    // A magic wire from beyond the chip edge is no driver.
    CoordPtr magic = coord_.magicMuxFor(k == 8 ? 1 : c == 1 ? 2 : 0);
    return magic->isMagicMux() ? std::move(magic) : nullptr;
  }
  // Level 0 is finished here; the steps below hold only for levels 1 and 2.
  if (coord_.level() == Level::LEVEL0) return coord_.muxCoordAt(Level(c), Direction(k));

  int l1 = Die::wireLength(Level::LEVEL1);
  Point forward = p + stepVector(d, Level::LEVEL0);
  // Beyond the chip edge there are no forward wires: the constant lines take their codes.
  if (k == o && !isOnDie(forward)) return nullptr;
  // Walks from q in steps of stride to the first cell on a level-2 block edge with this facing,
  // where such a wire starts. If the walk leaves the die first, the wire comes in from the chip
  // edge. The stride must not be zero, or the loop would not end.
  auto firstLevel2Start = [&](Point q, Point stride, Direction facing) -> CoordPtr {
    for (; isOnDie(q); q += stride)
      if (isOnBlockEdge(Die::wireLength(Level::LEVEL2), q, facing))
        return CoordPtr(new RouteMuxCoord(q, Level::LEVEL2, facing));
    return edgeMux(Level::LEVEL2, facing, position);
  };
  if (c == 0 && k == d) return CoordPtr(new NearMuxCoord(p, d));
  // The near multiplexer on the other side of the block edge faces back towards this cell.
  if (c == 0 && k == o) return CoordPtr(new NearMuxCoord(forward, o));
  if (c == 1 && k == d) {
    // A wire that ends here started one level-1 step back. With a length of 4 and an EAST
    // multiplexer at x = 7, that is x = 3.
    Point q = p + stepVector(o, Level::LEVEL1);
    if (!isOnDie(q)) return edgeMux(Level::LEVEL1, d, position);
    return CoordPtr(new RouteMuxCoord(q, Level::LEVEL1, d));
  }
  if (c == 1 && k == Direction::N_CLOCK) {
    if (p.y - l1 < 0) return edgeMux(Level::LEVEL1, Direction::N_CLOCK, p.x);
    return CoordPtr(new RouteMuxCoord(Point(p.x, p.y - l1), Level::LEVEL1, Direction::N_CLOCK));
  }
  if (c == 1 && k == o) {
    // The opposite wire ends at the forward cell, so its start is counted from there: for the same
    // multiplexer, 8 + 4 = 12.
    Point g = forward + stepVector(d, Level::LEVEL1);
    if (!isOnDie(g)) return edgeMux(Level::LEVEL1, o, position);
    return CoordPtr(new RouteMuxCoord(g, Level::LEVEL1, o));
  }
  if (c == 2 && k == d) return firstLevel2Start(p + stepVector(o, Level::LEVEL1), stepVector(o, Level::LEVEL1), d);
  if (c == 2 && k == o) return firstLevel2Start(forward + stepVector(d, Level::LEVEL1), stepVector(d, Level::LEVEL1), o);
  // Chip-length wires are named only by their place on the edge, so no start cell is searched for.
  if (c == 3) return edgeMux(Level::LEVEL3, Direction(k), position);
  return coord_.muxCoordAt(Level(c), Direction(k));
}

// The chains take the cell's own output multiplexer, the chip-length wire, the chain's
// previous link (or its entry at the chip edge) and the global lines.
CoordPtr PhRouteMux::chainDriver(int c, int k) const {
  Point p = coord_.point();
  // Codes 9 to 14 stand for the global signals 0 to 5, so k = 11 is signal 2. Both chains share
  // this range.
  if (c == 0 && k >= 9 && k <= 14) return globalLine(GlobalSignal(k - 9));
  if (coord_.direction() == Direction::N_CLOCK) {
    if (c == 0 && k == Direction::NORTH) return CoordPtr(new OutMuxCoord(p, Direction::NORTH));
    if (c == 3 && k == Direction::NORTH) return edgeMux(Level::LEVEL3, Direction::NORTH, p.x);
    if (c == 1 && k == Direction::N_CLOCK) {
      int l1 = Die::wireLength(Level::LEVEL1);
      // The clock chain runs upwards, so its previous link lies one level-1 length below. With a
      // length of 4, y = 7 is fed from y = 3, and y = 3 from the chip edge.
      if (p.y - l1 < 0) return edgeMux(Level::LEVEL1, Direction::N_CLOCK, p.x);
      return CoordPtr(new RouteMuxCoord(Point(p.x, p.y - l1), Level::LEVEL1, Direction::N_CLOCK));
    }
  } else {
    if (c == 0 && k == Direction::SOUTH) return CoordPtr(new OutMuxCoord(p, Direction::SOUTH));
    if (c == 3 && k == Direction::SOUTH) return edgeMux(Level::LEVEL3, Direction::SOUTH, p.x);
    if (c == 2 && k == Direction::S_CLEAR) {
      int l2 = Die::wireLength(Level::LEVEL2);
      // The clear chain runs downwards, so its previous link lies above. With 40 cells per side
      // and a length of 16, y = 20 is fed from y = 36, while y = 30 would need 46 and takes the
      // edge.
      if (p.y + l2 >= Die::cellsPerSide()) return edgeMux(Level::LEVEL2, Direction::S_CLEAR, p.x);
      return CoordPtr(new RouteMuxCoord(Point(p.x, p.y + l2), Level::LEVEL2, Direction::S_CLEAR));
    }
  }
  // Reached when the table pair names no driver of this chain; driverCoordFor passes the null on.
  return nullptr;
}

}  // namespace tw
