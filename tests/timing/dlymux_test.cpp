// The routing delay of a connection and the delay models of the routing multiplexers.

#include "device/edgemux.h"
#include "device/edgemxcd.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfumux.h"
#include "device/routemux.h"
#include "device/routmxcd.h"
#include "dlytest.h"
#include "foundation/random.h"
#include "timing/dlyconn.h"
#include "timing/dlymux.h"

namespace tw {
namespace {

// Index of a delay by its start edge and its end edge, P for rising and M for falling. The index
// is also the bit number in validMask(): a path that does not invert has PP and MM valid, 1 + 8 =
// 9, and an inverting one has PM and MP, 2 + 4 = 6.
constexpr int PP = 0, PM = 1, MP = 2, MM = 3;
const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L3 = Level::LEVEL3;

// Tests of routingDelay() on hand-built and random connections. The delay runs from the driving
// unit's output through the multiplexers in between up to the input asked, whose own multiplexer
// is not counted.
class RoutingDelayTest : public test::DelayModelTest {
protected:
  void SetUp() override {
    DelayModelTest::SetUp();
    useShippedDie("8410");
  }
};

TEST_F(RoutingDelayTest, AnUndrivenInputClearsTheResultAndStillCounts) {
  RouteMuxCoord local(Point(4, 4), L0, N);
  ElemDelay d;
  // A value left over from an earlier use: routingDelay() has to drop it, not merge into it.
  d.setMax(PP, 3.0f);
  in(local)->routingDelay(d, zero());
  EXPECT_FALSE(d.anyValid());
  // The pair arrives with a count and two sums. Without a driver the sums go back to 0, but the
  // connection is still counted, 2 + 1 = 3.
  RiseFallPair pair{2, 1.0f, 2.0f};
  in(local)->computeRiseFallDelay(pair);
  EXPECT_EQ(pair.count, 3);
  EXPECT_EQ(pair.rise, 0.0f);
  EXPECT_EQ(pair.fall, 0.0f);
}

TEST_F(RoutingDelayTest, AnInputDrivenByAUnitGetsTheStartUnchanged) {
  RouteMuxCoord local(Point(4, 4), L0, N);
  in(local)->attachDriver(unitOutput(Point(4, 4)));
  ElemDelay start;
  // Just two of the four pairs are valid, so the mask of 1 + 4 = 5 shows that missing pairs are
  // not filled in.
  start.setMax(PP, 1.25f);
  start.setMax(MP, 0.5f);
  ElemDelay d;
  in(local)->routingDelay(d, start);
  EXPECT_EQ(d.validMask(), start.validMask());
  EXPECT_EQ(d.get(PP), 1.25f);
  EXPECT_EQ(d.get(MP), 0.5f);
}

TEST_F(RoutingDelayTest, ANearMultiplexerBeforeAnOutputMultiplexerAddsNothingOfItsOwn) {
  // The near and the output multiplexer names both get parameters here, so a contribution of the
  // near one would show up as a larger result than the output multiplexer alone gives.
  delayParameters().clear();
  for (const char* base : {"NCOut", "NNCOut", "NOutBdry", "NNOutBdry", "NOut", "NNOut"})
    delay(base, 1.0f, 2.0f);
  // Row 3 is the far end of the block going north: near, then output multiplexer.
  NearMuxCoord nearMux(Point(5, 3), N);
  OutMuxCoord outMux(Point(5, 3), N);
  RouteMuxCoord after(Point(5, 4), L0, N);
  chain(unitOutput(Point(5, 2)), {&nearMux, &outMux, &after});

  ElemDelay expected;
  // Taken once the chain is connected, because the parameter name a multiplexer uses depends on
  // the code its driver selects.
  muxAt(outMux).addDelay(expected, zero());
  // Without this check two empty results would compare equal and the test would prove nothing.
  ASSERT_TRUE(expected.anyValid());
  ElemDelay d;
  in(after)->routingDelay(d, zero());
  EXPECT_EQ(d.validMask(), expected.validMask());
  for (int pair = 0; pair < 4; ++pair) EXPECT_EQ(d.get(pair), expected.get(pair)) << pair;
}

TEST_F(RoutingDelayTest, AFarMultiplexerAddsNothing) {
  FarMuxCoord far(Point(5, 3), N);
  OutMuxCoord outMux(Point(5, 3), N);
  muxAt(outMux);
  ElemDelay start = zero();
  // Raises PP from 0 to 0.75 and leaves MM at 0, so a plain pass gives back exactly these two
  // pairs, mask 9.
  start.setMax(PP, 0.75f);
  ElemDelay d;
  muxAt(far).addDelay(d, start);
  EXPECT_EQ(d.validMask(), 9u);
  EXPECT_EQ(d.get(PP), 0.75f);
}

TEST_F(RoutingDelayTest, TheDefaultAddDelayGivesZeroes) {
  test::FakeResource plain(PfuCoord(Point(1, 1)), 1, 1, &top());
  RiseFallPair pair{0, 1.0f, 2.0f};
  plain.addRiseFallDelay(pair);
  EXPECT_EQ(pair.count, 1);
  EXPECT_EQ(pair.rise, 0.0f);
  EXPECT_EQ(pair.fall, 0.0f);
  // The default from an output to an input passes the source on, merged.
  ElemDelay d, s = zero();
  // The target starts with a pair of its own. Unlike routingDelay(), this call merges: bit 1 stays
  // and bits 0 and 3 from the source join it, 2 + 9 = 11.
  d.setMax(PM, 4.0f);
  plain.addOutputToInputDelay(d, s, nullptr, nullptr);
  EXPECT_EQ(d.validMask(), 11u);
}

// One multiplexer lies between the unit and the last input, so its delay is added once: rise 1 + 1
// = 2 and fall 3 + 2 = 5. Both candidate names carry the same numbers, so the result does not
// depend on which of them the select code picks.
TEST_F(RoutingDelayTest, RiseAndFallComeBackFromTheChain) {
  delayParameters().clear();
  delay("NOut", 1.0f, 2.0f);   // a unit's output is not inverted by the neighbour level
  delay("NNOut", 1.0f, 2.0f);
  RouteMuxCoord local(Point(4, 4), L0, N);
  in(local)->attachDriver(unitOutput(Point(4, 4)));
  RouteMuxCoord next(Point(4, 5), L0, N);
  in(next)->attachDriver(out(local));
  RiseFallPair pair{0, 1.0f, 3.0f};
  in(next)->computeRiseFallDelay(pair);
  EXPECT_EQ(pair.count, 1);
  EXPECT_EQ(pair.rise, 2.0f);
  EXPECT_EQ(pair.fall, 5.0f);
}

// The parameter indexes the models keep give the delays that fresh lookups give, also after
// another delay file has replaced the table.
TEST_F(RoutingDelayTest, KeptLookupsGiveTheDelaysOfFreshOnes) {
  const String data(TW_TEST_SOURCE_DIR "/data");
  RandomGenerator random;
  std::vector<PhInput*> ends;
  for (int i = 0; i < 200; ++i) {
    Point p(random.next() % 100 + 4, random.next() % 100 + 4);
    // Follows up to five wires from a random unit's output. A walk may end without an input, which
    // is why the number of ends is checked before they are used.
    PhInput* end = test::followWires(top().siteCreate(PfuCoord(p))->outputAt(0), 5, random);
    if (end != nullptr) ends.push_back(end);
  }
  ASSERT_GT(ends.size(), 100u);
  // The second file replaces the table under the same connections. An index kept from the first
  // file would then point at the wrong parameter.
  for (const char* file : {"8410-2.dly", "8410-3.dly"}) {
    ASSERT_TRUE(readDelayParameters(data, String(file)));
    for (PhInput* end : ends) {
      ElemDelay kept, fresh;
      end->routingDelay(kept, zero());
      // The first call may fill the kept indexes and the second then uses them. As routingDelay()
      // clears its result first, only the second call's values remain in kept.
      end->routingDelay(kept, zero());
      delayParameters().invalidateLookups();
      end->routingDelay(fresh, zero());
      ASSERT_EQ(kept.validMask(), fresh.validMask());
      for (int pair = 0; pair < 4; ++pair) ASSERT_EQ(kept.get(pair), fresh.get(pair));
    }
  }
  // Names the models ask for but the file lacks would be listed here. Reading a file clears the
  // list, so this covers the last file read.
  EXPECT_EQ(std::string(delayParameters().unknownNamesText().c_str()), "");
}

// The fan-out loads kept per output give the delays and loads of a plain recomputation,
// warm and after connections change.
TEST_F(RoutingDelayTest, KeptFanOutLoadsGiveTheValuesOfFreshOnes) {
  const String data(TW_TEST_SOURCE_DIR "/data");
  ASSERT_TRUE(readDelayParameters(data, String("8410-2.dly")));
  RandomGenerator random;
  std::vector<PhInput*> ends;
  std::vector<PhConn*> muxes;
  for (int i = 0; i < 200; ++i) {
    Point p(random.next() % 100 + 4, random.next() % 100 + 4);
    PhInput* end = test::followWires(top().siteCreate(PfuCoord(p))->outputAt(0), 5, random);
    if (end == nullptr) continue;
    ends.push_back(end);
    // Walks back from the end towards the unit, through input 0 of each multiplexer, and stops
    // where the driver is no multiplexer. It relies on followWires() having left the inputs on the
    // way driven. A multiplexer shared by two chains is stored twice, which does no harm.
    for (PhInput* in = end; in != nullptr && in->owner()->isOnMux();) {
      muxes.push_back(in->owner());
      in = in->driver()->owner()->isOnMux() ? in->driver()->owner()->inputAt(0) : nullptr;
    }
  }
  ASSERT_GT(ends.size(), 100u);
  // Captures the lists by reference, so the second run below sees the ends that were moved in the
  // meantime.
  auto sameDelays = [&] {
    for (PhInput* end : ends) {
      ElemDelay kept, fresh;
      end->routingDelay(kept, zero());
      end->routingDelay(kept, zero());
      // Drops the kept loads, so that the next call has to sum them again. The comparison is
      // exact: kept and fresh sums must not differ even by rounding.
      forgetFanoutLoads();
      end->routingDelay(fresh, zero());
      ASSERT_EQ(kept.validMask(), fresh.validMask());
      for (int pair = 0; pair < 4; ++pair) ASSERT_EQ(kept.get(pair), fresh.get(pair));
    }
    for (PhConn* mux : muxes) {
      // This load may come from the store or be computed now; either way it must equal the plain
      // computation, and asking again must give the same number.
      float kept = fanoutLoad(*mux, 0).value();
      ASSERT_EQ(kept, computeFanoutLoad(*mux, 0).value());
      ASSERT_EQ(fanoutLoad(*mux, 0).value(), kept);
    }
  };
  sameDelays();
  std::vector<float> before;
  for (PhConn* mux : muxes) before.push_back(fanoutLoad(*mux, 0).value());

  // Every other chain's last input moves to another free destination of its driver: the
  // select codes change, and with them the loads of the outputs that reach those inputs.
  for (std::size_t i = 0; i < ends.size(); i += 2) {
    // Frees the input first and remembers its driver, which is needed both to find another
    // destination and to restore the connection.
    PhOutput* driver = ends[i]->detachDriver();
    for (PhInput* input : driver->destinations())
      if (input != ends[i] && !input->isDriven() && input->owner()->constCoord()->isMux()) {
        // The new input takes the old one's place in the list, and the loop ends at once, so each
        // chain moves at most once.
        input->attachDriver(driver);
        ends[i] = input;
        break;
      }
    // True only when no free destination was found: after a move ends[i] is the new, driven input.
    // The old connection is then put back.
    if (!ends[i]->isDriven()) ends[i]->attachDriver(driver);
  }
  // Loads kept from the first run are stale wherever a move changed a select code, so this fails
  // if attaching or detaching does not drop them.
  sameDelays();
  // At least one load must really differ from before the moves, otherwise the second comparison
  // would have tested nothing new.
  bool changed = false;
  for (std::size_t i = 0; i < muxes.size(); ++i)
    changed = changed || fanoutLoad(*muxes[i], 0).value() != before[i];
  EXPECT_TRUE(changed);
}

// ---- the models' names --------------------------------------------------------------------

class MuxModelTest : public RoutingDelayTest {};

// The code is read with its two lowest bits exchanged, so 1 reads as 2, 2 as 1 and 5 as 6. The
// value read decides whether a letter goes in front of the direction's own: W with code 2 gives
// "NW", with code 1 just "W". A direction without a prefix ends the program.
TEST_F(MuxModelTest, DirectionPrefixes) {
  EXPECT_EQ(directionPrefix(2, W), "NW");   // bits 0 and 1 swapped: reads 1
  EXPECT_EQ(directionPrefix(1, W), "W");
  EXPECT_EQ(directionPrefix(1, S), "ES");
  EXPECT_EQ(directionPrefix(1, N), "NN");
  EXPECT_EQ(directionPrefix(5, E), "E");
  EXPECT_THROW(directionPrefix(1, Direction::MAGIC), test::ProgramEnded);
}

TEST_F(MuxModelTest, MagicMultiplexersBySpeedOfTheirPlace) {
  delayParameters().clear();
  delay("MagicSlow", 1.0f, 2.0f);
  delay("MagicFast", 10.0f, 20.0f);
  // From the first point to the second only y changes, and the parameter with it; from the first
  // to the third only x changes, and the parameter stays.
  for (auto [p, rise] : {std::pair{Point(5, 6), 1.0f}, std::pair{Point(5, 7), 10.0f},
                         std::pair{Point(6, 6), 1.0f}}) {
    ElemDelay d;
    muxAt(MagicMuxCoord(p)).addDelay(d, zero());
    EXPECT_EQ(d.validMask(), 6u);   // inverting
    // MP ends on a rising edge and so takes the rise value, although its start edge falls.
    EXPECT_EQ(d.get(MP), rise) << p.x << "," << p.y;
  }
}

TEST_F(MuxModelTest, NearMultiplexerNamesFollowTheSelectedCode) {
  // Every driver of a near multiplexer facing west and south in turn: the code decides.
  for (Direction d : {W, S}) {
    NearMuxCoord nearMux(Point(d == W ? 4 : 5, d == W ? 5 : 4), d);
    PhMux& mux = muxAt(nearMux);
    PtrList sources;
    mux.sources(sources, mux.inputAt(0));
    ASSERT_GT(sources.count(), 0);
    for (ListNode* node = sources.headNode(); node != nullptr; node = node->next) {
      auto* driver = static_cast<PhOutput*>(node->item);
      mux.inputAt(0)->attachDriver(driver);
      // Read after the driver is attached, since the code follows from the connected driver.
      uint8_t code = muxSelectCode(mux);
      std::set<std::string> asked = askedNames([&] {
        ElemDelay out;
        mux.addDelay(out, zero());
      });
      std::string base = directionPrefix(code, d) + "COut";
      EXPECT_TRUE(asked.count(base + "_R")) << base;
      // The expected name above is built with directionPrefix() itself. These fixed spellings
      // catch an error in that function, which would otherwise appear on both sides.
      if (d == W && code == 2) {
        EXPECT_EQ(base, "NWCOut");
      }
      if (d == W && code == 1) {
        EXPECT_EQ(base, "WCOut");
      }
      if (d == S && code == 1) {
        EXPECT_EQ(base, "ESCOut");
      }
      // Frees the input for the next source of the list.
      mux.inputAt(0)->detach();
    }
  }
}

TEST_F(MuxModelTest, TheX1InputMultiplexerOnlyInverts) {
  ElemDelay s;
  s.setMax(PP, 1.5f);
  ElemDelay d;
  std::set<std::string> asked = askedNames([&] { muxAt(PfuMuxCoord(Point(3, 3), 0)).addDelay(d, s); });
  EXPECT_TRUE(asked.empty());
  // The only valid pair goes from PP to PM, bit 1, with its 1.5 unchanged and no parameter looked
  // up.
  EXPECT_EQ(d.validMask(), 2u);
  EXPECT_EQ(d.get(PM), 1.5f);
}

TEST_F(MuxModelTest, ASingleDestinationCarriesNoLoad) {
  // The X1 input multiplexer's output reaches only the unit's X1 input.
  PhMux& x1 = muxAt(PfuMuxCoord(Point(3, 3), 0));
  PhOutput* output = x1.outputAt(0);
  ASSERT_EQ(output->destinations().size(), 1u);
  DelayAccumulator load;
  x1.addFanoutLoads(load, 0);
  EXPECT_EQ(load.value(), 0.0f);
}

// Summing the fan-out load of an output leaves a destination list that a caller walks.
TEST_F(MuxModelTest, AWalkedDestinationListStaysWhileItsLoadsAreSummed) {
  PhMux& local = muxAt(RouteMuxCoord(Point(4, 4), L0, N));
  PhOutput* output = local.outputAt(0);
  // The span does not own the list but views the output's storage. addDelay() sums the loads over
  // the same output; if it rebuilt the list, this loop would walk storage that is gone, so the
  // address is compared at the end.
  std::span<PhInput* const> list = output->destinations();
  ASSERT_GT(list.size(), 1u);
  std::size_t seen = 0;
  for (PhInput* input : list) {
    (void)input;
    ElemDelay d;
    local.addDelay(d, zero());
    ++seen;
  }
  EXPECT_EQ(seen, list.size());
  EXPECT_EQ(output->destinations().data(), list.data());
}

TEST_F(MuxModelTest, ALocalEdgeMultiplexerLoadsOnlyFromTheDriverItSelects) {
  delayParameters().clear();
  param("IOBLoad", 1.5f);
  PhMux& edge = muxAt(EdgeMuxCoord(L0, Side::BOTTOM, 10));
  PtrList sources;
  edge.sources(sources, edge.inputAt(0));
  ASSERT_GT(sources.count(), 1);
  auto* selected = static_cast<PhOutput*>(sources.headNode()->item);
  edge.inputAt(0)->attachDriver(selected);
  for (ListNode* node = sources.headNode(); node != nullptr; node = node->next) {
    auto* driver = static_cast<PhOutput*>(node->item);
    DelayAccumulator load;
    edge.addInputLoad(load, 0, driver);
    uint8_t a = 0, b = 0;
    edge.selectCodeFor(a, selected);
    edge.selectCodeFor(b, driver);
    // The load counts when the asked driver has the same select code as the connected one.
    // Comparing codes instead of pointers also covers sources that share a code.
    EXPECT_EQ(load.value(), a == b ? 1.5f : 0.0f);
  }
}

// ---- clock skew along chip-length lines -----------------------------------------------------

class ClockSkewTest : public test::DelayModelTest {
protected:
  // The delay from a chip-length line entering at the bottom to the input of the
  // multiplexer at the point.
  ElemDelay skewTo(const Point& p) {
    PhMux& line = muxAt(EdgeMuxCoord(L3, Side::BOTTOM, p.x));
    RouteMuxCoord target(p, L0, N);
    ElemDelay d;
    line.addOutputToInputDelay(d, zero(), in(target), line.outputAt(0));
    return d;
  }
  // The difference of the coordinate sums, not a straight-line length: the point (10, 30) enters
  // with 40.
  static int distance(const PhCoord& a, const Point& b) {
    Point g = a.gridPoint();
    return std::abs((b.x + b.y) - (g.x + g.y));
  }
  // The linear values 0.1, 0.2 and 0.3 differ by segment, so a wrong name shows in the result: no
  // suffix for a die without a buffer, 0 up to the buffer and 1 beyond it.
  static void skewTable() {
    delayParameters().clear();
    delay("NSCLSkLin", 0.1f, 0.1f);
    delay("NSCLSkQuad", 0.001f, 0.001f);
    delay("NSCLSkLin0", 0.2f, 0.2f);
    delay("NSCLSkQuad0", 0.002f, 0.002f);
    delay("NSCLSkLin1", 0.3f, 0.3f);
    delay("NSCLSkQuad1", 0.003f, 0.003f);
    delay("NSCLBuffer1", 1.0f, 2.0f);
  }
};

TEST_F(ClockSkewTest, WithoutABufferOneSegment) {
  useShippedDie("8403");
  ASSERT_FALSE(Die::bufferLocation().isSet());
  skewTable();
  Point p(10, 30);
  int dist = distance(EdgeMuxCoord(L3, Side::BOTTOM, 10), p);
  // A quarter of the distance enters the formula linear * g - quadratic * g * g. For a distance of
  // 20, g is 5 and the skew 0.5 - 0.025 = 0.475.
  float g = dist * 0.25f;
  ElemDelay d = skewTo(p);
  EXPECT_EQ(d.validMask(), 9u);
  EXPECT_FLOAT_EQ(d.get(PP), 0.1f * g - 0.001f * g * g);
  // Not at chip length: a copy.
  ElemDelay copy;
  muxAt(EdgeMuxCoord(L1, Side::BOTTOM, 10)).addOutputToInputDelay(copy, zero(), in(RouteMuxCoord(p, L0, N)), nullptr);
  EXPECT_EQ(copy.get(PP), 0.0f);
  EXPECT_EQ(copy.validMask(), 9u);
}

TEST_F(ClockSkewTest, BeyondTheBufferTwoSegmentsAndTheBuffer) {
  useShippedDie("8410");
  ASSERT_TRUE(Die::bufferLocation().isSet());
  int b = Die::bufferLocation().index();
  skewTable();
  EdgeMuxCoord line(L3, Side::BOTTOM, 10);
  Point nearPoint(10, 20), farPoint(10, 100);
  // Both checks make sure that the points lie on different sides of the buffer on this die.
  ASSERT_LT(distance(line, nearPoint), b);
  ASSERT_GE(distance(line, farPoint), b);

  float g = distance(line, nearPoint) * 0.25f;
  EXPECT_FLOAT_EQ(skewTo(nearPoint).get(PP), 0.2f * g - 0.002f * g * g);

  float f = b * 0.25f;
  // The second segment counts from the buffer, not from the edge. The quadratic term is therefore
  // taken for each segment alone and not for the whole length.
  float e = (distance(line, farPoint) - b) * 0.25f;
  ElemDelay d = skewTo(farPoint);
  EXPECT_NEAR(d.get(PP), (0.2f * f - 0.002f * f * f) + 1.0f + (0.3f * e - 0.003f * e * e), 1e-4);
  // Differs from PP only in the buffer, which adds its fall value 2 here and its rise value 1
  // there.
  EXPECT_NEAR(d.get(MM), (0.2f * f - 0.002f * f * f) + 2.0f + (0.3f * e - 0.003f * e * e), 1e-4);
}

}  // namespace
}  // namespace tw
