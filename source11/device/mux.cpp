/*
 * Translates between drivers and select codes for the chip's multiplexers and supplies the
 * behaviour that PhMux subclasses share. The tables are packed into rows indexed by driver class
 * and driver code; the select-code functions read them forwards, and the find functions search
 * them backwards. In PhMux, computeConfig takes the input's driver, gets its code through
 * selectCodeFor and stores it with setSelect, after which writeConfig sends the stored words to
 * the chip. connectSelectedDriver goes the other way, from a stored code to a driver coordinate
 * and a connection.
 */
#include "device/mux.h"

#include <array>
#include <ostream>

#include "device/cfgaddr.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/phcoord.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- the select tables -------------------------------------------------------------------

namespace {

constexpr int kClasses = 4;
// This is also the stride of a row: driver (class, code) sits at class * 15 + code, so class 1,
// code 7 is element 22 of 60.
constexpr int kCodes = 15;

// One row of a select table: the code of every driver (class 0-3, code 0-14).
using SelectRow = std::array<uint8_t, kClasses * kCodes>;

struct SelectEntry {
  int driverClass;
  int driverCode;
  uint8_t select;
};

// Drivers without an entry keep the fill value, which is how a lookup learns that a driver cannot
// be selected. If two entries name the same driver, the later one wins. A driver code of 15 would
// land on code 0 of the next class, so entries must stay within 0-14.
template <std::size_t N>
constexpr SelectRow makeRow(const SelectEntry (&entries)[N], uint8_t fill = kNoSelect) {
  SelectRow row{};
  for (auto& b : row) b = fill;
  for (const SelectEntry& e : entries) row[e.driverClass * kCodes + e.driverCode] = e.select;
  return row;
}

// Filled with 0 and not with kNoSelect, so a lookup in such a row answers 0 for every driver in
// range.
constexpr SelectRow kAllZero = [] {
  SelectRow row{};
  for (auto& b : row) b = 0;
  return row;
}();

// The routing select table by level (0-3) and direction (NORTH, SOUTH, EAST, WEST). Within
// a row every select code occurs once. No routing multiplexer of the chip-length level
// lies in a cell: those rows are all 0.
constexpr SelectEntry kL0N[] = {{0, 0, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 0}, {0, 7, 7}, {1, 0, 4}, {1, 1, 6}, {2, 0, 5}};
constexpr SelectEntry kL0S[] = {{0, 1, 3}, {0, 2, 1}, {0, 3, 2}, {0, 4, 0}, {0, 7, 7}, {1, 0, 5}, {1, 1, 6}, {2, 1, 4}};
constexpr SelectEntry kL0E[] = {{0, 0, 1}, {0, 1, 3}, {0, 2, 2}, {0, 4, 0}, {0, 7, 5}, {1, 2, 7}, {1, 3, 4}, {2, 2, 6}};
constexpr SelectEntry kL0W[] = {{0, 0, 2}, {0, 1, 3}, {0, 3, 1}, {0, 4, 0}, {0, 7, 6}, {1, 2, 4}, {1, 3, 7}, {2, 3, 5}};
constexpr SelectEntry kL1N[] = {{0, 0, 3}, {0, 1, 0}, {0, 7, 14}, {0, 8, 11}, {1, 0, 9}, {1, 5, 8}, {1, 7, 15}, {2, 0, 2}, {2, 1, 12}, {3, 0, 1}, {3, 1, 13}};
constexpr SelectEntry kL1S[] = {{0, 0, 12}, {0, 1, 8}, {0, 7, 5}, {0, 8, 6}, {1, 1, 3}, {1, 7, 0}, {2, 0, 2}, {2, 1, 4}, {3, 0, 1}, {3, 1, 7}};
constexpr SelectEntry kL1E[] = {{0, 2, 8}, {0, 3, 4}, {0, 7, 10}, {0, 8, 1}, {1, 2, 9}, {1, 7, 0}, {2, 2, 11}, {2, 3, 2}, {3, 2, 12}, {3, 3, 3}};
constexpr SelectEntry kL1W[] = {{0, 2, 15}, {0, 3, 9}, {0, 7, 5}, {0, 8, 3}, {1, 3, 1}, {1, 7, 11}, {2, 2, 7}, {2, 3, 13}, {3, 2, 0}, {3, 3, 2}};
constexpr SelectEntry kL2N[] = {{0, 0, 5}, {0, 1, 6}, {0, 7, 7}, {1, 0, 3}, {1, 1, 4}, {2, 0, 2}, {3, 0, 0}, {3, 1, 1}};
constexpr SelectEntry kL2S[] = {{0, 0, 6}, {0, 1, 5}, {0, 7, 7}, {1, 0, 4}, {1, 1, 3}, {2, 1, 2}, {3, 0, 1}, {3, 1, 0}};
constexpr SelectEntry kL2E[] = {{0, 2, 4}, {0, 3, 1}, {0, 7, 7}, {1, 2, 2}, {1, 3, 3}, {2, 2, 6}, {3, 2, 0}, {3, 3, 5}};
constexpr SelectEntry kL2W[] = {{0, 2, 4}, {0, 3, 3}, {0, 7, 7}, {1, 2, 1}, {1, 3, 2}, {2, 3, 6}, {3, 2, 5}, {3, 3, 0}};

// The first index is the level, the second the direction. A level-1 NORTH multiplexer finds driver
// (0, 8) in kL1N and gets 11; the same driver has no entry at level 0 or 2 and gives kNoSelect
// there.
constexpr SelectRow kRouteTable[4][4] = {
    {makeRow(kL0N), makeRow(kL0S), makeRow(kL0E), makeRow(kL0W)},
    {makeRow(kL1N), makeRow(kL1S), makeRow(kL1E), makeRow(kL1W)},
    {makeRow(kL2N), makeRow(kL2S), makeRow(kL2E), makeRow(kL2W)},
    {kAllZero, kAllZero, kAllZero, kAllZero},
};

// The clock and clear chains of the cells. N_CLOCK: the low nibble is the first stage; a
// code whose low nibble is 0 takes the second stage from its high nibble.
constexpr SelectEntry kCellClock[] = {{0, 0, 0xF2}, {0, 10, 0x20}, {0, 11, 0x30}, {0, 12, 0xF3},
                                      {0, 13, 0x00}, {1, 5, 0xF1}, {3, 0, 0x10}};
// Select code 5 stands here twice, for driver codes 9 and 14, so a backward search for 5 yields
// code 9, the lower one.
constexpr SelectEntry kCellClear[] = {{0, 1, 6}, {0, 9, 5},  {0, 10, 7}, {0, 11, 3}, {0, 12, 4},
                                      {0, 13, 0}, {0, 14, 5}, {2, 6, 1},  {3, 1, 2}};
constexpr SelectRow kCellClockRow = makeRow(kCellClock);
constexpr SelectRow kCellClearRow = makeRow(kCellClear);

// A constant line into a multiplexer on the chip edge, by level and direction.
constexpr uint8_t kEdgeConstant[4][4] = {{6, 5, 4, 4}, {0, 0, 0, 11}, {4, 4, 3, 1}, {0, 0, 0, 0}};

// The code of an undriven level-1 multiplexer.
constexpr uint8_t kDefaultLevel1[4] = {0x0C, 0x02, 0x02, 0x07};

// The chip-edge multiplexers by level and direction into the chip.
constexpr SelectEntry kE0N[] = {{1, 1, 0}, {1, 12, 1}};
constexpr SelectEntry kE0S[] = {{1, 0, 0}, {1, 12, 1}};
constexpr SelectEntry kE0E[] = {{1, 3, 0}, {1, 12, 1}};
constexpr SelectEntry kE0W[] = {{1, 2, 0}, {1, 12, 1}};
constexpr SelectEntry kE1N[] = {{0, 1, 3}, {1, 7, 4}, {1, 9, 7}, {1, 10, 5}, {1, 11, 6}, {1, 14, 7}, {2, 1, 2}, {3, 0, 0}, {3, 1, 1}};
constexpr SelectEntry kE1S[] = {{0, 0, 3}, {1, 7, 4}, {1, 9, 7}, {1, 10, 5}, {1, 11, 6}, {1, 14, 7}, {2, 0, 2}, {3, 0, 1}, {3, 1, 0}};
constexpr SelectEntry kE1E[] = {{0, 3, 3}, {1, 7, 4}, {1, 9, 7}, {1, 10, 5}, {1, 11, 6}, {1, 14, 7}, {2, 3, 2}, {3, 2, 0}, {3, 3, 1}};
constexpr SelectEntry kE1W[] = {{0, 2, 3}, {1, 7, 4}, {1, 9, 7}, {1, 10, 5}, {1, 11, 6}, {1, 14, 7}, {2, 2, 2}, {3, 2, 1}, {3, 3, 0}};
constexpr SelectEntry kE2N[] = {{0, 1, 3}, {0, 4, 4}, {1, 1, 2}, {1, 7, 4}, {1, 9, 7}, {1, 10, 6}, {1, 14, 7}, {2, 9, 5}, {2, 14, 5}, {3, 0, 0}, {3, 1, 1}};
constexpr SelectEntry kE2S[] = {{0, 0, 3}, {0, 4, 4}, {1, 0, 2}, {1, 7, 4}, {1, 9, 7}, {1, 10, 6}, {1, 14, 7}, {2, 9, 5}, {2, 14, 5}, {3, 0, 1}, {3, 1, 0}};
constexpr SelectEntry kE2E[] = {{0, 3, 3}, {1, 3, 2}, {1, 7, 4}, {1, 9, 7}, {1, 10, 6}, {1, 14, 7}, {2, 10, 5}, {3, 2, 0}, {3, 3, 1}};
constexpr SelectEntry kE2W[] = {{0, 2, 3}, {1, 2, 2}, {1, 7, 4}, {1, 9, 7}, {1, 10, 6}, {1, 14, 7}, {2, 10, 5}, {3, 2, 1}, {3, 3, 0}};
constexpr SelectEntry kE3N[] = {{0, 1, 2}, {0, 4, 3}, {0, 9, 0}, {0, 14, 0}, {1, 1, 1}, {1, 7, 3}, {1, 9, 7}, {1, 11, 6}, {1, 14, 7}, {2, 1, 4}, {2, 9, 5}, {2, 14, 5}};
constexpr SelectEntry kE3S[] = {{0, 0, 2}, {0, 9, 0}, {0, 14, 0}, {1, 0, 1}, {1, 7, 3}, {1, 9, 7}, {1, 11, 6}, {1, 14, 7}, {2, 0, 4}, {2, 9, 5}, {2, 14, 5}};
constexpr SelectEntry kE3E[] = {{0, 3, 2}, {0, 9, 0}, {0, 14, 0}, {1, 3, 1}, {1, 7, 3}, {1, 9, 7}, {1, 14, 7}, {2, 3, 4}, {2, 11, 5}, {2, 12, 6}, {3, 9, 6}, {3, 14, 6}};
constexpr SelectEntry kE3W[] = {{0, 2, 2}, {0, 9, 0}, {0, 14, 0}, {1, 2, 1}, {1, 7, 3}, {1, 9, 7}, {1, 14, 7}, {2, 2, 4}, {2, 11, 5}, {2, 12, 6}, {3, 9, 6}, {3, 14, 6}};

// Codes may repeat within these rows: wherever driver code 9 has an entry, code 14 of the same
// class has the same select. A select code therefore does not always name one driver, and the
// chip-edge tables are only read forwards.
constexpr SelectRow kEdgeTable[4][4] = {
    {makeRow(kE0N), makeRow(kE0S), makeRow(kE0E), makeRow(kE0W)},
    {makeRow(kE1N), makeRow(kE1S), makeRow(kE1E), makeRow(kE1W)},
    {makeRow(kE2N), makeRow(kE2S), makeRow(kE2E), makeRow(kE2W)},
    {makeRow(kE3N), makeRow(kE3S), makeRow(kE3E), makeRow(kE3W)},
};

// The clock and clear chain entries at the chip edge.
constexpr SelectEntry kEdgeClock[] = {{0, 0, 1}, {0, 9, 2}, {0, 10, 3}, {0, 11, 4}, {0, 12, 6},
                                      {0, 13, 5}, {0, 14, 2}, {1, 9, 7}, {1, 14, 7}, {3, 0, 0}};
constexpr SelectEntry kEdgeClear[] = {{0, 1, 4}, {0, 9, 5}, {0, 10, 2}, {0, 11, 3}, {0, 12, 1},
                                      {0, 13, 0}, {0, 14, 5}, {1, 9, 6}, {1, 14, 6}, {3, 1, 7}};
constexpr SelectRow kEdgeClockRow = makeRow(kEdgeClock);
constexpr SelectRow kEdgeClearRow = makeRow(kEdgeClear);

// The function unit's input multiplexers, by input and the driver's class (0, 1), over
// the driver's direction.
constexpr uint8_t kFuTable[3][2][4] = {
    {{3, 0, 1, 2}, {7, 5, 6, 4}},
    {{3, 0, 2, 1}, {7, 6, 5, 4}},
    {{3, 0, 1, 2}, {7, 5, 6, 4}},
};

bool isDriver(int driverClass, int driverCode) {
  return driverClass >= 0 && driverClass < kClasses && driverCode >= 0 && driverCode < kCodes;
}

// An out-of-range driver and a driver without an entry give the same answer, kNoSelect, so callers
// need not check the range first.
uint8_t lookUp(const SelectRow& row, int driverClass, int driverCode) {
  return isDriver(driverClass, driverCode) ? row[driverClass * kCodes + driverCode] : kNoSelect;
}

// Returns the first match in order of class, then code. The outputs are left alone when nothing
// matches.
bool findIn(const SelectRow& row, uint8_t select, int& driverClass, int& driverCode) {
  // Unused elements hold kNoSelect, so without this test a search for it would report the first
  // empty place as a driver.
  if (select == kNoSelect) return false;
  for (int i = 0; i < kClasses * kCodes; ++i) {
    if (row[i] == select) {
      driverClass = i / kCodes;
      driverCode = i % kCodes;
      return true;
    }
  }
  return false;
}

const SelectRow* cellChainRow(Direction d) {
  if (d == Direction::N_CLOCK) return &kCellClockRow;
  if (d == Direction::S_CLEAR) return &kCellClearRow;
  return nullptr;
}

// These range tests rely on NORTH to WEST being consecutive codes, and they guard the direct use
// of level and direction as table indexes.
bool isCompass(int direction) { return direction >= Direction::NORTH && direction <= Direction::WEST; }
bool isLevelCode(int level) { return level >= Level::LEVEL0 && level <= Level::LEVEL3; }

}  // namespace

