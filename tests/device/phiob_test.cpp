// The I/O-block site: its configuration bits and addresses on each side and their
// read-back, partners and own pads, the inversion through its inputs, names and classes,
// moves around the perimeter, and the settings taken over through placed instances.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::ProgramEnded;

// Exercises one perimeter I/O site at a time on a device tile built over a fresh block layout.
// Each test asks the tile for sites by side and position, gives them state by mapping a logical
// IOB or attaching drivers, and compares the results with hand-written tables. The configuration
// tests run both ways: state is computed into bytes, then the bytes are loaded into a second tile
// and turned back into state. Die data has to be read before the tile is built, so tests that need
// other partners swap the die and rebuild the tile before fetching any site.
const Side B = Side::BOTTOM, T = Side::TOP, L = Side::LEFT, R = Side::RIGHT;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2;

// The bits of each side, as (byte, bit).
struct Bit {
  // The byte is an index as taken by configByte(), and the bit is a shift count from the least
  // significant end, so {2, 7} means 0x80 in byte 2.
  int byte, bit;
};
// The field order matters because the table below is filled by position: swapping two fields here
// silently swaps two settings on all four sides.
struct SideBits {
  Bit enable, delay, padB, pullUp, pullDown, fast;
};
// Indexed by Side::value(), so the rows must stay in the order of the side values. The top and
// bottom rows reach byte 2, while left and right stop at byte 1, in step with the three and two
// bytes that bytesWith() allots.
const SideBits kBits[4] = {
    {{0, 1}, {0, 0}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},   // BOTTOM
    {{0, 6}, {0, 7}, {0, 5}, {2, 7}, {2, 6}, {2, 5}},   // TOP
    {{0, 3}, {1, 3}, {0, 4}, {0, 7}, {0, 6}, {0, 5}},   // LEFT
    {{1, 4}, {0, 4}, {1, 3}, {1, 0}, {1, 1}, {1, 2}},   // RIGHT
};

// Gives the direction that points off the chip at a side. The array is indexed by Side::value()
// and so follows the same order as kBits.
Direction outward(Side side) {
  const Direction d[4] = {Direction::SOUTH, Direction::NORTH, Direction::WEST, Direction::EAST};
  return d[side.value()];
}

// Owns the design and the tile under test. References handed out by iob() belong to the tile that
// was current at the call, so they must be fetched again after newChip().
class PhIobTest : public test::TileTest {
protected:
  // The order counts: the layout must exist and the die must be read before newChip() builds the
  // tile on them.
  void SetUp() override {
    TileTest::SetUp();
    block = test::addBlock(design, "TOP");
    layout = block->defaultLayout();
    useShippedDie("8403");
    newChip();
  }
  // Drops the tile before the base class tears down. Left to the member destructors, it would go
  // only after TearDown() had finished.
  void TearDown() override {
    chip.reset();
    TileTest::TearDown();
  }

  // The old tile is destroyed first; assigning straight from make_unique would build the new one
  // while the old still existed. The layout is then pointed at the new tile.
  void newChip() {
    chip.reset();
    chip = std::make_unique<HighTile>(layout);
    layout->setTopTileObject(chip.get());
  }

  // Creates the site on demand; asking twice for the same place yields the same object, which the
  // partner tests rely on when they compare addresses. Without a tile argument the current chip is
  // used. The cast is unchecked and holds because the coordinate is an IobCoord.
  PhIob& iob(Side side, int position, HighTile* tile = nullptr) {
    HighTile& t = tile != nullptr ? *tile : *chip;
    return *static_cast<PhIob*>(t.siteCreate(IobCoord(side, position)));
  }

  // The pull argument is an ElementType value such as PULLUP, added as a member primitive of the
  // IOB; Undef adds no member.
  SIob* logicalIob(bool enableInverted, bool slow, int pull = Undef) {
    SIob* i = block->createAutoNamedIob();
    i->setEnableInverted(enableInverted);
    i->setSlow(slow);
    if (pull != Undef) i->appendMember(block->createAutoNamedPrimitive(ElementType(pull)));
    return i;
  }

