// The script session: typed lines and command-line mode, script files and their check,
// syntax errors with their lines, nested runs, the reset, the refusal lines of built-in
// commands and the journal round trip.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "scripttest.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw::test {
namespace {

int gPlaceCalls = 0;
ScriptValue* place(ExprNode*) {
  ++gPlaceCalls;
  return allocateValueCell(ScriptValue(1.0f));
}

String gInnerDirectory;
// Runs inner.qsc from within whatever is running now.
ScriptValue* runInner(ExprNode*) {
  return allocateValueCell(ScriptValue(runScriptFile(gInnerDirectory, String("inner.qsc")) ? 1.0f
                                                                                            : 0.0f));
}

ScriptValue* clearSession(ExprNode*) {
  clearScriptSession();
  return allocateValueCell(ScriptValue(1.0f));
}

class SessionTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    gPlaceCalls = 0;
    directory_ = scratchDirectory(
        std::string("script-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    gInnerDirectory = String(directory_);
  }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(directory_ + "/" + name, std::ios::binary) << text;
  }
  bool runFile(const std::string& name) {
    return runScriptFile(String(directory_), String(name));
  }
  bool runStream(const std::string& text) {
    std::istringstream in(text);
    return runScriptStream(in);
  }
  // Makes the name a built-in function in the current session.
  void defineCommand(const char* name, BuiltinHandler handler) { setVar(name, ScriptValue(handler)); }

  std::string directory_;
};

TEST_F(SessionTest, ATypedLineKeepsVariablesAndAScriptStartsWithout) {
  EXPECT_TRUE(run("x = 5;"));
  EXPECT_TRUE(run("y = x + 1;"));
  EXPECT_EQ(number("y"), 6.0f);
  EXPECT_FALSE(run("z = x; w = undefinedName;"));   // only the last statement runs
  EXPECT_FALSE(var("z").isDefined());
  EXPECT_FALSE(runStream("y = x;\n"));
  EXPECT_FALSE(var("y").isDefined());
  // Two runs of one script start from the same empty state.
  write("twice.qsc", "if (sizeof n) x = 2; else x = 1;\nn = 1;\n");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(runFile("twice.qsc"));
    EXPECT_EQ(number("x"), 1.0f);
  }
}

TEST_F(SessionTest, CommandLineModeCallsANameEndedByATab) {
  run(";");
  defineCommand("place", place);
  EXPECT_TRUE(run("place\t"));
  EXPECT_EQ(gPlaceCalls, 1);
  // With parentheses the call runs while the line is parsed; the statement left is empty.
  EXPECT_FALSE(run("place()\t"));
  EXPECT_EQ(gPlaceCalls, 2);
  EXPECT_FALSE(run("x = 1; place()\t"));
  EXPECT_EQ(gPlaceCalls, 3);
  run("n = 4;");
  EXPECT_FALSE(run("n\t"));
  EXPECT_EQ(messages(), "");
  EXPECT_FALSE(run("place();\t"));
  EXPECT_FALSE(run("x = 1\t"));
  EXPECT_EQ(messages(), "syntax error\nsyntax error\n");
  EXPECT_EQ(gPlaceCalls, 3);
}

TEST_F(SessionTest, SyntaxErrorsAndTheirLines) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"", "line 1: syntax error\n"},
      {"x = 1", "line 1: syntax error\n"},
      {"x = 1;\n// comment\ny = = 2;\n", "line 3: syntax error\n"},
      {"x = 1;\r\n// comment\r\ny = = 2;\r\n", "line 3: syntax error\n"},
      {"s = \"two\nlines\";\nq = ;\n", "line 3: syntax error\n"},
      {"a ? b : c = 1;", "line 1: syntax error\n"},
      {"x . y;", "line 1: syntax error\n"},
      {"return;", "line 1: syntax error\n"},
      {"x = 1; \xE9", "line 1: syntax error\n"},
      {"foo();", "couldn't find function foo\n"},
  };
  for (const Case& c : cases) {
    clearOutput();
    EXPECT_FALSE(runStream(c.script)) << c.script;
    EXPECT_EQ(messages(), c.message) << c.script;
  }
  // A script run before does not move the line count of the next one.
  write("bad.qsc", "x = 1;\n// comment\ny = = 2;\n");
  clearOutput();
  EXPECT_FALSE(runFile("bad.qsc"));
  EXPECT_EQ(messages(), "line 3: syntax error\n");
}

