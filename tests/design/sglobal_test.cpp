// Global signals and global-net blocks: the signal table and its parsers, the "(GLOBLOCK"
// record both ways with its read errors, members standing behind the block on their nets,
// the block's lookups, and what deleting a global-net block or one of its nets leaves.

#include "design/sglobal.h"

#include <sstream>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sprim.h"
#include "designtest.h"
#include "device/specpin.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

// Reads global-net blocks from text records, writes them back and checks the nets, pins and member
// primitives around them. Record tests load their primitives first, because a PRIMREF must find
// its primitive by name, then create the block, read into it and add it to the design block. The
// thread through most tests is who counts as the source of a net: the member primitive, or the
// global-net block standing in front of it. Status is handed on from call to call, so each test
// starts it at 0.
class GlobalBlockTest : public test::DesignTest {
protected:
  void addPrimitives(const std::string& text) { test::addPrimitives(block, text); }

  // Reads one "(GLOBLOCK" record and appends the global-net block, as the block reader does.
  GlobalBlock* read(const std::string& text, int& status) {
    // The keyword is consumed here, and readThing() takes the stream from just behind it. The
    // block is added even if the record had errors, so tests can look at what was kept.
    std::istringstream in(text);
    char keyword[kKeywordSize];
    EXPECT_TRUE(nextKeyword(in, keyword));
    EXPECT_STREQ(keyword, "GLOBLOCK");
    GlobalBlock* global = block.createGlobalBlock();
    readThing(global, status, in, &block);
    block.addGlobalBlock(global);
    return global;
  }

  // The text starts with a line break and then the indent. The writer's status is dropped, so
  // tests judge the text alone.
  static std::string write(GlobalBlock* global, int indent = 0) {
    std::ostringstream out;
    int status = 0;
    global->writeThing(status, out, indent);
    return out.str();
  }

  Net* net(const char* name) { return block.findNet(String(name)); }
  Primitive* prim(const char* name) { return block.findPrimitive(String(name)); }

  Block block;
};

TEST(GlobalSignalTest, TheTableOfSignals) {
  struct Row {
    int index;
    const char* longName;
    const char* shortName;
    bool signal, registerAccess, constantOrRegisterInput, notRegisterControl;
    int pin;
  };
  // A value outside the real pin numbers marks rows without a special pin. Rows 1 to 4 are the
  // ones that have a pin.
  const int none = SpecialPin::NUM_BIT_TYPES;
  const Row rows[] = {
      {0, "GLOBAL_ZERO", "GZERO", true, false, true, true, none},
      {1, "GLOBAL_G1", "G1", true, false, false, true, SpecialPin::G1},
      {2, "GLOBAL_G2", "G2", true, false, false, true, SpecialPin::G2},
      {3, "GLOBAL_CLK", "GCLK", true, false, false, true, SpecialPin::GCLK},
      {4, "GLOBAL_CLR", "GCLR", true, false, false, true, SpecialPin::GCLR},
      {5, "GLOBAL_ONE", "GONE", true, false, true, true, none},
      {6, "GLOBAL_RDEN", "RDEN", true, true, true, false, none},
      {7, "GLOBAL_WREN", "WREN", true, true, true, false, none},
      {8, "GLOBAL_REGDATA", "REGDATA", true, true, true, false, none},
      {9, "GLOBAL_REGWORD", "REGWORD", true, true, false, true, none},
      {10, "GLOBAL_NET", "GNET", false, false, false, false, none},
      {11, "", "", false, false, false, false, none},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    // Index 10 has names but is no signal, and 11 is the empty value with empty names. Both are in
    // the table to show where the questions for signals stop being allowed.
    GlobalSignal s(r.index);
    EXPECT_EQ(s.longName(), r.longName);
    EXPECT_EQ(s.shortName(), r.shortName);
    EXPECT_EQ(s.isSignal(), r.signal);
    EXPECT_EQ(s.isRegisterAccess(), r.registerAccess);
    EXPECT_EQ(s.isGlobalNet(), r.index == 10);
    if (r.signal) {
      EXPECT_EQ(s.isConstantOrRegisterInput(), r.constantOrRegisterInput);
      EXPECT_EQ(s.isNotRegisterControl(), r.notRegisterControl);
      // The two properties overlap, as in row 0 where both hold, but no signal may lack both. Row
      // 6 has just the first and row 9 just the second.
      EXPECT_TRUE(s.isConstantOrRegisterInput() || s.isNotRegisterControl());
      EXPECT_EQ(GlobalSignal::parseLongName(String(r.longName)), r.index);
      EXPECT_EQ(GlobalSignal::parseShortName(String(r.shortName)), r.index);
    } else {
      // Asking these of something that is no signal ends the program, which shows up here as an
      // exception.
      EXPECT_THROW(s.isConstantOrRegisterInput(), test::ProgramEnded);
      EXPECT_THROW(s.isNotRegisterControl(), test::ProgramEnded);
    }
    // The conversion reports by its return value whether there is a pin. Where there is one, the
    // way back from pin to signal must give the same index.
    SpecialPin pin;
    EXPECT_EQ(s.toSpecialPin(pin), r.pin != none);
    if (r.pin != none) {
      EXPECT_EQ(pin.value(), r.pin);
      GlobalSignal back;
      EXPECT_TRUE(pin.globalSignalOf(back));
      EXPECT_EQ(back, r.index);
      EXPECT_TRUE(pin.isGlobalPin());
    }
  }
  // Starts from a real signal so the check can see that a failed lookup overwrites it with NONE
  // and does not leave the old value.
  GlobalSignal back(GlobalSignal::GLOBAL_CLK);
  EXPECT_FALSE(SpecialPin(SpecialPin::WAIT).globalSignalOf(back));
  EXPECT_EQ(back, GlobalSignal::NONE);
  EXPECT_FALSE(SpecialPin(SpecialPin::WAIT).isGlobalPin());
  // The empty name of NONE is no name to parse.
  EXPECT_EQ(GlobalSignal::parseLongName(String("")), GlobalSignal::NONE);
}

