// The session's files without the driver: a netlist imported and its design opened, one
// design at a time, the files it refuses, the current directory and the wait cursor given
// back whatever the outcome; an import over an earlier design; saving, closing and quitting.

#include "session/edsess.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>

#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phobject.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "netlists.h"
#include "session/journal.h"
#include "testsupport.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The windowless session, counting its wait cursors and its import-scope choices.
class CountingSession : public CommandSession {
public:
  void beginWaitCursor() override { ++waits; }
  void endWaitCursor() override { --waits; }
  bool chooseImportScope(PtrList& entries) override {
    ++choices;
    return allowImport && CommandSession::chooseImportScope(entries);
  }

  int waits = 0;
  int choices = 0;
  bool allowImport = true;
};

class SessionOpenTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    setEditSession(&session_);
    dir_ = test::scratchDirectory("session");
    // The windowless session asks nobody: the settings name the part, as the program's do.
    std::string settings = test::fileText(std::getenv("TARNWELL_INI"));
    settings.insert(settings.find("[Data]\n") + 7, "Part=8410BG576-2\n");
    settings_ = std::make_unique<test::ScopedSettings>(dir_ + "/tarnwell.ini", settings);
    fs::copy_file(std::string(TW_TEST_SOURCE_DIR) + "/data/examples/counter8.edn",
                  dir_ + "/counter8.edn");
    ASSERT_TRUE(currentDirectory(home_));
  }
  // The design goes while the part it was opened on is still loaded.
  void TearDown() override {
    session_.closeDesign();
    EngineTest::TearDown();
  }

  bool open(const std::string& file) { return session_.openFile(String((dir_ + "/" + file).c_str())); }
  std::string here() const {
    String now;
    EXPECT_TRUE(currentDirectory(now));
    return now.str();
  }

  CountingSession session_;
  std::unique_ptr<test::ScopedSettings> settings_;
  std::string dir_;
  String home_;
};

TEST_F(SessionOpenTest, ANetlistIsImportedAndItsDesignOpened) {
  ASSERT_TRUE(open("counter8.edn"));
  ASSERT_NE(session_.design(), nullptr);
  EXPECT_EQ(session_.design()->name(), "counter8");
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.des"));
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.cfg"));
  EXPECT_EQ(here(), home_.str());
  // One line for the request: replaying it imports and opens once.
  EXPECT_EQ(journalText().find("open(\"" + dir_ + "/counter8.edn\");\n"), 0u) << journalText();
  EXPECT_EQ(journalText().find("open(", 1), std::string::npos) << journalText();

  // One design at a time: the open one stays.
  TopLayout* first = session_.design();
  EXPECT_FALSE(open("counter8.des"));
  EXPECT_EQ(reportTexts(49348),
            (std::vector<std::string>{
                "System: Open File: Only one Design may be open at a time.  Please close design "
                "counter8"}));
  EXPECT_EQ(session_.design(), first);

  EXPECT_TRUE(session_.closeDesign());
  EXPECT_EQ(session_.design(), nullptr);
  EXPECT_TRUE(session_.closeDesign());   // none open
  ASSERT_TRUE(open("counter8.des"));
  EXPECT_EQ(session_.design()->name(), "counter8");
  EXPECT_EQ(here(), home_.str());
}

