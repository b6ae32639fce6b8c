// The delay models of the sites: function units with their Y multiplexer, I/O blocks, pads
// and global lines.

#include <sstream>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "files/reader.h"
#include "foundation/sexpr.h"
#include "design/sfu.h"
#include "device/lowtile.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/ymux.h"
#include "dlytest.h"
#include "layouttest.h"

namespace tw {
namespace {

// The first letter is the start edge, the second the end edge; each constant is also the pair's
// bit in validMask().
constexpr int PP = 0, PM = 1, MP = 2, MM = 3;

// Function units on a shipped die, with a table holding only the parameters set here. Rise and
// fall values differ, so a result shows which edge was used.
class FunctionUnitDelayTest : public test::DelayModelTest {
protected:
  void SetUp() override {
    DelayModelTest::SetUp();
    useShippedDie("8410");
    delayParameters().clear();
    delay("ClkQ", 1.0f, 2.0f);
    param("ClrQ", 3.0f);
    delay("CSMux", 0.5f, 0.25f);
  }
  PhFu& unit(const Point& p) { return *static_cast<PhFu*>(top().siteCreate(PfuCoord(p))); }
};

TEST_F(FunctionUnitDelayTest, RegisterOnTheOutput) {
  PhFu& fu = unit(Point(6, 6));
  ASSERT_TRUE(fu.registerOnOutput());
  ASSERT_TRUE(fu.registerPresent());
  ElemDelay clock;
  fu.addInputToOutputDelay(clock, zero(), 0, PhFu::CLK);
  EXPECT_EQ(clock.validMask(), 9u);   // either output edge from the rising clock
  // The register's delay plus that of the output multiplexer, edge by edge: rise 1.0 + 0.5 here
  // and fall 2.0 + 0.25 below.
  EXPECT_EQ(clock.get(PP), 1.5f);
  EXPECT_EQ(clock.get(MM), 2.25f);

  ElemDelay rising;   // both start edges, each ending rising
  rising.setMax(PP, 0.0f);
  rising.setMax(MP, 0.0f);
  ElemDelay clear;
  fu.addInputToOutputDelay(clear, rising, 0, PhFu::CLR);
  EXPECT_EQ(clear.validMask(), 10u);   // only "+-" and "--"
  // Clearing ends in a falling output whichever edge started it, so the start edge is kept and the
  // end edge becomes falling. ClrQ is one value for both: 3.0 plus the multiplexer's fall of 0.25.
  EXPECT_EQ(clear.get(PM), 3.25f);

  // With the register protected there is no path from the clock to the output, and the result
  // stays empty instead of holding zeroes.
  fu.setRegisterProtect(true);
  ElemDelay none;
  fu.addInputToOutputDelay(none, zero(), 0, PhFu::CLK);
  EXPECT_FALSE(none.anyValid());
}

TEST_F(FunctionUnitDelayTest, InputLoadsThroughTheSelectors) {
  param("YLoad", 1.0f);
  param("YLoad_1", 0.5f);
  PhFu& fu = unit(Point(6, 6));
  struct Case {
    // A selector of 0 loads the input with YLoad and 2 with YLoad_1, while 1 and 3 take no load
    // from the input.
    uint8_t selector;
    float load;
  } cases[] = {{0, 1.0f}, {1, 0.0f}, {2, 0.5f}, {3, 0.0f}};
  for (const Case& c : cases) {
    // Both selectors get the same value, so X2 and X3 must show the same load. X1 stays at 0 for
    // each of the values.
    fu.setY2Select(c.selector);
    fu.setY3Select(c.selector);
    for (int input : {PhFu::X2, PhFu::X3}) {
      DelayAccumulator load;
      fu.addInputLoad(load, input, nullptr);
      EXPECT_EQ(load.value(), c.load) << int(c.selector) << " " << input;
    }
    DelayAccumulator other;
    fu.addInputLoad(other, PhFu::X1, nullptr);
    EXPECT_EQ(other.value(), 0.0f);
  }
}

TEST_F(FunctionUnitDelayTest, TheYMultiplexerFromQ) {
  delay("YData", 1.0f, 2.0f);
  delay("QInv", 0.1f, 0.2f);
  delay("YSelInv", 10.0f, 20.0f);
  delay("YSelNoInv", 100.0f, 200.0f);
  PhFu& fu = unit(Point(6, 6));
  fu.setY2Select(1);
  fu.setY3Select(3);
  ElemDelay q;
  q.setMax(PP, 0.0f);
  // Left without a valid pair, so that whatever arrives at Y comes from q or from the select
  // terms.
  ElemDelay inputs[3];
  PhYMux ymux(fu.siteTile(), 6, 6);
  ElemDelay y;
  ymux.yMuxDelay(y, inputs, q);
  // "YData" after "QInv" after Q (both inverting: back to "++"), twice; then the select
  // terms of mode 0 (f clear): YSelInv inverting onto "+-" and YSelNoInv onto "++".
  EXPECT_EQ(y.validMask(), 3u);
  // The latest arrival is kept. The way through QInv and YData reaches "++" at 0.2 + 1.0 = 1.2,
  // which the select term of 100 exceeds.
  EXPECT_FLOAT_EQ(y.get(PP), 100.0f);
  EXPECT_FLOAT_EQ(y.get(PM), 20.0f);

}

// ---- I/O blocks, pads and global lines --------------------------------------------------------

class IobDelayTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    std::vector<std::string> lines = dieLines();
    setIobLine(lines, "B5", "IOB B5 NONE B5 3 3");
    readDie(lines);
    block_ = addBlock("TOP");
    layout_ = block_->defaultLayout();
    // The tests start from an empty table and add the parameters they need; a lookup of anything
    // else is noted as unknown.
    delayParameters().clear();
  }
  PhIob& iob(Side side, int position) {
    return *static_cast<PhIob*>(layout_->topTile()->siteCreate(IobCoord(side, position)));
  }
  static ElemDelay zero() {
    ElemDelay z;
    z.setZeroNonInverting();
    return z;
  }
  static void param(const char* name, float value) {
    delayParameters().addParameter(name, value, String("test"));
  }
  static void delay(const std::string& base, float rise, float fall) {
    param((base + "_R").c_str(), rise);
    param((base + "_F").c_str(), fall);
  }
  template <class Fn>
  static bool asks(const std::string& name, Fn fn) {
    // With an empty table each name that fn looks up ends in the unknown list, which thus tells
    // what was asked. The parameters set before are lost, so a test has to check its values before
    // calling this or set them again.
    delayParameters().clear();
    fn();
    std::string text = delayParameters().unknownNamesText().c_str();
    // The separators around the list and the name make only whole names match: "InputDly3_F" is
    // not found inside "CInputDly3_F", and the first and last entries are found like the others.
    return (", " + text + ",").find(", " + name + ",") != std::string::npos;
  }

