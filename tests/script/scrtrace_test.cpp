// The script's trace, fit and browseDelays: their journal lines and results through the
// session, and the tracer's own reports without a design or a session.

#include <sstream>
#include <string>

#include "foundation/msgids.h"
#include "scripttest.h"
#include "session/edsess.h"

namespace tw {
namespace {

class TraceCommandTest : public test::ScriptTest {};

std::string commandLines(const std::string& journal) {
  std::string out;
  std::istringstream in(journal);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("//", 0) != 0) out += line + "\n";
  return out;
}

TEST_F(TraceCommandTest, TraceAndFitYieldZeroAndJournalThroughTheSession) {
  CommandSession session;
  setEditSession(&session);
  EXPECT_EQ(runAll("t = trace(\"net A\", \"T12\"); f = fit(\"ClkQ RegSetUp x\");"), "0");
  EXPECT_EQ(number("t"), 0.0f);
  EXPECT_EQ(commandLines(journalText()), "trace(\"net A\",\"T12\");\nfit(\"ClkQ RegSetUp x\");\n");
  EXPECT_TRUE(sawReport(kMsgNoDesignLoaded));
  EXPECT_EQ(reportTexts(kMsgNoParamsMatched).size(), 3u);
  // browseDelays needs a design, as every layout command does.
  clearOutput();
  runAll("browseDelays();");
  EXPECT_NE(messages().find("browseDelays"), std::string::npos) << messages();
  EXPECT_EQ(commandLines(journalText()).find("browseDelays"), std::string::npos);
  setEditSession(nullptr);
}

TEST_F(TraceCommandTest, WithoutASessionTheTracerStillAnswers) {
  EXPECT_EQ(runAll("trace(\"a\", \"b\");"), "0");
  EXPECT_TRUE(sawReport(kMsgNoDesignLoaded));
  EXPECT_EQ(runAll("fit(\"a b\");"), "0");
  EXPECT_EQ(reportTexts(kMsgNoParamsMatched).size(), 2u);
}

}  // namespace
}  // namespace tw
