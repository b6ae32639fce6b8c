// Opening a design from its files: the design file, the block files of the hierarchy, the
// checks, the mapping and the size check, on an authored part.

#include <algorithm>
#include <filesystem>
#include <map>

#include "config/confset.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "files/desopen.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "filestest.h"
#include "foundation/paths.h"
#include "timing/dlyparam.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

const std::string kFixtures = std::string(TW_TEST_SOURCE_DIR) + "/tests/files/data/";

class OpenDesignTest : public test::FilesTest {
 protected:
  // An empty directory of this test's own: the tests may run at the same time.
  static std::string scratch() { return test::scratchDirectory("open"); }

  // A scratch copy of a fixture design, with some files replaced (an empty text removes the
  // file).
  std::string designCopy(const std::string& fixture, const Files& changes = {}) {
    std::string dir = scratch();
    for (const auto& entry : fs::directory_iterator(kFixtures + fixture))
      fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    for (const auto& [name, text] : changes) {
      if (text.empty()) {
        fs::remove(dir + "/" + name);
      } else {
        std::ofstream out(dir + "/" + name, std::ios::trunc);
        out << text;
      }
    }
    return dir;
  }

  static std::string fixtureText(const std::string& fixture, const std::string& file) {
    return fileText(kFixtures + fixture + "/" + file);
  }
  // The fixture's file with records added before the record's closing parenthesis.
  static std::string withRecords(const std::string& fixture, const std::string& file,
                                 const std::string& records) {
    std::string text = fixtureText(fixture, file);
    text.insert(text.rfind(')'), records + "\n");
    return text;
  }
  static std::string replaced(const std::string& fixture, const std::string& file,
                              const std::string& from, const std::string& to) {
    std::string text = fixtureText(fixture, file);
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  bool sawReportText(int severity, const std::string& text) const {
    for (const test::Report& r : reports())
      if (r.severity == severity && r.text == text) return true;
    return false;
  }

  // Opens the design as the command layer does: a failed open leaves no design.
  std::unique_ptr<TopLayout> open(const std::string& dir, const std::string& name) {
    auto design = std::make_unique<TopLayout>();
    design->setName(String(name));
    design->setDirectory(String(dir));
    if (!design->load()) design.reset();
    return design;
  }

  static std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  int errorCount() const {
    int n = 0;
    for (const test::Report& r : reports()) n += r.severity == 3;
    return n;
  }
};

TEST_F(OpenDesignTest, ATwoLevelDesignOpensMapsAndSizes) {
  std::string dir = designCopy("adder");
  String before;
  ASSERT_TRUE(currentDirectory(before));
  std::unique_ptr<TopLayout> design = open(dir, "adder");
  ASSERT_NE(design, nullptr) << reportLog();
  EXPECT_EQ(errorCount(), 0) << reportLog();
  String after;
  ASSERT_TRUE(currentDirectory(after));
  EXPECT_EQ(after, before);

  ASSERT_NE(currentPart(), nullptr);
  EXPECT_EQ(currentPart()->name(), "8403TQ144-2");
  EXPECT_EQ(Die::cellsPerSide(), 48);

  // The block that the top block never instances is gone, unread.
  EXPECT_EQ(design->findBlock(String("SPARE")), nullptr);
  EXPECT_FALSE(sawReport(49183));
  Block* top = design->topBlock();
  Block* half = design->findBlock(String("HALF"));
  ASSERT_NE(half, nullptr);
  EXPECT_TRUE(top->isLoaded());
  EXPECT_TRUE(half->isLoaded());
  EXPECT_TRUE(half->isInstancedOnce());

  // Instances bound to their ports; the instance's outputs drive the top block's nets.
  Instance* h1 = top->findInstance(String("H1"));
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->block(), half);
  TypedListIterator<InstanceConnection> connections = h1->connectionIterator();
  for (InstanceConnection* c = connections.first(); c != nullptr; c = connections.next())
    EXPECT_NE(c->port(), nullptr) << c->portName().str();
  NetSource* sum = top->findNet(String("S"))->source();
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->kind(), kConnectionEndpoint);

  // Mapped: the gates and registers into function units, the buffers into IOBs, the
  // constant onto the zero line.
  EXPECT_EQ(top->functionUnitIterator().first() != nullptr, true);
  TypedListIterator<Primitive> prims = top->primitiveIterator();
  for (Primitive* p = prims.first(); p != nullptr; p = prims.next())
    EXPECT_NE(p->holder(), nullptr) << p->name().str();
  TypedListIterator<Primitive> buffers = top->ioBufferIterator();
  for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next())
    EXPECT_NE(p->holder(), nullptr) << p->name().str();
  GlobalBlock* zero = top->findGlobalBlock(GlobalSignal::GLOBAL_ZERO);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->hasMember(top->findPrimitive(String("Z0"))));
  // The register without a clear is tied to the zero line's net.
  EXPECT_TRUE(sawReport(49445));
  Primitive* rc = top->findPrimitive(String("RC"));
  EXPECT_EQ(rc->inputNet(2), zero->outputNet(0));

  // Default layouts, and the size counted.
  auto* layouts = dynamic_cast<LayoutBlock*>(top);
  ASSERT_NE(layouts, nullptr);
  EXPECT_NE(layouts->findLayout(String("DEFAULT")), nullptr);
  EXPECT_NE(dynamic_cast<LayoutBlock*>(half)->findLayout(String("DEFAULT")), nullptr);
  EXPECT_GT(top->functionUnitTotal(), 0);
}