TEST_F(SessionTest, AcceptedOddities) {
  for (const char* script : {"x = 1; x -> y;", "5 = 1;", "-x = 1;", "l: x = 1;", "case 1: x = 2;",
                             "func f(a, b) { x = 1; } x = 1;", "func g(); x = 1;"}) {
    clearOutput();
    EXPECT_TRUE(runStream(script)) << script << messages();
  }
}

TEST_F(SessionTest, TheCheckReportsFailingStatementsAndSwitch) {
  EXPECT_TRUE(runStream("x = 1;\nfoo(\"%n%s\");\ny = 2;\n"));
  EXPECT_EQ(messages(), "couldn't find function foo\n");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_EQ(reports()[0].id, 49440);
  EXPECT_EQ(reports()[0].text,
            "Script: problem in     foo(\"%n%s\");: Error in expression or statement");
  // The warning does not stop the script: it ran. The failed statement is counted.
  EXPECT_EQ(number("y"), 2.0f);
  EXPECT_EQ(scriptFaultCount(), 1);
  // A call with arguments of an unknown function is no error while a typed line runs.
  clearOutput();
  EXPECT_FALSE(run("foo(1);"));
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(scriptFaultCount(), 1);
  EXPECT_FALSE(runStream("x = 1; switch (x) { }"));
  EXPECT_FALSE(var("x").isDefined());
}

TEST_F(SessionTest, AScriptEndingInCommentsAnswersByItsLastStatement) {
  EXPECT_TRUE(runStream("x = 1;\n// INFO: done\n// WARNING: also done"));
  EXPECT_FALSE(runStream("x = undefinedName;\n// done\n"));
}

TEST_F(SessionTest, CrLfScriptsRun) {
  write("crlf.qsc", "x = 1;\r\ns = \"a\r\nb\";\r\ny = x + 1;\r\n");
  EXPECT_TRUE(runFile("crlf.qsc"));
  EXPECT_EQ(number("y"), 2.0f);
  EXPECT_STREQ(var("s").text(), "a\nb");
}

// Editors on other systems start a text file with a byte-order mark: it is no statement.
TEST_F(SessionTest, AByteOrderMarkAtTheStartIsSkipped) {
  write("bom.qsc", "\xEF\xBB\xBFx = 1;\ny = x + 1;\n");
  EXPECT_TRUE(runFile("bom.qsc")) << messages();
  EXPECT_EQ(number("y"), 2.0f);
  // Only at the start: elsewhere the bytes are what they are.
  write("inside.qsc", "x = 1;\n\xEF\xBB\xBFy = 2;\n");
  clearOutput();
  EXPECT_FALSE(runFile("inside.qsc"));
  EXPECT_EQ(messages(), "line 2: syntax error\n");
}

TEST_F(SessionTest, MissingFilesAndDirectoriesAnswerFalseQuietly) {
  EXPECT_FALSE(runFile("absent.qsc"));
  EXPECT_FALSE(runScriptFile(String(directory_ + "/nowhere"), String("x.qsc")));
  EXPECT_EQ(messages(), "");
  EXPECT_TRUE(reports().empty());
}

TEST_F(SessionTest, TooDeepNestingIsRefusedNotOverflowed) {
  std::string deepParens = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
  std::string longChain = "x = 1";
  for (int i = 0; i < 5000; ++i) longChain += " - 1";
  longChain += ";";
  std::string deepBlocks = std::string(5000, '{') + std::string(5000, '}');
  for (const std::string& script : {deepParens, longChain, deepBlocks}) {
    clearOutput();
    EXPECT_FALSE(runStream(script));
    EXPECT_EQ(messages(), "line 1: yacc stack overflow\n");
  }
  std::string fine = "x = 1";
  for (int i = 0; i < 500; ++i) fine += " - 1";
  EXPECT_TRUE(runStream(fine + ";"));
  EXPECT_EQ(number("x"), -499.0f);
}

