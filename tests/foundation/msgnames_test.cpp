// The message names: every named id has its text, and the engine's code names its ids.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "testsupport.h"

namespace tw {
namespace {

// The ids reserved for messages; a literal among them in code is a message id written bare.
// The desktop program's window texts (ids below 49152: 2, 4, 177...) share the table, but
// such small numbers in the engine are ordinary numbers.
bool inMessageRange(long value) {
  // The gap from 50000 to 50099 is deliberate in the check: 50000 in code is not taken for a
  // message id.
  return (value >= 49152 && value <= 49999) || (value >= 50100 && value <= 50699);
}

// The cast matters: isalnum is undefined for negative values, which a plain char above 127 may
// have.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The integer literals of C++ text, outside comments and string or character literals, that
// are message ids: "line: number" each.
std::vector<std::string> bareMessageIds(const std::string& text, const std::set<long>& named) {
  std::vector<std::string> found;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Jumps over a stretch of text while still counting its newlines, so the line numbers reported
  // after a comment or raw string stay right.
  auto skipTo = [&](std::size_t end) {
    for (; i < end && i < n; ++i)
      if (text[i] == '\n') ++line;
  };
  while (i < n) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      // Stops on the newline itself, not after it, so that the next turn of the loop counts the
      // line.
      std::size_t end = text.find('\n', i);
      skipTo(end == std::string::npos ? n : end);
    } else if (text.compare(i, 2, "/*") == 0) {
      std::size_t end = text.find("*/", i + 2);
      skipTo(end == std::string::npos ? n : end + 2);
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
               (i == 0 || !isWordChar(text[i - 1]))) {
      std::size_t open = text.find('(', i + 2);
      // Rebuilds the terminator from the delimiter between the quote and the parenthesis:
      // R"x(49250)x" ends at )x" and not at the first quote. Without a parenthesis the rest of the
      // text is skipped.
      std::string close = ")" + text.substr(i + 2, open - (i + 2)) + "\"";
      std::size_t end = open == std::string::npos ? n : text.find(close, open);
      skipTo(end == std::string::npos ? n : end + close.size());
    } else if (c == '"' ||
               (c == '\'' && (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // Inside the literal a backslash takes the next character with it, so an escaped quote does
      // not end it.
      ++i;
      while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c)) &&
               (i == 0 || (!isWordChar(text[i - 1]) && text[i - 1] != '.'))) {
      // Takes the whole token, with letters, dots and digit separators, so 0x49250 or 49250.0 is
      // judged as one literal and its digits are not picked out as an id.
      std::size_t end = i;
      while (end < n && (isWordChar(text[end]) || text[end] == '.' || text[end] == '\'')) ++end;
      std::string literal = text.substr(i, end - i);
      // Digits only, nine at most: the value then fits even a 32-bit long, and std::stol cannot
      // throw.
      bool plain =
          literal.find_first_not_of("0123456789") == std::string::npos && literal.size() < 10;
      if (plain) {
        long value = std::stol(literal);
        // Named ids below 49152 are let through as ordinary numbers. A named id outside the
        // reserved ranges, such as 61217, is caught by the set; a number within them is caught
        // even when it has no name.
        if ((named.count(value) != 0 && value >= 49152) || inMessageRange(value))
          found.push_back(std::to_string(line) + ": " + literal);
      }
      i = end;
    } else {
      ++i;
    }
  }
  return found;
}

std::set<long> namedIds() {
  return std::set<long>(std::begin(kNamedMessageIds), std::end(kNamedMessageIds));
}

TEST(MessageNames, EveryNamedIdHasItsText) {
  std::set<long> seen;
  for (int id : kNamedMessageIds) {
    // insert answers false for a value already present, so this fails when two names share an id.
    EXPECT_TRUE(seen.insert(id).second) << id;
    String text = lookupMessageText(id);
    EXPECT_FALSE(text.isEmpty()) << id;
    // A lookup that fails may still give a text that is not empty, so the placeholder is ruled out
    // as well.
    EXPECT_NE(text, String::format("MString %d not in table", id));
  }
  // Every message line of the file is named.
  std::ifstream in(std::string(TW_TEST_SOURCE_DIR) + "/res/messages.txt");
  ASSERT_TRUE(in);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++lines;
  // Compares counts only: a message line added to the file without a name makes the first number
  // larger.
  EXPECT_EQ(lines, seen.size());
}

TEST(MessageNames, NamesKeepTheirIdsAndTexts) {
  struct Case {
    int named;
    int id;
    const char* text;
  };
  // Pins a sample of names to their numbers and wording, so renumbering a constant or editing its
  // text shows up here.
  const Case cases[] = {
      {kMsgCannotOpenFile, 49183, "Cannot open file %s"},
      {kMsgText, 49411, "%s"},
      {kMsgCannotApplyReplace, 49444, "Cannot apply %s"},
      {kMsgNoPortOnPrimitive, 61217, "Could not find port %s on primitive %s"},
      {kMsgLineNameNotAccepted, 49991,
       "Line %s.  The name of this %s is not one the netlist reader accepts"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.named, c.id);
    EXPECT_EQ(lookupMessageText(c.named), c.text);
  }
}

TEST(MessageNames, ScannerFindsOnlyBareIdsInCode) {
  // Lies outside both reserved ranges, so the case that finds it passes only through the set of
  // named ids.
  const std::set<long> named{61217};
  struct Case {
    const char* code;
    std::vector<std::string> found;
  };
  // The first three must be found, the second also on the right line; the others hide ids in
  // comments, strings and a raw string, or use numbers that only resemble one.
  const Case cases[] = {
      {"report(x, 49250, a);", {"1: 49250"}},
      {"int id = ok ? 0 :\n  50310;", {"2: 50310"}},
      {"f(61217);", {"1: 61217"}},
      {"f(kMsgInternalError); // ERROR 49250\n/* 49250 */", {}},
      {"f(\"49250\", '4', R\"x(49250)x\");", {}},
      {"f(149250, 49250.0, 0x49250, x49250, 50000, 1'000);", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bareMessageIds(c.code, named), c.found) << c.code;
}

TEST(MessageNames, EngineCodeNamesItsMessageIds) {
  const std::set<long> named = namedIds();
  const std::filesystem::path root = std::filesystem::path(TW_TEST_SOURCE_DIR) / "source11";
  std::vector<std::string> bare;
  // Throws if the directory does not exist, so a wrong source path fails the test instead of
  // passing with nothing scanned.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& at : bareMessageIds(text.str(), named))
      bare.push_back(std::filesystem::relative(entry.path(), root).string() + ":" + at);
  }
  // Joins all finds into one message, so a single run shows every place to change.
  std::string list;
  for (const std::string& b : bare) list += "\n  " + b;
  EXPECT_TRUE(bare.empty()) << "message ids written as numbers (use kMsg<Name> of "
                               "\"foundation/msgids.h\"; scripts/name-message-ids.py converts):"
                            << list;
}

}   // namespace
}   // namespace tw
