// The delay models of the routing multiplexers: the delay from a multiplexer's input to its
// output (addDelay), the load its input puts on a driver (addInputLoad), and the clock skew
// along a chip-length line (PhEdgeMux::addOutputToInputDelay). Each model names its
// parameters from the multiplexer's kind, level, direction, place and select code; the
// names are composed once and kept with their table indexes (ParameterName).

#include "timing/dlymux.h"

#include <string>

#include "device/die.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/hightile.h"
#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/routemux.h"
#include "device/routmxcd.h"
#include "foundation/util.h"
#include "timing/dlyconn.h"
#include "timing/elemdly.h"

namespace tw {

namespace {

// The references of the failed checks of these models.
constexpr const char* kSource = "dlymux";
// Passed to fatalError together with kSource, one for each check: the prefix key, the length-4
// delay and the length-4 load. Each check stops a direction that its code has no case for.
constexpr int kPrefixLine = 115, kLength4Line = 395, kLength4LoadLine = 528;

// Names composed on first use, by a small key. The names never change; their indexes are
// checked against the table's stamp on every use.
template <int N>
class NameTable {
public:
  // The compose function runs only on the first use of a key, and later calls get the kept name
  // whatever they pass. The key must therefore cover everything the text depends on, and two
  // different words need two tables.
  template <class Compose>
  const ParameterName& at(int key, Compose compose) {
    if (key < 0 || key >= N) TW_FATAL();
    if (!made_[key]) {
      names_[key] = ParameterName(compose());
      made_[key] = true;
    }
    return names_[key];
  }

private:
  // A fixed array, so the references handed out by at() stay valid as long as the table does; the
  // models keep their tables in function statics.
  ParameterName names_[N];
  bool made_[N] = {};
};

char directionLetter(Direction d) { return d.nameText()[0]; }

// Code 1 becomes 2 and 2 becomes 1, while 0, 3 and 255 stay as they are. Higher bits are kept, so
// a joined code of 6 becomes 5.
uint8_t swapLowBits(uint8_t code) {
  return static_cast<uint8_t>((code & ~3) | ((code & 1) << 1) | ((code >> 1) & 1));
}

// The key of directionPrefix's text: the direction, and whether the code reads 1.
int prefixKey(uint8_t code, Direction d) {
  // After the swap it is a WEST code of 2 that reads 1 and gets the odd key.
  if (d == Direction::WEST) code = swapLowBits(code);
  // Any other code gives the even key before the direction is checked, so an unexpected direction
  // is fatal here only with code 1. The tables of eight keys that use this key have room for
  // direction values up to 3.
  if (code != 1) return d * 2;
  if (d != Direction::NORTH && d != Direction::SOUTH && d != Direction::EAST &&
      d != Direction::WEST)
    fatalError(kSource, kPrefixLine);
  return d * 2 + 1;
}

// The inverse of prefixKey: halving the key gives back the direction, and an odd key asks for the
// extra letter. Working from the key alone is what lets NameTable keep the result by that key.
std::string prefixText(int key) {
  Direction d(key / 2);
  std::string text;
  if (key % 2 == 1) text += d == Direction::SOUTH ? 'E' : 'N';
  text += directionLetter(d);
  return text;
}

// Whether the multiplexer inverts what drives its input 0 (an undriven one does not).
bool invertsFromInput0(PhConn& mux) {
  PhOutput* driver = nullptr;
  return mux.inputDriver(driver) && mux.isInvertingFrom(driver);
}

// The code that would select the driver, as the multiplexer leaves it (255 when it cannot).
uint8_t codeFor(PhConn& mux, PhOutput* driver) {
  // Set beforehand, so that a call which writes no code yields kNoSelect and not an indeterminate
  // value.
  uint8_t code = kNoSelect;
  mux.selectCodeFor(code, driver);
  return code;
}

// The multiplexer of the coordinate in the top tile of the resource, or null.
PhConn* existingAt(PhConn& resource, const PhCoord& coord) {
  HighTile* top = resource.siteTile()->top();
  return top != nullptr ? top->objectAt(coord) : nullptr;
}

}  // namespace

// ---- shared steps -------------------------------------------------------------------------------

uint8_t muxSelectCode(PhConn& mux) {
  PhOutput* driver = nullptr;
  if (mux.inputDriver(driver)) return codeFor(mux, driver);
  const PhCoord& c = *mux.constCoord();
  if (c.isNearMux() || c.isFarMux()) {
    PhConn* partner = nullptr;
    if (c.isNearMux()) partner = existingAt(mux, FarMuxCoord(c.point(), c.direction()));
    else partner = existingAt(mux, NearMuxCoord(c.point(), c.direction()));
    // The partner is asked with codeFor, not with muxSelectCode. Two undriven partners therefore
    // end at 0 below instead of asking each other without end.
    if (partner != nullptr && partner->inputDriver(driver)) return codeFor(*partner, driver);
  }
  // Callers cannot tell this 0 from a driver whose code is 0; those that need the difference call
  // inputDriver themselves.
  return 0;
}

// Takes the same two steps as the cached names, so a prefix asked for here matches the one inside
// those names.
std::string directionPrefix(uint8_t code, Direction d) { return prefixText(prefixKey(code, d)); }

// ---- PhMagicMux ---------------------------------------------------------------------------------

void PhMagicMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static const ParameterName slowName("MagicSlow"), fastName("MagicFast");
  Point p = coord_.point();
  int bx = p.x % 4, by = p.y % 4;   // the remainder takes the sign of the coordinate
  // The slow places are the two diagonals of each 4 by 4 block. Point (5, 2) has remainders 1 and
  // 2, whose sum is 3, so it is slow; (4, 1) has 0 and 1 and is fast.
  bool slow = bx == by || bx + by == 3;
  destination.addInvertingLoadDelay(slow ? slowName : fastName, fanoutLoad(*this, 0), source);
}

void PhMagicMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  static const ParameterName name("MagicLoad");
  PhOutput* driver = nullptr;
  bool driven = inputDriver(driver);
  if (driven) {
    // Once the multiplexer is driven, only its actual driver sees the load; every other output
    // wired to it gets nothing.
    if (driver == from) load.addNamedDelay(name);
    return;
  }
  // Undriven, the multiplexer reads the X3 input multiplexer.
  const PhCoord& c = *from->owner()->constCoord();
  // Input indexes count from 0, so 2 is the X3 input, as in the name table of PhFuMux::addDelay.
  if (c.isPfuMux() && c.inputIndex() == 2) load.addNamedDelay(name);
}

// ---- PhFuMux ------------------------------------------------------------------------------------

void PhFuMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  // The first entry only fills the place of index 0, which returns before the table is read, so
  // that the index can be used without an offset.
  static const ParameterName names[3] = {ParameterName(), ParameterName("X2Mux"),
                                         ParameterName("X3Mux")};
  int index = coord_.inputIndex();
  // Input 0 has no parameter and no fan-out load: the source is inverted and merged as it stands.
  if (index == 0) {
    ElemDelay inverted;
    inverted.setInverted(source);
    destination.merge(inverted);
    return;
  }
  destination.addInvertingLoadDelay(names[index], fanoutLoad(*this, 0), source);
}

// Inputs 1 and 2 share the X2Load name. The model gets two codes, the one now in force and the one
// that would select the asking output.
void PhFuMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  static const MuxLoadName x1("X1Load", 3), x2("X2Load", 3);
  (coord_.inputIndex() == 0 ? x1 : x2).add(load, muxSelectCode(*this), codeFor(*this, from));
}

// ---- PhNearMux, PhFarMux, PhOutMux -------------------------------------------------------------

void PhNearMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static NameTable<8> names;
  // The code may come from the far partner when this multiplexer is undriven, but
  // invertsFromInput0 looks at its own driver only. Such a multiplexer takes its name from the
  // partner's code and does not invert.
  int key = prefixKey(muxSelectCode(*this), coord_.direction());
  const ParameterName& name = names.at(key, [key] { return prefixText(key) + "COut"; });
  destination.addLoadDelay(name, invertsFromInput0(*this), fanoutLoad(*this, 0), source);
}

// Passes the source on with no delay of its own; its select code still counts in the joined code
// of PhOutMux::addDelay when it drives that multiplexer.
void PhFarMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  destination.merge(source);
}

void PhOutMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static NameTable<8> names;
  // Joins two codes: this multiplexer's own, times 4, plus that of the multiplexer driving it. Own
  // code 1 with a driver's code of 2 gives 6. Undriven, the sum stays 0, which below means no
  // inversion.
  int code = 4 * muxSelectCode(*this);
  PhOutput* driver = nullptr;
  if (inputDriver(driver)) code += muxSelectCode(*driver->owner());
  auto c = static_cast<uint8_t>(code);
  int key = prefixKey(c, coord_.direction());
  const ParameterName& name = names.at(key, [key] { return prefixText(key) + "OutBdry"; });
  destination.addLoadDelay(name, c != 0, fanoutLoad(*this, 0), source);
}

