// Constraint validity: the owner must be the block's own object, each kind sits on its kinds
// of owner with values in range for the die (128 cells per side before a die is read), W
// adjusts its net, PART chooses its part and CSIGNAL fits the buffer to the special pin.

#include <cstdint>
#include <string>

#include "config/confset.h"
#include "contest.h"
#include "design/design.h"
#include "device/phfu.h"
#include "device/sdstring.h"
#include "devicetest.h"

namespace tw {
namespace {

// Each test here builds a constraint on the fixture's small block, has it judged against that
// block and compares the answer and the reports it left. Judging is more than a question: a W
// constraint changes its net's weight, and a PART constraint chooses the design's part and with it
// the die size, so the order of calls matters. The objects that the constraints sit on come from
// the base fixture, and the tests that wire buffers or link blocks undo it before they end. The
// derived fixture adds a design and settings that name a real part list, which the PART and
// CSIGNAL tests need.
class ValidityTest : public test::ConstraintTest {
protected:
  // Asks the constraint and destroys it.
  bool valid(Constraint* c) {
    // The constraint belongs to this helper once passed in, so callers hand over a fresh object
    // and must take whatever they want from it, such as its description, before the call.
    bool answer = c->isValidFor(block.get());
    delete c;
    return answer;
  }

  // The side of the die in force while no part is chosen. The table tests both sides of this
  // limit: a BBOX size may equal N, while an RLOC position must stay below it, so N passes for the
  // first and fails for the second.
  static constexpr int N = 128;
};

const NamedType kPrim(NamedType::PRIM);
const NamedType kNet(NamedType::NET);
const NamedType kBlockKind(NamedType::BLOCK);
const NamedType kLayoutKind(NamedType::LAYOUT);
const NamedType kInstanceKind(NamedType::INSTANCE);
const NamedType kPortKind(NamedType::PORT);
const NamedType kPadKind(NamedType::PAD);

ConstraintType kind(int k) { return ConstraintType(k); }

// A cell-register configuration address of the largest die (row bits 0-6, column offset
// 7-8, column 9-15, mode 16-17).
int registerAddress(int column, int row) { return (column << 9) | (3 << 7) | row; }

// The constraint is a plain pointer, and the loop that runs the table gives it to valid(), which
// deletes it. A row can therefore be judged once.
struct Case {
  Constraint* constraint;
  bool valid;
};

TEST_F(ValidityTest, KindsSitOnTheirOwnersWithValuesInRange) {
  // The FASTPIN rows depend on this connection: N1 is accepted as the net on the gate's input,
  // while N2, a net the gate is not wired to, is refused.
  andGate->setInputNet(0, n1);
  // All the constraints are allocated here, before the first one is judged. For the ADDRESS rows,
  // registerAddress(5, 7) is 2560 + 384 + 7 = 2951. Clearing bit 7 gives 2823, which turns the
  // column offset from 3 into 2 and makes the address refused although its row and column are
  // unchanged.
  const Case cases[] = {
      // pairs
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::BBOX), Point(N, N)), true},
      {new PairConstraint(block.get(), kBlockKind, kind(ConstraintType::BBOX), Point(N + 1, 0)),
       false},
      {new PairConstraint(layoutA, kLayoutKind, kind(ConstraintType::BBOX), Point(-1, 0)), false},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::RLOC), Point(N - 1, 0)),
       true},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::RLOC), Point(N, 0)), false},
      {new PairConstraint(andGate, kPrim, kind(ConstraintType::RLOC), Point(0, 0)), true},
      {new PairConstraint(ibuf, kPrim, kind(ConstraintType::RLOC), Point(0, 0)), false},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::ALIGN), Point(4, 16)),
       true},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::ALIGN), Point(2, 4)),
       false},
      {new PairConstraint(block.get(), kBlockKind, kind(ConstraintType::RTMAX), Point(0, 1)), true},
      {new PairConstraint(instance, kInstanceKind, kind(ConstraintType::RTMAX), Point(1, 1)),
       false},
      {new PairConstraint(ibuf, kPrim, kind(ConstraintType::LOC), Point(1, 1)), false},
      // edges and boxes
      {new EdgeConstraint(ibuf, kPrim, kind(ConstraintType::LOC), Side::TOP, 3), true},
      {new EdgeConstraint(pad, kPadKind, kind(ConstraintType::LOC), Side::TOP, N - 1), true},
      {new EdgeConstraint(ibuf, kPrim, kind(ConstraintType::LOC), Side(4), 3), false},
      {new EdgeConstraint(port, kPortKind, kind(ConstraintType::RLOC), Side::LEFT, 0), true},
      {new EdgeConstraint(port, kPortKind, kind(ConstraintType::LOC), Side::LEFT, 0), false},
      {new EdgeConstraint(block.get(), kBlockKind, kind(ConstraintType::RESERVE), Side::RIGHT, N),
       false},
      {new BoxConstraint(layoutB, kLayoutKind, kind(ConstraintType::RESERVE),
                         Box(0, 0, N - 1, N - 1)),
       true},
      {new BoxConstraint(block.get(), kBlockKind, kind(ConstraintType::RESERVE),
                         Box(0, 0, N, 1)),
       false},
      // texts
      {new StringConstraint(ibuf, kPrim, kind(ConstraintType::LOC), String("P12")), true},
      {new StringConstraint(andGate, kPrim, kind(ConstraintType::LOC), String("P12")), false},
      {new StringConstraint(instance, kInstanceKind, kind(ConstraintType::OVERLAP), String("YES")),
       true},
      {new StringConstraint(instance, kInstanceKind, kind(ConstraintType::OVERLAP), String("yes")),
       false},
      {new StringConstraint(reg, kPrim, kind(ConstraintType::REGNAME), String("R")), true},
      {new StringConstraint(andGate, kPrim, kind(ConstraintType::REGNAME), String("R")), false},
      {new StringConstraint(andGate, kPrim, kind(ConstraintType::FASTPIN), String("N1")), true},
      {new StringConstraint(andGate, kPrim, kind(ConstraintType::FASTPIN), String("N2")), false},
      {new StringConstraint(andGate, kPrim, kind(ConstraintType::FASTPIN), String("NX")), false},
      {new StringConstraint(instance, kInstanceKind, kind(ConstraintType::GROUP), String("G")), true},
      {new StringConstraint(instance, kInstanceKind, kind(ConstraintType::MAPGROUP), String("G")),
       false},
      // numbers
      {new ValueConstraint(instance, kInstanceKind, kind(ConstraintType::INIT), 1), true},
      {new ValueConstraint(instance, kInstanceKind, kind(ConstraintType::INIT), 2), false},
      {new ValueConstraint(andGate, kPrim, kind(ConstraintType::INIT), 0), false},
      {new ValueConstraint(reg, kPrim, kind(ConstraintType::REGBIT), 31), true},
      {new ValueConstraint(reg, kPrim, kind(ConstraintType::REGBIT), 32), false},
      {new ValueConstraint(reg, kPrim, kind(ConstraintType::ADDRESS), registerAddress(5, 7)), true},
      {new ValueConstraint(reg, kPrim, kind(ConstraintType::ADDRESS), registerAddress(5, 7) & ~(1 << 7)),
       false},
      {new ValueConstraint(n1, kNet, kind(ConstraintType::W), 0), false},
      {new ValueConstraint(andGate, kPrim, kind(ConstraintType::W), 5), false},
      // integers
      {new IntConstraint(n1, kNet, kind(ConstraintType::GLOBAL), 9), true},
      {new IntConstraint(n1, kNet, kind(ConstraintType::GLOBAL), 10), false},
      {new IntConstraint(andGate, kPrim, kind(ConstraintType::GLOBAL), 3), false},
      {new IntConstraint(instance, kInstanceKind, kind(ConstraintType::TFORM), 99), true},
      {new IntConstraint(block.get(), kBlockKind, kind(ConstraintType::TFORM), 1), false},
      {new IntConstraint(layoutA, kLayoutKind, kind(ConstraintType::BBOX), 2), true},
      {new IntConstraint(layoutA, kLayoutKind, kind(ConstraintType::BBOX), 3), false},
      {new IntConstraint(n1, kNet, kind(ConstraintType::RTMAX), 3), false},
      // flags
      {new FlagConstraint(n1, kNet, kind(ConstraintType::RTDEFER)), true},
      {new FlagConstraint(layoutA, kLayoutKind, kind(ConstraintType::RTTOP)), false},
      {new FlagConstraint(block.get(), kBlockKind, kind(ConstraintType::CMOS)), true},
      {new FlagConstraint(n1, kNet, kind(ConstraintType::TTL)), false},
      {new FlagConstraint(ibuf, kPrim, kind(ConstraintType::NODELAY)), true},
      {new FlagConstraint(obuf, kPrim, kind(ConstraintType::MIDDELAY)), false},
      {new FlagConstraint(obuf, kPrim, kind(ConstraintType::FAST)), true},
      {new FlagConstraint(reg, kPrim, kind(ConstraintType::PROTECT)), true},
      {new FlagConstraint(andGate, kPrim, kind(ConstraintType::RECONFIG)), true},
      {new FlagConstraint(reg, kPrim, kind(ConstraintType::RECONFIG)), false},
      {new FlagConstraint(reg, kPrim, kind(ConstraintType::PRESERVE)), true},
      {new FlagConstraint(instance, kInstanceKind, kind(ConstraintType::PRESERVE)), false},
      {new FlagConstraint(block.get(), kBlockKind, kind(ConstraintType::FLATTEN)), false},
  };
  // The checks in this loop are EXPECTs, so a failing row does not leave the function and the
  // later constraints are still judged and deleted.
  for (const Case& c : cases) {
    // Taken now because valid() deletes the constraint, and the text is what tells a failing row
    // from the others.
    std::string text = c.constraint->describe().str();
    // Reports pile up from row to row, so each row is measured against the count it started with.
    size_t before = reports().size();
    EXPECT_EQ(valid(c.constraint), c.valid) << text;
    // A refusal is one warning with the kind's message; an acceptance says nothing.
    EXPECT_EQ(reports().size(), before + (c.valid ? 0 : 1)) << text;
    // The second condition keeps back() from reading an earlier row's report, or an empty list,
    // when a refusal said nothing.
    if (!c.valid && reports().size() > before) {
      EXPECT_EQ(reports().back().severity, 2) << text;
      EXPECT_NE(reports().back().text.find("Block TOP: Cannot apply"), std::string::npos) << text;
    }
  }
}