  // An IOB whose input buffer carries MIDDELAY.
  SIob* delayedIob() {
    SIob* i = logicalIob(false, true);
    Primitive* ibuf = block->createAutoNamedPrimitive(ElementType::IBUF);
    Constraint* delay = new FlagConstraint(ibuf, NamedType(NamedType::PRIM),
                                           ConstraintType(ConstraintType::MIDDELAY));
    // The constraint goes on the buffer, not on the IOB, so the site has to find it through the
    // IOB's member.
    EXPECT_TRUE(block->constraints().canAttach(delay));
    block->constraints().attach(delay);
    i->appendMember(ibuf);
    return i;
  }

  // The bytes a site should hold with the given bits set.
  static std::vector<int> bytesWith(Side side, const std::vector<Bit>& bits) {
    std::vector<int> bytes(side.isTopOrBottom() ? 3 : 2, 0);
    for (const Bit& b : bits) bytes[static_cast<size_t>(b.byte)] |= 1 << b.bit;
    return bytes;
  }
  // The length comes from the site itself, so comparing with bytesWith() checks the number of
  // bytes as well as their values.
  static std::vector<int> bytesOf(PhIob& site) {
    std::vector<int> bytes;
    for (int i = 0; i < site.configByteCount(); ++i) bytes.push_back(site.configByte(i));
    return bytes;
  }

  // Makes a die of 48 cells per side without partners, in which BOTTOM 5 has no pad and
  // BOTTOM 6 as its partner, and BOTTOM 6 has BOTTOM 5 as its partner and its own pad.
  void usePartnerDie() {
    std::vector<std::string> lines = test::completeDieLines(3);
    for (std::string& line : lines) {
      // Only the I/O site records are rewritten; other die lines stay as they are.
      if (line.compare(0, 4, "IOB ") != 0) continue;
      // The site name runs from column 4 to the next space: in "IOB B5 ..." that space is at 6,
      // giving the two characters "B5".
      std::string site = line.substr(4, line.find(' ', 4) - 4);
      // The field after the name is the partner and the last one is the pad, so every site starts
      // with no partner and its own pad.
      line = "IOB " + site + " NONE " + site;
    }
    // These two replacements must follow the loop, which would otherwise overwrite them with
    // partnerless records.
    test::replaceLine(lines, "IOB B5", "IOB B5 B6 NONE");
    test::replaceLine(lines, "IOB B6", "IOB B6 B5 B6");
    test::readDieLines(lines);
    // The tile from SetUp() was built under the previous die, so it is replaced; sites fetched
    // earlier must not be used after this.
    newChip();
  }

  static constexpr int Undef = ElementType::Undef;
  // Declared ahead of the tile because block, layout and tile all hang on it; members are
  // destroyed in reverse order.
  Design design;
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
  std::unique_ptr<HighTile> chip;
};

// ---- configuration bits --------------------------------------------------------------------

