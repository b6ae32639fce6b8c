/*
 * Keeps number edits to plain digits within a bound, without overflow on long input.
 */
#include "core/savefile.h"

#include <cctype>

namespace tw::ui {

DigitEdit filterDigits(const std::string& text, long from, long to, int upperBound) {
  DigitEdit out;
  out.from = from;
  out.to = to;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      out.text += c;
      continue;
    }
    out.changed = true;
    const long at = static_cast<long>(i);
    // Compared with the original position: in "1a2" with the caret at 3, the dropped character at
    // 1 moves it to 2.
    if (at < from) --out.from;
    if (at < to) --out.to;
  }
  // Saturating one above the bound keeps "too large" distinct from the bound: for 100, "1234"
  // yields 101 and becomes "100".
  if (upperBound >= 0 && saturatingValue(out.text, upperBound + 1) > upperBound) {
    out.text = std::to_string(upperBound);
    out.from = out.to = static_cast<long>(out.text.size());
    out.changed = true;
  }
  return out;
}

int saturatingValue(const std::string& text, int limit) {
  long long value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    if (value >= limit) return limit;
  }
  return static_cast<int>(value);
}

}  // namespace tw::ui