TEST_F(SessionOpenTest, RefusedFilesOpenNothing) {
  test::writeTextFile(dir_ + "/notes.txt", "text");
  test::writeTextFile(dir_ + "/README", "text");
  test::writeTextFile(dir_ + "/notop.edn", "(edif notop (library D (cell TOP (view V))))");
  for (const char* folder : {"fold.des", "fold.edn", "fold.qsc", "fold"})
    fs::create_directory(dir_ + "/" + folder);
  struct Case {
    const char* file;
    int id;
  };
  const Case cases[] = {
      {"notes.txt", 49349},    // unknown file type
      {"README", 49347},       // no extension
      {"missing.des", 49347},  // no such file
      {"notop.edn", 49473},    // the netlist's own report: no top-level block
      // A folder, said once whatever its extension, before anything reads it.
      {"fold.des", kMsgOpenFolder},
      {"fold.edn", kMsgOpenFolder},
      {"fold.qsc", kMsgOpenFolder},
      {"fold", kMsgOpenFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearReports();
    EXPECT_FALSE(open(c.file));
    EXPECT_TRUE(sawReport(c.id));
    if (c.id == kMsgOpenFolder) {
      EXPECT_EQ(reports().size(), 1u);
      EXPECT_EQ(reportTexts(c.id), (std::vector<std::string>{"System: Open File: Cannot open " +
                                                             dir_ + "/" + c.file +
                                                             ": it is a folder, not a file"}));
    }
    EXPECT_EQ(session_.design(), nullptr);
    EXPECT_EQ(here(), home_.str());
    EXPECT_EQ(session_.waits, 0);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/notop.des"));
  for (const char* folder : {"fold.des", "fold.edn", "fold.qsc", "fold"})
    EXPECT_TRUE(fs::is_directory(dir_ + "/" + folder) && fs::is_empty(dir_ + "/" + folder));
}

TEST_F(SessionOpenTest, ADesignFileInCapitalsOpensAsOne) {
  ASSERT_TRUE(open("counter8.edn"));
  ASSERT_TRUE(session_.closeDesign());
  fs::rename(dir_ + "/counter8.des", dir_ + "/COUNTER8.DES");
  EXPECT_TRUE(open("COUNTER8.DES"));
  EXPECT_NE(session_.design(), nullptr);
}

TEST_F(SessionOpenTest, AnImportOverAnEarlierDesignChoosesItsScopeFirst) {
  // Nothing before it: every block is written unasked.
  ASSERT_TRUE(open("counter8.edn"));
  EXPECT_EQ(session_.choices, 0);
  ASSERT_TRUE(session_.closeDesign());
  // Cancelled: nothing opens and the earlier files stay.
  fs::remove(dir_ + "/counter8.cfg");
  session_.allowImport = false;
  EXPECT_FALSE(open("counter8.edn"));
  EXPECT_EQ(session_.choices, 1);
  EXPECT_EQ(session_.design(), nullptr);
  EXPECT_FALSE(fs::exists(dir_ + "/counter8.cfg"));
  EXPECT_EQ(session_.waits, 0);
  // Chosen: the new blocks replace the earlier ones.
  session_.allowImport = true;
  EXPECT_TRUE(open("counter8.edn"));
  EXPECT_EQ(session_.choices, 2);
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.cfg"));
}

TEST_F(SessionOpenTest, SavingUnderANameTakesItsDirectoryAndName) {
  ASSERT_TRUE(open("counter8.edn"));
  fs::create_directory(dir_ + "/d");
  String target((dir_ + "/d/New.bak").c_str());
  ASSERT_TRUE(session_.save(true, &target));
  EXPECT_TRUE(fs::exists(dir_ + "/d/New.des"));
  EXPECT_TRUE(fs::exists(dir_ + "/d/counter8.cfg"));   // every block, forced
  EXPECT_EQ(session_.design()->name(), "New");
  EXPECT_EQ(session_.design()->directory(), String((dir_ + "/d").c_str()));
  EXPECT_NE(journalText().find("save(\"" + dir_ + "/d/New.bak\");\n"), std::string::npos);
  // A failed save puts the name and directory back, and a change not yet saved stays
  // unsaved though its block file was written under the new name.
  session_.design()->topBlock()->setModified();
  fs::create_directory(dir_ + "/d/Other.des");
  String blocked((dir_ + "/d/Other.des").c_str());
  EXPECT_FALSE(session_.save(false, &blocked));
  EXPECT_EQ(session_.design()->name(), "New");
  EXPECT_TRUE(session_.isDesignModified());
  EXPECT_EQ(session_.waits, 0);
}

TEST_F(SessionOpenTest, ASaveAsWhoseBlockFileCannotBeWrittenLeavesNoDesignFileNamingIt) {
  ASSERT_TRUE(open("counter8.edn"));
  const bool modified = session_.isDesignModified();
  // A directory stands where the block file would go.
  fs::create_directories(dir_ + "/d/counter8.cfg");
  String target((dir_ + "/d/New.des").c_str());
  EXPECT_FALSE(session_.save(true, &target));
  EXPECT_FALSE(fs::exists(dir_ + "/d/New.des"));
  EXPECT_FALSE(fs::exists(dir_ + "/d/counter8.bak"));   // no empty backup of the directory
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/d"), fs::directory_iterator()), 1);
  EXPECT_EQ(session_.design()->name(), "counter8");
  EXPECT_EQ(session_.isDesignModified(), modified);
}

// Every file under a folder, by path: its text, its time of change and its inode (a file
// replaced by a rename is another inode, whatever the clock's grain).
std::map<std::string, std::tuple<std::string, fs::file_time_type, ino_t>> folderState(
    const std::string& dir) {
  std::map<std::string, std::tuple<std::string, fs::file_time_type, ino_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat status {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &status) == 0)
      files[entry.path().string()] = {test::fileText(entry.path().string()),
                                      entry.last_write_time(), status.st_ino};
  }
  return files;
}