// parseName() takes long and short names in mixed case, but the global net only by its short form:
// GNET is found and GLOBAL_NET is not.
TEST(GlobalSignalTest, NamesInAnyCaseAndTheFileForm) {
  struct Case {
    const char* text;
    int parsed;
  };
  const Case cases[] = {
      {"GCLK", GlobalSignal::GLOBAL_CLK}, {"gclk", GlobalSignal::GLOBAL_CLK},
      {"Global_Clk", GlobalSignal::GLOBAL_CLK}, {"g2", GlobalSignal::GLOBAL_G2},
      {"GNET", GlobalSignal::GLOBAL_NET}, {"GLOBAL_NET", GlobalSignal::NONE},
      {"CLK", GlobalSignal::NONE}, {"", GlobalSignal::NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GlobalSignal::parseName(String(c.text)), c.parsed) << c.text;
  // The long-name parser takes the text as it stands.
  EXPECT_EQ(GlobalSignal::parseLongName(String("global_clk")), GlobalSignal::NONE);

  std::ostringstream out;
  writeGlobalSignal(out, GlobalSignal(GlobalSignal::GLOBAL_REGDATA));
  EXPECT_EQ(out.str(), "GLOBAL_REGDATA");
  // A lower-case name is accepted by this reader, unlike the signal name in a GLOBLOCK record,
  // which is tested further down.
  std::istringstream in("global_one rest");
  GlobalSignal s;
  EXPECT_TRUE(readGlobalSignal(in, s));
  EXPECT_EQ(s, GlobalSignal::GLOBAL_ONE);
  // A closing bracket is no name, so reading fails. s still holds GLOBAL_ONE from the read before
  // and must come back as NONE.
  std::istringstream empty(")");
  EXPECT_FALSE(readGlobalSignal(empty, s));
  EXPECT_EQ(s, GlobalSignal::NONE);
}

TEST_F(GlobalBlockTest, RecordRoundTripsWithItsMembersStandingBehindIt) {
  // The member has to be in place before the record is read, or its PRIMREF would be reported as
  // unknown.
  addPrimitives("(PRIM CBUF B4 (I CKPAD) (O CK))");
  int status = 0;
  GlobalBlock* global =
      read("(GLOBLOCK auto_sym12 GLOBAL_CLK (out ck) (IN CKPAD)\n (PRIMREF b4))", status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(reports().empty());
  // The record used lower case for the block, its output net and the member; all three are found
  // and written in upper case.
  EXPECT_EQ(global->name(), "AUTO_SYM12");
  EXPECT_EQ(global->signal(), GlobalSignal::GLOBAL_CLK);
  EXPECT_EQ(global->describe(), "GLOBAL_CLK");
  EXPECT_EQ(prim("B4")->holder(), global);
  // The member's output net is driven by the global-net block's pin; its input net reads it.
  EXPECT_TRUE(net("CK")->isSourceObject(global));
  EXPECT_EQ(global->firstInputNet(), net("CKPAD"));
  EXPECT_TRUE(net("CKPAD")->hasSinkOn(global));

  const std::string written = write(global, 1);
  EXPECT_EQ(written, "\n (GLOBLOCK AUTO_SYM12 GLOBAL_CLK  (OUT CK) (IN CKPAD)\n  (PRIMREF B4))");

  // Read back into a block of its own, the record writes the same text.
  Block again;
  {
    std::istringstream in("(PRIM CBUF B4 (I CKPAD) (O CK))");
    char keyword[kKeywordSize];
    nextKeyword(in, keyword);
    auto* p = new Primitive(&again, ElementType::Undef);
    int s = 0;
    readThing(p, s, in, &again);
    again.addIoBufferPrimitive(p);
  }
  std::istringstream in(written);
  char keyword[kKeywordSize];
  ASSERT_TRUE(nextKeyword(in, keyword));
  GlobalBlock* copy = again.createGlobalBlock();
  int s = 0;
  readThing(copy, s, in, &again);
  again.addGlobalBlock(copy);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(write(copy, 1), written);
}

// Pins are numbered in record order, A on 0 and B on 1, and both OUT and O are accepted as the
// keyword. Walking the outputs starts from null and ends in null, also when asked about a net the
// block does not drive.
TEST_F(GlobalBlockTest, EveryOutputIsDrivenFromItsOwnPin) {
  int status = 0;
  GlobalBlock* global = read("(GLOBLOCK G GLOBAL_G1 (OUT A) (O B))", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(global->outputCount(), 2);
  for (int pin = 0; pin < 2; ++pin) {
    NetSource* source = global->outputNet(pin)->source();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->object(), global);
    EXPECT_EQ(source->pin(), pin);
  }
  EXPECT_EQ(global->outputNet(2), nullptr);
  EXPECT_EQ(global->nextOutputNet(nullptr), net("A"));
  EXPECT_EQ(global->nextOutputNet(net("A")), net("B"));
  EXPECT_EQ(global->nextOutputNet(net("B")), nullptr);
  EXPECT_EQ(global->nextOutputNet(block.getOrCreateNet(String("OTHER"))), nullptr);
}

// An unknown keyword gives status 1 and the other errors give 3. A second block for GLOBAL_CLR is
// reported but keeps its signal, while a name that is not recognised leaves NONE.
TEST_F(GlobalBlockTest, RecordErrorsAreReportedAndReadingGoesOn) {
  struct Case {
    const char* prepare;   // a record read first, or ""
    const char* record;
    int id;
    int status;
    int signal;
  };
  const Case cases[] = {
      // The file's signal name is case-sensitive.
      {"", "(GLOBLOCK G global_clk (OUT A))", 49254, 3, GlobalSignal::NONE},
      // A global net is no signal of a record.
      {"", "(GLOBLOCK G GLOBAL_NET (OUT A))", 49254, 3, GlobalSignal::NONE},
      {"(GLOBLOCK G1 GLOBAL_CLR (OUT A))", "(GLOBLOCK G2 GLOBAL_CLR (OUT B))", 49427, 3,
       GlobalSignal::GLOBAL_CLR},
      {"", "(GLOBLOCK G GLOBAL_CLK (PRIMREF NOTHERE))", 49253, 3, GlobalSignal::GLOBAL_CLK},
      {"", "(GLOBLOCK G GLOBAL_CLK (COLOUR red) (OUT A))", 49251, 1, GlobalSignal::GLOBAL_CLK},
      {"", "(GLOBLOCK G GLOBAL_CLK (OUT) (OUT A))", 49923, 3, GlobalSignal::GLOBAL_CLK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // A block per case, so that a signal used in one case is not a duplicate in the next.
    Block fresh;
    int status = 0;
    if (*c.prepare != '\0') {
      std::istringstream in(c.prepare);
      char keyword[kKeywordSize];
      nextKeyword(in, keyword);
      GlobalBlock* first = fresh.createGlobalBlock();
      readThing(first, status, in, &fresh);
      fresh.addGlobalBlock(first);
    }
    // Drops what the preparing record may have reported; the id must come from the record under
    // test.
    clearReports();
    std::istringstream in(c.record);
    char keyword[kKeywordSize];
    nextKeyword(in, keyword);
    GlobalBlock* global = fresh.createGlobalBlock();
    readThing(global, status, in, &fresh);
    fresh.addGlobalBlock(global);
    EXPECT_TRUE(sawReport(c.id));
    EXPECT_EQ(status, c.status);
    // The search result is true or false and is compared as 1 or 0. The record with the empty
    // "(OUT)" must therefore count one output, and the PRIMREF record none.
    EXPECT_EQ(global->signal(), c.signal);
    // Whatever failed, the rest of the record was read.
    EXPECT_EQ(global->outputCount(), std::string(c.record).find("(OUT") != std::string::npos);
  }
}

// Connecting is all or nothing: port PA already drives A, so B stays without a source although
// nothing else drives it. Both nets remain listed as outputs.
TEST_F(GlobalBlockTest, AnOutputDrivenFromElsewhereLeavesEveryPinUnconnected) {
  Net* a = block.getOrCreateNet(String("A"));
  block.getOrCreatePort(Port::kIn, String("PA"), a);
  // The port is connected before the record is read, so the conflict is there when the block wants
  // to take over its outputs.
  int status = 0;
  GlobalBlock* global = read("(GLOBLOCK G GLOBAL_G2 (OUT A) (OUT B))", status);
  EXPECT_EQ(status, 3);
  ASSERT_TRUE(sawReport(49226));
  EXPECT_NE(reports().back().text.find("Net A"), std::string::npos);
  EXPECT_EQ(a->source()->kind(), kPortEndpoint);
  EXPECT_EQ(net("B")->source(), nullptr);
  EXPECT_EQ(global->outputCount(), 2);
}

// NONE is written because an empty name would leave a gap, and a reader would then take the next
// item for the signal. The word is not recognised on reading back, but it fills the place and the
// output after it is still read.
TEST_F(GlobalBlockTest, ASignalNeverRecognisedIsWrittenReadably) {
  int status = 0;
  GlobalBlock* global = read("(GLOBLOCK G WHATEVER (OUT A))", status);
  EXPECT_EQ(global->describe(), "");
  EXPECT_EQ(write(global), "\n(GLOBLOCK G NONE  (OUT A))");
  // The first read met the same unknown name, so its reports are cleared to make the check below
  // speak for the second read.
  clearReports();
  Block again;
  std::istringstream in(write(global));
  char keyword[kKeywordSize];
  nextKeyword(in, keyword);
  GlobalBlock* copy = again.createGlobalBlock();
  int s = 0;
  readThing(copy, s, in, &again);
  EXPECT_TRUE(sawReport(49254));
  EXPECT_EQ(copy->firstOutputNet(), again.findNet(String("A")));
  again.addGlobalBlock(copy);
}

TEST_F(GlobalBlockTest, MembersGiveTheirPinsToTheBlockAndTakeThemBack) {
  addPrimitives("(PRIM ZERO Z1 (GROUND L)) (PRIM AND G (I0 L) (I1 X) (O Y))");
  Primitive* zero = prim("Z1");
  GlobalBlock* global = block.globalBlockFor(GlobalSignal::GLOBAL_ZERO);
  // Joining moves the net's source from the primitive to the block. The primitive then stands
  // behind the block as its holder's member, and L becomes an output of the block.
  EXPECT_TRUE(global->addMember(zero));
  EXPECT_EQ(zero->holder(), global);
  EXPECT_EQ(global->firstOutputNet(), net("L"));
  EXPECT_TRUE(net("L")->isSourceObject(global));
  EXPECT_EQ(global->describePrimitives(), "ZERO");

  // Disconnecting and connecting are opposites: the first makes Z1 the source of L again, the
  // second puts the block back in front. Membership is needed for both, so Z1 stays a member
  // throughout.
  global->disconnectPins();
  EXPECT_TRUE(net("L")->isSourceObject(zero));
  global->connectPins(&block);
  EXPECT_TRUE(net("L")->isSourceObject(global));

  // The object that drives a net of the block and has a member behind it.
  EXPECT_EQ(global->primitiveDrivingOutput(net("L")->source()), zero);
}

TEST_F(GlobalBlockTest, TheBlockFindsOrMakesItsGlobalNetBlocks) {
  // Takes the first automatic name on purpose. The block made next must skip it and be called
  // AUTO_SYM2.
  block.findOrCreateGlobalBlock(String("AUTO_SYM1"), GlobalSignal::GLOBAL_ONE);
  GlobalBlock* clk = block.globalBlockFor(GlobalSignal::GLOBAL_CLK);
  EXPECT_EQ(clk->name(), "AUTO_SYM2");
  EXPECT_EQ(clk->signal(), GlobalSignal::GLOBAL_CLK);
  EXPECT_EQ(block.globalBlockFor(GlobalSignal::GLOBAL_CLK), clk);
  // A plain find returns null for a signal without a block and does not make one, unlike
  // globalBlockFor() above.
  EXPECT_EQ(block.findGlobalBlock(GlobalSignal::GLOBAL_CLR), nullptr);
  EXPECT_EQ(block.findGlobalBlockByName(String("AUTO_SYM2")), clk);

  // GLOBAL_NET blocks keep a list of their own, which the block's iterator does not walk.
  Net* g = block.getOrCreateNet(String("G"));
  GlobalBlock* in = block.globalNetBlockForInput(g);
  EXPECT_EQ(in->signal(), GlobalSignal::GLOBAL_NET);
  EXPECT_TRUE(g->isSourceObject(in));
  EXPECT_EQ(block.globalNetBlockForInput(g), in);
  // g already has a block that drives it, so asking for the output side returns that block and
  // does not make a second one.
  EXPECT_EQ(block.globalNetBlockForOutput(g), in);
  EXPECT_EQ(block.findGlobalNetBlock(g), in);
  EXPECT_EQ(block.findGlobalBlock(GlobalSignal::GLOBAL_NET), in);
  EXPECT_EQ(test::namesOf(block.globalBlockIterator()),
            (std::vector<std::string>{"AUTO_SYM1", "AUTO_SYM2"}));
  EXPECT_TRUE(isGlobalNetTerminal(g->source()));

  Net* h = block.getOrCreateNet(String("H"));
  // Nothing stands on h yet, so a new block is made that reads it. A global net block thus drives
  // its net on the input side and is a sink of it on the output side.
  GlobalBlock* out = block.globalNetBlockForOutput(h);
  EXPECT_NE(out, in);
  EXPECT_EQ(out->firstInputNet(), h);
  EXPECT_TRUE(h->hasSinkOn(out));
  EXPECT_TRUE(isGlobalNetTerminal(h->sinkIterator().first()));
  EXPECT_EQ(block.findGlobalNetBlock(h), nullptr);   // h is its input, not its output
  EXPECT_FALSE(isGlobalNetTerminal(nullptr));
}

TEST_F(GlobalBlockTest, DeletingAGlobalNetBlockGivesItsMembersBack) {
  addPrimitives("(PRIM ONE V (VCC H))");
  GlobalBlock* global = block.globalBlockFor(GlobalSignal::GLOBAL_ONE);
  global->addMember(prim("V"));
  // The order matters: the pins go back to the member while the block still knows it, then the
  // block leaves the design, and then the caller deletes it. After that V is free and drives H
  // again.
  global->disconnectPins();
  block.removeSObject(global);
  delete global;
  EXPECT_EQ(prim("V")->holder(), nullptr);
  EXPECT_TRUE(net("H")->isSourceObject(prim("V")));
}

// A is on pin 0, so after its removal B moves from 1 to 0 and C from 2 to 1. Each net's source
// stores its pin number and has to follow, or it would point at the wrong output.
TEST_F(GlobalBlockTest, DeletingANetTakesItOffTheGlobalNetBlock) {
  int status = 0;
  GlobalBlock* global = read("(GLOBLOCK G GLOBAL_G1 (OUT A) (OUT B) (OUT C) (IN D))", status);
  ASSERT_EQ(status, 0);
  block.deleteNet(net("A"));
  block.deleteNet(net("D"));
  EXPECT_EQ(global->outputCount(), 2);
  EXPECT_EQ(global->firstInputNet(), nullptr);
  // The later outputs moved down a pin, their sources with them.
  for (int pin = 0; pin < 2; ++pin) EXPECT_EQ(global->outputNet(pin)->source()->pin(), pin);
  EXPECT_EQ(write(global), "\n(GLOBLOCK G GLOBAL_G1  (OUT B) (OUT C))");

  // A net the block lists without driving it goes too.
  Net* e = block.getOrCreateNet(String("E"));
  global->setFirstOutputNet(e);
  // The source of e is a buffer, so e leads to no global-net block through its driver. Deleting it
  // must still take it off the block's output list, which brings the count back to 2.
  e->setSourcePin(block.createAutoNamedPrimitive(ElementType::BUF), 0);
  block.deleteNet(e);
  EXPECT_EQ(global->outputCount(), 2);
}

// A constant may have no input at all, whatever drives it. For the other signals here the input
// needs a driver, and an input buffer is accepted only if it feeds nothing but the global line, in
// which case it is given NODELAY.
TEST_F(GlobalBlockTest, TheInputMustComeFromALegalDriver) {
  struct Case {
    const char* name;
    const char* primitives;
    const char* record;
    bool illegal;
    bool nodelay;   // the input buffer ends with NODELAY
  };
  const Case cases[] = {
      {"a constant has no driver", "(PRIM IBUF P (I PAD) (O K))",
       "(GLOBLOCK G GLOBAL_ONE (OUT V) (IN K))", true, false},
      {"an undriven input", "", "(GLOBLOCK G GLOBAL_CLK (OUT C) (IN K))", true, false},
      {"an input buffer feeding the line alone", "(PRIM IBUF P (I PAD) (O K))",
       "(GLOBLOCK G GLOBAL_CLK (OUT C) (IN K))", false, true},
      {"an input buffer feeding more", "(PRIM IBUF P (I PAD) (O K)) (PRIM BUF B (I K) (O Y))",
       "(GLOBLOCK G GLOBAL_CLK (OUT C) (IN K))", true, false},
      {"another driver", "(PRIM BUF B (I X) (O K))", "(GLOBLOCK G GLOBAL_CLR (OUT C) (IN K))",
       false, false},
      {"no input", "", "(GLOBLOCK G GLOBAL_ONE (OUT V))", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block fresh;
    fresh.setName(String("B"));
    std::istringstream prims(c.primitives);
    char keyword[kKeywordSize];
    while (nextKeyword(prims, keyword)) {
      // Created as Undef, the primitive gets its real type from the record, so the choice between
      // the two add calls below must wait until it has been read.
      auto* p = new Primitive(&fresh, ElementType::Undef);
      int s = 0;
      readThing(p, s, prims, &fresh);
      if (p->elementType().isIoBuffer())
        fresh.addIoBufferPrimitive(p);
      else
        fresh.addPrimitive(p);
    }
    std::istringstream in(c.record);
    nextKeyword(in, keyword);
    GlobalBlock* global = fresh.createGlobalBlock();
    int status = 0;
    readThing(global, status, in, &fresh);
    fresh.addGlobalBlock(global);
    // Makes sure reading left no error, so that a 3 found after checkDriver() is its own.
    ASSERT_EQ(status, 0);
    clearReports();
    global->checkDriver(status, &fresh);
    EXPECT_EQ(status, c.illegal ? 3 : 0);
    EXPECT_EQ(sawReport(49295), c.illegal);
    // Some cases have no primitive P, so the pointer is tested before its constraints are
    // searched.
    Primitive* ibuf = fresh.findPrimitive(String("P"));
    bool nodelay =
        ibuf != nullptr && ibuf->findOwnConstraint(ConstraintType::NODELAY, nullptr, nullptr);
    EXPECT_EQ(nodelay, c.nodelay);
    EXPECT_EQ(sawReport(49492), c.nodelay);
    if (c.nodelay) {
      // Checked again, the buffer has it: nothing more is added.
      clearReports();
      global->checkDriver(status, &fresh);
      EXPECT_TRUE(reports().empty());
    }
  }
}

// The conflicting delay is replaced and not treated as an error: two reports are made, one for
// each change, and the status stays 0.
TEST_F(GlobalBlockTest, AnInputBufferTradesAnIllegalMidDelayForNoDelay) {
  addPrimitives("(PRIM IBUF P (I PAD) (O K))");
  ConstraintManager& manager = block.constraints();
  Constraint* c = new FlagConstraint(prim("P"), NamedType(NamedType::PRIM),
                                     ConstraintType(ConstraintType::MIDDELAY));
  // The manager is asked first whether the constraint may go on this primitive, and only then is
  // it attached.
  ASSERT_TRUE(manager.canAttach(c));
  manager.attach(c);
  int status = 0;
  GlobalBlock* global = read("(GLOBLOCK G GLOBAL_G1 (OUT C) (IN K))", status);
  global->checkDriver(status, &block);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sawReport(49297));
  EXPECT_TRUE(sawReport(49492));
  EXPECT_EQ(prim("P")->findOwnConstraint(ConstraintType::MIDDELAY, nullptr, nullptr), nullptr);
  EXPECT_NE(prim("P")->findOwnConstraint(ConstraintType::NODELAY, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace tw
