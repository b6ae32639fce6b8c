// The multiplexers: select codes and where their bits lie, read-back of the driver that a
// code names (the inverse of selectCodeFor), inversion, configuration addresses and words,
// and the kind each coordinate makes.

#include <random>
#include <set>

#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routemux.h"
#include "device/ymux.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::FakeSource;
using test::ProgramEnded;
using test::taggedText;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST, NC = Direction::N_CLOCK, SC = Direction::S_CLEAR;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;

// Tests build multiplexers in a real tile tree and feed them either from other multiplexers of
// that tree or from fake sources the fixture owns. The fakes let a test pick the driver class and
// code that select codes depend on, without placing real sites.
class MuxTest : public test::TileTest {
protected:
  // A driver of a chosen class and code at a coordinate the tile tree does not hold.
  PhOutput* source(const PhCoord& coord, int driverClass, int driverCode) {
    // The sources are held by pointer, so growth of the vector never moves one. An output handed
    // out here stays valid until TearDown, which matters because inputs in the tree keep pointing
    // at it.
    fakes_.push_back(std::make_unique<FakeSource>(coord, driverClass, driverCode, &top()));
    return fakes_.back()->outputAt(0);
  }
  // Each call makes a new fake, so two calls for the same point give different outputs. A test
  // that compares driver pointers must keep the first one.
  PhOutput* fuOutput(const Point& p) { return source(PfuCoord(p), 0, 4); }
  PhOutput* globalOutput(GlobalSignal g) {
    int driverClass = g.isRegisterAccess() ? 2 : 0;
    // The table is indexed by the signal's value, so only values 0 to 9 may be passed. Codes 9 to
    // 12 occur twice, which is why the driver class has to go along with the code.
    int codes[] = {9, 10, 11, 12, 13, 14, 10, 11, 12, 9};
    return source(GlobalCoord(g), driverClass, codes[g.value()]);
  }
  // The coordinate decides which kind is made: a level 0 north wire at (5,7) yields a near
  // multiplexer, while (5,6) yields a routing one. Choose the point with that in mind.
  PhOutput* out(const PhCoord& coord) { return top().muxObjectCreate(coord)->outputAt(0); }

  bool codeFor(PhMux& mux, PhOutput* driver, uint8_t& code) {
    // Called for its side effect: it makes the input. A multiplexer without one refuses every
    // driver, as the end of RoutingCodesByDriverClass shows.
    mux.inputAt(0);
    return mux.selectCodeFor(code, driver);
  }
  // Drops the success flag, so use it where a code is expected. For a driver that may be refused,
  // take the overload above and check its result.
  int codeFor(PhMux& mux, PhOutput* driver) {
    uint8_t code;
    codeFor(mux, driver, code);
    return code;
  }

  void TearDown() override {
    // The fakes' outputs may drive inputs of the tree: the tree goes first.
    top_.reset();
    fakes_.clear();
    TileTest::TearDown();
  }

  std::vector<std::unique_ptr<FakeSource>> fakes_;
};

// ---- select codes ------------------------------------------------------------------------

TEST_F(MuxTest, RoutingCodesByDriverClass) {
  auto& east = mux<PhRouteMux>(RouteMuxCoord(Point(5, 6), L0, E));
  // The drivers stand at (9,9), nowhere near the multiplexer at (5,6), and still get their codes.
  // The choice rests on the driver's class and code and not on its distance, so callers must not
  // take a code as proof that the wire reaches.
  EXPECT_EQ(codeFor(east, out(RouteMuxCoord(Point(9, 9), L0, N))), 1);
  EXPECT_EQ(codeFor(east, out(RouteMuxCoord(Point(9, 9), L0, S))), 3);
  EXPECT_EQ(codeFor(east, out(RouteMuxCoord(Point(9, 9), L0, E))), 2);
  uint8_t code;
  // A west wire cannot turn back into an east one. Refusal also overwrites the code with
  // kNoSelect, so no earlier value is left in it.
  EXPECT_FALSE(codeFor(east, out(RouteMuxCoord(Point(9, 9), L0, W)), code));
  EXPECT_EQ(code, kNoSelect);
  EXPECT_EQ(codeFor(east, fuOutput(Point(5, 6))), 0);

  auto& north1 = mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, N));
  EXPECT_EQ(codeFor(north1, out(RouteMuxCoord(Point(5, 3), L1, N))), 9);
  EXPECT_FALSE(codeFor(north1, fuOutput(Point(5, 7)), code));
  EXPECT_EQ(code, kNoSelect);

  // On the chip edge a constant line takes the code of the forward wire it stands for.
  auto& west = mux<PhRouteMux>(RouteMuxCoord(Point(0, 9), L1, W));
  EXPECT_EQ(codeFor(west, globalOutput(GlobalSignal::GLOBAL_ONE)), 11);
  EXPECT_TRUE(west.isInvertingFrom(globalOutput(GlobalSignal::GLOBAL_ONE)));
  // Only some global lines have a code here: the clock line is refused at the very place where the
  // constant is accepted.
  EXPECT_FALSE(codeFor(west, globalOutput(GlobalSignal::GLOBAL_CLK), code));

  auto& clear = mux<PhRouteMux>(RouteMuxCoord(Point(5, 16), L2, SC));
  EXPECT_EQ(codeFor(clear, globalOutput(GlobalSignal::GLOBAL_CLR)), 0);
  auto& clock = mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, NC));
  // Clock codes use both nibbles. 0x20 has its choice, 2, in the high nibble with 0 below, while
  // 0xF2 has its choice, 2, in the low nibble under a high nibble of 15.
  EXPECT_EQ(codeFor(clock, globalOutput(GlobalSignal::GLOBAL_G1)), 0x20);
  EXPECT_EQ(codeFor(clock, out(OutMuxCoord(Point(5, 7), N))), 0xF2);

  // No input yet: nothing can be selected.
  auto& fresh = mux<PhRouteMux>(RouteMuxCoord(Point(9, 10), L0, S));
  // Asks the multiplexer directly, because codeFor would make the missing input and hide the case.
  EXPECT_FALSE(fresh.selectCodeFor(code, out(RouteMuxCoord(Point(9, 11), L0, S))));
  EXPECT_EQ(code, kNoSelect);
  uint8_t high;
  EXPECT_EQ(splitNibbles(0xF2, high), 2);
  EXPECT_EQ(high, 15);
}

