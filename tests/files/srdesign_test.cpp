// The design file: its text, reading it with every failure it reports, and saving a design
// with its block files.

#include "files/srdesign.h"

#include <filesystem>

#include "design/design.h"
#include "filestest.h"
#include "files/toplay.h"
#include "foundation/paths.h"

namespace tw {
namespace {

class DesignFileTest : public test::FilesTest {
protected:
  // The design of the golden file: blocks ADDER and HALF, a constraint made in the editor on
  // HALF, the top block, a script and a part.
  static void buildAdder(Design& design) {
    design.setName(String("adder"));
    for (const char* name : {"ADDER", "HALF"}) {
      Block* block = design.newBlock();
      block->setName(String(name));
      design.addBlock(block);
    }
    readRecords(*design.findBlock(String("HALF")),
                "(CONSTRAINT PHYSICAL WORKBENCH REQUIRED LOC (PRIM G1) (PAIR 3 4))");
    design.setTopBlockName(String("ADDER"));
    design.setScriptName(String("start.qsc"));
    design.setPartName(String("8410-4"));
  }

  static void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  // A design named "x" in the directory, read from the text given as its file.
  bool readText(Design& design, const std::string& dir, const std::string& text) {
    writeText(dir + "/x.des", text);
    design.setName(String("x"));
    design.setDirectory(String(dir));
    return readDesignFile(&design);
  }

  std::vector<int> reportIds() const {
    std::vector<int> ids;
    for (const auto& r : reports()) ids.push_back(r.id);
    return ids;
  }
};

TEST_F(DesignFileTest, TheGoldenDesignFile) {
  Design design;
  buildAdder(design);
  EXPECT_EQ(written(design), golden("adder.des"));

  // Read back, it is the same design and writes the same file.
  std::string dir = test::scratchDirectory("desgolden");
  writeText(dir + "/adder.des", golden("adder.des"));
  String before;
  ASSERT_TRUE(currentDirectory(before));
  Design again;
  again.setName(String("adder"));
  again.setDirectory(String(dir));
  ASSERT_TRUE(readDesignFile(&again));
  String after;
  ASSERT_TRUE(currentDirectory(after));
  EXPECT_EQ(after, before);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: adder: Reading adder.des");
  EXPECT_TRUE(again.isLoaded());
  EXPECT_FALSE(again.isModified());
  ASSERT_NE(again.topBlock(), nullptr);
  EXPECT_EQ(again.topBlock()->name(), "ADDER");
  EXPECT_TRUE(again.topBlock()->isTop());
  EXPECT_EQ(again.scriptName(), "start.qsc");
  EXPECT_EQ(written(again), golden("adder.des"));
  // A loaded design is not read again.
  clearReports();
  EXPECT_TRUE(readDesignFile(&again));
  EXPECT_TRUE(reports().empty());
}

TEST_F(DesignFileTest, OptionalRecordsAreLeftOut) {
  Design design;
  design.setName(String("X"));
  std::string text = written(design);
  EXPECT_EQ(text.substr(text.find("(DESIGN")), "(DESIGN X\n\n(VERSION 1 2)\n)\n");
  // With no top block name the file cannot be read back.
  std::string dir = test::scratchDirectory("desempty");
  Design again;
  EXPECT_FALSE(readText(again, dir, text));
  EXPECT_EQ(reportIds(), (std::vector<int>{49233, 49473, 49171}));
  EXPECT_FALSE(again.isLoaded());
}

// The design's name is its file's: whatever a file name may hold, the design file written
// reads back to the same name, and so saves to the same file. A plain name is written as it
// is; any other quoted, with the characters that would end the text or unbalance a record
// written as "\HH".
TEST_F(DesignFileTest, EveryDesignNameReadsBack) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"adder", "adder"},
      {"Adder_2[1]$", "Adder_2[1]$"},
      {"counter8_v1.2", "\"counter8_v1.2\""},
      {"my design", "\"my design\""},
      {"a(b)", "\"a\\28b\\29\""},
      {"say \"hi\"", "\"say \\22hi\\22\""},
      {"\xC3\xA9" "bauche-1", "\"\xC3\xA9" "bauche-1\""},
      {"a;b\tc 41", "\"a;b\\09c 41\""},
  };
  const std::string dir = test::scratchDirectory("desnames");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Design design;
    buildAdder(design);
    design.setName(String(c.name));
    design.setDirectory(String(dir));
    int status = 0;
    ASSERT_TRUE(writeDesignFile(&design, status, true));
    const std::string text = fileText(dir + "/" + c.name + ".des");
    EXPECT_NE(text.find("(DESIGN " + std::string(c.written) + "\n"), std::string::npos) << text;
    Design again;
    again.setName(String(c.name));
    again.setDirectory(String(dir));
    ASSERT_TRUE(readDesignFile(&again)) << text;
    EXPECT_EQ(again.name(), c.name);
    EXPECT_EQ(written(again), text);
    // The record's parentheses still balance for a reader that only counts them.
    std::istringstream in(text);
    int unknown = 0;
    EXPECT_EQ(readKeywordRecords(in, unknown), 1);
  }
}

