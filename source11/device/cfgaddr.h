#pragma once
// The device's configuration addresses: the device size with its address layout, the bus
// width, the device configuration register's settings with the image of the control
// registers, and the packing and kinds of addresses by which the tiles and sites read and
// write their configuration bytes.
//
// A configuration address is an unsigned 32-bit value packed from mode, column, column
// offset and row fields; the field positions depend on the device size (16 used bits on
// sizes 0 and 1, 18 on sizes 2 and 3). Every field setter replaces only its own bits and
// masks the value to the field's width.

#include <cstdint>

#include "foundation/directn.h"
#include "foundation/side.h"

namespace tw {

// ---- device size -------------------------------------------------------------------------

// Selects the address layout, the largest 4-cell block index (11, 15, 23, 31), the address
// width and the control-register addresses of a device size 0..3; another size is a fatal
// report. The die reader calls it when a part is chosen.
void setDeviceSize(int size);
int deviceSize();
int maxBlockIndex();
int addressWidth();

// The ten control-register entries of the current device size, in table order.
enum class ControlEntry : int {
  DeviceConfig = 0,   // device configuration register
  RowWildcard,        // row wildcard register
  ColumnWildcard,     // column wildcard register
  MaskFirst,          // first byte of the mask register
  MaskLength,         // its length in bytes
  MapFirst,           // first byte of the map register
  MapLength,          // its length in bytes (varies with the size)
  IdFirst,            // first byte of the identification area
  IdLength,           // its length in bytes
  Closing             // closing control register
};
uint32_t controlRegisterAddress(ControlEntry entry);

// ---- bus width ---------------------------------------------------------------------------

// Bus-width code: 0 for an 8-bit, 4 for a 16-bit, 8 for a 32-bit configuration bus; any
// other code is a fatal report.
int busWidthCode();
void setBusWidthCode(int code);
int busWidthBits();
int busWidthBytes();
// Bytes per bus word minus one (0, 1 or 3): the low address bits that pick a byte inside
// one word. A word's address has them clear.
uint32_t busWordMask();

// Device size 3 (the default die of 128 cells), the 8-bit bus, the register settings below
// at their defaults and a zero control-register image. The configuration output's reset
// (resetConfigSettings) calls it.
void resetConfigAddressing();

// ---- device configuration register -------------------------------------------------------
// Module-level values that live for the whole run and are never saved; the Bitweave
// dialogs, the session and the script set them, the control byte and the generator read
// them.

// Serial configuration clock 0-3: gclk/16, gclk/8, gclk/4, gclk/2. 4 and more is a fatal
// report.
int configSerialSpeed();
void setConfigSerialSpeed(int speed);
// The input level of the device's I/O blocks: TTL when set (the default), else CMOS.
// Opening a design takes it from the block that names one.
bool bitweaveUseTtl();
void bitweaveSetUseTtl(bool useTtl);
// The global clock runs (bit 6 of the device configuration byte).
bool gclkEnabled();
void setGclkEnabled(bool enabled);

// ---- control registers -------------------------------------------------------------------

// The device configuration byte of the current settings: serial speed in bits 0-1, the bus
// width code in bits 2-3, CMOS levels in bit 4, the global clock in bit 6. It is stored as
// byte 0 of the control-register image.
uint8_t buildControlByte();
// One byte of the image of the control registers, by control address (the index is the
// address less the device configuration register's, 0-63; another address is a fatal
// report). The device configuration register answers a freshly built control byte.
uint8_t controlRegisterByte(uint32_t address);
void setControlRegisterByte(uint32_t address, uint8_t value);
// The image word at a control address: the freshly built control byte alone at the device
// configuration register, else bus-width bytes from the address on, little-endian.
uint32_t controlRegisterWord(uint32_t address);

// ---- address fields ----------------------------------------------------------------------

void setAddressMode(uint32_t& address, uint32_t mode);
void setAddressColumn(uint32_t& address, uint32_t column);
void setAddressColumnLow(uint32_t& address, uint32_t columnLow);
void setAddressColumnHigh(uint32_t& address, uint32_t columnHigh);
void setAddressColumnOffset(uint32_t& address, uint32_t offset);
void setAddressRow(uint32_t& address, uint32_t row);
void setAddressRowLow(uint32_t& address, uint32_t rowLow);
void setAddressRowHigh(uint32_t& address, uint32_t rowHigh);

uint32_t addressMode(uint32_t address);
uint32_t addressColumn(uint32_t address);
uint32_t addressColumnLow(uint32_t address);
uint32_t addressColumnHigh(uint32_t address);
uint32_t addressColumnOffset(uint32_t address);
uint32_t addressRow(uint32_t address);
uint32_t addressRowLow(uint32_t address);
uint32_t addressRowHigh(uint32_t address);
// The column and the row under the names the constraint checks use.
inline uint32_t addressColumnOf(uint32_t address) { return addressColumn(address); }
inline uint32_t addressRowOf(uint32_t address) { return addressRow(address); }

// ---- address kinds -----------------------------------------------------------------------

bool isCellAddress(uint32_t address);           // mode 0
bool isCellRegisterAddress(uint32_t address);   // mode 0, column offset 3
bool isControlAddress(uint32_t address);        // mode 3
// A byte on the edge of a 4-cell block that routing multiplexers use.
bool isMuxConfigAddress(uint32_t address);
// The direction of a multiplexer address (WEST, EAST, SOUTH, NORTH, N_CLOCK); MAGIC for an
// address that is none.
Direction muxAddressDirection(uint32_t address);
// A byte of an I/O block on the first or last block of a side.
bool isIobEdgeAddress(uint32_t address);
// The side of an I/O-block address; Side::NONE for none. Does not look at the column offset.
Side iobAddressSide(uint32_t address);
// The position along the side: the row in mode 1, the column in mode 2, else 0.
int iobAddressIndex(uint32_t address);
// An address between real configuration bytes, reached only by wildcarded writes.
bool isInBetweenAddress(uint32_t address);

}  // namespace tw