// Every fault of the files fails the open with its message, leaves no design and restores
// the current directory and the tokenizer's file name.
TEST_F(OpenDesignTest, EachFaultFailsTheOpenWithItsMessage) {
  struct Case {
    const char* what;
    Files changes;
    int severity;
    std::string text;
  };
  const std::string kReadback = "CONSTRAINT PHYSICAL SCHEMATICS REQUIRED";
  const Case cases[] = {
      {"a block file is missing",
       {{"half.cfg", ""}},
       3,
       "Reader: adder: Cannot open file half.cfg"},
      {"the top block's file is missing",
       {{"adder.cfg", ""}},
       3,
       "Reader: adder: Cannot open file adder.cfg"},
      {"no part can be chosen",
       {{"adder.des", replaced("adder", "adder.des", "(PARTNAME 8403TQ144-2)", "")}},
       3,
       "Reader: adder: No part set in constraints or .ini file.  It must be specified before "
       "you can proceed."},
      // Only a warning of its own, but a block read with one is not trusted.
      {"the top block file holds an unknown record",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (WIDGET 1)")}},
       2,
       "Reader: Block ADDER: Unrecognized input WIDGET"},
      {"a sub-block file holds an unknown record",
       {{"half.cfg", withRecords("adder", "half.cfg", " (WIDGET 1)")}},
       2,
       "Reader: Block HALF: Unrecognized input WIDGET"},
      {"a block instances the block above it",
       {{"half.cfg", withRecords("adder", "half.cfg", " (INSTANCE ADDER BACK)")}},
       3,
       "Reader: adder: Block ADDER is instanced inside itself"},
      {"a block file name would leave the design's directory",
       {{"adder.des", replaced("adder", "adder.des", "(BLOCK SPARE)", "(BLOCK SUB/../../OUT)")},
        {"adder.cfg", withRecords("adder", "adder.cfg", " (INSTANCE SUB/../../OUT U9)")}},
       3,
       "System: : File name sub/../../out.cfg would leave the design's directory"},
      {"an instance names an unknown block",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (INSTANCE NOSUCH U2)")}},
       3,
       "Reader: Block ADDER: Cannot load Instance U2 of NOSUCH"},
      {"an instance names no block",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (INSTANCE)")}},
       3,
       "Reader: Block ADDER: Cannot load Instance "},
      {"an input port of an instance is not connected",
       {{"adder.cfg", replaced("adder", "adder.cfg", "(CONNECT X A)", "")}},
       3,
       "Reader: Block ADDER: Port X is unconnected on Instance H1"},
      {"a connection names a port the block lacks",
       {{"adder.cfg",
         replaced("adder", "adder.cfg", "(CONNECT X A)", "(CONNECT X A) (CONNECT Z A)")}},
       3,
       "Reader: Block ADDER: Net A connects to unknown port Z on Block HALF"},
      {"a net has no source",
       {{"adder.cfg",
         withRecords("adder", "adder.cfg", " (PRIM AND G9 (I0 NOSRC) (I1 A) (O G9O))")}},
       3,
       "Reader: Block ADDER: Net NOSRC has no source"},
      {"an input port feeds an output port directly",
       {{"half.cfg", withRecords("adder", "half.cfg", " (PORT OUT P X)")}},
       3,
       "Reader: Block HALF: Net X is connected to both input and output ports. Please revise "
       "your net list to remove this connection"},
      {"a gate lacks an input",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (PRIM AND G9 (I0 A) (O G9O))")}},
       3,
       "Reader: Block ADDER: Missing input I1 on Primitive G9"},
      {"a register has no clock",
       {{"adder.cfg", replaced("adder", "adder.cfg", "(D C) (CLK CK)", "(D C)")}},
       3,
       "Reader: Block ADDER: Missing input CLK on Primitive RC"},
      {"a control buffer has no signal constraint",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (PRIM CBUF CB (I A) (O CBO))")}},
       3,
       "Reader: Block ADDER: Control buffer Primitive CB must have a constraint"},
      {"a free output buffer has no pad net",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (PRIM OBUF O9 (I A))")}},
       3,
       "Reader: Block ADDER: Primitive O9 has no output"},
      {"a pull-up sits alone on its net",
       {{"adder.cfg",
         withRecords("adder", "adder.cfg", " (PRIM PULLUP PU (I PK2)) (PAD P9 (PAD PK2))")}},
       3,
       "Reader: Block ADDER: Pullup or pulldown symbol PU is badly connected"},
      {"a LOC names no pin of the package",
       {{"adder.cfg", withRecords("adder", "adder.cfg",
                                  " (" + kReadback + " LOC (PRIM IA) (STRING \"P999\"))")}},
       3,
       "Package File: Block ADDER: Unrecognised pin constraint P999 attached to IA"},
      {"two blocks choose an I/O standard",
       {{"adder.cfg", withRecords("adder", "adder.cfg", " (" + kReadback + " CMOS)")},
        {"half.cfg", withRecords("adder", "half.cfg", " (" + kReadback + " TTL)")}},
       3,
       "Constraints: adder: Conflicting CMOS/TTL attributes in block(s) ADDER, HALF"},
      // The TTL choice is made before the pin check fails: it must not outlive the open.
      {"a LOC names no pin, in a design that asks for TTL inputs",
       {{"half.cfg", withRecords("adder", "half.cfg", " (" + kReadback + " TTL)")},
        {"adder.cfg", withRecords("adder", "adder.cfg",
                                  " (" + kReadback +
                                      " LOC (PRIM IA) (STRING \"P999\"))"
                                      " (" +
                                      kReadback + " LOC (PRIM IB) (STRING \"P998\"))")}},
       3,
       "Package File: Block ADDER: Unrecognised pin constraint P998 attached to IB"},
  };
  String home;
  ASSERT_TRUE(currentDirectory(home));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    restartProgram();
    std::string dir = designCopy("adder", c.changes);
    String readerName = readerFileName();
    bool useTtl = bitweaveUseTtl();
    EXPECT_EQ(open(dir, "adder"), nullptr);
    EXPECT_TRUE(sawReportText(c.severity, c.text)) << reportLog();
    String now;
    ASSERT_TRUE(currentDirectory(now));
    EXPECT_EQ(now, home);
    EXPECT_EQ(readerFileName(), readerName);
    EXPECT_EQ(bitweaveUseTtl(), useTtl);
  }
  // Nothing of the failed opens stands in the way of the next.
  clearReports();
  EXPECT_NE(open(designCopy("adder"), "adder"), nullptr) << reportLog();
}

