// The function-unit site: the selectors that each combinational configuration gives, the
// consistency check and the refusals, the selector operations, the configuration bits,
// addresses and words, the tying of the input multiplexers, and the settings taken over
// through placed instances.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/combcfg.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::ProgramEnded;
using test::taggedText;

const Level L0 = Level::LEVEL0;
const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST;

// Gives each test a design with one block, TOP, and a tile registered as the top tile of TOP's
// default layout, so that code starting from the layout finds the same sites as the test.
class PhFuTest : public test::TileTest {
protected:
  // The base set-up runs first. The layout gets a plain pointer to the tile, while the fixture
  // stays its owner.
  void SetUp() override {
    TileTest::SetUp();
    block = test::addBlock(design, "TOP");
    layout = block->defaultLayout();
    chip = std::make_unique<HighTile>(layout);
    layout->setTopTileObject(chip.get());
  }
  // The tile goes first, while the design and the layout it was built on still exist.
  void TearDown() override {
    chip.reset();
    TileTest::TearDown();
  }


  // Asking again for the same cell gives the same site, which the constraint tests below rely on.
  // Without a tile argument the site lies on the fixture's tile.
  PhFu& site(const Point& p, HighTile* tile = nullptr) {
    HighTile& t = tile != nullptr ? *tile : *chip;
    return *static_cast<PhFu*>(t.siteCreate(PfuCoord(p)));
  }

  // A function unit of the configuration with the register flags given.
  SFu* unit(int config, bool onOut = false, bool protect = false, int regVal = -1) {
    SFu* u = block->createAutoNamedFunctionUnit();
    u->setConfiguration(config);
    u->setRegisterOnOutput(onOut);
    u->setRegisterProtected(protect);
    // A negative value leaves the unit without a register value. Passing -1 through the cast would
    // give it 255 instead.
    if (regVal >= 0) u->setRegVal(static_cast<uint8_t>(regVal));
    return u;
  }

  // Reads both selectors as one pair, so that a failed comparison shows the two together.
  static std::pair<int, int> selectorsOf(const PhFu& fu) { return {fu.y2Select(), fu.y3Select()}; }

  Design design;
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
  std::unique_ptr<HighTile> chip;
};

// ---- mapping -------------------------------------------------------------------------------

struct SelectorCase {
  const char* name;
  int y2, y3;
  // Only 'f' is told apart by the checks: its pair stays put when an unprotected register drives
  // the output, while the pairs of 'A' and 'Q' are inverted.
  char group;
};

// The selector table, by configuration 1..50.
const SelectorCase kSelectorTable[] = {
    {"Zero", 0, 1, 'A'},    {"Zerof", 0, 0, 'f'},   {"One", 2, 0, 'A'},      {"Onef", 0, 0, 'f'},
    {"Q", 1, 3, 'Q'},       {"_Q", 3, 2, 'Q'},      {"AxorB", 0, 1, 'A'},    {"AxorQ", 3, 3, 'Q'},
    {"AxnorB", 2, 0, 'A'},  {"AxnorQ", 1, 2, 'Q'},  {"A", 2, 1, 'A'},        {"Af", 3, 3, 'f'},
    {"_A", 0, 0, 'A'},      {"_Af", 1, 2, 'f'},     {"AorB", 2, 1, 'A'},     {"Aor_B", 2, 0, 'A'},
    {"_AorB", 2, 0, 'A'},   {"_Aor_B", 0, 0, 'A'},  {"AorQ", 2, 3, 'Q'},     {"Aor_Q", 2, 2, 'Q'},
    {"_AorQ", 1, 0, 'Q'},   {"_Aor_Q", 3, 0, 'Q'},  {"AorBf", 3, 1, 'f'},    {"Aor_Bf", 3, 0, 'f'},
    {"_AorBf", 2, 2, 'f'},  {"_Aor_Bf", 0, 2, 'f'}, {"AandB", 2, 1, 'A'},    {"Aand_B", 0, 1, 'A'},
    {"_AandB", 0, 1, 'A'},  {"_Aand_B", 0, 0, 'A'}, {"AandQ", 1, 1, 'Q'},    {"Aand_Q", 3, 1, 'Q'},
    {"_AandQ", 0, 3, 'Q'},  {"_Aand_Q", 0, 2, 'Q'}, {"AandBf", 2, 3, 'f'},   {"Aand_Bf", 0, 3, 'f'},
    {"_AandBf", 1, 1, 'f'}, {"_Aand_Bf", 1, 0, 'f'}, {"AmuxB", 2, 1, 'A'},   {"Amux_B", 2, 0, 'A'},
    {"_AmuxB", 0, 1, 'A'},  {"_Amux_B", 0, 0, 'A'}, {"AmuxQ", 2, 3, 'Q'},    {"Amux_Q", 2, 2, 'Q'},
    {"_AmuxQ", 0, 3, 'Q'},  {"_Amux_Q", 0, 2, 'Q'}, {"QmuxA", 1, 1, 'Q'},    {"Qmux_A", 1, 0, 'Q'},
    {"_QmuxA", 3, 1, 'Q'},  {"_Qmux_A", 3, 0, 'Q'},
};

