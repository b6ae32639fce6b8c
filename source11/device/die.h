#pragma once
// The die of the chosen part: its size, the wire length of each routing level and the
// records of its perimeter I/O sites. Program-wide state; a die file replaces it whole.

#include <array>
#include <cstdint>

#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Part;

// The record of one perimeter site. A byte of 255 means none.
struct DieIobRecord {
  enum Byte : int {
    IOB_SIDE = 0, IOB_POSITION = 1,     // the IOB that serves this site
    PAD_SIDE = 2, PAD_POSITION = 3,     // the pad of this site
    PIN = 4,                            // the special pin here (not an enable pin)
    ENABLE_PIN = 5,                     // the enable pin here
    OUTPUT_CLASS = 6,
    INPUT_CLASS = 7,
    PAIR_SIDE = 8, PAIR_POSITION = 9,   // the site whose pad is this place (reverse link)
    SIZE = 10
  };
  static constexpr std::uint8_t kNone = 255;

  std::array<std::uint8_t, SIZE> bytes;

  DieIobRecord() { bytes.fill(kNone); }
  std::uint8_t operator[](int k) const { return bytes[k]; }

  bool hasIob() const { return bytes[IOB_SIDE] != kNone; }
  bool hasPad() const { return bytes[PAD_SIDE] != kNone; }
  bool hasPair() const { return bytes[PAIR_SIDE] != kNone; }
};

// The current die. The defaults before any die is read: size 8, 128 cells per side.
class Die {
public:
  static constexpr int kMinSize = 3;
  static constexpr int kMaxSize = 8;

  static int size();
  static int cellsPerSide();
  static int wireLength(Level level);
  static bool hasTables();
};

const DieIobRecord& dieIobRecord(Side side, int position);

bool readDieFile(const String& directory, const Part* part);

void resetDieState();

}  // namespace tw