// A file that is not a design or block file, or one cut short, fails the open with one
// ERROR that names the file and the line, quotes what it met as printable text, and leaves
// every file as it was.
TEST_F(OpenDesignTest, AFileThatIsNoDesignFailsTheOpenWithOneReport) {
  const std::string text = "# Tarnwell\n\nThe implementation tool (for the FPGAs) of ...\n";
  const std::string program = "\x7f" "ELF\x02\x01\x01" + std::string(9, '\0') +
                              "\x03\x1b>\x01\xff(\x88 \x10\n\x90";
  const std::string design = fixtureText("adder", "adder.des");
  const std::string half = fixtureText("adder", "half.cfg");
  struct Case {
    const char* what;
    std::string file;
    std::string content;
    std::string report;
  };
  const Case cases[] = {
      {"a text as the design file", "adder.des", text,
       "Reader: adder.des: Unexpected # at line 1 of adder.des"},
      {"a program as the design file", "adder.des", program,
       "Reader: adder.des: Unexpected \\x7F at line 1 of adder.des"},
      {"a stray word in a record of the design file", "adder.des",
       replaced("adder", "adder.des", "(BLOCK HALF)", "(BLOCK HALF stray)"),
       "Reader: Block HALF: Unexpected stray at line 5 of adder.des"},
      {"the design file cut inside its record", "adder.des",
       design.substr(0, design.find("(TOPBLOCK")),
       "Reader: adder.des: Unexpected end of file at line 7 of adder.des"},
      {"a text as the top block's file", "adder.cfg", text,
       "Reader: Block ADDER: Unexpected # at line 1 of adder.cfg"},
      {"a program as a sub-block's file", "half.cfg", program,
       "Reader: Block HALF: Unexpected \\x7F at line 1 of half.cfg"},
      {"a stray word in a record of a block file", "adder.cfg",
       replaced("adder", "adder.cfg", "(I PB) (O B)", "(I PB) stray (O B)"),
       "Reader: Primitive IB: Unexpected stray at line 9 of adder.cfg"},
      {"a block file cut inside a record", "half.cfg", half.substr(0, half.find("(O C))")),
       "Reader: Primitive G2: Unexpected end of file at line 8 of half.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    std::string dir = designCopy("adder", {{c.file, c.content}});
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(dir))
      before[entry.path().filename().string()] = fileText(entry.path().string());
    EXPECT_EQ(open(dir, "adder"), nullptr);
    std::vector<std::string> errors;
    for (const test::Report& r : reports()) {
      if (r.severity == 3 && r.id != 49171) errors.push_back(r.text);   // "Problem reading"
      for (unsigned char ch : r.text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << r.text;
    }
    EXPECT_EQ(errors, std::vector<std::string>{c.report}) << reportLog();
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator(dir))
      after[entry.path().filename().string()] = fileText(entry.path().string());
    EXPECT_EQ(after, before);
  }
}