// Every configuration the selectors can express gives the table's selectors; with the
// register on the output and unprotected, the groups A and Q give the inverted pair
// (y2Select 0<->2, 1<->3; y3Select 0<->1, 2<->3), the fixed-value forms do not.
TEST_F(PhFuTest, EachConfigurationGivesTheSelectorsOfTheTable) {
  // Counts along with the table rows, which start at configuration 1. Row i of the array therefore
  // belongs to configuration i + 1.
  int config = 1;
  for (const SelectorCase& c : kSelectorTable) {
    SCOPED_TRACE(c.name);
    // Stops at once if a row is missing or out of place, since the later rows would then be
    // compared with the wrong configuration.
    ASSERT_STREQ(CombConfig::name(config), c.name);
    // The configuration number is the column and the variant is the row, so no site carries
    // settings over from an earlier check.
    PhFu& plain = site(Point(config, 1));
    EXPECT_TRUE(plain.setMapped(unit(config)));
    EXPECT_EQ(selectorsOf(plain), std::make_pair(c.y2, c.y3));

    PhFu& onOutput = site(Point(config, 2));
    EXPECT_TRUE(onOutput.setMapped(unit(config, true)));
    std::pair<int, int> expected(c.y2, c.y3);
    // The inverted pair is that of the complementary function. A has (2, 1), which gives (2 ^ 2, 1
    // ^ 1) = (0, 0), the row of _A; Zero with (0, 1) gives (2, 0), the row of One.
    if (c.group != 'f') expected = {c.y2 ^ 2, c.y3 ^ 1};
    EXPECT_EQ(selectorsOf(onOutput), expected);

    // A protected register keeps the table's pair.
    PhFu& protectedReg = site(Point(config, 3));
    protectedReg.setMapped(unit(config, true, true));
    EXPECT_EQ(selectorsOf(protectedReg), std::make_pair(c.y2, c.y3));
    ++config;
  }
  // Fifty rows leave the counter at 51, which must be QmuxQ, the first configuration without
  // selectors. A configuration added before QmuxQ fails here until it has a row.
  EXPECT_EQ(config, CombConfig::QmuxQ);
}

// A mismatch between the configuration and the register options is only reported: setMapped still
// succeeds, and the selectors, flags and value reach the site as the unit gives them.
TEST_F(PhFuTest, MismatchedRegisterOptionsWarnAndTheSettingsStay) {
  struct Case {
    int config;
    bool onOut, protect;
    int regVal;   // -1: not given
    bool warns;
  } cases[] = {
      {CombConfig::Zerof, true, true, -1, true},   // REGVAL missing
      {CombConfig::Zerof, true, true, 0, false},
      {CombConfig::Zerof, false, true, 0, true},   // register not on the output
      {CombConfig::Onef, true, true, 0, true},     // the fixed value is 1
      {CombConfig::Onef, true, true, 1, false},
      {CombConfig::Af, false, true, 0, false},
      {CombConfig::Af, false, false, 0, true},     // unprotected
      {CombConfig::InvAandBf, false, true, 1, true},
      {CombConfig::Zero, true, false, -1, true},   // a constant is not on the register
      {CombConfig::One, false, true, 1, false},
      {CombConfig::Q, false, false, -1, false},
      {CombConfig::Q, true, true, 1, false},
      {CombConfig::InvQ, true, false, 0, false},
      {CombConfig::AxorB, true, true, 1, false},
  };
  int x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << CombConfig::name(c.config) << " onOut " << c.onOut
                                    << " protect " << c.protect << " regVal " << c.regVal);
    // Without this a warning from the case before would still be found, and the cases that expect
    // none would fail.
    clearReports();
    // A new column for each case, so that a register value given in one case cannot show up in the
    // next.
    PhFu& fu = site(Point(x++, 5));
    EXPECT_TRUE(fu.setMapped(unit(c.config, c.onOut, c.protect, c.regVal)));
    EXPECT_EQ(sawReport(49498), c.warns);
    if (c.warns) {
      EXPECT_EQ(reports().back().severity, int(Severity::Warning));
      EXPECT_EQ(reports().back().text,
                "Reader: Block TOP: Layout DEFAULT: Mismatch found in the conversion of a "
                "mapped configuration to mux settings at " + fu.describe().str());
    }
    // The table starts at configuration 1, hence the 1 taken off to get the row.
    const SelectorCase& row = kSelectorTable[c.config - 1];
    // Two of the cases reach the inversion: Zero goes from (0, 1) to (2, 0), and InvQ from (3, 2)
    // to (1, 3). The others are fixed-value forms, are protected or keep the register off the
    // output.
    bool toggled = row.group != 'f' && c.onOut && !c.protect;
    EXPECT_EQ(selectorsOf(fu), toggled ? std::make_pair(row.y2 ^ 2, row.y3 ^ 1)
                                       : std::make_pair(row.y2, row.y3));
    // The flags are compared in the warning cases too, because the warning must not correct them.
    EXPECT_EQ(fu.registerOnOutput(), c.onOut);
    EXPECT_EQ(fu.registerProtect(), c.protect);
    EXPECT_EQ(fu.hasRegisterValue(), c.regVal >= 0);
    // Without a given value the stored one has no meaning here, so it is not compared.
    if (c.regVal >= 0) {
      EXPECT_EQ(fu.registerValue(), c.regVal);
    }
  }
}