uint8_t routeSelectCode(int level, int direction, int driverClass, int driverCode) {
  if (!isLevelCode(level) || !isCompass(direction)) return kNoSelect;
  return lookUp(kRouteTable[level][direction], driverClass, driverCode);
}

uint8_t clockClearSelectCode(Direction d, int driverClass, int driverCode) {
  const SelectRow* row = cellChainRow(d);
  return row != nullptr ? lookUp(*row, driverClass, driverCode) : kNoSelect;
}

// The constant needs no driver class or code: level 0 NORTH gives 6, level 1 WEST gives 11.
uint8_t edgeConstantSelectCode(int level, int direction) {
  if (!isLevelCode(level) || !isCompass(direction)) return kNoSelect;
  return kEdgeConstant[level][direction];
}

// Each of the four codes is also a regular entry of the level-1 table: NORTH's 0x0C is the 12 of
// driver (2, 1), and WEST's 0x07 is the 7 of driver (2, 2). The code alone does not tell an
// undriven multiplexer from one with that driver.
uint8_t defaultSelectCode(int level, int direction) {
  if (level != Level::LEVEL1 || !isCompass(direction)) return kNoSelect;
  return kDefaultLevel1[direction];
}

uint8_t edgeSelectCode(int level, int direction, int driverClass, int driverCode) {
  if (!isLevelCode(level) || !isCompass(direction)) return kNoSelect;
  return lookUp(kEdgeTable[level][direction], driverClass, driverCode);
}

