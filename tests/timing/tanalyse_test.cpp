// The timing analyser: its settings and filters, the path search over a small routed design
// with its limits, duplicate removal and interruption, the found paths' texts and detail
// lines, the report file, and the working set against a device image rebuilt by another
// user.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "routedtest.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace tw {
namespace {

// The size check comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. An empty ending matches every text.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ---- settings ------------------------------------------------------------------------------

class AnalyserSettingsTest : public test::EngineTest {
protected:
  // Makes the given text the current settings and returns the file's path. The tag goes into the
  // file name, so a test that loops over cases gets settings0.ini, settings1.ini and so on, one
  // file each.
  std::string ini(const std::string& text, const std::string& tag = "") {
    std::string file = test::scratchDirectory("tanalyse") + "/settings" + tag + ".ini";
    // Assignment alone would build the new object before destroying the old one, so the old one's
    // restoring would come last and undo the new setting.
    settings_.reset();   // restores the environment before the next one is set
    settings_ = std::make_unique<test::ScopedSettings>(file, text);
    return file;
  }
  void TearDown() override {
    // As a member it would otherwise live until the fixture is destroyed, which is after the base
    // class has torn down.
    settings_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(AnalyserSettingsTest, SettingsFromTheFileAndTheirDefaults) {
  // The two switches read numbers differently. 256 counts as true for RemoveDuplicatePaths but as
  // false for UseSimpleAlgorithm, while 3 counts as true for the latter, so one shared nonzero
  // test would fail the second row.
  struct Case {
    const char* text;
    int limit;
    bool duplicates;
    bool simple;
  } cases[] = {
      {"", 10000, true, true},
      {"[Timing Analyser]\nUseSimpleAlgorithm=256\nRemoveDuplicatePaths=256\n", 10000, true,
       false},
      {"[Timing Analyser]\nMaxPathCount=7\nUseSimpleAlgorithm=3\nRemoveDuplicatePaths=0\n", 7,
       false, true},
  };
  for (const Case& c : cases) {
    // The subtraction yields the row's index only because c is a reference into the array; with a
    // copy it would be meaningless.
    ini(c.text, std::to_string(&c - cases));
    TimingAnalyser analyser(nullptr);
    EXPECT_EQ(analyser.maxPathCount(), c.limit) << c.text;
    EXPECT_EQ(analyser.removeDuplicates(), c.duplicates) << c.text;
    EXPECT_EQ(analyser.useSimpleAlgorithm(), c.simple) << c.text;
    for (int type = 0; type < kTimingPathTypes; ++type) EXPECT_TRUE(analyser.pathTypeEnabled(type));
    EXPECT_TRUE(analyser.sourceFilterEmpty() && analyser.destinationFilterEmpty());
    // A new analyser starts out stale, so its first analysis cannot be skipped as up to date.
    EXPECT_TRUE(analyser.isStale());
  }
}

TEST_F(AnalyserSettingsTest, SettersWriteOnlyChanges) {
  ini("");
  TimingAnalyser analyser(nullptr);
  // Construction leaves the analyser stale, so the mark must be cleared before the setters can be
  // shown to leave it alone.
  analyser.clearStale();
  analyser.setMaxPathCount(10000);
  analyser.setRemoveDuplicates(true);
  analyser.setUseSimpleAlgorithm(true);
  EXPECT_FALSE(analyser.isStale());
  // The fallback comes back only when the key is absent, which shows that setting the value
  // already held wrote nothing.
  EXPECT_EQ(profileString("Timing Analyser", "MaxPathCount", "none"), "none");

  analyser.setMaxPathCount(25);
  EXPECT_TRUE(analyser.isStale());
  EXPECT_EQ(profileInt("Timing Analyser", "MaxPathCount", 0), 25);
  analyser.setUseSimpleAlgorithm(false);
  analyser.setRemoveDuplicates(false);
  // The fallback 9 differs from the expected 0, so a key that was never written cannot pass for a
  // stored false.
  EXPECT_EQ(profileInt("Timing Analyser", "UseSimpleAlgorithm", 9), 0);
  EXPECT_EQ(profileInt("Timing Analyser", "RemoveDuplicatePaths", 9), 0);

  // Switches and filters live in memory only, and each marks the analysis stale.
  analyser.clearStale();
  analyser.disablePathType(2);
  EXPECT_TRUE(analyser.isStale());
  EXPECT_FALSE(analyser.pathTypeEnabled(2));
  analyser.clearStale();
  analyser.addSourceFilter(String("R1"));
  // The same name again is not merged with the first: the filter list holds two entries, as
  // counted below.
  analyser.addSourceFilter(String("R1"));
  EXPECT_TRUE(analyser.isStale());
  int entries = 0;
  TypedListIterator<PathEndName> it = analyser.sourceFilterIterator();
  for (PathEndName* e = it.first(); e != nullptr; e = it.next()) ++entries;
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(profileString("Timing Analyser", "PathTypes", "none"), "none");
}

// ---- the routed design ---------------------------------------------------------------------

class TimingPathTest : public RoutedDesignTest {
protected:
  // The base fixture goes first because the analyser is reached through layout_. The settings file
  // must be in place before restartAnalyser, whose setters write changed values to it, and reports
  // are cleared last so that each test sees only its own.
  void SetUp() override {
    RoutedDesignTest::SetUp();
    settings_ = std::make_unique<test::ScopedSettings>(dir_ + "/settings.ini", "");
    restartAnalyser();
    readFixtureDelays();
    clearReports();
  }
  void TearDown() override {
    settings_.reset();
    RoutedDesignTest::TearDown();
  }
  const char* scratchName() const override { return "tanalyse"; }

  TimingAnalyser* analyser() { return layout_->timingAnalyser(); }
  // The analyser as a new layout has it, with the test's settings file.
  void restartAnalyser() {
    // These are the values an empty settings file gives. Path type switches and filters are not
    // touched here.
    analyser()->setMaxPathCount(10000);
    analyser()->setRemoveDuplicates(true);
    analyser()->setUseSimpleAlgorithm(true);
  }
  // Returns the list's own entries in list order, not copies. Pointer comparisons between two
  // calls therefore tell whether the same path objects are still there.
  std::vector<SuperSink*> paths() {
    std::vector<SuperSink*> out;
    ListIterator it = layout_->timingPathIterator();
    for (Thing* t = it.first(); t != nullptr; t = it.next()) out.push_back(static_cast<SuperSink*>(t));
    return out;
  }
  // Names read like "R1 (20,20)", so the blank added to the prefix keeps "R1" from matching "R10
  // (...)". The first match in list order is returned, which is the slowest one after a search, or
  // null if there is none.
  SuperSink* pathBetween(const std::string& source, const std::string& destination) {
    for (SuperSink* p : paths())
      if (std::string(p->sourceName().c_str()).rfind(source + " ", 0) == 0 &&
          std::string(p->destinationName().c_str()).rfind(destination + " ", 0) == 0)
        return p;
    return nullptr;
  }
  // Texts can be compared across searches that create new path objects. The multiset ignores order
  // but still counts paths whose texts are equal.
  std::multiset<std::string> descriptions() {
    std::multiset<std::string> out;
    for (SuperSink* p : paths())
      out.insert(std::string(p->typeName().c_str()) + " " + p->describe().c_str());
    return out;
  }

  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(TimingPathTest, FindsTheDesignsPathsSlowestFirstAndASecondRunKeepsThem) {
  EXPECT_EQ(analyseTiming(layout_), kTimingComplete);
  std::vector<SuperSink*> found = paths();
  ASSERT_FALSE(found.empty());
  for (std::size_t i = 1; i < found.size(); ++i)
    EXPECT_GE(found[i - 1]->delay() + 0.001f, found[i]->delay());
  for (SuperSink* p : found) EXPECT_GT(p->delay(), 0.0f) << p->describe().c_str();

  SuperSink* registers = pathBetween("R1", "R2");
  ASSERT_NE(registers, nullptr);
  EXPECT_EQ(registers->typeName(), "Clock To Setup");
  // The count is of connections between cells, not of the cells themselves.
  EXPECT_EQ(registers->elementCount(), 1);
  EXPECT_EQ(registers->sourceName(), "R1 (20,20)");
  EXPECT_NE(pathBetween("IB", "R1"), nullptr);
  EXPECT_NE(pathBetween("IB", "OS"), nullptr);
  // U2's register output is unused: the search goes on through it to the pad.
  SuperSink* toPad = pathBetween("R1", "OT");
  ASSERT_NE(toPad, nullptr);
  EXPECT_EQ(toPad->typeName(), "Clock To Pad");
  EXPECT_TRUE(std::string(toPad->destinationName().c_str()).find("(R, ") != std::string::npos)
      << toPad->destinationName().c_str();
  // Either report shows that duplicate removal ran; which one appears depends on whether the
  // design had any duplicates.
  EXPECT_TRUE(sawReport(kMsgPathsReduced) || sawText("No duplicate paths found"));

  // Nothing changed: the same paths stand.
  clearReports();
  EXPECT_EQ(analyseTiming(layout_), kTimingComplete);
  // Equal pointers, not just equal texts: the second call left the working set in place instead of
  // rebuilding it.
  EXPECT_EQ(paths(), found);
  EXPECT_TRUE(reports().empty());
}

TEST_F(TimingPathTest, DetailLinesOfARegisterToRegisterPath) {
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  SuperSink* path = pathBetween("R1", "R2");
  ASSERT_NE(path, nullptr);
  // Two heading lines, the clock-to-output step, a line for the single connection, and the setup
  // step make five. The assertion stops the test before the indexed reads below if the layout of
  // lines differs.
  ASSERT_EQ(analyser()->buildPathDetail(path), 5);
  EXPECT_EQ(std::string(analyser()->pathDetailLine(0).c_str()).rfind("Clock To Setup ", 0), 0u);
  EXPECT_TRUE(std::string(analyser()->pathDetailLine(1).c_str())
                  .rfind("Path contains 2 levels of logic, ", 0) == 0)
      << analyser()->pathDetailLine(1).c_str();
  EXPECT_NE(std::string(analyser()->pathDetailLine(2).c_str()).find("\tclock to F "),
            std::string::npos);
  EXPECT_NE(std::string(analyser()->pathDetailLine(3).c_str()).find("\trouting"),
            std::string::npos);
  // A step line starts with the step's own delay, then a tab and the running total. stof stops at
  // the first character that is not part of the number, so the rest of the line needs no cutting.
  std::string setup = analyser()->pathDetailLine(4).c_str();
  EXPECT_NE(setup.find("\tsetup "), std::string::npos);
  // The setup step holds "regSetUp" alone (found as "RegSetUp"); the last cumulative value
  // is the path's total.
  std::size_t tab = setup.find('\t');
  EXPECT_NEAR(std::stof(setup.substr(0, tab)), delayParameters().valueOf("RegSetUp"), 0.01f);
  EXPECT_NEAR(std::stof(setup.substr(tab + 1)), path->delay(), 0.01f);
  // An index one past the last line gives an empty text.
  EXPECT_EQ(analyser()->pathDetailLine(5), "");
  analyser()->clearPathDetail();
  EXPECT_EQ(analyser()->detailLineCount(), 0);
}

// The total line holds the worst pair at the path's end, the one the walk back starts from,
// whatever pairs the steps before it move through; so does the last step's running total.
TEST_F(TimingPathTest, EveryPathsTotalIsItsDelay) {
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  ASSERT_FALSE(paths().empty());
  for (SuperSink* path : paths()) {
    SCOPED_TRACE(path->describe().c_str());
    int lines = analyser()->buildPathDetail(path);
    // The first two lines are headings, so more than two means that at least one step is there to
    // compare.
    ASSERT_GT(lines, 2);
    std::string total = analyser()->pathDetailLine(0).c_str();
    ASSERT_GE(total.size(), 2u);
    ASSERT_EQ(total.substr(total.size() - 2), "ns");
    // The search for the blank starts just before the "ns", which is attached to the number. In "a
    // 7.25ns", of size 8, it starts at index 5, finds the blank at 1, and stof reads 7.25 from
    // index 2.
    std::size_t blank = total.rfind(' ', total.size() - 3);
    float stated = std::stof(total.substr(blank + 1));
    // Rounding to two decimals can shift a figure by 0.005, which 0.006 admits. Two such figures
    // can differ by 0.01, hence the 0.011 below.
    EXPECT_NEAR(stated, path->delay(), 0.006f) << total;
    std::string last = analyser()->pathDetailLine(lines - 1).c_str();
    std::size_t tab = last.find('\t');
    EXPECT_NEAR(std::stof(last.substr(tab + 1)), stated, 0.011f) << last;
  }
}

TEST_F(TimingPathTest, TwoRoutesIntoOneCellAndTheSimplifiedSearch) {
  // U1 drives both X2 and X3 of U2.
  analyser()->setRemoveDuplicates(false);
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  int simpleCount = layout_->timingPathCount();

  // The change marks the analysis stale, so the next call searches again instead of keeping the
  // simplified result.
  analyser()->setUseSimpleAlgorithm(false);
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  int full = layout_->timingPathCount();
  EXPECT_GT(full, simpleCount);
  std::vector<SuperSink*> before = paths();
  int registers = 0;
  for (SuperSink* p : before)
    if (std::string(p->sourceName().c_str()).rfind("R1 ", 0) == 0 &&
        std::string(p->destinationName().c_str()).rfind("R2 ", 0) == 0)
      ++registers;
  // One path enters U2 through X2 and the other through X3; the full search keeps both routes.
  EXPECT_EQ(registers, 2);

  // The hashed removal keeps what the pairwise marking keeps, in list order.
  std::vector<SuperSink*> expected;
  // The expected list has to be worked out before the removal changes the working set. Paths are
  // duplicates when they share the first hop's origin and the last hop's sink site, and the
  // earlier one, being the slower, stays. With end points A, B, A the first marks the third,
  // leaving the first two.
  std::vector<bool> marked(before.size(), false);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (marked[i]) continue;
    expected.push_back(before[i]);
    for (std::size_t j = i + 1; j < before.size(); ++j)
      if (before[j]->firstHop()->from() == before[i]->firstHop()->from() &&
          before[j]->lastHop()->sinkSite() == before[i]->lastHop()->sinkSite())
        marked[j] = true;
  }
  removeDuplicatePaths(layout_);
  EXPECT_EQ(paths(), expected);

  // With removal on, the search reports the reduction.
  clearReports();
  // Switching removal on marks the analysis stale again, so the whole search is repeated and must
  // start from the same full count as above.
  analyser()->setRemoveDuplicates(true);
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  ASSERT_TRUE(sawReport(kMsgPathsReduced));
  EXPECT_TRUE(endsWith(reportTexts(kMsgPathsReduced).front(),
            std::to_string(full) + " paths reduced to " + std::to_string(expected.size()) +
                " by removing faster paths with the same end points"));
}

TEST_F(TimingPathTest, PathLimitInterruptionAndTypeSwitches) {
  analyser()->setMaxPathCount(1);
  EXPECT_EQ(analyseTiming(layout_), kTimingLimitReached);
  EXPECT_EQ(layout_->timingPathCount(), 1);
  ASSERT_TRUE(sawReport(kMsgPathExplosion));
  EXPECT_TRUE(endsWith(reportTexts(kMsgPathExplosion).front(),
                       ": Explosion in number of paths identified 1"));

  analyser()->setMaxPathCount(0);   // never reached
  EXPECT_EQ(analyseTiming(layout_), kTimingComplete);
  EXPECT_GT(layout_->timingPathCount(), 1);

  // A Stop answered by the abort check ends the search; what was found is kept.
  clearReports();
  analyser()->setMaxPathCount(10000);
  // The check asks to stop the first time it is called, yet one path has already been recorded by
  // then, as the count below shows.
  messenger().abortCheck = [] { return 1; };
  EXPECT_EQ(analyseTiming(layout_), kTimingInterrupted);
  messenger().abortCheck = nullptr;
  EXPECT_TRUE(sawText("Execution interrupted - results incomplete"));
  EXPECT_EQ(layout_->timingPathCount(), 1);

  // Each switch marks the analysis stale, so the interrupted result is not reused. With these four
  // types off, what remains is "Clock Input".
  for (int type = 0; type < 4; ++type) analyser()->disablePathType(type);
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  // Without this, the loop below would pass on an empty list.
  ASSERT_GT(layout_->timingPathCount(), 0);
  for (SuperSink* p : paths()) EXPECT_EQ(p->typeName(), "Clock Input");
}

TEST_F(TimingPathTest, FiltersResolveSiteNames) {
  PhObject* u1 = layout_->placedObjectOf(unit("U1"));
  // A name inside a function unit resolves to the placed object of the unit holding it, so "R1"
  // and "G1" give the same pointer. In the last row the part before the separator matches no
  // instance, and the existing R1 is not used in its place.
  struct Case {
    const char* name;
    PhObject* site;
  } cases[] = {
      {"R1", u1},     // a register inside a function unit
      {"G1", u1},     // its logic
      {"U1", nullptr},   // a function unit's name without a separator
      {"IA", layout_->placedObjectOf(top_->findIob(String("IA")))},   // an IOB
      {"IC", layout_->placedObjectOf(top_->findIob(String("IC")))},
      {"nothing\\R1", nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layout_->findSiteByName(String(c.name), '\\'), c.site) << c.name;

  analyser()->addSourceFilter(String("R1"));
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  ASSERT_GT(layout_->timingPathCount(), 0);
  for (SuperSink* p : paths())
    EXPECT_EQ(std::string(p->sourceName().c_str()).rfind("R1 ", 0), 0u) << p->describe().c_str();

  // The source filter is cleared so that the empty result below comes from the destination filter
  // alone.
  analyser()->clearSourceFilter();
  // A name that matches no site still filters: it lets no path through, rather than being ignored,
  // and the search still counts as complete.
  analyser()->addDestinationFilter(String("no such site"));
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  EXPECT_EQ(layout_->timingPathCount(), 0);
}

TEST_F(TimingPathTest, ReportFileNameIsLowerCasedInItsDirectory) {
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  ASSERT_TRUE(writeTimingReport(layout_, String((dir_ + "/Timing.TXT").c_str())));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Timing.TXT"));
  std::string text = test::fileText(dir_ + "/timing.txt");
  EXPECT_EQ(text.rfind("Delay\tPath Type\tPath Source \tPath Dest\n", 0), 0u);
  // One line for each path, plus the heading.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), layout_->timingPathCount() + 1);
  SuperSink* first = paths().front();
  std::string line = text.substr(text.find('\n') + 1);
  line = line.substr(0, line.find('\n'));
  // The comparison starts after the first tab, leaving out the delay column.
  EXPECT_EQ(line.substr(line.find('\t') + 1),
            std::string(first->typeName().c_str()) + "\t" + first->sourceLongName().c_str() +
                "\t" + first->destinationLongName().c_str());
  EXPECT_TRUE(sawText("/timing.txt written"));
  // The directories keep their case: only the file's own name is lower-cased.
  std::filesystem::create_directories(dir_ + "/Reports");
  ASSERT_TRUE(writeTimingReport(layout_, String((dir_ + "/Reports/Slow.Txt").c_str())));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Reports/slow.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Reports/Slow.Txt"));

  // Writing a report does not start an analysis: with the working set cleared, the file holds just
  // the heading, and the call still succeeds.
  layout_->clearTimingWorkingSet();
  ASSERT_TRUE(writeTimingReport(layout_, String((dir_ + "/Empty.txt").c_str())));
  EXPECT_EQ(test::fileText(dir_ + "/empty.txt"), "Delay\tPath Type\tPath Source \tPath Dest\n");
  // Missing directories are not created; the call returns false and reports the error.
  EXPECT_FALSE(writeTimingReport(layout_, String((dir_ + "/no/such/dir/r.txt").c_str())));
  EXPECT_TRUE(sawReport(kMsgErrorWriting));
}

TEST_F(TimingPathTest, AnImageRebuiltByAnotherUserDropsTheWorkingSet) {
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  // Texts are kept rather than pointers, since the rebuild below drops these paths.
  std::multiset<std::string> first = descriptions();
  // An edit, then another user of the image rebuilds it.
  layout_->markModified();
  // Asking for the image after the edit is what rebuilds it, and the paths found on the old image
  // go with it.
  ASSERT_NE(layout_->deviceImage(), nullptr);
  EXPECT_EQ(layout_->timingArray(), nullptr);
  EXPECT_EQ(layout_->timingPathCount(), 0);
  EXPECT_TRUE(analyser()->isStale());
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  EXPECT_EQ(descriptions(), first);
  // Detail lines can be built again from the new working set.
  EXPECT_GT(analyser()->buildPathDetail(paths().front()), 0);
}

}  // namespace
}  // namespace tw