namespace {

// The load of a block-end multiplexer's input: its own code joined by the output
// multiplexer's, against the code of the driver (b, already joined for the far multiplexer).
void blockEndLoad(PhConn& mux, DelayAccumulator& load, uint8_t b) {
  static const MuxLoadName plain("BdryLoad", 3), one("NBdryLoad", 3);
  const PhCoord& c = *mux.constCoord();
  PhConn* out = existingAt(mux, OutMuxCoord(c.point(), c.direction()));
  // The same joining as in PhOutMux::addDelay, seen from the input side: own code 1 and output
  // code 2 give 9. A missing output multiplexer counts as code 0.
  int a = muxSelectCode(mux) | 4 * (out != nullptr ? muxSelectCode(*out) : 0);
  auto A = static_cast<uint8_t>(a);
  // Both codes are swapped together so that they stay comparable. A near multiplexer's WEST driver
  // code of 2 thus becomes 1 and takes NBdryLoad.
  if (c.direction() == Direction::WEST) {
    A = swapLowBits(A);
    b = swapLowBits(b);
  }
  (b == 1 ? one : plain).add(load, A, b);
}

}  // namespace

void PhNearMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  blockEndLoad(*this, load, codeFor(*this, from));
}

void PhFarMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  // The added 4 stands for an output multiplexer code of 1 in the joined form. With it the code
  // cannot read 1, so a far multiplexer's load uses BdryLoad.
  blockEndLoad(*this, load, static_cast<uint8_t>(codeFor(*this, from) | 4));
}

// Adds no load; the output multiplexer's select code enters through blockEndLoad, in the loads of
// the near and far multiplexers.
void PhOutMux::addInputLoad(DelayAccumulator&, int, PhOutput*) {}

// ---- PhRouteMux ---------------------------------------------------------------------------------

void PhRouteMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static NameTable<8> local;
  static NameTable<8> length4;
  static NameTable<8> length16;
  static const ParameterName clockOut("ClkOut"), clockInInv("ClkInInv"),
      edgeSecClk("EWSecClk"), middleSecClk("MdlSecClk"), clearMux("ClrMux");
  uint8_t c = muxSelectCode(*this);
  Direction d = coord_.direction();
  bool inverting = invertsFromInput0(*this);
  const ElemDelay* from = &source;
  ElemDelay stage;
  // Stays null until a case picks a name; the LEVEL1 case uses this to tell the clock, already
  // named, from the directions that still need a length-4 name.
  const ParameterName* name = nullptr;
  switch (coord_.level()) {
    case Level::LEVEL0: {
      int key = prefixKey(static_cast<uint8_t>(c & 3), d);
      name = &local.at(key, [key] { return prefixText(key) + "Out"; });
      break;
    }
    case Level::LEVEL1: {
      // The two select codes whose name begins with "F". PhRouteMux::addInputLoad holds the same
      // pairs, and the two must be changed together.
      int a, b;
      switch (d) {
        case Direction::NORTH: a = 9, b = 11; break;
        case Direction::SOUTH: a = 8, b = 12; break;
        case Direction::EAST: a = 4, b = 12; break;
        case Direction::WEST: a = 0, b = 2; break;
        case Direction::N_CLOCK: {
          // The low four bits choose a first stage ahead of ClkOut: 1 takes ClkInInv, 0 a
          // secondary clock name by column, and other values none. With code 0, x = 7 has
          // remainder 3 and takes EWSecClk, while x = 5 takes MdlSecClk.
          int low = c & 0x0F;
          if (low == 1) {
            stage.addInvertingDelay(clockInInv, source);
            inverting = true;
          } else if (low == 0) {
            int bx = coord_.point().x % 4;
            stage.addInvertingDelay(bx == 0 || bx == 3 ? edgeSecClk : middleSecClk, source);
            inverting = true;
          } else {
            stage = source;
          }
          from = &stage;
          name = &clockOut;
          // Placeholders only, as the name is already set and the comparison below is skipped.
          a = b = -1;
          break;
        }
        default: fatalError(kSource, kLength4Line);
      }
      if (name == nullptr) {
        int key = d * 2 + (c == a || c == b ? 1 : 0);
        name = &length4.at(key, [d, key] {
          return std::string(key % 2 == 1 ? "F" : "") + directionLetter(d) + "4Out";
        });
      }
      break;
    }
    default:
      if (d == Direction::S_CLEAR) name = &clearMux;
      else name = &length16.at(d, [d] { return std::string(1, directionLetter(d)) + "16Out"; });
      break;
  }
  destination.addLoadDelay(*name, inverting, fanoutLoad(*this, 0), *from);
}

void PhRouteMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  static const MuxLoadName neighbour("NbrLoad", 2), neighbourOne("NNbrLoad", 2);
  static const MuxLoadName length4("L4Load", 4), length4Far("FL4Load", 4),
      length4Clock("ClkL4Load", 4), clock1("Clk1Load", 2), clock2("Clk2Load", 2),
      length16("L16Load", 3), clear("ClrLoad", 3);
  uint8_t a = muxSelectCode(*this);
  uint8_t b = codeFor(*this, from);
  Direction d = coord_.direction();
  switch (coord_.level()) {
    case Level::LEVEL0: {
      // Only the code in force is cut to two bits. The driver's code stays whole, so a 255 is not
      // mistaken for a selectable code.
      auto a2 = static_cast<uint8_t>(a & 3);
      if (d == Direction::WEST) {
        a2 = swapLowBits(a2);
        b = swapLowBits(b);
      }
      (b == 1 ? neighbourOne : neighbour).add(load, a2, b);
      return;
    }
    case Level::LEVEL1: {
      int fa, fb;
      // Needed because code 8 means different names by direction: NORTH takes ClkL4Load for it,
      // SOUTH takes FL4Load.
      bool clockCode = false;
      switch (d) {
        case Direction::NORTH: fa = 9, fb = 11, clockCode = true; break;
        case Direction::SOUTH: fa = 8, fb = 12; break;
        case Direction::EAST: fa = 4, fb = 12; break;
        case Direction::WEST: fa = 0, fb = 2; break;
        case Direction::N_CLOCK:
          if ((b & 0x0F) != 0) {
            clock1.add(load, a & 0x0F, b & 0x0F);
          } else {
            // The driver's low bits are 0 here, so the high four bits are compared. If the code in
            // force has low bits set, it is passed as 0: 0x21 gives 0, 0x20 gives 2.
            clock2.add(load, (a & 0x0F) != 0 ? 0 : (a >> 4) & 0x0F, (b >> 4) & 0x0F);
          }
          return;
        default: fatalError(kSource, kLength4LoadLine);
      }
      const MuxLoadName& name = clockCode && b == 8 ? length4Clock
                                : (b == fa || b == fb) ? length4Far
                                                       : length4;
      name.add(load, a, b);
      return;
    }
    default:
      (d == Direction::S_CLEAR ? clear : length16).add(load, a, b);
      return;
  }
}

// ---- PhEdgeMux ----------------------------------------------------------------------------------

void PhEdgeMux::addDelay(ElemDelay& destination, const ElemDelay& source) {
  static const ParameterName clockOut("IOBClkOut"), clearOut("IOBClrOut");
  static NameTable<16> names;
  Direction d = coord_.direction();
  Level level = coord_.level();
  const ParameterName* name;
  if (d == Direction::N_CLOCK) {
    name = &clockOut;
  } else if (d == Direction::S_CLEAR) {
    name = &clearOut;
  } else {
    // Clock and clear are handled above, so the direction must be below 4 here; a larger one would
    // run into the next level's keys. Level 1 with direction 2 gives key 6.
    int key = level * 4 + d;
    name = &names.at(key, [level, d] {
      std::string letter(1, directionLetter(d));
      switch (level) {
        case Level::LEVEL0: return "IOB" + letter + "Out";
        case Level::LEVEL1: return "IOB" + letter + "4Out";
        case Level::LEVEL2: return "IOB" + letter + "16Out";
        default: return letter + "CLOut";
      }
    });
  }
  DelayAccumulator load;
  // A chip-length line is charged here only with the loads before the buffer. Those beyond it are
  // charged to the buffer in addOutputToInputDelay, so counting them here would count them twice.
  if (level == Level::LEVEL3 && d != Direction::N_CLOCK && d != Direction::S_CLEAR)
    addSegmentLoads(load, 0);
  else
    load = fanoutLoad(*this, 0);
  destination.addLoadDelay(*name, isInvertingFrom(nullptr), load, source);
}

