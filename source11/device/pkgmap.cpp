/*
 * Keeps one table of package pin names for the whole program, indexed by die side and position,
 * and fills it from a text file. loadPackagePinMap must run first: it sizes the table from the
 * current die and then passes the part's file to readPackageFile, which stores names into it. The
 * PackagePinMap queries only read the table. The pad record functions at the end share none of
 * this state and work only on the stream they are given.
 */
#include "device/pkgmap.h"

#include <cctype>
#include <fstream>
#include <istream>
#include <ostream>

#include "device/die.h"
#include "device/ensmngr.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"

namespace tw {

namespace {

// While loaded is true, names holds 4 * positions entries. With 20 positions per side, side value
// 3 and position 5 lie at index 65.
struct PinMapState {
  bool loaded = false;
  int positions = 0;           // P: positions per side
  std::vector<String> names;   // side * P + position; an empty name: no pin there
  Part* part = nullptr;
};

// The state is built on the first call, so it exists whichever caller comes first, even during
// static initialisation.
PinMapState& pinMap() {
  static PinMapState state;
  return state;
}

// Folds only the letters A to Z, whatever the locale. It stops at the first difference, so it does
// not read past the end of the shorter string.
bool equalNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
    if (x == 0) return true;
  }
}

void mapError(const char* path, const String& text) {
  reportMessage(Severity::Error, MessageModule::PackageFile, path, kMsgInternalError, text);
}

// A keyword of the file; a character that starts no symbol stands for itself in messages.
bool readMapWord(std::istream& in, String& word) {
  if (readSymbol(in, word)) return true;
  int c = in.get();
  if (c == EOF) return false;
  char text[2] = {static_cast<char>(c), '\0'};
  word = text;
  return true;
}

bool atEnd(std::istream& in) {
  int c = skipBlanks(in);   // a blank only at the end of the input
  if (c == ' ') return true;
  // Puts back the first character of the next word, which the following readMapWord needs.
  in.unget();
  return false;
}

// The digits that follow the side letter directly, up to the first other character; the
// rest of the symbol is read and ignored. False when no digit follows.
bool readPinPosition(std::istream& in, long long& position) {
  int digits = 0;
  position = 0;
  int c;
  while ((c = in.peek()) >= '0' && c <= '9') {
    in.get();
    // The value stops growing once it reaches ten digits, so a very long number stays large and is
    // rejected by the range check instead of wrapping round to a valid position.
    if (position < 1000000000LL) position = position * 10 + (c - '0');
    ++digits;
  }
  while ((c = in.peek()) != EOF && (std::isalnum(c) || c == '_')) in.get();
  // At the end of the input the first loop's peek sets eofbit and the second loop's peek then sets
  // failbit. Only failbit is cleared, so the end stays recorded.
  in.clear(in.rdstate() & ~std::ios::failbit);
  return digits > 0;
}

}  // namespace

// The name points into the table, so it must not be kept across a later load or reset.
bool PackagePinMap::pinAt(Side side, int position, const String*& name) {
  name = nullptr;
  const PinMapState& m = pinMap();
  if (!m.loaded || side < 0 || side > 3 || position < 0 || position >= m.positions)
    return false;
  const String& entry = m.names[side * m.positions + position];
  if (entry.isEmpty()) return false;
  name = &entry;
  return true;
}

// On false, side and position are left as they were. Skipping the empty entries matters because an
// empty name would otherwise match the first position without a pin.
bool PackagePinMap::findPin(const char* name, Side& side, int& position) {
  const PinMapState& m = pinMap();
  if (!m.loaded || name == nullptr) return false;
  for (int s = Side::BOTTOM; s <= Side::RIGHT; ++s) {
    for (int p = 0; p < m.positions; ++p) {
      const String& entry = m.names[s * m.positions + p];
      if (!entry.isEmpty() && equalNoCase(entry.c_str(), name)) {
        side = Side(s);
        position = p;
        return true;
      }
    }
  }
  return false;
}

Part* PackagePinMap::currentPart() { return pinMap().part; }
int PackagePinMap::positionsPerSide() { return pinMap().positions; }

