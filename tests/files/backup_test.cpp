// How a save writes its files and the backups it keeps: each file under a temporary made
// afresh, never through what stood at that name; never at or through the running journal; the
// backup only once the new file is whole; files written as one all go in place, or every one
// already replaced is put back. Within one run a file's first backup survives the run's later
// saves, and a backup that could not be made is said only where the file was replaced.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "design/design.h"
#include "filestest.h"
#include "files/srdesign.h"
#include "foundation/paths.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class BackupTest : public test::FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    dir_ = test::scratchDirectory("backup");
    outside_ = test::scratchDirectory("backup-outside") + "/tarnwell.ini";
    test::writeTextFile(outside_, "[Data]\nPart=8410BG576-2\n");
    design_.setName(String("adder"));
    design_.setDirectory(String(dir_));
    Block* block = design_.newBlock();
    block->setName(String("ADDER"));
    design_.addBlock(block);
    design_.setTopBlockName(String("ADDER"));
  }

  bool save() { return saveDesign(&design_, true); }
  std::string file(const std::string& name) const { return fileText(dir_ + "/" + name); }
  void TearDown() override {
    setRunningJournalFile(String());
    FilesTest::TearDown();
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Every file of the folder with its bytes (a folder by its name alone).
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_))
      all[entry.path().filename().string()] =
          entry.is_directory() ? std::string("<folder>") : fileText(entry.path().string());
    return all;
  }

  // The design saved once, then its files given texts of their own, and backups beside them.
  void earlierDesign() {
    ASSERT_TRUE(save());
    test::writeTextFile(path("adder.des"), "the earlier design\n");
    test::writeTextFile(path("adder.cfg"), "the earlier block\n");
    test::writeTextFile(path("adder.des.bak"), "the design's earlier backup\n");
    test::writeTextFile(path("adder.bak"), "the block's earlier backup\n");
    restartProgram();   // a new run: its first backups are still to be made
  }

  std::string dir_;
  std::string outside_;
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

// A link at a temporary's name, to the settings file in use or anywhere else, is removed and
// the temporary made afresh: the file it pointed to keeps every byte.
TEST_F(BackupTest, ALinkAtATemporarysNameIsNeverWrittenThrough) {
  for (const char* temporary :
       {"adder.cfg.tmp~", "adder.des.tmp~", "adder.bak.tmp~", "adder.des.bak.tmp~"})
    for (bool hard : {false, true}) {
      SCOPED_TRACE(std::string(temporary) + (hard ? " (hard link)" : " (symbolic link)"));
      earlierDesign();
      const std::string settings = fileText(outside_);
      if (hard) fs::create_hard_link(outside_, path(temporary));
      else fs::create_symlink(outside_, path(temporary));
      EXPECT_TRUE(save()) << reportLog();
      EXPECT_EQ(fileText(outside_), settings);
      EXPECT_FALSE(fs::exists(fs::symlink_status(path(temporary))));
      EXPECT_NE(fileText(path("adder.cfg")).find("(BLOCK ADDER"), std::string::npos);
      EXPECT_EQ(fileText(path("adder.bak")), "the earlier block\n");
      EXPECT_EQ(fileText(path("adder.des.bak")), "the earlier design\n");
    }
}

// A save whose file, backup, or the temporary of either is the running journal is refused
// before anything is written: one ERROR, every file of the folder as it was.
TEST_F(BackupTest, ASaveNeverWritesAtOrThroughTheRunningJournal) {
  for (const char* journal : {"adder.cfg", "adder.cfg.tmp~", "adder.bak", "adder.bak.tmp~",
                              "adder.des", "adder.des.tmp~", "adder.des.bak.tmp~"}) {
    SCOPED_TRACE(journal);
    earlierDesign();
    test::writeTextFile(path(journal), "// Tarnwell command journal\n");
    setRunningJournalFile(String(path(journal)));
    const auto before = folder();
    clearReports();
    EXPECT_FALSE(save());
    EXPECT_EQ(folder(), before);
    ASSERT_EQ(reportTexts(50234).size(), 1u) << reportLog();
    EXPECT_NE(reportTexts(50234)[0].find(std::string(journal) + " is the journal of this run"),
              std::string::npos)
        << reportTexts(50234)[0];
    EXPECT_EQ(reportTexts(49351).size() + reportTexts(49153).size(), 0u) << reportLog();
    setRunningJournalFile(String());
    fs::remove(path(journal));
  }
}

// A save that fails on a full disk (here a file-size limit that the earlier, smaller files
// fit under) leaves the earlier files and their backups as they were: the backup is made only
// once the new file is whole.
TEST_F(BackupTest, AWriteThatFailsLeavesTheEarlierBackup) {
  earlierDesign();
  const auto before = folder();
  {
    test::FileSizeLimit full(64);
    EXPECT_FALSE(save());
  }
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(reportTexts(49153).size(), 1u) << reportLog();
}

// A file the run made afresh has no earlier contents to keep; its next write of the run backs
// up what the first one wrote.
TEST_F(BackupTest, AFileTheRunMadeIsBackedUpAtItsNextWrite) {
  ASSERT_TRUE(save());
  EXPECT_FALSE(fs::exists(path("adder.bak")));
  EXPECT_FALSE(fs::exists(path("adder.des.bak")));
  const std::string block = fileText(path("adder.cfg"));
  const std::string design = fileText(path("adder.des"));
  design_.setScriptName(String("later.qsc"));
  ASSERT_TRUE(save());
  EXPECT_EQ(fileText(path("adder.bak")), block);
  EXPECT_EQ(fileText(path("adder.des.bak")), design);
}

