// The export of the timing report to the spreadsheet application, against a recording
// automation partner.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../router/routertest.h"
#include "foundation/msgids.h"
#include "recauto.h"
#include "timing/taexcel.h"

namespace tw {
namespace {

using test::RecordingAutomation;

// Runs the spreadsheet export on a fresh layout without found paths and compares the calls it
// makes with a fixed list. The recording partner stands in for the application: it logs calls and
// released objects, and can throw at a chosen call. One test covers the complete run, the other a
// missing application and a failure midway.
class TimingExportTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    layout = addBlock("TOP")->defaultLayout();
  }
  Layout* layout = nullptr;
};

TEST_F(TimingExportTest, TheFixedCallsOfTheExport) {
  RecordingAutomation automation;
  TimingExcelExport exporter(layout, String("report.txt"), &automation);
  EXPECT_TRUE(exporter.exportTimingToExcel());
  const std::string title = "'Morvel Tarnwell Timing Analysis\n" + layout->describe().str() + "'";
  // The number before the first colon is the object called, and @ marks an object passed as an
  // argument. An object is numbered by the position of the call that returned it: the third call
  // returns object 3, which the fourth uses. Adding or removing a call therefore shifts the later
  // numbers.
  std::vector<std::string> expected = {
      "create Excel.Application",
      "1:558:2(b1)",
      "1:572:1()",
      "3:683:0('report.txt',2,1,1,1,b0,b1,b0,b0,b0,b0,-,-)",
      "1:308:1()",
      "5:494:3(1)",
      "6:110:2('Timing Analyzer Data')",
      "6:241:3(1)", "8:237:0()", "6:241:3(2)", "10:237:0()",
      "6:241:3(3)", "12:237:0()", "6:241:3(4)", "14:237:0()",
      "6:197:3('A:A')",
      "5:121:3()",
      "17:181:0(-,-,-)",
      "18:110:2('Timing Analyzer Chart')",
      "18:196:0(@16,-4169,1,2,0,1,2," + title + ",'Path Number','Delay (ns)',-)",
      "6:197:3('D1')",
      "6:197:3('A1')",
      "6:197:3('A2:D1')",   // no found paths: rows 2 to 1
      "23:880:0(@21,1,@22,-,1,-,-,-,-,-,-)",
      "5:298:2(b1)",
  };

  EXPECT_EQ(automation.calls, expected);
  // Every object handed out is let go once.
  std::vector<int> released = automation.released;
  // Sorting brings equal numbers together, so adjacent_find detects an object released twice.
  std::sort(released.begin(), released.end());
  EXPECT_EQ(std::adjacent_find(released.begin(), released.end()), released.end());
  EXPECT_TRUE(reports().empty());
}

TEST_F(TimingExportTest, FailuresAreReportedAndOnlyAMissingApplicationAnswersFalse) {
  // With no partner passed in, the application cannot be started here, which is the one failure
  // that returns false.
  TimingExcelExport plain(layout, String("report.txt"));
  EXPECT_FALSE(plain.exportTimingToExcel());
  ASSERT_EQ(reportTexts(kMsgOleConnectionFailed).size(), 1u);
  EXPECT_NE(reportTexts(kMsgOleConnectionFailed)[0].find(
                "There was a problem making the OLE connection to Excel - CreateDispatch failed."),
            std::string::npos);

  struct Case {
    bool dispatchError;
    const char* text;
  } cases[] = {{false, "Excel - OLE Exception"}, {true, "Excel - Dispatch Exception"}};
  for (const Case& c : cases) {
    clearReports();
    RecordingAutomation automation;
    // The failing call is still logged, so five calls are expected and none after it. It returns
    // no object, leaving 3 and 1 to be released, the newest first.
    automation.throwAt = 5;   // the fourth call after the start
    automation.dispatchError = c.dispatchError;
    TimingExcelExport exporter(layout, String("report.txt"), &automation);
    EXPECT_TRUE(exporter.exportTimingToExcel());
    EXPECT_EQ(automation.calls.size(), 5u);
    ASSERT_EQ(reportTexts(kMsgOleConnectionFailed).size(), 1u);
    EXPECT_NE(reportTexts(kMsgOleConnectionFailed)[0].find(c.text), std::string::npos);
    // The application and the workbook collection.
    EXPECT_EQ(automation.released, (std::vector<int>{3, 1}));
  }
}

}  // namespace
}  // namespace tw
