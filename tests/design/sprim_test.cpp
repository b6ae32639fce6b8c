// Primitives: the "(PRIM" record both ways, its read errors, the pins on their nets when a
// holder stands in for the primitive, and the small questions mapping asks.

#include "design/sprim.h"

#include <sstream>

#include "design/netobj.h"
#include "design/sfu.h"
#include "designtest.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

// Reading takes a record all the way into a block, and writing turns a primitive back into text,
// so a test can compare what went in with what comes out. Unlike reading, writing must succeed
// each time.
class PrimitiveTest : public test::DesignTest {
protected:
  // Reads one "(PRIM ...)" record into the block the way the block-file reader does.
  static Primitive* read(Block& block, const std::string& text, int& status) {
    std::istringstream in(text);
    char keyword[kKeywordSize];
    EXPECT_TRUE(nextKeyword(in, keyword));
    EXPECT_STREQ(keyword, "PRIM");
    // The type is not known until the record's type word is read, so the primitive starts out as
    // Undef.
    auto* primitive = new Primitive(&block, ElementType::Undef);
    readThing(primitive, status, in, &block);
    // Has to wait until the record is read, because the type decides which of the block's two
    // lists takes the primitive. By then its name is known as well.
    if (primitive->elementType().isIoBuffer())
      block.addIoBufferPrimitive(primitive);
    else
      block.addPrimitive(primitive);
    return primitive;
  }

  static std::string write(Primitive* primitive, int indent = 0) {
    std::ostringstream out;
    int status = 0;
    primitive->writeThing(status, out, indent);
    // Checked here so that no test can compare text from a write that failed.
    EXPECT_EQ(status, 0);
    return out.str();
  }

  Block block;
};