TEST_F(MuxTest, BlockEndCodes) {
  auto& near = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N));
  EXPECT_EQ(codeFor(near, fuOutput(Point(5, 7))), 0);
  EXPECT_FALSE(near.isInvertingFrom(fuOutput(Point(5, 7))));
  // The near multiplexer inverts a wire but not the function unit's output, so the polarity of a
  // signal depends on which driver is chosen.
  EXPECT_TRUE(near.isInvertingFrom(out(RouteMuxCoord(Point(5, 6), L0, N))));

  auto& far = mux<PhFarMux>(FarMuxCoord(Point(5, 127), N));
  PhOutput* one = globalOutput(GlobalSignal::GLOBAL_ONE);
  PhOutput* zero = globalOutput(GlobalSignal::GLOBAL_ZERO);
  // Both constants select code 6. Only the inversion answer tells them apart: no inversion for
  // one, inversion for zero.
  EXPECT_EQ(codeFor(far, one), 6);
  EXPECT_EQ(codeFor(far, zero), 6);
  EXPECT_FALSE(far.isInvertingFrom(one));
  EXPECT_TRUE(far.isInvertingFrom(zero));

  auto& outMux = mux<PhOutMux>(OutMuxCoord(Point(5, 7), N));
  EXPECT_EQ(codeFor(outMux, out(NearMuxCoord(Point(5, 7), N))), 0);
  EXPECT_EQ(codeFor(outMux, out(FarMuxCoord(Point(5, 7), N))), 1);
  uint8_t code;
  // The output multiplexer chooses between the near and the far one only, so a wire is refused
  // although its own near multiplexer could take it.
  EXPECT_FALSE(codeFor(outMux, out(RouteMuxCoord(Point(5, 6), L0, N)), code));
  EXPECT_EQ(code, kNoSelect);
  EXPECT_FALSE(outMux.isInvertingFrom(out(NearMuxCoord(Point(5, 7), N))));

  int index;
  EXPECT_TRUE(near.inputIndexByName("IN", index));
  EXPECT_EQ(index, 0);
  // Input names are matched with regard to case.
  EXPECT_FALSE(near.inputIndexByName("in", index));
  EXPECT_TRUE(far.outputIndexByName("OUT", index));
}

TEST_F(MuxTest, EdgeCodes) {
  auto& clock = mux<PhEdgeMux>(EdgeMuxCoord::fromDirection(L1, NC, 9));
  EXPECT_EQ(codeFor(clock, source(IobCoord(Side::BOTTOM, 9), 1, 9)), 7);
  EXPECT_EQ(codeFor(clock, out(RouteMuxCoord(Point(9, 0), L0, N))), 1);
  auto& clear = mux<PhEdgeMux>(EdgeMuxCoord::fromDirection(L2, SC, 9));
  EXPECT_EQ(codeFor(clear, globalOutput(GlobalSignal::GLOBAL_CLR)), 0);

  auto& local = mux<PhEdgeMux>(EdgeMuxCoord(L0, Side::BOTTOM, 9));
  PhOutput* pad = top().siteCreate(PadCoord(Side::BOTTOM, 9))->outputAt(0);
  EXPECT_EQ(codeFor(local, pad), 1);
  uint8_t code;
  EXPECT_FALSE(codeFor(local, out(RouteMuxCoord(Point(9, 1), L0, S)), code));

  auto& chip = mux<PhEdgeMux>(EdgeMuxCoord(L3, Side::LEFT, 20));
  EXPECT_EQ(codeFor(chip, globalOutput(GlobalSignal::GLOBAL_REGDATA)), 6);
  EXPECT_EQ(codeFor(chip, globalOutput(GlobalSignal::GLOBAL_WREN)), 5);
  // Zero and one share code 0 here, so the code alone does not say which constant drives the
  // multiplexer.
  EXPECT_EQ(codeFor(chip, globalOutput(GlobalSignal::GLOBAL_ZERO)), 0);
  EXPECT_EQ(codeFor(chip, globalOutput(GlobalSignal::GLOBAL_ONE)), 0);
}

