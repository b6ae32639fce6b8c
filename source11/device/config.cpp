/*
 * Gives the base class its fallback bodies, which end in a fatal report, and builds the bit-range
 * writers on the virtual byte accessors: read the byte, replace the range, write it back. An
 * object must therefore override both getter and setter of a bank before its bits can be set by
 * range.
 */
#include "device/config.h"

#include "foundation/util.h"

namespace tw {

Configurable::~Configurable() = default;

void Configurable::connectFromConfig() { TW_FATAL(); }
uint32_t Configurable::configWord(uint32_t) { TW_FATAL(); }
void Configurable::setConfigWord(uint32_t, uint32_t) { TW_FATAL(); }
uint32_t Configurable::usedWord(uint32_t) { TW_FATAL(); }
bool Configurable::configAddress(int, uint32_t&) { TW_FATAL(); }
void Configurable::setChildByte(int, uint8_t, int, int) { TW_FATAL(); }
uint8_t Configurable::childByte(int, int, int) { TW_FATAL(); }
void Configurable::setConfigByte(int, uint8_t) { TW_FATAL(); }
uint8_t Configurable::configByte(int) { TW_FATAL(); }
void Configurable::setChildUsedByte(int, uint8_t, int, int) { TW_FATAL(); }
uint8_t Configurable::childUsedByte(int, int, int) { TW_FATAL(); }
void Configurable::setUsedByte(int, uint8_t) { TW_FATAL(); }
uint8_t Configurable::usedByte(int) { TW_FATAL(); }
void Configurable::markUsed(bool) { TW_FATAL(); }

uint8_t bitRangeMask(int lowBit, int highBit) {
  unsigned mask = 0;
  // Clamping both ends keeps the shift within the byte: bits 2 to 4 give 0x1C, bits -1 to 1 give
  // 0x03.
  for (int b = lowBit < 0 ? 0 : lowBit; b <= highBit && b <= 7; ++b) mask |= 1u << b;
  return static_cast<uint8_t>(mask);
}

void Configurable::setConfigBits(int index, uint8_t value, int lowBit, int highBit) {
  uint8_t mask = bitRangeMask(lowBit, highBit);
  unsigned shifted = (lowBit >= 0 && lowBit <= 7) ? unsigned(value) << lowBit : 0u;
  uint8_t byte = configByte(index);
  // With value 5 in bits 2 to 3 the mask is 0x0C and the shifted value 0x14, so 0xFF becomes 0xF7.
  byte = static_cast<uint8_t>((byte & ~mask) | (shifted & mask));
  setConfigByte(index, byte);
}

void Configurable::setUsedBits(int index, bool used, int lowBit, int highBit) {
  uint8_t mask = bitRangeMask(lowBit, highBit);
  uint8_t byte = usedByte(index);
  byte = static_cast<uint8_t>(used ? (byte | mask) : (byte & ~mask));
  setUsedByte(index, byte);
}

}  // namespace tw