// Each record is read, written, read into a second block and written again. Both texts must be the
// same, so the written form is stable even where it differs from the input.
TEST_F(PrimitiveTest, RecordsRoundTripThroughTheTokenizer) {
  struct Case {
    const char* read;
    const char* written;
  };
  // Input may use other names than output. A T pin on an OBUF comes back as EN_B, the output of
  // ONE as O whichever name it had, and that of ZERO as GROUND. An ETYPE of UNDEF sets no library
  // cell and so is not written.
  const Case cases[] = {
      {"(PRIM AND g7 (I0_B n1) (I1 N2) (O N3) (ETYPE AND2B1))",
       "(PRIM AND G7 (I0_B N1) (I1 N2) (O N3) (ETYPE AND2B1))"},
      // Pins are written in pin order under the table's names: "C" reads as the clock.
      {"(PRIM REG R1 (C CK) (D DIN) (CLR RST) (Q QOUT) (ETYPE FDC))",
       "(PRIM REG R1 (D DIN) (CLK CK) (CLR RST) (Q QOUT) (ETYPE FDC))"},
      {"(PRIM OBUF OB (I A) (T EN))", "(PRIM OBUF OB (I A) (EN_B EN))"},
      {"(PRIM one V1 (VCC H))", "(PRIM ONE V1 (O H))"},
      {"(PRIM ZERO Z1 (O L))", "(PRIM ZERO Z1 (GROUND L))"},
      {"(PRIM ZERO Z2 (VCC 0))", "(PRIM ZERO Z2)"},   // "0" is no net
      {"(PRIM BUF B1 (I A2) (O_B Y) (ETYPE UNDEF))", "(PRIM BUF B1 (I A2) (O_B Y))"},
      // A pin the type does not have is kept as it came, and so is any other record.
      {"(PRIM MUX M1 (S0 S) (D1_B X) (D0 Y) (I1 W) (O Z) (COLOUR red))",
       "(PRIM MUX M1 (D0 Y) (D1_B X) (S0 S) (O Z) (I1 W) (COLOUR red))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    Block first;
    int status = 0;
    Primitive* p = read(first, c.read, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(write(p), std::string("\n") + c.written);
    // A second block, so that names and nets left by the first reading cannot help the second.
    Block second;
    // Written with an indent, which adds leading blanks that the tokenizer has to skip.
    Primitive* again = read(second, write(p, 2), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(write(again), std::string("\n") + c.written);
  }
  EXPECT_TRUE(reports().empty());
}

// N1 and n1 are one net, since names are read as upper case. Two pins on it still make two sinks,
// one for each pin.
TEST_F(PrimitiveTest, ReadingPutsThePinsOnTheBlocksNets) {
  int status = 0;
  Primitive* g = read(block, "(PRIM AND G7 (I0_B N1) (I1 n1) (O N3) (ETYPE NAND2B1))", status);
  // The type comes from the word after PRIM, and ETYPE only sets the library cell, so a NAND2B1
  // cell can belong to an AND.
  EXPECT_EQ(g->elementType(), ElementType::AND);
  EXPECT_EQ(g->libraryCellName(), "NAND2B1");
  EXPECT_TRUE(g->isPinInverted(PinIndex(0)));
  EXPECT_FALSE(g->isPinInverted(PinIndex(1)));
  Net* n1 = block.findNet(String("N1"));
  Net* n3 = block.findNet(String("N3"));
  // Stops the test here if a net is missing, because the checks below go through both pointers.
  ASSERT_TRUE(n1 != nullptr && n3 != nullptr);
  EXPECT_EQ(g->inputNet(0), n1);
  EXPECT_EQ(g->inputNet(1), n1);
  EXPECT_EQ(n1->sinkCount(), 2);
  EXPECT_TRUE(n3->isSourceObject(g));
  EXPECT_EQ(block.findPrimitive(String("G7")), g);
}

// A bad record still gives a primitive in the block with whatever could be read. The status is set
// back to 0 before each group, so that every error has to raise it again.
TEST_F(PrimitiveTest, RecordErrorsAreReportedAndReadingGoesOn) {
  // The missing net name below is reported with the file's name and line, so the reader needs a
  // name to show.
  setReaderFileName(String("top.cfg"));
  int status = 0;
  Primitive* u = read(block, "(PRIM Undef U1 (I0 A))", status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(u->elementType(), ElementType::Undef);
  EXPECT_EQ(u->inputNet(0), nullptr);   // no usable pins: kept as an extra record
  EXPECT_EQ(write(u), "\n(PRIM Undef U1 (I0 A))");

  status = 0;
  Primitive* first = read(block, "(PRIM BUF B1 (I A) (O SHARED))", status);
  // This record has two faults, a net that already has a source and a library cell that is not
  // accepted, and both are reported.
  Primitive* second = read(block, "(PRIM BUF B2 (I A) (O SHARED) (ETYPE and2))", status);
  Net* shared = block.findNet(String("SHARED"));
  EXPECT_TRUE(shared->isSourceObject(first));   // the first source stays
  EXPECT_EQ(second->firstOutputNet(), shared);  // and the second still names the net
  EXPECT_FALSE(second->hasLibraryCell());
  EXPECT_EQ(status, 3);

  status = 0;
  Primitive* bare = read(block, "(PRIM XOR X1 (I0) (I1 B))", status);
  EXPECT_EQ(status, 3);
  // A pin keyword without a net leaves its pin empty, and reading goes on with I1.
  EXPECT_EQ(bare->inputNet(0), nullptr);
  EXPECT_EQ(bare->inputNet(1), block.findNet(String("B")));

  std::vector<std::string> texts;
  for (const test::Report& r : reports()) {
    EXPECT_EQ(r.severity, 3);
    texts.push_back(r.text);
  }
  // The whole list is compared, so order and number count too: four reports from three faulty
  // records. The block has no name, hence the gap after "Block".
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Reader: Block : Unrecognized primitive type U1",
                       "Reader: Block : Attempt to respecify source of SHARED",
                       "Reader: Block : Unrecognised edif type B2",
                       "Reader: Block : Missing net name after I0 at line 1 of top.cfg",
                   }));
}

TEST_F(PrimitiveTest, APinNamedTwiceKeepsOneEndpoint) {
  int status = 0;
  Primitive* p = read(block, "(PRIM BUF B1 (I A) (I B) (O X) (O Y))", status);
  Net* a = block.findNet(String("A"));
  Net* b = block.findNet(String("B"));
  Net* x = block.findNet(String("X"));
  Net* y = block.findNet(String("Y"));
  EXPECT_EQ(p->inputNet(0), b);
  EXPECT_EQ(a->sinkCount(), 0);
  EXPECT_EQ(b->sinkCount(), 1);
  EXPECT_EQ(p->firstOutputNet(), y);
  EXPECT_EQ(x->source(), nullptr);
  EXPECT_TRUE(y->isSourceObject(p));
}

// Written pin names come from the table of the type. A slot without a name there is dropped from
// the record without an error, although the net is still in the slot.
TEST_F(PrimitiveTest, PinNamesThatTheTableLacksAreNotWritten) {
  // The netlist reader may set pins the type's rows do not name.
  Primitive* pull = block.createAutoNamedPrimitive(ElementType::PULLUP);
  pull->setFirstOutputNet(block.getOrCreateNet(String("P")));
  Primitive* cbuf = block.createAutoNamedPrimitive(ElementType::CBUF);
  // The qualified call runs the base class's setter directly, which fills the slot whatever the
  // type's own pins are.
  cbuf->SObject::setInputNet(0, block.getOrCreateNet(String("C")));
  cbuf->setPinInverted(PinIndex(0));
  EXPECT_EQ(write(pull), "\n(PRIM PULLUP AUTO_SYM1)");
  EXPECT_EQ(write(cbuf), "\n(PRIM CBUF AUTO_SYM2)");
  std::ostringstream out;
  pull->dumpTo(out);
  // The dump does show the pin under a general name. The net has neither driver nor load, since
  // only the slot was set and no endpoint was made.
  EXPECT_NE(out.str().find("OUT: P -UnDriven- fan: 0"), std::string::npos);
}

// A free pin is offered only for types with ordinary logic inputs. IO buffers, configuration
// buffers, constants and Undef answer no even with nothing connected.
TEST_F(PrimitiveTest, FirstFreeInputByType) {
  struct Case {
    int type;
    int connected;   // pins 0 .. connected-1 get a net
    int expected;    // -1: none
  };
  // The number of inputs follows from the type: a MUX has a third, so with two connected the
  // answer is pin 2, while an XOR with two connected is full.
  const Case cases[] = {
      {ElementType::MUX, 2, 2},  {ElementType::REG, 3, -1}, {ElementType::AND, 1, 1},
      {ElementType::XOR, 2, -1}, {ElementType::BUF, 0, 0},  {ElementType::PULLDOWN, 1, -1},
      {ElementType::IBUF, 0, -1}, {ElementType::OBUF, 0, -1}, {ElementType::CBUF, 0, -1},
      {ElementType::ONE, 0, -1},  {ElementType::Undef, 0, -1},
  };
  Net n(String("N"));
  for (const Case& c : cases) {
    Primitive p(&block, ElementType(c.type));
    for (int i = 0; i < c.connected; ++i) p.SObject::setInputNet(i, &n);
    // A start value that no row expects, which shows that the pin is left alone when there is no
    // free input.
    PinIndex pin(7);
    EXPECT_EQ(p.firstFreeInput(pin), c.expected >= 0) << p.elementTypeName();
    EXPECT_EQ(pin.index(), c.expected >= 0 ? c.expected : 7) << p.elementTypeName();
  }
}

// Stands for a global-net block: a holder that is no function unit.
class Line : public SObject {
public:
  // One input slot and no outputs; the tests need it only as something that can hold a primitive.
  explicit Line(Block* owner) : SObject(1, 0, owner) {}
  int inputCount() const override { return 1; }
};

// A copy takes over what describes the gate itself: type, inversions and library cell. Name, nets
// and holder tie the original to its place in the design and are left behind.
TEST_F(PrimitiveTest, CopiesAndQuestions) {
  Primitive reg(&block, ElementType::REG);
  EXPECT_TRUE(reg.isRegisterWithoutData());
  Net d(String("D"));
  // Input 0 is the data pin of a register, so one net there is enough to change the answer.
  reg.SObject::setInputNet(0, &d);
  EXPECT_FALSE(reg.isRegisterWithoutData());
  reg.setPinInverted(PinIndex(2));
  reg.setOutputInverted();
  reg.setLibraryCell(8);
  SFu unit(&block);
  reg.setHolder(&unit);
  EXPECT_EQ(reg.functionUnit(), &unit);

  Primitive copy(&block, reg);
  EXPECT_EQ(copy.elementType(), ElementType::REG);
  // Each inverted pin is one bit of the mask, and pin 2 gives 1 << 2 = 4.
  EXPECT_EQ(copy.invertedMask(), 4);
  EXPECT_TRUE(copy.isOutputInverted());
  EXPECT_EQ(copy.libraryCellName(), "FDC");
  EXPECT_EQ(copy.holder(), nullptr);
  EXPECT_EQ(copy.inputNet(0), nullptr);
  EXPECT_TRUE(copy.name().isEmpty());

  // A constant on a global line has a holder, but no function unit.
  Primitive zero(&block, ElementType::ZERO);
  Line global(&block);
  zero.setHolder(&global);
  EXPECT_EQ(zero.functionUnit(), nullptr);
  Primitive ibuf(&block, ElementType::IBUF);
  ibuf.setHolder(&unit);
  // The holder is a function unit this time, so it is the type of the primitive that rules the
  // answer out.
  EXPECT_EQ(ibuf.functionUnit(), nullptr);

  reg.clearFields();
  EXPECT_EQ(reg.holder(), nullptr);
  EXPECT_EQ(reg.invertedMask(), 0);
  EXPECT_FALSE(reg.isOutputInverted());
  EXPECT_FALSE(reg.hasLibraryCell());
  // clearFields resets the primitive's settings, but the type survives.
  EXPECT_EQ(reg.elementType(), ElementType::REG);

  // The block-file reader's test of pin names knows every type's names.
  PinIndex pin;
  // T is no pin of a register, yet it is accepted and gives index 1, so a true result does not
  // show that the name fits this type.
  EXPECT_TRUE(reg.parseInputPin(String("T"), pin));
  EXPECT_EQ(pin.index(), 1);
  EXPECT_TRUE(reg.parseOutputPin(String("GROUND")));
  EXPECT_FALSE(reg.parseOutputPin(String("X1")));
}

// Only nets that also sit on the holder's pins are affected: there the holder stands in for the
// gate. A net that stays inside, such as INNER, keeps the gate as its source.
TEST_F(PrimitiveTest, HeldPinsLeaveAndRejoinTheHoldersNets) {
  Net* in = block.getOrCreateNet(String("IN"));
  Net* inner = block.getOrCreateNet(String("INNER"));
  Net* out = block.getOrCreateNet(String("OUT"));
  Primitive* g = block.createAutoNamedPrimitive(ElementType::AND);
  // Fills the slot and adds the endpoint together, which is why the net has two sinks before
  // anything is connected.
  g->inputNetOrNamed(String("IN"), 0);
  g->inputNetOrNamed(String("IN"), 1);   // both pins on one net: one endpoint each
  g->outputNetOrNamed(String("INNER"), 0);
  EXPECT_EQ(in->sinkCount(), 2);
  SFu* unit = block.createAutoNamedFunctionUnit();
  g->setHolder(unit);
  // Set on the slot only, so the sink count of IN still comes from the gate alone.
  unit->SObject::setInputNet(SFu::X1, in);
  unit->SObject::setOutputNet(0, out);

  g->disconnectPins();
  EXPECT_EQ(in->sinkCount(), 0);            // on the holder's input: taken off
  EXPECT_TRUE(inner->isSourceObject(g));    // not the holder's: stays

  g->connectPins(&block);
  // Repeated to show that pins already on their net are not added again.
  g->connectPins(&block);
  EXPECT_EQ(in->sinkCount(), 2);            // once per pin, however often

  g->markInternalNets();
  // INNER is on none of the unit's pins and gets marked. IN is on one of them and does not.
  EXPECT_EQ(test::namesOf(block.ioNetIterator()), (std::vector<std::string>{"INNER"}));
  g->setHolder(nullptr);
}

// Covers the three states of a pin: I0 on a net without a driver, I1 with no net, and the output
// on a net that the gate itself drives.
TEST_F(PrimitiveTest, DumpDescribesTheWiring) {
  int status = 0;
  Primitive* g = read(block, "(PRIM AND G1 (I0_B A) (O_B Y))", status);
  Net* y = block.findNet(String("Y"));
  // Gives Y a load that is a port and not a primitive, and it counts in the fan figure all the
  // same.
  y->addSinkPort(block.getOrCreatePort(Port::kOut, String("P"), nullptr));
  std::ostringstream out;
  g->dumpTo(out);
  // The inverted input shows twice, as ~I0 in the heading and as I0_B in the pin list. The line
  // for the block ends after its colon because the block has no name.
  EXPECT_EQ(out.str(),
            "~AND~I0  G1\n"
            "Not mapped\n"
            "ID: " + std::to_string(g->serial()) + "\n"
            "Block: \n"
            "I0_B: A -UnDriven- fan: 1\n"
            "I1: -Null-\n"
            "O_B: Y fan: 1\n"
            "\n");
}

}  // namespace
}  // namespace tw