// On every side each setting sets its own bit, and the bytes read back to the same
// enable polarity and pad-B driver on a fresh top tile.
TEST_F(PhIobTest, BitsOfEachSideReadBackToTheSameState) {
  for (Side side : {B, T, L, R}) {
    const SideBits& bits = kBits[side.value()];
    // The enable bit has the opposite sense on the left: there a set bit means inverted, elsewhere
    // it means not inverted. A new site is inverted, so it shows the bit on the left and no bit on
    // the other sides.
    const bool left = side == L;
    struct Case {
      const char* what;
      // The setting is a function rather than a value because the site and its tile are made anew
      // for each case; the lambdas reach the current chip when they are called.
      std::function<void(PhIob&)> set;
      std::vector<Bit> expected;
    } cases[] = {
        {"new site", [](PhIob&) {}, left ? std::vector<Bit>{bits.enable} : std::vector<Bit>{}},
        {"enable not inverted", [](PhIob& s) { s.setEnableInverted(false); },
         left ? std::vector<Bit>{} : std::vector<Bit>{bits.enable}},
        {"fast, pull-up",
         [&](PhIob& s) { s.setMapped(logicalIob(true, false, ElementType::PULLUP)); },
         left ? std::vector<Bit>{bits.enable, bits.fast, bits.pullUp}
              : std::vector<Bit>{bits.fast, bits.pullUp}},
        {"pull-down",
         [&](PhIob& s) { s.setMapped(logicalIob(false, true, ElementType::PULLDOWN)); },
         left ? std::vector<Bit>{bits.pullDown} : std::vector<Bit>{bits.enable, bits.pullDown}},
        {"input delay",
         [&](PhIob& s) { s.setMapped(delayedIob()); },
         left ? std::vector<Bit>{bits.delay} : std::vector<Bit>{bits.enable, bits.delay}},
        {"pad-B data",
         [&](PhIob& s) {
           // Pad-B data comes from the level 2 routing multiplexer that faces outward from the
           // neighbouring cell. Attaching the driver is enough to set the bit; no logical IOB is
           // mapped.
           CoordPtr source = s.constCoord()->muxCoordAt(L2, outward(side));
           s.inputAt(PhIob::DFORPADB)->attachDriver(chip->muxObjectCreate(*source)->outputAt(0));
         },
         left ? std::vector<Bit>{bits.enable, bits.padB} : std::vector<Bit>{bits.padB}},
    };
    for (Case& c : cases) {
      SCOPED_TRACE(testing::Message() << side.name() << ": " << c.what);
      // A fresh tile per case keeps mappings and drivers of the previous case out of the expected
      // bytes.
      newChip();
      PhIob& site = iob(side, 2);
      c.set(site);
      EXPECT_TRUE(site.computeConfig());
      EXPECT_EQ(bytesOf(site), bytesWith(side, c.expected));

      // A second tile on the same layout starts without any of the site's state, so what it shows
      // can only come from the bytes and the mapped object.
      HighTile image(layout);
      PhIob& back = iob(side, 2, &image);
      for (int i = 0; i < site.configByteCount(); ++i) back.setConfigByte(i, site.configByte(i));
      SObject* logical = nullptr;
      if (site.mappedObject(logical)) back.setMapped(logical);   // the options come from it
      // Starts from the wrong polarity, so the comparison below fails if connectFromConfig()
      // leaves it alone. This has to come after setMapped(), which can itself change the polarity.
      back.setEnableInverted(!site.enableInverted());
      back.connectFromConfig();
      EXPECT_EQ(back.enableInverted(), site.enableInverted());
      PhInput* padB = nullptr;
      // An input that was not found and an input without a driver both count as not driven, so the
      // two sites can be compared whichever of them has the input.
      bool driven = back.peekInput(padB, PhIob::DFORPADB) && padB != nullptr && padB->isDriven();
      PhInput* original = nullptr;
      site.peekInput(original, PhIob::DFORPADB);
      EXPECT_EQ(driven, original != nullptr && original->isDriven());
      if (driven) {
        const PhCoord* from = padB->driver()->owner()->constCoord();
        EXPECT_TRUE(from->isRouteMux());
        EXPECT_EQ(from->level(), L2);
        EXPECT_EQ(from->direction(), outward(side));
      }
      // Computing again from the restored state closes the circle: the bytes must come out as they
      // went in.
      back.computeConfig();
      EXPECT_EQ(bytesOf(back), bytesOf(site));
    }
  }
}

// These defaults are why the "new site" row above expects no delay, fast or pull bits. The partner
// and pad answers come from the shipped die's record for this place.
TEST_F(PhIobTest, UnmappedSiteWithoutPartnerHasNoOptions) {
  PhIob& site = iob(T, 9);
  EXPECT_TRUE(site.lacksMidDelay());
  EXPECT_TRUE(site.isSlow());
  EXPECT_FALSE(site.hasPullup());
  EXPECT_FALSE(site.hasPulldown());
  EXPECT_FALSE(site.hasPartnerIob());
  EXPECT_TRUE(site.hasOwnPad());
}

// Reading back leaves DFORPADB undriven when the pad-B bit is clear, whatever it had.
TEST_F(PhIobTest, ReadBackOfAClearPadBBitDetachesDforpadb) {
  // No configuration byte is set here, so the pad-B bit is clear when the site is read back.
  PhIob& site = iob(R, 4);
  CoordPtr source = site.constCoord()->muxCoordAt(L2, Direction::EAST);
  PhOutput* out = chip->muxObjectCreate(*source)->outputAt(0);
  site.inputAt(PhIob::DFORPADB)->attachDriver(out);
  site.connectFromConfig();
  EXPECT_FALSE(site.inputAt(PhIob::DFORPADB)->isDriven());
  // The driver's own count must drop too; clearing only the input's side of the link would leave
  // this at 1.
  EXPECT_EQ(out->useCount(), 0);
}