// The inode of a file, what a put-back file must keep to be the very file again.
ino_t inodeOf(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

// Files written as one: when one cannot be put in place (here a folder that came to stand at
// its name once the names were checked), every file already replaced is put back, with its
// backup, and no temporary is left: one ERROR, naming the file by its full path and why, the
// folder as it was. What is put back is the very file: a private file stays private, a file
// with a second name keeps it, and a file written through a link is put back where the link
// points, the link still a link.
TEST_F(BackupTest, WhenOneFileCannotBePutInPlaceTheOthersArePutBack) {
  test::writeTextFile(path("a.cfg"), "a before\n");
  fs::permissions(path("a.cfg"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(path("a.cfg"), path("a-too.cfg"));
  test::writeTextFile(path("a.bak"), "a's backup before\n");
  fs::create_directory(path("real"));
  test::writeTextFile(path("real/b.cfg"), "b before\n");   // no backup yet
  fs::create_symlink("real/b.cfg", path("b.cfg"));
  const auto before = folder();
  const auto realBefore = fileText(path("real/b.cfg"));
  const ino_t a = inodeOf(path("a.cfg")), b = inodeOf(path("real/b.cfg"));
  DirectoryGuard back;
  ASSERT_TRUE(changeDirectory(String(dir_)));
  auto file = [](const char* name, const char* backup, std::string text) {
    FileToWrite f;
    f.context = String(name);
    f.path = String(name);
    f.backup = String(backup);
    f.write = [name, text](int&, std::ostream& out) {
      out << text;
      // The last file's name taken by a folder after the check.
      if (std::string(name) == "c.des") fs::create_directory("c.des");
    };
    f.written = [] {};
    return f;
  };
  std::vector<FileToWrite> files;
  files.push_back(file("a.cfg", "a.bak", "a after\n"));
  files.push_back(file("b.cfg", "b.bak", "b after\n"));
  files.push_back(file("c.des", "c.des.bak", "c after\n"));
  int status = 0;
  EXPECT_FALSE(writeFilesTogether(files, status));
  EXPECT_NE(status, 0);
  fs::remove("c.des");
  EXPECT_EQ(folder(), before);
  EXPECT_EQ(fileText(path("real/b.cfg")), realBefore);
  EXPECT_EQ(inodeOf(path("a.cfg")), a);
  EXPECT_EQ(inodeOf(path("real/b.cfg")), b);
  EXPECT_EQ(fs::status(path("a.cfg")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::hard_link_count(path("a.cfg")), 2u);
  EXPECT_TRUE(fs::is_symlink(path("b.cfg")));
  EXPECT_FALSE(fs::exists(path("real/b.cfg.tmp~")));
  EXPECT_EQ(reportTexts(49351),
            (std::vector<std::string>{"CFG writer: c.des: Couldn't write " + path("c.des") +
                                      ": Is a directory"}));
  EXPECT_FALSE(sawReport(49154));
}

// A save keeps what the user made of the files it replaces: a private design file stays
// private, and so does its backup; a block file opened through a link is written where the
// link points and the link stays, its backup a copy beside the link.
TEST_F(BackupTest, ASaveKeepsTheModeOfEachFileAndTheLinkAtItsName) {
  earlierDesign();
  const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(path("adder.des"), privateMode);
  fs::create_directory(path("real"));
  fs::rename(path("adder.cfg"), path("real/adder.cfg"));
  fs::create_symlink("real/adder.cfg", path("adder.cfg"));
  fs::remove(path("adder.des.bak"));
  ASSERT_TRUE(save());
  EXPECT_EQ(fs::status(path("adder.des")).permissions(), privateMode);
  EXPECT_EQ(fs::status(path("adder.des.bak")).permissions(), privateMode);
  EXPECT_EQ(file("adder.des.bak"), "the earlier design\n");
  EXPECT_TRUE(fs::is_symlink(path("adder.cfg")));
  EXPECT_EQ(fs::read_symlink(path("adder.cfg")).string(), "real/adder.cfg");
  EXPECT_NE(file("real/adder.cfg").find("(BLOCK ADDER"), std::string::npos);
  EXPECT_EQ(file("adder.bak"), "the earlier block\n");
  EXPECT_FALSE(fs::is_symlink(path("adder.bak")));
  for (const char* temporary : {"adder.cfg.tmp~", "real/adder.cfg.tmp~", "adder.des.tmp~"})
    EXPECT_FALSE(fs::exists(path(temporary))) << temporary;
}

// Save As puts every file in place as one: a folder at the new design file's temporary name
// fails it before any block file of the target folder is replaced.
TEST_F(BackupTest, ASaveAsThatCannotWriteItsDesignFileReplacesNoBlockFile) {
  test::writeTextFile(path("adder.cfg"), "another design's block\n");
  fs::create_directory(path("other.des.tmp~"));
  const auto before = folder();
  design_.setName(String("other"));
  EXPECT_FALSE(saveDesignAs(&design_));
  EXPECT_EQ(folder(), before);
  EXPECT_TRUE(sawReport(49351));
}

}  // namespace
}  // namespace tw
