// Element delays: the four edge pairs, the ways of adding named parameters, the text forms,
// the load accumulator and the loads through a multiplexer tree.

#include <sstream>

#include "testsupport.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace tw {
namespace {

// Checks delay arithmetic against small sums worked out by hand. Tests enter named parameters in
// the shared table, build an ElemDelay from a zero or hand-set source, then read back its values
// and its mask of valid pairs. The four constants index the pairs and are also the bit numbers in
// that mask, so 9 means ++ with -- and 6 means +- with -+. The second sign is the edge at the
// output, and it selects the rise or the fall parameter.
constexpr int PP = 0, PM = 1, MP = 2, MM = 3;   // ++ +- -+ --

class ElemDelayTest : public test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The table outlives a single test, so it is reset on both sides; a leftover entry would make
    // a name known that a test expects to be unknown.
    delayParameters().reset();
  }
  void TearDown() override {
    delayParameters().reset();
    EngineTest::TearDown();
  }
  static void param(const char* name, float value) {
    delayParameters().addParameter(name, value, String("test"));
  }
  static ElemDelay zero() {
    ElemDelay z;
    z.setZeroNonInverting();
    return z;
  }
  static std::string text(const ElemDelay& d, int a, int b) {
    std::ostringstream out;
    d.writeText(out, "P", a, b);
    return out.str();
  }
  static std::string sdf(const ElemDelay& d, int a, int b, bool* any = nullptr) {
    std::ostringstream out;
    bool valid = d.writeSdfTriple(out, "P", a, b);
    if (any != nullptr) *any = valid;
    return out.str();
  }
};

// An inverting step turns the ++ and -- of the zero source into +- and -+. The non-inverting step
// then keeps those pairs and adds by output edge: +- ends falling and gets 2 + 2 = 4, -+ ends
// rising and gets 1 + 1 = 2.
TEST_F(ElemDelayTest, InvertingThenNonInvertingDelay) {
  param("D_R", 1.0f);
  param("D_F", 2.0f);
  ElemDelay inverted;
  inverted.addInvertingDelay("D", zero());
  EXPECT_EQ(inverted.validMask(), 6u);
  EXPECT_EQ(inverted.get(PM), 2.0f);
  EXPECT_EQ(inverted.get(MP), 1.0f);
  ElemDelay again;
  again.addNonInvertingDelay("d", inverted);   // names ignore letter case
  EXPECT_EQ(again.validMask(), 6u);
  EXPECT_EQ(again.get(PM), 4.0f);
  EXPECT_EQ(again.get(MP), 2.0f);
}

TEST_F(ElemDelayTest, LoadDelaysTakeTheirCoefficients) {
  param("M_R", 1.0f);
  param("M_KR", 0.5f);
  param("M_F", 2.0f);
  param("M_KF", 0.25f);
  DelayAccumulator load;
  load.add(4.0f);
  ElemDelay d;
  d.addNonInvertingLoadDelay("M", load, zero());
  EXPECT_EQ(d.get(PP), 3.0f);   // 1 + 0.5 x 4
  EXPECT_EQ(d.get(MM), 3.0f);   // 2 + 0.25 x 4
  EXPECT_EQ(d.validMask(), 9u);
  ElemDelay inverted;
  inverted.addInvertingLoadDelay(ParameterName("M"), load, zero());
  EXPECT_EQ(inverted.get(PM), 3.0f);
  EXPECT_EQ(inverted.get(MP), 3.0f);
  EXPECT_EQ(inverted.validMask(), 6u);
}

TEST_F(ElemDelayTest, AddPathKeepsTheLargerDelayAndUnknownNamesStillPassThrough) {
  ElemDelay source = zero();
  source.setMax(PP, 1.0f);
  ElemDelay d;
  d.setMax(PP, 5.0f);
  DelayAccumulator none;
  // The index -1 stands for no parameter, so the path offers only the source's 1.0, which loses to
  // the 5.0 already held.
  d.addPath(PP, source, PP, -1, -1, none);
  EXPECT_EQ(d.get(PP), 5.0f);

  ElemDelay passed;
  // Unknown names count as zero but must still mark the pairs valid, or one missing parameter
  // would cut the path. All four names looked up are noted.
  passed.addNonInvertingLoadDelay("Missing", none, source);
  EXPECT_EQ(passed.validMask(), 9u);
  EXPECT_EQ(passed.get(PP), 1.0f);
  EXPECT_EQ(passed.get(MM), 0.0f);
  EXPECT_EQ(std::string(delayParameters().unknownNamesText().c_str()),
            "Missing_F, Missing_KF, Missing_KR, Missing_R");
}