// A Save As whose name has no file, or would leave the design's directory, is refused before
// any file is written: not the block file of another design in the folder named, not one at
// the root, not the user's own backup.
TEST_F(SessionOpenTest, ARefusedSaveAsChangesNoFile) {
  fs::create_directories(dir_ + "/work");
  fs::create_directories(dir_ + "/other");
  fs::rename(dir_ + "/counter8.edn", dir_ + "/work/counter8.edn");
  ASSERT_TRUE(open("work/counter8.edn"));
  test::writeTextFile(dir_ + "/other/counter8.cfg", "another design's block file\n");
  test::writeTextFile(dir_ + "/work/counter8.bak", "the user's backup\n");
  session_.design()->topBlock()->setModified();
  const auto before = folderState(dir_);
  const bool rootHadOne = fs::exists("/counter8.cfg");
  struct Case {
    std::string name;
    int id;
  };
  // A name whose temporaries would pass the file system's limit on a name.
  const std::string tooLong = std::string(250, 'n') + ".des";
  const Case cases[] = {
      {"../other/", 50230}, {"", 50230},    {".", 50230},           {"/", 50230},
      {"..", 50230},        {".des", 50230}, {"../other/.des", 50230}, {tooLong, 50240},
  };
  DirectoryGuard back;
  ASSERT_TRUE(changeDirectory(String((dir_ + "/work").c_str())));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearReports();
    String name(c.name.c_str());
    EXPECT_FALSE(session_.save(true, &name));
    EXPECT_TRUE(sawReport(c.id));
    EXPECT_EQ(folderState(dir_), before);
    EXPECT_EQ(fs::exists("/counter8.cfg"), rootHadOne);
    EXPECT_EQ(session_.design()->name(), "counter8");
    EXPECT_TRUE(session_.isDesignModified());
  }
  clearReports();
  String folder("../other/");
  session_.save(true, &folder);
  EXPECT_EQ(reportTexts(50230),
            (std::vector<std::string>{
                "System: Save: Cannot save as \"../other/\": it names no file, only a folder"}));
}

// A backup that cannot be made does not stop the save, and is said: the file it would have
// kept is replaced with no copy.
TEST_F(SessionOpenTest, ABackupThatCannotBeMadeIsSaidAndTheSaveGoesOn) {
  ASSERT_TRUE(open("counter8.edn"));
  fs::create_directory(dir_ + "/counter8.bak");
  fs::create_directory(dir_ + "/counter8.des.bak");
  resetBackups();   // as in a later run: the files the import wrote are backed up again
  session_.design()->setModified();
  session_.design()->topBlock()->setModified();
  clearReports();
  EXPECT_TRUE(session_.save(true, nullptr));
  EXPECT_EQ(reportTexts(50232),
            (std::vector<std::string>{
                "CFG writer: Block COUNTER8: Backup counter8.bak not written (Is a directory): "
                "counter8.cfg is replaced without a copy of its earlier contents",
                "CFG writer: counter8: Backup counter8.des.bak not written (Is a directory): "
                "counter8.des is replaced without a copy of its earlier contents"}));
  EXPECT_FALSE(sawReport(49351));
  EXPECT_EQ(reportTexts(49154),
            (std::vector<std::string>{"CFG writer: Block COUNTER8: counter8.cfg written",
                                      "CFG writer: counter8: counter8.des written"}));
  EXPECT_FALSE(session_.isDesignModified());
  EXPECT_TRUE(fs::is_directory(dir_ + "/counter8.bak"));
}

// Where everything of the design sits, layout by layout: each instance's position and each
// function unit's, IOB's and pad's site.
std::string placementText(TopLayout& design) {
  std::string text;
  TypedListIterator<Block> blocks = design.blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    auto* withLayouts = dynamic_cast<LayoutBlock*>(block);
    if (withLayouts == nullptr) continue;
    TypedListIterator<Layout> layouts = withLayouts->layoutIterator();
    for (Layout* layout = layouts.first(); layout != nullptr; layout = layouts.next()) {
      text += layout->describe().str() + "\n";
      TypedListIterator<InstanceRef> refs = layout->instanceIterator();
      for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
        text += " " + ref->instanceName().str() + " " +
                (ref->isPlaced() ? ref->position().text().str() : std::string("unplaced")) + "\n";
      auto site = [&](const SObject* object) {
        PhObject* placed = nullptr;
        text += " " + object->name().str() + " " +
                (layout->findPlacement(object, placed) ? placed->describe().str()
                                                       : std::string("unplaced")) + "\n";
      };
      TypedListIterator<SFu> units = layout->functionUnitIterator();
      for (SFu* unit = units.first(); unit != nullptr; unit = units.next()) site(unit);
      TypedListIterator<SIob> iobs = layout->iobIterator();
      for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) site(iob);
      TypedListIterator<SPad> pads = layout->padIterator();
      for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) site(pad);
    }
  }
  return text;
}

