/*
 * Turns the four edge codes into names and letters and back through two tables indexed by the
 * code. A code outside the tables, NONE among them, gives empty text, while checkedValue reports
 * it as fatal.
 */
#include "foundation/side.h"

#include <istream>
#include <ostream>

#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {
// Both tables must follow the order of Side::Code, since the loops turn a matching index straight
// into a code: "LEFT" at index 2 gives Side(2).
constexpr const char* kSideNames[] = {"BOTTOM", "TOP", "LEFT", "RIGHT"};
constexpr const char* kSideLetters[] = {"B", "T", "L", "R"};
constexpr int kSideCount = 4;

bool isSide(int code) { return code >= 0 && code < kSideCount; }
}  // namespace

Side Side::fromName(std::string_view text) {
  for (int code = 0; code < kSideCount; ++code)
    if (text == kSideNames[code]) return Side(code);
  return Side(NONE);
}

Side Side::fromLetter(char letter) {
  for (int code = 0; code < kSideCount; ++code)
    if (letter == kSideLetters[code][0]) return Side(code);
  return Side(NONE);
}

const char* Side::name() const { return isSide(code_) ? kSideNames[code_] : ""; }

const char* Side::letter() const { return isSide(code_) ? kSideLetters[code_] : ""; }

int Side::checkedValue() const {
  if (!isSide(code_)) fatalError("side", 79);
  return code_;
}

std::ostream& operator<<(std::ostream& out, Side side) { return out << side.name(); }

std::istream& operator>>(std::istream& in, Side& side) {
  String symbol;
  readSymbol(in, symbol);
  // Upper-casing lets "b" or "Bottom" match here, unlike in fromName and fromLetter.
  symbol.toUpper();
  for (int code = 0; code < kSideCount; ++code) {
    if (symbol == kSideNames[code] || symbol == kSideLetters[code]) {
      side = Side(code);
      break;
    }
  }
  return in;
}

}  // namespace tw