TEST_F(MuxTest, EdgeInversion) {
  PhOutput* one = globalOutput(GlobalSignal::GLOBAL_ONE);
  IobCoord iob(Side::LEFT, 20);
  FakeSource* site = nullptr;
  // The returned output 0 is not enough, since the table below needs outputs 0 to 3. The source
  // itself is therefore fetched from the fixture, which keeps it alive for the whole test.
  source(iob, 1, 9);
  site = fakes_.back().get();
  struct Case {
    Level level;
    int output;   // of the I/O block; -1 for the register lines below
    bool inverted;
  } cases[] = {
      {L0, 1, true},  {L0, 0, true},  {L1, 0, true},  {L1, 3, true},
      {L1, 1, false}, {L2, 0, true},  {L2, 3, false}, {L3, 3, true},
      {L3, 2, false},
  };
  // Inversion depends on level and output together: output 3 is inverted on levels 1 and 3 but not
  // on level 2. The constant one is inverted on all four levels.
  for (const Case& c : cases) {
    auto& m = mux<PhEdgeMux>(EdgeMuxCoord(c.level, Side::LEFT, 20));
    EXPECT_EQ(m.isInvertingFrom(site->outputAt(c.output)), c.inverted)
        << c.level << " " << c.output;
    EXPECT_TRUE(m.isInvertingFrom(one));
  }
  auto& l2 = mux<PhEdgeMux>(EdgeMuxCoord(L2, Side::LEFT, 20));
  EXPECT_TRUE(l2.isInvertingFrom(globalOutput(GlobalSignal::GLOBAL_RDEN)));
  EXPECT_FALSE(l2.isInvertingFrom(globalOutput(GlobalSignal::GLOBAL_CLK)));
  auto& l3 = mux<PhEdgeMux>(EdgeMuxCoord(L3, Side::LEFT, 20));
  EXPECT_TRUE(l3.isInvertingFrom(globalOutput(GlobalSignal::GLOBAL_REGDATA)));
  EXPECT_FALSE(l3.isInvertingFrom(globalOutput(GlobalSignal::GLOBAL_WREN)));
  EXPECT_FALSE(l3.isInvertingFrom(nullptr));   // no driver
}

// ---- where the code bits lie -------------------------------------------------------------

TEST_F(MuxTest, WhereTheCodeBitsLie) {
  HighTile& chip = top();
  auto& north1 = mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, N));
  // Code 9 is binary 1001. Its low pair 01 goes to bits 0 and 1 of byte 1 and its high pair 10,
  // which is 2, to the same bits of byte 2.
  north1.setSelect(9);
  EXPECT_EQ(north1.configByte(1) & 3, 1);
  EXPECT_EQ(north1.configByte(2) & 3, 2);
  auto& north2 = mux<PhRouteMux>(RouteMuxCoord(Point(5, 15), L2, N));
  auto& north1b = mux<PhRouteMux>(RouteMuxCoord(Point(5, 15), L1, N));
  north1b.setSelect(2);
  // Written after the level 1 code of the same cell, which is then read back as 2: a write must
  // change its own bits and keep the neighbour's.
  north2.setSelect(5);
  EXPECT_EQ((north2.configByte(1) >> 2) & 7, 5);
  EXPECT_EQ(north1b.select(), 2);
  auto& local = mux<PhRouteMux>(RouteMuxCoord(Point(5, 6), L0, W));
  // A level 0 wire has two select bits, so 7 is cut to 3 without complaint. Callers must keep
  // codes within the width of the kind.
  local.setSelect(7);
  EXPECT_EQ(local.select(), 3);

  auto& clock = mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, NC));
  // The low nibble 0 goes to bits 1 and 2 of the multiplexer's own byte 0, the high nibble 2 to
  // bits 2 and 3 of byte 4 in the cell one column to the left.
  clock.setSelect(0x20);
  EXPECT_EQ((clock.configByte(0) >> 1) & 3, 0);
  EXPECT_EQ((chip.cellAt(Point(4, 7))->configByte(4) >> 2) & 3, 2);
  // A high nibble of F means that the neighbouring cell's field is not written. It keeps the 2
  // from the previous code, while the own field changes to 2.
  clock.setSelect(0xF2);
  EXPECT_EQ((clock.configByte(0) >> 1) & 3, 2);
  EXPECT_EQ((chip.cellAt(Point(4, 7))->configByte(4) >> 2) & 3, 2);   // left alone

  auto& far = mux<PhFarMux>(FarMuxCoord(Point(5, 8), S));
  auto& outMux = mux<PhOutMux>(OutMuxCoord(Point(5, 8), S));
  // Code 5 is binary 101. The low pair 01 lands in byte 0, which the near multiplexer shares, and
  // the third bit in bit 7 of byte 1. The far multiplexer therefore reads back 1, and the output
  // multiplexer reads that third bit as its own code 1.
  far.setSelect(5);
  EXPECT_EQ(chip.cellAt(Point(5, 8))->configByte(0) & 3, 1);
  EXPECT_EQ(far.configByte(1) >> 7, 1);
  EXPECT_EQ(far.select(), 1);
  EXPECT_EQ(outMux.select(), 1);
  auto& near = mux<PhNearMux>(NearMuxCoord(Point(9, 8), S));
  // The near multiplexer has just the two shared bits, so 5 is stored as 1 and the third bit is
  // lost.
  near.setSelect(5);
  EXPECT_EQ(chip.cellAt(Point(9, 8))->configByte(0), 1);
  EXPECT_EQ(chip.cellAt(Point(9, 8))->childByte(0, S, 9), 0);

  auto& edge = mux<PhEdgeMux>(EdgeMuxCoord(L1, Side::BOTTOM, 9));
  // Code 5 is split differently on an edge: its lowest bit 1 goes to bit 3 of byte 1, and the
  // remaining 10, which is 2, to bits 3 and 4 of byte 2.
  edge.setSelect(5);
  EXPECT_EQ((chip.childByte(1, Side::BOTTOM, 9) >> 3) & 1, 1);
  EXPECT_EQ((chip.childByte(2, Side::BOTTOM, 9) >> 3) & 3, 2);
  EXPECT_EQ(edge.select(), 5);

  auto& x1 = mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 0));
  x1.setSelect(4);
  EXPECT_EQ(chip.cellAt(Point(5, 6))->configByte(1), 0x40);
  auto& magic = mux<PhMagicMux>(MagicMuxCoord(Point(5, 6)));
  magic.setSelect(1);
  EXPECT_EQ(chip.cellAt(Point(5, 6))->configByte(2), 0x80);
}

