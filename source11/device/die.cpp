/*
 * Parses a die file into a private state, checks and cross-links it, and only then moves it over
 * the program-wide state that the query functions read. The header must come first because it
 * sizes the site table that the later entries index; those entries may come in any order, since
 * links between sites are resolved after the end of the input. Whenever the current die changes,
 * the configuration address layout is set again from its size, so the two stay in step.
 */
#include "device/die.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "device/cfgaddr.h"
#include "device/ensmngr.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr const char* kDefaultDieFile = "8410.die";
constexpr int kTileCells = 16;   // cells along one side of a tile
constexpr int kPinRecords = SpecialPin::kCount + 1;   // "none" has a record as well

struct DieState {
  int size = Die::kMaxSize;
  int cellsPerSide = kTileCells * Die::kMaxSize;
  std::vector<DieIobRecord> iobs;   // side * cellsPerSide + position; empty before a read
  std::array<DiePinRecord, kPinRecords> pins{};
  BufferLocation buffer;
  // Held as a bare pointer and not owned, so the part must stay alive while this die is current.
  const Part* part = nullptr;
};

DieState& die() {
  // Built on the first call, so code that runs during static initialization already finds the
  // defaults.
  static DieState state;
  return state;
}

// The configuration address layouts exist for four die sizes only; any other size would
// make two cells share configuration addresses.
int deviceSizeCodeOf(int size) {
  switch (size) {
    case 3: return 0;
    case 4: return 1;
    case 6: return 2;
    case 8: return 3;
    // The -1 is what readHeader tests for: sizes 5 and 7 lie within the permitted range but have
    // no layout.
    default: return -1;
  }
}

// ---- reading --------------------------------------------------------------------------

// Whether a token follows on the current line; a ";" comment ends the line as well.
bool moreOnDieLine(std::istream& in) {
  for (;;) {
    // Only peeks, so the newline or semicolon that ends the line stays in the stream for the next
    // reader. A carriage return counts as a blank, which lets files with CRLF line ends work.
    int c = in.peek();
    if (c == EOF || c == '\n' || c == ';') return false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      in.get();
      continue;
    }
    return true;
  }
}

int nextNonBlank(std::istream& in) {
  int c = skipBlanks(in);   // a blank only at the end of the input
  return c == ' ' ? EOF : c;
}

struct DiePosition {
  int side = Side::NONE;
  int position = -1;
  bool given() const { return side != Side::NONE; }
};

// A side letter and a number ("B12", "B 12"), or "NONE" for no position.
bool readDiePosition(std::istream& in, DiePosition& out) {
  // The first character is consumed here, so the symbol read next is only the remainder: "12" for
  // "B12", and "ONE" for "NONE". That is why N is let through although it is no side letter.
  int c = nextNonBlank(in);
  int side = c == EOF ? Side::NONE : Side::fromLetter(static_cast<char>(c)).value();
  if (side == Side::NONE && c != 'N') return false;
  String symbol;
  readSymbol(in, symbol);
  if (side == Side::NONE) {
    if (symbol != "ONE") return false;
    out = DiePosition();
    return true;
  }
  // A letter standing alone before a non-symbol character is position 0.
  long long position = 0;
  for (const char* p = symbol.c_str(); *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    // Further digits are ignored once the value reaches 1000000, so a long number cannot overflow;
    // the result is still far beyond the last position, and valid() refuses it.
    if (position < 1000000) position = position * 10 + (*p - '0');
  }
  out.side = side;
  out.position = static_cast<int>(position);
  return true;
}

// "~" for 0, or decimal digits ended by a blank (or the end of the input).
bool readDelayClass(std::istream& in, int& out) {
  // This skips line ends too, so callers ask moreOnDieLine first; otherwise an omitted class would
  // be looked for in the next entry.
  int c = nextNonBlank(in);
  if (c == '~') {
    out = 0;
    return true;
  }
  int digits = 0, value = 0;
  while (c >= '0' && c <= '9') {
    // The value stops growing at four digits: "12345" yields 1234, which readIob still refuses as
    // above 255.
    if (value < 1000) value = value * 10 + (c - '0');
    ++digits;
    c = in.get();
  }
  if (digits == 0) return false;
  if (c == EOF) {
    // Reading past the last digit at the end of the input sets failbit along with eofbit. Only
    // failbit is cleared, as the number itself is complete.
    in.clear(in.rdstate() & ~std::ios::failbit);
  } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
    // The blank goes back so that a newline is still there for moreOnDieLine to stop at. Any other
    // character directly after the digits, even a semicolon, makes the class invalid.
    in.putback(static_cast<char>(c));
  } else {
    return false;
  }
  out = value;
  return true;
}