// The chip edge has its own chain rows, so codes are not interchangeable with those of
// clockClearSelectCode: for N_CLOCK, driver (0, 10) is 3 here and 0x20 in a cell.
uint8_t edgeClockSelectCode(Direction d, int driverClass, int driverCode) {
  if (d == Direction::N_CLOCK) return lookUp(kEdgeClockRow, driverClass, driverCode);
  if (d == Direction::S_CLEAR) return lookUp(kEdgeClearRow, driverClass, driverCode);
  return kNoSelect;
}

// Class 0 gives codes 0-3 and class 1 gives 4-7, so bit 2 of the result is the driver's class.
// Input 1 with class 1 and SOUTH gives 6. Unlike in the other tables, the driver code must be a
// compass direction.
uint8_t fuSelectCode(int input, int driverClass, int driverCode) {
  if (input < 0 || input > 2 || driverClass < 0 || driverClass > 1 || !isCompass(driverCode))
    return kNoSelect;
  return kFuTable[input][driverClass][driverCode];
}

// Inverts routeSelectCode. At levels 0 to 2 the answer is unique, because no code repeats within a
// row; at the chip-length level a search for 0 finds driver (0, 0).
bool findRouteSelectEntry(int level, int direction, uint8_t select, int& driverClass,
                          int& driverCode) {
  if (!isLevelCode(level) || !isCompass(direction)) return false;
  return findIn(kRouteTable[level][direction], select, driverClass, driverCode);
}