// Every multiplexer of a position keeps its own bits: codes written to all of them in turn
// read back unchanged, over random rounds. The near and far multiplexers share their two
// low bits and the far one's third bit is the output multiplexer's code.
TEST_F(MuxTest, EveryKindRoundTripsThroughItsBytes) {
  HighTile& chip = top();
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 random(314159);
  // These are the two forms a clock code takes here: F above a choice of 1 to 3, or a choice of 0
  // to 3 above a zero. The list keeps to them because the test expects each code to read back
  // unchanged.
  const std::vector<uint8_t> clockCodes = {0xF1, 0xF2, 0xF3, 0x00, 0x10, 0x20, 0x30};
  std::vector<PhMux*> muxes;
  for (Point p : {Point(15, 15), Point(16, 16), Point(12, 12), Point(3, 3), Point(4, 4),
                  Point(5, 6), Point(6, 3), Point(7, 3)}) {
    LowTile* cell = chip.cellCreate(p);
    cell->createAllMuxes();
    for (int slot = 0; slot < cell->muxCount(); ++slot)
      if (PhMux* m = cell->muxInSlot(slot)) muxes.push_back(m);
  }
  for (int position : {0, 9, 127})
    for (Side side : {Side(Side::BOTTOM), Side(Side::TOP), Side(Side::LEFT), Side(Side::RIGHT)})
      for (int level = 0; level < 4; ++level)
        muxes.push_back(chip.muxCreate(EdgeMuxCoord(Level(level), side, position)));
  // The loop above reaches edge multiplexers by side and level, which leaves out the clock and
  // clear ones. They are added by direction.
  for (int position : {0, 9, 127}) {
    muxes.push_back(chip.muxCreate(EdgeMuxCoord::fromDirection(L1, NC, position)));
    muxes.push_back(chip.muxCreate(EdgeMuxCoord::fromDirection(L2, SC, position)));
  }

  // The codes each kind can hold.
  auto draw = [&](PhMux* m) -> uint8_t {
    // The bounds follow the number of select bits: 2 for one bit, 4 for two, 8 for three and 16
    // for four. A larger code would be cut on writing and fail the comparison.
    const PhCoord& c = *m->constCoord();
    auto upTo = [&](int n) { return static_cast<uint8_t>(random() % n); };
    if (c.isPfuMux()) return upTo(8);
    if (c.isMagicMux() || c.isOutMux()) return upTo(2);
    if (c.isNearMux()) return upTo(4);
    // All three bits are drawn although the far multiplexer reads back only two, since the third
    // is what the output multiplexer is checked against.
    if (c.isFarMux()) return upTo(8);
    if (c.isEdgeMux()) return c.level() == L0 && !c.direction().isNClock() ? upTo(2) : upTo(8);
    if (c.direction() == NC) return clockCodes[random() % clockCodes.size()];
    if (c.level() == L0) return upTo(4);
    if (c.level() == L1 && c.direction() != SC) return upTo(16);
    return upTo(8);
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> codes;
    for (PhMux* m : muxes) {
      // A code is stored for every multiplexer, even the near and output ones that are not
      // written, so that codes[i] goes on belonging to muxes[i].
      codes.push_back(draw(m));
      // The near multiplexer writes the far one's bits: draw it first, the far one after.
      if (!m->constCoord()->isNearMux() && !m->constCoord()->isOutMux()) m->setSelect(codes.back());
    }
    // Reading starts only after the whole round is written. Checking each code right after its own
    // write would miss a later write that spoils a neighbour's bits.
    for (std::size_t i = 0; i < muxes.size(); ++i) {
      PhMux* m = muxes[i];
      const PhCoord& c = *m->constCoord();
      if (c.isNearMux() || c.isOutMux()) {
        auto* far = static_cast<PhMux*>(
            chip.objectAt(FarMuxCoord(c.point(), c.direction())));
        // The far multiplexer's place in the list gives its code, so it must be in the list. With
        // far code 6, binary 110, the near multiplexer reads 2 and the output multiplexer 1.
        uint8_t farCode = codes[std::find(muxes.begin(), muxes.end(), far) - muxes.begin()];
        EXPECT_EQ(m->select(), c.isNearMux() ? (farCode & 3) : (farCode >> 2)) << m->describe();
        continue;
      }
      uint8_t expected = c.isFarMux() ? (codes[i] & 3) : codes[i];
      ASSERT_EQ(m->select(), expected) << m->describe() << " round " << round;
    }
  }
}

// ---- read-back ---------------------------------------------------------------------------

