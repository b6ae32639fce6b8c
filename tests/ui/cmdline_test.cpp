/*
 * Checks by tables how program arguments and typed statements are read. One test hands argument
 * lists to parseCommandLine() and compares each field of the result; the other hands edit text to
 * commandLineStatement() and compares the statement it yields. The rows share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "core/cmdline.h"

#include <string>
#include <vector>

namespace tw::ui {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  bool minimized;
  bool journalGiven;
  const char* journalPath;
  bool fileGiven;
  const char* filePath;
};

TEST(ParseCommandLine, ReadsOptionsAndTheLastFileArgumentWhole) {
  // The character right after -L is dropped, be it "=", a blank or a letter: "-L=j.log" gives
  // "j.log", but "-Lj.log" gives ".log". A bare -L takes the next argument, or an empty path at
  // the end of the line.
  const CommandLineCase cases[] = {
      {{}, false, false, "", false, ""},
      {{"-I", "x.des"}, true, false, "", true, "x.des"},
      {{"-iconic"}, true, false, "", false, ""},
      {{"-Lj.log"}, false, true, ".log", false, ""},
      {{"-L=j.log"}, false, true, "j.log", false, ""},
      {{"-L j.log"}, false, true, "j.log", false, ""},
      {{"-L", "j.log"}, false, true, "j.log", false, ""},
      {{"-l", "my log.txt", "a.des"}, false, true, "my log.txt", true, "a.des"},
      {{"a.des", "-L"}, false, true, "", true, "a.des"},
      {{"-Lj"}, false, true, "", false, ""},
      {{"a.des", "b.des"}, false, false, "", true, "b.des"},
      {{"-q", "/d/y.des"}, false, false, "", true, "/d/y.des"},
      {{"\\d\\y.des"}, false, false, "", true, "\\d\\y.des"},
      {{"", "-x=1", "\xc3\x9c.des"}, false, false, "", true, "\xc3\x9c.des"},
      // A path with blanks, quotation marks or brackets is one argument, taken whole.
      {{"/d/my design.edn"}, false, false, "", true, "/d/my design.edn"},
      {{"my copy (v1.2).des"}, false, false, "", true, "my copy (v1.2).des"},
      {{"\"x.des\""}, false, false, "", true, "\"x.des\""},
      {{"-I", " lead.des"}, true, false, "", true, " lead.des"},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CommandLineOptions o = parseCommandLine(c.arguments);
    EXPECT_EQ(o.minimized, c.minimized);
    EXPECT_EQ(o.journalGiven, c.journalGiven);
    EXPECT_EQ(o.journalPath, c.journalPath);
    EXPECT_EQ(o.fileGiven, c.fileGiven);
    EXPECT_EQ(o.filePath, c.filePath);
  }
}

TEST(CommandLineStatement, RunsTheTextBeforeTheFirstLineBreak) {
  struct Case {
    const char* edit;
    std::optional<std::string> statement;
  };
  // Leading line breaks are skipped, then a break must still follow the text: "\ny;" gives
  // nothing, "\ny;\n" gives "y;" and a tab. The break, with its "\r", is replaced by that tab.
  const Case cases[] = {
      {"x = 1;", std::nullopt},
      {"x = 1;\n", "x = 1;\t"},
      {"x = 1;\r\n", "x = 1;\t"},
      {"a\nb\n", "a\t"},
      {"\n", std::nullopt},
      {"\ny;", std::nullopt},
      {"\ny;\n", "y;\t"},
      {"\r\n\ny;\n", "y;\t"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    EXPECT_EQ(commandLineStatement(c.edit), c.statement);
  }
}

}  // namespace
}  // namespace tw::ui