TEST_F(ElemDelayTest, SetInvertedSwapsTheCurrentEdge) {
  ElemDelay d;
  d.setMax(PP, 1.5f);
  ElemDelay inverted;
  inverted.setInverted(d);
  EXPECT_EQ(inverted.validMask(), 2u);
  EXPECT_EQ(inverted.get(PM), 1.5f);
  // Source and target are the same object here, so the old pairs must be read before they are
  // overwritten; 1.5 moves from +- back to ++ and the mask goes from 2 to 1.
  inverted.setInverted(inverted);   // onto itself
  EXPECT_EQ(inverted.validMask(), 1u);
  EXPECT_EQ(inverted.get(PP), 1.5f);
}

// The pending count belongs to the object, not to its delay: a copy starts at 0, an assignment
// keeps the target's 7, and clear drops the valid pairs but leaves 3.
TEST_F(ElemDelayTest, CopiesLeaveThePendingCountBehind) {
  ElemDelay d;
  d.setPending(3);
  d.setMax(MP, 2.0f);
  ElemDelay copy(d);
  EXPECT_EQ(copy.pending(), 0);
  ElemDelay assigned;
  assigned.setPending(7);
  assigned = d;
  EXPECT_EQ(assigned.pending(), 7);
  EXPECT_EQ(assigned.get(MP), 2.0f);
  d.clear();
  EXPECT_EQ(d.pending(), 3);
  EXPECT_FALSE(d.anyValid());
}

