#pragma once
// Configurable: the interface through which every tile and every physical resource reaches
// the device's configuration memory. Two banks of bytes are addressed through it: the
// configuration bytes that program the device, and the used bytes that mark which of
// those bits some resource has claimed. A byte is named by a small index of the owning
// object (the tiles above the cells take a configuration address instead); bytes shared by
// the cells of a block are reached as child bytes by an index, a group and a position.
//
// The base has no data. Every operation an object does not support is a fatal report; an
// object answers only what it overrides.

#include <cstdint>

namespace tw {

class Configurable {
public:
  Configurable() = default;
  virtual ~Configurable();

  // Computes the object's bits from its state into the configuration bytes; false when it
  // has nothing valid to set (a driver its select table cannot select).
  virtual bool computeConfig() = 0;
  // Emits the object's configuration words through the top tile's writeConfigWord.
  virtual void writeConfig() = 0;
  // Sets the object's state and connections back from its configuration bytes.
  virtual void connectFromConfig();
  virtual uint32_t configWord(uint32_t address);
  virtual void setConfigWord(uint32_t address, uint32_t word);
  virtual uint32_t usedWord(uint32_t address);
  // The device address of one of the object's configuration bytes; false when the object
  // has no such byte.
  virtual bool configAddress(int byteIndex, uint32_t& address);
  virtual void setChildByte(int index, uint8_t value, int group, int position);
  virtual uint8_t childByte(int index, int group, int position);
  virtual void setConfigByte(int index, uint8_t value);
  virtual uint8_t configByte(int index);
  virtual void setChildUsedByte(int index, uint8_t value, int group, int position);
  virtual uint8_t childUsedByte(int index, int group, int position);
  virtual void setUsedByte(int index, uint8_t value);
  virtual uint8_t usedByte(int index);
  // Marks (or clears) the object's configuration bits in the used bank.
  virtual void markUsed(bool used);

  // Bit ranges lowBit..highBit of a byte, both included. Bits outside 0..7 fall away and a
  // range with lowBit above highBit is empty. The value is given unshifted, counted from
  // lowBit; its bits beyond the range are dropped.
  void setConfigBits(int index, uint8_t value, int lowBit, int highBit);
  void setConfigBit(int index, uint8_t value, int bit) { setConfigBits(index, value, bit, bit); }
  void setUsedBits(int index, bool used, int lowBit, int highBit);
  void setUsedBit(int index, bool used, int bit) { setUsedBits(index, used, bit, bit); }
};

// The mask of bits lowBit..highBit of a byte (see setConfigBits).
uint8_t bitRangeMask(int lowBit, int highBit);

}  // namespace tw
