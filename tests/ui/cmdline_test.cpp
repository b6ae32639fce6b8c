#include <gtest/gtest.h>

#include "core/cmdline.h"

namespace tw::ui {
namespace {

struct CommandLineCase {
  const char* text;
  bool minimized;
  bool journalGiven;
  const char* journalPath;
  bool fileGiven;
  const char* filePath;
};

TEST(ParseCommandLine, ReadsOptionsAndTheLastFileName) {
  const CommandLineCase cases[] = {
      {"", false, false, "", false, ""},
      {"-I x.des", true, false, "", true, "x.des"},
      {"-iconic", true, false, "", false, ""},
      {"-Lj.log", false, true, ".log", false, ""},
      {"-L j.log", false, true, "j.log", false, ""},
      {"-l j.log a.des", false, true, "j.log", true, "a.des"},
      {"a.des -L", false, true, "", true, "a.des"},
      {"-Lj", false, true, "", false, ""},
      {"a.des b.des", false, false, "", true, "b.des"},
      {"\"x.des\"", false, false, "", true, "x.des\""},
      {"-q /d/y.des", false, false, "", true, "/d/y.des"},
      {"\\d\\y.des", false, false, "", true, "\\d\\y.des"},
      {"./y.des\t-", false, false, "", true, "./y.des"},
      {"-x=1 * \xc3\x9c.des", false, false, "", true, "\xc3\x9c.des"},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLineOptions o = parseCommandLine(c.text);
    EXPECT_EQ(o.minimized, c.minimized);
    EXPECT_EQ(o.journalGiven, c.journalGiven);
    EXPECT_EQ(o.journalPath, c.journalPath);
    EXPECT_EQ(o.fileGiven, c.fileGiven);
    EXPECT_EQ(o.filePath, c.filePath);
  }
}

TEST(ParseCommandLine, JoinsTheArgumentsAfterTheProgramName) {
  const char* argv[] = {"tarnwell", "-L", "j.log", "x.des"};
  EXPECT_EQ(joinArguments(4, argv), "-L j.log x.des");
  EXPECT_EQ(parseCommandLine(joinArguments(4, argv)).journalPath, "j.log");
  EXPECT_EQ(joinArguments(1, argv), "");
}

TEST(CommandLineStatement, RunsTheTextBeforeTheFirstLineBreak) {
  struct Case {
    const char* edit;
    std::optional<std::string> statement;
  };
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
