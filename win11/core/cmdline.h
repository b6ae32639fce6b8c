#pragma once
// What the desktop program reads from its command line, and what a line typed into the
// main frame's command-line bar runs. Toolkit-free, so both are tested without a display.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

struct CommandLineOptions {
  std::string journalPath;    // "-L" path; empty when "-L" ended the line
  bool journalGiven = false;
  std::string filePath;       // the last file argument
  bool fileGiven = false;
  bool minimized = false;     // "-I"
};

// Reads the program's arguments after its name, each whole, left to right: "-I" (any case)
// asks for a minimized start; "-L" (any case) alone takes the next argument whole as the
// journal path, and "-L" with more in the same argument takes what follows its third
// character, the separator ("-L=j.log"); other options are skipped. Any other non-empty
// argument is a file path, taken whole with its blanks, quotation marks and brackets as the
// shell or the file manager passed it; a later one replaces an earlier one.
CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments);

// The statement a command-line edit text asks to run: the text before its first line break
// ("\n" or "\r") followed by one tab, or nothing while no line break follows the text.
// Leading line breaks are ignored, so a stray Enter never blocks the lines typed after it.
std::optional<std::string> commandLineStatement(std::string_view editText);

}  // namespace tw::ui