// For every code a routing or input multiplexer can hold, the driver read back from the
// code is one the multiplexer would select with that code.
TEST_F(MuxTest, ReadBackIsTheInverseOfTheSelectCode) {
  HighTile& chip = top();
  int n = chip.cellsPerSide();
  int checked = 0;
  std::vector<Point> cells = {Point(5, 6),   Point(3, 3),   Point(4, 4),   Point(15, 15),
                              Point(16, 16), Point(0, 0),   Point(n - 1, n - 1),
                              Point(n - 1, 0), Point(0, n - 1), Point(63, 64), Point(64, 63),
                              Point(31, 19), Point(2, 127), Point(127, 48)};
  for (Point p : cells) {
    LowTile* cell = chip.cellCreate(p);
    cell->createAllMuxes();
    for (int slot = 0; slot < cell->muxCount(); ++slot) {
      PhMux* m = cell->muxInSlot(slot);
      if (m == nullptr) continue;
      auto* route = dynamic_cast<PhRouteMux*>(m);
      auto* input = dynamic_cast<PhFuMux*>(m);
      if (route == nullptr && input == nullptr) continue;
      // All 256 values are tried because clock codes fill a whole byte. Codes that name no driver
      // give a null coordinate and are skipped.
      for (int code = 0; code < 256; ++code) {
        CoordPtr driver = route != nullptr ? route->driverCoordFor(static_cast<uint8_t>(code))
                                           : input->driverCoordFor(static_cast<uint8_t>(code));
        if (!driver) continue;
        SCOPED_TRACE(testing::Message() << m->describe() << " code " << code << " from "
                                        << taggedText(*driver));
        // The previous code left its driver attached. Without the detach, the driver examined
        // below might not come from this code.
        m->inputAt(0)->detach();
        m->setSelect(static_cast<uint8_t>(code));
        // The code must survive its bits whole, so driverCoordFor may answer only for codes that
        // the multiplexer can store.
        ASSERT_EQ(m->select(), code);
        if (driver->isPfu() || driver->isGlobal()) {
          // Their sites are made elsewhere: a stand-in of the same class and code.
          PhOutput* stand = driver->isPfu() ? fuOutput(driver->point())
                                            : globalOutput(driver->globalSignal());
          m->inputAt(0)->attachDriver(stand);
        } else {
          // Goes from the stored bits to a connection. Nothing in this test makes the driving
          // multiplexers beforehand, so the call has to provide one wherever it does not exist
          // yet.
          m->connectFromConfig();
          PhOutput* attached = m->inputAt(0)->driver();
          ASSERT_NE(attached, nullptr);
          EXPECT_TRUE(attached->owner()->constCoord()->equals(*driver));
        }
        uint8_t back;
        // Closes the circle: code to coordinate, coordinate to attached driver, driver back to the
        // same code.
        EXPECT_TRUE(m->selectCodeFor(back, m->inputAt(0)->driver()));
        EXPECT_EQ(back, code);
        ++checked;
      }
    }
  }
  // Guards against an empty success: if driverCoordFor named no driver at all, the loops would
  // check nothing and still pass.
  EXPECT_GT(checked, 500);
}

TEST_F(MuxTest, ReadBackExamples) {
  auto& clear = mux<PhRouteMux>(RouteMuxCoord(Point(5, 16), L2, SC));
  EXPECT_EQ(taggedText(*clear.driverCoordFor(0)), "GLOB GLOBAL_CLR");
  EXPECT_EQ(taggedText(*clear.driverCoordFor(5)), "GLOB GLOBAL_ZERO");
  auto& east2 = mux<PhRouteMux>(RouteMuxCoord(Point(31, 5), L2, E));
  // The driver of a level 2 east wire lies 16 columns back: 31 - 16 = 15.
  EXPECT_EQ(taggedText(*east2.driverCoordFor(6)), "ROUTEMUX 15 5 EAST 2");
  auto& clock = mux<PhRouteMux>(RouteMuxCoord(Point(9, 3), L1, NC));
  // The clock wire's driver lies four rows back. From row 3 that would be row -1, off the chip, so
  // the edge multiplexer of column 9 takes its place; from row 7 below it is the wire at row 3.
  EXPECT_EQ(taggedText(*clock.driverCoordFor(0xF1)), "EDGEMUX N_CLOCK 1 9");
  auto& clock2 = mux<PhRouteMux>(RouteMuxCoord(Point(9, 7), L1, NC));
  EXPECT_EQ(taggedText(*clock2.driverCoordFor(0xF1)), "ROUTEMUX 9 3 N_CLOCK 1");
  auto& x1 = mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 0));
  EXPECT_EQ(taggedText(*x1.driverCoordFor(5)), "ROUTEMUX 5 8 SOUTH 1");
  EXPECT_EQ(taggedText(*x1.driverCoordFor(6)), "ROUTEMUX 3 6 EAST 1");
  auto& corner = mux<PhFuMux>(PfuMuxCoord(Point(3, 0), 2));
  // At the corner cell the position of an edge driver is its place along the side: column 3 for
  // the north wire, row 0 for the east one.
  EXPECT_EQ(taggedText(*corner.driverCoordFor(7)), "EDGEMUX NORTH 1 3");
  EXPECT_EQ(taggedText(*corner.driverCoordFor(6)), "EDGEMUX EAST 1 0");
}

TEST_F(MuxTest, ACodeThatNamesNoDriverLeavesTheInputUnconnected) {
  auto& south = mux<PhRouteMux>(RouteMuxCoord(Point(5, 8), L1, S));
  south.setSelect(9);   // no driver of a length-4 south multiplexer has code 9
  south.connectFromConfig();
  PhInput* input;
  // The input may never have been made. Then peekInput fails and the short-circuit keeps the unset
  // pointer from being read.
  EXPECT_FALSE(south.peekInput(input, 0) && input->isDriven());
  EXPECT_TRUE(sawReport(49930));
}

