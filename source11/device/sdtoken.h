#pragma once
// The letters of resource designators, shared by their writing and their reading, and the
// hand-written lexer that cuts designator text into tokens for the designator parser.
//
// The lexer leaves the values of the tokens it reads in one program-wide state, which the
// parser reads after each token; the values stay from one token, and one text, to the next.

#include "design/globsig.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"

namespace tw {

// Letter maps; a value outside its map is a fatal report.
char sideLetter(Side side);                // b t l r
char directionLetter(Direction direction);  // n s e w
int levelNumber(Level level);               // 1 4 16 0
const char* iobInputSuffix(int index);      // "ea" "da" "df"
const char* iobOutputSuffix(int index);     // "dd" "dt" "db" "eb"
const char* globalSignalDesignator(GlobalSignal signal);   // "gz" "g1" ... "gw"

enum DesignatorToken : int {
  TOKEN_POINT = 0,            // y after an x part: the point
  TOKEN_GLOBAL = 1,           // a global line: the signal
  TOKEN_SIDE = 2,             // a side letter with a position
  TOKEN_NUMBER = 3,
  TOKEN_DIRECTION = 6,
  TOKEN_CLOCK_OR_CLEAR = 8,   // k: N_CLOCK at LEVEL1; r at a designator's end: S_CLEAR at LEVEL2
  TOKEN_INPUT_INDEX = 9,      // i and a number
  TOKEN_IOB_INPUT = 10,       // number = the IOB input index
  TOKEN_IOB_OUTPUT = 11,      // number = the IOB output index
  TOKEN_MUX_LETTER = 12,      // f, m, o or n
  TOKEN_ERROR = 13
};

struct DesignatorLexerState {
  int x = kUndefinedCoord;
  int y = kUndefinedCoord;
  Side side = Side(Side::NONE);
  int position = 0;
  GlobalSignal globalSignal = GlobalSignal(11);   // none
  char muxLetter = 0;
  int number = 0;
  Direction direction = Direction(11);   // none
  Level level = Level(Level::LEVEL0);
};

DesignatorLexerState& designatorLexer();
// Back to the values of a fresh program. For tests.
void resetDesignatorLexer();

// Reads one token at the cursor, moves the cursor past it and answers its code. Letters
// are accepted in either case. An unusable character answers TOKEN_ERROR; the lexer never
// reports and never moves past the end of the text.
int nextDesignatorToken(const char*& cursor);

// Sets the lexer's level from its number: 0 or 64 LEVEL3, 1 LEVEL0, 4 LEVEL1, 16 LEVEL2; any
// other number answers false and leaves the level.
bool levelFromNumber();

bool isListSeparator(const char* cursor);   // ";"
bool isItemSeparator(const char* cursor);   // ","
bool isEndOfText(const char* cursor);       // the terminating zero
bool isDesignatorEnd(const char* cursor);   // any of the three

}  // namespace tw
