// The backups a save keeps: within one run a file's first backup survives the run's later
// saves, and a backup that could not be made is said only where the file was replaced.

#include <filesystem>

#include "design/design.h"
#include "filestest.h"
#include "files/srdesign.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class BackupTest : public test::FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    dir_ = test::scratchDirectory("backup");
    design_.setName(String("adder"));
    design_.setDirectory(String(dir_));
    Block* block = design_.newBlock();
    block->setName(String("ADDER"));
    design_.addBlock(block);
    design_.setTopBlockName(String("ADDER"));
  }

  bool save() { return saveDesign(&design_, true); }
  std::string file(const std::string& name) const { return fileText(dir_ + "/" + name); }

  std::string dir_;
  Design design_;
};

// A second save of the run (a re-import, then the save at its end; a failed Save As, then the
// save at quit) keeps the backup of the file as it was before the run. A new run backs up
// what the last one left.
TEST_F(BackupTest, WithinOneRunTheFirstBackupOfAFileSurvives) {
  test::writeTextFile(dir_ + "/adder.des", "the design before the run\n");
  test::writeTextFile(dir_ + "/adder.cfg", "the block before the run\n");
  ASSERT_TRUE(save());
  const std::string saved = file("adder.cfg");
  design_.setScriptName(String("later.qsc"));
  ASSERT_TRUE(save());
  ASSERT_TRUE(save());
  EXPECT_EQ(file("adder.des.bak"), "the design before the run\n");
  EXPECT_EQ(file("adder.bak"), "the block before the run\n");

  restartProgram();
  ASSERT_TRUE(save());
  EXPECT_EQ(file("adder.bak"), saved);
  EXPECT_NE(file("adder.des.bak").find("(SCRIPT later.qsc)"), std::string::npos);
}

// The WARNING of a backup that could not be made says the file is replaced without a copy:
// where the write then fails too, nothing was replaced and only the failed write is said.
TEST_F(BackupTest, AMissingBackupIsSaidOnlyWhereTheFileWasReplaced) {
  test::writeTextFile(dir_ + "/adder.des", "the design\n");
  test::writeTextFile(dir_ + "/adder.cfg", "the block\n");
  fs::create_directory(dir_ + "/adder.bak");
  fs::create_directory(dir_ + "/adder.des.bak");
  // A folder at the temporary name: the write fails whoever runs the test.
  fs::create_directory(dir_ + "/adder.des.tmp~");
  EXPECT_FALSE(save());
  EXPECT_TRUE(sawReport(49351));
  EXPECT_FALSE(sawReport(50232));
  EXPECT_EQ(file("adder.des"), "the design\n");

  // The design file and the block file go in place as one: neither is replaced.
  fs::remove(dir_ + "/adder.des.tmp~");
  fs::create_directory(dir_ + "/adder.cfg.tmp~");
  clearReports();
  EXPECT_FALSE(save());
  EXPECT_FALSE(sawReport(50232));
  EXPECT_TRUE(sawReport(49351));
  EXPECT_EQ(file("adder.cfg"), "the block\n");
  EXPECT_EQ(file("adder.des"), "the design\n");

  fs::remove(dir_ + "/adder.cfg.tmp~");
  clearReports();
  EXPECT_TRUE(save());
  EXPECT_EQ(reportTexts(50232),
            (std::vector<std::string>{
                "CFG writer: Block ADDER: Backup adder.bak not written (Is a directory): "
                "adder.cfg is replaced without a copy of its earlier contents",
                "CFG writer: adder: Backup adder.des.bak not written (Is a directory): "
                "adder.des is replaced without a copy of its earlier contents"}));
}

}  // namespace
}  // namespace tw
