#pragma once
// Direction: where a routing wire or multiplexer input comes from, plus the special inputs
// of a cell. Level: the wire length class of the routing. NORTH is increasing y and EAST
// increasing x, as in Point::transform.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "foundation/transfrm.h"
#include "foundation/tstring.h"

namespace tw {

class Direction {
public:
  enum Code : int {
    NORTH = 0, SOUTH = 1, EAST = 2, WEST = 3, MAGIC = 4,
    N_CLOCK = 5,   // the clock line, running north
    S_CLEAR = 6,   // the clear line, running south
    PFU_X1 = 7, PFU_X2 = 8, PFU_X3 = 9,   // the three logic inputs of a cell
    NO_DIR = 10
  };

  constexpr Direction(int code = NO_DIR) : code_(static_cast<std::int16_t>(code)) {}
  constexpr operator int() const { return code_; }
  constexpr int value() const { return code_; }
  int operator++(int) { return code_++; }

  // The first of NORTH..PFU_X3 whose name equals the text (case matters); else NO_DIR.
  static Direction fromName(std::string_view text);
  static Direction fromName(const String& text) { return fromName(text.view()); }
  static Direction fromName(const char* text) { return fromName(std::string_view(text)); }

  String name() const;
  const char* nameText() const;   // "" for a code outside the table

  bool isNorth() const { return code_ == NORTH; }
  bool isSouth() const { return code_ == SOUTH; }
  bool isEast() const { return code_ == EAST; }
  bool isWest() const { return code_ == WEST; }
  bool isNorthSouth() const { return code_ == NORTH || code_ == SOUTH; }
  bool isEastWest() const { return code_ == EAST || code_ == WEST; }
  bool isNClock() const { return code_ == N_CLOCK; }
  bool isSClear() const { return code_ == S_CLEAR; }

  // N_CLOCK and S_CLEAR give the compass direction they run in; a non-compass code is a
  // fatal report.
  Direction compassDirection() const;
  Direction opposite() const;   // compass directions only, else a fatal report
  // The direction after a placement transform. PFU inputs never change, and nothing changes
  // under NONE or an undefined transform; MAGIC, the global lines and NO_DIR have no image
  // under a real transform (fatal report).
  Direction transform(Transform transform) const;

private:
  std::int16_t code_;
};

std::ostream& operator<<(std::ostream& out, Direction direction);

class Level {
public:
  enum Code : int { LEVEL0 = 0, LEVEL1 = 1, LEVEL2 = 2, LEVEL3 = 3,
                    LEVEL_END = 4 };   // one past the last level: a loop counter's stop

  constexpr Level(int code = LEVEL0) : code_(static_cast<std::int16_t>(code)) {}
  constexpr operator int() const { return code_; }
  constexpr int value() const { return code_; }
  int operator++(int) { return code_++; }
  int operator--(int) { return code_--; }

  // "Local", "Length 4", "Length 16", "Chip Length"; "" for any other code.
  const char* name() const;

private:
  std::int16_t code_;
};

std::ostream& operator<<(std::ostream& out, Level level);   // the code as a decimal number
std::istream& operator>>(std::istream& in, Level& level);

}  // namespace tw
