// The journal file: its path, opening with truncation, the warnings and the refusal of
// anything but a plain file at its path; the print form
// of its numbers; the lines of the recorders and the hold.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "blocktest.h"
#include "design/instance.h"
#include "design/sfu.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "session/journal.h"
#include "session/scrform.h"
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
  const std::string first = "// Tarnwell command journal\n";
  std::ofstream(directory_ + "/run.log") << first << "old contents\n";
  EXPECT_FALSE(openJournal());   // no name yet
  setJournalFileName(String(directory_ + "\\run.log"));
  EXPECT_EQ(journalPath(), String(directory_ + "/run.log"));
  ASSERT_TRUE(openJournal());
  EXPECT_TRUE(journalOpen());
  EXPECT_EQ(journalFilePath(), String(directory_ + "/run.log"));
  EXPECT_TRUE(openJournal());   // already open
  bool open = false;
  journalStream(open) << "x = 1;\n";
  // A new path closes the journal first.
  EXPECT_TRUE(setJournalPath(String(directory_ + "/other.log")));
  EXPECT_FALSE(journalOpen());
  EXPECT_EQ(journalFilePath(), String());
  EXPECT_EQ(read("run.log"), first + "x = 1;\n");
  EXPECT_TRUE(reports().empty());
}

// Only an earlier journal, or an empty file, is emptied: any other file at the path is
// refused with an ERROR and kept, whatever it holds.
TEST_F(JournalTest, AFileThatIsNoJournalIsRefusedAndKept) {
  const struct Case {
    const char* what;
    std::string contents;
    bool opens;
  } cases[] = {
      {"an earlier journal", "// Tarnwell command journal\r\nsave();\n", true},
      {"an empty file", "", true},
      {"a block file", ";\n; Written by Tarnwell\n", false},
      {"a script", "open(\"counter8.des\");\n", false},
      {"settings", "[Data]\nPart=8410BG576-2\n", false},
      {"a journal's line later", "x = 1;\n// Tarnwell command journal\n", false},
      // The first line is compared whole, whatever ends it.
      {"a journal's first line alone", "// Tarnwell command journal", true},
      {"a journal's first line and a carriage return", "// Tarnwell command journal\r", true},
      {"the first line run on", "// Tarnwell command journals\n", false},
      {"the first line run on after a carriage return", "// Tarnwell command journal\rx\n",
       false},
      {"the first line cut short", "// Tarnwell command", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    std::ofstream(directory_ + "/run.log", std::ios::binary) << c.contents;
    setJournalFileName(String(directory_ + "/run.log"));
    EXPECT_EQ(openJournal(), c.opens);
    closeJournal();
    if (c.opens) {
      EXPECT_TRUE(reports().empty());
      EXPECT_EQ(read("run.log"), "// Tarnwell command journal\n");
      continue;
    }
    EXPECT_EQ(read("run.log"), c.contents);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].id, 50233);
    EXPECT_EQ(reports()[0].severity, static_cast<int>(Severity::Error));
    EXPECT_EQ(reports()[0].text, "Script: Log: Cannot write the journal to " + directory_ +
                                     "/run.log: the file there is no journal of this program "
                                     "and would be emptied");
  }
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
}

