// Absorbing primitives into a function unit: the configurations, inputs and outputs that
// sequences of offered primitives give, and the offers that are refused.

#include <memory>
#include <sstream>

#include "design/constrnt.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "designtest.h"
#include "files/reader.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

using C = CombConfig;

std::vector<Primitive*> membersOf(const SFu& unit) {
  std::vector<Primitive*> members;
  TypedListIterator<Primitive> it = unit.primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) members.push_back(p);
  return members;
}

class AbsorbTest : public test::DesignTest {
protected:
  // A primitive of the block read from its record, pins on the block's nets.
  Primitive* prim(const std::string& text) {
    std::istringstream in(text);
    char keyword[kKeywordSize];
    nextKeyword(in, keyword);
    auto* p = new Primitive(&block(), ElementType::Undef);
    int status = 0;
    readThing(p, status, in, &block());
    EXPECT_EQ(status, 0) << text;
    block().addPrimitive(p);
    return p;
  }
  Net* net(const char* name) { return block().findNet(String(name)); }
  // A new unit of the block, filed in the block as mapping files it.
  SFu* unit() {
    SFu* u = block().newFunctionUnit();
    block().addFunctionUnit(u);
    return u;
  }
  // X1, X2, X3 and the output as net names ("-" for none).
  static std::vector<std::string> pins(const SFu* u) {
    std::vector<std::string> names;
    for (int pin = SFu::X1; pin <= SFu::X3; ++pin)
      names.push_back(u->inputNet(pin) ? u->inputNet(pin)->name().str() : "-");
    names.push_back(u->firstOutputNet() ? u->firstOutputNet()->name().str() : "-");
    return names;
  }
  using Names = std::vector<std::string>;

  // Each case of a table starts from a block of its own.
  void freshBlock() { owned_ = std::make_unique<Block>(); }
  Block& block() { return *owned_; }

private:
  std::unique_ptr<Block> owned_ = std::make_unique<Block>();
};