TEST_F(DesignFileTest, ReadingAcceptsAnyOpeningKeywordAndRecordOrder) {
  std::string dir = test::scratchDirectory("desorder");
  Design design;
  ASSERT_TRUE(readText(design, dir,
                       "(DESIGNS x (TOPBLOCK a) (PARTNAME 8410-4.x) (BLOCK A) (VERSION 1 1)"
                       " (BLOCK A) (SCRIPT go.qsc))"));
  EXPECT_EQ(design.blockCount(), 2);
  EXPECT_EQ(design.topBlock(), design.blockIterator().first());
  EXPECT_EQ(design.versionMinor(), 1);
  EXPECT_EQ(design.scriptName(), "go.qsc");
  String part;
  ASSERT_TRUE(design.partName(part));
  EXPECT_EQ(part, "8410-4.x");
  EXPECT_FALSE(design.isPartConfirmed());
}

TEST_F(DesignFileTest, AFailedReadIsReported) {
  struct Case {
    const char* text;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"(DESIGN x (BLOCK A) (TOPBLOCK B))", {49233, 49473, 49171}},
      {"", {49233, 49902, 49171}},
      {"(DESIGN x (BLOCK A) (TOPBLOCK A)", {49233, 49902, 49171}},
      {"(DESIGN x (BLOCK A) (TOPBLOCK A) (LEGEND 1))", {49233, 49251, 49171}},
      {"(DESIGN x (VERSION one) (BLOCK A) (TOPBLOCK A))", {49233, 49983, 49171}},
      // After an error the top block is not looked for.
      {"(DESIGN x (BLOCK) (TOPBLOCK A))", {49233, 49982, 49171}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clearReports();
    std::string dir = test::scratchDirectory("desfail");
    Design design;
    EXPECT_FALSE(readText(design, dir, c.text));
    EXPECT_EQ(reportIds(), c.ids);
    EXPECT_FALSE(design.isLoaded());
  }
  EXPECT_EQ(reports().back().text, "Reader: x: Problem reading x.des");

  // No file: false, and nothing to report.
  clearReports();
  Design missing;
  missing.setName(String("none"));
  missing.setDirectory(String(test::scratchDirectory("desmissing")));
  EXPECT_FALSE(readDesignFile(&missing));
  EXPECT_TRUE(reports().empty());

  Design nowhere;
  nowhere.setName(String("x"));
  nowhere.setDirectory(String("/nonexistent/tarnwell"));
  EXPECT_FALSE(readDesignFile(&nowhere));
  EXPECT_EQ(reportIds(), std::vector<int>{49346});
}

TEST_F(DesignFileTest, TheTopLayoutRecordIsReadNotWritten) {
  std::string dir = test::scratchDirectory("destoplayout");
  TopLayout design;
  ASSERT_TRUE(readText(design, dir, "(DESIGN x (BLOCK A) (TOPLAYOUT fast) (TOPBLOCK A))"));
  EXPECT_EQ(design.currentLayoutName(), "fast");
  EXPECT_TRUE(design.topBlock()->hasLayouts());
  EXPECT_EQ(written(design).find("TOPLAYOUT"), std::string::npos);
}