// Checks which objects reading back creates around a site. objectAt() only looks up, so a result
// other than null shows that connectFromConfig() made the object.
TEST_F(PhIobTest, ConnectFromConfigReachesTheEdgeMultiplexersAndTheEnable) {
  const int n = Die::cellsPerSide();
  for (Side side : {B, T, L, R}) {
    SCOPED_TRACE(side.name());
    newChip();
    PhIob& site = iob(side, 7);
    site.connectFromConfig();
    for (int level = 0; level <= 3; ++level)
      EXPECT_NE(chip->objectAt(EdgeMuxCoord(Level(level), side, 7)), nullptr) << level;
    // The entries of the clear chain on the top and of the clock chain on the bottom.
    EXPECT_EQ(chip->objectAt(EdgeMuxCoord::fromDirection(L2, Direction::S_CLEAR, 7)) != nullptr,
              side == T);
    EXPECT_EQ(chip->objectAt(EdgeMuxCoord::fromDirection(L1, Direction::N_CLOCK, 7)) != nullptr,
              side == B);
    // The cell beside the site: position runs along x on the bottom and top and along y on the
    // left and right, with the other coordinate at 0 or n - 1.
    Point cell = side == B ? Point(7, 0) : side == T ? Point(7, n - 1)
                 : side == L ? Point(0, 7) : Point(n - 1, 7);
    // The enable is fed at level 1 by that cell's outward multiplexer, whatever the configuration
    // bytes say about polarity.
    PhConn* enable = chip->objectAt(RouteMuxCoord(cell, L1, outward(side)));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(site.inputAt(PhIob::ENTOPADA)->driver(), enable->outputAt(0));
  }
}

// The pad-B bit can only express a routing multiplexer as the source, so a pad's output on this
// input ends the program instead of yielding bytes.
TEST_F(PhIobTest, DforpadbDrivenFromOutsideACellIsAnInternalError) {
  PhIob& site = iob(B, 3);
  PhObject* pad = chip->siteCreate(PadCoord(B, 3));
  site.inputAt(PhIob::DFORPADB)->attachDriver(pad->outputAt(0));
  EXPECT_THROW(site.computeConfig(), ProgramEnded);
}

// The used bytes are a mask kept apart from the configuration bytes. Comparing whole bytes shows
// that no seventh bit is marked, and unmarking must bring each byte back to zero.
TEST_F(PhIobTest, MarkUsedMarksTheSixBitsOnly) {
  for (Side side : {B, T, L, R}) {
    SCOPED_TRACE(side.name());
    PhIob& site = iob(side, 1);
    const SideBits& b = kBits[side.value()];
    site.markUsed(true);
    std::vector<int> used;
    for (int i = 0; i < site.configByteCount(); ++i) used.push_back(site.usedByte(i));
    EXPECT_EQ(used, bytesWith(side, {b.enable, b.delay, b.padB, b.pullUp, b.pullDown, b.fast}));
    site.markUsed(false);
    for (int i = 0; i < site.configByteCount(); ++i) EXPECT_EQ(site.usedByte(i), 0) << i;
  }
}

// ---- addresses -----------------------------------------------------------------------------

