#pragma once
// Configuration-output settings that the device model reads while it computes and writes
// configuration bytes: the device size with its address layout and control registers, and
// the width of the configuration bus.
//
// A configuration address is an unsigned 32-bit value packed from mode, column, column
// offset and row fields; the field positions depend on the device size (16 used bits on
// sizes 0 and 1, 18 on sizes 2 and 3). Every field setter replaces only its own bits and
// masks the value to the field's width.

#include <cstdint>
#include <iosfwd>

#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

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

// Back to the state of a fresh start: device size 3 (the default die of 128 cells), an
// 8-bit bus, a cleared control-register image, no output writer, no output name, no RAL
// list and inversion compensation on. For tests.
void resetConfigSettings();

// ---- control registers -------------------------------------------------------------------

// One byte of the device image of the control registers, by control address (the index is
// the address less the device configuration register's, 0-63; another address is a fatal
// report).
uint8_t controlRegisterByte(uint32_t address);
void setControlRegisterByte(uint32_t address, uint8_t value);

// ---- output ------------------------------------------------------------------------------

// The writer of one configuration output file.
class ConfigFileWriter {
public:
  virtual ~ConfigFileWriter();
  virtual void writeWord(uint32_t address, uint32_t data) = 0;
};

// The writer that emitConfigWord hands words to; null for none. Not owned.
void setCurrentConfigWriter(ConfigFileWriter* writer);
ConfigFileWriter* currentConfigWriter();
// The one exit of configuration words: hands the word to the current writer, if any.
void emitConfigWord(uint32_t address, uint32_t data);

// The explicit output file name: false when none is set; else it is copied out.
bool bitweaveOutputName(String& name);
// Takes the path as the explicit output file name; false when it is empty.
bool setBitweaveOutputName(const String& path);
void clearBitweaveOutputName();
bool ralEnabled();
void setRalEnabled(bool enabled);
// Inversion compensation stays off until the generator's next run sets it from the
// settings.
void disableInversionCompensation();
bool isInversionCompensationDisabled();
// The input level of the device's I/O blocks: TTL when set, else CMOS. Opening a design
// takes it from the block that names one.
void bitweaveSetUseTtl(bool useTtl);
bool bitweaveUseTtl();

// Opens the writers of one output for the stem in the current directory; false when the
// output writer cannot be opened. No output format has a file writer yet: false.
bool writeConfigFiles(const String& stem);
// Closes and deletes the writers that writeConfigFiles opened.
bool closeConfigFiles();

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
// Written even when its data is zero.
bool isAlwaysWrittenAddress(uint32_t address);

// Writes the comment line that describes an address ("# ..." and a line feed, numbers in
// lower-case hexadecimal; the stream is left in hexadecimal mode). An address of no known
// kind is a fatal report.
void describeConfigAddress(std::ostream& out, uint32_t address);

}  // namespace tw
