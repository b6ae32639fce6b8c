// The Timing Analyzer dialogs' logic on counter8 placed and routed: options written only
// when changed, the path starts and ends, the report and its validity, the exports.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <strings.h>

#include "config/cfgroute.h"
#include "config/confset.h"
#include "core/tadialogs.h"
#include "design/sobject.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "outtest.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace tw {
namespace {

using namespace ui;
namespace fs = std::filesystem;

using OutputDialogTest = test::OutputDialogTest;

// Gives its tests the routed counter and that layout's timing analyser. Both members are plain
// pointers that the fixture never deletes.
class TimingDialogTest : public OutputDialogTest {
protected:
  void SetUp() override {
    OutputDialogTest::SetUp();
    layout_ = openCounter(true);
    // A fatal failure here keeps the test body from running, so the tests may use layout_ and
    // analyser_ without a null check of their own.
    ASSERT_NE(layout_, nullptr);
    analyser_ = layout_->timingAnalyser();
  }
  Layout* layout_ = nullptr;
  TimingAnalyser* analyser_ = nullptr;
};

// Works on the fixture without routing, since options can be loaded and stored without any
// analysis. The settings file is compared as text and the analyser through its stale mark.
TEST_F(OutputDialogTest, TimingOptionsChangeOnlyWhatDiffersAndReadTheLimitSaturating) {
  Layout* layout = openCounter(false);
  TimingAnalyser* analyser = layout->timingAnalyser();
  TimingOptionsValues values = loadTimingOptions(layout);
  EXPECT_EQ(values.layoutText, layout->describe().str());
  EXPECT_EQ(values.limit, "10000");
  for (bool on : values.types) EXPECT_TRUE(on);
  const std::string settingsBefore = test::fileText(profileFileName().str());
  // The mark is cleared first, so staleness seen after the store can come from nothing but the
  // store.
  analyser->clearStale();
  storeTimingOptions(layout, values);
  EXPECT_FALSE(analyser->isStale());
  EXPECT_EQ(test::fileText(profileFileName().str()), settingsBefore);

  // One differing path type is enough to make the analyser stale. An empty limit is stored as 0;
  // it does not fall back to the 10000 loaded before.
  values.types[3] = false;
  values.limit = "";
  storeTimingOptions(layout, values);
  EXPECT_TRUE(analyser->isStale());
  EXPECT_FALSE(analyser->pathTypeEnabled(3));
  EXPECT_EQ(analyser->maxPathCount(), 0);
  // Twenty digits are more than a 64-bit integer holds. The limit must stop at INT_MAX instead of
  // wrapping to a small or negative count.
  values.limit = "99999999999999999999";
  storeTimingOptions(layout, values);
  EXPECT_EQ(analyser->maxPathCount(), INT_MAX);
}

// One routed layout for the endpoints' rules: all, one chosen, untouched, every entry, the
// layout's selection.
TEST_F(TimingDialogTest, EndpointsOpenOnAllAndJoinTheLayoutsSelection) {
  // The flag picks the side: true works on the source filter, false on the destination filter.
  TimingEndpointsController sources(layout_, true);
  EXPECT_EQ(sources.title(), "Timing Analyzer Sources");
  EXPECT_EQ(sources.allText(), "All Sources");
  sources.load();
  // Two entries are the least that will do: index 1 is used below, and choosing one of them must
  // differ from choosing all.
  ASSERT_GE(sources.entries().size(), 2u);
  EXPECT_TRUE(sources.startsWithAll());
  for (const auto& e : sources.entries()) EXPECT_FALSE(e.selected) << e.text;
  // Sorted, and the hierarchy separator is a backslash.
  for (std::size_t i = 1; i < sources.entries().size(); ++i)
    EXPECT_LE(strcasecmp(sources.entries()[i - 1].text.c_str(), sources.entries()[i].text.c_str()),
              0);

  // One entry chosen: the filter holds it, and a second dialog opens with it selected.
  sources.markChanged();
  // The numbers are positions in entries(). markChanged() has to come before ok(), because an
  // unchanged dialog leaves the filter as it is, as the call with an empty list shows further
  // down.
  sources.ok(false, {1});
  ASSERT_FALSE(analyser_->sourceFilterEmpty());
  EXPECT_EQ(analyser_->sourceFilterIterator().first()->name().str(), sources.entries()[1].text);
  TimingEndpointsController again(layout_, true);
  again.load();
  EXPECT_FALSE(again.startsWithAll());
  EXPECT_TRUE(again.entries()[1].selected);
  again.ok(false, {});   // untouched: unchanged
  EXPECT_FALSE(analyser_->sourceFilterEmpty());
  // Every entry selected means all.
  std::vector<int> every;
  // Picking each row by hand must end in the same state as the "all" choice: an empty filter, not
  // one that lists each endpoint.
  for (std::size_t i = 0; i < again.entries().size(); ++i) every.push_back(static_cast<int>(i));
  again.markChanged();
  again.ok(false, every);
  EXPECT_TRUE(analyser_->sourceFilterEmpty());

  // This controller serves just to find an endpoint whose mapped object can be selected in the
  // layout. The selection must be in place before the next controller loads, since load() is what
  // picks it up.
  TimingEndpointsController probe(layout_, false);
  probe.load();
  ASSERT_FALSE(probe.entries().empty());
  SObject* object = nullptr;
  ASSERT_TRUE(probe.entries()[0].site->mappedObject(object));
  layout_->select(object);
  TimingEndpointsController destinations(layout_, false);
  EXPECT_EQ(destinations.prompt(), "Please select destinations for Timing Analyzer");
  destinations.load();   // then Cancel: the filter keeps the selection
  EXPECT_FALSE(destinations.startsWithAll());
  EXPECT_TRUE(destinations.entries()[0].selected);
  // ok() was never called on this controller, so the filter was written by load() itself. The
  // source filter stays empty, which shows that the two sides are kept apart.
  ASSERT_FALSE(analyser_->destinationFilterEmpty());
  EXPECT_EQ(analyser_->destinationFilterIterator().first()->name().str(),
            destinations.entries()[0].text);
  EXPECT_TRUE(analyser_->sourceFilterEmpty());
}

// The inner block covers order, selection and validity, and its two controllers are gone before
// the export part analyses afresh with its own.
TEST_F(TimingDialogTest, TheReportListsSlowestFirstOutlivesNoPathsAndExports) {
  // Without the inversion checks the image stays fresh after the analysis, so an edit shows.
  disableInversionCompensation();
  {
    TimingReportController report(layout_);
    EXPECT_EQ(report.analyse(), kTimingComplete);
    ASSERT_FALSE(report.items().empty());
    ASSERT_EQ(report.items().size(), report.paths().size());
    // Starts above any delay expected here, so the first path passes and each later one is held
    // against the path before it.
    float previous = 1e9f;
    for (std::size_t i = 0; i < report.items().size(); ++i) {
      SuperSink* path = report.paths()[i];
      EXPECT_LE(path->delay(), previous);
      previous = path->delay();
      // Two decimals and a tab precede the description, so a delay of 3.456 gives "3.46". Even the
      // largest float, with 39 digits before the point, fits in 64 characters.
      char expected[64];
      std::snprintf(expected, sizeof expected, "%4.2f\t", static_cast<double>(path->delay()));
      EXPECT_EQ(report.items()[i], expected + path->describe().str());
    }
    EXPECT_TRUE(report.pathsValid());
    // choose() both returns the text to show and moves the selection: taking path 1 afterwards
    // must deselect path 0.
    EXPECT_EQ(report.choose(0), report.paths()[0]->typedDescription().str());
    EXPECT_TRUE(report.paths()[0]->isSelected());
    report.choose(1);
    EXPECT_FALSE(report.paths()[0]->isSelected());
    EXPECT_EQ(report.current(), report.paths()[1]);

    // An edit that begins no command makes the image stale; a rebuild deletes the paths.
    layout_->markModified();
    EXPECT_FALSE(report.pathsValid());
    // A new analysis gives valid paths again after the edit. Once the working set is cleared, the
    // pointers in paths() must not be followed, and pathsValid() is how a caller finds out.
    TimingReportController second(layout_);
    second.analyse();
    EXPECT_TRUE(second.pathsValid());
    layout_->clearTimingWorkingSet();
    EXPECT_FALSE(second.pathsValid());
  }

  // The exports write under the names chosen.
  TimingReportController report(layout_);
  ASSERT_EQ(report.analyse(), kTimingComplete);
  int asked = 0;
  // Takes the place of the user's answer to the export offer. It holds `asked` by reference, so it
  // may be called just while this test body runs.
  messenger().question = [&](const String&, int id) {
    EXPECT_EQ(id, kMsgOfferDataExport);
    ++asked;
    return 0;
  };
  fs::create_directories(dir_ + "/Reports");
  const std::string reportFile = dir_ + "/Reports/timing.txt";
  EXPECT_TRUE(report.exportReport(reportFile));
  EXPECT_EQ(asked, 1);
  // The failed OLE connection is reported, yet the export still returns true and the text file is
  // there.
  EXPECT_TRUE(sawReport(kMsgOleConnectionFailed));
  EXPECT_TRUE(fs::exists(reportFile));

  SuperSink* path = report.paths()[0];
  const TimingPathDetails details = timingPathDetails(layout_, path);
  ASSERT_FALSE(details.steps.empty());
  const std::string detailsFile = dir_ + "/Reports/Path One.txt";
  // Earlier reports are dropped so that the file-written message below belongs to this export.
  clearReports();
  EXPECT_TRUE(exportTimingPathDetails(layout_, path, detailsFile));
  std::ostringstream expected;
  expected << details.summary << "\n\nDelay\tTotal\tPath Component\n";
  for (const std::string& step : details.steps) expected << step << "\n";
  // The file name in lower case, the chosen directory as it was.
  EXPECT_FALSE(fs::exists(detailsFile));
  // "Path One.txt" became "path one.txt" while "Reports" kept its capital. Checking both names
  // needs a file system that tells upper from lower case.
  EXPECT_EQ(test::fileText(dir_ + "/Reports/path one.txt"), expected.str());
  EXPECT_TRUE(sawReport(kMsgFileWritten));
  // A missing directory is not created: the export returns false and reports the write error.
  EXPECT_FALSE(exportTimingPathDetails(layout_, path, dir_ + "/missing/x.txt"));
  EXPECT_TRUE(sawReport(kMsgErrorWriting));

  const SaveFileRequest request = timingExportRequest("Export Timing Analyzer Data");
  EXPECT_EQ(request.filter, "Text File (*.txt)|*.txt||||");
  EXPECT_EQ(request.defaultExtension, "txt");
  EXPECT_EQ(request.helpTopic, 196);
}

// The dash is padded to four characters, the least width that "%4.2f" gives a number, so the
// column keeps its shape.
TEST(TimingReportItem, APathWithoutDelayShowsADash) {
  SuperSink empty(0, nullptr);
  EXPECT_EQ(timingReportItemText(empty), "   -\t" + empty.describe().str());
}

// The routing check is replaced by one that refuses, so analyse() cannot get an image. The filter
// is filled beforehand to make its clearing visible, and the layout is marked modified so that an
// older image cannot serve.
TEST_F(OutputDialogTest, NoImageLeavesNothingAndClearsTheSourceFilter) {
  Layout* layout = openCounter(false);
  TimingAnalyser* analyser = layout->timingAnalyser();
  ConfigRouting routing;
  routing.checkMagicRouting = [](Layout*) { return false; };
  setConfigRouting(routing);
  analyser->addSourceFilter(String("x"));
  layout->markModified();
  TimingReportController report(layout);
  EXPECT_EQ(report.analyse(), kTimingNoImage);
  EXPECT_TRUE(report.items().empty());
  EXPECT_TRUE(analyser->sourceFilterEmpty());
}

}  // namespace
}  // namespace tw