// What only warns, or informs, leaves the design open.
// A byte-order mark at the start of the design file and of every block file is skipped.
TEST_F(OpenDesignTest, AByteOrderMarkAtTheStartOfAFileIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  Files marked;
  for (const char* file : {"adder.des", "adder.cfg", "half.cfg"})
    marked[file] = mark + fixtureText("adder", file);
  EXPECT_NE(open(designCopy("adder", marked), "adder"), nullptr) << reportLog();
  EXPECT_EQ(errorCount(), 0) << reportLog();
}

// A block file whose read does not end clean fails with the one ERROR that names it, even
// where its own reports are only warnings; a file that fails only through the block it
// instantiates leaves that to the block's file.
TEST_F(OpenDesignTest, AFailedBlockFileReadNamesTheFile) {
  for (const char* file : {"adder.cfg", "half.cfg"}) {
    SCOPED_TRACE(file);
    clearReports();
    EXPECT_EQ(open(designCopy("adder", {{file, withRecords("adder", file, " (XYZZY 1 2)")}}),
                   "adder"),
              nullptr);
    std::vector<std::string> errors;
    for (const test::Report& r : reports())
      if (r.severity == 3) errors.push_back(r.text);
    EXPECT_EQ(errors, std::vector<std::string>{"Reader: adder: Problem reading " +
                                               std::string(file)})
        << reportLog();
    EXPECT_EQ(reportTexts(49251).size(), 1u) << reportLog();
  }
}