bool loadPackagePinMap(const String& directory, Part* part) {
  TW_CHECK(part != nullptr);
  PinMapState& m = pinMap();
  // The state is complete before the file is read, because readPackageFile checks loaded and
  // indexes by positions. If reading fails, the new part therefore stays current, and the names of
  // the previous part are gone.
  m.part = part;
  m.positions = Die::cellsPerSide();
  m.names.assign(4 * static_cast<std::size_t>(m.positions), String());
  m.loaded = true;
  if (part->packageFile() == "*") return true;
  String path = joinPath(normalizeSeparators(directory), normalizeSeparators(part->packageFile()));
  return readPackageFile(path.c_str());
}

bool readPackageFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reportMessage(Severity::Error, MessageModule::PackageFile, path, kMsgCannotOpenFile,
                  "this package file");
    return false;
  }
  PinMapState& m = pinMap();
  TW_CHECK(m.loaded);
  ReaderPosition position{String(path)};

  String word;
  readMapWord(in, word);
  if (word != "package") {
    mapError(path, String::format("Line %d: Unknown keyword in map file: %s; expected 'package'",
                                  currentLineNumber(), word.c_str()));
    return false;
  }
  // The package's name and four further symbols; none of them is used.
  for (int i = 0; i < 5; ++i) readSymbol(in, word);
  if (atEnd(in)) {
    mapError(path, String::format("Line %d: No pin entries in map file", currentLineNumber()));
    return false;
  }
  readMapWord(in, word);

  bool answer = false;
  // A bad position sets this and reading goes on, so one run reports each of them; a wrong keyword
  // or side letter ends the reading at once. Either way the caller gets false.
  bool rejected = false;
  for (;;) {
    if (word != "pin") {
      mapError(path, String::format("Line %d: Unknown keyword in map file: %s; expected 'pin'",
                                    currentLineNumber(), word.c_str()));
      return false;
    }
    answer = true;
    int letter = skipBlanks(in);
    // skipBlanks answers a blank at the end of the input; as EOF it skips the digits and ends in
    // the default case below.
    if (letter == ' ') letter = EOF;
    long long pos = 0;
    // For "pin N12 P34" the letter is N, the position 12 and the name P34, stored at Side::TOP *
    // positions + 12.
    bool hasDigits = letter != EOF && readPinPosition(in, pos);
    String name;
    readSymbol(in, name);
    if (name == "pin") {
      // The keyword has already been consumed, so the loop restarts without reading another word.
      word = name;   // an entry without a name: the next entry starts here
      continue;
    }
    int side;
    switch (letter) {
      case 'N': side = Side::TOP; break;
      case 'E': side = Side::RIGHT; break;
      case 'S': side = Side::BOTTOM; break;
      case 'W': side = Side::LEFT; break;
      default:
        mapError(path, String::format("Line %d: Unknown side %c, expected one of NSEW",
                                      currentLineNumber(), letter == EOF ? ' ' : letter));
        return false;
    }
    // The map holds the positions of the die it was made for; anything else would be
    // stored outside it or never found.
    if (!hasDigits || pos >= m.positions) {
      mapError(path, String::format("Line %d: Bad position for pin %s, expected %c0 to %c%d",
                                    currentLineNumber(), name.c_str(), letter, letter,
                                    m.positions - 1));
      rejected = true;
    } else if (!name.isEmpty()) {
      // A later entry for the same side and position replaces the earlier one.
      m.names[side * m.positions + static_cast<int>(pos)] = name;
    }
    if (atEnd(in)) break;
    readMapWord(in, word);
  }
  return answer && !rejected;
}

// Also forgets the part and the size, so lookups fail until the next loadPackagePinMap.
void resetPackagePinMap() { pinMap() = PinMapState(); }

bool writePadOutputRef(std::ostream& out) {
  out << "OUT";
  return true;
}

// Pad P12 on net CLK gives "(PAD P12 (PAD CLK)"; the outer parenthesis stays open until
// writePadRecordEnd.
void writePadRecordStart(std::ostream& out, int indent, const String& padName,
                         const String& netName) {
  writeIndent(out, indent);
  out << "(PAD " << padName;
  if (!netName.isEmpty()) out << " (PAD " << netName << ")";
}

void writePadRecordEnd(std::ostream& out) { out << ")"; }

// The field is skipped even when no name could be read, so the stream moves on either way; the
// result tells only whether there was a name.
bool readPadNetName(std::istream& in, String& netName) {
  bool ok = readSymbol(in, netName);
  netName.toUpper();
  skipToListEnd(in);
  return ok;
}

}  // namespace tw