TEST_F(PhIobTest, AddressesOfEachSide) {
  const uint32_t last = static_cast<uint32_t>(maxBlockIndex());
  struct Case {
    Side side;
    uint32_t mode, columnHigh, columnLow, rowHigh, rowLow;
    int bytes;
  } cases[] = {
      {B, 2, 0, 0, 0, 1, 3},
      {T, 2, 0, 0, last, 2, 3},
      {L, 1, 0, 1, 0, 0, 2},
      {R, 1, last, 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side.name());
    PhIob& site = iob(c.side, 11);
    // Each byte gets its own value, 0x21 upwards, so that a lookup by address that lands on a
    // neighbouring byte is noticed.
    for (int i = 0; i < c.bytes; ++i) site.setConfigByte(i, static_cast<uint8_t>(0x21 + i));
    for (int i = 0; i < c.bytes; ++i) {
      uint32_t a = 0;
      ASSERT_TRUE(site.configAddress(i, a)) << i;
      EXPECT_EQ(addressMode(a), c.mode);
      EXPECT_EQ(addressColumnOffset(a), static_cast<uint32_t>(i));
      // Mode 2 rows are compared by their row fields and mode 1 rows by their column fields; the
      // zeros in the other fields of the table only fill the places.
      if (c.mode == 2) {
        EXPECT_EQ(addressColumn(a), 11u);
        EXPECT_EQ(addressRowHigh(a), c.rowHigh);
        EXPECT_EQ(addressRowLow(a), c.rowLow);
      } else {
        EXPECT_EQ(addressRow(a), 11u);
        EXPECT_EQ(addressColumnHigh(a), c.columnHigh);
        EXPECT_EQ(addressColumnLow(a), c.columnLow);
      }
      EXPECT_TRUE(isIobEdgeAddress(a));
      EXPECT_EQ(iobAddressSide(a), c.side);
      EXPECT_EQ(iobAddressIndex(a), 11);
      EXPECT_EQ(chip->configByteAt(a, false), site.configByte(i));
    }
    uint32_t a = 0;
    // One past the last byte and a negative index are refused rather than folded into a valid
    // address.
    EXPECT_FALSE(site.configAddress(c.bytes, a));
    EXPECT_FALSE(site.configAddress(-1, a));
  }
}

TEST_F(PhIobTest, WriteConfigEmitsTheWordsOfTheSide) {
  PhIob& site = iob(L, 5);
  site.setConfigByte(0, 0x12);
  site.setConfigByte(1, 0x34);
  test::RecordingWriter writer;
  // The current writer is a global setting and this one is a local object, so it must be reset
  // before the test returns.
  setCurrentConfigWriter(&writer);
  chip->resetWrittenAddresses();
  site.writeConfig();
  setCurrentConfigWriter(nullptr);
  uint32_t a0 = 0, a1 = 0;
  site.configAddress(0, a0);
  site.configAddress(1, a1);
  // One word is emitted per byte, in byte order, with the byte as the whole value.
  std::vector<std::pair<uint32_t, uint32_t>> expected = {{a0, 0x12}, {a1, 0x34}};
  EXPECT_EQ(writer.words, expected);
}

// ---- partners and pads ---------------------------------------------------------------------

TEST_F(PhIobTest, PartnersAndPads) {
  usePartnerDie();
  PhIob& b5 = iob(B, 5);
  PhIob& b6 = iob(B, 6);
  PhIob& b7 = iob(B, 7);
  EXPECT_TRUE(b5.hasPartnerIob());
  EXPECT_EQ(b5.partnerIob(), &b6);
  EXPECT_FALSE(b5.hasOwnPad());
  EXPECT_TRUE(b6.hasOwnPad());
  PhPad* pad = b6.ownPad();
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->constCoord()->equals(PadCoord(B, 6)));
  EXPECT_FALSE(b7.hasPartnerIob());
  EXPECT_EQ(chip->pairedIobCreate(IobCoord(B, 5)), &b6);
  EXPECT_EQ(chip->pairedIobCreate(IobCoord(B, 7)), nullptr);

  EXPECT_TRUE(hasPadIob(*pad));
  EXPECT_EQ(padIob(*pad), &b6);
  PhObject* orphan = chip->siteCreate(PadCoord(B, 5));   // no site has this pad
  EXPECT_FALSE(hasPadIob(*orphan));
  EXPECT_THROW(padIob(*orphan), ProgramEnded);
}

// An unmapped site takes the options of its partner's IOB; a site without its own pad
// has them written by computing its partner too.
TEST_F(PhIobTest, ASiteWithoutPadWorksThroughItsPartner) {
  usePartnerDie();
  PhIob& b5 = iob(B, 5);
  PhIob& b6 = iob(B, 6);
  // Only B6 is mapped; whatever B5 reports below has come through the partner link.
  b6.setMapped(logicalIob(false, false, ElementType::PULLDOWN));
  EXPECT_FALSE(b5.isSlow());
  EXPECT_TRUE(b5.hasPulldown());
  EXPECT_TRUE(b5.lacksMidDelay());
  EXPECT_TRUE(b5.computeConfig());
  const SideBits& b = kBits[B];
  // B6 is never computed directly here. Its enable {0, 1}, fast {1, 2} and pull-down {1, 1} give
  // the bytes {2, 6, 0}, written as part of computing B5.
  EXPECT_EQ(bytesOf(b6), bytesWith(B, {b.enable, b.fast, b.pullDown}));
}