  // A logical IOB of the block; with an input buffer that carries MIDDELAY when asked.
  SIob* newIob(bool midDelay, bool slow) {
    SIob* iob = block_->createIob();
    block_->addIob(iob);
    iob->setSlow(slow);
    if (midDelay) {
      // The counter gives each primitive of the block its own name, IN1, IN2 and so on.
      std::istringstream in("(PRIM IBUF IN" + std::to_string(++primitives_) + " (I PAD) (O D))");
      char keyword[kKeywordSize];
      // Takes the opening keyword off the stream first; readThing() then reads the rest into the
      // primitive.
      EXPECT_TRUE(nextKeyword(in, keyword));
      auto* p = new Primitive(block_, ElementType::Undef);
      int status = 0;
      readThing(p, status, in, block_);
      block_->addIoBufferPrimitive(p);
      auto* c = new FlagConstraint(p, NamedType(NamedType::PRIM),
                                   ConstraintType(ConstraintType::MIDDELAY));
      EXPECT_TRUE(block_->constraints().canAttach(c));
      // Attached before the primitive joins the I/O block, and the check below confirms that the
      // block sees it.
      block_->constraints().attach(c);
      EXPECT_TRUE(iob->addPrimitive(p));
      EXPECT_FALSE(iob->lacksMidDelay());
    }
    return iob;
  }

  LayoutBlock* block_ = nullptr;
  Layout* layout_ = nullptr;
  int primitives_ = 0;
};

