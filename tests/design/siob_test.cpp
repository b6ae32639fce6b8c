// Logical IOBs and pads: absorbing IO primitives, the IOB's pins standing in for its members
// on the nets, the "(IOB" and pad records, the direction of an IOB without an enable, and
// the check of the wiring at every pad of a block.

#include "design/siob.h"

#include <sstream>

#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"
#include "devicetest.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

// Every test starts from one empty block. It adds primitives from record text, lets an IOB absorb
// them, and then checks the IOB's pin slots, the endpoints on the nets and the reports. Slots and
// endpoints are separate state, so a test that asks a net about the IOB first has to get its pins
// connected.
class IobTest : public test::DesignTest {
protected:
  // Files the IOB in the block before it has members. With the default empty name, the final name
  // is made of the members' names alone; a given name stays in front of them. An IOB taken out
  // again with removeIob has to be deleted by the test.
  SIob* newIob(const char* name = "") {
    SIob* iob = block.createIob();
    iob->setName(String(name));
    block.addIob(iob);
    return iob;
  }
  Net* net(const char* name) { return block.findNet(String(name)); }
  Primitive* prim(const char* name) { return block.findPrimitive(String(name)); }
  // Attaches a flag constraint of the kind to the primitive.
  void flag(const char* name, int kind) {
    // Delay flags have to be attached before addPrimitive, because the pin an input buffer gets is
    // settled when it is absorbed.
    attach(block, new FlagConstraint(prim(name), NamedType(NamedType::PRIM), ConstraintType(kind)));
  }
  static void attach(Block& owner, Constraint* c) { test::attachConstraint(owner, c); }
  void addPrimitives(const std::string& text) { test::addPrimitives(block, text); }

  // The status of the write is dropped here, so a caller compares the text only. The text begins
  // with a newline followed by the indent in blanks.
  std::string write(SObject* object, int indent = 0) {
    std::ostringstream out;
    int status = 0;
    object->writeThing(status, out, indent);
    return out.str();
  }

  // Takes the opening keyword off the stream first, because readThing starts at the name. The
  // object is not filed in the block, so the caller must add it or delete it. The status is passed
  // on without being reset.
  template <class T>
  T* read(T* object, const std::string& text, int& status) {
    std::istringstream in(text);
    char keyword[kKeywordSize];
    EXPECT_TRUE(nextKeyword(in, keyword));
    readThing(object, status, in, &block);
    return object;
  }

  // GoogleTest builds a new fixture for each test, so nothing carries over between tests. Loops
  // that need a clean block for each row declare their own.
  Block block;
};

// Neither buffer has a delay constraint, so both want output pin 0. A takes it with net DA, and B
// must be turned away although it reads the same pad net.
TEST_F(IobTest, InputBuffersTakeTheDelayedDataPinFirst) {
  addPrimitives("(PRIM IBUF A (I PAD) (O DA)) (PRIM IBUF B (I PAD) (O DB))");
  SIob* iob = newIob();
  EXPECT_TRUE(iob->addPrimitive(prim("A")));
  EXPECT_EQ(iob->outputNet(0), net("DA"));
  EXPECT_EQ(iob->padNet(), net("PAD"));
  EXPECT_EQ(prim("A")->holder(), iob);

  // Its pin is taken: the second is refused and named with the member that has it.
  EXPECT_FALSE(iob->addPrimitive(prim("B")));
  // An assertion that stops the test, because back() on an empty report list is undefined.
  ASSERT_TRUE(sawReport(49940));
  EXPECT_NE(reports().back().text.find("Primitive A and Primitive B"), std::string::npos);
  // A refusal must leave nothing behind: B gets no holder, and the IOB's name does not grow by B's
  // name.
  EXPECT_EQ(prim("B")->holder(), nullptr);
  EXPECT_EQ(iob->name(), "A");

  // Offered again, a member is simply there.
  EXPECT_TRUE(iob->addPrimitive(prim("A")));
  // The repeated offer returns true without a second entry in the member list.
  EXPECT_EQ(test::namesOf(iob->primitiveIterator()), (std::vector<std::string>{"A"}));
}

