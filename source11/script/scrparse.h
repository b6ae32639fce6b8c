#pragma once
// The script's scanner and parser. Each parse holds its whole state (input, line counter,
// modes, stacks) in objects of its own, so a parse started while another is under way (a
// script opened from a command line being parsed) leaves the outer one as it was.

#include <iosfwd>
#include <string>
#include <vector>

namespace tw {

class ScriptSession;

// What the scanner does beside making tokens.
struct ScannerModes {
  bool echo = false;          // every token and blank is echoed to the Script window
  bool lineNumbers = false;   // syntax errors read "line %d: %s"
  bool commandLine = false;   // a tab ends a command typed without parentheses (COMPLETE)
  // The script a syntax error names before its line: set for a script opened from another,
  // whose line numbers alone would be read as the outer script's.
  std::string source;
};

// The scanner's state for one parse; flex keeps it as its extra data.
struct ScannerState {
  std::istream* input = nullptr;
  ScannerModes modes;
  int line = 1;
  int errors = 0;
};

// The deepest nesting of statements and expressions a script may have; deeper input is
// refused with "yacc stack overflow".
constexpr int kScriptNestingLimit = 2000;

// Parses `input` to its end. 0 when the whole input was accepted (the statements are then
// appended to the session), 1 after a syntax error, a failed parse-time check or too deep a
// nesting; each is reported through scriptSyntaxError.
int parseScript(ScriptSession& session, std::istream& input, const ScannerModes& modes);

// What the grammar's actions reach: the session the statements go to and the scanner's state.
struct ParseContext {
  ScriptSession* session;
  ScannerState* scanner;
};

// One token of scanScriptText: its number, and its value for the tokens that carry one.
struct ScannedToken {
  int token;
  float number;       // CONSTANT, DIR, SIDE
  std::string text;   // IDENTIFIER; STRING with its quotes, escapes read
  int line;           // the line counter after the token
};
std::vector<ScannedToken> scanScriptText(const std::string& text, const ScannerModes& modes);

// Raises the error counter and writes the message, with "line %d: " before it when line
// numbers are on (and the script's name before that when the modes name one), to the Script
// window.
void scriptSyntaxError(ScannerState& scanner, const char* message);

}  // namespace tw
