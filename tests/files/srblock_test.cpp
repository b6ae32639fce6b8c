// The block file: its frame, the VERSION and REPLACED records, the netlist records (PORT,
// INSTANCE, CONNECT), writing with a backup, and the reader's reports.

#include <filesystem>
#include <vector>

#include "design/design.h"
#include "design/netobj.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "filestest.h"
#include "foundation/paths.h"

namespace tw {
namespace {

// Checks how block files are read and written, by feeding record text to a block and comparing its
// state, the text it writes back, the returned status and the reports raised on the way.
// readRecords adds loose records to the fixture's block, while readBlock and readBlockRecords take
// a whole file, with and without the completion that follows the last record. Reports pile up over
// a test, so clearReports stands before a further step that counts them. Among the read statuses
// checked here, 0 is success, 1 an unrecognized record passed over and 3 an error.
class BlockFileTest : public test::FilesTest {
protected:
  // Loose records carry no block name, so this one is what the reports of the readRecords tests
  // show as "Block B".
  BlockFileTest() { block.setName(String("B")); }

  Port* port(const char* name) { return block.findPort(String(name)); }
  Net* net(const char* name) { return block.findNet(String(name)); }
  // Walks to the end because the instance read last comes last. A block without instances gives
  // null, so a caller has to read an INSTANCE record first.
  Instance* lastInstance() {
    TypedListIterator<Instance> it = block.instanceIterator();
    Instance* last = nullptr;
    for (Instance* i = it.first(); i != nullptr; i = it.next()) last = i;
    return last;
  }

