/*
 * Checks help topics, file filters, reports and questions with fakes standing in for the windows.
 * A report passes through ReportDisplay, which logs it and, from the messenger's pop-up level
 * upwards, also shows it in a box; the box's reply can raise that level for the reports that
 * follow. Questions take the same box service and come back as a small number. The display must be
 * installed before the first report or question, which the fixture's SetUp does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/reports.h"
#include "core/services.h"
#include "foundation/msgids.h"
#include "testsupport.h"

namespace tw::ui {
namespace {

// Notes the topic before answering, so a request for a missing topic is recorded too.
class FakeHelp : public HelpService {
public:
  bool available = true;
  std::vector<int> topics;
  bool showTopic(int topic) override {
    topics.push_back(topic);
    return available;
  }
};

struct ShownReport {
  std::string text;
  ReportIcon icon;
  int helpTopic;
};

class FakeBoxes : public MessageBoxService {
public:
  // Returned from showReport; true asks for no more boxes, which the display answers by raising
  // the pop-up level.
  bool silence = false;
  int answer = kAnswerYes;
  std::vector<ShownReport> shown;
  std::vector<std::string> questions;
  bool showReport(const std::string& text, ReportIcon icon, int helpTopic) override {
    shown.push_back({text, icon, helpTopic});
    return silence;
  }
  int askQuestion(const std::string& text, int helpTopic) override {
    questions.push_back(text);
    return answer;
  }
};

using HelpTest = test::EngineTest;

// 0x30000 is 196608, so topic 246002 belongs to message 49394.
TEST_F(HelpTest, MessageTopicsAreTheIdPlus0x30000AndAMissingTopicIsReported) {
  EXPECT_EQ(helpTopicForMessage(kMsgIniFileInvalid), 246002);
  FakeHelp help;
  showHelpTopic(help, 246002);
  EXPECT_EQ(help.topics, std::vector<int>{246002});
  EXPECT_TRUE(reports().empty());

  help.available = false;
  showHelpTopic(help, 245791);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].severity, static_cast<int>(Severity::Info));
  EXPECT_EQ(reports()[0].id, kMsgHelpTopicNotAvailable);
  EXPECT_EQ(reports()[0].text, "System: Help: Help topic 245791 is not available");
}

TEST(FileFilter, DropsTheEmptyEndAndKeepsThePairs) {
  // Descriptions and patterns alternate between the bars. Six filled fields make three pairs, and
  // the empty fields after them make none; the semicolon stays inside a pair's patterns.
  const std::string filter =
      "Designs (*.edn;*.des)|*.edn;*.des|Viewlogic EDIF (*.edn)|*.edn|Sarnac2 Files (*.des)|"
      "*.des|||";
  const std::vector<FileFilter> pairs = parseFileFilter(filter);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].description, "Designs (*.edn;*.des)");
  EXPECT_EQ(pairs[0].patterns, "*.edn;*.des");
  EXPECT_EQ(pairs[2].patterns, "*.des");
  EXPECT_EQ(fileFilterWildcard("ADH Files (*.adh)|*.adh|||"), "ADH Files (*.adh)|*.adh");
  EXPECT_EQ(fileFilterWildcard(""), "");
  // Text without a complete pair comes back unchanged, its single bar included.
  EXPECT_EQ(fileFilterWildcard("odd|"), "odd|");
}

TEST(FileFilter, AddsTheDefaultExtensionOnlyToANameWithoutOne) {
  EXPECT_EQ(withDefaultExtension("/d/x", "edn"), "/d/x.edn");
  EXPECT_EQ(withDefaultExtension("/d/x.des", "edn"), "/d/x.des");
  // Only the last path component is searched for a dot, so "d.v" does not count as an extension.
  // The next case shows that a backslash separates components as well.
  EXPECT_EQ(withDefaultExtension("/d.v/x", "edn"), "/d.v/x.edn");
  EXPECT_EQ(withDefaultExtension("c:\\d.v\\x", "adh"), "c:\\d.v\\x.adh");
  EXPECT_EQ(withDefaultExtension("/d/x", ""), "/d/x");
}

class ReportDisplayTest : public test::EngineTest {
protected:
  FakeBoxes boxes;
  std::vector<std::string> log;
  int cursorRestores = 0;
  // Declared last because it is built from `boxes` and its callbacks write to `log` and
  // `cursorRestores`; members are constructed in order and destroyed in reverse, so it never
  // outlives them.
  ReportDisplay display{boxes, [this](const std::string& line) { log.push_back(line); },
                        [this] { ++cursorRestores; }};

  void SetUp() override {
    EngineTest::SetUp();
    display.install();
  }
};

TEST_F(ReportDisplayTest, LogsEveryReportAndPopsUpFromThePopUpLevel) {
  // At level 3 a warning is only logged, while an error also gets a box.
  messenger().popUpLevel = 3;
  reportMessage(Severity::Warning, MessageModule::System, String("Log"), kMsgText, "careful");
  EXPECT_EQ(log, std::vector<std::string>{"WARNING: 49411: System: Log: careful"});
  EXPECT_TRUE(boxes.shown.empty());

  reportMessage(Severity::Error, MessageModule::System, String("tarnwell.ini"),
                kMsgIniFileInvalid);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // rfind from position 0 is a prefix test. The box text leaves out the message number that the
  // log line carries.
  EXPECT_EQ(boxes.shown[0].text.rfind("ERROR: System: tarnwell.ini: Your tarnwell.ini", 0), 0u);
  EXPECT_EQ(boxes.shown[0].icon, ReportIcon::Stop);
  EXPECT_EQ(boxes.shown[0].helpTopic, 246002);
  EXPECT_EQ(log.size(), 2u);
  // Two reports give two restores though only one box appeared, so the cursor is restored even for
  // a report that is merely logged.
  EXPECT_EQ(cursorRestores, 2);
}

TEST_F(ReportDisplayTest, SilencedBoxesLeaveOnlyFatalReportsPoppingUp) {
  messenger().popUpLevel = 3;
  boxes.silence = true;
  reportMessage(Severity::Error, MessageModule::System, String("a"), kMsgText, "one");
  EXPECT_EQ(messenger().popUpLevel, 4);
  // With the fake no longer asking for silence, only the raised level can hold back the second
  // error.
  boxes.silence = false;
  reportMessage(Severity::Error, MessageModule::System, String("a"), kMsgText, "two");
  EXPECT_EQ(boxes.shown.size(), 1u);
  // A fatal report still reaches level 4. It is logged and shown before the program ends, hence
  // two boxes and three log lines.
  EXPECT_THROW(
      reportMessage(Severity::Fatal, MessageModule::System, String("a"), kMsgText, "three"),
      test::ProgramEnded);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "FATAL: System: a: three");
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(ReportDisplayTest, IconsFollowTheSeverity) {
  EXPECT_EQ(reportIconFor(static_cast<int>(Severity::Info)), ReportIcon::Information);
  EXPECT_EQ(reportIconFor(static_cast<int>(Severity::Warning)), ReportIcon::Exclamation);
  EXPECT_EQ(reportIconFor(static_cast<int>(Severity::Error)), ReportIcon::Stop);
  EXPECT_EQ(reportIconFor(static_cast<int>(Severity::Fatal)), ReportIcon::Stop);
}

TEST_F(ReportDisplayTest, QuestionsAnswerYesNoOrCancel) {
  // The last value, -1, is none of the known answers and counts as Cancel, giving 2.
  const int answers[] = {kAnswerYes, kAnswerNo, kAnswerCancel, -1};
  const int expected[] = {0, 1, 2, 2};
  for (int i = 0; i < 4; ++i) {
    boxes.answer = answers[i];
    EXPECT_EQ(askUser(kMsgConfirmReserve, "N1"), expected[i]);
  }
  ASSERT_EQ(boxes.questions.size(), 4u);
  EXPECT_EQ(boxes.questions[0].rfind("Do you really want to add a RESERVE constraint for N1", 0),
            0u);
}

}  // namespace
}  // namespace tw::ui