TEST_F(IobDelayTest, InputBufferByClassAndThreshold) {
  PhIob& site = iob(Side::BOTTOM, 5);
  auto data = [&] {
    ElemDelay d;
    site.pathDelayValue(d, PhIob::DATA);
  };
  EXPECT_TRUE(asks("InputDly3_F", data));
  // The constraint sits on the whole block, while the site has no logical I/O block mapped. The
  // same call then asks for the name with a C in front, so the threshold is looked up at each
  // call.
  block_->constraints().attach(new FlagConstraint(block_, NamedType(NamedType::BLOCK),
                                                  ConstraintType(ConstraintType::CMOS)));
  EXPECT_TRUE(asks("CInputDly3_F", data));
}

TEST_F(IobDelayTest, DelayLineUnlessMidDelay) {
  PhIob& site = iob(Side::BOTTOM, 5);
  EXPECT_TRUE(asks("DelayLine_F", [&] {
    ElemDelay d;
    site.pathDelayValue(d, PhIob::DELDATA);
  }));
  EXPECT_TRUE(asks("DlyMuxOut_KF", [&] {
    ElemDelay d;
    site.pathDelayValue(d, PhIob::DELDATA);
  }));
  // Only now has the site a logical I/O block, one with MIDDELAY. The delay line drops out of the
  // path, but the multiplexer behind it still counts.
  site.setMapped(newIob(true, true));
  auto delayed = [&] {
    ElemDelay d;
    site.pathDelayValue(d, PhIob::DELDATA);
  };
  EXPECT_FALSE(asks("DelayLine_F", delayed));
  EXPECT_TRUE(asks("DlyMuxOut_F", delayed));
  // Outputs other than DATA, DELDATA and GSIG get nothing from the pad.
  ElemDelay none;
  site.pathDelayValue(none, PhIob::DTOPADB);
  EXPECT_FALSE(none.anyValid());
}

TEST_F(IobDelayTest, TowardsThePadInvertsAndTheSpeedNamesTheDriver) {
  delayParameters().clear();
  delay("PinOutDly3", 5.0f, 6.0f);
  PhIob& site = iob(Side::BOTTOM, 5);
  ASSERT_TRUE(site.isSlow());
  ElemDelay d;
  site.pathDelay(d, zero(), PhIob::DTOPADA);
  EXPECT_EQ(d.validMask(), 6u);
  // The driver inverts, so a rising start ends falling and takes the fall value 6, and a falling
  // start takes the rise value 5.
  EXPECT_EQ(d.get(PM), 6.0f);
  EXPECT_EQ(d.get(MP), 5.0f);
  // A site without a mapped I/O block counts as slow. Mapping one that is not slow puts an F in
  // front of the parameter name.
  site.setMapped(newIob(false, false));
  EXPECT_TRUE(asks("FPinOutDly3_R", [&] {
    ElemDelay f;
    site.pathDelay(f, zero(), PhIob::DTOPADA);
  }));
  // The enable passes through.
  ElemDelay e;
  site.pathDelay(e, zero(), PhIob::ENTOPADA);
  EXPECT_EQ(e.validMask(), 9u);
}

TEST_F(IobDelayTest, PadsPassAndGlobalLinesUseTheirPinsBuffer) {
  delay("GCLKdly", 2.0f, 3.0f);
  HighTile* top = layout_->topTile();
  auto* pad = static_cast<PhPad*>(top->siteCreate(PadCoord(Side::BOTTOM, 5)));
  ElemDelay p;
  pad->addDelay(p, zero());
  EXPECT_EQ(p.validMask(), 9u);
  auto* clock = static_cast<PhGlobal*>(top->siteCreate(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_CLK))));
  ElemDelay g;
  clock->addDelay(g, zero());
  EXPECT_EQ(g.get(PP), 2.0f);
  EXPECT_EQ(g.get(MM), 3.0f);
  auto* one = static_cast<PhGlobal*>(top->siteCreate(GlobalCoord(GlobalSignal(GlobalSignal::GLOBAL_ONE))));
  ElemDelay c;
  // The line for the constant one has no buffer of its own: no name is composed for it and the
  // start passes through, mask 9.
  EXPECT_FALSE(asks("NUM_BIT_TYPESdly_F", [&] { one->addDelay(c, zero()); }));
  EXPECT_EQ(c.validMask(), 9u);
}