// ---- configuration -----------------------------------------------------------------------

TEST_F(MuxTest, ConfigurationAddresses) {
  uint32_t a;
  // configAddress answers false once the index passes the last field. The near multiplexer has
  // field 0 only; the far one also has field 1, for its third select bit.
  EXPECT_FALSE(mux<PhNearMux>(NearMuxCoord(Point(5, 7), N)).configAddress(1, a));
  EXPECT_TRUE(mux<PhFarMux>(FarMuxCoord(Point(5, 7), N)).configAddress(1, a));
  EXPECT_FALSE(mux<PhFarMux>(FarMuxCoord(Point(5, 7), N)).configAddress(2, a));
  EXPECT_FALSE(mux<PhRouteMux>(RouteMuxCoord(Point(5, 15), L2, N)).configAddress(1, a));
  ASSERT_TRUE(mux<PhRouteMux>(RouteMuxCoord(Point(5, 8), L1, S)).configAddress(1, a));
  EXPECT_EQ(muxAddressDirection(a), S);
  EXPECT_EQ(addressColumnOffset(a), 1u);
  EXPECT_EQ(addressRow(a), 8u);
  ASSERT_TRUE(mux<PhMagicMux>(MagicMuxCoord(Point(5, 6))).configAddress(0, a));
  // Byte 2 is where the magic multiplexer's bit was found in WhereTheCodeBitsLie, so the address
  // and the stored byte agree.
  EXPECT_EQ(a, cellConfigAddress(Point(5, 6), 2));
  EXPECT_FALSE(mux<PhEdgeMux>(EdgeMuxCoord(L2, Side::TOP, 9)).configAddress(1, a));
  EXPECT_FALSE(mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 1)).configAddress(4, a));
  // Byte 2 holds the third select bit of X2 and X3: the input multiplexers have it.
  ASSERT_TRUE(mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 1)).configAddress(2, a));
  EXPECT_EQ(a, cellConfigAddress(Point(5, 6), 2));

  // An address and the bytes it names: the top tile reads what the multiplexer wrote.
  auto& west = mux<PhRouteMux>(RouteMuxCoord(Point(8, 9), L1, W));
  // The code's four bits lie in the upper half of the byte, so 0xB is read back as 0xB0.
  west.setSelect(0xB);
  ASSERT_TRUE(west.configAddress(0, a));
  EXPECT_EQ(top().configByteAt(a, false), 0xB0);
}

TEST_F(MuxTest, WordsWritten) {
  test::RecordingWriter writer;
  setCurrentConfigWriter(&writer);
  top().resetWrittenAddresses();
  struct Case {
    PhMux* mux;
    uint8_t code;
    std::size_t words;
  } cases[] = {
      {&mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, N)), 0xF, 2},
      {&mux<PhRouteMux>(RouteMuxCoord(Point(9, 11), L1, NC)), 0x30, 2},
      {&mux<PhFarMux>(FarMuxCoord(Point(13, 8), S)), 7, 2},
      {&mux<PhNearMux>(NearMuxCoord(Point(17, 8), S)), 3, 1},
      {&mux<PhMagicMux>(MagicMuxCoord(Point(21, 8))), 1, 1},
      {&mux<PhFuMux>(PfuMuxCoord(Point(25, 8), 2)), 7, 2},   // fields 1 and 2; byte 0 is 0
  };
  // The cases stand in different columns, so a word counted for one does not carry bits set by
  // another. The recorder is emptied before each case for the same reason.
  for (const Case& c : cases) {
    writer.words.clear();
    c.mux->setSelect(c.code);
    c.mux->writeConfig();
    EXPECT_EQ(writer.words.size(), c.words) << c.mux->describe();
  }
}

TEST_F(MuxTest, ComputingTheConfiguration) {
  HighTile& chip = top();
  auto& north = mux<PhRouteMux>(RouteMuxCoord(Point(5, 7), L1, N));
  EXPECT_TRUE(north.computeConfig());   // no input at all
  north.inputAt(0);
  EXPECT_TRUE(north.computeConfig());   // no driver
  EXPECT_EQ(north.configByte(1), 0);
  north.inputAt(0)->attachDriver(fuOutput(Point(5, 7)));
  EXPECT_FALSE(north.computeConfig());   // a driver it cannot select
  // Attaching replaces the refused driver without a detach in between, and the next computation
  // must follow the new one.
  north.inputAt(0)->attachDriver(out(RouteMuxCoord(Point(5, 3), L1, N)));
  EXPECT_TRUE(north.computeConfig());
  EXPECT_EQ(north.select(), 9);
  north.markUsed(true);
  // The used masks cover the bits the code occupies, the low two of bytes 1 and 2, whatever the
  // code's value.
  EXPECT_EQ(north.usedByte(1), 0x03);
  EXPECT_EQ(north.usedByte(2), 0x03);

  // An undriven X1 multiplexer takes the code of the driven X2.
  auto& x1 = mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 0));
  auto& x2 = mux<PhFuMux>(PfuMuxCoord(Point(5, 6), 1));
  x2.inputAt(0)->attachDriver(out(RouteMuxCoord(Point(3, 6), L1, E)));
  EXPECT_TRUE(x2.computeConfig());
  // The two inputs number the same wire differently: the east wire at (3,6) is code 5 for X2 but
  // code 6 for X1, as ReadBackExamples shows. The undriven X1 copies the number 5 and does not
  // look up the wire.
  EXPECT_EQ(x2.select(), 5);
  EXPECT_TRUE(x1.computeConfig());
  EXPECT_EQ(x1.select(), 5);

  auto& edge = mux<PhEdgeMux>(EdgeMuxCoord(L1, Side::BOTTOM, 9));
  EXPECT_TRUE(edge.computeConfig());
  EXPECT_EQ(chip.childByte(1, Side::BOTTOM, 9), 0);
  edge.markUsed(true);
  // Bit 3 of byte 1 and bits 3 and 4 of byte 2, the same three bits that hold an edge code of this
  // level.
  EXPECT_EQ(chip.childUsedByte(1, Side::BOTTOM, 9), 0x08);
  EXPECT_EQ(chip.childUsedByte(2, Side::BOTTOM, 9), 0x18);
}