// UndefinedConfig and the four QmuxQ forms have no setting on the site: the unit is mapped,
// its settings are refused with an ERROR, and the site's settings stay as they were.
TEST_F(PhFuTest, ConfigurationsWithoutSelectorsAreRefused) {
  for (int config : {int(CombConfig::UndefinedConfig), int(CombConfig::QmuxQ),
                     int(CombConfig::QmuxInvQ), int(CombConfig::InvQmuxQ),
                     int(CombConfig::InvQmuxInvQ)}) {
    SCOPED_TRACE(CombConfig::name(config));
    clearReports();
    PhFu& fu = site(Point(config, 7));
    // A new site has the register on the output. Clearing the flag makes it differ from the
    // unit's, so the check below would notice if the unit's flag were copied.
    fu.setRegisterOnOutput(false);
    // Flags and value are the opposite of what the site holds, so a partial takeover would show in
    // at least one of the checks.
    SFu* refused = unit(config, true, true, 1);
    EXPECT_FALSE(fu.setMapped(refused));
    // The false result concerns the settings only; the site still holds the unit afterwards.
    SObject* mapped = nullptr;
    EXPECT_TRUE(fu.mappedObject(mapped));
    EXPECT_EQ(mapped, refused);
    ASSERT_TRUE(sawReport(49498));
    // The report number is the same as for a mismatch, so the severity is what tells a refusal
    // from a warning.
    EXPECT_EQ(reports().back().severity, int(Severity::Error));
    EXPECT_FALSE(fu.hasY2Select());
    EXPECT_FALSE(fu.hasY3Select());
    EXPECT_FALSE(fu.registerOnOutput());
    EXPECT_FALSE(fu.registerProtect());
    EXPECT_FALSE(fu.hasRegisterValue());
  }
}

TEST_F(PhFuTest, RegisterValueOnlyWhenGiven) {
  PhFu& fu = site(Point(4, 4));
  fu.setRegisterValue(1);
  // Takes back the mark that a value is given but leaves the stored value, so the checks can tell
  // the two apart.
  fu.setHasRegisterValue(false);
  fu.setMapped(unit(CombConfig::A));
  EXPECT_FALSE(fu.hasRegisterValue());
  EXPECT_EQ(fu.registerValue(), 1);   // byte 3 untouched

  // A given 0 counts as a value. Code that took 0 for "not given" would leave the old 1 in place.
  fu.setMapped(unit(CombConfig::AxorQ, false, false, 0));
  EXPECT_TRUE(fu.hasRegisterValue());
  EXPECT_EQ(fu.registerValue(), 0);
  EXPECT_FALSE(fu.registerPresent());   // the unit holds no register
}

// The first call makes a unit in the layout's block and places it on the site; later calls return
// that same unit.
TEST_F(PhFuTest, MappedObjectCreateMakesAndPlacesOneUnit) {
  PhFu& fu = site(Point(6, 2));
  SObject* made = fu.mappedObjectCreate();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isSFu());
  EXPECT_EQ(made->owner(), block);
  EXPECT_EQ(fu.mappedObjectCreate(), made);
  // Looks the placement up from the unit's side, which shows that the layout and the site agree
  // about it.
  PhObject* placed = nullptr;
  EXPECT_TRUE(layout->findPlacement(made, placed));
  EXPECT_EQ(placed, &fu);
  EXPECT_FALSE(sawReport(49498));   // a new unit has nothing to convert
}

// ---- selectors -----------------------------------------------------------------------------

TEST_F(PhFuTest, SelectorOperations) {
  PhFu& fu = site(Point(1, 1));
  // Toggling y2Select alone exchanges 0 and 2 and leaves 1 and 3, unlike the inversion of the
  // whole pair, which also exchanges 1 and 3.
  const int toggledY2[4] = {2, 1, 0, 3};
  // Likewise 0 and 1 change places, while 2 and 3 stay.
  const int toggledY3[4] = {1, 0, 2, 3};
  // Exchanging X2 and X3: a y3Select code as y2Select, and a y2Select code as y3Select.
  const int y3AsY2[4] = {0, 2, 3, 1};
  // This map is the inverse of the one above, which is why a second swap restores the pair. For
  // example (1, 2) becomes (3, 3), since y3 2 maps to 3 and y2 1 maps to 3; swapping again gives
  // (1, 2).
  const int y2AsY3[4] = {0, 3, 1, 2};
  for (int y2 = 0; y2 < 4; ++y2) {
    for (int y3 = 0; y3 < 4; ++y3) {
      SCOPED_TRACE(testing::Message() << y2 << "," << y3);
      // The operations change the site in place, so the starting pair is put back before each of
      // them.
      auto set = [&] {
        fu.setY2Select(static_cast<uint8_t>(y2));
        fu.setY3Select(static_cast<uint8_t>(y3));
      };
      set();
      fu.toggleY2Select();
      EXPECT_EQ(selectorsOf(fu), std::make_pair(toggledY2[y2], y3));
      set();
      fu.toggleY3Select();
      EXPECT_EQ(selectorsOf(fu), std::make_pair(y2, toggledY3[y3]));
      set();
      fu.toggleSelectors();
      EXPECT_EQ(selectorsOf(fu), std::make_pair(y2 ^ 2, y3 ^ 1));
      set();
      fu.swapSelectors();
      EXPECT_EQ(selectorsOf(fu), std::make_pair(y3AsY2[y3], y2AsY3[y2]));
      // Runs on the swapped pair on purpose, without setting it again, to check that two swaps
      // cancel out.
      fu.swapSelectors();
      EXPECT_EQ(selectorsOf(fu), std::make_pair(y2, y3));
    }
  }
}

