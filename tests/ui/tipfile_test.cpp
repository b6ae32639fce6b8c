/*
 * Checks the reader that hands out one tip at a time from tarnwell.tip in the part data folder.
 * Its place in the file is kept in the settings, so separate TipFile objects carry on from one
 * another. Each test writes its own tip file into a scratch folder, then opens readers in turn and
 * compares their texts. Wrapping at the end, a changed file, the start-up choice and the ways of
 * writing the folder's path are covered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/tipfile.h"
#include "device/ensmngr.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "testsupport.h"

namespace tw::ui {
namespace {

class TipFileTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = test::scratchDirectory("tips");
    // The Path entry names the scratch folder itself, so the settings and the tips lie side by
    // side there.
    settings_ = std::make_unique<test::ScopedSettings>(dir_ + "/tarnwell.ini",
                                                       "[Data]\nPath=" + dir_ + "/\n");
  }
  void writeTips(const std::string& text) { test::writeTextFile(dir_ + "/tarnwell.tip", text); }
  // The object lives for this one call, so consecutive calls share nothing but the stored
  // settings, like separate openings of the dialog.
  std::string showOnce() { return TipFile().tip(); }

  std::string dir_;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(TipFileTest, ShowingsSkipBlankAndCommentLinesAndWrapAfterAFinalComment) {
  // The indented lines are passed over like the comments and the empty line. After "second" just a
  // comment is left, so the third showing wraps to "first".
  writeTips("; heading\n\nfirst\n  indented\n\tother\nsecond\n; last comment\n");
  EXPECT_EQ(showOnce(), "first\n");
  EXPECT_EQ(showOnce(), "second\n");
  EXPECT_EQ(showOnce(), "first\n");
}

TEST_F(TipFileTest, NextTipAdvancesTheStoredPositionToo) {
  writeTips("one\ntwo\nthree\n");
  {
    TipFile tips;
    EXPECT_TRUE(tips.fileOpen());
    EXPECT_EQ(tips.tip(), "one\n");
    tips.nextTip();
    EXPECT_EQ(tips.tip(), "two\n");
  }
  // "one\n" and "two\n" take four bytes each, so the stored offset 8 is where "three" begins.
  EXPECT_EQ(profileInt("Tip", "FilePos", -1), 8);
  EXPECT_EQ(showOnce(), "three\n");
  EXPECT_EQ(showOnce(), "one\n");
}

TEST_F(TipFileTest, AChangedFileStartsAgainFromItsFirstTip) {
  writeTips("one\ntwo\n");
  EXPECT_EQ(showOnce(), "one\n");
  const auto path = std::filesystem::path(dir_) / "tarnwell.tip";
  // The time moves back, not forward: a different time counts as a change even when it is older.
  // Without it the next showing would be "two".
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                             std::chrono::hours(24));
  EXPECT_EQ(showOnce(), "one\n");
  EXPECT_EQ(showOnce(), "two\n");
}

TEST_F(TipFileTest, AnUntickedBoxStopsStartUpShowingsButTipsStillAdvance) {
  writeTips("one\ntwo\n");
  {
    TipFile tips;
    EXPECT_TRUE(tips.showAtStartup());
    tips.setShowAtStartup(false);
    tips.close();
  }
  // The stored value is the reverse of the tick: 1 means do not show at start-up.
  EXPECT_EQ(profileInt("Tip", "StartUp", -1), 1);
  {
    TipFile atStart;
    EXPECT_FALSE(atStart.showAtStartup());
  }
  EXPECT_EQ(showOnce(), "one\n");
}

TEST_F(TipFileTest, MissingFileOrNoTipLines) {
  {
    TipFile tips;
    EXPECT_FALSE(tips.fileOpen());
    EXPECT_EQ(tips.tip(), "Tips file does not exist in the prescribed directory");
  }
  // Reading wraps at the end of the file, so a file without a single tip must still come to a
  // stop. It gives an empty text and counts as no trouble.
  writeTips("; only comments\n\n   \n");
  TipFile tips;
  EXPECT_TRUE(tips.fileOpen());
  EXPECT_EQ(tips.tip(), "");
  tips.nextTip();
  EXPECT_EQ(tips.tip(), "");
  EXPECT_FALSE(tips.trouble());
}

// The tips are read where the part data are, however the path is written: with or without its
// final separator, relative to the directory the program started in whatever directory it
// stands in now, or empty for the current directory. The file read is kept from outputs.
TEST_F(TipFileTest, TheTipsComeFromTheFolderOfThePartData) {
  // Worked out against the start directory, because that is what a relative Path is resolved from,
  // not the directory current at the time.
  const std::string relative =
      std::filesystem::relative(dir_, startupDirectory().str()).string();
  writeTips("a tip\n");
  const std::string elsewhere = test::scratchDirectory("tips-elsewhere");
  const struct Case {
    std::string path;
    std::string current;   // where the program stands when the dialog opens
  } cases[] = {
      {dir_, elsewhere},
      {dir_ + "/", elsewhere},
      {relative, elsewhere},
      {relative + "/", elsewhere},
      {"", dir_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Path=" + c.path);
    restartProgram();
    // The old settings object goes first. Plain assignment would build the new one and only then
    // destroy the old, running its destructor while the new one is in effect.
    settings_.reset();
    settings_ = std::make_unique<test::ScopedSettings>(dir_ + "/tarnwell.ini",
                                                       "[Data]\nPath=" + c.path + "\n");
    DirectoryGuard back;
    ASSERT_TRUE(changeDirectory(String(c.current)));
    TipFile tips;
    EXPECT_TRUE(tips.fileOpen());
    EXPECT_EQ(tips.tip(), "a tip\n");
    const std::vector<String> kept = dataFilesRead();
    // Compares the files themselves, as the kept name may be spelt differently from this one. With
    // the error code, a kept file that does not exist gives false instead of an exception.
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const String& file) {
      std::error_code error;
      return std::filesystem::equivalent(file.str(), dir_ + "/tarnwell.tip", error);
    }));
  }
}

}  // namespace
}  // namespace tw::ui