// Each constraint here is refused for its owner, its owner kind or its originator. The kinds and
// values would suit the objects they imitate, as the table above shows for RECONFIG on the AND
// gate, RTDEFER on a net and CMOS on the block.
TEST_F(ValidityTest, TheOwnerMustBeTheBlocksObjectOfItsName) {
  // Another primitive of the same name: the block's index finds the first.
  Primitive stranger(block.get(), ElementType::AND);
  // The stranger has the parent, element type and name of the real gate, so the identity of the
  // object is all that can give it away.
  stranger.setName(String("AND1"));
  EXPECT_FALSE(valid(new FlagConstraint(&stranger, kPrim, kind(ConstraintType::RECONFIG))));
  EXPECT_FALSE(valid(new FlagConstraint(andGate, NamedType(12), kind(ConstraintType::RECONFIG))));
  EXPECT_FALSE(valid(new FlagConstraint(nullptr, kPrim, kind(ConstraintType::RECONFIG))));
  // The object is the block's own, but it is declared as a net while being a primitive.
  EXPECT_FALSE(valid(new FlagConstraint(andGate, kNet, kind(ConstraintType::RTDEFER))));
  auto* badOriginator = new FlagConstraint(andGate, kPrim, kind(ConstraintType::RECONFIG));
  // The same constraint with its originator left alone is accepted in the table above, so the
  // refusal comes from this value.
  badOriginator->setOriginator(Originator(8));
  EXPECT_FALSE(valid(badOriginator));
  // A block with the right name is still not the block being asked, so the comparison must go
  // beyond the name.
  LayoutBlock other;
  other.setName(String("TOP"));
  EXPECT_FALSE(valid(new FlagConstraint(&other, kBlockKind, kind(ConstraintType::CMOS))));
  // Six refusals with one report each. The count is absolute, so nothing before this test's first
  // constraint may have reported.
  EXPECT_EQ(reports().size(), 6u);
}

