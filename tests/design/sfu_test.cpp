// Function units: their pins standing in for their members' on the nets, the inversions of
// the configuration, the input assignment by family and the tie check.

#include "design/sfu.h"

#include "design/netobj.h"
#include "design/sprim.h"
#include "designtest.h"

namespace tw {
namespace {

using C = CombConfig;

// Exercises a function unit on real nets in a small block, without reading any netlist text. The
// tests build primitives whose pins are endpoints of named nets, add them to a unit, and then
// check who reads and drives those nets once the unit stands in for its members. The later tests
// set a configuration first and then ask for inversions, input assignment or the tie check, since
// these steps depend on it. Calls on the unit itself move net endpoints, while calls qualified
// with SObject go past the unit's own handling.
class SFuTest : public test::DesignTest {
protected:
  // Asking for the same name twice gives the same net, so tests can compare nets by pointer.
  Net* net(const char* name) { return block.getOrCreateNet(String(name)); }
  // A primitive of the block with its pins made endpoints of the named nets.
  Primitive* gate(int type, const char* in0, const char* in1, const char* out) {
    Primitive* p = block.createAutoNamedPrimitive(ElementType(type));
    // A null name leaves the pin without a net, as for the second input of a buffer.
    if (in0) p->inputNetOrNamed(String(in0), 0);
    if (in1) p->inputNetOrNamed(String(in1), 1);
    if (out) p->outputNetOrNamed(String(out), 0);
    return p;
  }

  // GoogleTest builds a new fixture for each test, so no nets or members carry over from one test
  // to the next.
  Block block;
};

TEST_F(SFuTest, ANewUnitIsEmpty) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  EXPECT_EQ(unit->configuration(), C::UndefinedConfig);
  EXPECT_EQ(unit->family(), 0);
  EXPECT_EQ(unit->memberCount(), 0);
  EXPECT_FALSE(unit->hasRegister());
  EXPECT_TRUE(unit->checkConfigInputs());
  EXPECT_TRUE(unit->isRegisterOutputUnused());
  EXPECT_FALSE(unit->isRegisterOutputUsed());
  EXPECT_FALSE(unit->hasUnprotectedRegister());
  // Starts at 9 so that the 1 read later can only have come from setRegVal.
  std::uint8_t value = 9;
  EXPECT_FALSE(unit->regVal(value));
  unit->setRegVal(1);
  EXPECT_TRUE(unit->regVal(value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(unit->describe(), "Fn Unit AUTO_SYM1");
  EXPECT_EQ(sfuInputName(SFu::CLR), "CLR");
}

TEST_F(SFuTest, RegisterQuestionsFollowTheMembersAndFlags) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  unit->setConfiguration(C::Q);
  EXPECT_EQ(unit->family(), 1);
  // Protection alone takes the family from 1 to 0; the configuration is still Q.
  unit->setRegisterProtected(true);
  EXPECT_EQ(unit->family(), 0);
  EXPECT_TRUE(unit->isRegisterOutputUnused());   // reads Q, but no register member

  Primitive* reg = block.createAutoNamedPrimitive(ElementType::REG);
  unit->addMember(reg);
  EXPECT_TRUE(unit->registerPresent());
  EXPECT_EQ(unit->findRegister(), reg);
  EXPECT_TRUE(unit->isRegisterOutputUsed());
  EXPECT_FALSE(unit->hasUnprotectedRegister());
  // A does not read Q, so the register's output counts as used again only once it drives the
  // unit's output.
  unit->setConfiguration(C::A);
  EXPECT_FALSE(unit->isRegisterOutputUsed());
  unit->setRegisterOnOutput(true);
  EXPECT_TRUE(unit->isRegisterOutputUsed());
}

TEST_F(SFuTest, FindLogicPrimitiveWalksEveryCombinationalMember) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  Primitive* reg = block.createAutoNamedPrimitive(ElementType::REG);
  Primitive* gateA = block.createAutoNamedPrimitive(ElementType::AND);
  Primitive* buf = block.createAutoNamedPrimitive(ElementType::BUF);
  Primitive* stranger = block.createAutoNamedPrimitive(ElementType::OR);
  for (Primitive* p : {reg, gateA, buf}) unit->addMember(p);

  std::vector<Primitive*> walked;
  // Null starts the walk and each result is passed back in to get the next, until null ends it.
  // The register is skipped.
  for (Primitive* p = unit->findLogicPrimitive(nullptr); p != nullptr;
       p = unit->findLogicPrimitive(p))
    walked.push_back(p);
  EXPECT_EQ(walked, (std::vector<Primitive*>{gateA, buf}));
  // A primitive that is not a member starts the walk over instead of ending it. The register was
  // added first, so gateA is also the next logic member after it.
  EXPECT_EQ(unit->findLogicPrimitive(stranger), gateA);
  EXPECT_EQ(unit->findLogicPrimitive(reg), gateA);
}

TEST_F(SFuTest, DestroyingAUnitFreesItsMembers) {
  Primitive* p = block.createAutoNamedPrimitive(ElementType::AND);
  {
    SFu unit(&block);
    unit.addMember(p);
    EXPECT_EQ(p->holder(), &unit);
    EXPECT_EQ(p->functionUnit(), &unit);
  }
  // The primitive outlives the unit and is read here, so the unit's destructor must let go of its
  // members without deleting them.
  EXPECT_EQ(p->holder(), nullptr);
}

TEST_F(SFuTest, SettingNetsMovesTheEndpoints) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  Primitive* member = gate(ElementType::AND, "A", "B", "Y");
  Primitive* outsider = gate(ElementType::BUF, "Y", nullptr, "Z");
  unit->addMember(member);

