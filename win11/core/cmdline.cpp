/*
 * Sorts the program's arguments into start options in one pass, and cuts the first finished
 * statement out of the command bar's text; the two functions share no state.
 */
#include "core/cmdline.h"

#include <algorithm>

namespace tw::ui {

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.empty()) continue;
    if (argument[0] != '-') {
      options.filePath = argument;
      options.fileGiven = true;
      continue;
    }
    // A lone "-" yields the null character, which matches no option, so it is skipped.
    const char option = argument.size() > 1 ? argument[1] : '\0';
    if (option == 'I' || option == 'i') {
      options.minimized = true;
    } else if (option == 'L' || option == 'l') {
      options.journalGiven = true;
      if (argument.size() > 2) {
        // One separator character after the option; a path written straight after "-L"
        // loses its first character to it.
        options.journalPath = argument.substr(std::min<std::size_t>(3, argument.size()));
      } else if (i + 1 < arguments.size()) {
        // Advancing i consumes the path, so it isn't read again as a file or option, even if it
        // starts with "-".
        options.journalPath = arguments[++i];
      }
    }
  }
  return options;
}

std::optional<std::string> commandLineStatement(std::string_view editText) {
  std::size_t start = 0;
  while (start < editText.size() && isLineBreak(editText[start])) ++start;
  const std::string_view rest = editText.substr(start);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // "place\r\nroute" gives "place" and a tab; the rest is not returned.
    if (isLineBreak(rest[i])) return std::string(rest.substr(0, i)) + '\t';
  }
  return std::nullopt;
}

}  // namespace tw::ui