TEST_F(ValidityTest, FlattenedInstancesTakePreserveAndMapgroup) {
  // The table refuses PRESERVE and MAPGROUP on this same instance. The raw FLATTEN record aimed at
  // I1 is what makes both acceptable.
  addRaw(rawRecord(ConstraintType::FLATTEN, NamedType::INSTANCE, "I1"));
  EXPECT_TRUE(valid(new FlagConstraint(instance, kInstanceKind, kind(ConstraintType::PRESERVE))));
  EXPECT_TRUE(valid(new StringConstraint(instance, kInstanceKind, kind(ConstraintType::MAPGROUP),
                                         String("G"))));

  // Or the instantiated block asks to be flattened.
  Instance* other = block->getOrCreateInstance(String("SUB2"), String("I2"));
  LayoutBlock sub;
  sub.setName(String("SUB2"));
  other->setBlock(&sub);
  // Having a block linked is not enough. The instance is refused until that block carries a
  // FLATTEN record of its own.
  EXPECT_FALSE(valid(new FlagConstraint(other, kInstanceKind, kind(ConstraintType::PRESERVE))));
  // No target is given, so the record speaks for the whole block and not for an object inside it.
  RawConstraint* flatten = rawRecord(ConstraintType::FLATTEN);
  ASSERT_TRUE(sub.rawConstraints().canAdd(flatten));
  sub.rawConstraints().add(flatten);
  EXPECT_TRUE(valid(new FlagConstraint(other, kInstanceKind, kind(ConstraintType::PRESERVE))));
  // The instance lives in the fixture's block and outlasts the local sub, so the link must go
  // before sub is destroyed.
  other->setBlock(nullptr);
}

