#include "design/globsig.h"

#include <ostream>

#include "foundation/sexpr.h"

namespace tw {

namespace {
const char* const kLongNames[] = {
    "GLOBAL_ZERO", "GLOBAL_G1",   "GLOBAL_G2",   "GLOBAL_CLK",     "GLOBAL_CLR",     "GLOBAL_ONE",
    "GLOBAL_RDEN", "GLOBAL_WREN", "GLOBAL_REGDATA", "GLOBAL_REGWORD", "GLOBAL_NET"};
const char* const kShortNames[] = {"GZERO", "G1",   "G2",   "GCLK",    "GCLR",   "GONE",
                                   "RDEN",  "WREN", "REGDATA", "REGWORD", "GNET"};
}  // namespace

String GlobalSignal::shortName() const {
  if (index_ < 0 || index_ > GLOBAL_NET) return String();
  return String(kShortNames[index_]);
}

GlobalSignal GlobalSignal::parseShortName(const String& text) {
  for (int i = 0; i <= GLOBAL_NET; ++i)
    if (text == kShortNames[i]) return GlobalSignal(i);
  return GlobalSignal(NONE);
}

GlobalSignal GlobalSignal::parseName(const String& text) {
  String upper = text;
  upper.toUpper();
  GlobalSignal signal = parseLongName(upper);
  return signal.isSignal() ? signal : parseShortName(upper);
}

String GlobalSignal::longName() const {
  if (index_ < 0 || index_ > GLOBAL_NET) return String();
  return String(kLongNames[index_]);
}

GlobalSignal GlobalSignal::parseLongName(const String& text) {
  for (int i = 0; i <= GLOBAL_NET; ++i)
    if (text == kLongNames[i]) return GlobalSignal(i);
  return GlobalSignal(NONE);
}

void writeGlobalSignal(std::ostream& out, GlobalSignal signal) { out << signal.longName().c_str(); }

bool readGlobalSignal(std::istream& in, GlobalSignal& signal) {
  String word;
  if (!readSymbol(in, word)) {
    signal = GlobalSignal(GlobalSignal::NONE);
    return false;
  }
  signal = GlobalSignal::parseLongName(word);
  return true;
}

}  // namespace tw
