#pragma once
// GlobalSignal: the signals that the device carries on dedicated global lines (the
// constants, the general lines G1 and G2, clock and clear, the four register-access
// signals), GLOBAL_NET for a user net routed on a global line, and NONE for a signal that
// was not set or not recognised. Each has a long name ("GLOBAL_CLK", written in files) and
// a short name ("GCLK", accepted in constraints).

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

class SpecialPin;

class GlobalSignal {
public:
  enum Code : int {
    GLOBAL_ZERO = 0, GLOBAL_G1, GLOBAL_G2, GLOBAL_CLK, GLOBAL_CLR, GLOBAL_ONE,
    GLOBAL_RDEN, GLOBAL_WREN, GLOBAL_REGDATA, GLOBAL_REGWORD,
    GLOBAL_NET = 10,
    NONE = 11
  };
  static constexpr int kCount = 12;

  constexpr GlobalSignal(int index = NONE) : index_(index) {}
  constexpr operator int() const { return index_; }
  constexpr int value() const { return index_; }
  constexpr int index() const { return index_; }
  GlobalSignal copy() const { return *this; }
  int set(int index) { return index_ = index; }
  int assign(GlobalSignal other) { return index_ = other.index_; }
  bool equals(GlobalSignal other) const { return index_ == other.index_; }

  // Empty for NONE (and any value outside the table).
  String longName() const;
  String shortName() const;

  // The first signal whose name equals the text (whole, case-sensitive); NONE when none does.
  static GlobalSignal parseLongName(const String& text);
  static GlobalSignal parseShortName(const String& text);
  // Any letter case: the long name, else the short name. So "gclk" and "Global_Clk" give
  // GLOBAL_CLK, "GNET" gives GLOBAL_NET, and "GLOBAL_NET" gives NONE.
  static GlobalSignal parseName(const String& text);

  // One of the ten signals a global line carries (GLOBAL_ZERO .. GLOBAL_REGWORD).
  bool isSignal() const { return index_ >= GLOBAL_ZERO && index_ <= GLOBAL_REGWORD; }
  bool isRegisterAccess() const { return index_ >= GLOBAL_RDEN && index_ <= GLOBAL_REGWORD; }
  bool isGlobalNet() const { return index_ == GLOBAL_NET; }
  // Asked only of the ten signals; every signal is in at least one of the two sets. Asking
  // of GLOBAL_NET or NONE is a fatal report.
  bool isConstantOrRegisterInput() const;
  bool isNotRegisterControl() const;

  // The device pin that feeds the signal: G1, G2, GCLK, GCLR; false for the others.
  bool toSpecialPin(SpecialPin& pin) const;

private:
  int index_;
};

// The long name of the signal.
void writeGlobalSignal(std::ostream& out, GlobalSignal signal);
// Reads a symbol, upper-cases it and sets the signal from the long name it spells (NONE when
// none does); false, with the signal NONE, when no symbol follows.
bool readGlobalSignal(std::istream& in, GlobalSignal& signal);

}  // namespace tw
