/*
 * Holds the letter tables for writing designators and the lexer for reading them. The lexer looks
 * at the letter under the cursor, sometimes also at what follows, then moves the cursor and
 * answers a token code, leaving the token's values in one shared state. A caller must take those
 * values before asking for a token that overwrites them. Table order matters throughout, because
 * the writers index by enum value and the lexer turns a found index back into a value.
 */
#include "device/sdtoken.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "foundation/util.h"

namespace tw {

namespace {

constexpr char kSideLetters[] = {'b', 't', 'l', 'r'};
// Only four directions have a letter; resourceText in sdstring writes N_CLOCK and S_CLEAR as k and
// r by itself.
constexpr char kDirectionLetters[] = {'n', 's', 'e', 'w'};
constexpr int kLevelNumbers[] = {1, 4, 16, 0};
constexpr const char* kIobInputSuffixes[] = {"ea", "da", "df"};
// No pair occurs in both suffix tables, so the two letters alone decide between an IOB input and
// an IOB output.
constexpr const char* kIobOutputSuffixes[] = {"dd", "dt", "db", "eb"};
// Indexed by the signal, GLOBAL_ZERO to GLOBAL_REGWORD.
constexpr const char* kGlobalDesignators[] = {"gz", "g1", "g2", "gk", "gr",
                                              "go", "gl", "gs", "gd", "gw"};

template <class T, int N>
constexpr int countOf(const T (&)[N]) {
  // The length is deduced from the array, so the range checks follow when a table grows.
  return N;
}

// Holds 15 digits and the terminating zero.
constexpr int kDigitBufferSize = 16;

DesignatorLexerState& state() {
  // One instance serves the whole program, so two texts being read in turn overwrite each other's
  // values.
  static DesignatorLexerState lexer;
  return lexer;
}

// The cast matters because tolower is undefined for negative values other than EOF, which a plain
// char can hold.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Copies the run of digits at the cursor, stepping over it, and converts it. A run longer
// than the buffer, or a number beyond the integer range, does not convert.
bool readNumber(const char*& cursor) {
  char digits[kDigitBufferSize];
  int n = 0;
  bool overflow = false;
  while (isDigit(*cursor)) {
    // Surplus digits are dropped but still stepped over, so the cursor ends behind the whole run.
    // Leading zeros count too: sixteen digits fail even if their value is 4.
    if (n < kDigitBufferSize - 1)
      digits[n++] = *cursor;
    else
      overflow = true;
    ++cursor;
  }
  digits[n] = '\0';
  if (n == 0 || overflow) return false;
  long value = std::strtol(digits, nullptr, 10);
  if (value > INT_MAX) return false;
  // Written only on success; a failed read leaves the previous number in place.
  state().number = static_cast<int>(value);
  return true;
}

// Steps over a letter and the character after it, never past the end of the text.
void stepOverPair(const char*& cursor) {
  // The second step is conditional because the letter may be the last character, as in a text
  // ending in "d".
  ++cursor;
  if (*cursor != '\0') ++cursor;
}

// The index of the two-letter suffix in the table, or -1.
template <int N>
int suffixIndex(const char* const (&table)[N], char first, char second) {
  for (int i = 0; i < N; ++i)
    if (table[i][0] == first && table[i][1] == second) return i;
  return -1;
}

int sideToken(const char*& cursor, Side side) {
  // The side is stored before the number is read, so a failure changes the side but not the
  // position. "b6" gives BOTTOM and position 6.
  state().side = side;
  ++cursor;
  if (!readNumber(cursor)) return TOKEN_ERROR;
  state().position = state().number;
  return TOKEN_SIDE;
}

int directionToken(const char*& cursor, Direction direction) {
  state().direction = direction;
  ++cursor;
  return TOKEN_DIRECTION;
}

}  // namespace

char sideLetter(Side side) {
  if (side.value() < 0 || side.value() >= countOf(kSideLetters)) fatalError("sdtoken", 57);
  return kSideLetters[side.value()];
}

char directionLetter(Direction direction) {
  if (direction.value() < 0 || direction.value() >= countOf(kDirectionLetters))
    fatalError("sdtoken", 82);
  return kDirectionLetters[direction.value()];
}

int levelNumber(Level level) {
  if (level.value() < 0 || level.value() >= countOf(kLevelNumbers)) fatalError("sdtoken", 109);
  return kLevelNumbers[level.value()];
}

const char* iobInputSuffix(int index) {
  if (index < 0 || index >= countOf(kIobInputSuffixes)) fatalError("sdtoken", 128);
  return kIobInputSuffixes[index];
}

const char* iobOutputSuffix(int index) {
  if (index < 0 || index >= countOf(kIobOutputSuffixes)) fatalError("sdtoken", 145);
  return kIobOutputSuffixes[index];
}

const char* globalSignalDesignator(GlobalSignal signal) {
  int index = signal.value();
  if (index < 0 || index >= countOf(kGlobalDesignators)) fatalError("sdtoken", 189);
  return kGlobalDesignators[index];
}

DesignatorLexerState& designatorLexer() { return state(); }

void resetDesignatorLexer() { state() = DesignatorLexerState(); }

bool isListSeparator(const char* cursor) { return *cursor == ';'; }
bool isItemSeparator(const char* cursor) { return *cursor == ','; }
bool isEndOfText(const char* cursor) { return *cursor == '\0'; }
bool isDesignatorEnd(const char* cursor) {
  return isListSeparator(cursor) || isItemSeparator(cursor) || isEndOfText(cursor);
}

bool levelFromNumber() {
  switch (state().number) {
    case 0:
    // 64 is a second spelling of LEVEL3; levelNumber has one number per level and writes it as 0.
    case 64: state().level = Level(Level::LEVEL3); return true;
    case 1: state().level = Level(Level::LEVEL0); return true;
    case 4: state().level = Level(Level::LEVEL1); return true;
    case 16: state().level = Level(Level::LEVEL2); return true;
    default: return false;
  }
}

int nextDesignatorToken(const char*& cursor) {
  DesignatorLexerState& s = state();
  char c = *cursor;
  if (isDigit(c)) return readNumber(cursor) ? TOKEN_NUMBER : TOKEN_ERROR;
  // The range test is only a first sieve: 'a' and 'Z' pass it and fail in the switch's default.
  // The terminating zero is refused here with the cursor unmoved.
  if (!std::isalpha(static_cast<unsigned char>(c)) || c < 'B' || c > 'y') return TOKEN_ERROR;

  switch (lower(c)) {
    case 'b': return sideToken(cursor, Side(Side::BOTTOM));
    case 't': return sideToken(cursor, Side(Side::TOP));
    case 'l': return sideToken(cursor, Side(Side::LEFT));
    case 'r':
      // An r with a number is the right side, as in "r5"; a bare r must end the designator and
      // means clear. The side is set before this is known, so a clear also leaves RIGHT in the
      // state.
      s.side = Side(Side::RIGHT);
      ++cursor;
      if (readNumber(cursor)) {
        s.position = s.number;
        return TOKEN_SIDE;
      }
      if (!isDesignatorEnd(cursor)) return TOKEN_ERROR;
      s.direction = Direction(Direction::S_CLEAR);
      s.level = Level(Level::LEVEL2);
      return TOKEN_CLOCK_OR_CLEAR;
    case 'd':
    case 'e': {
      char first = lower(c);
      char second = lower(cursor[1]);
      int in = suffixIndex(kIobInputSuffixes, first, second);
      int out = suffixIndex(kIobOutputSuffixes, first, second);
      // An e that starts no suffix is the direction east, and only that letter is consumed: in
      // "e4" the 4 is left for the next token. A d has no such second meaning.
      if (first == 'e' && in < 0 && out < 0) return directionToken(cursor, Direction::EAST);
      stepOverPair(cursor);
      if (in >= 0) {
        s.number = in;
        return TOKEN_IOB_INPUT;
      }
      if (out >= 0) {
        s.number = out;
        return TOKEN_IOB_OUTPUT;
      }
      return TOKEN_ERROR;
    }
    case 'f':
    case 'm':
    case 'o':
      // Stored in lower case, so a parser can compare it with one letter whichever case was read.
      s.muxLetter = lower(c);
      ++cursor;
      return TOKEN_MUX_LETTER;
    case 'g': {
      char second = lower(cursor[1]);
      stepOverPair(cursor);
      for (int i = 0; i < countOf(kGlobalDesignators); ++i) {
        // The second letter is enough, as it differs in every table entry: "gk" matches index 3,
        // which becomes the signal's code.
        if (kGlobalDesignators[i][1] == second) {
          s.globalSignal = GlobalSignal(i);
          return TOKEN_GLOBAL;
        }
      }
      return TOKEN_ERROR;
    }
    case 'i': {
      const char* start = cursor;
      ++cursor;
      if (readNumber(cursor)) return TOKEN_INPUT_INDEX;
      // An i without a readable number puts the cursor back on the i, unlike the side, x and y
      // branches, which leave it where reading stopped.
      cursor = start;
      return TOKEN_ERROR;
    }
    case 'k':
      s.direction = Direction(Direction::N_CLOCK);
      // A k has no level number after it, so the level is filled in here together with the
      // direction.
      s.level = Level(Level::LEVEL1);
      ++cursor;
      return TOKEN_CLOCK_OR_CLEAR;
    case 'n':
      // A final n is the multiplexer letter, any other n is north. In "x3y4nn" the first n
      // therefore gives NORTH and the second the multiplexer letter, while in "x6y11n4" the n is a
      // direction.
      if (isDesignatorEnd(cursor + 1)) {
        s.muxLetter = 'n';
        ++cursor;
        return TOKEN_MUX_LETTER;
      }
      return directionToken(cursor, Direction::NORTH);
    case 's': return directionToken(cursor, Direction::SOUTH);
    case 'w': return directionToken(cursor, Direction::WEST);
    case 'x':
      ++cursor;
      if (!readNumber(cursor)) return TOKEN_ERROR;
      s.x = s.number;
      // The x part has no token of its own; the answer is the token behind it. "x6y11" thus takes
      // one call, which stores 6 and 11 and answers TOKEN_POINT.
      return nextDesignatorToken(cursor);
    case 'y':
      ++cursor;
      if (!readNumber(cursor)) return TOKEN_ERROR;
      s.y = s.number;
      return TOKEN_POINT;
    default: return TOKEN_ERROR;
  }
}

}  // namespace tw
