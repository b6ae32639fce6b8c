/*
 * Turns script values into text a script can read again, writing to a stream or returning a
 * string. Number printing checks its own text with the number reader, so the two must change
 * together. References quote their names through the shared escaping routine, while sides and
 * directions print as bare lower-case words.
 */
#include "session/scrform.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "foundation/directn.h"
#include "foundation/side.h"

namespace tw {

float scriptNumberValue(const char* text) {
  double value = 0.0;
  // Text that doesn't start with a number leaves the 0.0 set above.
  std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
  return static_cast<float>(value);
}

std::string scriptNumberText(float value) {
  char buffer[64];
  // Whole numbers below a million print as their digits in the general form too; the long
  // listings of a script are made of them.
  if (value == std::trunc(value) && std::fabs(value) < 1e6f && !std::signbit(value)) {
    // Negatives and -0 fail the sign test and take the loop; 1000000 does too, giving "1e+06".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(value));
    return std::string(buffer, end);
  }
  // 16777216 fails at six digits (1.67772e+07) and seven (1.677722e+07), then matches at eight.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    // Checked after printing, so the buffer already holds the text for infinity or NaN.
    if (!std::isfinite(value)) break;
    // A negative number reads back through the negate operator.
    const char* magnitude = buffer[0] == '-' ? buffer + 1 : buffer;
    float back = scriptNumberValue(magnitude);
    if (buffer[0] == '-') back = -back;
    if (back == value) break;
  }
  return buffer;
}

void writeQuotedText(std::ostream& out, const char* text) {
  out << '"';
  // A null text gives an empty pair of quotes.
  for (const char* p = text; p && *p; ++p) {
    switch (*p) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      default: out << *p; break;
    }
  }
  out << '"';
}

void printReference(std::ostream& out, const char* function, const char* first,
                    const char* second, bool hasSecond) {
  out << function << '(';
  writeQuotedText(out, first);
  if (hasSecond) {
    out << ',';
    writeQuotedText(out, second);
  }
  out << ')';
}

namespace {

void printLowerCase(std::ostream& out, const char* text) {
  for (const char* p = text; p && *p; ++p)
    out << static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

}  // namespace

void printSide(std::ostream& out, Side side) { printLowerCase(out, side.name()); }

void printDirection(std::ostream& out, Direction direction) {
  printLowerCase(out, direction.nameText());
}

}  // namespace tw