// The stored delay of an output takes the latest arrival over every input: an I/O block's
// pad output driven by data and enable keeps the later of the two.
TEST_F(IobDelayTest, PropagationKeepsTheLatestArrivalOverTheInputs) {
  delayParameters().clear();
  delay("PinOutDly3", 5.0f, 6.0f);
  HighTile* top = layout_->topTile();
  PhIob& site = iob(Side::BOTTOM, 5);
  test::FakeResource data(PfuCoord(Point(5, 0)), 0, 1, top);
  test::FakeResource enable(PfuCoord(Point(6, 0)), 0, 1, top);
  ElemDelay dataDelay = zero(), enableDelay = zero(), stored;
  // Gives the enable a later rising arrival than the data, so its share can be told apart in the
  // result.
  enableDelay.setMax(PP, 1.0f);
  // The output is given the address of a local variable, not a value to keep.
  data.outputAt(0)->setStoredDelay(&dataDelay);
  enable.outputAt(0)->setStoredDelay(&enableDelay);
  site.inputAt(PhIob::DTOPADA)->attachDriver(data.outputAt(0));
  site.inputAt(PhIob::ENTOPADA)->attachDriver(enable.outputAt(0));
  site.outputAt(PhIob::DTOPAD)->setStoredDelay(&stored);
  // Data goes through the inverting driver and fills PM with 0 + 6 and MP with 0 + 5; the enable
  // passes straight and fills PP with 1. The inputs thus meet in one result without one
  // overwriting the other.
  site.propagateOutputDelay(PhIob::DTOPAD);
  EXPECT_EQ(stored.get(PM), 6.0f);   // the data path through the inverting driver
  EXPECT_EQ(stored.get(PP), 1.0f);   // the enable
  // The site belongs to the layout and outlives this function. Its pointer to the local result and
  // its connections to the two local resources have to go before those do.
  site.outputAt(PhIob::DTOPAD)->setStoredDelay(nullptr);
  site.inputAt(PhIob::DTOPADA)->detach();
  site.inputAt(PhIob::ENTOPADA)->detach();
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The Y multiplexer's select terms follow the mapped unit's family: with family 4, the
// first selector at 0 and the second unset, only the inverting term.
TEST_F(IobDelayTest, TheYMultiplexerSelectTermsFollowTheFamily) {
  delay("YSelInv", 10.0f, 20.0f);
  delay("YSelNoInv", 100.0f, 200.0f);
  auto* fu = static_cast<PhFu*>(layout_->topTile()->siteCreate(PfuCoord(Point(6, 6))));
  SFu* unit = unitOf(block_);
  unit->setConfiguration(CombConfig::AorB);
  // The expected terms below hold for family 4 only, so the test stops if the configuration gives
  // another one.
  ASSERT_EQ(unit->family(), 4);
  fu->setMapped(unit);
  fu->setRegisterProtect(false);
  fu->setY2Select(0);
  // Unset is a state of its own, different from the selector values 0 to 3.
  fu->setY3Select(PhFu::kUnset);
  ElemDelay q;
  q.setMax(PP, 0.0f);
  ElemDelay inputs[3];
  PhYMux ymux(fu->siteTile(), 6, 6);
  ElemDelay y;
  ymux.yMuxDelay(y, inputs, q);
  // Only bit 1 is valid: YSelInv turns the rising q into a falling output and adds its fall value
  // 20. YSelNoInv would have set bit 0 as well.
  EXPECT_EQ(y.validMask(), 2u);
  EXPECT_EQ(y.get(PM), 20.0f);
  // Without a family the mode is 0: both terms.
  unit->setConfiguration(CombConfig::Q);
  // A fresh result, so that the pair from the first call cannot be mistaken for one of this call.
  ElemDelay both;
  ymux.yMuxDelay(both, inputs, q);
  EXPECT_EQ(both.validMask(), 3u);
  EXPECT_EQ(both.get(PP), 100.0f);
}

}  // namespace
}  // namespace tw
