/*
 * Answers questions about global signals from one constant table with a row per signal: names, two
 * classification flags and the feeding device pin. Parsing searches the name columns, the flag
 * queries go through a checked row access, and the conversions between signal and special pin read
 * the same pin column in both directions, so they cannot disagree.
 */
#include "design/globsig.h"

#include <ostream>

#include "device/specpin.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

// The two flags overlap: the constants have both, RDEN, WREN and REGDATA only the first, and G1,
// G2, the clock, the clear and REGWORD only the second.
struct SignalRow {
  const char* longName;
  const char* shortName;
  bool constantOrRegisterInput;
  bool notRegisterControl;
  int specialPin;   // SpecialPin::NUM_BIT_TYPES: fed by no device pin
};

constexpr int kNoPin = SpecialPin::NUM_BIT_TYPES;

// Indexed by the signal; GLOBAL_NET and NONE are asked only for their names.
const SignalRow kSignals[GlobalSignal::kCount] = {
    {"GLOBAL_ZERO", "GZERO", true, true, kNoPin},
    {"GLOBAL_G1", "G1", false, true, SpecialPin::G1},
    {"GLOBAL_G2", "G2", false, true, SpecialPin::G2},
    {"GLOBAL_CLK", "GCLK", false, true, SpecialPin::GCLK},
    {"GLOBAL_CLR", "GCLR", false, true, SpecialPin::GCLR},
    {"GLOBAL_ONE", "GONE", true, true, kNoPin},
    {"GLOBAL_RDEN", "RDEN", true, false, kNoPin},
    {"GLOBAL_WREN", "WREN", true, false, kNoPin},
    {"GLOBAL_REGDATA", "REGDATA", true, false, kNoPin},
    {"GLOBAL_REGWORD", "REGWORD", false, true, kNoPin},
    {"GLOBAL_NET", "GNET", false, false, kNoPin},
    {"", "", false, false, kNoPin}};

// A GlobalSignal can be built from any int, so the name queries test the range before indexing.
bool inTable(int index) { return index >= 0 && index < GlobalSignal::kCount; }

// Takes the name column as a member pointer, so long and short names share one search. An empty or
// unknown text ends up as NONE.
GlobalSignal parseWith(const String& text, const char* SignalRow::*name) {
  // NONE's empty name is not a name to match.
  for (int i = 0; i < GlobalSignal::NONE; ++i)
    if (text == kSignals[i].*name) return GlobalSignal(i);
  return GlobalSignal(GlobalSignal::NONE);
}

const SignalRow& checkedRow(const GlobalSignal& signal) {
  TW_CHECK(signal.isSignal());
  return kSignals[signal.index()];
}

}  // namespace

String GlobalSignal::longName() const {
  return String(inTable(index_) ? kSignals[index_].longName : "");
}

String GlobalSignal::shortName() const {
  return String(inTable(index_) ? kSignals[index_].shortName : "");
}

GlobalSignal GlobalSignal::parseLongName(const String& text) {
  return parseWith(text, &SignalRow::longName);
}

GlobalSignal GlobalSignal::parseShortName(const String& text) {
  return parseWith(text, &SignalRow::shortName);
}

GlobalSignal GlobalSignal::parseName(const String& text) {
  String upper = text;
  upper.toUpper();
  GlobalSignal signal = parseLongName(upper);
  // The long-name match is kept only for the ten line signals. "GLOBAL_NET" matches row 10, fails
  // isSignal() and is then looked up as a short name, which gives NONE; "GNET" succeeds in that
  // second lookup.
  if (!signal.isSignal()) signal = parseShortName(upper);
  return signal;
}

bool GlobalSignal::isConstantOrRegisterInput() const {
  return checkedRow(*this).constantOrRegisterInput;
}

bool GlobalSignal::isNotRegisterControl() const { return checkedRow(*this).notRegisterControl; }

bool GlobalSignal::toSpecialPin(SpecialPin& pin) const {
  // isSignal() comes first because it also guards the index. On false the caller's pin is left
  // unchanged.
  if (!isSignal() || kSignals[index_].specialPin == kNoPin) return false;
  pin = SpecialPin(kSignals[index_].specialPin);
  return true;
}

bool SpecialPin::globalSignalOf(GlobalSignal& signal) const {
  for (int i = GlobalSignal::GLOBAL_ZERO; i <= GlobalSignal::GLOBAL_REGWORD; ++i) {
    // The kNoPin test keeps a pin whose code equals that marker from matching GLOBAL_ZERO, the
    // first row without a pin.
    if (kSignals[i].specialPin != kNoPin && kSignals[i].specialPin == code_) {
      signal = GlobalSignal(i);
      return true;
    }
  }
  signal = GlobalSignal(GlobalSignal::NONE);
  return false;
}

bool SpecialPin::isGlobalPin() const {
  GlobalSignal signal;
  return globalSignalOf(signal);
}

// NONE has an empty name, so nothing readable is written for it.
void writeGlobalSignal(std::ostream& out, GlobalSignal signal) { out << signal.longName(); }

bool readGlobalSignal(std::istream& in, GlobalSignal& signal) {
  String word;
  if (!readSymbol(in, word)) {
    signal = GlobalSignal(GlobalSignal::NONE);
    return false;
  }
  word.toUpper();
  signal = GlobalSignal::parseLongName(word);
  // True means only that a symbol was read. An unknown word, or a short name such as "gclk", gives
  // true with NONE, so callers must look at the signal too.
  return true;
}

}  // namespace tw