TEST_F(MuxTest, NearAndFarShareTheirLowBits) {
  auto& near = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N));
  auto& far = mux<PhFarMux>(FarMuxCoord(Point(5, 7), N));
  PhOutput* below = out(RouteMuxCoord(Point(5, 3), L1, N));   // far code 4: low bits 0
  PhOutput* above = out(RouteMuxCoord(Point(5, 12), L1, S));   // far code 6: low bits 2
  // The two multiplexers can be driven together only if their codes agree in the two shared bits.
  // While one has no driver, anything suits the other.
  EXPECT_TRUE(near.pairedWith(below));   // nothing drives the near multiplexer yet
  near.inputAt(0)->attachDriver(fuOutput(Point(5, 7)));   // near code 0
  EXPECT_TRUE(near.pairedWith(below));
  EXPECT_FALSE(near.pairedWith(above));
  far.inputAt(0)->attachDriver(above);
  // The far code is 6 with low bits 2, so a near driver of code 2 fits and one of code 3 does not.
  EXPECT_TRUE(far.pairedWithReverse(out(RouteMuxCoord(Point(5, 6), L0, E))));   // code 2
  EXPECT_FALSE(far.pairedWithReverse(out(RouteMuxCoord(Point(6, 7), L0, W))));   // code 3
}

// The near and far multiplexers keep each other once met; the one deleted first leaves the
// other to find (or make) a new partner, never a freed one.
TEST_F(MuxTest, NearAndFarPartnersOutliveEachOther) {
  auto& near = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N));
  // The far multiplexer has not been made yet, so asking for the partner makes it in the tile and
  // links both ways.
  PhBlockEndMux* far = near.partner();
  EXPECT_EQ(far, top().objectAt(FarMuxCoord(Point(5, 7), N)));
  EXPECT_EQ(far->partner(), &near);
  far->removeFromSite();
  // The old far pointer is dead from here on. The new partner is compared with what the tile
  // holds, since a new object may well get the old address.
  PhBlockEndMux* again = near.partner();
  EXPECT_EQ(again, top().objectAt(FarMuxCoord(Point(5, 7), N)));
  EXPECT_EQ(again->partner(), &near);
  near.removeFromSite();
  auto& newNear = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N));
  EXPECT_EQ(again->partner(), &newNear);
}

// The input of a near or far multiplexer knows when its partner's input is not driven, and
// from where it is driven, whichever is made or driven first, also after the partner is
// removed and made again.
TEST_F(MuxTest, BlockEndInputsKnowWhetherAndFromWhereThePartnerIsDriven) {
  PhOutput* driver = fuOutput(Point(5, 7));
  PhInput* far = mux<PhFarMux>(FarMuxCoord(Point(5, 7), N)).inputAt(0);
  // No partner exists yet, which must count as not driven.
  EXPECT_FALSE(far->partnerMayBeDriven());
  auto& near = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N));
  const uint16_t code = wireSourceCode(*driver->owner()->constCoord());
  near.inputAt(0)->attachDriver(driver);
  EXPECT_TRUE(far->partnerMayBeDriven());
  EXPECT_EQ(far->partnerDriverCode(), code);
  // Each input reports on its partner and not on itself: the near one is driven, yet it answers
  // false because the far one is not.
  EXPECT_FALSE(near.inputAt(0)->partnerMayBeDriven());
  near.inputAt(0)->detach();
  EXPECT_FALSE(far->partnerMayBeDriven());
  EXPECT_EQ(far->partnerDriverCode(), 0);
  // The far input driven, then its partner removed and made again.
  far->attachDriver(driver);
  near.removeFromSite();
  // The new near input was not there when the far one was attached, so it has to pick up that
  // state when it is made.
  PhInput* again = mux<PhNearMux>(NearMuxCoord(Point(5, 7), N)).inputAt(0);
  EXPECT_TRUE(again->partnerMayBeDriven());
  EXPECT_EQ(again->partnerDriverCode(), code);
  // Driven before the partner exists.
  mux<PhNearMux>(NearMuxCoord(Point(7, 6), E)).inputAt(0)->attachDriver(driver);
  EXPECT_TRUE(mux<PhFarMux>(FarMuxCoord(Point(7, 6), E)).inputAt(0)->partnerMayBeDriven());
  EXPECT_EQ(mux<PhFarMux>(FarMuxCoord(Point(7, 6), E)).inputAt(0)->partnerDriverCode(), code);
  // Other inputs answer false.
  EXPECT_FALSE(mux<PhRouteMux>(RouteMuxCoord(Point(6, 6), L0, N)).inputAt(0)->partnerMayBeDriven());
}

