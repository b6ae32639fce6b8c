/*
 * Pins the frame window's fixed toolbar and key tables and the decisions taken from plain values:
 * document kind, tip menu, help topic and script output target. These tests pass values in and
 * compare results, sharing no state. The recent-file tests do share some: their fixture sets up a
 * settings text before each test, RecentFiles reads it in load() and writes changes back, so a
 * second object, or a direct profile read, can show what was saved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/docwin.h"
#include "core/frametab.h"
#include "foundation/profile.h"
#include "testsupport.h"

namespace tw::ui {
namespace {

TEST(FrameTables, ToolbarHoldsTwentySevenEntriesInOrder) {
  std::vector<int> ids;
  for (const ToolbarButton& b : toolbarButtons()) ids.push_back(b.command);
  // Eight of the 27 entries have command 0 and sit between the groups of commands; they count in
  // the order like the rest.
  const std::vector<int> expected = {57601, 57603, 0,     32849, 32802, 0,     57607,
                                     0,     32851, 0,     32794, 32795, 32796, 32797,
                                     0,     32829, 32844, 0,     32778, 32804, 0,
                                     32773, 32779, 32813, 0,     57664, 57669};
  EXPECT_EQ(ids, expected);
}

TEST(FrameTables, TheFrameLeavesPlainNavigationKeysAndEscapeToTheEditor) {
  const std::vector<Accelerator> frame = frameAccelerators();
  auto has = [&](int command) {
    return std::any_of(frame.begin(), frame.end(),
                       [&](const Accelerator& a) { return a.command == command; });
  };
  for (int command : {57601, 57607, 57603, 57637, 57634, 57635, 57643, 57670, 57669, 32855,
                      57680, 57681, 32824, 32825, 32820, 32821}) {
    EXPECT_TRUE(has(command)) << command;
  }
  for (int command : {32822, 32823, 32818, 32819, 32861, 32863, 32862, 32860, 32859}) {
    EXPECT_FALSE(has(command)) << command;
  }
  // This counts the whole accelerator table, not the frame's share, so a key added for the editor
  // changes it too.
  EXPECT_EQ(acceleratorTable().size(), 26u);
}

// Letter case is ignored, and a dot in a directory name gives no extension: "a.dir/top" is
// Unknown.
TEST(FrameTables, FilesOpenAsTheKindOfTheirExtension) {
  const std::pair<const char*, DocumentKind> cases[] = {
      {"/d/top.des", DocumentKind::Design}, {"top.EDN", DocumentKind::Edif},
      {"run.Qsc", DocumentKind::Script},    {"a.dir/top", DocumentKind::Unknown},
      {"top.log", DocumentKind::Unknown},   {"c:\\x\\top.edn", DocumentKind::Edif},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(documentKindOf(path), kind) << path;
}

TEST(TipMenu, TheTipGoesOnceOnTopOfTheHelpMenuOrIntoANewOne) {
  const std::string help = "&Help";
  const std::string tip = "Ti&p of the Day...";
  TipMenuPlan plan = planTipMenu({{"&File", "&Open..."}, {"&Help", "&Contents"}}, help, tip);
  EXPECT_EQ(plan.helpMenu, 1);
  EXPECT_TRUE(plan.insertAtTop);
  EXPECT_FALSE(plan.appendHelpMenu);
  // The tip is already the second text of the Help pair, so planning again adds nothing.
  plan = planTipMenu({{"&File", "&Open..."}, {"&Help", tip}}, help, tip);
  EXPECT_FALSE(plan.insertAtTop);
  EXPECT_FALSE(plan.appendHelpMenu);
  // Titles must match with their ampersand: "Help" is not "&Help", so no index is found and a new
  // menu is planned.
  plan = planTipMenu({{"&File", "&Open..."}, {"Help", "x"}}, help, tip);
  EXPECT_EQ(plan.helpMenu, -1);
  EXPECT_TRUE(plan.appendHelpMenu);
}

TEST(SessionLogHelp, TheCaretLinesMessageNumberGivesItsTopic) {
  const std::string log =
      "INFO: 49411: System: Log: Version 1.1.7\n"
      "INFO: 49183: System: Log File: Cannot open file j.log\n"
      "no number here\n";
  const long second = static_cast<long>(log.find("INFO: 49183"));
  // The topic is the message number plus 0x30000: 49183 + 196608 = 245791.
  EXPECT_EQ(helpTopicOfLogSelection(log, second + 3, second + 3), 245791);
  EXPECT_EQ(helpTopicOfLogSelection(log, second, second + 10), 245791);
  EXPECT_EQ(helpTopicOfLogSelection(log, 0, 0), 49411 + 0x30000);
  // This selection starts in the first line and ends in the second, so it gives 0 although both
  // lines hold a number.
  EXPECT_EQ(helpTopicOfLogSelection(log, 5, second + 2), 0);
  EXPECT_EQ(helpTopicOfLogSelection(log, static_cast<long>(log.find("no number")) + 1,
                                    static_cast<long>(log.find("no number")) + 1),
            0);
  EXPECT_EQ(helpTopicOfLogSelection(log, static_cast<long>(log.size()),
                                    static_cast<long>(log.size())),
            0);
  // Only the first 80 characters of a line are read.
  const std::string longLine = "ERROR:" + std::string(80, ' ') + "49183\n";
  // The six characters of "ERROR:" and 80 spaces put the number at offset 86, past the part that
  // is read.
  EXPECT_EQ(helpTopicOfLogSelection(longLine, 0, 0), 0);
}

TEST(ScriptOutput, GoesToTheNewestScriptWindowStillOpen) {
  ScriptOutputWindows windows;
  // Both values are 0, so the windows can be told apart by address alone.
  const int first = 0, second = 0;
  EXPECT_EQ(windows.target(), nullptr);
  windows.opened(&first);
  windows.opened(&second);
  EXPECT_EQ(windows.target(), &second);
  windows.closed(&second);
  EXPECT_EQ(windows.target(), &first);
  windows.opened(&second);
  // Closing the older window leaves the target on the newer one.
  windows.closed(&first);
  EXPECT_EQ(windows.target(), &second);
  windows.closed(&second);
  EXPECT_EQ(windows.target(), nullptr);
}

class RecentFilesTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::string dir = test::scratchDirectory("recent");
    // Kept in a member so that the settings object outlives SetUp and lasts through the test body.
    settings_ = std::make_unique<test::ScopedSettings>(
        dir + "/tarnwell.ini", "[Recent File List]\nFile1=/d/a.des\nFile2=\nFile3=/d/a.des\n"
                               "File4=/d/b.edn\n");
  }
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(RecentFilesTest, KeepsEightNewestFirstAndWritesEveryChange) {
  RecentFiles recent;
  recent.load();
  // The empty File2 and the repeated File3 are dropped on loading, so four lines become two
  // entries in their old order.
  EXPECT_EQ(recent.files(), (std::vector<std::string>{"/d/a.des", "/d/b.edn"}));
  recent.add("/d/b.edn");
  EXPECT_EQ(profileString("Recent File List", "File1", "").c_str(), std::string("/d/b.edn"));
  EXPECT_EQ(profileString("Recent File List", "File2", "").c_str(), std::string("/d/a.des"));
  // Nine new names on top of two make eleven; the limit of eight keeps n8 down to n1, and n0 falls
  // out with the two older files.
  for (int i = 0; i < 9; ++i) recent.add("/d/n" + std::to_string(i) + ".des");
  ASSERT_EQ(recent.files().size(), 8u);
  EXPECT_EQ(recent.files().front(), "/d/n8.des");
  EXPECT_EQ(recent.files().back(), "/d/n1.des");
  recent.remove(0);
  // A fresh object sees just the stored list, so seven entries starting with n7 prove that
  // remove() saved its change.
  RecentFiles again;
  again.load();
  EXPECT_EQ(again.files().front(), "/d/n7.des");
  EXPECT_EQ(again.files().size(), 7u);
}

TEST_F(RecentFilesTest, KeepsFullPathsTakingRelativeOnesAgainstTheCurrentDirectory) {
  const std::filesystem::path here = std::filesystem::current_path();
  RecentFiles recent;
  recent.load();
  struct Case {
    const char* given;
    std::string kept;
  };
  const Case cases[] = {{"x.des", (here / "x.des").string()},
                        {"sub/../y.edn", (here / "y.edn").string()},
                        {"/d/./z.des", "/d/z.des"}};
  for (const Case& c : cases) {
    recent.add(c.given);
    EXPECT_EQ(recent.files().front(), c.kept) << c.given;
  }
  // The same file given relative and in full is one entry.
  recent.add((here / "x.des").string());
  // The path is made full before it is compared with the list; otherwise "x.des" would stand
  // beside its own full path.
  recent.add("x.des");
  const std::vector<std::string>& files = recent.files();
  EXPECT_EQ(std::count(files.begin(), files.end(), (here / "x.des").string()), 1);
}

}  // namespace
}  // namespace tw::ui