// Judging a W constraint writes the net's weight, and each step starts from the weight the step
// before left. Reordering the steps would change the expected numbers.
TEST_F(ValidityTest, WidthsNarrowAlwaysAndWidenOnlyUpwards) {
  EXPECT_EQ(n1->weight(), 10);
  // A value under the initial 10 replaces whatever is there: 10 becomes 5, and later 20 becomes 9.
  // A value above 10 is taken when it exceeds the present weight, so 5 becomes 20 and 9 becomes
  // 12, but 15 leaves 20 alone. The last value, 100, leaves the weight at 12.
  const struct {
    int value;
    int weight;
  } steps[] = {{5, 5}, {20, 20}, {15, 20}, {9, 9}, {12, 12}, {100, 12}};
  for (const auto& s : steps) {
    // The answer is dropped because this test is about the effect on the net.
    valid(new ValueConstraint(n1, kNet, kind(ConstraintType::W), s.value));
    EXPECT_EQ(n1->weight(), s.weight) << s.value;
  }
}

TEST_F(ValidityTest, ListsCheckEveryEntryAndReportOnceMore) {
  auto* route = new ListConstraint(n1, kNet, kind(ConstraintType::ROUTE));
  // An empty path is the bad entry. It is reported once for itself and once more for the list,
  // both times under the ROUTE message number.
  route->addEntry(new PtrList);
  EXPECT_FALSE(valid(route));
  // An ASSERT, because the next lines index the first two reports.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].id, 49518);
  EXPECT_EQ(reports()[1].id, 49518);

  clearReports();
  auto* good = new ListConstraint(n1, kNet, kind(ConstraintType::ROUTE));
  auto* path = new PtrList;
  path->append(new Designator(CoordPtr(new PfuCoord(Point(1, 1)))));
  good->addEntry(path);
  EXPECT_TRUE(valid(good));

  auto* reserve = new ListConstraint(block.get(), kBlockKind, kind(ConstraintType::RESERVE));
  // With 128 cells per side, IOB_L200 lies beyond the left edge and the box reaching X200 leaves
  // the die, while IOB_B3 is in range. A bad entry does not stop the check, or the second one
  // would go unreported.
  reserve->parseReserveItems(String("IOB_L200;IOB_B3;X0Y0,X200Y1"), block.get());
  EXPECT_FALSE(valid(reserve));
  // Reports were last cleared before the good route, so this count also shows that the good route
  // was accepted silently.
  EXPECT_EQ(reports().size(), 3u);   // the two bad entries, then the list

  clearReports();
  // The list is empty and sits on a kind of owner that RESERVE does not take, so the list's own
  // report is the only one.
  auto* onNet = new ListConstraint(n1, kNet, kind(ConstraintType::RESERVE));
  EXPECT_FALSE(valid(onNet));
  EXPECT_EQ(reports().size(), 1u);
}

// The accepted case is a clock buffer that drives a net, aimed at a register. Each refusal after
// it changes one argument: the target, the signal or the buffer.
TEST_F(ValidityTest, RegisterSignalsNeedADrivingBufferAndARegister) {
  EXPECT_FALSE(valid(new SignalConstraint(cbuf, kPrim, reg, kPrim, GlobalSignal::GLOBAL_RDEN)));
  // The same constraint was refused just above while the buffer had no output net, so this
  // connection alone makes the difference.
  cbuf->setOutputNet(0, n2);
  EXPECT_TRUE(valid(new SignalConstraint(cbuf, kPrim, reg, kPrim, GlobalSignal::GLOBAL_RDEN)));
  EXPECT_TRUE(valid(new SignalConstraint(cbuf, kPrim, reg, kPrim, GlobalSignal::GLOBAL_REGWORD)));
  EXPECT_FALSE(valid(new SignalConstraint(cbuf, kPrim, andGate, kPrim, GlobalSignal::GLOBAL_RDEN)));
  EXPECT_FALSE(valid(new SignalConstraint(cbuf, kPrim, reg, kPrim, GlobalSignal::GLOBAL_CLK)));
  EXPECT_FALSE(valid(new SignalConstraint(ibuf, kPrim, reg, kPrim, GlobalSignal::GLOBAL_RDEN)));
  cbuf->setOutputNet(0, nullptr);
}

