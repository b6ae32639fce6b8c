/*
 * Maps special pins between code, name, die position and enable partner. The pin object holds
 * nothing but its code: names come from a table in code order, while side, position and kind are
 * looked up in the die's record at each call. Searches that find nothing answer the default pin,
 * NUM_BIT_TYPES, rather than failing.
 */
#include "device/specpin.h"

#include <cstring>
#include <ostream>

#include "device/die.h"

namespace tw {

namespace {

// Names by code; the last entry names "none".
constexpr const char* kPinNames[SpecialPin::kCount + 1] = {
    "RDWR_", "CS_", "OE_", "RESET_", "SERIAL_", "WAIT", "GCLK", "GCLR", "G1", "G2",
    "SHIFTDOUT", "SEDATA", "SECE_", "SERESET", "SECLK", "SECLKEN_", "CONFIGOK",
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12", "D13",
    "D14", "D15", "D16", "D17", "D18", "D19", "D20", "D21", "D22", "D23", "D24", "D25",
    "D26", "D27", "D28", "D29", "D30", "D31",
    "D0EN_", "D1EN_", "D2EN_", "D3EN_", "D4EN_", "D5EN_", "D6EN_", "D7EN_", "D8EN_",
    "D9EN_", "D10EN_", "D11EN_", "D12EN_", "D13EN_", "D14EN_", "D15EN_", "D16EN_",
    "D17EN_", "D18EN_", "D19EN_", "D20EN_", "D21EN_", "D22EN_", "D23EN_", "D24EN_",
    "D25EN_", "D26EN_", "D27EN_", "D28EN_", "D29EN_", "D30EN_", "D31EN_",
    "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12", "A13",
    "A14", "A15", "A16", "A17",
    "NUM_BIT_TYPES"};

// A data pin's enable pin lies this many codes above it (SECLK and its enable excepted).
constexpr int kEnableOffset = SpecialPin::D0EN_ - SpecialPin::D0;

// Records exist for codes 0 to 99, but the constructor takes any integer, so callers must hold a
// code in that range.
int kindOf(int code) { return specialPinRecord(code).kind; }

}  // namespace

SpecialPin SpecialPin::fromName(const char* text) {
  if (text == nullptr) return SpecialPin();
  // The loop ends before the table's last entry, which is what keeps the text "NUM_BIT_TYPES" from
  // being found as a pin.
  for (int code = 0; code < kCount; ++code)
    if (std::strcmp(kPinNames[code], text) == 0) return SpecialPin(code);
  return SpecialPin();
}

const char* SpecialPin::nameText() const {
  // Any code outside 0 to 98, not just 99, takes the last entry's name.
  return isValid() ? kPinNames[code_] : kPinNames[kCount];
}

String SpecialPin::name() const { return String(nameText()); }

void SpecialPin::write(std::ostream& out) const { out << nameText(); }

std::ostream& operator<<(std::ostream& out, SpecialPin pin) {
  // Without this operator a pin would convert to int and print its code instead of its name.
  pin.write(out);
  return out;
}

Side SpecialPin::dieSide() const { return Side(specialPinRecord(code_).side); }
int SpecialPin::diePosition() const { return specialPinRecord(code_).position; }

bool SpecialPin::isKind1or4() const {
  int k = kindOf(code_);
  return k == static_cast<int>(PinKind::IN) || k == static_cast<int>(PinKind::INW);
}
bool SpecialPin::isKind2() const { return kindOf(code_) == static_cast<int>(PinKind::OUT); }
bool SpecialPin::isKind3() const { return kindOf(code_) == static_cast<int>(PinKind::INT); }
bool SpecialPin::isKind4() const { return kindOf(code_) == static_cast<int>(PinKind::INW); }

SpecialPin SpecialPin::enablePinOf() const {
  // SECLK and its enable are neighbours, codes 14 and 15, so the offset of 32 does not fit them;
  // it would lead from SECLK to 46, a data pin. For D5 it does fit: 22 + 32 = 54, which is D5EN_.
  if (code_ == SECLK) return SpecialPin(SECLKEN_);
  if (code_ >= D0 && code_ <= D31) return SpecialPin(code_ + kEnableOffset);
  return SpecialPin();
}

SpecialPin SpecialPin::dataPinOf() const {
  if (code_ == SECLKEN_) return SpecialPin(SECLK);
  if (code_ >= D0EN_ && code_ <= D31EN_) return SpecialPin(code_ - kEnableOffset);
  return SpecialPin();
}

SpecialPin specialPinAt(Side side, int position) {
  // Unplaced pins carry (NONE, -1); asking for that place must not find them.
  if (side == Side::NONE || position < 0) return SpecialPin();
  // Counting down makes the first match the highest code; counting up would change the answer
  // where pins share a place.
  for (int code = SpecialPin::kCount - 1; code >= 0; --code) {
    const DiePinRecord& r = specialPinRecord(code);
    if (r.side == side && r.position == position) return SpecialPin(code);
  }
  return SpecialPin();
}

}  // namespace tw