// A resource counts the inputs attached to all its outputs, as their use counts do, through
// attach, re-attach to another driver and detach.
TEST_F(MuxTest, AttachedLoadsFollowTheUseCounts) {
  PhConn& from = *top().muxObjectCreate(RouteMuxCoord(Point(5, 6), L0, N));
  PhConn& other = *top().muxObjectCreate(RouteMuxCoord(Point(5, 6), L0, E));
  PhInput* a = top().muxObjectCreate(RouteMuxCoord(Point(5, 7), L0, N))->inputAt(0);
  PhInput* b = top().muxObjectCreate(RouteMuxCoord(Point(5, 7), L0, E))->inputAt(0);
  a->attachDriver(from.outputAt(0));
  // An input attached through this call counts as one load, just like one attached with
  // attachDriver.
  b->attach(3, from.outputAt(0));
  EXPECT_EQ(from.attachedLoads(), 2);
  // Re-attaching must take the load off the old resource and add it to the new one; otherwise the
  // first count would stay at 2.
  b->attachDriver(other.outputAt(0));
  EXPECT_EQ(from.attachedLoads(), 1);
  EXPECT_EQ(other.attachedLoads(), 1);
  a->detach();
  b->detachDriver();
  EXPECT_EQ(from.attachedLoads(), 0);
  EXPECT_EQ(other.attachedLoads(), 0);
  EXPECT_EQ(from.outputAt(0)->useCount(), 0);
}

// ---- kinds and names ---------------------------------------------------------------------

TEST_F(MuxTest, CoordinatesMakeTheirKinds) {
  // Row 7 is the last row of a 4-cell block, where a level 0 north wire becomes the near
  // multiplexer. One row lower, or on level 1, the coordinate makes a routing multiplexer.
  EXPECT_NE(dynamic_cast<PhNearMux*>(top().muxObjectCreate(RouteMuxCoord(Point(5, 7), L0, N))),
            nullptr);
  EXPECT_NE(dynamic_cast<PhRouteMux*>(top().muxObjectCreate(RouteMuxCoord(Point(5, 6), L0, N))),
            nullptr);
  EXPECT_NE(dynamic_cast<PhRouteMux*>(top().muxObjectCreate(RouteMuxCoord(Point(6, 7), L1, N))),
            nullptr);
  struct Case {
    const PhCoord* coord;
    const char* text;
  };
  RouteMuxCoord route(Point(6, 11), L1, N);
  FarMuxCoord far(Point(6, 11), N);
  NearMuxCoord near(Point(6, 11), N);
  OutMuxCoord outMux(Point(6, 11), N);
  PfuMuxCoord x2(Point(3, 4), 1);
  MagicMuxCoord magic(Point(5, 6));
  EdgeMuxCoord edge(L1, Side::BOTTOM, 9);
  Case cases[] = {
      {&route, "Length 4 NORTH at (6,11)"}, {&far, "Switch NORTH at (6,11)"},
      {&near, "Local NORTH at (6,11)"},     {&outMux, "SwitchOut Local NORTH at (6,11)"},
      {&x2, "X2 Mux at (3,4)"},             {&magic, "Magic (5,6)"},
      {&edge, "Length 4 NORTH at BOTTOM, 9"},
  };
  for (const Case& c : cases) {
    PhConn* m = top().muxObjectCreate(*c.coord);
    EXPECT_EQ(std::string(m->describe().c_str()), c.text);
    EXPECT_TRUE(m->constCoord()->equals(*c.coord));
    // Edge multiplexers belong to the top tile and the others to the cell at their point. The cast
    // gives both branches a common type.
    EXPECT_EQ(m->siteTile(), c.coord->isEdgeMux() ? static_cast<AObject*>(&top())
                                                  : top().cellAt(c.coord->point()));
  }
  // Built by hand, since this kind has no coordinate. Asking for one, or for anything the kind
  // does not support, ends the program, which the tests see as a ProgramEnded exception.
  PhYMux y(top().cellCreate(Point(1, 1)), 1, 1);
  EXPECT_THROW(y.constCoord(), ProgramEnded);
  EXPECT_THROW(y.computeConfig(), ProgramEnded);
  PtrList list;
  EXPECT_THROW(static_cast<PhMux&>(y).describe(), ProgramEnded);
}

TEST_F(MuxTest, Pads) {
  auto* pad = dynamic_cast<PhPad*>(top().siteCreate(PadCoord(Side::TOP, 7)));
  ASSERT_NE(pad, nullptr);
  int index = -1;
  EXPECT_TRUE(pad->inputIndexByName("DTOPAD", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(pad->inputIndexByName("DFROMPAD", index));
  EXPECT_TRUE(pad->outputIndexByName("OUT", index));
  String name;
  pad->inputName(name, 0);
  EXPECT_EQ(std::string(name.c_str()), "DTOPAD at TOP, 7");
  pad->outputName(name, 0);
  EXPECT_EQ(std::string(name.c_str()), "OUT at TOP, 7");
  std::ostringstream ref;
  int status = 0;
  pad->writeOutputRef(status, ref, pad->outputAt(0));
  // The reference is written without its closing parenthesis.
  EXPECT_EQ(ref.str(), "(PADOUT TOP 7");
  EXPECT_THROW(pad->computeConfig(), ProgramEnded);
  uint8_t code;
  // A pad has no select code and says so by returning false, whereas computing its configuration
  // is a fatal error.
  EXPECT_FALSE(pad->selectCode(code));
}

}  // namespace
}  // namespace tw