bool findClockClearSelectEntry(Direction d, uint8_t select, int& driverClass, int& driverCode) {
  const SelectRow* row = cellChainRow(d);
  return row != nullptr && findIn(*row, select, driverClass, driverCode);
}

// The low nibble is returned and the high one goes to the reference. For the clock codes, 0xF2
// gives low 2 and high 15, while 0x20 gives low 0 and high 2, the case in which the second stage
// is meant.
uint8_t splitNibbles(uint8_t code, uint8_t& high) {
  high = static_cast<uint8_t>(code >> 4);
  return static_cast<uint8_t>(code & 0x0F);
}

int levelZeroSelectBit(Direction d) {
  switch (d) {
    case Direction::NORTH: return 6;
    case Direction::SOUTH: return 0;
    case Direction::EAST: return 4;
    case Direction::WEST: return 2;
  }
  // Directions other than the four sides, such as N_CLOCK or MAGIC, end here.
  TW_FATAL();
}

int blockEdgeSelectBit(Direction d) {
  switch (d) {
    case Direction::NORTH: return 0;
    case Direction::SOUTH: return 7;
    case Direction::EAST: return 4;
    case Direction::WEST: return 3;
  }
  TW_FATAL();
}

// The row comes from y and the column from x, and offset is the byte within the cell; PhMagicMux
// passes 2. The coordinates are cast to unsigned, so they must not be negative.
uint32_t cellConfigAddress(const Point& cell, int offset) {
  uint32_t address = 0;
  setAddressMode(address, 0);
  setAddressRow(address, static_cast<uint32_t>(cell.y));
  setAddressColumn(address, static_cast<uint32_t>(cell.x));
  setAddressColumnOffset(address, static_cast<uint32_t>(offset));
  return address;
}

