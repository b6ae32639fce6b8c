#pragma once
// GlobalSignal: the eleven signals that the device carries on dedicated global lines, and
// the value of an unset or unrecognised signal.

#include <iosfwd>

#include "foundation/tstring.h"

namespace tw {

class GlobalSignal {
public:
  enum Code : int {
    GLOBAL_ZERO = 0, GLOBAL_G1, GLOBAL_G2, GLOBAL_CLK, GLOBAL_CLR, GLOBAL_ONE,
    GLOBAL_RDEN, GLOBAL_WREN, GLOBAL_REGDATA, GLOBAL_REGWORD,
    GLOBAL_NET = 10,   // a user net carried on global lines
    NONE = 11
  };

  constexpr GlobalSignal(int index = NONE) : index_(index) {}
  constexpr operator int() const { return index_; }
  constexpr int value() const { return index_; }
  constexpr int index() const { return index_; }

  String longName() const;   // "" for NONE
  String shortName() const;  // "GZERO", "G1", ... "GNET"; "" for NONE
  // The index of the long name that equals the text (case-sensitive, whole name); NONE
  // when none does.
  static GlobalSignal parseLongName(const String& text);
  static GlobalSignal parseShortName(const String& text);
  // Any letter case; the long name of a real signal, else the short name ("GNET" gives
  // GLOBAL_NET, the long name GLOBAL_NET gives NONE).
  static GlobalSignal parseName(const String& text);

  bool isSignal() const { return index_ >= 0 && index_ <= GLOBAL_REGWORD; }
  bool isRegisterAccess() const { return index_ >= GLOBAL_RDEN && index_ <= GLOBAL_REGWORD; }

private:
  int index_;
};

// The long name of the signal.
void writeGlobalSignal(std::ostream& out, GlobalSignal signal);
// Reads a symbol and sets the signal from the long name it spells (NONE when none does);
// false when no symbol follows.
bool readGlobalSignal(std::istream& in, GlobalSignal& signal);

}  // namespace tw