bool readPinKind(std::istream& in, int& kind) {
  String symbol;
  if (!readSymbol(in, symbol)) return false;
  // Kinds are matched without regard to case, unlike the entry keywords; kind is left untouched
  // when nothing matches.
  symbol.toUpper();
  static constexpr struct { const char* word; PinKind kind; } kKinds[] = {
      {"IN", PinKind::IN}, {"OUT", PinKind::OUT}, {"BI", PinKind::BI},
      {"INT", PinKind::INT}, {"INW", PinKind::INW}};
  for (const auto& k : kKinds) {
    if (symbol == k.word) {
      kind = static_cast<int>(k.kind);
      return true;
    }
  }
  return false;
}

// One die file being read into a state of its own; the current die is replaced only when
// the whole file has been read.
class DieReader {
public:
  DieReader(std::istream& in, const String& fileName) : in_(in), fileName_(fileName) {}

  bool read(DieState& out);

private:
  void dieError(const char* text) {
    reportMessage(Severity::Error, MessageModule::PackageFile, fileName_, kMsgInternalError,
                  String::format("Line %d: %s", currentLineNumber(), text));
  }
  // The clock-buffer reader's complaints carry the file and line in their text.
  void bufferError(const std::string& text) {
    reportMessage(Severity::Error, MessageModule::PackageFile, fileName_, kMsgInternalError,
                  text + ", at " + fileName_.str() + ":" + std::to_string(currentLineNumber()));
  }
  String nextToken() {
    char keyword[kKeywordSize];
    scanKeyword(in_, keyword);
    return String(keyword);
  }

  bool valid(const DiePosition& p) const {
    // Needs the cellsPerSide set by readHeader. The largest position that passes is 127, so a
    // stored position never equals the 255 that means none.
    return p.side >= 0 && p.side < 4 && p.position >= 0 && p.position < s_.cellsPerSide;
  }
  DieIobRecord& record(int side, int position) {
    return s_.iobs[side * s_.cellsPerSide + position];
  }

  bool readHeader();
  bool readIob();
  bool readBuffer();
  bool readPin(SpecialPin pin);
  bool completeTables();

  std::istream& in_;
  String fileName_;
  DieState s_;
  // The seen flags catch duplicates and missing entries. The records alone could not: a pin listed
  // as NONE keeps the same default record as a pin that was never listed.
  std::vector<bool> iobSeen_;
  std::array<bool, kPinRecords> pinSeen_{};
};

bool DieReader::readHeader() {
  String word;
  if (!readSymbol(in_, word) || word != "DIE") {
    dieError("Missing DIE keyword");
    return false;
  }
  if (!readSymbol(in_, word)) {
    // The file is named with the line where the name was expected.
    reportMessage(
        Severity::Error, MessageModule::PackageFile, String(), kMsgInternalError,
        String::format("Missing name of die in %s:%d", fileName_.c_str(), currentLineNumber()));
    return false;
  }
  if (!moreOnDieLine(in_)) {
    dieError("Missing die size (number of 16x16 tiles on the chip) after die name");
    return false;
  }
  int size = 0;
  if (!readInteger(in_, size) || size < Die::kMinSize || size > Die::kMaxSize) {
    dieError("Invalid die size after die name");
    return false;
  }
  if (deviceSizeCodeOf(size) < 0) {
    dieError("Unsupported die size after die name: the configuration layouts serve the sizes "
             "3, 4, 6 and 8");
    return false;
  }
  s_.size = size;
  s_.cellsPerSide = kTileCells * size;
  // One record for each position on each of the four sides: a die of size 3 has 48 cells per side
  // and 192 records.
  s_.iobs.assign(4 * static_cast<std::size_t>(s_.cellsPerSide), DieIobRecord());
  iobSeen_.assign(s_.iobs.size(), false);
  return true;
}