// A routed design whose design or block file is cut short anywhere, in the middle of a name,
// a number or a keyword: the one report is the end of the file, with its line; what the cut
// left of a field is not judged. The failed read is said for the file ("Problem reading").
TEST_F(OpenDesignTest, AFileCutAnywhereReportsOnlyItsEnd) {
  const std::string data = std::string(TW_TEST_SOURCE_DIR) + "/tests/e2e/data/";
  const Files whole = {{"counter8.des", fileText(data + "counter8.des")},
                       {"counter8.cfg", fileText(data + "counter8.cfg")}};
  const std::string dir = scratch();
  for (const auto& [file, text] : whole) {
    // Every byte of the design file; the block file at some 300 points spread over all its
    // kinds of record. Up to the record's last parenthesis: what follows it is no record.
    const std::size_t step = file == "counter8.des" ? 1 : text.size() / 300 + 1;
    for (std::size_t cut = 1; cut <= text.rfind(')'); cut += step) {
      const std::string part = text.substr(0, cut);
      SCOPED_TRACE(file + " cut after \"" + part.substr(part.size() - std::min<std::size_t>(
                                                                             part.size(), 30)) +
                   "\"");
      for (const auto& [name, content] : whole)
        std::ofstream(dir + "/" + name, std::ios::trunc) << (name == file ? part : content);
      clearReports();
      ASSERT_EQ(open(dir, "counter8"), nullptr);
      const std::string line = std::to_string(1 + std::count(part.begin(), part.end(), '\n'));
      std::vector<std::string> faults, problems;
      for (const test::Report& r : reports()) {
        if (r.severity >= 2) (r.id == 49171 ? problems : faults).push_back(r.text);
      }
      ASSERT_EQ(faults.size(), 1u) << reportLog();
      EXPECT_NE(faults[0].find(": Unexpected end of file at line " + line + " of " + file),
                std::string::npos)
          << faults[0];
      EXPECT_EQ(faults[0].find(": : "), std::string::npos) << faults[0];
      EXPECT_EQ(problems, std::vector<std::string>{"Reader: counter8: Problem reading " + file})
          << reportLog();
    }
  }
}

TEST_F(OpenDesignTest, WarningsLeaveTheDesignOpen) {
  const std::string kSchematic = "CONSTRAINT PHYSICAL SCHEMATICS REQUIRED";
  struct Case {
    const char* what;
    Files changes;
    int id;
    bool ttlBefore;  // the TTL option: a design without a standard leaves it alone
    bool ttlAfter;
  };
  const Case cases[] = {
      {"a block of an older version",
       {{"half.cfg", replaced("adder", "half.cfg", "(VERSION 1 2)", "(VERSION 1 1)")}},
       49500,
       true,
       true},
      {"an output port of an instance left open",
       {{"half.cfg", withRecords("adder", "half.cfg", " (PORT OUT C2 C)")}},
       49260,
       false,
       false},
      {"one block asks for TTL inputs",
       {{"half.cfg", withRecords("adder", "half.cfg", " (" + kSchematic + " TTL)")}},
       0,
       false,
       true},
      {"one block asks for CMOS inputs",
       {{"half.cfg", withRecords("adder", "half.cfg", " (" + kSchematic + " CMOS)")}},
       0,
       true,
       false},
      {"a LOC names a pin of the package",
       {{"adder.cfg",
         withRecords("adder", "adder.cfg", " (" + kSchematic + " LOC (PRIM IA) (STRING \"P1\"))")}},
       0,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearReports();
    restartProgram();
    bitweaveSetUseTtl(c.ttlBefore);
    std::unique_ptr<TopLayout> design = open(designCopy("adder", c.changes), "adder");
    EXPECT_NE(design, nullptr) << reportLog();
    EXPECT_EQ(errorCount(), 0) << reportLog();
    if (c.id != 0) {
      EXPECT_TRUE(sawReport(c.id)) << reportLog();
    }
    EXPECT_EQ(bitweaveUseTtl(), c.ttlAfter);
  }
}

TEST_F(OpenDesignTest, ADesignWithoutTopBlockIsRefused) {
  TopLayout design;
  design.setName(String("lost"));
  design.setDirectory(String("/work/lost"));
  design.setLoaded();
  EXPECT_FALSE(openDesign(&design));
  EXPECT_TRUE(sawReportText(
      3, "Reader: lost: Internal Error: Could not find top level block in /work/lost/lost.des"))
      << reportLog();
  TopLayout unread;
  EXPECT_FALSE(openDesign(&unread));
}

TEST_F(OpenDesignTest, ABlockFileReadFailsOnItsStatus) {
  TopLayout design;
  design.setName(String("gone"));
  design.setDirectory(String(scratch() + "/missing"));
  Block* block = design.newBlock();
  block->setName(String("TOP"));
  design.addBlock(block);
  int status = 0;
  EXPECT_FALSE(readBlockFile(&design, status, block));
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49346));
  EXPECT_FALSE(block->isLoaded());

  // A loaded block is never read again.
  block->setLoaded();
  status = 0;
  EXPECT_TRUE(readBlockFile(&design, status, block));
  EXPECT_EQ(status, 0);
}