  // The member already reads A; giving the net to the unit removes the member's endpoint, leaving
  // the unit as the one sink.
  unit->setInputNet(SFu::X1, net("A"));
  unit->setInputNet(SFu::X3, net("A"));
  EXPECT_EQ(test::sinkObjects(*net("A")), (std::vector<const Thing*>{unit}));
  // The endpoint's pin is a mask with one bit per input: X1 is bit 0 and X3 is bit 2, giving 1 + 4
  // = 5. Moving X1 to B leaves 4.
  EXPECT_EQ(net("A")->sinkIterator().first()->pin(), 5);   // X1 and X3 share one endpoint
  unit->setInputNet(SFu::X1, net("B"));
  EXPECT_EQ(net("A")->sinkIterator().first()->pin(), 4);

  unit->setOutputNet(0, net("Y"));
  EXPECT_TRUE(net("Y")->isSourceObject(unit));
  EXPECT_EQ(test::sinkObjects(*net("Y")), (std::vector<const Thing*>{outsider}));
  EXPECT_TRUE(unit->hasOutsideSink(net("Y")));
  // Clearing the output leaves Y without a source: the member that drove it is not put back, as
  // disconnectPins would do.
  unit->setOutputNet(0, nullptr);
  EXPECT_EQ(net("Y")->source(), nullptr);

  // A net read only by members reaches nothing outside.
  Primitive* inner = gate(ElementType::BUF, "I", nullptr, nullptr);
  unit->addMember(inner);
  EXPECT_FALSE(unit->hasOutsideSink(net("I")));
  // The unit's own clock pin is no more an outside reader than a member is; the port added next is
  // one.
  net("I")->addSinkPin(unit, SFu::CLK);
  EXPECT_FALSE(unit->hasOutsideSink(net("I")));
  net("I")->addSinkPort(block.getOrCreatePort(Port::kOut, String("P"), nullptr));
  EXPECT_TRUE(unit->hasOutsideSink(net("I")));
}

TEST_F(SFuTest, ConnectAndDisconnectSwapTheMembersEndpointsForTheUnits) {
  Primitive* member = gate(ElementType::AND, "A", "B", "Y");
  SFu* unit = block.createAutoNamedFunctionUnit();
  unit->addMember(member);
  // Goes through SObject so that the exchange of endpoints is left to connectPins.
  unit->SObject::setInputNet(SFu::X1, net("A"));
  unit->SObject::setInputNet(SFu::X2, net("B"));
  unit->SObject::setInputNet(SFu::X3, net("A"));
  unit->SObject::setOutputNet(0, net("Y"));

  unit->connectPins(&block);
  // A second call must change nothing, in particular add no second endpoint for the unit.
  unit->connectPins(&block);
  EXPECT_EQ(test::sinkObjects(*net("A")), (std::vector<const Thing*>{unit}));
  EXPECT_EQ(test::sinkObjects(*net("B")), (std::vector<const Thing*>{unit}));
  EXPECT_TRUE(net("Y")->isSourceObject(unit));

  unit->disconnectPins();
  EXPECT_EQ(test::sinkObjects(*net("A")), (std::vector<const Thing*>{member}));
  EXPECT_EQ(test::sinkObjects(*net("B")), (std::vector<const Thing*>{member}));
  EXPECT_TRUE(net("Y")->isSourceObject(member));
  EXPECT_EQ(unit->firstOutputNet(), net("Y"));   // the unit's slots keep their nets
}

TEST_F(SFuTest, InvertingTheSelect) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  unit->setConfiguration(C::AmuxB);
  unit->assignInputs(net("S"), net("A"), net("B"));
  // Inverting the select equals exchanging the data inputs. Both operands have pins here, so the
  // nets on X2 and X3 swap and the configuration stays; a second inversion restores them.
  unit->invertSelect();
  EXPECT_EQ(unit->configuration(), C::AmuxB);
  EXPECT_EQ(unit->inputNet(SFu::X2), net("B"));
  EXPECT_EQ(unit->inputNet(SFu::X3), net("A"));
  EXPECT_EQ(test::sinkObjects(*net("A")), (std::vector<const Thing*>{unit}));
  unit->invertSelect();
  EXPECT_EQ(unit->inputNet(SFu::X2), net("A"));
  EXPECT_EQ(unit->inputNet(SFu::X3), net("B"));

  // Q has no input pin to swap, so the configuration changes instead. Inverting the output then
  // inverts both data operands, and invertOperandA acts on the operand called A wherever it stands
  // in the name.
  unit->setConfiguration(C::AmuxQ);
  unit->invertSelect();
  EXPECT_EQ(unit->configuration(), C::QmuxA);
  unit->invertOutput();
  EXPECT_EQ(unit->configuration(), C::InvQmuxInvA);
  unit->invertOperandA();
  EXPECT_EQ(unit->configuration(), C::InvQmuxA);

  // Zero has no complement and AorQ has no operand B, so callers must check the configuration
  // before asking.
  unit->setConfiguration(C::Zero);
  EXPECT_THROW(unit->invertOutput(), test::ProgramEnded);
  unit->setConfiguration(C::AorQ);
  EXPECT_THROW(unit->invertOperandB(), test::ProgramEnded);
}