// Input slot 0 of the IOB is the enable and slot 1 the output data. The rows show how the buffer's
// own enable pin decides the inversion flag: EN sets it, T leaves it clear, and a buffer with
// neither gets the block's zero net with the flag clear.
TEST_F(IobTest, OutputBufferEnables) {
  struct Case {
    const char* record;
    bool inverted;
    const char* enable;   // null: the block's zero
  };
  const Case cases[] = {
      {"(PRIM OBUF O (I D) (O P))", false, nullptr},
      {"(PRIM OBUF O (I D) (EN E) (O P))", true, "E"},
      {"(PRIM OBUF O (I D) (T E) (O P))", false, "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The rows reuse the names O, D and P, and the first one needs a zero net, so a shared block
    // would let one row affect the next.
    Block fresh;
    test::addPrimitives(fresh, c.record);
    SIob* iob = fresh.createIob();
    fresh.addIob(iob);
    EXPECT_TRUE(iob->addPrimitive(fresh.findPrimitive(String("O"))));
    EXPECT_EQ(iob->isEnableInverted(), c.inverted);
    EXPECT_EQ(iob->inputNet(1), fresh.findNet(String("D")));
    EXPECT_EQ(iob->padNet(), fresh.findNet(String("P")));
    // Looked up after the buffer is absorbed, since the zero block may only come into being then.
    Net* zero = fresh.findGlobalBlock(GlobalSignal::GLOBAL_ZERO) != nullptr
                    ? fresh.findGlobalBlock(GlobalSignal::GLOBAL_ZERO)->firstOutputNet()
                    : nullptr;
    EXPECT_EQ(iob->inputNet(0), c.enable ? fresh.findNet(String(c.enable)) : zero);
    // Needed beside the comparison above: without a zero block both sides would be null and would
    // still compare equal.
    EXPECT_NE(iob->inputNet(0), nullptr);
  }
}

// Each absorbed member adds its name to the IOB's, so the block's name index has to follow every
// change. Starting from the empty name, A and then B give "AB".
TEST_F(IobTest, MembersNameTheIobWhichIsFiledAgain) {
  addPrimitives("(PRIM IBUF A (I PAD) (O DI)) (PRIM OBUF B (I DO) (O PAD))"
                "(PRIM OBUF C (I DO) (O PAD2))");
  SIob* iob = newIob();
  EXPECT_EQ(block.findIob(String("")), iob);   // the name index is built now
  EXPECT_TRUE(iob->addPrimitive(prim("A")));
  EXPECT_TRUE(iob->addPrimitive(prim("B")));
  EXPECT_EQ(iob->name(), "AB");
  EXPECT_EQ(block.findIob(String("AB")), iob);
  // The old key must be gone too, or the index would keep an entry under a name the IOB no longer
  // has.
  EXPECT_EQ(block.findIob(String("")), nullptr);
  EXPECT_EQ(iob->findPrimitive(ElementType::OBUF), prim("B"));
  EXPECT_EQ(iob->findPrimitive(ElementType::CBUF), nullptr);

  // C shares B's data net, but it would be a second output buffer and its pad net PAD2 is not the
  // IOB's PAD.
  EXPECT_FALSE(iob->addPrimitive(prim("C")));
  EXPECT_TRUE(sawReport(49940));
  block.removeIob(iob);   // filed under its new name, it leaves the index cleanly
  EXPECT_EQ(block.findIob(String("AB")), nullptr);
  delete iob;
  // Deleting the IOB does not delete its members. It clears their holder, so that no primitive
  // points at a dead object.
  EXPECT_EQ(prim("A")->holder(), nullptr);
}

// Configuration buffers compete for one input slot, number 2, while pull elements take no part in
// that contest. The order of the calls matters, because each result depends on what the earlier
// members have taken.
TEST_F(IobTest, ConfigurationBuffersAndPullElements) {
  addPrimitives(
      "(PRIM IBUF I1 (I PAD) (O DATA))"
      "(PRIM CBUF C1 (I DATA) (O X1))"     // reads the IOB's own input: no pin of its own
      "(PRIM CBUF C2 (I OTHER) (O X2))"    // DFORPADB
      "(PRIM CBUF C3 (I THIRD) (O X3))"    // DFORPADB is taken
      "(PRIM CBUF C4 (O X4))"              // no input and no CSIGNAL
      "(PRIM PULLDOWN PD (I PAD)) (PRIM PULLUP PU (I PAD))");
  SIob* iob = newIob("IO");
  EXPECT_TRUE(iob->addPrimitive(prim("I1")));
  // Only a NODELAY input buffer drives DATA; move this one's net there for the CBUF case.
  iob->setOutputNet(1, iob->outputNet(0));
  EXPECT_TRUE(iob->addPrimitive(prim("C1")));
  // C1 reads DATA, which is already on one of the IOB's own output slots, so it becomes a member
  // and leaves slot 2 free for C2.
  EXPECT_EQ(iob->inputNet(2), nullptr);
  EXPECT_TRUE(iob->addPrimitive(prim("C2")));
  // OTHER is not a net of the IOB, so C2 uses up slot 2. C3 then finds it occupied by a different
  // net.
  EXPECT_EQ(iob->inputNet(2), net("OTHER"));
  EXPECT_FALSE(iob->addPrimitive(prim("C3")));
  EXPECT_FALSE(iob->addPrimitive(prim("C4")));
  EXPECT_FALSE(sawReport(49940));   // CBUF refusals are silent
  EXPECT_EQ(prim("C3")->holder(), nullptr);

  EXPECT_FALSE(iob->hasPullup());
  EXPECT_FALSE(iob->hasPulldown());
  EXPECT_TRUE(iob->addPrimitive(prim("PD")));
  EXPECT_TRUE(iob->addPrimitive(prim("PU")));
  // The first pull element among the members decides.
  EXPECT_FALSE(iob->hasPullup());
  EXPECT_TRUE(iob->hasPulldown());
  // No member carries a MIDDELAY constraint; the plain input buffer I1 does not count as one.
  EXPECT_TRUE(iob->lacksMidDelay());
  // The given name IO comes first, then the members in the order they were absorbed. The refused
  // C3 and C4 appear neither here nor in the list of types.
  EXPECT_EQ(iob->name(), "IOI1C1C2PDPU");
  EXPECT_EQ(iob->describePrimitives(), "IBUF/CBUF/CBUF/PULLDOWN/PULLUP");
}

// Offering any other kind is a programming error and not an ordinary refusal: an AND gate ends the
// program instead of returning false. The test harness turns that end into an exception.
TEST_F(IobTest, OnlyIoBuffersCanBeAbsorbed) {
  addPrimitives("(PRIM AND G (I0 A) (I1 B) (O C))");
  SIob* iob = newIob();
  EXPECT_THROW(iob->addPrimitive(prim("G")), test::ProgramEnded);
}

// While the IOB's pins are connected, it replaces its members as driver and load on the nets. The
// gate G lies outside it, between DI and DO, and gives both nets a second end that has nothing to
// do with the IOB.
TEST_F(IobTest, TheIobStandsForItsMembersOnTheNets) {
  addPrimitives("(PRIM IBUF IN (I PAD) (O DI)) (PRIM OBUF OUT (I DO) (EN E) (O PAD))"
                "(PRIM AND G (I0 DI) (I1 X) (O DO))");
  SIob* iob = newIob();
  iob->addPrimitive(prim("IN"));
  iob->addPrimitive(prim("OUT"));
  iob->connectPins(&block);
  EXPECT_TRUE(net("DI")->isSourceObject(iob));
  // The endpoint carries the pin number of the IOB, here output 0, and not that of the member.
  EXPECT_EQ(net("DI")->source()->pin(), 0);
  EXPECT_TRUE(net("DO")->hasSinkOn(iob));
  // The member's endpoint has to go when the IOB's arrives, or one load would be counted twice on
  // DO.
  EXPECT_FALSE(net("DO")->hasSinkOn(prim("OUT")));
  EXPECT_TRUE(net("E")->hasSinkOn(iob));
  iob->connectPins(&block);   // once only
  EXPECT_EQ(test::sinkObjects(*net("DO")), (std::vector<const Thing*>{iob}));

  // The exact reverse: the IOB's endpoints are taken off and the members get theirs back, so the
  // nets stay driven and loaded as before.
  iob->disconnectPins();
  EXPECT_TRUE(net("DI")->isSourceObject(prim("IN")));
  EXPECT_FALSE(net("DO")->hasSinkOn(iob));
  EXPECT_TRUE(net("DO")->hasSinkOn(prim("OUT")));
  EXPECT_TRUE(net("E")->hasSinkOn(prim("OUT")));
}

// The primitive must be in the block before the record is read, because PRIMREF finds it by name.
// Names in lower case are read as upper case.
TEST_F(IobTest, RecordRoundTrips) {
  addPrimitives("(PRIM OBUF OB (I D) (T EN) (O PADNET))");
  int status = 0;
  // Read first and filed afterwards, so that the block files the IOB under the name the record
  // gives it.
  SIob* iob = read(block.createIob(),
                   "(IOB pin_a (ENTOPADA_B en) (DTOPADA D) (DIO padnet)\n (PRIMREF ob))", status);
  block.addIob(iob);
  EXPECT_EQ(status, 0);
  // The flag comes from the _B ending of the enable's keyword in the record. Absorbing this buffer
  // through addPrimitive would have left it clear, since its enable is a T pin.
  EXPECT_TRUE(iob->isEnableInverted());
  EXPECT_EQ(iob->padNet(), net("PADNET"));
  EXPECT_EQ(prim("OB")->holder(), iob);
  EXPECT_TRUE(net("D")->hasSinkOn(iob));   // connected once read
  const std::string written = write(iob, 1);
  // Indent 1 puts one blank before the record and two before each member reference, which has a
  // line to itself. The nets stay on the first line.
  EXPECT_EQ(written, "\n (IOB PIN_A (ENTOPADA_B EN) (DTOPADA D) (DIO PADNET)\n  (PRIMREF OB))");

  // The flag without a net on the enable writes neither name.
  SIob* bare = block.createIob();
  bare->setName(String("BARE"));
  bare->setEnableInverted(true);
  bare->setOutputNet(1, block.getOrCreateNet(String("Q")));
  EXPECT_EQ(write(bare), "\n(IOB BARE (DATA Q))");
  // This IOB was never added to the block, so the test deletes it.
  delete bare;
}

// One record with several faults: a member that does not exist, an unknown keyword, and a net that
// already has a driver. Reading goes on after each, and the status ends at 3 with every report
// made.
TEST_F(IobTest, RecordErrors) {
  addPrimitives("(PRIM IBUF FREE (I P) (O Q))");
  int status = 0;
  SIob* iob = read(block.createIob(), "(IOB X (DATA Q) (PRIMREF NONE) (SPEED 3))", status);
  block.addIob(iob);
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49253));
  EXPECT_TRUE(sawReport(49251));
  // Q is driven by an input buffer that is no member: the pins stay unattached.
  EXPECT_TRUE(sawReport(49226));
  EXPECT_TRUE(net("Q")->isSourceObject(prim("FREE")));
  // The slot keeps its net even though the IOB could not become the net's source. Slot and
  // endpoint can therefore disagree after a failed connection.
  EXPECT_EQ(iob->outputNet(1), net("Q"));
}

