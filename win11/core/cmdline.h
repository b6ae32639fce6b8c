#pragma once
// What the desktop program reads from its command line, and what a line typed into the
// main frame's command-line bar runs. Toolkit-free, so both are tested without a display.

#include <optional>
#include <string>
#include <string_view>

namespace tw::ui {

struct CommandLineOptions {
  std::string journalPath;    // "-L" path; empty when "-L" ended the text
  bool journalGiven = false;
  std::string filePath;       // the last file name on the line
  bool fileGiven = false;
  bool minimized = false;     // "-I"
};

// Reads the program's arguments joined by blanks, left to right: "-I" (any case) asks for a
// minimized start, "-L" takes the journal path after one separator character, other options
// are skipped to the next white space; a letter, digit, "\", "/" or "." starts a file name
// (a later one replaces an earlier one); anything else is skipped. Paths hold no blanks and
// quotation marks are not delimiters.
CommandLineOptions parseCommandLine(std::string_view text);

// The arguments after the program name, joined by single blanks.
std::string joinArguments(int argc, const char* const* argv);

// The statement a command-line edit text asks to run: the text before its first line break
// ("\n" or "\r") followed by one tab, or nothing while no line break follows the text.
// Leading line breaks are ignored, so a stray Enter never blocks the lines typed after it.
std::optional<std::string> commandLineStatement(std::string_view editText);

}  // namespace tw::ui