TEST_F(SFuTest, AssignInputsByFamily) {
  struct Case {
    int config;
    const char* x1;   // "-" no net, "=" unchanged
    const char* x2;
    const char* x3;
  };
  // The tied rows can be read as a multiplexer where X1 high picks X2 and low picks X3. AandInvB
  // is A ? not B : A, hence A, B, A; InvAandB is A ? not A : B, hence A, A, B. An operand that is
  // Q needs no net.
  const Case cases[] = {
      {C::One, "=", "=", "="},   {C::A, "-", "A", "A"},     {C::AxnorB, "A", "B", "B"},
      {C::Af, "A", "-", "-"},    {C::InvAandB, "A", "A", "B"}, {C::AandInvB, "A", "B", "A"},
      {C::AorInvQ, "A", "A", "-"}, {C::AandQ, "A", "-", "A"}, {C::InvAmuxB, "S", "A", "B"},
      {C::AmuxQ, "S", "A", "-"}, {C::InvQmuxA, "S", "-", "A"}, {C::QmuxInvQ, "S", "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(C::name(c.config));
    SFu unit(&block);
    // Filling each pin first tells a pin that was cleared from one that was left alone.
    for (int pin = SFu::X1; pin <= SFu::X3; ++pin) unit.setInputNet(pin, net("OLD"));
    unit.setConfiguration(c.config);
    unit.assignInputs(net("S"), net("A"), net("B"));
    // Indexed by pin number, which relies on X1 to X3 being 0 to 2.
    const char* expected[3] = {c.x1, c.x2, c.x3};
    for (int pin = SFu::X1; pin <= SFu::X3; ++pin) {
      std::string want = expected[pin];
      Net* got = unit.inputNet(pin);
      if (want == "-")
        EXPECT_EQ(got, nullptr) << sfuInputName(pin);
      else
        EXPECT_EQ(got, net(want == "=" ? "OLD" : want.c_str())) << sfuInputName(pin);
    }
    EXPECT_TRUE(unit.checkConfigInputs());
    // Takes the unit off the nets, which outlive it and serve the next row.
    unit.disconnectPins();
  }
}

TEST_F(SFuTest, FastFormsPutTheFastOperandOnX1) {
  Primitive* p = gate(ElementType::AND, "A", "FAST", "Y");
  SFu* unit = block.createAutoNamedFunctionUnit();
  // The fast-pin net is only known during absorption; check through it.
  ASSERT_TRUE(unit->absorbFastPrimitive(p, net("FAST")));
  EXPECT_EQ(unit->configuration(), C::AandBf);   // family 9: the other operand on X2
  EXPECT_EQ(unit->inputNet(SFu::X1), net("FAST"));
  EXPECT_EQ(unit->inputNet(SFu::X2), net("A"));
  EXPECT_EQ(unit->inputNet(SFu::X3), nullptr);
  EXPECT_EQ(unit->fastPinNet(), nullptr);
  // With the fast-pin net forgotten, nothing tells which of the two operands belongs on X1. Af in
  // the table above has a single operand and needs no such choice.
  unit->setConfiguration(C::InvAorBf);
  EXPECT_THROW(unit->assignInputs(nullptr, net("A"), net("B")), test::ProgramEnded);
}

TEST_F(SFuTest, TiedInputsMustCarryOneNet) {
  struct Case {
    int config;
    const char* x1;
    const char* x2;
    const char* x3;
    bool tied;
  };
  // Only the pins a configuration ties are compared: X2 with X3 for A, X1 with X2 for AorB, X1
  // with X3 for AandQ. AmuxB ties none, and pins that are all empty count as equal.
  const Case cases[] = {
      {C::A, nullptr, "A", "B", false},   {C::Q, "S", "A", "A", true},
      {C::AxorB, "A", "B", "B", true},    {C::AorB, "A", "B", "B", false},
      {C::AandB, "A", "B", "A", true},    {C::AorQ, "A", "A", nullptr, true},
      {C::AandQ, "A", nullptr, "B", false}, {C::AmuxB, "S", "A", "B", true},
      {C::A, nullptr, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SFu unit(&block);
    unit.setConfiguration(c.config);
    const char* nets[3] = {c.x1, c.x2, c.x3};
    for (int pin = 0; pin < 3; ++pin)
      unit.SObject::setInputNet(pin, nets[pin] ? net(nets[pin]) : nullptr);
    EXPECT_EQ(unit.checkConfigInputs(), c.tied) << C::name(c.config);
  }
}

}  // namespace
}  // namespace tw
