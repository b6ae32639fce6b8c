// The built-in command table: its records and names, help, the refusal of a handler that is
// no command, and the lookup by journal id.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/scrbltin.h"
#include "script/scrhand.h"
#include "scripttest.h"
#include "session/journal.h"

namespace tw::test {
namespace {

class BuiltinTableTest : public ScriptTest {
protected:
  // The help lines without their module and context.
  std::vector<std::string> helpLines() const {
    std::vector<std::string> lines;
    const std::string prefix = "Script: Help: ";
    for (const std::string& text : reportTexts(49411)) {
      EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
      lines.push_back(text.substr(prefix.size()));
    }
    return lines;
  }
};

TEST_F(BuiltinTableTest, SeventyOneRecordsOfFiftyFiveNamesEachNameOneHandlerAndId) {
  ASSERT_EQ(builtinCommandCount(), 71);
  std::map<std::string, const BuiltinCommand*> first;
  for (const BuiltinCommand& c : builtinCommands()) {
    ASSERT_NE(c.handler, nullptr) << c.name;
    auto [it, fresh] = first.emplace(c.name, &c);
    if (!fresh) {
      EXPECT_EQ(it->second->handler, c.handler) << c.name;
      EXPECT_EQ(it->second->id, c.id) << c.name;
    }
    String name;
    ASSERT_TRUE(builtinCommandName(c.handler, name));
    EXPECT_EQ(name, c.name);
  }
  EXPECT_EQ(first.size(), 55u);
  // Every name is a built-in function of a new session.
  for (const auto& [name, record] : first)
    EXPECT_EQ(runAll(name + ";"), "builtin func") << name;
}

TEST_F(BuiltinTableTest, HelpOfACommandListsItsFormsInTableOrder) {
  EXPECT_EQ(runAll("help(place);"), "1");
  EXPECT_EQ(helpLines(),
            (std::vector<std::string>{
                "place(Layout): place all or selected objects onto the layout",
                "place(Layout[,Instance,x,y]+): place one or more instances onto the layout",
                "place(Layout[,Primitive,x,y]+): place one or more primitives onto the layout",
                "place(Layout[,Primitive,side,i]+): place one or more primitives onto the edge "
                "of the layout"}));
  for (const Report& r : reports()) EXPECT_EQ(r.severity, static_cast<int>(Severity::Info));

  // A string is no command: help describes itself and the call yields UNDEF.
  clearReports();
  EXPECT_EQ(runAll("help(\"place\");"), "(undef)");
  EXPECT_EQ(helpLines(), (std::vector<std::string>{"help([command]*): show the calling forms of "
                                                   "the commands"}));

  clearReports();
  EXPECT_EQ(runAll("help();"), "1");
  EXPECT_EQ(helpLines().size(), 71u);
  // The record that holds its two texts swapped prints them so.
  EXPECT_EQ(helpLines().back(), "setPreference([Layout]): (\"section\",\"name\",\"default\")");
}

TEST_F(BuiltinTableTest, AHandlerThatIsNoCommandIsUnrecognised) {
  String name;
  EXPECT_FALSE(builtinCommandName(nullptr, name));
  EXPECT_FALSE(showCommandHelp(+[](ExprNode*) -> ScriptValue* { return nullptr; }));
  reportCommandError(1, nullptr);
  reportCommandError(5, builtinSave);
  reportCommandError(1, builtinPlace);
  EXPECT_EQ(messages(),
            "Error, unrecognised function\n"
            "Error in save, no design is loaded\n"
            "Error in parameter list for place\n");
}

TEST_F(BuiltinTableTest, TheJournalNamesACommandByItsId) {
  ASSERT_NE(builtinCommandById(80), nullptr);
  EXPECT_STREQ(builtinCommandById(80)->name, "undo");
  EXPECT_STREQ(builtinCommandById(81)->name, "redo");
  EXPECT_STREQ(builtinCommandById(6)->argumentForm, "(Layout)");   // the first of place's four
  EXPECT_EQ(builtinCommandById(11), nullptr);
  // An id without a record writes nothing; the stream is only flushed.
  std::string before = journalText();
  journalCommand(11, JournalLine());
  EXPECT_EQ(journalText(), before);
  journalCommand(80, JournalLine());
  EXPECT_EQ(journalText(), before + "undo();\n");
}

}  // namespace
}  // namespace tw::test