TEST_F(SessionTest, AScriptRunFromARunningScriptLeavesTheOuterStateAlone) {
  write("inner.qsc", "a = 10; inner = 1;\n");
  run(";");
  ScriptSession& session = *scriptSession();
  defineCommand("runInner", runInner);
  std::istringstream in("a = 1; r = runInner(); b = a; c = inner; d = 1;\n");
  ASSERT_EQ(parseScript(session, in, ScannerModes()), 0);
  EXPECT_TRUE(session.run());
  EXPECT_EQ(scriptSession(), &session);
  EXPECT_EQ(number("r"), 1.0f);
  EXPECT_EQ(number("b"), 1.0f);
  EXPECT_FALSE(var("c").isDefined());
  // The same from a typed line, while it is parsed.
  EXPECT_FALSE(run("runInner()\t"));
  EXPECT_EQ(scriptSession(), &session);
  EXPECT_EQ(number("a"), 1.0f);
}

TEST_F(SessionTest, AScriptThatOpensItselfIsRefusedAndTheOuterGoesOn) {
  CommandSession session;
  setEditSession(&session);
  write("self.qsc", "open(\"self.qsc\"); after = 1;\n");
  write("a.qsc", "open(\"b.qsc\"); inA = 1;\n");
  write("b.qsc", "open(\"./a.qsc\"); inB = 1;\n");
  struct Case {
    const char* file;
    const char* refused;
    const char* lastSet;
  } cases[] = {{"self.qsc", "self.qsc", "after"}, {"a.qsc", "a.qsc", "inA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearReports();
    EXPECT_TRUE(session.openFile(String(directory_ + "/" + c.file)));
    std::vector<std::string> refusals = reportTexts(kMsgScriptAlreadyRunning);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find(std::string("Script ") + c.refused + " is already running"),
              std::string::npos)
        << refusals[0];
    for (const test::Report& r : reports()) {
      if (r.id == kMsgScriptAlreadyRunning) {
        EXPECT_EQ(r.severity, int(Severity::Error));
      }
    }
    EXPECT_EQ(number(c.lastSet), 1.0f);
  }
  // Once it has ended, the same script opens again.
  clearReports();
  EXPECT_TRUE(session.openFile(String(directory_ + "/b.qsc")));
  EXPECT_EQ(reportTexts(kMsgScriptAlreadyRunning).size(), 1u);
  setEditSession(nullptr);
}

TEST_F(SessionTest, AResetAskedForDuringARunWaitsForItsEnd) {
  run(";");
  defineCommand("clearSession", clearSession);
  EXPECT_TRUE(run("x = 1;"));
  EXPECT_TRUE(run("y = clearSession();"));
  EXPECT_FALSE(var("x").isDefined());   // reset once the line had run
  EXPECT_FALSE(var("clearSession").isDefined());
}

TEST_F(SessionTest, RefusalLinesOfBuiltInCommands) {
  reportCommandError(1, nullptr);
  reportCommandError(5, place);
  EXPECT_EQ(messages(), "Error, unrecognised function\nError, unrecognised function\n");
}

TEST_F(SessionTest, ValuesRoundTripThroughTheJournal) {
  closeJournal();
  setJournalFileName(String(directory_ + "/session.log"));
  ASSERT_TRUE(openJournal());
  ScriptValue original("quote \" backslash \\ cr \r lf \n end");
  {
    bool open = false;
    std::ostream& journal = journalStream(open);
    ASSERT_TRUE(open);
    journal << "s = " << original << ";\n";
    journal << "n = " << ScriptValue(1234567.0f) << " + " << ScriptValue(0.1f) << ";\n";
  }
  // A report with line ends stays one comment line.
  reportMessage(Severity::Warning, MessageModule::Script, String("Log"), 49411,
                "first\nsecond\r\nthird");
  closeJournal();
  std::ifstream in(directory_ + "/session.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("// WARNING: Script: Log: first second  third\n"), std::string::npos)
      << text.str();
  EXPECT_TRUE(runFile("session.log"));
  EXPECT_STREQ(var("s").text(), original.text());
  EXPECT_EQ(number("n"), 1234567.0f + 0.1f);
}

}  // namespace
}  // namespace tw::test