// The table shows two rules: DTOPADA inverts when the site has its own pad, and DFORPADB inverts
// when it has a partner. With no input attached the driver's level decides, level 0 counting as
// DTOPADA and level 2 as DFORPADB.
TEST_F(PhIobTest, InversionThroughTheInputs) {
  usePartnerDie();
  PhIob& b5 = iob(B, 5);   // partner, no own pad
  PhIob& b6 = iob(B, 6);   // partner and own pad
  PhIob& b7 = iob(B, 7);   // own pad, no partner
  // The ENTOPADA row is the telling one: its level 0 driver would invert at B6 if loose, but once
  // attached the input decides and the answer is false.
  struct Case {
    PhIob* site;
    int input;   // -1: the driver reaches none of the inputs
    bool fromLevel2;
    bool inverts;
  } cases[] = {
      {&b5, PhIob::DTOPADA, false, false}, {&b6, PhIob::DTOPADA, false, true},
      {&b7, PhIob::DTOPADA, false, true},  {&b5, PhIob::DFORPADB, true, true},
      {&b6, PhIob::DFORPADB, true, true},  {&b7, PhIob::DFORPADB, true, false},
      {&b6, PhIob::ENTOPADA, false, false}, {&b5, -1, false, false},
      {&b7, -1, false, true},              {&b6, -1, true, true},
      {&b7, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site->describe().c_str() << " input " << c.input
                                    << (c.fromLevel2 ? " level 2" : " level 0"));
    Point cell(c.site->position(), 0);
    Level level = c.fromLevel2 ? L2 : L0;
    PhOutput* driver =
        chip->muxObjectCreate(RouteMuxCoord(cell, level, Direction::SOUTH))->outputAt(0);
    if (c.input >= 0) c.site->inputAt(c.input)->attachDriver(driver);
    EXPECT_EQ(c.site->isInvertingFrom(driver), c.inverts);
    // Without this the input would stay attached for later rows on the same site, and the -1 rows
    // would no longer test a loose driver.
    if (c.input >= 0) c.site->inputAt(c.input)->detach();
  }
  // A driver that is no routing multiplexer inverts nothing it does not drive.
  PhObject* pad = chip->siteCreate(PadCoord(B, 7));
  EXPECT_FALSE(b7.isInvertingFrom(pad->outputAt(0)));
}

// Each input that a multiplexer feeds has one, at the level the table gives: the input's
// source list names it alone, its destination list reaches the input, and the inversion
// through it is the same before the input is attached to it as after.
TEST_F(PhIobTest, EachInputIsFedByTheMultiplexerTheTableNames) {
  usePartnerDie();
  // Positions 0 and last try the corners; on the bottom, 5, 6 and 7 cover partner without pad,
  // partner with pad, and pad without partner.
  const int last = Die::cellsPerSide() - 1;
  for (Side side : {B, T, L, R})
    for (int position : {0, 5, 6, 7, last}) {
      PhIob& site = iob(side, position);
      for (int input : {PhIob::ENTOPADA, PhIob::DTOPADA, PhIob::DFORPADB}) {
        SCOPED_TRACE(testing::Message() << site.describe().c_str() << " input " << input);
        Level level;
        ASSERT_TRUE(iobFeederLevel(input, level));
        // The mapping must hold both ways: the level found for an input has to lead back to that
        // same input.
        EXPECT_EQ(iobInputFedAtLevel(level), input);
        CoordPtr feeder = iobFeederCoord(*site.constCoord(), input);
        ASSERT_NE(feeder, nullptr);
        EXPECT_EQ(feeder->level(), level);
        PhOutput* out = chip->muxObjectCreate(*feeder)->outputAt(0);
        PhInput* in = site.inputAt(input);
        PtrList sources;
        site.sources(sources, in);
        ASSERT_EQ(sources.count(), 1);
        EXPECT_EQ(sources.lastItem(), out);
        bool reaches = false;
        for (PhInput* d : out->destinations()) reaches = reaches || d == in;
        EXPECT_TRUE(reaches);
        // Taken before attaching, when only the multiplexer's level tells which input is meant;
        // afterwards the attached input itself decides. The two routes must agree.
        const bool loose = site.isInvertingFrom(out);
        in->attachDriver(out);
        EXPECT_EQ(site.isInvertingFrom(out), loose);
        in->detach();
      }
    }
  // Level 3 feeds no input, and DFROMPAD has no feeding multiplexer, so the lookups answer -1,
  // false and null.
  EXPECT_EQ(iobInputFedAtLevel(Level::LEVEL3), -1);
  Level level;
  EXPECT_FALSE(iobFeederLevel(PhIob::DFROMPAD, level));
  EXPECT_EQ(iobFeederCoord(IobCoord(B, 5), PhIob::DFROMPAD), nullptr);
}