// The direction is worked out from the slots in use. An IOB with output data becomes a driving
// one, and an IOB with only an input net becomes a receiving one.
TEST_F(IobTest, IobsWithoutAnEnableAreGivenADirection) {
  addPrimitives("(PRIM OBUF O (I D) (O P1)) (PRIM IBUF I (I P2) (O Q))");
  SIob* out = newIob("OUTIOB");
  // The slot is set directly instead of by absorbing the OBUF, since absorbing would already have
  // supplied the zero net as enable.
  out->setInputNet(1, net("D"));
  SIob* in = newIob("INIOB");
  in->setOutputNet(0, net("Q"));
  int status = 0;
  out->configureDirection(status, &block);
  in->configureDirection(status, &block);
  // Choosing a direction is reported, but it is no error and leaves the status alone.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sawReport(49463));
  EXPECT_TRUE(sawReport(49464));
  GlobalBlock* zero = block.findGlobalBlock(GlobalSignal::GLOBAL_ZERO);
  ASSERT_NE(zero, nullptr);
  // Both directions use the same zero net on the enable. Only the inversion flag tells them apart:
  // clear for the driving IOB, set for the receiving one.
  EXPECT_EQ(out->inputNet(0), zero->firstOutputNet());
  EXPECT_EQ(in->inputNet(0), zero->firstOutputNet());
  EXPECT_FALSE(out->isEnableInverted());
  EXPECT_TRUE(in->isEnableInverted());
  // The new enable is also put on the net as an endpoint, and not just into the slot.
  EXPECT_TRUE(zero->firstOutputNet()->hasSinkOn(out));
  EXPECT_TRUE(out->isSlow());

  // An IOB with its enable is left as it is.
  clearReports();
  // Turned against the direction chosen earlier, so that a second choice by configureDirection
  // would show up as the flag changing back.
  out->setEnableInverted(true);
  out->configureDirection(status, &block);
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(out->isEnableInverted());
}