void PhEdgeMux::addInputLoad(DelayAccumulator& load, int, PhOutput* from) {
  static const MuxLoadName clock("IOBClkLoad", 3), clear("IOBClrLoad", 3), local("IOBLoad", 1),
      length4("IOB4Load", 3), length16("IOB16Load", 3), chip("IOBCLLoad", 3);
  Direction d = coord_.direction();
  const MuxLoadName* name;
  if (d == Direction::N_CLOCK) name = &clock;
  else if (d == Direction::S_CLEAR) name = &clear;
  else {
    switch (coord_.level()) {
      case Level::LEVEL0: name = &local; break;
      case Level::LEVEL1: name = &length4; break;
      case Level::LEVEL2: name = &length16; break;
      default: name = &chip; break;
    }
  }
  name->add(load, muxSelectCode(*this), codeFor(*this, from));
}

// Segment 0 is the part of the line before the buffer, 1 the part beyond it. With no buffer set,
// the segment is ignored and all loads count.
void PhEdgeMux::addSegmentLoads(DelayAccumulator& load, int segment) {
  const BufferLocation& buffer = Die::bufferLocation();
  if (!buffer.isSet()) {
    addFanoutLoads(load, 0);
    return;
  }
  Point here = coord_.gridPoint();
  addFanoutLoads(load, 0, [&](const PhInput& input) {
    bool beyond = buffer.isWithin(here, input.owner()->constCoord()->gridPoint());
    return beyond == (segment == 1);
  });
}

void PhEdgeMux::addOutputToInputDelay(ElemDelay& destination, const ElemDelay& source,
                                      PhInput* input, PhOutput*) {
  // Only chip-length lines have skew, and a source with nothing valid has nothing to delay; both
  // cases pass the source through.
  if (coord_.level() != Level::LEVEL3 || !source.anyValid()) {
    destination.merge(source);
    return;
  }
  // The names by the line's axis: [axis][digit], the digit 2 standing for none.
  static NameTable<6> quad, lin;
  static NameTable<2> bufferName;
  Direction d = coord_.direction();
  int axis = d == Direction::NORTH || d == Direction::SOUTH ? 0 : 1;
  auto axisText = [axis] { return std::string(axis == 0 ? "NS" : "EW"); };
  // The key holds axis and digit but not the word, which is why each word has its own table.
  // East-west with digit 1 gives key 4 and, in quad, "EWCLSkQuad1".
  auto named = [&](NameTable<6>& table, const char* word, int digit) -> const ParameterName& {
    return table.at(axis * 3 + digit, [&] {
      return axisText() + word + (digit == 2 ? std::string() : std::to_string(digit));
    });
  };

  const BufferLocation& buffer = Die::bufferLocation();
  Point here = coord_.gridPoint();
  Point there = input->owner()->constCoord()->gridPoint();
  // Worked on as a copy, since destination may already hold other results and takes part only in
  // the final merge.
  ElemDelay r(source);
  int segment = buffer.isWithin(here, there) ? 1 : 0;
  if (segment == 1) {
    // Up to the buffer, then the buffer driving the loads beyond it.
    float f = static_cast<float>(buffer.index()) * 0.25f;
    // The distance enters twice, squared and negated for the quadratic name and plain for the
    // linear one. A buffer index of 8 gives f = 2, so the loads are -4 and 2.
    r.addLoadDelay(named(quad, "CLSkQuad", 0), -f * f);
    r.addLoadDelay(named(lin, "CLSkLin", 0), f);
    DelayAccumulator beyond;
    addSegmentLoads(beyond, 1);
    // The buffer stage reads the delay up to the buffer while writing r, so that delay is set
    // aside before r is cleared.
    ElemDelay before(r);
    r.clear();
    r.addNonInvertingLoadDelay(bufferName.at(axis, [&] { return axisText() + "CLBuffer1"; }),
                               beyond, before);
  }
  float g = static_cast<float>(buffer.distanceBeyond(here, there)) * 0.25f;
  // Without a buffer the names carry no digit; with one, 0 or 1 tells which side of it the input
  // lies on.
  int digit = buffer.isSet() ? segment : 2;
  r.addLoadDelay(named(quad, "CLSkQuad", digit), -g * g);
  r.addLoadDelay(named(lin, "CLSkLin", digit), g);
  destination.merge(r);
}

}  // namespace tw