TEST_F(DesignFileTest, SavingWritesTheDesignThenTheModifiedBlocks) {
  std::string dir = test::scratchDirectory("dessave");
  Design design;
  buildAdder(design);
  design.setDirectory(String(dir));
  design.findBlock(String("HALF"))->setModified();
  // The design itself is not modified: only the modified block is written.
  EXPECT_TRUE(saveDesign(&design, false));
  EXPECT_FALSE(std::filesystem::exists(dir + "/adder.des"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/adder.cfg"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/half.cfg"));
  EXPECT_FALSE(design.findBlock(String("HALF"))->isModified());
  // Forced, in a later run (which keeps a copy of what the last one wrote): everything.
  restartProgram();
  EXPECT_TRUE(saveDesign(&design, true));
  EXPECT_EQ(fileText(dir + "/adder.des"), golden("adder.des"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/adder.cfg"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/half.bak"));
  EXPECT_TRUE(sawReport(49154));
}

// adder.des and its top block's adder.cfg share a base name: each old file keeps its own
// backup.
TEST_F(DesignFileTest, TheDesignFileAndItsTopBlockKeepTheirOwnBackups) {
  std::string dir = test::scratchDirectory("desbackup");
  Design design;
  buildAdder(design);
  design.setDirectory(String(dir));
  test::writeTextFile(dir + "/adder.des", "old design\n");
  test::writeTextFile(dir + "/adder.cfg", "old block\n");
  EXPECT_TRUE(saveDesign(&design, true));
  EXPECT_EQ(fileText(dir + "/adder.des.bak"), "old design\n");
  EXPECT_EQ(fileText(dir + "/adder.bak"), "old block\n");
  EXPECT_EQ(fileText(dir + "/adder.des"), golden("adder.des"));
}

TEST_F(DesignFileTest, AFailedDesignWriteKeepsEverythingAsItWas) {
  std::string dir = test::scratchDirectory("desatomic");
  Design design;
  buildAdder(design);
  design.setDirectory(String(dir));
  design.setModified();
  design.findBlock(String("HALF"))->setModified();
  std::filesystem::create_directory(dir + "/adder.des");
  EXPECT_FALSE(saveDesign(&design, false));
  EXPECT_TRUE(design.isModified());
  EXPECT_TRUE(sawReport(49351));
  EXPECT_FALSE(sawReport(49154));
  EXPECT_FALSE(std::filesystem::exists(dir + "/half.cfg"));

  clearReports();
  design.setDirectory(String("/nonexistent/tarnwell"));
  int status = 0;
  EXPECT_FALSE(writeDesignFile(&design, status, false));
  EXPECT_EQ(reportIds(), std::vector<int>{49346});
  // With nothing modified the design file is skipped, but the blocks' directory is still
  // needed: a save that can write nothing fails and says so.
  clearReports();
  design.clearModified();
  design.findBlock(String("HALF"))->clearModified();
  EXPECT_FALSE(saveDesign(&design, false));
  EXPECT_EQ(reportIds(), std::vector<int>{49346});
}

TEST_F(DesignFileTest, ChosenBlockFiles) {
  std::string dir = test::scratchDirectory("deschosen");
  DirectoryGuard guard;
  ASSERT_TRUE(changeDirectory(String(dir)));
  Design design;
  buildAdder(design);
  Block stray;
  stray.setName(String("STRAY"));
  DesignEntry adder(design.findBlock(String("ADDER")), 0);
  DesignEntry half(design.findBlock(String("HALF")), 1);
  half.setState(2);   // its earlier file is kept
  DesignEntry missing(&stray, 0);
  PtrList entries;
  entries.append(&adder);
  entries.append(&half);
  int status = 0;
  EXPECT_TRUE(writeChosenBlockFiles(&design, status, entries, false));
  EXPECT_TRUE(std::filesystem::exists(dir + "/adder.cfg"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/half.cfg"));
  EXPECT_TRUE(writeChosenBlockFiles(&design, status, entries, true));
  EXPECT_TRUE(std::filesystem::exists(dir + "/half.cfg"));

  entries.prepend(&missing);
  clearReports();
  EXPECT_FALSE(writeChosenBlockFiles(&design, status, entries, true));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "CFG writer: adder: Internal Error: Couldn't find block STRAY");
  while (entries.popHead() != nullptr) {
  }
}

}  // namespace
}  // namespace tw