// The 8403 offers 48 x 48 function units: a design of exactly that many opens, one more is
// too large. LEAF holds 48 units, MID 48 instances of LEAF.
TEST_F(OpenDesignTest, TheDesignMustFitThePart) {
  std::string leaf = "(BLOCK LEAF\n (PORT IN X X)\n";
  for (int i = 0; i < 48; ++i)
    leaf += " (PRIM BUF B" + std::to_string(i) + " (I X) (O Y" + std::to_string(i) + "))\n";
  leaf += ")\n";
  std::string mid = "(BLOCK MID\n (PORT IN X X)\n";
  for (int i = 0; i < 48; ++i) mid += " (INSTANCE LEAF L" + std::to_string(i) + " (CONNECT X X))\n";
  mid += ")\n";
  const std::string design =
      "(DESIGN CHIP (BLOCK CHIP) (BLOCK MID) (BLOCK LEAF) (TOPBLOCK CHIP) (PARTNAME 8403TQ144-2))";
  const std::string top = "(BLOCK CHIP (PORT IN A A) (INSTANCE MID M (CONNECT X A))";
  for (bool oneMore : {false, true}) {
    SCOPED_TRACE(oneMore ? "one unit more" : "exactly full");
    clearReports();
    restartProgram();
    std::string dir = scratch();
    for (const auto& [name, text] :
         Files{{"chip.des", design},
               {"leaf.cfg", leaf},
               {"mid.cfg", mid},
               {"chip.cfg", top + (oneMore ? " (PRIM BUF EXTRA (I A) (O E)))" : ")")}}) {
      std::ofstream out(dir + "/" + name);
      out << text;
    }
    std::unique_ptr<TopLayout> opened = open(dir, "chip");
    EXPECT_EQ(opened == nullptr, oneMore) << reportLog();
    EXPECT_EQ(
        sawReportText(3, "Package File: 8403TQ144-2: Design chip is too large for this part."),
        oneMore)
        << reportLog();
    if (opened != nullptr) {
      EXPECT_EQ(opened->topBlock()->functionUnitTotal(), 48 * 48);
      // Instanced many times: neither block is instanced once.
      EXPECT_TRUE(opened->findBlock(String("MID"))->isInstancedOnce());
      EXPECT_FALSE(opened->findBlock(String("LEAF"))->isInstancedOnce());
    }
  }
}

