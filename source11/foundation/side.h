#pragma once
// Side: an edge of the die or of a layout, written by name ("BOTTOM") or letter ("B").

#include <iosfwd>
#include <string_view>

namespace tw {

class Side {
public:
  enum Code : int { BOTTOM = 0, TOP = 1, LEFT = 2, RIGHT = 3, NONE = 4 };

  constexpr Side(int code = NONE) : code_(code) {}
  constexpr operator int() const { return code_; }
  constexpr int value() const { return code_; }
  int operator++(int) { return code_++; }

  // Whole, case-sensitive name; NONE when nothing matches.
  static Side fromName(std::string_view text);
  // An edge letter "B", "T", "L" or "R" (upper case only); NONE for any other character.
  static Side fromLetter(char letter);

  const char* name() const;     // "" outside BOTTOM..RIGHT
  const char* letter() const;   // "" outside BOTTOM..RIGHT
  int checkedValue() const;     // a code outside BOTTOM..RIGHT is a fatal report

  bool isBottom() const { return code_ == BOTTOM; }
  bool isTop() const { return code_ == TOP; }
  bool isLeft() const { return code_ == LEFT; }
  bool isRight() const { return code_ == RIGHT; }
  bool isTopOrBottom() const { return code_ == TOP || code_ == BOTTOM; }
  bool isLeftOrRight() const { return code_ == LEFT || code_ == RIGHT; }

private:
  int code_;
};

std::ostream& operator<<(std::ostream& out, Side side);
// Reads one symbol, upper-cased, and matches it against each side's name, then its letter.
// A symbol that matches nothing leaves the side as it was.
std::istream& operator>>(std::istream& in, Side& side);

}  // namespace tw