// Reading selectors that are not set is allowed and reported by the result, but operations that
// need an unset selector end the program.
TEST_F(PhFuTest, SelectorsThatAreNotSet) {
  PhFu& fu = site(Point(1, 1));
  EXPECT_FALSE(fu.hasY2Select());
  EXPECT_FALSE(fu.hasY3Select());
  // 9 is no selector code, so the zeros below must have been written by the call even though it
  // returns false.
  uint8_t y2 = 9, y3 = 9;
  EXPECT_FALSE(fu.selectors(y2, y3));
  EXPECT_EQ(y2, 0);
  EXPECT_EQ(y3, 0);
  fu.setY2Select(3);
  // One selector is not enough for a true result, yet the one that is set is still handed out and
  // the other reads 0.
  EXPECT_FALSE(fu.selectors(y2, y3));
  EXPECT_EQ(y2, 3);
  EXPECT_EQ(y3, 0);

  // Only y2Select is set at this point, so each of the three operations lacks y3Select.
  EXPECT_THROW(fu.toggleY3Select(), ProgramEnded);
  EXPECT_THROW(fu.toggleSelectors(), ProgramEnded);
  EXPECT_THROW(fu.swapSelectors(), ProgramEnded);
  fu.toggleY2Select();   // y2Select alone is set: 3 stays
  EXPECT_EQ(fu.y2Select(), 3);
  // The setter takes a code outside 0..3; it is the toggle that ends the program on it.
  fu.setY3Select(6);
  EXPECT_THROW(fu.toggleY3Select(), ProgramEnded);
}

// Inversion at the output is done by inverting the selector pair, which is refused, with nothing
// changed, while the register drives the output.
TEST_F(PhFuTest, InvertOutputOnlyWithoutTheRegisterOnTheOutput) {
  PhFu& fu = site(Point(2, 2));
  fu.setY2Select(1);
  fu.setY3Select(2);
  EXPECT_FALSE(fu.invertOutput());   // registerOnOutput is set at construction
  EXPECT_EQ(selectorsOf(fu), std::make_pair(1, 2));
  fu.setRegisterOnOutput(false);
  EXPECT_TRUE(fu.invertOutput());
  // (1 ^ 2, 2 ^ 1) = (3, 3). The second call applies the same step again and so returns to (1, 2),
  // and outputInverted flips back with it.
  EXPECT_EQ(selectorsOf(fu), std::make_pair(3, 3));
  EXPECT_TRUE(fu.outputInverted());
  EXPECT_TRUE(fu.invertOutput());
  EXPECT_EQ(selectorsOf(fu), std::make_pair(1, 2));
  EXPECT_FALSE(fu.outputInverted());
}

// ---- names and classes -------------------------------------------------------------------------

