#pragma once
// The register symbol table ("%s.sym"): where every primitive mapped into a cell lies, with
// its nets, and for every group of registers in a column the map-register bits that select
// them, for software that runs against the configured device.

#include <cstdint>

#include "foundation/tstring.h"

namespace tw {

class HighTile;
class PhInput;

// A bit set over the bytes of the map register; only the first byteCount bytes count.
class MapRegisterBits {
public:
  MapRegisterBits() { clear(); }
  void clear();
  void setAll();
  // The map register's length of the current device size: 6, 8, 12 or 16.
  static int byteCount();
  // byteCount / 4, rounded down.
  static int wordCount() { return byteCount() / 4; }
  // The i-th 32-bit word, bytes little-endian; false when i is not below wordCount.
  bool wordAt(int i, uint32_t& word) const;
  // Clears bit n (bit n mod 8 of byte n / 8) when that byte counts; whether it did.
  bool clearBit(int n);

private:
  uint8_t bytes_[16];
};

// The lines of the table, each written only while the symbol-table stream is open.
void writeSymbolHeader(const String& text);
void writeSymbolEntry(const String& name, const String& input0, const String& input1,
                      const String& input2, const String& output, int column, int row,
                      char access, char kind, bool inverted);
void writeSymbolGroup(const String& name, int column, const MapRegisterBits& bits, char access);

// Whether the clock input's real driver is the global clock, directly or through global
// lines, or the I/O block at the special pin "GCLK".
bool isGlobalClockDriven(HighTile& image, PhInput* clock);

}  // namespace tw