// The IOB and the pad each hold their own pointer to the net. Deleting the net has to clear both,
// or they would point at freed memory.
TEST_F(IobTest, DeletingTheNetAtAPadForgetsIt) {
  addPrimitives("(PRIM IBUF A (I PAD) (O DA))");
  SIob* iob = newIob();
  iob->addPrimitive(prim("A"));
  SPad* pad = block.findOrCreatePad(String("P"));
  pad->setNet(net("PAD"));
  block.deleteNet(net("PAD"));
  EXPECT_EQ(iob->padNet(), nullptr);
  EXPECT_EQ(pad->net(), nullptr);
}

// ---- pads ------------------------------------------------------------------------------------

TEST_F(IobTest, PadRecordsRoundTrip) {
  struct Case {
    const char* read;
    const char* written;
  };
  // The last row holds a record that is not the pad's own. It is kept and written after the net,
  // followed by a blank, even though it came before the net when read.
  const Case cases[] = {
      {"(PAD p12 (PAD clka))", "\n (PAD P12 (PAD CLKA))"},
      {"(PAD P13)", "\n (PAD P13)"},
      {"(PAD P14 (LOC P5) (PAD D))", "\n (PAD P14 (PAD D)(LOC P5) )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    int status = 0;
    SPad* pad = read(block.createPad(), c.read, status);
    block.addPad(pad);
    EXPECT_EQ(status, 0);
    const std::string written = write(pad, 1);
    EXPECT_EQ(written, c.written);
    int again = 0;
    // The copy is read into the same block, so equal net names must give the very same net and the
    // pointers can be compared. It is never filed and is deleted below.
    SPad* copy = read(block.createPad(), written, again);
    EXPECT_EQ(write(copy, 1), c.written);
    EXPECT_EQ(copy->net(), pad->net());
    delete copy;
  }
  EXPECT_EQ(block.findPad(String("P12"))->net(), net("CLKA"));
  int status = 0;
  // The inner PAD names no net, which is an error of status 3. The pad is still returned and has
  // to be deleted.
  delete read(block.createPad(), "(PAD P15 (PAD))", status);
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49923));
  EXPECT_STREQ(padDirectionName(0), "DTOPAD");
  EXPECT_STREQ(padDirectionName(1), "DFROMPAD");
}