// ---- names and classes -------------------------------------------------------------------------

TEST_F(PhIobTest, NamesCountsAndClasses) {
  PhIob& site = iob(L, 3);
  String name;
  site.inputName(name, PhIob::ENTOPADA);
  // The _B suffix stands while the enable is inverted, as on a new site; mapping an IOB whose
  // enable is not inverted removes it below.
  EXPECT_EQ(name, "ENTOPADA_B at LEFT, 3");
  site.inputName(name, PhIob::DTOPADA);
  EXPECT_EQ(name, "DTOPADA at LEFT, 3");
  site.outputName(name, PhIob::GSIG);
  EXPECT_EQ(name, "GSIG at LEFT, 3");
  EXPECT_EQ(site.describe(), "IOB at LEFT,3");
  SIob* logical = logicalIob(false, true);
  site.setMapped(logical);
  site.inputName(name, PhIob::ENTOPADA);
  EXPECT_EQ(name, "ENTOPADA at LEFT, 3");
  EXPECT_EQ(site.describe(), logical->describe() + " at LEFT,3");

  int index = -1;
  EXPECT_FALSE(site.inputIndexByName("DELDATA", index));
  EXPECT_TRUE(site.inputIndexByName("DFROMPAD", index));
  EXPECT_EQ(index, PhIob::DFROMPAD);
  // Lookup takes the plain input name only; the suffixed form is for display.
  EXPECT_FALSE(site.inputIndexByName("ENTOPADA_B", index));
  EXPECT_TRUE(site.outputIndexByName("DELDATA", index));
  EXPECT_EQ(index, PhIob::DELDATA);
  EXPECT_TRUE(site.outputIndexByName("GSIG", index));
  EXPECT_EQ(index, PhIob::GSIG);

  // The array sizes exceed the counts, 4 against 3 and 6 against 4, so the two must not be used
  // for each other.
  EXPECT_EQ(site.inputCount(), 3);
  EXPECT_EQ(site.inputArraySize(), 4);
  EXPECT_EQ(site.outputCount(), 4);
  EXPECT_EQ(site.outputArraySize(), 6);
  EXPECT_EQ(site.inClass(nullptr), 1);
  const std::pair<int, int> classes[] = {{PhIob::DELDATA, 9}, {PhIob::DTOPADB, 10},
                                         {PhIob::ENTOPADB, 11}, {PhIob::DATA, 12}};
  for (auto [output, cls] : classes) EXPECT_EQ(site.outClass(nullptr, site.outputAt(output)), cls);
  // DTOPAD has no class, and in the next line DATA is refused because it belongs to another site;
  // both end the program.
  EXPECT_THROW(site.outClass(nullptr, site.outputAt(PhIob::DTOPAD)), ProgramEnded);
  EXPECT_THROW(site.outClass(nullptr, iob(L, 4).outputAt(PhIob::DATA)), ProgramEnded);
}

// With no type given, an output buffer is preferred to an input buffer even when it was added
// later. With a type given, only a member of that type will do, and otherwise the name is cleared,
// not left as it was.
TEST_F(PhIobTest, DisplayNameNamesAMemberBuffer) {
  PhIob& site = iob(T, 1);
  SIob* logical = logicalIob(false, true);
  Primitive* in = block->findOrCreatePrimitive(String("IN1"), ElementType::IBUF);
  logical->appendMember(in);
  site.setMapped(logical);
  String name;
  site.displayName(name, ElementType::Undef, "/");
  EXPECT_EQ(name, "IN1");
  site.displayName(name, ElementType::OBUF, "/");
  EXPECT_EQ(name, "");
  logical->appendMember(block->findOrCreatePrimitive(String("OUT1"), ElementType::OBUF));
  site.displayName(name, ElementType::Undef, "/");
  EXPECT_EQ(name, "OUT1");
  site.displayName(name, ElementType::IBUF, "/");
  EXPECT_EQ(name, "IN1");
  site.displayName(name, ElementType::REG, "/");
  EXPECT_EQ(name, "");
}

