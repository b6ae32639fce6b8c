// The journal file: its path, opening with truncation, and the two warnings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/journal.h"
#include "testsupport.h"

namespace tw::test {
namespace {

class JournalTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    closeJournal();
    directory_ = scratchDirectory(
        std::string("journal-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string read(const std::string& name) const {
    std::ifstream in(directory_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string directory_;
};

TEST_F(JournalTest, OpensTruncatedAtItsPath) {
  std::ofstream(directory_ + "/run.log") << "old contents\n";
  EXPECT_FALSE(openJournal());   // no name yet
  setJournalFileName(String(directory_ + "\\run.log"));
  EXPECT_EQ(journalPath(), String(directory_ + "/run.log"));
  ASSERT_TRUE(openJournal());
  EXPECT_TRUE(journalOpen());
  EXPECT_TRUE(openJournal());   // already open
  bool open = false;
  journalStream(open) << "x = 1;\n";
  // A new path closes the journal first.
  EXPECT_TRUE(setJournalPath(String(directory_ + "/other.log")));
  EXPECT_FALSE(journalOpen());
  EXPECT_EQ(read("run.log"), "x = 1;\n");
  EXPECT_TRUE(reports().empty());
}

TEST_F(JournalTest, FailuresAreWarningsOfTheLog) {
  // A directory that cannot be formed leaves the path as it was.
  EXPECT_FALSE(setJournalPath(String(directory_ + "/missing/run.log")));
  EXPECT_FALSE(openJournal());
  EXPECT_TRUE(reports().empty());
  // One that is gone by the time the journal opens is reported.
  std::filesystem::create_directory(directory_ + "/missing");
  setJournalFileName(String(directory_ + "/missing/run.log"));
  std::filesystem::remove(directory_ + "/missing");
  EXPECT_FALSE(openJournal());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49230);
  EXPECT_EQ(reports()[0].text,
            "Script: Log: Error opening directory " + directory_ + "/missing");
  clearReports();
  std::filesystem::create_directory(directory_ + "/taken");
  setJournalFileName(String(directory_ + "/taken"));
  EXPECT_FALSE(openJournal());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49183);
  EXPECT_EQ(reports()[0].text, "Script: Log: Cannot open file " + directory_ + "/taken");
}

}  // namespace
}  // namespace tw::test
