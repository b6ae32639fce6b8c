/*
 * Packs and unpacks configuration addresses as bit fields, classifies them, and keeps an image of
 * 64 control register bytes. The device size chooses the field layout, the largest block index and
 * the control table, so an address has to be read under a size with the same layout it was built
 * with. Size, bus width, register settings and image are shared by all callers until
 * resetConfigAddressing restores the defaults.
 */
#include "device/cfgaddr.h"

#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/util.h"

namespace tw {

namespace {

struct Field {
  int shift;
  int width;
};

// Field positions of the two address layouts: sizes 0 and 1 use 16 bits, sizes 2 and 3
// widen the row and the column by one bit each and so push mode to bits 16-17.
struct AddressLayout {
  // A low and a high part share the bits of the full field: row 13 is rowHigh 3 and rowLow 1,
  // since the low part is two bits wide.
  Field row, rowLow, rowHigh, columnOffset, column, columnLow, columnHigh, mode;
};

constexpr AddressLayout kNarrowLayout = {{0, 6}, {0, 2}, {2, 4}, {6, 2},
                                         {8, 6}, {8, 2}, {10, 4}, {14, 2}};
constexpr AddressLayout kWideLayout = {{0, 7}, {0, 2}, {2, 5}, {7, 2},
                                       {9, 7}, {9, 2}, {11, 5}, {16, 2}};

struct DeviceSizeEntry {
  int maxBlockIndex;
  int addressWidth;
  const AddressLayout* layout;
  uint32_t control[10];
};

constexpr DeviceSizeEntry kDeviceSizes[4] = {
    {11, 16, &kNarrowLayout, {0xc000, 0xc004, 0xc005, 0xc008, 4, 0xc010, 6, 0xc030, 16, 0xc02c}},
    {15, 16, &kNarrowLayout, {0xc000, 0xc004, 0xc005, 0xc008, 4, 0xc010, 8, 0xc030, 16, 0xc02c}},
    {23, 18, &kWideLayout,
     {0x30000, 0x30004, 0x30005, 0x30008, 4, 0x30010, 12, 0x30030, 16, 0x3002c}},
    {31, 18, &kWideLayout,
     {0x30000, 0x30004, 0x30005, 0x30008, 4, 0x30010, 16, 0x30030, 16, 0x3002c}},
};

constexpr int kDefaultDeviceSize = 3;

int gDeviceSize = kDefaultDeviceSize;
int gBusWidthCode = 0;

// The device configuration register's settings with their defaults; a fresh value is the
// state of a fresh start.
struct RegisterSettings {
  int serialSpeed = 0;
  bool useTtl = true;
  bool gclk = false;
};

RegisterSettings gRegister;

uint8_t gControlImage[64] = {};

const AddressLayout& layout() { return *kDeviceSizes[gDeviceSize].layout; }

uint32_t fieldMask(const Field& f) { return ((1u << f.width) - 1u) << f.shift; }

// Replaces one field and keeps the other bits. A value too wide loses its upper bits without a
// report: 5 put into a two-bit field is stored as 1.
void setField(uint32_t& address, const Field& f, uint32_t value) {
  uint32_t mask = fieldMask(f);
  address = (address & ~mask) | ((value << f.shift) & mask);
}

uint32_t getField(uint32_t address, const Field& f) {
  return (address & fieldMask(f)) >> f.shift;
}

}  // namespace

// ---- device size -------------------------------------------------------------------------

void setDeviceSize(int size) {
  // The size later indexes the table without a check. Addresses built earlier are not converted:
  // 0xc000 has mode 3 under sizes 0 and 1, but mode 0 and column 96 under sizes 2 and 3.
  if (size < 0 || size > 3) TW_FATAL();
  gDeviceSize = size;
}

int deviceSize() { return gDeviceSize; }
int maxBlockIndex() { return kDeviceSizes[gDeviceSize].maxBlockIndex; }
int addressWidth() { return kDeviceSizes[gDeviceSize].addressWidth; }

uint32_t controlRegisterAddress(ControlEntry entry) {
  int i = static_cast<int>(entry);
  if (i < 0 || i > 9) TW_FATAL();
  return kDeviceSizes[gDeviceSize].control[i];
}

// ---- bus width ---------------------------------------------------------------------------

int busWidthCode() { return gBusWidthCode; }

void setBusWidthCode(int code) {
  // The code is the bit pattern that goes unshifted into the control byte, hence 4 and 8 rather
  // than a width.
  if (code != 0 && code != 4 && code != 8) TW_FATAL();
  gBusWidthCode = code;
}

int busWidthBits() {
  switch (gBusWidthCode) {
    case 0: return 8;
    case 4: return 16;
    case 8: return 32;
  }
  TW_FATAL();
}

int busWidthBytes() { return busWidthBits() / 8; }

// Widths of 1, 2 and 4 bytes give masks 0, 1 and 3, the address bits that select a byte inside a
// bus word.
uint32_t busWordMask() { return static_cast<uint32_t>(busWidthBytes() - 1); }

void resetConfigAddressing() {
  gDeviceSize = kDefaultDeviceSize;
  gBusWidthCode = 0;
  for (uint8_t& b : gControlImage) b = 0;
  gRegister = RegisterSettings();
}

// ---- device configuration register -------------------------------------------------------

int configSerialSpeed() { return gRegister.serialSpeed; }

void setConfigSerialSpeed(int speed) {
  // The speed fills the low two bits of the control byte; a larger value would run into the bus
  // width bits.
  if (speed < 0 || speed > 3) TW_FATAL();
  gRegister.serialSpeed = speed;
}

bool bitweaveUseTtl() { return gRegister.useTtl; }
void bitweaveSetUseTtl(bool useTtl) { gRegister.useTtl = useTtl; }
bool gclkEnabled() { return gRegister.gclk; }
void setGclkEnabled(bool enabled) { gRegister.gclk = enabled; }

// ---- control registers -------------------------------------------------------------------

namespace {

int controlImageIndex(uint32_t address) {
  uint32_t first = controlRegisterAddress(ControlEntry::DeviceConfig);
  if (address < first || address - first > 63) TW_FATAL();
  return static_cast<int>(address - first);
}

}  // namespace

uint8_t buildControlByte() {
  // Bit 6 is gclk, bit 4 is set when TTL is off, bits 2-3 take the bus width code and bits 0-1 the
  // speed. The defaults give 0; gclk on, TTL off, a 16-bit bus and speed 2 give 64 + 16 + 4 + 2 =
  // 0x56.
  int byte = (gRegister.gclk ? 64 : 0) | (gRegister.useTtl ? 0 : 16) | gRegister.serialSpeed |
             gBusWidthCode;
  gControlImage[0] = static_cast<uint8_t>(byte);
  return gControlImage[0];
}

uint8_t controlRegisterByte(uint32_t address) {
  int index = controlImageIndex(address);
  // Byte 0 is rebuilt at each read, so it follows the settings without their setters having to
  // touch the image.
  return index == 0 ? buildControlByte() : gControlImage[index];
}

void setControlRegisterByte(uint32_t address, uint8_t value) {
  gControlImage[controlImageIndex(address)] = value;
}

uint32_t controlRegisterWord(uint32_t address) {
  int index = controlImageIndex(address);
  if (index == 0) return buildControlByte();
  int bytes = busWidthBytes();
  if (index + bytes > 64) TW_FATAL();
  uint32_t word = 0;
  // Runs from the highest byte down so that the lowest address lands in the low bits: on a 16-bit
  // bus 0x34 followed by 0x12 gives 0x1234.
  for (int i = bytes - 1; i >= 0; --i) word = (word << 8) | gControlImage[index + i];
  return word;
}

// ---- address fields ----------------------------------------------------------------------

void setAddressMode(uint32_t& a, uint32_t v) { setField(a, layout().mode, v); }
void setAddressColumn(uint32_t& a, uint32_t v) { setField(a, layout().column, v); }
void setAddressColumnLow(uint32_t& a, uint32_t v) { setField(a, layout().columnLow, v); }
void setAddressColumnHigh(uint32_t& a, uint32_t v) { setField(a, layout().columnHigh, v); }
void setAddressColumnOffset(uint32_t& a, uint32_t v) { setField(a, layout().columnOffset, v); }
void setAddressRow(uint32_t& a, uint32_t v) { setField(a, layout().row, v); }
void setAddressRowLow(uint32_t& a, uint32_t v) { setField(a, layout().rowLow, v); }
void setAddressRowHigh(uint32_t& a, uint32_t v) { setField(a, layout().rowHigh, v); }

uint32_t addressMode(uint32_t a) { return getField(a, layout().mode); }
uint32_t addressColumn(uint32_t a) { return getField(a, layout().column); }
uint32_t addressColumnLow(uint32_t a) { return getField(a, layout().columnLow); }
uint32_t addressColumnHigh(uint32_t a) { return getField(a, layout().columnHigh); }
uint32_t addressColumnOffset(uint32_t a) { return getField(a, layout().columnOffset); }
uint32_t addressRow(uint32_t a) { return getField(a, layout().row); }
uint32_t addressRowLow(uint32_t a) { return getField(a, layout().rowLow); }
uint32_t addressRowHigh(uint32_t a) { return getField(a, layout().rowHigh); }

// ---- address kinds -----------------------------------------------------------------------

bool isCellAddress(uint32_t a) { return addressMode(a) == 0; }

bool isCellRegisterAddress(uint32_t a) {
  return addressMode(a) == 0 && addressColumnOffset(a) == 3;
}

bool isControlAddress(uint32_t a) { return addressMode(a) == 3; }

bool isMuxConfigAddress(uint32_t a) {
  uint32_t mode = addressMode(a);
  uint32_t colLow = addressColumnLow(a);
  uint32_t rowLow = addressRowLow(a);
  uint32_t offset = addressColumnOffset(a);
  // In mode 1 the outer two of each four columns count, whatever the row; in mode 2 the same test
  // applies to the rows.
  if (mode == 1) return colLow == 0 || colLow == 3;
  if (mode != 2) return false;
  if (offset < 3) return rowLow == 0 || rowLow == 3;
  // Column offset 3 holds the second stages of the N_CLOCK columns.
  return rowLow == 3 && (colLow == 0 || colLow == 3);
}

Direction muxAddressDirection(uint32_t a) {
  uint32_t mode = addressMode(a);
  if (mode == 1) {
    if (addressColumnLow(a) == 0) return Direction::WEST;
    if (addressColumnLow(a) == 3) return Direction::EAST;
  } else if (mode == 2) {
    // Tested before the rows, since a second stage at offset 3 also has row low 3 and would pass
    // for NORTH.
    if (addressColumnOffset(a) == 3) return Direction::N_CLOCK;
    if (addressRowLow(a) == 0) return Direction::SOUTH;
    if (addressRowLow(a) == 3) return Direction::NORTH;
  }
  return Direction::MAGIC;
}

bool isIobEdgeAddress(uint32_t a) {
  uint32_t mode = addressMode(a);
  uint32_t max = static_cast<uint32_t>(maxBlockIndex());
  uint32_t offset = addressColumnOffset(a);
  if (mode == 1) {
    uint32_t low = addressColumnLow(a);
    uint32_t high = addressColumnHigh(a);
    // The edges are the second column of the first block and the third of the last: with max 11,
    // columns 1 and 4 * 11 + 2 = 46.
    return offset < 2 && ((low == 1 && high == 0) || (low == 2 && high == max));
  }
  if (mode == 2) {
    uint32_t low = addressRowLow(a);
    uint32_t high = addressRowHigh(a);
    return offset < 3 && ((low == 1 && high == 0) || (low == 2 && high == max));
  }
  return false;
}

Side iobAddressSide(uint32_t a) {
  uint32_t mode = addressMode(a);
  uint32_t max = static_cast<uint32_t>(maxBlockIndex());
  if (mode == 1) {
    // Unlike the edge test this ignores the column offset, so a side alone does not prove an IOB
    // address.
    if (addressColumnLow(a) == 1 && addressColumnHigh(a) == 0) return Side::LEFT;
    if (addressColumnLow(a) == 2 && addressColumnHigh(a) == max) return Side::RIGHT;
  } else if (mode == 2) {
    if (addressRowLow(a) == 1 && addressRowHigh(a) == 0) return Side::BOTTOM;
    if (addressRowLow(a) == 2 && addressRowHigh(a) == max) return Side::TOP;
  }
  return Side::NONE;
}

int iobAddressIndex(uint32_t a) {
  switch (addressMode(a)) {
    case 1: return static_cast<int>(addressRow(a));
    case 2: return static_cast<int>(addressColumn(a));
  }
  // Also a real index in modes 1 and 2, so 0 tells nothing unless the mode is known.
  return 0;
}

bool isInBetweenAddress(uint32_t a) {
  // Clearing the low two bits gives the start of a group of four rows in both layouts. The answer
  // is true when any address of the group is a multiplexer or IOB edge address: in mode 2 rows 0
  // and 3 can be the former, rows 1 and 2 the latter.
  uint32_t base = a & ~3u;
  return isMuxConfigAddress(base) || isMuxConfigAddress(base | 3u) ||
         isIobEdgeAddress(base + 1) || isIobEdgeAddress(base + 2);
}

}  // namespace tw