TEST_F(PhIobTest, MappedObjectCreateAndTheEnablePolarity) {
  PhIob& site = iob(R, 8);
  SObject* made = site.mappedObjectCreate();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isSIob());
  // A second call returns the object already mapped instead of making another.
  EXPECT_EQ(site.mappedObjectCreate(), made);
  EXPECT_FALSE(site.enableInverted());   // a new IOB's enable is not inverted
  site.setMapped(logicalIob(true, true));
  EXPECT_TRUE(site.enableInverted());
}

// ---- moves and instances -----------------------------------------------------------------------

TEST_F(PhIobTest, SiteAfterOffsetRunsAroundThePerimeter) {
  const int n = Die::cellsPerSide();
  struct Case {
    Side side;
    int position;
    Point offset;
    Side toSide;
    int toPosition;
  } cases[] = {
      {B, 2, Point(-5, 0), L, 1},
      {T, n - 2, Point(4, 0), R, n - 2},
      {L, 0, Point(0, -3), B, 1},
      {B, 2, Point(3, 1), B, 5},
      {B, 2, Point(3, n + 1), T, 5},          // across the chip
      {L, 4, Point(n + 1, -2), R, 2},
      {R, n - 1, Point(0, 3), T, n - 2},      // past the top right corner
      {B, n - 2, Point(4, 1), R, 2},          // past the bottom right corner
      {T, 1, Point(-3, -1), L, n - 2},        // past the top left corner
      {R, 1, Point(1, -4), B, n - 1},         // past the bottom right corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side.name() << " " << c.position << " by "
                                    << c.offset.text().c_str());
    // Start values that no row expects, so a call that leaves its results unset fails.
    Side side = Side::NONE;
    int position = -99;
    iob(c.side, c.position).siteAfterOffset(c.offset, side, position);
    EXPECT_EQ(side, c.toSide);
    EXPECT_EQ(position, c.toPosition);
  }
}

TEST_F(PhIobTest, PadMovesThroughItsIob) {
  const int n = Die::cellsPerSide();
  auto* pad = static_cast<PhPad*>(chip->siteCreate(PadCoord(B, 2)));
  Side side = Side::NONE;
  int position = -99;
  pad->siteAfterOffset(Point(-5, 0), side, position);
  EXPECT_EQ(side, L);
  EXPECT_EQ(position, 1);
  // Going left by 2n would need LEFT 2n - 4, beyond the last position n - 1. The answer then keeps
  // the pad's own side and gives position -1.
  pad->siteAfterOffset(Point(-2 * n, 0), side, position);
  EXPECT_EQ(side, B);
  EXPECT_EQ(position, -1);
}

// The instance sits at (0, 4), so LEFT 6 of the outer layout stands for LEFT 2 of the leaf. The
// outer site keeps the inverted enable of a new site, so a copy that is not inverted must have
// taken its value from the leaf site.
TEST_F(PhIobTest, CopyStateFromTakesTheEnablePolarityThroughTheInstance) {
  test::addBlock(design, "LEAF");
  Instance* u1 = block->getOrCreateInstance(String("LEAF"), String("U1"));
  layout->syncInstances();
  InstanceRef* ref = layout->instanceRefOf(u1);
  ASSERT_NE(ref, nullptr);
  ref->setPosition(Point(0, 4));
  Layout* leafLayout = ref->resolveLayout(layout);
  HighTile leafChip(leafLayout);
  // The leaf's tile is reached through its layout, so it has to be registered there before the
  // copy is made.
  leafLayout->setTopTileObject(&leafChip);
  iob(L, 2, &leafChip).setEnableInverted(false);
  PhIob& outer = iob(L, 6);
  outer.setInstanceRef(ref);

  HighTile image(layout);
  PhIob& copy = iob(L, 6, &image);
  EXPECT_TRUE(copy.copyStateFrom(outer));
  EXPECT_EQ(copy.instanceRef(), ref);
  EXPECT_FALSE(copy.enableInverted());
}

}  // namespace
}  // namespace tw