// An opened design saved as it stands (mapped, weighed, with its default layouts) opens
// again to the same files.
TEST_F(OpenDesignTest, AnOpenedDesignSavedOpensAgain) {
  std::unique_ptr<TopLayout> first = open(designCopy("adder"), "adder");
  ASSERT_NE(first, nullptr) << reportLog();
  std::string saved = test::scratchDirectory("open-saved");
  first->setDirectory(String(saved));
  ASSERT_TRUE(saveDesign(first.get(), true)) << reportLog();

  clearReports();
  std::unique_ptr<TopLayout> second = open(saved, "adder");
  ASSERT_NE(second, nullptr) << reportLog();
  EXPECT_EQ(errorCount(), 0) << reportLog();
  std::string again = test::scratchDirectory("open-saved-again");
  second->setDirectory(String(again));
  ASSERT_TRUE(saveDesign(second.get(), true)) << reportLog();
  // The same records; constraints of one net may come back in another order.
  for (const char* file : {"adder.des", "adder.cfg", "half.cfg"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(sortedLines(fileText(again + "/" + file)), sortedLines(fileText(saved + "/" + file)));
  }
  EXPECT_NE(fileText(saved + "/adder.cfg").find("(INSTREF H1 DEFAULT)"), std::string::npos);
}

// A constraint that cannot be applied is reported and kept as it was written: the save
// writes it back, and the design opens again with it, reporting it again.
TEST_F(OpenDesignTest, ConstraintsThatCannotBeAppliedSurviveASave) {
  const std::string kSchematic = " (CONSTRAINT PHYSICAL SCHEMATICS REQUIRED ";
  const std::string kRecords =
      kSchematic + "ROUTE (NET A) (STRING \"x1y1n4;\"))" +     // a list ending in ";"
      kSchematic + "ROUTE (NET B) (STRING \"x1y1n\"))" +       // an incomplete designator
      kSchematic + "RTDEFER (NET A))" + kSchematic + "RTDEFER (NET A))" +   // a second one
      kSchematic + "RTDEFER (NET GONE))" +                     // no such net
      kSchematic + "BBOX (ASPECT LONG))";                      // no such aspect
  const std::string kWorkbench =
      "(BLOCK ADDER (CONSTRAINT PHYSICAL WORKBENCH REQUIRED ROUTE (NET B) (STRING \"x2y2n4;\")))";
  const std::vector<std::string> kKept = {
      "(STRING \"X1Y1N4;\")", "(STRING \"X1Y1N\")", "RTDEFER \n  (NET GONE)", "(ASPECT LONG)"};
  // A list with an empty path is refused by the block's check, which names the path and
  // then the list.
  const std::vector<int> kWarnings = {49518, 49518, 49518, 49188, 49516, 49510};

  std::string dir = designCopy(
      "adder", {{"adder.cfg", withRecords("adder", "adder.cfg", kRecords)},
                {"adder.des", replaced("adder", "adder.des", "(BLOCK ADDER)", kWorkbench)}});
  std::string saved[2] = {test::scratchDirectory("open-kept-1"),
                          test::scratchDirectory("open-kept-2")};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    clearReports();
    std::unique_ptr<TopLayout> design = open(round == 0 ? dir : saved[0], "adder");
    ASSERT_NE(design, nullptr) << reportLog();
    EXPECT_EQ(errorCount(), 0) << reportLog();
    std::vector<int> warnings;
    for (const test::Report& r : reports())
      if (r.severity == 2 && r.id != 49445) warnings.push_back(r.id);   // not a constraint's
    std::sort(warnings.begin(), warnings.end());
    std::vector<int> expected = kWarnings;
    expected.insert(expected.end(), 2, 49518);   // the editor's route of the design file
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected) << reportLog();
    design->setDirectory(String(saved[round]));
    ASSERT_TRUE(saveDesign(design.get(), true)) << reportLog();
    std::string block = fileText(saved[round] + "/adder.cfg");
    for (const std::string& kept : kKept) EXPECT_NE(block.find(kept), std::string::npos) << kept;
    EXPECT_NE(fileText(saved[round] + "/adder.des").find("(STRING \"X2Y2N4;\")"),
              std::string::npos);
  }
  for (const char* file : {"adder.des", "adder.cfg"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(sortedLines(fileText(saved[1] + "/" + file)),
              sortedLines(fileText(saved[0] + "/" + file)));
  }
}

// A design record spelt in another case than its file saves back into the file it came from.
TEST_F(OpenDesignTest, ASaveWritesTheFileTheDesignCameFrom) {
  std::string dir =
      designCopy("adder", {{"adder.des", replaced("adder", "adder.des", "(DESIGN adder", "(DESIGN ADDER")}});
  std::unique_ptr<TopLayout> design = open(dir, "adder");
  ASSERT_NE(design, nullptr) << reportLog();
  ASSERT_TRUE(saveDesign(design.get(), true)) << reportLog();
  EXPECT_FALSE(fs::exists(dir + "/ADDER.des"));
  EXPECT_NE(fileText(dir + "/adder.des").find("(DESIGN adder"), std::string::npos);
}

}  // namespace
}  // namespace tw