// The journal is written only to a plain file: anything else at its path (a FIFO, whose open
// would wait for a reader, a device, a folder, or a link to one) is refused with an ERROR,
// judged before it is opened; the null device is taken and keeps nothing. Both ends of the
// FIFO are held open here, so that a check that opened it would not wait but take it.
TEST_F(JournalTest, OnlyAPlainFileOrTheNullDeviceIsTaken) {
  namespace fs = std::filesystem;
  const std::string fifo = directory_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int bothEnds = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(bothEnds, 0);
  fs::create_directory(directory_ + "/folder");
  fs::create_symlink(fifo, directory_ + "/to-fifo");
  std::ofstream(directory_ + "/earlier.log") << "// Tarnwell command journal\nx = 1;\n";
  fs::create_symlink(directory_ + "/earlier.log", directory_ + "/to-earlier");
  const struct Case {
    std::string path;
    bool opens;
    const char* what;   // what the report says stands there
  } cases[] = {
      {fifo, false, "a FIFO"},
      {directory_ + "/to-fifo", false, "a FIFO"},
      {directory_ + "/folder", false, "a folder"},
      {"/dev/full", false, "a device"},
      {"/dev/zero", false, "a device"},
      {"/dev/null", true, ""},
      {directory_ + "/to-earlier", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    clearReports();
    setJournalFileName(String(c.path));
    EXPECT_EQ(journalRefused(), !c.opens);
    EXPECT_EQ(openJournal(), c.opens);
    closeJournal();
    if (c.opens) {
      EXPECT_TRUE(reports().empty());
      continue;
    }
    ASSERT_EQ(reports().size(), 2u);   // the check's and the open's
    EXPECT_EQ(reports()[1].id, 50233);
    EXPECT_EQ(reports()[1].severity, static_cast<int>(Severity::Error));
    EXPECT_EQ(reports()[1].text, "Script: Log: Cannot write the journal to " + c.path +
                                     ": it is " + c.what + ", not a plain file");
  }
  char byte = 0;
  EXPECT_EQ(::read(bothEnds, &byte, 1), -1);   // nothing was written into the FIFO
  ::close(bothEnds);
  EXPECT_EQ(read("earlier.log"), "// Tarnwell command journal\n");
}

// The check of a file at the journal's path reads only the bytes it compares: a file that
// starts as a journal and runs on without a line end is judged without reading it all.
TEST_F(JournalTest, TheCheckReadsOnlyTheFirstLineItCompares) {
  const std::string path = directory_ + "/long.log";
  std::ofstream(path, std::ios::binary) << "// Tarnwell command journal";
  std::filesystem::resize_file(path, 64u << 20);   // a hole: no line end, nothing on disk
  // The bytes this process has read, as the kernel counts them.
  auto bytesRead = [] {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
      if (key == "rchar:") return value;
    return -1LL;
  };
  setJournalFileName(String(path));
  const long long before = bytesRead();
  ASSERT_GE(before, 0);
  EXPECT_TRUE(journalRefused());
  EXPECT_LT(bytesRead() - before, 1LL << 20);
  EXPECT_EQ(std::filesystem::file_size(path), 64u << 20);
}


TEST(JournalFormTest, NumbersPrintInTheFewestDigitsThatReadBack) {
  for (float f : {0.1f, 1.0f / 3.0f, 16777215.0f, 123456.7f, 1e-7f, 3.4e38f, 2.5e-3f, 100.0f,
                  1e6f, 7654321.0f, -0.001f}) {
    std::string text = scriptNumberText(f);
    float back = text[0] == '-' ? -scriptNumberValue(text.c_str() + 1)
                                : scriptNumberValue(text.c_str());
    EXPECT_EQ(back, f) << text;
  }
}

// ---- the command lines ----------------------------------------------------------------------

class JournalLinesTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    block_ = addBlock(design_, "ADDER");
    layout_ = block_->defaultLayout();
  }
  Primitive* primitive(const char* name, int type) {
    Primitive* p = block_->createAutoNamedPrimitive(type);
    p->setName(String(name));
    return p;
  }

  Design design_;
  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
};

