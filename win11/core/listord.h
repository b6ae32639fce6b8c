#pragma once
// The order of every sorted list and tree of the desktop program.

#include <string_view>

namespace tw::ui {

// Letters compared without regard to case, then, between texts that are equal so, byte by
// byte (unsigned): names differing only in case still have a fixed order. Negative, 0 or
// positive.
int compareListTexts(std::string_view a, std::string_view b);
inline bool listTextLess(std::string_view a, std::string_view b) {
  return compareListTexts(a, b) < 0;
}

}  // namespace tw::ui