// The authored parts in the repository's data folder.
class AuthoredPartTest : public ValidityTest {
protected:
  // The base set-up goes first because the block it provides is linked to the design below.
  void SetUp() override {
    ValidityTest::SetUp();
    std::string dir = test::scratchDirectory("constraint-parts");
    settings_ = std::make_unique<test::ScopedSettings>(
        dir + "/tarnwell.ini",
        std::string("[Data]\nPath=") + TW_TEST_SOURCE_DIR + "/data/\nPartList=partlist.qn9\n");
    // A PART constraint on the block reaches the design through this link, which is how the test
    // can read the chosen part back from the design.
    block->setDesign(&design);
  }
  void TearDown() override {
    // The design is a member of this derived class and is destroyed before the base's members, so
    // the block must drop its pointer first. The settings go last and stay in force while the base
    // is torn down.
    block->setDesign(nullptr);
    ValidityTest::TearDown();
    settings_.reset();
  }

  // The value of a CSIGNAL constraint is the number of a special pin. The caller passes the result
  // to valid(), which deletes it.
  Constraint* csignal(Primitive* buffer, int pin) {
    return new IntConstraint(buffer, kPrim, kind(ConstraintType::CSIGNAL), pin);
  }

  Design design;
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(AuthoredPartTest, PartChoosesItsPartEvenWhenRefused) {
  EXPECT_FALSE(valid(new StringConstraint(block.get(), kBlockKind, kind(ConstraintType::PART),
                                          String("9999XX1-2"))));
  // The part is found whatever the case of its letters, and the design then holds the spelling
  // with capitals, as checked below.
  EXPECT_TRUE(valid(new StringConstraint(block.get(), kBlockKind, kind(ConstraintType::PART),
                                         String("8403tq144-2"))));
  String part;
  ASSERT_TRUE(design.partName(part));
  EXPECT_EQ(part, "8403TQ144-2");
  // Choosing the part replaced the initial 128 cells, so limits checked after this point follow
  // the new die.
  EXPECT_EQ(Die::cellsPerSide(), 48);

  // On the wrong owner the part is still chosen, and the constraint refused.
  EXPECT_FALSE(valid(new StringConstraint(n1, kNet, kind(ConstraintType::PART),
                                          String("8404PQ160-2"))));
  EXPECT_EQ(Die::cellsPerSide(), 64);
}

TEST_F(AuthoredPartTest, ClockBufferPinsSuitTheBuffersDirection) {
  EXPECT_TRUE(valid(new StringConstraint(block.get(), kBlockKind, kind(ConstraintType::PART),
                                         String("8403TQ144-2"))));
  // 8403: RDWR_ IN, WAIT OUT, GCLK a global line, D0 BI, D0EN_ an enable pin.
  cbuf->setInputNet(0, n1);
  EXPECT_TRUE(valid(csignal(cbuf, SpecialPin::RDWR_)));
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::WAIT)));
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::D0EN_)));
  EXPECT_TRUE(valid(csignal(cbuf, SpecialPin::D0)));
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::GCLK)));
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::NUM_BIT_TYPES)));
  // D0 was accepted for the clock buffer above, so the kind of buffer is what fails here.
  EXPECT_FALSE(valid(csignal(obuf, SpecialPin::D0)));

  // The input is released before the output is wired, so the buffer has one direction at a time
  // and the answers for RDWR_, WAIT and D0EN_ turn round.
  cbuf->setInputNet(0, nullptr);
  cbuf->setOutputNet(0, n2);
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::RDWR_)));
  EXPECT_TRUE(valid(csignal(cbuf, SpecialPin::WAIT)));
  EXPECT_TRUE(valid(csignal(cbuf, SpecialPin::D0EN_)));
  cbuf->setOutputNet(0, nullptr);

  block->setDesign(nullptr);
  EXPECT_FALSE(valid(csignal(cbuf, SpecialPin::D0)));
}

}  // namespace
}  // namespace tw