// ---- PhMux -------------------------------------------------------------------------------

String PhMux::describe() const { TW_FATAL(); }

bool PhMux::inputDriver(PhOutput*& driver) {
  PhInput* input = peekInput0();
  driver = input != nullptr ? input->driver() : nullptr;
  return driver != nullptr;
}

// Either end is enough: a driven input, or output 0 with a use. The output pointer is read only
// after peekOutput has answered true.
bool PhMux::isUsed() {
  PhInput* input = peekInput0();
  if (input != nullptr && input->isDriven()) return true;
  PhOutput* output;
  return peekOutput(output, 0) && output->useCount() != 0;
}

bool PhMux::selectCode(uint8_t& code) {
  PhOutput* driver;
  if (!inputDriver(driver)) {
    // A false result with code 0 means undriven. computeConfig relies on this to tell it from a
    // driver that has no code, where the result is false with kNoSelect.
    code = 0;
    return false;
  }
  return selectCodeFor(code, driver);
}

// The index is set to 0 even for a name that does not match, so only the return value tells
// whether the name was right.
bool PhMux::inputIndexByName(const char* name, int& index) {
  index = 0;
  return String(name) == "IN";
}

bool PhMux::outputIndexByName(const char* name, int& index) {
  index = 0;
  return String(name) == "OUT";
}