// The design and block files of a directory, by file name.
std::map<std::string, std::string> designFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".des" || ext == ".cfg")
      files[entry.path().filename().string()] = test::fileText(entry.path().string());
  }
  return files;
}

// A placed hierarchical design: the parent's tiles hold copies of its placed instances'
// contents while it is prepared. The save must keep them out of the parent's block file,
// whose records can name only the parent's own objects, or the design does not open again.
TEST_F(SessionOpenTest, APlacedTwoLevelDesignReopensWithItsPlacement) {
  test::writeTextFile(dir_ + "/twolevel.edn", test::kTwoLevelNetlist);
  ASSERT_TRUE(open("twolevel.edn"));
  Layout* top = session_.design()->findLayout(String());
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(session_.place(top));
  const std::string placed = placementText(*session_.design());
  ASSERT_EQ(placed.find("unplaced"), std::string::npos) << placed;
  ASSERT_TRUE(session_.save(true, nullptr));
  const auto saved = designFiles(dir_);
  ASSERT_EQ(saved.size(), 3u);
  // Only the tiles in use are written: the place made tiles of empty cells, let go first.
  const std::regex emptyCell(R"(\(TILE 0 [0-9]+ [0-9]+\))");
  for (const auto& [name, text] : saved)
    EXPECT_FALSE(std::regex_search(text, emptyCell)) << name;
  // The placement is still there for the commands after the save.
  EXPECT_EQ(placementText(*session_.design()), placed);
  ASSERT_TRUE(session_.closeDesign());

  ASSERT_TRUE(open("twolevel.des"));
  ASSERT_NE(session_.design(), nullptr);
  EXPECT_FALSE(sawReport(49248));
  EXPECT_EQ(placementText(*session_.design()), placed);
  // Saved again, every block forced: the same bytes.
  fs::create_directory(dir_ + "/again");
  String again((dir_ + "/again/twolevel.des").c_str());
  ASSERT_TRUE(session_.save(true, &again));
  EXPECT_EQ(designFiles(dir_ + "/again"), saved);
}

TEST_F(SessionOpenTest, ClosingSavesAModifiedDesignUnasked) {
  int questions = 0;
  messenger().question = [&](const String&, int) { return ++questions, 2; };
  EXPECT_TRUE(session_.closeDesign());   // none open
  EXPECT_EQ(journalText(), "close();\n");
  ASSERT_TRUE(open("counter8.edn"));
  session_.design()->setModified();
  fs::remove(dir_ + "/counter8.des");
  std::string before = journalText();
  EXPECT_TRUE(session_.closeDesign());
  EXPECT_EQ(session_.design(), nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/counter8.des"));
  EXPECT_EQ(questions, 0);
  // The save journals itself before the close: the journal replays.
  std::string after = journalText().substr(before.size());
  EXPECT_EQ(after.find("save();\n"), 0u) << after;
  EXPECT_NE(after.find("close();\n"), std::string::npos) << after;
}

TEST_F(SessionOpenTest, QuitEndsTheProgramOnlyWhenEverythingClosed) {
  ASSERT_TRUE(open("counter8.edn"));
  session_.design()->setModified();
  // A directory where the design file goes: the save fails, the design stays, nothing more
  // is journaled.
  fs::remove(dir_ + "/counter8.des");
  fs::create_directory(dir_ + "/counter8.des");
  std::string before = journalText();
  EXPECT_FALSE(session_.quit());
  EXPECT_NE(session_.design(), nullptr);
  EXPECT_TRUE(sawReport(49351));
  std::string after = journalText().substr(before.size());
  EXPECT_EQ(after.find("quit("), std::string::npos) << after;
  EXPECT_EQ(after.find("close("), std::string::npos) << after;

  fs::remove(dir_ + "/counter8.des");
  try {
    session_.quit();
    ADD_FAILURE() << "quit returned";
  } catch (const test::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  EXPECT_EQ(session_.design(), nullptr);
  EXPECT_NE(journalText().find("close();\nquit();\n"), std::string::npos) << journalText();
  EXPECT_FALSE(journalOpen());
}

}  // namespace
}  // namespace tw
