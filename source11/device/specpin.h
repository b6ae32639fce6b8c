#pragma once
// SpecialPin: the 99 dedicated pins of the device besides its user I/O (host interface and
// configuration pins, global clock and clear inputs, the 32-bit data bus with one enable
// pin per data line, the 18-bit address bus). The die file places each at a perimeter
// position of the chip, or nowhere, and gives it a kind; the die file calls them bit types.

#include <iosfwd>

#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class GlobalSignal;

// The kind of a special pin, as the die file gives it.
enum class PinKind : int { BI = 0, IN = 1, OUT = 2, INT = 3, INW = 4 };

// Where the die places a special pin; side NONE and position -1 when it is nowhere.
struct DiePinRecord {
  int side = Side::NONE;
  int position = -1;
  int kind = 0;

  bool isPlaced() const { return side != Side::NONE && position != -1; }
};

class SpecialPin {
public:
  enum Code : int {
    RDWR_ = 0, CS_, OE_, RESET_, SERIAL_, WAIT, GCLK, GCLR, G1, G2, SHIFTDOUT, SEDATA, SECE_,
    SERESET, SECLK, SECLKEN_, CONFIGOK,
    D0 = 17,        // D0..D31 are 17..48
    D31 = 48,
    D0EN_ = 49,     // D0EN_..D31EN_ are 49..80
    D31EN_ = 80,
    A0 = 81,        // A0..A17 are 81..98
    A17 = 98,
    NUM_BIT_TYPES = 99   // none
  };
  static constexpr int kCount = NUM_BIT_TYPES;

  constexpr SpecialPin(int code = NUM_BIT_TYPES) : code_(code) {}
  constexpr operator int() const { return code_; }
  constexpr int value() const { return code_; }
  int set(int code) { return code_ = code; }

  // The first of the 99 names that equals the text byte for byte; NUM_BIT_TYPES when none
  // does ("NUM_BIT_TYPES" itself is not a pin).
  static SpecialPin fromName(const char* text);
  static SpecialPin fromName(const String& text) { return fromName(text.c_str()); }

  String name() const;   // "NUM_BIT_TYPES" for none
  const char* nameText() const;
  void write(std::ostream& out) const;

  bool isValid() const { return code_ >= 0 && code_ < kCount; }

  // The pin's record in the current die.
  Side dieSide() const;
  int diePosition() const;

  bool isKind1or4() const;   // IN or INW
  bool isKind2() const;      // OUT
  bool isKind3() const;      // INT
  bool isKind4() const;      // INW

  bool isEnablePin() const { return code_ == SECLKEN_ || (code_ >= D0EN_ && code_ <= D31EN_); }
  // SECLK gives SECLKEN_, Dn gives DnEN_; anything else NUM_BIT_TYPES.
  SpecialPin enablePinOf() const;
  // The inverse of enablePinOf.
  SpecialPin dataPinOf() const;

  // The global signal the pin feeds: GCLK, GCLR, G1 and G2 feed GLOBAL_CLK, GLOBAL_CLR,
  // GLOBAL_G1 and GLOBAL_G2; any other pin gives NONE and false. (Kept with the signal
  // table, in design/globsig.cpp.)
  bool globalSignalOf(GlobalSignal& signal) const;
  bool isGlobalPin() const;

private:
  int code_;
};

std::ostream& operator<<(std::ostream& out, SpecialPin pin);

// The die record of a pin (codes 0..99; 99 is never placed).
const DiePinRecord& specialPinRecord(int code);

// The pin that the die places at that side and position, the highest code when several
// are; NUM_BIT_TYPES when none is.
SpecialPin specialPinAt(Side side, int position);

}  // namespace tw
