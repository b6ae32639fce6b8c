// The part list and the choice of a part, which loads its die, package and delay files.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "devicetest.h"
#include "foundation/paths.h"
#include "foundation/ptrlist.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

// A data directory with two parts on two dies and the settings that point at it.
class PartListTest : public test::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = test::scratchDirectory("partlist");
    writeData();
    useDataPath(dir_ + "/");
  }

  void writeData() {
    test::writeTextFile(dir_ + "/small.die", test::joinLines(test::completeDieLines(3)));
    test::writeTextFile(dir_ + "/mid.die", test::joinLines(test::completeDieLines(4)));
    test::writeTextFile(dir_ + "/s.pkg", "package S a b c d\npin N0 S1\n");
    test::writeTextFile(dir_ + "/m.pkg", "package M a b c d\npin N63 M1\n");
    test::writeTextFile(dir_ + "/s.dly", "num_params 4\nrf Hop 1 1.25\nend_params\n");
    test::writeTextFile(dir_ + "/m.dly", "FuDly 3\nend_params\n");
    writePartList("; device die package package-file grade delays\n"
                  "8403 small.die TQ144 s.pkg 2 s.dly\n"
                  "8404 mid.die PQ160 m.pkg 3 m.dly )\n"
                  "8404 mid.die DIE * 3 m.dly\n");
  }

  void writePartList(const std::string& text) { test::writeTextFile(dir_ + "/partlist.qn9", text); }
  void useDataPath(const std::string& path, const std::string& more = "") {
    settings_.reset();
    settings_ = std::make_unique<test::ScopedSettings>(
        dir_ + "/test.ini", "[Data]\nPath=" + path + "\n" + more);
  }
  std::vector<std::string> partNames() {
    PtrList list;
    loadPartList(list);
    std::vector<std::string> names;
    ListIterator it(list);
    for (Thing* p = it.first(); p != nullptr; p = it.next())
      names.push_back(static_cast<Part*>(p)->name().str());
    return names;
  }

  std::string dir_;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(PartListTest, EntriesMakePartsAndTheirNames) {
  EXPECT_EQ(partListFileName(), dir_ + "/partlist.qn9");
  PtrList list;
  ASSERT_TRUE(loadPartList(list));
  ASSERT_EQ(list.count(), 3);
  auto* first = static_cast<Part*>(list.firstItem());
  EXPECT_EQ(first->device(), "8403");
  EXPECT_EQ(first->dieFile(), "small.die");
  EXPECT_EQ(first->package(), "TQ144");
  EXPECT_EQ(first->packageFile(), "s.pkg");
  EXPECT_EQ(first->speedGrade(), "2");
  EXPECT_EQ(first->delayFile(), "s.dly");
  EXPECT_EQ(first->name(), "8403TQ144-2");
  EXPECT_EQ(partNames(), (std::vector<std::string>{"8403TQ144-2", "8404PQ160-3", "8404DIE-3"}));
  Part same(String("8403"), String("other.die"), String("TQ144"), String("*"), String("2"),
            String("y"));
  EXPECT_TRUE(first->sameName(same));

  Part example;
  std::istringstream in("8410 8410.die PQ208 pq208.pkg 2 8410-2.dly");
  int status = 0;
  example.readBegin(status, in, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(example.name(), "8410PQ208-2");
}

TEST_F(PartListTest, ChoosingAPartLoadsItsThreeFiles) {
  ASSERT_TRUE(findPart(String()));   // the first part of the list
  ASSERT_NE(currentPart(), nullptr);
  EXPECT_EQ(currentPart()->name(), "8403TQ144-2");
  EXPECT_EQ(Die::cellsPerSide(), 48);
  EXPECT_EQ(Die::part(), currentPart());
  EXPECT_EQ(PackagePinMap::currentPart(), currentPart());
  EXPECT_EQ(delayParameters().valueOf("hop_f"), 1.25f);
  EXPECT_TRUE(reports().empty());

  // The current part again: nothing is read (the files are gone and it still succeeds).
  std::filesystem::remove(dir_ + "/small.die");
  EXPECT_TRUE(findPart(String("8403TQ144-2")));
  EXPECT_TRUE(reports().empty());

  // Another part reloads all three, and what derives from the die follows it.
  ASSERT_TRUE(findPart(String("8404PQ160-3")));
  EXPECT_EQ(Die::cellsPerSide(), 64);
  EXPECT_EQ(Die::wireLength(Level(Level::LEVEL3)), 64);
  EXPECT_EQ(PackagePinMap::positionsPerSide(), 64);
  Side side;
  int position;
  EXPECT_TRUE(PackagePinMap::findPin("m1", side, position));
  EXPECT_EQ(position, 63);
  EXPECT_EQ(delayParameters().indexOf("Hop_F"), -1);
  EXPECT_EQ(delayParameters().valueOf("FUDLY"), 3.0f);

  // A part without package file has an empty map.
  ASSERT_TRUE(findPart(String("8404DIE-3")));
  EXPECT_FALSE(PackagePinMap::findPin("m1", side, position));
}

TEST_F(PartListTest, AFailedLoadIsReportedAndLeavesNoCurrentPart) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> breakIt;
    const char* name;
    int id;
    std::string text;
  };
  const std::string data = dir_ + "/";
  const Case cases[] = {
      {"unknown name", [](const std::string&) {}, "8404PQ160-2", 49424,
       "Package File: : No part called: 8404PQ160-2"},
      {"no die file", [](const std::string& d) { std::filesystem::remove(d + "/mid.die"); },
       "8404PQ160-3", 49171, "Package File: " + data + ": Problem reading die file"},
      {"bad package file",
       [](const std::string& d) { test::writeTextFile(d + "/m.pkg", "package M a b c d\n"); },
       "8404PQ160-3", 49171, "Package File: " + data + ": Problem reading package file"},
      {"no delay file", [](const std::string& d) { std::filesystem::remove(d + "/m.dly"); },
       "8404PQ160-3", 49183, "Timing: " + data + ": Cannot open file m.dly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restartProgram();
    writeData();
    ASSERT_TRUE(findPart(String("8403TQ144-2")));
    c.breakIt(dir_);
    clearReports();
    EXPECT_FALSE(findPart(String(c.name)));
    // A name that is not in the list loads nothing, so the part chosen before stays.
    if (c.id == 49424) EXPECT_NE(currentPart(), nullptr);
    else EXPECT_EQ(currentPart(), nullptr);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().id, c.id);
    EXPECT_EQ(reports().back().text, c.text);
  }
}