TEST_F(AbsorbTest, OneGateGivesItsConfigurationAndTakesItsPlaceOnTheNets) {
  struct Case {
    const char* record;
    int config;
    Names pins;   // X1, X2, X3, output
  };
  const Case cases[] = {
      {"(PRIM AND G1 (I0 A) (I1 B) (O Y))", C::AandB, {"A", "B", "A", "Y"}},
      {"(PRIM AND G1 (I0 A) (I1 B) (O_B Y))", C::InvAorInvB, {"A", "B", "A", "Y"}},
      {"(PRIM OR G1 (I0_B A) (I1 B) (O Y))", C::InvAorB, {"A", "B", "A", "Y"}},
      {"(PRIM XOR G1 (I0 A) (I1_B B) (O Y))", C::AxnorB, {"A", "B", "B", "Y"}},
      {"(PRIM MUX G1 (D0 A) (D1_B B) (S0 S) (O Y))", C::InvAmuxB, {"S", "B", "A", "Y"}},
      {"(PRIM BUF G1 (I A) (O Y))", C::A, {"-", "A", "A", "Y"}},
      {"(PRIM BUF G1 (I A) (O_B Y))", C::InvA, {"-", "A", "A", "Y"}},
      {"(PRIM ONE G1 (O Y))", C::One, {"-", "-", "-", "Y"}},
      {"(PRIM ZERO G1 (GROUND Y))", C::Zero, {"-", "-", "-", "Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    freshBlock();
    Primitive* p = prim(c.record);
    Net* y = net("Y");
    y->addSinkPort(block().getOrCreatePort(Port::kOut, String("PY"), nullptr));
    SFu* u = unit();
    ASSERT_TRUE(u->absorbPrimitive(p));
    EXPECT_EQ(C::name(u->configuration()), std::string(C::name(c.config)));
    EXPECT_EQ(pins(u), c.pins);
    EXPECT_EQ(u->memberCount(), 1);
    EXPECT_EQ(p->holder(), u);
    EXPECT_EQ(u->name(), "G1");
    EXPECT_TRUE(u->checkConfigInputs());
    EXPECT_TRUE(y->isSourceObject(u));
    for (Net* n : {net("A"), net("B"), net("S")}) {
      if (n != nullptr) {
        EXPECT_FALSE(n->hasSinkOn(p)) << n->name();
      }
    }
  }
}

TEST_F(AbsorbTest, RegisterThenGateReadingItsOutput) {
  Primitive* reg = prim("(PRIM REG R (D D) (CLK CK) (Q QN))");
  Primitive* gate = prim("(PRIM AND G (I0 QN) (I1 N) (O D))");
  SFu* u = unit();
  ASSERT_TRUE(u->absorbPrimitive(reg));
  EXPECT_EQ(u->configuration(), C::A);
  EXPECT_EQ(pins(u), (Names{"-", "D", "D", "QN"}));
  EXPECT_EQ(u->inputNet(SFu::CLK), net("CK"));
  EXPECT_TRUE(u->isRegisterOnOutput());
  EXPECT_EQ(u->registerOutputNet(), net("QN"));

  ASSERT_TRUE(u->absorbPrimitive(gate));
  EXPECT_EQ(u->configuration(), C::AandQ);
  EXPECT_EQ(u->family(), 7);
  EXPECT_EQ(pins(u), (Names{"N", "-", "N", "QN"}));
  EXPECT_TRUE(u->isRegisterOnOutput());
  EXPECT_EQ(u->name(), "RG");
  EXPECT_EQ(u->memberCount(), 2);
  // D now runs inside the unit.
  EXPECT_EQ(test::namesOf(block().ioNetIterator()), (Names{"D"}));
  // A third primitive does not fit.
  Primitive* third = prim("(PRIM BUF B (I QN) (O Z))");
  EXPECT_FALSE(u->absorbPrimitive(third));
  EXPECT_EQ(third->holder(), nullptr);
}

TEST_F(AbsorbTest, GateOutputSeenOutsideBecomesTheUnitsOutput) {
  Primitive* reg = prim("(PRIM REG R (D D) (Q QN))");
  Primitive* gate = prim("(PRIM AND G (I0 QN) (I1 N) (O D))");
  net("D")->addSinkPort(block().getOrCreatePort(Port::kOut, String("PD"), nullptr));
  SFu* u = unit();
  ASSERT_TRUE(u->absorbPrimitive(reg));
  ASSERT_TRUE(u->absorbPrimitive(gate));
  EXPECT_EQ(u->configuration(), C::AandQ);
  EXPECT_EQ(pins(u), (Names{"N", "-", "N", "D"}));
  EXPECT_FALSE(u->isRegisterOnOutput());
}

TEST_F(AbsorbTest, SecondPrimitiveCases) {
  struct Case {
    const char* first;
    const char* second;
    bool taken;
    int config;
    Names pins;
  };
  const Case cases[] = {
      // A register fed by its own output holds its value.
      {"(PRIM REG R (D QN) (Q QN))", nullptr, true, C::Q, {"-", "-", "-", "QN"}},
      // A multiplexer selected by the register's output does not fit.
      {"(PRIM REG R (D D) (Q QN))", "(PRIM MUX M (D0 A) (D1 B) (S0 QN) (O D))", false, C::A,
       {"-", "D", "D", "QN"}},
      // An inverted register output on either pin of an XOR.
      {"(PRIM REG R (D D) (Q QN))", "(PRIM XOR X (I0_B QN) (I1 N) (O D))", true, C::AxnorQ,
       {"N", "-", "-", "QN"}},
      {"(PRIM REG R (D D) (Q QN))", "(PRIM XOR X (I0 N) (I1_B QN) (O D))", true, C::AxnorQ,
       {"N", "-", "-", "QN"}},
      // The register's output on the D1 input: Q is the high operand.
      {"(PRIM REG R (D D) (Q QN))", "(PRIM MUX M (D0 A) (D1 QN) (S0 S) (O D))", true, C::QmuxA,
       {"S", "-", "A", "QN"}},
      // A buffer in front of a gate: the gate reads the buffer's input.
      {"(PRIM BUF B (I A) (O M))", "(PRIM OR G (I0 M) (I1 C) (O Y))", true, C::AorB,
       {"A", "A", "C", "Y"}},
      // An inverter behind a gate complements it.
      {"(PRIM AND G (I0 A) (I1 C) (O M))", "(PRIM BUF B (I M) (O_B Y))", true, C::InvAorInvB,
       {"A", "C", "A", "Y"}},
      // An inverter in front of a gate's operand inverts that operand.
      {"(PRIM AND G (I0 M) (I1 C) (O Y))", "(PRIM BUF B (I A) (O_B M))", true, C::InvAandB,
       {"A", "A", "C", "Y"}},
      // ... and in front of a multiplexer's select exchanges the data inputs.
      {"(PRIM MUX G (D0 A) (D1 C) (S0 M) (O Y))", "(PRIM BUF B (I S) (O_B M))", true, C::AmuxB,
       {"S", "A", "C", "Y"}},
      // A register's output through an inverter.
      {"(PRIM REG R (D D) (Q QN))", "(PRIM BUF B (I QN) (O_B Y))", true, C::InvQ,
       {"-", "D", "D", "Y"}},
      // A constant has no complement: an inverter behind it does not fit.
      {"(PRIM ZERO Z (GROUND M))", "(PRIM BUF B (I M) (O_B Y))", false, C::Zero,
       {"-", "-", "-", "M"}},
      // A buffer whose input is inverted is described by no configuration.
      {"(PRIM AND G (I0 A) (I1 C) (O M))", "(PRIM BUF B (I_B M) (O Y))", false, C::AandB,
       {"A", "C", "A", "M"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second ? c.second : c.first);
    freshBlock();
    Primitive* first = prim(c.first);
    Primitive* second = c.second ? prim(c.second) : nullptr;
    // Y leaves the unit: something outside reads it.
    if (Net* y = net("Y"))
      y->addSinkPort(block().getOrCreatePort(Port::kOut, String("PY"), nullptr));
    SFu* u = unit();
    ASSERT_TRUE(u->absorbPrimitive(first));
    if (second != nullptr) {
      EXPECT_EQ(u->absorbPrimitive(second), c.taken);
      EXPECT_EQ(second->holder(), c.taken ? u : nullptr);
    }
    EXPECT_EQ(C::name(u->configuration()), std::string(C::name(c.config)));
    EXPECT_EQ(pins(u), c.pins);
    EXPECT_EQ(u->memberCount(), c.taken && second ? 2 : 1);
  }
}

TEST_F(AbsorbTest, ARefusedRegisterLeavesNoRegisterBehind) {
  Primitive* reg = prim("(PRIM REG R (D QN) (Q QN))");
  reg->setPinInverted(PinIndex(0));   // D inverted from its own Q
  SFu* u = unit();
  EXPECT_FALSE(u->absorbPrimitive(reg));
  EXPECT_FALSE(u->registerPresent());
  EXPECT_FALSE(u->isRegisterOnOutput());
  EXPECT_EQ(u->registerOutputNet(), nullptr);
  EXPECT_EQ(u->configuration(), C::UndefinedConfig);
  EXPECT_EQ(u->memberCount(), 0);
  // The unit still takes what fits.
  EXPECT_TRUE(u->absorbPrimitive(prim("(PRIM AND G (I0 A) (I1 B) (O Y))")));
}

TEST_F(AbsorbTest, ClockBuffersInFrontOfTheRegisterJoinIt) {
  struct Case {
    const char* extraSinkOn;   // a net that gets a second reader, or null
    bool preserveFirst;        // the buffer next to the register carries PRESERVE
    Names members;
    const char* clock;
  };
  const Case cases[] = {
      {nullptr, false, {"R", "B1", "B2"}, "CK0"},
      {"CK1", false, {"R", "B1"}, "CK1"},
      {"CK2", false, {"R"}, "CK2"},
      {nullptr, true, {"R"}, "CK2"},
  };
  for (const Case& c : cases) {
    freshBlock();
    prim("(PRIM BUF B2 (I CK0) (O CK1))");
    Primitive* b1 = prim("(PRIM BUF B1 (I CK1) (O CK2))");
    Primitive* reg = prim("(PRIM REG R (D D) (CLK CK2) (CLR RST) (Q QN))");
    if (c.extraSinkOn) net(c.extraSinkOn)->addSinkPort(
        block().getOrCreatePort(Port::kOut, String("P"), nullptr));
    std::unique_ptr<FlagConstraint> preserve;
    if (c.preserveFirst) {
      preserve = std::make_unique<FlagConstraint>(b1, NamedType(NamedType::PRIM),
                                                  ConstraintType(ConstraintType::PRESERVE));
      b1->setFirstConstraint(preserve.get());
    }
    SFu* u = unit();
    ASSERT_TRUE(u->absorbPrimitive(reg));
    EXPECT_EQ(test::namesOf(u->primitiveIterator()), c.members);
    EXPECT_EQ(u->inputNet(SFu::CLK), net(c.clock));
    EXPECT_EQ(u->inputNet(SFu::CLR), net("RST"));
    EXPECT_EQ(u->memberCount(), 1);
    std::string name;
    for (const std::string& m : c.members) name += m;
    EXPECT_EQ(u->name(), name);
    EXPECT_TRUE(net(c.clock)->hasSinkOn(u));
    for (Primitive* member : membersOf(*u)) EXPECT_FALSE(net(c.clock)->hasSinkOn(member));
    b1->setFirstConstraint(nullptr);
  }
}

TEST_F(AbsorbTest, FastPinForms) {
  struct Case {
    const char* record;
    int config;
    int regVal;
    bool regOnOut;
    Names pins;
  };
  const Case cases[] = {
      {"(PRIM ONE G (O Y))", C::Onef, 1, false, {"-", "-", "-", "Y"}},
      {"(PRIM ONE G)", C::Onef, 1, true, {"-", "-", "-", "-"}},
      {"(PRIM ZERO G (GROUND Y))", C::Zerof, 0, false, {"-", "-", "-", "Y"}},
      {"(PRIM AND G (I0 A) (I1_B F) (O Y))", C::InvAandBf, 0, false, {"F", "-", "A", "Y"}},
      {"(PRIM AND G (I0 F) (I1_B A) (O Y))", C::AandInvBf, 0, false, {"F", "A", "-", "Y"}},
      {"(PRIM OR G (I0 F) (I1 A) (O_B Y))", C::InvAandInvBf, 0, false, {"F", "-", "A", "Y"}},
      {"(PRIM BUF G (I_B F) (O Y))", C::InvAf, 0, false, {"F", "-", "-", "Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    freshBlock();
    Primitive* p = prim(c.record);
    if (Net* y = net("Y"))
      y->addSinkPort(block().getOrCreatePort(Port::kOut, String("PY"), nullptr));
    Net* fast = block().getOrCreateNet(String("F"));
    SFu* u = unit();
    ASSERT_TRUE(u->absorbFastPrimitive(p, fast));
    EXPECT_EQ(C::name(u->configuration()), std::string(C::name(c.config)));
    std::uint8_t value = 9;
    EXPECT_TRUE(u->regVal(value));
    EXPECT_EQ(value, c.regVal);
    EXPECT_TRUE(u->isRegisterProtected());
    EXPECT_TRUE(u->registerPresent());
    EXPECT_EQ(u->isRegisterOnOutput(), c.regOnOut);
    EXPECT_EQ(u->memberCount(), 2);
    EXPECT_EQ(pins(u), c.pins);
    EXPECT_EQ(u->fastPinNet(), nullptr);
    EXPECT_FALSE(u->absorbPrimitive(prim("(PRIM BUF B (I Y) (O Z))")));
  }
}

TEST_F(AbsorbTest, RefusedFastPinOffers) {
  Net* fast = block().getOrCreateNet(String("F"));
  // A gate that does not read the named net: reported, and the unit stays empty.
  SFu* u = unit();
  EXPECT_FALSE(u->absorbFastPrimitive(prim("(PRIM AND G (I0 A) (I1 B) (O Y))"), fast));
  EXPECT_EQ(u->configuration(), C::UndefinedConfig);
  EXPECT_EQ(u->fastPinNet(), nullptr);
  EXPECT_FALSE(u->registerPresent());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text,
            "Map constraints: Block : FASTPIN net F is not an input of Primitive G");
  // No fast form exists for a multiplexer.
  EXPECT_FALSE(u->absorbFastPrimitive(prim("(PRIM MUX M (D0 F) (D1 B) (S0 S) (O Z))"), fast));
  EXPECT_TRUE(sawReport(49921));
  // A configured unit takes no fast primitive.
  ASSERT_TRUE(u->absorbPrimitive(prim("(PRIM BUF B1 (I A) (O W))")));
  EXPECT_FALSE(u->absorbFastPrimitive(prim("(PRIM ONE V (O V1))"), fast));
}

TEST_F(AbsorbTest, AnUndefinedPrimitiveIsRefusedWithAReport) {
  Primitive* p = new Primitive(&block(), ElementType::Undef);
  p->setName(String("U1"));
  block().addPrimitive(p);
  SFu* u = unit();
  EXPECT_FALSE(u->absorbPrimitive(p));
  EXPECT_EQ(u->memberCount(), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].severity, 2);
  EXPECT_EQ(reports()[0].text, "Map: Block : Primitive U1 cannot be mapped into a function unit");
}

TEST_F(AbsorbTest, ARenamedUnitIsFoundUnderItsNewName) {
  Primitive* reg = prim("(PRIM REG R (D D) (Q QN))");
  Primitive* gate = prim("(PRIM AND G (I0 QN) (I1 N) (O D))");
  SFu* u = unit();
  ASSERT_EQ(block().findFunctionUnit(String("")), u);   // filed, and the index built
  ASSERT_TRUE(u->absorbPrimitive(reg));
  EXPECT_EQ(block().findFunctionUnit(String("R")), u);
  ASSERT_TRUE(u->absorbPrimitive(gate));
  EXPECT_EQ(block().findFunctionUnit(String("RG")), u);
  EXPECT_EQ(block().findFunctionUnit(String("R")), nullptr);
  block().removeFunctionUnit(u);
  EXPECT_EQ(block().findFunctionUnit(String("RG")), nullptr);
  delete u;
}

TEST_F(AbsorbTest, APrimitiveHeldElsewhereIsRefused) {
  Primitive* p = prim("(PRIM AND G (I0 A) (I1 B) (O Y))");
  SFu* first = unit();
  ASSERT_TRUE(first->absorbPrimitive(p));
  SFu* second = unit();
  EXPECT_FALSE(second->canAbsorb(p));
  EXPECT_FALSE(second->absorbPrimitive(p));
  EXPECT_EQ(p->holder(), first);
}

}  // namespace
}  // namespace tw