TEST_F(PhFuTest, NamesAndClasses) {
  PhFu& fu = site(Point(3, 4));
  EXPECT_EQ(fu.describe(), "PFU(3,4)");
  String name;
  fu.inputName(name, 1);
  EXPECT_EQ(name, "X2 at (3,4)");
  fu.inputName(name, 4);
  EXPECT_EQ(name, "CLR at (3,4)");
  fu.outputName(name, 0);
  EXPECT_EQ(name, "F output at (3,4)");
  int index = -1;
  // The lookup takes the bare input name; the same name followed by another cell's position is not
  // found.
  EXPECT_TRUE(fu.inputIndexByName("CLK", index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(fu.inputIndexByName("CLK at (1,1)", index));
  // The lookup name of the output is OUT, not the F that outputName shows.
  EXPECT_TRUE(fu.outputIndexByName("OUT", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(fu.outputIndexByName("F", index));
  EXPECT_EQ(fu.inputCount(), 5);
  EXPECT_EQ(fu.outputCount(), 1);
  EXPECT_EQ(fu.inClass(nullptr), 0);
  EXPECT_EQ(fu.outClass(nullptr, nullptr), 4);
  EXPECT_FALSE(fu.isInvertingFrom(nullptr));
  uint8_t code = 0;
  // The function unit has no select code of its own, so asking for one ends the program.
  EXPECT_THROW(fu.selectCode(code), ProgramEnded);
}

// A register in the unit gives the name whatever type is asked for. Without one, a logic primitive
// is named only if its type matches.
TEST_F(PhFuTest, DisplayNameNamesTheRegisterOrTheLogicPrimitive) {
  PhFu& fu = site(Point(3, 4));
  SFu* u = unit(CombConfig::AxorQ);
  Primitive* gate = block->findOrCreatePrimitive(String("G1"), ElementType::XOR);
  u->addMember(gate);
  fu.setMapped(u);
  String name;
  fu.displayName(name, ElementType::XOR, "/");
  EXPECT_EQ(name, "G1");
  // The string still holds G1 from the call above, so the empty result shows that it is cleared
  // when nothing matches.
  fu.displayName(name, ElementType::REG, "/");
  EXPECT_EQ(name, "");
  Primitive* reg = block->findOrCreatePrimitive(String("R1"), ElementType::REG);
  // The register joins after the unit was mapped and is still found, so the name must come from
  // the unit's current members.
  u->addMember(reg);
  fu.displayName(name, ElementType::XOR, "/");
  EXPECT_EQ(name, "R1");
}

// ---- configuration -----------------------------------------------------------------------------

TEST_F(PhFuTest, ComputedBitsOfANewAndOfASetSite) {
  PhFu& fu = site(Point(5, 9));
  LowTile& cell = *chip->cellAt(Point(5, 9));
  fu.computeConfig();
  // A new site, with the register on the output, unprotected and without selectors, computes to
  // zeros. The masks leave out the bits that other settings of the cell own.
  EXPECT_EQ(cell.configByte(1) & 0x80, 0);
  EXPECT_EQ(cell.configByte(2) & 0x7C, 0);

  fu.setRegisterOnOutput(false);
  fu.setRegisterProtect(true);
  fu.setY2Select(3);
  fu.setY3Select(2);
  fu.computeConfig();
  EXPECT_EQ(cell.configByte(1) & 0x80, 0x80);
  // y2Select lies in bits 5..4 and y3Select in bits 3..2, so 3 and 2 give 0x40 | 0x30 | 0x08 =
  // 0x78. Bit 7 is masked out because it belongs to the magic wire.
  EXPECT_EQ(cell.configByte(2) & 0x7C, 0x40 | 3 << 4 | 2 << 2);

  // The magic wire's source: the X2 or the X3 input multiplexer, as the magic multiplexer
  // selects and reads it back; undriven leaves the bit.
  auto* magic = static_cast<PhMux*>(chip->muxObjectCreate(MagicMuxCoord(Point(5, 9))));
  // Multiplexer index 1 is X2 and index 2 is X3, in the order of the site's inputs.
  PhConn* x2 = chip->muxObjectCreate(PfuMuxCoord(Point(5, 9), 1));
  PhConn* x3 = chip->muxObjectCreate(PfuMuxCoord(Point(5, 9), 2));
  uint8_t code = 0;
  magic->inputAt(0)->attachDriver(x2->outputAt(0));
  fu.computeConfig();
  EXPECT_EQ(cell.configByte(2) & 0x80, 0x80);
  // The bit is written by the site but read back by the magic multiplexer, so both must agree on
  // which code stands for which source.
  ASSERT_TRUE(magic->selectCodeFor(code, x2->outputAt(0)));
  EXPECT_EQ(magic->select(), code);
  // Detached after X2 had set the bit: a 1 that stays shows that an undriven magic multiplexer is
  // skipped and not computed as 0.
  magic->inputAt(0)->detach();
  fu.computeConfig();
  EXPECT_EQ(cell.configByte(2) & 0x80, 0x80);
  magic->inputAt(0)->attachDriver(x3->outputAt(0));
  fu.computeConfig();
  EXPECT_EQ(cell.configByte(2) & 0x80, 0);
  ASSERT_TRUE(magic->selectCodeFor(code, x3->outputAt(0)));
  EXPECT_EQ(magic->select(), code);
}

TEST_F(PhFuTest, MarkUsedMarksTheFunctionUnitsBitsOnly) {
  PhFu& fu = site(Point(2, 3));
  LowTile& cell = *chip->cellAt(Point(2, 3));
  // A bit in the same byte that is not the function unit's; it must survive both marking and
  // unmarking.
  cell.setUsedByte(1, 0x01);
  fu.markUsed(true);
  EXPECT_EQ(cell.usedByte(0), 0);
  EXPECT_EQ(cell.usedByte(1), 0x81);
  // 0xFC is bit 7 for the magic wire together with the 0x7C of the selectors and the flag beside
  // them. Bits 1..0 are not the function unit's.
  EXPECT_EQ(cell.usedByte(2), 0xFC);
  fu.markUsed(false);
  EXPECT_EQ(cell.usedByte(1), 0x01);
  EXPECT_EQ(cell.usedByte(2), 0);
}

// The four bytes of a site share its column and row and differ in the column offset, which is the
// byte index.
TEST_F(PhFuTest, AddressesAndWords) {
  PhFu& fu = site(Point(5, 9));
  uint32_t address = 0;
  ASSERT_TRUE(fu.configAddress(3, address));
  EXPECT_EQ(addressMode(address), 0u);
  EXPECT_EQ(addressColumn(address), 5u);
  EXPECT_EQ(addressColumnOffset(address), 3u);
  EXPECT_EQ(addressRow(address), 9u);
  EXPECT_FALSE(fu.configAddress(4, address));
  // The offset was 3 from the call above, so a refused index also resets the address handed out.
  EXPECT_EQ(addressColumnOffset(address), 0u);

  for (int i = 0; i < 3; ++i) fu.setConfigByte(i, static_cast<uint8_t>(0x10 + i));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(fu.configAddress(i, address));
    // Reading through the tile by address must reach the same byte as reading through the site,
    // byte 3 included.
    EXPECT_EQ(chip->configByteAt(address, false), fu.configByte(i)) << i;
  }
  test::RecordingWriter writer;
  // The current writer is set for the whole program and this one is local to the test, so it is
  // taken out again right after the write.
  setCurrentConfigWriter(&writer);
  chip->resetWrittenAddresses();
  fu.writeConfig();
  setCurrentConfigWriter(nullptr);
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  // Three words, not four: byte 3 has an address but is not written. The comparison also fixes the
  // order, bytes 0 to 2.
  for (int i = 0; i < 3; ++i) {
    fu.configAddress(i, address);
    expected.emplace_back(address, 0x10 + i);
  }
  EXPECT_EQ(writer.words, expected);
}

TEST_F(PhFuTest, ConnectFromConfigAttachesTheInputMultiplexers) {
  PhFu& fu = site(Point(7, 7));
  fu.connectFromConfig();
  for (int i = 0; i < 3; ++i) {
    // objectAt looks up without creating, so a multiplexer found here was made by
    // connectFromConfig.
    PhConn* mux = chip->objectAt(PfuMuxCoord(Point(7, 7), i));
    ASSERT_NE(mux, nullptr);
    EXPECT_EQ(fu.inputAt(i)->driver(), mux->outputAt(0)) << i;
  }
  EXPECT_FALSE(fu.hasY2Select());
}

// ---- tying the input multiplexers ------------------------------------------------------------

template <class... Coords>
std::vector<CoordPtr> coords(const Coords&... c) {
  std::vector<CoordPtr> out;
  (out.push_back(c.clone()), ...);
  return out;
}

// Which wire the multiplexers are tied to when none of them is driven: the first of the
// four neighbour wires (north, south, west, east) that nobody uses, else the first.
TEST_F(PhFuTest, TieInputMuxesTakesTheFirstFreeNeighbourWire) {
  const int n = Die::cellsPerSide();
  // The direction is the way the wire runs, not the side it comes from: at the bottom border the
  // south wire runs north.
  auto edge = [](Direction d, int p) { return EdgeMuxCoord::fromDirection(L0, d, p); };
  struct Case {
    Point cell;
    std::vector<CoordPtr> wires;   // north, south, west, east
  };
  // One inner cell and two opposite corners. At a border the missing neighbour's wire is replaced
  // by that of an edge multiplexer.
  Case cases[] = {
      {Point(0, 0), coords(RouteMuxCoord(Point(0, 1), L0, S), edge(N, 0), edge(E, 0),
                            RouteMuxCoord(Point(1, 0), L0, W))},
      {Point(4, 3), coords(OutMuxCoord(Point(4, 4), S), RouteMuxCoord(Point(4, 2), L0, N),
                            OutMuxCoord(Point(3, 3), E), RouteMuxCoord(Point(5, 3), L0, W))},
      {Point(n - 1, n - 1),
       coords(edge(S, n - 1), RouteMuxCoord(Point(n - 1, n - 2), L0, N),
               RouteMuxCoord(Point(n - 2, n - 1), L0, E), edge(W, n - 1))},
  };
  for (const Case& c : cases) {
    for (int used = 0; used <= 4; ++used) {
      SCOPED_TRACE(testing::Message() << c.cell.text().c_str() << " with " << used << " in use");
      // A fresh tile for each round, as wires used in an earlier round would shift the choice.
      HighTile tile(layout);
      // Stands far from the tested cells and only serves to put wires into use, one per input.
      test::FakeResource loads(PfuCoord(Point(20, 20)), 4, 0, &tile);
      for (int k = 0; k < used; ++k)
        loads.inputAt(k)->attachDriver(tile.muxObjectCreate(*c.wires[k])->outputAt(0));
      PhFu& fu = site(c.cell, &tile);
      fu.tieInputMuxes();
      // With 2 wires in use, north and south are taken and west, index 2, is expected. With all 4
      // in use the choice falls back to north, index 0.
      PhOutput* expected = tile.objectAt(*c.wires[used < 4 ? used : 0])->outputAt(0);
      for (int i = 0; i < 3; ++i) {
        PhConn* mux = tile.objectAt(PfuMuxCoord(c.cell, i));
        ASSERT_NE(mux, nullptr);
        // The three multiplexers must share one wire, and each must in turn drive its own input of
        // the site.
        EXPECT_EQ(mux->inputAt(0)->driver(), expected) << i;
        EXPECT_EQ(fu.inputAt(i)->driver(), mux->outputAt(0)) << i;
      }
    }
  }
}

TEST_F(PhFuTest, TieInputMuxesFollowsADrivenMultiplexer) {
  PhFu& fu = site(Point(6, 6));
  PhConn* mux[3];
  for (int i = 0; i < 3; ++i) mux[i] = chip->muxObjectCreate(PfuMuxCoord(Point(6, 6), i));
  PhOutput* source = chip->muxObjectCreate(RouteMuxCoord(Point(6, 7), L0, S))->outputAt(0);
  // Only the X3 multiplexer is driven, so the others must take its source although the neighbour
  // wires are free.
  mux[2]->inputAt(0)->attachDriver(source);
  fu.tieInputMuxes();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mux[i]->inputAt(0)->driver(), source) << i;
  EXPECT_EQ(fu.inputAt(0)->driver(), mux[0]->outputAt(0));
  EXPECT_EQ(fu.inputAt(1)->driver(), mux[1]->outputAt(0));
  PhInput* x3 = nullptr;
  // The multiplexer that was already driven is not tied, and its site input is left alone. The
  // input may not even exist yet, which is why it is peeked at instead of created.
  EXPECT_TRUE(!fu.peekInput(x3, 2) || x3 == nullptr || !x3->isDriven());
  // The driven X3 multiplexer and the two that followed it.
  EXPECT_EQ(source->useCount(), 3);

  // With every multiplexer driven nothing changes.
  PhOutput* other = chip->muxObjectCreate(RouteMuxCoord(Point(6, 5), L0, N))->outputAt(0);
  mux[0]->inputAt(0)->attachDriver(other);
  // Detached so that a needless reattachment would show: the site's input must stay open when no
  // multiplexer needs tying.
  fu.inputAt(0)->detach();
  fu.tieInputMuxes();
  EXPECT_EQ(mux[0]->inputAt(0)->driver(), other);
  EXPECT_FALSE(fu.inputAt(0)->isDriven());
}

// ---- settings through placed instances -------------------------------------------------------

// TOP places U1, an instance of LEAF, at (8, 4): the TOP site (11, 6) stands for the LEAF
// site (3, 2). A site of a rebuilt image takes its settings over from there.
TEST_F(PhFuTest, CopyStateFromReachesTheSiteThatHoldsTheSettings) {
  test::addBlock(design, "LEAF");
  Instance* u1 = block->getOrCreateInstance(String("LEAF"), String("U1"));
  // The layout's reference to U1 is available once the instances are synchronised, so this comes
  // before instanceRefOf.
  layout->syncInstances();
  InstanceRef* ref = layout->instanceRefOf(u1);
  ASSERT_NE(ref, nullptr);
  ref->setPosition(Point(8, 4));
  Layout* leafLayout = ref->resolveLayout(layout);
  HighTile leafChip(leafLayout);
  // Registers the tile with LEAF's layout, through which the copy finds the inner site.
  leafLayout->setTopTileObject(&leafChip);

  PhFu& inner = site(Point(3, 2), &leafChip);
  inner.setY2Select(1);
  inner.setY3Select(3);
  inner.setRegisterProtect(true);
  inner.setRegisterOnOutput(false);
  inner.setRegisterPresent(false);
  inner.setRegisterValue(1);
  inner.setOutputInverted(true);
  PhFu& outer = site(Point(11, 6));
  // The outer site gets only the reference and none of the settings, so whatever the copy shows
  // must come from the inner site at (11 - 8, 6 - 4) = (3, 2).
  outer.setInstanceRef(ref);

  HighTile image(layout);
  PhFu& copy = site(Point(11, 6), &image);
  EXPECT_TRUE(copy.copyStateFrom(outer));
  EXPECT_EQ(copy.instanceRef(), ref);
  EXPECT_EQ(selectorsOf(copy), std::make_pair(1, 3));
  EXPECT_TRUE(copy.registerProtect());
  EXPECT_FALSE(copy.registerOnOutput());
  EXPECT_FALSE(copy.registerPresent());
  EXPECT_TRUE(copy.hasRegisterValue());
  EXPECT_EQ(copy.registerValue(), 1);
  // The one setting not taken over: the inner site has it set, the copy does not.
  EXPECT_FALSE(copy.outputInverted());

  // A site inside the instance that does not exist yet is made, with its new settings.
  PhFu& outer2 = site(Point(12, 6));
  outer2.setInstanceRef(ref);
  PhFu& copy2 = site(Point(12, 6), &image);
  copy2.copyStateFrom(outer2);
  // (12, 6) less the position (8, 4) is (4, 2), a LEAF cell without a site until the copy asks for
  // it.
  EXPECT_NE(leafChip.siteAt(PfuCoord(Point(4, 2))), nullptr);
  EXPECT_FALSE(copy2.hasY2Select());
  EXPECT_TRUE(copy2.registerOnOutput());
}

// ---- PROTECT and INIT over the cell ---------------------------------------------------------

// TOP places U1, an instance of MID, at (8, 4); MID places U2, an instance of LEAF, at
// (2, 1); LEAF's function unit F, with the register R, sits at (3, 2). The TOP site (13, 7)
// holds F through U1 and U2.
class ApplyConstraintsTest : public PhFuTest {
protected:
  // Works from the outside in: a layout's references must be synchronised and resolved before the
  // next inner layout can be reached, and the tiles need those layouts.
  void SetUp() override {
    PhFuTest::SetUp();
    leaf = test::addBlock(design, "LEAF");
    mid = test::addBlock(design, "MID");
    fu = leaf->createAutoNamedFunctionUnit();
    fu->setConfiguration(CombConfig::Q);
    reg = leaf->findOrCreatePrimitive(String("R"), ElementType::REG);
    fu->addMember(reg);
    u2 = mid->getOrCreateInstance(String("LEAF"), String("U2"));
    u1 = block->getOrCreateInstance(String("MID"), String("U1"));
    layout->syncInstances();
    r1 = layout->instanceRefOf(u1);
    r1->setPosition(Point(8, 4));
    Layout* midLayout = r1->resolveLayout(layout);
    r2 = midLayout->instanceRefOf(u2);
    r2->setPosition(Point(2, 1));
    Layout* leafLayout = r2->resolveLayout(midLayout);
    midChip = std::make_unique<HighTile>(midLayout);
    leafChip = std::make_unique<HighTile>(leafLayout);
    midLayout->setTopTileObject(midChip.get());
    leafLayout->setTopTileObject(leafChip.get());
    // Each level maps the same unit but names only the next instance inward: none in LEAF, U2 in
    // MID, U1 in TOP. Following (13, 7) gives (5, 3) in MID and then (3, 2) in LEAF.
    site(Point(3, 2), leafChip.get()).map(fu, nullptr);
    site(Point(5, 3), midChip.get()).map(fu, r2);
    site(Point(13, 7)).map(fu, r1);
  }
  // The inner tiles go before the base tears down the design that owns their layouts.
  void TearDown() override {
    midChip.reset();
    leafChip.reset();
    PhFuTest::TearDown();
  }

  // A PROTECT flag, or an INIT of the value, on the target in the owner block's manager.
  void constrain(Block* owner, ConstrainedThing* target, int kind, int type, int value = -1) {
    NamedType named(kind);
    Constraint* c = nullptr;
    // The sign chooses the class, so INIT with 0 is still a value constraint and not a flag.
    if (value < 0)
      c = new FlagConstraint(target, named, ConstraintType(type));
    else
      c = new ValueConstraint(target, named, ConstraintType(type), value);
    // A failed assertion leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(owner->constraints().canAttach(c));
    owner->constraints().attach(c);
  }
  // Each target is constrained in the block that holds it: U1 in TOP, U2 in MID and the register
  // in LEAF.
  void onU1(int type, int value = -1) { constrain(block, u1, NamedType::INSTANCE, type, value); }
  void onU2(int type, int value = -1) { constrain(mid, u2, NamedType::INSTANCE, type, value); }
  void onReg(int type, int value = -1) { constrain(leaf, reg, NamedType::PRIM, type, value); }

  LayoutBlock *leaf = nullptr, *mid = nullptr;
  SFu* fu = nullptr;
  Primitive* reg = nullptr;
  Instance *u1 = nullptr, *u2 = nullptr;
  InstanceRef *r1 = nullptr, *r2 = nullptr;
  std::unique_ptr<HighTile> midChip, leafChip;
};

// The path follows the references from site to site and ends at the LEAF site, which has none. An
// empty cell gives false and leaves the list empty.
TEST_F(ApplyConstraintsTest, TheInstancePathRunsFromTheOutermostInstance) {
  PtrList path;
  EXPECT_TRUE(layout->instancePathAt(PfuCoord(Point(13, 7)), path));
  ASSERT_EQ(path.count(), 2);
  EXPECT_EQ(path.firstItem(), r1);
  EXPECT_EQ(path.lastItem(), r2);
  PtrList none;
  EXPECT_FALSE(layout->instancePathAt(PfuCoord(Point(14, 7)), none));
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(ApplyConstraintsTest, TheInnermostInstanceThenTheUnitDecide) {
  onU1(ConstraintType::PROTECT);
  onReg(ConstraintType::PROTECT);
  onU1(ConstraintType::INIT, 0);
  // The only constraint with the value 1, so reading 1 below proves that U2 overrides both U1
  // further out and the register itself.
  onU2(ConstraintType::INIT, 1);
  onReg(ConstraintType::INIT, 0);
  PhFu& fuSite = site(Point(13, 7));
  fuSite.applyConstraints();
  // U2 has no PROTECT, and that silence does not cancel the flag given elsewhere.
  EXPECT_TRUE(fuSite.registerProtect());
  EXPECT_TRUE(fuSite.hasRegisterValue());
  EXPECT_EQ(fuSite.registerValue(), 1);
}

TEST_F(ApplyConstraintsTest, TheUnitsConstraintsCountWhenNoInstanceSaysAnything) {
  onReg(ConstraintType::INIT, 1);
  PhFu& fuSite = site(Point(13, 7));
  fuSite.applyConstraints();
  // INIT alone must not bring protection with it.
  EXPECT_FALSE(fuSite.registerProtect());
  EXPECT_TRUE(fuSite.hasRegisterValue());
  EXPECT_EQ(fuSite.registerValue(), 1);
}

TEST_F(ApplyConstraintsTest, NothingIsCleared) {
  PhFu& fuSite = site(Point(13, 7));
  // Set by hand with no constraint behind it: applying constraints only adds settings and must
  // leave this one.
  fuSite.setRegisterProtect(true);
  fuSite.applyConstraints();
  EXPECT_TRUE(fuSite.registerProtect());
  EXPECT_FALSE(fuSite.hasRegisterValue());
  // A cell that holds nothing is left alone.
  onU1(ConstraintType::PROTECT);
  // The constraint on U1 exists by now, but this cell lies on no instance and so must not pick it
  // up.
  PhFu& empty = site(Point(20, 20));
  empty.applyConstraints();
  EXPECT_FALSE(empty.registerProtect());
}

}  // namespace
}  // namespace tw
