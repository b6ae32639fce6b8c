#pragma once
// The die of the chosen part: its size, the wire length of each routing level, the records
// of its perimeter I/O sites, where its special pins lie and its clock-buffer location.
// This is program-wide state that the device model, the placer, the timing analysis and
// the configuration writer consult; a die file replaces it as a whole.

#include <array>
#include <cstdint>

#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Part;
struct DiePinRecord;

// The record of one perimeter site. A byte of 255 means none.
struct DieIobRecord {
  enum Byte : int {
    IOB_SIDE = 0, IOB_POSITION = 1,     // the IOB that serves this site
    PAD_SIDE = 2, PAD_POSITION = 3,     // the pad of this site
    PIN = 4,                            // the special pin here (not an enable pin)
    ENABLE_PIN = 5,                     // the enable pin here
    OUTPUT_CLASS = 6,                   // "PinOutDly%d"; 255: "PinOutDly" or "FPinOutDly"
    INPUT_CLASS = 7,                    // "InputDly%d"; 255: "InputDly"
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

// The die's clock-buffer location: the distance (in dx + dy) from which a clock load lies
// beyond the buffer; set when above 0, -1 when the die gives none.
class BufferLocation {
public:
  constexpr explicit BufferLocation(int location = -1) : location_(location) {}

  bool isSet() const { return location_ > 0; }
  int index() const { return location_; }
  // Whether the buffer is set and q lies at least the buffer distance from p.
  bool isWithin(const Point& p, const Point& q) const;
  // The same between the points of a driver's and a load's owners.
  bool isObjectWithin(const Point& a, const Point& b) const { return isWithin(a, b); }
  // |dx + dy| between a and b, less the buffer distance when it is set and reached.
  int distanceBeyond(const Point& a, const Point& b) const;

private:
  int location_;
};

// The current die. The defaults before any die is read: size 8, 128 cells per side.
class Die {
public:
  static constexpr int kMinSize = 3;
  static constexpr int kMaxSize = 8;

  static int size();           // 16x16-cell tiles along one side
  static int cellsPerSide();   // 16 x size
  // Cells spanned by a wire of the level: 1, 4, 16 and the chip's side for LEVEL3.
  static int wireLength(Level level);
  // The configuration geometry of the die: 0..3 for the sizes 3, 4, 6 and 8.
  static int deviceSizeCode();
  // The part whose die file was read last, null before that (or when read without one).
  static const Part* part();
  // Whether a die file has been read: until then there are no IOB records.
  static bool hasTables();
  static const BufferLocation& bufferLocation();
};

// The record of a perimeter site; all none until a die has been read. The side and the
// position must be valid.
const DieIobRecord& dieIobRecord(Side side, int position);
bool isValidDieSide(int side);
bool isValidDiePosition(int position);

// Reads directory/<the part's die file>, or directory/"8410.die" without a part. On
// success the die state is replaced whole; on failure (reported as ERROR, module Package
// File, with the file and line) the previous die stays as it was.
bool readDieFile(const String& directory, const Part* part);

// For tests: back to the state before any die was read.
void resetDieState();

}  // namespace tw