// Each row puts its primitives on net PN and checks the one pad there. A failure must give status
// 3 and a report that names both block and pad; a pass must give neither.
TEST_F(IobTest, ThePadCheck) {
  struct Case {
    const char* name;
    const char* primitives;   // on the pad's net PN
    bool pass;
  };
  // The rows mark out the limits. Two input buffers pass and a third fails; one pull-up with one
  // pull-down passes, but two pull-ups fail. Gates may not touch the net, and a buffer may not
  // have both its input and its output on it.
  const Case cases[] = {
      {"output, input and pull-up", "(PRIM OBUF O (I D) (O PN)) (PRIM IBUF I (I PN) (O Q))"
                                    "(PRIM PULLUP U (I PN))", true},
      {"no buffer at all", "", true},
      {"two input buffers", "(PRIM IBUF I (I PN) (O Q)) (PRIM IBUF J (I PN) (O R))", true},
      {"three input buffers", "(PRIM IBUF I (I PN) (O Q)) (PRIM IBUF J (I PN) (O R))"
                              "(PRIM IBUF K (I PN) (O S))", false},
      {"two pull-ups", "(PRIM PULLUP U (I PN)) (PRIM PULLUP V (I PN))", false},
      {"pull-up and pull-down", "(PRIM PULLUP U (I PN)) (PRIM PULLDOWN V (I PN))", true},
      {"driven by a gate", "(PRIM AND G (I0 A) (I1 B) (O PN))", false},
      {"read by a gate", "(PRIM AND G (I0 PN) (I1 B) (O C))", false},
      {"an output buffer reading its own pad", "(PRIM OBUF O (I PN) (O PN))", false},
      {"an input buffer driving its own pad", "(PRIM IBUF I (I PN) (O PN))", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block fresh;
    fresh.setName(String("TOPB"));
    test::addPrimitives(fresh, c.primitives);
    SPad* pad = fresh.findOrCreatePad(String("P1"));
    // The net is created if missing, because the row without primitives never mentions PN.
    pad->setNet(fresh.getOrCreateNet(String("PN")));
    clearReports();
    int status = 0;
    EXPECT_EQ(checkBlockPads(&fresh, status), c.pass);
    EXPECT_EQ(status, c.pass ? 0 : 3);
    EXPECT_EQ(sawReport(49941), !c.pass);
    if (!c.pass) {
      EXPECT_NE(reports().back().text.find("Reader: Block TOPB: Pad P1 must be"), std::string::npos);
    }
  }
}

// Three pads in one block: PA passes although its net has ports, NONET has no net, and PB sits on
// a net with a global block. One failure must not stop the check of the others.
TEST_F(IobTest, ThePadCheckDropsPortsAndRefusesWhatCrossesTheBlock) {
  block.setName(String("B"));
  Net* a = block.getOrCreateNet(String("A"));
  Net* b = block.getOrCreateNet(String("B"));
  // Inside the block an input port is the driver of its net and an output port is a load on it, so
  // A has both a source and a sink before the check.
  Port* driver = block.getOrCreatePort(Port::kIn, String("PI"), a);
  Port* reader = block.getOrCreatePort(Port::kOut, String("PO"), a);
  block.findOrCreatePad(String("PA"))->setNet(a);
  block.findOrCreatePad(String("NONET"));
  block.findOrCreatePad(String("PB"))->setNet(b);
  // Puts a global block on net B, which has nothing else on it. This alone makes PB fail.
  block.globalNetBlockForOutput(b);
  int status = 0;
  EXPECT_FALSE(checkBlockPads(&block, status));
  // The ports on a passing pad's net are dropped from it.
  EXPECT_EQ(a->source(), nullptr);
  EXPECT_FALSE(a->hasSinkOn(reader));
  (void)driver;
  // Every failing pad is reported: the one without a net in the block's name.
  std::vector<std::string> texts;
  for (const test::Report& r : reports())
    if (r.id == 49941) texts.push_back(r.text);
  // Must stop the test on a mismatch, because the next lines index both entries. It also shows
  // that PA was not reported.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Reader: B: Pad NONET"), std::string::npos);
  EXPECT_NE(texts[1].find("Reader: Block B: Pad PB"), std::string::npos);
}

// The sub-block's port Y is linked by hand to net A through the instance's connection. The pad's
// net then reaches into another block, which the check refuses even with no primitive on the net.
TEST_F(IobTest, ThePadCheckRefusesAnInstanceOnThePadsNet) {
  Block sub;
  sub.setName(String("SUB"));
  Net* inner = sub.getOrCreateNet(String("X"));
  Port* out = sub.getOrCreatePort(Port::kOut, String("Y"), inner);
  Instance* instance = block.getOrCreateInstance(String("SUB"), String("U1"));
  instance->setBlock(&sub);
  Net* a = block.getOrCreateNet(String("A"));
  InstanceConnection* connection = instance->findOrCreateConnection(String("Y"), a);
  connection->setPort(out);
  block.findOrCreatePad(String("P"))->setNet(a);
  int status = 0;
  EXPECT_FALSE(checkBlockPads(&block, status));
  EXPECT_TRUE(sawReport(49941));
}

// ---- what constraints decide -----------------------------------------------------------------

TEST_F(IobTest, DelayConstraintsChooseTheInputPin) {
  addPrimitives("(PRIM IBUF A (I PAD) (O DA)) (PRIM IBUF B (I PAD) (O DB))"
                "(PRIM IBUF C (I PAD) (O DC)) (PRIM IBUF M (I PAD2) (O DM))");
  flag("B", ConstraintType::NODELAY);
  flag("C", ConstraintType::MIDDELAY);
  flag("M", ConstraintType::MIDDELAY);
  SIob* iob = newIob();
  EXPECT_TRUE(iob->addPrimitive(prim("A")));
  EXPECT_TRUE(iob->addPrimitive(prim("B")));
  EXPECT_EQ(iob->outputNet(0), net("DA"));
  EXPECT_EQ(iob->outputNet(1), net("DB"));
  // MIDDELAY keeps the delayed pin, which is taken.
  EXPECT_FALSE(iob->addPrimitive(prim("C")));
  EXPECT_TRUE(sawReport(49940));
  // C carries the flag but was refused, and only members count.
  EXPECT_TRUE(iob->lacksMidDelay());

  SIob* mid = newIob();
  EXPECT_TRUE(mid->addPrimitive(prim("M")));
  EXPECT_FALSE(mid->lacksMidDelay());
  // The members' constraints come before the IOB's own.
  PtrList list;
  mid->collectConstraints(list);
  // This IOB has no constraint of its own, so the single entry must be the one on M.
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(static_cast<Constraint*>(list.firstItem())->owner(), prim("M"));
}

// Whether the output is slow is decided in configureDirection from the members' constraints: FAST
// on any member keeps it quick, otherwise it becomes slow.
TEST_F(IobTest, AFastMemberKeepsTheOutputQuick) {
  addPrimitives("(PRIM OBUF O (I D) (O P)) (PRIM OBUF S (I D2) (O P2))");
  flag("O", ConstraintType::FAST);
  SIob* fast = newIob();
  fast->addPrimitive(prim("O"));
  SIob* slow = newIob();
  slow->addPrimitive(prim("S"));
  // Cleared by hand so that the true value checked below can only come from configureDirection.
  slow->setSlow(false);
  int status = 0;
  fast->configureDirection(status, &block);
  slow->configureDirection(status, &block);
  EXPECT_FALSE(fast->isSlow());
  EXPECT_TRUE(slow->isSlow());
  // Both had their enables from the output buffers: no direction was chosen.
  EXPECT_FALSE(sawReport(49463));
}

// These buffers have no input net, so the CSIGNAL constraint alone decides their slot. The special
// pin's class picks it: an enable pin goes to output slot 3, a data pin to output slot 2.
TEST_F(IobTest, ConfigurationBuffersOnSpecialPins) {
  std::string dir = test::scratchDirectory("iob-csignal");
  test::ScopedSettings settings(dir + "/tarnwell.ini",
                                std::string("[Data]\nPath=") + TW_TEST_SOURCE_DIR "/data\n");
  Design design;
  design.setPartName(String("8404PQ160-2"));
  Block* owner = design.newBlock();
  design.addBlock(owner);
  test::addPrimitives(*owner, "(PRIM CBUF E (O X)) (PRIM CBUF F (O Y)) (PRIM CBUF G (O Z))");
  Primitive* e = owner->findPrimitive(String("E"));
  Primitive* f = owner->findPrimitive(String("F"));
  Primitive* g = owner->findPrimitive(String("G"));
  const ConstraintType csignal(ConstraintType::CSIGNAL);
  attach(*owner, new IntConstraint(e, NamedType(NamedType::PRIM), csignal, SpecialPin::D0EN_));
  attach(*owner, new IntConstraint(f, NamedType(NamedType::PRIM), csignal, SpecialPin::D0));
  // A different data pin from F's, yet it wants the same slot 2, which F's net Y then occupies.
  attach(*owner, new IntConstraint(g, NamedType(NamedType::PRIM), csignal, SpecialPin::D0 + 1));
  SIob* iob = owner->createIob();
  owner->addIob(iob);
  EXPECT_TRUE(iob->addPrimitive(e));   // an enable pin: ENTOPADB
  EXPECT_TRUE(iob->addPrimitive(f));   // a data pin: DTOPADB
  EXPECT_FALSE(iob->addPrimitive(g));  // DTOPADB is taken
  EXPECT_EQ(iob->outputNet(3), owner->findNet(String("X")));
  EXPECT_EQ(iob->outputNet(2), owner->findNet(String("Y")));
  EXPECT_EQ(g->holder(), nullptr);
}

// The same pad without a net fails in an ordinary block. Here the FLATTEN constraint makes the
// check return true without looking at it, with status and reports untouched.
TEST_F(IobTest, ABlockToBeFlattenedKeepsItsPadsUnchecked) {
  block.findOrCreatePad(String("NONET"));
  auto* flatten =
      new RawConstraint(Domain(Domain::STRUCTURAL), Originator(Originator::SCHEMATICS),
                        Gravity(Gravity::REQUIRED), ConstraintType(ConstraintType::FLATTEN));
  ASSERT_TRUE(block.rawConstraints().canAdd(flatten));
  block.rawConstraints().add(flatten);
  int status = 0;
  EXPECT_TRUE(checkBlockPads(&block, status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(sawReport(49941));
}

}  // namespace
}  // namespace tw