  Block block;
};

// These lines open the text of a written block. The reader passes over them without a report,
// which lets the same text serve as input and as expected output.
const char kHeader[] =
    ";\n; Written by Tarnwell Version 1.1.7\n; Build Number 7\n; Build Date Dec 10 1997\n;\n";

// ---- the frame -------------------------------------------------------------------------------

TEST_F(BlockFileTest, AnEmptyLayoutBlockIsTheGoldenFile) {
  LayoutBlock adder;
  adder.setName(String("ADDER"));
  EXPECT_EQ(adder.fileName(), "adder.cfg");
  EXPECT_EQ(written(adder), golden("adder.cfg"));
  // A plain block closes without the layouts' blank line and final newline.
  Block plain;
  plain.setName(String("ADDER"));
  EXPECT_EQ(written(plain), std::string(kHeader) + "(BLOCK ADDER\n (VERSION 1 2)\n)");
}

TEST_F(BlockFileTest, WritingKeepsTheOldFileAsBackup) {
  std::string dir = test::scratchDirectory("blockfile");
  DirectoryGuard guard;
  // This block belongs to no design that could give a directory, so its file goes by its bare name
  // to the current one.
  ASSERT_TRUE(changeDirectory(String(dir)));
  LayoutBlock adder;
  adder.setName(String("ADDER"));
  adder.setModified();
  int status = 0;
  adder.writeFile(status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(adder.isModified());
  EXPECT_EQ(fileText(dir + "/adder.cfg"), golden("adder.cfg"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "CFG writer: Block ADDER: adder.cfg written");
  EXPECT_FALSE(std::filesystem::exists(dir + "/adder.bak"));

  // A later run keeps a copy of what the last one wrote (within one run the first copy
  // stays).
  restartProgram();
  // A new version makes the two texts differ: the backup must still hold 1 2 while the new file
  // holds 1 1.
  adder.setVersion(1, 1);
  adder.writeFile(status);
  EXPECT_EQ(fileText(dir + "/adder.bak"), golden("adder.cfg"));
  EXPECT_NE(fileText(dir + "/adder.cfg").find("(VERSION 1 1)"), std::string::npos);
  // Walking the whole directory also catches a temporary file that was neither renamed nor
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string file = entry.path().filename().string();
    EXPECT_TRUE(file == "adder.cfg" || file == "adder.bak") << file;
  }
}

TEST_F(BlockFileTest, AFailedWriteLeavesTheOldFileAndTheModifiedFlag) {
  std::string dir = test::scratchDirectory("blockfail");
  DirectoryGuard guard;
  ASSERT_TRUE(changeDirectory(String(dir)));
  // A directory where the file should go: nothing can replace it.
  std::filesystem::create_directory(dir + "/adder.cfg");
  LayoutBlock adder;
  adder.setName(String("ADDER"));
  adder.setModified();
  int status = 0;
  adder.writeFile(status);
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(adder.isModified());
  EXPECT_TRUE(sawReport(49351));
  EXPECT_FALSE(sawReport(49154));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/adder.cfg"));

  // A write that fails on its way (here: a file-size limit standing for a full disk) is
  // "Error writing", and leaves no temporary.
  std::filesystem::remove(dir + "/adder.cfg");
  clearReports();
  // writeFile does not lower a status it is given, so the 3 of the first attempt has to be cleared
  // for the next check to mean anything.
  status = 0;
  {
    // The header alone is longer than the limit of 16, so the write fails partway. The inner block
    // lifts the limit before the checks, which may write output themselves.
    test::FileSizeLimit full(16);
    adder.writeFile(status);
  }
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(adder.isModified());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49153);
  EXPECT_EQ(reports()[0].text,
            "CFG writer: Block ADDER: Error writing " + dir + "/adder.cfg: File too large");
  EXPECT_FALSE(std::filesystem::exists(dir + "/adder.cfg"));
  // The text goes to this temporary name first, so a write that breaks off does not leave half a
  // block under the real name.
  EXPECT_FALSE(std::filesystem::exists(dir + "/adder.cfg.tmp~"));
}

TEST_F(BlockFileTest, AStatusAlreadyRaisedStillWritesButDoesNotClaimSuccess) {
  std::string dir = test::scratchDirectory("blockstatus");
  DirectoryGuard guard;
  ASSERT_TRUE(changeDirectory(String(dir)));
  LayoutBlock adder;
  adder.setName(String("ADDER"));
  adder.setModified();
  // Stands for an earlier problem in a save that shares one status. The file is written in full
  // all the same, but the status stays 1 and the modified flag remains set, so the block still
  // counts as unsaved.
  int status = 1;
  adder.writeFile(status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(adder.isModified());
  EXPECT_FALSE(sawReport(49154));
  EXPECT_EQ(fileText(dir + "/adder.cfg"), golden("adder.cfg"));
}

TEST_F(BlockFileTest, TheBlockFileLiesInTheDesignsDirectory) {
  // Both spellings must give one path: a slash is added only where the directory does not end in
  // one.
  for (const char* directory : {"/work/des", "/work/des/"}) {
    Design design;
    design.setDirectory(String(directory));
    Block* adder = design.newBlock();
    adder->setName(String("ADDER"));
    EXPECT_EQ(adder->blockFilePath(), "/work/des/adder.cfg");
    // newBlock ties the block to the design's directory but does not add it to the design; as
    // addBlock is not called, the test has to delete it.
    delete adder;
  }
}

TEST_F(BlockFileTest, ABlockFileReadsBackToTheSameText) {
  // Laid out exactly as the writer does it, with deeper indents for nested records and the blank
  // line before a layout block's closing, so that one comparison of text covers it all.
  const std::string text = std::string(kHeader) +
                           "(BLOCK ADDER\n"
                           " (VERSION 1 1)\n"
                           " (PORT IN A A)\n"
                           " (PORT OUT S S)\n"
                           " (PRIM AND G1 (I0 A) (I1 B) (O N1))\n"
                           " (PRIM REG R1 (D N1) (Q S))\n"
                           " (PRIM IBUF IB (I B) (O B2))\n"
                           " (FUNUNIT U1 (OUT S) (X1 N1)\n"
                           "  (CONFIG A)\n"
                           "  (REGPROTECT 0)\n"
                           "  (REGONOUT 0)\n"
                           "  (PRIMREF R1))\n"
                           " (INSTANCE HALF H1\n"
                           "  (CONNECT X A)\n"
                           "  (CONNECT Y B))\n"
                           " (INSTANCE HALF H2)\n"
                           "\n)\n";
  LayoutBlock adder;
  // readBlock would also run the completion, which adds defaults and reads the HALF block
  // instantiated here; the text written back could then differ.
  EXPECT_EQ(readBlockRecords(adder, text), 0);
  EXPECT_TRUE(reports().empty());
  // readBlockRecords drops readEnd, so the loaded flag must be set earlier, while the block's
  // opening and records are read.
  EXPECT_TRUE(adder.isLoaded());
  EXPECT_EQ(adder.name(), "ADDER");
  EXPECT_EQ(written(adder), text);
}

TEST_F(BlockFileTest, TheOpeningKeywordIsNotCompared) {
  LayoutBlock adder;
  EXPECT_EQ(readBlock(adder, "(CELL adder (VERSION -1 3))"), 0);
  EXPECT_TRUE(adder.isLoaded());
  EXPECT_EQ(adder.name(), "ADDER");
  // The version is written back signed, as read.
  EXPECT_NE(written(adder).find("(VERSION -1 3)"), std::string::npos);
}

TEST_F(BlockFileTest, AReplacedCopyIsReadAndWrittenInsideTheBlock) {
  const std::string text = std::string(kHeader) +
                           "(BLOCK ADDER\n"
                           " (VERSION 1 2)\n"
                           " (PORT IN A A)\n"
                           " \n"
                           " (REPLACED ADDER\n"
                           "  (VERSION 1 1)\n"
                           "  (PORT OUT B B)\n"
                           "\n)\n"   // the copy's closing, as a layout block's
                           "\n\n)\n";
  LayoutBlock adder;
  EXPECT_EQ(readBlock(adder, text), 0);
  ASSERT_TRUE(adder.hasReplacedCopy());
  Block* copy = adder.replacedCopy();
  EXPECT_TRUE(copy->isReplacedCopy());
  EXPECT_FALSE(copy->isLoaded());
  EXPECT_EQ(copy->name(), "ADDER");
  EXPECT_EQ(copy->versionMinor(), 1);
  EXPECT_NE(copy->findPort(String("B")), nullptr);
  // Records inside REPLACED go to the copy alone: port B is found there and not in the block
  // around it.
  EXPECT_EQ(adder.findPort(String("B")), nullptr);
  EXPECT_EQ(written(adder), text);
}

TEST_F(BlockFileTest, NothingOfAFileIsDroppedSilently) {
  // A null report means that the id is checked but the text is not.
  struct Case {
    const char* text;
    int status;
    int id;
    const char* report;
  };
  // Each text holds a single fault and a good PORT record, which must survive it. Status 3 stands
  // for damaged input; LEGEND is merely unknown and gives 1, its nested list being skipped whole.
  // The expected texts with a line number end after "of " because the input is a string, for which
  // readBlock sets no file name.
  const Case cases[] = {
      {"(BLOCK ADDER (VERSION x 2) (PORT IN A A))", 3, 49983,
       "Reader: Block ADDER: Unreadable VERSION record at line 1 of "},
      {"(BLOCK ADDER (VERSION 1) (PORT IN A A))", 3, 49983, nullptr},
      {"(BLOCK (VERSION 1 2) (PORT IN A A))", 3, 49982,
       "Reader: Block B: Missing block name at line 1 of "},
      {"(BLOCK ADDER (PORT IN A A stray (NET X)))", 3, 49902,
       "Reader: Port A: Unexpected stray at line 1 of "},
      {"(BLOCK ADDER (PORT IN A A)", 3, 49902,
       "Reader: Block ADDER: Unexpected end of file at line 1 of "},
      {"(BLOCK ADDER (LEGEND 1 (2 3)) (PORT IN A A))", 1, 49251,
       "Reader: Block ADDER: Unrecognized input LEGEND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clearReports();
    Block adder;
    adder.setName(String("B"));
    EXPECT_EQ(readBlock(adder, c.text), c.status);
    // One fault must give one report: after stray, for example, the (NET X) that follows is
    // skipped without a second one.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].id, c.id);
    if (c.report != nullptr) {
      EXPECT_EQ(reports()[0].text, c.report);
    }
    // Reading went on after the fault.
    EXPECT_NE(adder.findPort(String("A")), nullptr);
  }
}

// Every bad record of a block is reported once, with its own context, in file order; the
// read goes on to the end and still fails. The blocks of a design are layout blocks.
TEST_F(BlockFileTest, EveryBadRecordIsReportedInFileOrder) {
  struct Expected {
    int id;
    const char* text;
  };
  struct Case {
    const char* file;
    std::vector<Expected> reports;
  };
  const Case cases[] = {
      {"(BLOCK B2\n"
       " (PORT SIDEWAYS A A)\n"
       " (PORT IN B))\n",
       {{49264, "Reader: Block B2: Unrecognised port type SIDEWAYS on Port A"},
        {49320, "Reader: Block B2: Port B has no net"}}},
      {"(BLOCK B2\n"
       " (PRIM FOO P1 (I0 A))\n"
       " (PRIM AND P2 (I0 A) (I1 B) (O C) (ETYPE NOSUCH))\n"
       " (IOB IO1 (PRIMREF MISSING))\n"
       " (FUNUNIT F1 (PRIMREF OTHER)))\n",
       {{49252, "Reader: Block B2: Unrecognized primitive type P1"},
        {49506, "Reader: Block B2: Unrecognised edif type P2"},
        {49253, "Reader: Block B2: IOB IO1: Couldn't find primitive MISSING"},
        {49253, "Reader: Block B2: Fn Unit F1: Couldn't find primitive OTHER"}}},
      // One of each fault that reading the records of a block can meet.
      {"(BLOCK ALL\n"
       " (VERSION 1 2)\n"
       " (PORT SIDEWAYS A A)\n"
       " (PORT IN B)\n"
       " (PRIM AND G0 (I0 A) (I1 X) (O N1))\n"
       " (PORT IN P1 N1)\n"
       " (PRIM FOO P1 (I0 A))\n"
       " (PRIM AND P2 (I0 A) (I1 B) (O C) (ETYPE NOSUCH))\n"
       " (PRIM BUF P3 (I A) (O C))\n"
       " (PRIM BUF P4 (I))\n"
       " (PRIM IBUF IB1 (I PAD1) (O D1))\n"
       " (LEGEND 1 (2 3))\n"
       " (IOB IO1 (PRIMREF MISSING))\n"
       " (IOB IO2 (DATA D1))\n"
       " (FUNUNIT F1 (PRIMREF OTHER))\n"
       " (FUNUNIT F2 (X2 N5) (CONFIG A))\n"
       " (FUNUNIT F3 (CONFIG Sideways) (REGPROTECT 2))\n"
       " (INSTANCE HALF H1 (CONNECT X))\n"
       " (PORT OUT Z Z))\n",
       {{49264, "Reader: Block ALL: Unrecognised port type SIDEWAYS on Port A"},
        {49320, "Reader: Block ALL: Port B has no net"},
        {49265, "Reader: Block ALL: Cannot respecify source on Port P1 for Net N1"},
        {49252, "Reader: Block ALL: Unrecognized primitive type P1"},
        {49506, "Reader: Block ALL: Unrecognised edif type P2"},
        {49226, "Reader: Block ALL: Attempt to respecify source of C"},
        {49923, "Reader: Block ALL: Missing net name after I at line 10 of "},
        {49251, "Reader: Block ALL: Unrecognized input LEGEND"},
        {49253, "Reader: Block ALL: IOB IO1: Couldn't find primitive MISSING"},
        {49226, "Reader: Block ALL: Attempt to respecify source of Net D1"},
        {49253, "Reader: Block ALL: Fn Unit F1: Couldn't find primitive OTHER"},
        {49430, "Map: Block ALL: Problem in mapping for F2"},
        {49920, "Reader: Block ALL: Unrecognised configuration Sideways at line 17 of "},
        {49980, "Reader: Block ALL: Value of REGPROTECT must be 0 or 1 at line 17 of "},
        {49923, "Reader: Block ALL: Missing net name after CONNECT at line 18 of "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clearReports();
    LayoutBlock read;
    // The worst status is kept: LEGEND on its own gives 1, but it does not lower the 3 raised
    // before it.
    EXPECT_EQ(readBlock(read, c.file), 3);
    ASSERT_EQ(reports().size(), c.reports.size());
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(reports()[i].id, c.reports[i].id) << i;
      EXPECT_EQ(reports()[i].text, c.reports[i].text) << i;
    }
    // The records after the last fault were read too.
    if (std::string(c.file).find("PORT OUT Z") != std::string::npos) {
      EXPECT_NE(read.findPort(String("Z")), nullptr);
    }
  }
}

// ---- PORT ------------------------------------------------------------------------------------

TEST_F(BlockFileTest, PortRecordsJoinTheirNetsByDirection) {
  struct Case {
    const char* read;
    const char* name;
    const char* written;
    int direction;
  };
  // Direction words are read in any mix of cases and written in upper case, as names are. READBACK
  // is held as kInout.
  const Case cases[] = {
      {"(PORT in a N1)", "A", "\n (PORT IN A N1)", Port::kIn},
      {"(PORT Out B N2)", "B", "\n (PORT OUT B N2)", Port::kOut},
      {"(PORT readBACK C N3)", "C", "\n (PORT READBACK C N3)", Port::kInout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(readRecords(block, c.read), 0);
    Port* p = port(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->direction(), c.direction);
    EXPECT_EQ(written(*p, 1), c.written);
  }
  // Seen from inside the block, an input port drives its net and is the source, while output and
  // readback ports take from it and are sinks.
  EXPECT_TRUE(net("N1")->isSourceObject(port("A")));
  EXPECT_TRUE(net("N2")->hasSinkOn(port("B")));
  EXPECT_TRUE(net("N3")->hasSinkOn(port("C")));
  EXPECT_TRUE(reports().empty());
}

TEST_F(BlockFileTest, BadPortRecordsAreReported) {
  EXPECT_EQ(readRecords(block, "(PORT SIDEWAYS D N4)"), 3);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: Block B: Unrecognised port type SIDEWAYS on Port D");
  // The record is not thrown away: port and net both exist, but without a direction the port is
  // neither source nor sink of N4.
  EXPECT_EQ(port("D")->direction(), Port::kUnset);
  ASSERT_NE(net("N4"), nullptr);
  EXPECT_EQ(net("N4")->source(), nullptr);
  EXPECT_EQ(net("N4")->sinkCount(), 0);

  clearReports();
  EXPECT_EQ(readRecords(block, "(PORT IN E)"), 3);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: Block B: Port E has no net");
  // Such a port is written with a blank before its ")", which reads as the same fault.
  EXPECT_EQ(written(*port("E")), "\n(PORT IN E )");

  // An unset direction has no name to write: the port is reported and left out.
  clearReports();
  // written() also expects a status of 0, so this report of severity 2 leaves the writer's status
  // as it was.
  EXPECT_EQ(written(*port("D")), "");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, 49981);
  EXPECT_EQ(reports()[0].severity, 2);
}

TEST_F(BlockFileTest, AnInputPortTakesOverItsNetsSource) {
  // From a primitive: a conflict, reported; the port still becomes the source.
  EXPECT_EQ(readRecords(block, "(PRIM BUF G (I X) (O N5)) (PORT IN F N5)"), 3);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "Reader: Block B: Cannot respecify source on Port F for Net N5");
  EXPECT_TRUE(net("N5")->isSourceObject(port("F")));

  // From a pad or another input port: silently.
  clearReports();
  SPad* pad = block.createPad();
  block.addPad(pad);
  pad->setName(String("P"));
  block.getOrCreateNet(String("N6"))->setSourcePin(pad, 0);
  EXPECT_EQ(readRecords(block, "(PORT IN G N6) (PORT IN H N6)"), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(net("N6")->isSourceObject(port("H")));
  // N6 passed from the pad to G and then to H. G is no longer the source but stays tied to the
  // net.
  EXPECT_EQ(port("G")->net(), net("N6"));
}

// ---- INSTANCE and CONNECT --------------------------------------------------------------------

TEST_F(BlockFileTest, InstanceRecords) {
  EXPECT_EQ(readRecords(block, "(INSTANCE half u1 (CONNECT x n1) (CONNECT Y N2))"), 0);
  Instance* u1 = lastInstance();
  EXPECT_EQ(u1->blockName(), "HALF");
  EXPECT_EQ(written(*u1, 1), "\n (INSTANCE HALF U1\n  (CONNECT X N1)\n  (CONNECT Y N2))");
  // Reading enters a connection as a sink, and the sink object is the connection, not the
  // instance. makeSource can turn it into the source later.
  EXPECT_TRUE(net("N1")->hasSinkOn(u1->findConnection(String("X"))));

  EXPECT_EQ(readRecords(block, "(INSTANCE HALF U2)"), 0);
  EXPECT_EQ(written(*lastInstance()), "\n(INSTANCE HALF U2)");

  EXPECT_EQ(readRecords(block, "(INSTANCE HALF U3 (CONNECT Z))"), 3);
  EXPECT_TRUE(sawReport(49923));
  // A connection whose net is gone ties nothing and has no record.
  EXPECT_EQ(written(*lastInstance()), "\n(INSTANCE HALF U3)");
}

TEST_F(BlockFileTest, AnInstanceOutputBecomesItsNetsSource) {
  // Sets up three kinds of net: N1 driven by an input port, N2 by a primitive, and N3 with no
  // driver.
  EXPECT_EQ(readRecords(block, "(PORT IN A N1) (PRIM BUF G (I X) (O N2))"
                               "(INSTANCE HALF U1 (CONNECT X N1) (CONNECT Y N2) (CONNECT Z N3))"),
            0);
  Instance* u1 = lastInstance();
  InstanceConnection* x = u1->findConnection(String("X"));
  InstanceConnection* y = u1->findConnection(String("Y"));
  InstanceConnection* z = u1->findConnection(String("Z"));

  // Driven by a port of the parent: the port's source goes without a message.
  int status = 0;
  x->makeSource(status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(net("N1")->isSourceObject(x));
  // The connection moves from sink to source; left as a sink too, it would be both driver and load
  // of one net.
  EXPECT_FALSE(net("N1")->hasSinkOn(x));
  EXPECT_TRUE(reports().empty());

  // Driven by a primitive: reported, nothing changes.
  y->makeSource(status);
  EXPECT_EQ(status, 3);
  ASSERT_EQ(reports().size(), 1u);
  // The same conflict is headed "Reader" when a record raises it; outside of reading it is headed
  // "System".
  EXPECT_EQ(reports()[0].text, "System: Block B: Attempt to respecify source of N2");
  EXPECT_TRUE(net("N2")->hasSinkOn(y));

  // A connection that is no sink of its net.
  clearReports();
  // N3 has no driver, so the first call succeeds without a report. removeSinksOf makes sure that
  // no sink of z is left, and the second call then has nothing to turn into a source, which gives
  // the single report.
  z->makeSource(status);
  net("N3")->removeSinksOf(z);
  z->makeSource(status);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "System: Net N3: Connect to Port Z has no corresponding sink");
}

}  // namespace
}  // namespace tw