bool DieReader::readIob() {
  DiePosition site, iob, pad;
  int outputClass = 0, inputClass = 0;
  // An entry gives the site, its IOB and its pad, then optionally the output class and the input
  // class on the same line. An omitted class becomes 0, not none.
  bool ok = readDiePosition(in_, site) && readDiePosition(in_, iob) &&
            readDiePosition(in_, pad);
  if (ok && moreOnDieLine(in_)) {
    ok = readDelayClass(in_, outputClass);
    if (ok && moreOnDieLine(in_)) ok = readDelayClass(in_, inputClass);
  }
  // The order matters: valid(site) must hold before the site is used as an index into iobSeen_.
  // IOB and pad may be NONE, but the site itself may not.
  ok = ok && valid(site) && (!iob.given() || valid(iob)) && (!pad.given() || valid(pad)) &&
       outputClass <= 255 && inputClass <= 255 &&
       !iobSeen_[site.side * s_.cellsPerSide + site.position];
  if (!ok) {
    dieError("Bad IOB entry");
    return false;
  }
  DieIobRecord& r = record(site.side, site.position);
  if (iob.given()) {
    r.bytes[DieIobRecord::IOB_SIDE] = static_cast<std::uint8_t>(iob.side);
    r.bytes[DieIobRecord::IOB_POSITION] = static_cast<std::uint8_t>(iob.position);
  }
  if (pad.given()) {
    r.bytes[DieIobRecord::PAD_SIDE] = static_cast<std::uint8_t>(pad.side);
    r.bytes[DieIobRecord::PAD_POSITION] = static_cast<std::uint8_t>(pad.position);
  }
  r.bytes[DieIobRecord::OUTPUT_CLASS] = static_cast<std::uint8_t>(outputClass);
  r.bytes[DieIobRecord::INPUT_CLASS] = static_cast<std::uint8_t>(inputClass);
  iobSeen_[site.side * s_.cellsPerSide + site.position] = true;
  return true;
}

// A bad location fails the die without ending the reading of the file.
bool DieReader::readBuffer() {
  // Cleared first, so a CLBUF entry without a number, or with a bad one, leaves no buffer set, and
  // a later entry replaces an earlier one.
  s_.buffer = BufferLocation(-1);
  if (!moreOnDieLine(in_)) return true;
  int location;
  if (!readInteger(in_, location)) {
    bufferError("Expected an integer for a buffer location, not " + nextToken().str());
    return false;
  }
  // On a side of 128 cells the accepted locations are 1 to 126.
  if (location >= 1 && location < s_.cellsPerSide - 1) {
    s_.buffer = BufferLocation(location);
    if (moreOnDieLine(in_)) {
      bufferError("Only one buffer currently supported: " + nextToken().str());
      return false;
    }
    return true;
  }
  bufferError("Invalid buffer location " + std::to_string(location) +
              ", must be between 1 and " + std::to_string(s_.cellsPerSide - 2));
  return false;
}

bool DieReader::readPin(SpecialPin pin) {
  DiePosition at;
  int kind = 0;
  // The kind is required even when the position is NONE. A second entry for the same pin is
  // refused, whatever it says.
  bool ok = readDiePosition(in_, at) && readPinKind(in_, kind) && !pinSeen_[pin.value()] &&
            (!at.given() || valid(at));
  if (!ok) {
    dieError("Bad IOB Side or Index for bit");
    return false;
  }
  if (at.given()) s_.pins[pin.value()] = DiePinRecord{at.side, at.position, kind};
  pinSeen_[pin.value()] = true;
  return true;
}

bool DieReader::completeTables() {
  // Every site and every real pin needs an entry; the extra record for "none" does not. The later
  // steps then work on a full table.
  for (bool seen : iobSeen_)
    if (!seen) return false;
  for (int code = 0; code < SpecialPin::kCount; ++code)
    if (!pinSeen_[code]) return false;
  for (int side = 0; side < 4; ++side) {
    for (int position = 0; position < s_.cellsPerSide; ++position) {
      const DieIobRecord& site = record(side, position);
      if (!site.hasPad()) continue;
      // Follows the link forward and writes it backward: if site 5 names the pad at position 9,
      // the record at 9 gets 5 as its pair. Indexing is within bounds because readIob has checked
      // the position.
      DieIobRecord& pad = record(site[DieIobRecord::PAD_SIDE], site[DieIobRecord::PAD_POSITION]);
      if (pad.hasPair()) return false;   // two sites name the same pad
      pad.bytes[DieIobRecord::PAIR_SIDE] = static_cast<std::uint8_t>(side);
      pad.bytes[DieIobRecord::PAIR_POSITION] = static_cast<std::uint8_t>(position);
    }
  }
  // A site without a pad of its own is configured through the IOB it names, which must
  // have one: a chain of pad-less sites could lead back to itself.
  for (const DieIobRecord& site : s_.iobs) {
    if (site.hasPad() || !site.hasIob()) continue;
    if (!record(site[DieIobRecord::IOB_SIDE], site[DieIobRecord::IOB_POSITION]).hasPad())
      return false;
  }
  for (int code = 0; code < SpecialPin::kCount; ++code) {
    const DiePinRecord& pin = s_.pins[code];
    if (!pin.isPlaced()) continue;
    // Enable pins have a byte of their own, so one site can carry an ordinary pin and an enable
    // pin, but two pins of the same sort on one site fail the die.
    int byte = SpecialPin(code).isEnablePin() ? DieIobRecord::ENABLE_PIN : DieIobRecord::PIN;
    DieIobRecord& r = record(pin.side, pin.position);
    if (r.bytes[byte] != DieIobRecord::kNone) return false;
    r.bytes[byte] = static_cast<std::uint8_t>(code);
  }
  return true;
}