TEST_F(PartListTest, AnIncompleteEntryIsReportedAndNoPartCanBeChosen) {
  writePartList("8403 small.die TQ144 s.pkg 2 s.dly\n"
                "8404 mid.die PQ160 (m.pkg) 3 m.dly\n"
                "8404 mid.die PQ160 m.pkg 2 m.dly\n");
  EXPECT_FALSE(findPart(String("8403TQ144-2")));
  EXPECT_EQ(reportTexts(49250),
            std::vector<std::string>{
                "Package File: " + dir_ +
                "/partlist.qn9: Internal Error: Line 2: Incomplete part; expected a device, a die "
                "file, a package, a package file, a speed grade and a delay file"});
  EXPECT_TRUE(sawReport(49424));
  EXPECT_EQ(currentLineNumber(), 1);

  // Reading again after a failure does not list a part twice.
  std::vector<std::string> names = partNames();
  EXPECT_EQ(names, partNames());
  EXPECT_EQ(names.front(), "8403TQ144-2");
  EXPECT_EQ(names.back(), "8404PQ160-2");

  // Once the list is mended, the next choice reads it again and succeeds.
  writePartList("8403 small.die TQ144 s.pkg 2 s.dly\n");
  EXPECT_TRUE(findPart(String("8403TQ144-2")));
}

TEST_F(PartListTest, AMissingListAndTheDataPathSetting) {
  useDataPath(dir_ + "/nowhere/");
  EXPECT_EQ(loadPart(String("8403TQ144-2")), PartLoad::Unreadable);
  // Said once: whether the list names the part is not known.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports().front().text,
            "Package File: Part File: Cannot open file " + dir_ + "/nowhere/partlist.qn9");

  // A path without its closing separator, "\" separators, and a list of another name.
  std::filesystem::rename(dir_ + "/partlist.qn9", dir_ + "/family.lst");
  std::string windowsStyle = dir_;
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  useDataPath(windowsStyle, "PartList=family.lst\n");
  EXPECT_EQ(partListFileName(), dir_ + "/family.lst");
  EXPECT_TRUE(findPart(String("8404PQ160-3")));
}

// An empty path is the current directory at each choice; a relative one the start-up
// directory's, wherever the program stands. The data files a choice read are known by the
// place they were read from, not by the setting as it reads later.
TEST_F(PartListTest, AnEmptyPathFollowsTheCurrentDirectoryAndTheFilesReadAreRecorded) {
  const std::string other = test::scratchDirectory("partlist-other");
  DirectoryGuard back;
  ASSERT_TRUE(changeDirectory(String(dir_)));
  useDataPath("");
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(dataDirectory(), here);
  EXPECT_EQ(partListFileName(), here + "/partlist.qn9");
  EXPECT_TRUE(dataFilesRead().empty());
  ASSERT_TRUE(findPart(String("8403TQ144-2")));

  ASSERT_TRUE(changeDirectory(String(other)));
  EXPECT_EQ(dataDirectory(), std::filesystem::current_path().string());
  std::vector<std::string> read;
  for (const String& file : dataFilesRead()) read.push_back(file.str());
  // The list, the part's own files and those of every part it lists, and the tips, all in the
  // folder the list was read from.
  for (const char* file : {"partlist.qn9", "small.die", "s.pkg", "s.dly", "mid.die", "m.pkg",
                           "m.dly", "tarnwell.tip"})
    EXPECT_NE(std::find(read.begin(), read.end(), here + "/" + file), read.end()) << file;
  for (const std::string& file : read) EXPECT_EQ(file.rfind(here + "/", 0), 0u) << file;

  // The next choice reads the current directory's die: none here.
  clearReports();
  EXPECT_EQ(loadPart(String("8404PQ160-3")), PartLoad::Unreadable);
  EXPECT_TRUE(sawReport(49171));
  EXPECT_FALSE(sawReport(49424));
}

}  // namespace
}  // namespace tw