TEST_F(ElemDelayTest, MergeMaxAndRiseFall) {
  ElemDelay a, b;
  a.setMax(PP, 1.0f);
  a.setMax(PM, 4.0f);
  b.setMax(PP, 2.0f);
  b.setMax(MM, 3.0f);
  // Merging takes the larger value pair by pair, and a pair valid on one side only is taken over
  // as it is.
  a.merge(b);
  EXPECT_EQ(a.get(PP), 2.0f);
  EXPECT_EQ(a.get(PM), 4.0f);
  EXPECT_EQ(a.get(MM), 3.0f);
  float values[4] = {5.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(a.maxInto(values));
  EXPECT_EQ(values[0], 5.0f);
  EXPECT_EQ(values[1], 4.0f);
  // The arguments are running maxima: rise goes from 0 to the 2 of ++, and fall from 3.5 to the 4
  // of +-, which beats the 3 of --. A delay without valid pairs answers false.
  float rise = 0.0f, fall = 3.5f;
  EXPECT_TRUE(a.riseFallMax(rise, fall));
  EXPECT_EQ(rise, 2.0f);
  EXPECT_EQ(fall, 4.0f);
  EXPECT_FALSE(ElemDelay().riseFallMax(rise, fall));
}

TEST_F(ElemDelayTest, BothEdgesAndFallingFromRising) {
  param("C_R", 1.0f);
  param("C_F", 2.0f);
  param("Clr", 3.0f);
  ElemDelay s;
  s.setMax(PP, 1.0f);
  s.setMax(MP, 4.0f);
  s.setMax(PM, 9.0f);   // ends falling: no output edge
  ElemDelay both;
  both.addBothEdgesDelay("C", s);
  EXPECT_EQ(both.validMask(), 9u);
  EXPECT_EQ(both.get(PP), 5.0f);   // max(1, 4) + 1
  EXPECT_EQ(both.get(MM), 6.0f);   // max(1, 4) + 2
  ElemDelay falling;
  // Again just the source pairs that end rising count, but the first sign is kept: ++ gives +- as
  // 1 + 3 = 4, and -+ gives -- as 4 + 3 = 7. The mask is 2 + 8 = 10.
  falling.addFallingFromRisingDelay("Clr", s);
  EXPECT_EQ(falling.validMask(), 10u);
  EXPECT_EQ(falling.get(PM), 4.0f);
  EXPECT_EQ(falling.get(MM), 7.0f);
}

TEST_F(ElemDelayTest, NamedDelaysAndLoadTerms) {
  param("N", 0.5f);
  param("S_r", 2.0f);
  param("S_f", 3.0f);
  ElemDelay d = zero();
  d.addNamedDelay("N");
  d.addNamedDelay("Unknown");
  EXPECT_EQ(d.get(PP), 0.5f);
  EXPECT_EQ(d.get(PM), 0.0f);
  EXPECT_FALSE(d.isValid(PM));
  // The load multiplies the coefficient of each output edge: 0.5 + 2 x 2 = 4.5 rising and 0.5 + 3
  // x 2 = 6.5 falling.
  d.addLoadDelay("S", 2.0f);
  EXPECT_EQ(d.get(PP), 4.5f);
  EXPECT_EQ(d.get(MM), 6.5f);
  d.addLoadTerm(PM, 1.0f, delayParameters().indexOf("N"));   // invalid pair: nothing
  EXPECT_FALSE(d.isValid(PM));
}

TEST_F(ElemDelayTest, TextForms) {
  ElemDelay d;
  EXPECT_EQ(text(d, PP, MM), "");
  bool any = true;
  // With no valid pair the SDF form still writes a zero triple, and only its return value tells
  // this from a real zero; the plain text form writes nothing.
  EXPECT_EQ(sdf(d, PP, MM, &any), " (0:0:0)");
  EXPECT_FALSE(any);
  d.setMax(PP, 0.0f);
  EXPECT_EQ(text(d, PP, MM), "A @P=0\n");
  d.setMax(MM, 0.25f);
  EXPECT_EQ(sdf(d, PP, MM, &any), " (0.250:0.250:0.250)");
  EXPECT_TRUE(any);
  std::ostringstream out;
  // Two significant digits give 1.2 afterwards; a fixed format left behind by writeText would give
  // 1.23.
  out.precision(2);
  d.writeText(out, "Q", PP, MM);
  out << 1.23456;
  EXPECT_EQ(out.str(), "A @Q=0.250ns\n1.2");   // the stream's format comes back
}

TEST_F(ElemDelayTest, EdgePairNames) {
  EXPECT_STREQ(edgePairName(0), "++");
  EXPECT_STREQ(edgePairName(1), "+-");
  EXPECT_STREQ(edgePairName(2), "-+");
  EXPECT_STREQ(edgePairName(3), "--");
  EXPECT_THROW(edgePairName(4), test::ProgramEnded);
}

TEST_F(ElemDelayTest, LoadsThroughAMultiplexerTree) {
  param("L", 1.0f);
  param("L_1", 0.5f);
  param("L_2", 0.25f);
  struct Case {
    int a, b, levels;
    float load;
  } cases[] = {
      {5, 5, 1, 1.0f},    // equal: the whole load
      {5, 4, 3, 0.0f},    // differ in bit 0
      {6, 2, 3, 0.25f},   // first differ at bit 2
      {6, 4, 3, 0.5f},    // at bit 1
      {6, 2, 2, 0.0f},    // the tree is too shallow
      {2, 0, 1, 0.0f},
  };
  // The direct call and the cached name must agree on every row. In binary, 6 and 2 are 110 and
  // 010, so they differ at bit 2 and take L_2, provided the tree has more than two levels.
  for (const Case& c : cases) {
    DelayAccumulator plain, cached;
    addMuxDelay(plain, c.a, c.b, c.levels, "L");
    MuxLoadName("L", c.levels).add(cached, c.a, c.b);
    EXPECT_EQ(plain.value(), c.load) << c.a << " " << c.b << " " << c.levels;
    EXPECT_EQ(cached.value(), c.load) << c.a << " " << c.b << " " << c.levels;
  }
  EXPECT_EQ(muxDelayName("Base", 2), "Base_2");
  DelayAccumulator acc;
  EXPECT_EQ(acc.addNamedDelay("L"), 0);
  EXPECT_LT(acc.addNamedDelay("Nothing"), 0);
  EXPECT_EQ(acc.value(), 1.0f);
  EXPECT_EQ(loadTerm(2.0f, acc), 2.0f);
}

TEST_F(ElemDelayTest, CachedNamesFollowTheTable) {
  ParameterName name("P");
  // This failed lookup must not stick: the cached -1 has to be dropped once the table changes.
  EXPECT_EQ(name.index(), -1);
  param("A", 1.0f);
  param("P", 2.0f);   // entered after the first lookup: the index is looked up again
  ASSERT_NE(name.index(), -1);
  EXPECT_EQ(delayParameters().value(name.index()), 2.0f);
  param("B", 3.0f);   // shifts P's place
  EXPECT_EQ(delayParameters().nameAt(name.index()), "P");
  delayParameters().clear();
  EXPECT_EQ(name.index(), -1);
  // The name is listed again after the clear, which shows that the last index call really searched
  // the table instead of answering from its cache.
  EXPECT_EQ(std::string(delayParameters().unknownNamesText().c_str()), "P");
}

}  // namespace
}  // namespace tw