bool DieReader::read(DieState& out) {
  if (!readHeader()) return false;
  bool ok = true;
  for (;;) {
    if (nextNonBlank(in_) == EOF) break;
    // The test for the end of the input consumed the first character of the word; it must go back
    // before the word is read.
    in_.unget();
    String word;
    readSymbol(in_, word);
    if (word == "IOB") {
      if (!readIob()) return false;
    } else if (word == "CLBUF") {
      // The failure is only remembered, so that errors in later entries are reported too; the
      // other entry types stop at once.
      if (!readBuffer()) ok = false;
    } else {
      SpecialPin pin = SpecialPin::fromName(word);
      if (!pin.isValid()) {
        dieError("Bad Bit type");
        return false;
      }
      if (!readPin(pin)) return false;
    }
  }
  if (!ok) return false;
  if (!completeTables()) {
    dieError("Failed to complete tables");
    return false;
  }
  // The only write to the caller's state, so a failed read leaves it as it was.
  out = std::move(s_);
  return true;
}

}  // namespace

// ---- the current die ------------------------------------------------------------------------

int Die::size() { return die().size; }
int Die::cellsPerSide() { return die().cellsPerSide; }

int Die::wireLength(Level level) {
  switch (level.value()) {
    case Level::LEVEL0: return 1;
    case Level::LEVEL1: return 4;
    case Level::LEVEL2: return 16;
    // This length depends on the current die and changes when another one is read; the other
    // levels are fixed.
    case Level::LEVEL3: return die().cellsPerSide;
    default: TW_FATAL();
  }
}

// Never -1, because the size is either the default 8 or one that readHeader accepted.
int Die::deviceSizeCode() { return deviceSizeCodeOf(die().size); }
const Part* Die::part() { return die().part; }
bool Die::hasTables() { return !die().iobs.empty(); }
const BufferLocation& Die::bufferLocation() { return die().buffer; }

const DieIobRecord& dieIobRecord(Side side, int position) {
  static const DieIobRecord kNoRecord;
  TW_CHECK(isValidDieSide(side) && isValidDiePosition(position));
  // The returned reference points into the current table once a die has been read; do not keep it
  // across another readDieFile or resetDieState, which replace that table.
  if (die().iobs.empty()) return kNoRecord;
  return die().iobs[side * die().cellsPerSide + position];
}

bool isValidDieSide(int side) { return side >= 0 && side < 4; }
bool isValidDiePosition(int position) { return position >= 0 && position < die().cellsPerSide; }

const DiePinRecord& specialPinRecord(int code) {
  // The code SpecialPin::kCount is accepted too, as the table has one record more than there are
  // pins.
  TW_CHECK(code >= 0 && code < kPinRecords);
  return die().pins[code];
}

bool BufferLocation::isWithin(const Point& p, const Point& q) const {
  if (!isSet()) return false;
  // The two coordinate moves are added with their signs, so opposite moves cancel: from (10,10) to
  // (20,5) the distance is 5, not 15.
  return std::abs((q.x + q.y) - (p.x + p.y)) >= location_;
}

int BufferLocation::distanceBeyond(const Point& a, const Point& b) const {
  int d = std::abs((a.x + a.y) - (b.x + b.y));
  // A distance of 5 becomes 1 with the buffer at 4, but stays 5 with the buffer at 6.
  if (isSet() && d >= location_) d -= location_;
  return d;
}

bool readDieFile(const String& directory, const Part* part) {
  String file = part ? normalizeSeparators(part->dieFile()) : String(kDefaultDieFile);
  String path = joinPath(normalizeSeparators(directory), file);
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!fileExists(path) || !in) {
    reportMessage(Severity::Error, MessageModule::PackageFile, path, kMsgCannotOpenFile,
                  "die file");
    return false;
  }
  ReaderPosition position(path);
  DieState fresh;
  fresh.part = part;
  if (!DieReader(in, path).read(fresh)) return false;
  // read() replaced the whole state with the reader's own, whose part is null, so the part has to
  // be set again after it.
  fresh.part = part;
  die() = std::move(fresh);
  // The configuration addresses follow the die.
  setDeviceSize(Die::deviceSizeCode());
  return true;
}

void resetDieState() {
  die() = DieState();
  // Must follow the assignment, since the code is taken from the die now current: size 8, code 3.
  setDeviceSize(Die::deviceSizeCode());
}

}  // namespace tw