bool PhMux::throughInputCreate(PhInput*& input, PhOutput*) {
  input = inputAt(0);
  return true;
}

// True says that the signal path goes through this multiplexer, not that the input exists: the
// pointer can be null. throughInputCreate uses inputAt instead.
bool PhMux::throughInput(PhInput*& input, PhOutput*) {
  input = peekInput0();
  return true;
}

bool PhMux::throughOutputCreate(PhInput*, PhOutput*& output) {
  output = outputAt(0);
  return true;
}

bool PhMux::throughOutput(PhInput*, PhOutput*& output) {
  peekOutput(output, 0);
  return true;
}

Direction PhMux::direction() const { TW_FATAL(); }
Level PhMux::level() const { TW_FATAL(); }
int PhMux::position() const { TW_FATAL(); }
Side PhMux::side() const { TW_FATAL(); }

// Looks at every output slot and ignores the input, whereas isUsed checks output 0 only and also
// counts a driven input.
bool PhMux::hasUsedOutput() const {
  for (int i = 0; i < outputSlots(); ++i) {
    PhOutput* output;
    if (peekOutput(output, i) && output->useCount() != 0) return true;
  }
  return false;
}

void PhMux::setSelect(uint8_t) { TW_FATAL(); }
uint8_t PhMux::select() { TW_FATAL(); }
bool PhMux::pairedWith(PhOutput*) { TW_FATAL(); }
bool PhMux::pairedWithReverse(PhOutput*) { TW_FATAL(); }

bool PhMux::computeConfig() {
  uint8_t code = 0;
  if (selectCode(code)) {
    setSelect(code);
    return true;
  }
  // An undriven multiplexer succeeds without a call to setSelect, so its stored bits stay as they
  // were. Only kNoSelect, a driver that cannot be selected, makes the computation fail.
  return code != kNoSelect;
}

void PhMux::writeConfig() {
  HighTile* chip = siteTile()->top();
  uint32_t address;
  // A subclass ends the loop by answering false for the first index past its last byte; one that
  // always answers true must override writeConfig, as PhMagicMux does.
  for (int i = 0; configAddress(i, address); ++i) {
    // Writes go by whole bus words, so the byte address is rounded down and the full stored word
    // is sent. Other bits in that word go out too, so their stored values should be computed
    // before this call.
    address &= ~busWordMask();
    chip->writeConfigWord(address, chip->configWord(address));
  }
}

LowTile* PhMux::cell() const { return siteTile()->asLowTile(); }

PhInput* PhMux::peekInput0() const {
  PhInput* input;
  peekInput(input, 0);
  return input;
}

// With this default, connectSelectedDriver reports an error for any code; subclasses that rebuild
// connections from configuration override it.
CoordPtr PhMux::driverCoordFor(uint8_t) const { return nullptr; }

void PhMux::connectSelectedDriver() {
  uint8_t code = select();
  CoordPtr driverCoord = driverCoordFor(code);
  // The error is reported and the input stays unconnected, so work on other multiplexers can go
  // on. The code is cast to int so that it is passed as a number and not as a character type.
  if (!driverCoord) {
    reportMessage(Severity::Error, MessageModule::Bitweave, describe(), kMsgSelectCodeNamesNoDriver,
                  int(code));
    return;
  }
  // The driver object is obtained through the site tile from its coordinate, and its output 0 is
  // then attached to this multiplexer's single input.
  PhConn* driver = siteTile()->objectCreate(*driverCoord);
  inputAt(0)->attach(0, driver->outputAt(0));
}

}  // namespace tw