TEST_F(JournalLinesTest, LinesOfEachSignature) {
  namespace id = journal_id;
  String name("d/a b.des");
  SFu* unit = block_->createAutoNamedFunctionUnit();
  for (const char* n : {"R1", "G1", "B1"}) unit->addMember(primitive(n, ElementType::AND));
  SFu* empty = block_->createAutoNamedFunctionUnit();
  Instance* instance = block_->getOrCreateInstance(String("SUB"), String("U1"));
  InstanceRef* reference = layout_->newInstanceRef(instance);
  layout_->addInstanceRef(reference);

  journalNoArgs(id::kUndo);
  journalNoArgs(id::kRedo);
  journalString(id::kSave, nullptr);
  journalString(id::kSave, &name);
  journalLayout(id::kPlace, layout_);
  journalLayoutInt(id::kSimplePlace, layout_, 1);
  journalLayoutString(id::kRoute, layout_, String("P(1,2)"));
  journalLayoutPrimitives(id::kSelect, layout_, unit);
  journalLayoutPrimitives(id::kSelect, layout_, empty);   // no members: no line
  journalLayoutPrimitivesPlaced(id::kPlace, layout_, unit, IobCoord(Side::LEFT, 5));
  journalLayoutPrimitivesPlaced(id::kPlace, layout_, unit, PfuCoord(Point(3, 4)));
  journalLayoutInstanceRef(id::kUnplace, layout_, reference);
  journalLayoutInstance(id::kIsPlaced, layout_, instance);
  journalLayoutInstanceRefPoint(id::kPlace, layout_, reference, Point(16, 0));
  journalComment(String("open(\"x.qsc\");\nnext"));
  journalStringAsComment(id::kOpen, String("s.qsc"));
  EXPECT_TRUE(journalCommand(1000, JournalLine()));   // no name: nothing but the flush

  const char* layout = "layout(\"ADDER\",\"DEFAULT\")";
  std::ostringstream want;
  want << "undo();\nredo();\nsave();\nsave(\"d/a b.des\");\n"
       << "place(" << layout << ");\n"
       << "simplePlace(" << layout << ",1);\n"
       << "route(" << layout << ",\"P(1,2)\");\n"
       << "select(" << layout
       << ",primitive(\"ADDER\",\"R1\"),primitive(\"ADDER\",\"G1\"),primitive(\"ADDER\",\"B1\"));\n"
       << "place(" << layout << ",primitive(\"ADDER\",\"R1\"),left,5);\n"
       << "place(" << layout << ",primitive(\"ADDER\",\"R1\"),3,4);\n"
       << "unplace(" << layout << ",instance(\"ADDER\",\"U1\"));\n"
       << "isPlaced(" << layout << ",instance(\"ADDER\",\"U1\"));\n"
       << "place(" << layout << ",instance(\"ADDER\",\"U1\"),16,0);\n"
       << "// open(\"x.qsc\"); next\n// open(\"s.qsc\");\n";
  EXPECT_EQ(journalText(), want.str());
}

TEST_F(JournalLinesTest, AClosedJournalTakesNothing) {
  closeJournal();
  journalLayout(journal_id::kPlace, layout_);
  journalNoArgs(journal_id::kQuit);
  EXPECT_FALSE(journalCommand(journal_id::kQuit, JournalLine()));
  EXPECT_EQ(journalText(), "");
}

// A held command's lines come out together once it goes through; a command taken back
// leaves only its report comments; an inner hold releases into the outer one.
TEST_F(JournalLinesTest, AHoldWritesItsLinesOnlyWhenKept) {
  journalNoArgs(journal_id::kRedo);
  {
    JournalHold outer;
    journalNoArgs(journal_id::kUndo);
    {
      JournalHold inner;
      journalLayout(journal_id::kPlace, layout_);
      journalComment(String("placed"));
      inner.drop();
      journalLayout(journal_id::kPlace, layout_);   // after the release: the outer hold's
    }
    EXPECT_EQ(journalText(), "redo();\n");
    outer.keep();
    outer.drop();   // released already: nothing more
  }
  const std::string place = "place(layout(\"ADDER\",\"DEFAULT\"));\n";
  EXPECT_EQ(journalText(), "redo();\nundo();\n// placed\n" + place);

  // A journal closed while held takes none of the held lines.
  {
    JournalHold hold;
    journalNoArgs(journal_id::kUndo);
    closeJournal();
  }
  journalNoArgs(journal_id::kUndo);
  EXPECT_EQ(journalText(), "redo();\nundo();\n// placed\n" + place);
}

}  // namespace
}  // namespace tw::test
