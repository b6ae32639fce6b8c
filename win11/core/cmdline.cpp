#include "core/cmdline.h"

#include <algorithm>
#include <cctype>

namespace tw::ui {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Bytes of UTF-8 sequences start file names too: a name such as "Ü.des" must not vanish.
bool startsFileName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || c == '\\' || c == '/' || c == '.' || u >= 0x80;
}

std::size_t skipWord(std::string_view text, std::size_t i) {
  while (i < text.size() && !isBlank(text[i])) ++i;
  return i;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

CommandLineOptions parseCommandLine(std::string_view text) {
  CommandLineOptions options;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '-') {
      const char option = i + 1 < text.size() ? text[i + 1] : '\0';
      if (option == 'I' || option == 'i') {
        options.minimized = true;
        i = skipWord(text, i + 2);
      } else if (option == 'L' || option == 'l') {
        // The option and one separator character; a path written straight after "-L" loses
        // its first character to the separator.
        const std::size_t start = std::min(i + 3, text.size());
        const std::size_t end = skipWord(text, start);
        options.journalPath = std::string(text.substr(start, end - start));
        options.journalGiven = true;
        i = end;
      } else {
        i = skipWord(text, i + 1);
      }
    } else if (startsFileName(c)) {
      const std::size_t end = skipWord(text, i);
      options.filePath = std::string(text.substr(i, end - i));
      options.fileGiven = true;
      i = end;
    } else {
      ++i;
    }
  }
  return options;
}

std::string joinArguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

std::optional<std::string> commandLineStatement(std::string_view editText) {
  std::size_t start = 0;
  while (start < editText.size() && isLineBreak(editText[start])) ++start;
  const std::string_view rest = editText.substr(start);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (isLineBreak(rest[i])) return std::string(rest.substr(0, i)) + '\t';
  }
  return std::nullopt;
}

}  // namespace tw::ui
