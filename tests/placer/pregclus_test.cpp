// The register, group, clock and clear clusters of the initial phase, and a whole placement
// that keeps its constraints.

#include <gtest/gtest.h>

#include "design/constrnt.h"
#include "device/phiob.h"
#include "placer/pcalls.h"
#include "placer/pcnstrnt.h"
#include "placer/pioorder.h"
#include "phasetest.h"

namespace tw {
namespace {

// Tags primitives with register or group constraints, or wires a source to the clock or clear pins
// of its loads, then runs the initial phase and reads back positions, groups and numbered reports.
// Constraints and nets must be in the design before build() makes the model from it, and the block
// size is set only after the required cells are computed. The last test goes through placeBlock()
// instead and reads the resulting sites from the layout. This constant is the target type given to
// each constraint that sits on a primitive.
const NamedType kPrim(NamedType::PRIM);

class ClusterTest : public test::PhaseTest {
protected:
  // A unit holding a register primitive R<name>, in the register with the bit.
  SFu* bit(const std::string& name, const char* reg, int value) {
    SFu* u = plain(unit(name.c_str()));
    addToRegister(u, ("R" + name).c_str(), reg, value);
    return u;
  }
  // Separate from bit() so that a unit can be given a second primitive, and with it a second
  // register.
  void addToRegister(SFu* u, const char* primitive, const char* reg, int value) {
    Primitive* p = top->findOrCreatePrimitive(String(primitive), ElementType(ElementType::REG));
    // The link is kept on both sides: the primitive knows its holder and the unit lists its
    // member.
    p->setHolder(u);
    u->addMember(p);
    test::attachConstraint(*top, new StringConstraint(p, kPrim, ConstraintType(ConstraintType::REGNAME),
                                                      String(reg)));
    // A negative value leaves REGBIT out, which gives a register member without a bit number.
    if (value >= 0)
      test::attachConstraint(*top, new ValueConstraint(p, kPrim, ConstraintType(ConstraintType::REGBIT),
                                                       value));
  }
  // The run built, on a block of the size, through its initial phase.
  int initialPhase(const Point& size) {
    build();
    model().computeRequiredCells();
    // EXPECT, not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(model().setBlockSize(size));
    return run->runInitialPhase(false);
  }
  Point at(const SFu* u) { return itemOf(u)->position(); }
  // The text of the first report of the id, after its module and context.
  std::string textOf(int id) const {
    for (const test::Report& r : reports())
      if (r.id == id) {
        // The prefix is 11 characters long, so the text starts 11 past its beginning. A report
        // without it is returned whole, and an id that was not reported gives an empty string.
        const std::size_t at = r.text.find("Block TOP: ");
        return at == std::string::npos ? r.text : r.text.substr(at + 11);
      }
    return "";
  }
};

TEST_F(ClusterTest, ARegisterStacksUpOneColumnInBitOrder) {
  // Created as 3, 0, 1, so the order up the column can only come from the bit values.
  SFu* b3 = bit("B3", "Q", 3);
  SFu* b0 = bit("B0", "Q", 0);
  SFu* b1 = bit("B1", "Q", 1);
  ASSERT_EQ(initialPhase(Point(6, 6)), PHASE_DONE);
  EXPECT_EQ(at(b0).x, at(b1).x);
  EXPECT_EQ(at(b0).x, at(b3).x);
  EXPECT_LT(at(b0).y, at(b1).y);
  EXPECT_LT(at(b1).y, at(b3).y);
  EXPECT_EQ(itemOf(b0)->group, itemOf(b3)->group);
  // Three bits should be numbered 0 to 2. The missing 2 is reported, but the register is still
  // placed, with bit 3 on top.
  EXPECT_EQ(textOf(49976),
            "REGBIT value(s) for register Q do not start at 0, or are not consecutive integers up to 2");
  EXPECT_FALSE(run->constraints->hasGroupConstraints());
  EXPECT_TRUE(run->constraints->hasRegisterConstraints());
}

TEST_F(ClusterTest, ATallRegisterIsSplitOverColumnsWithAWarning) {
  std::vector<SFu*> bits;
  // Five bits cannot stand in a column of three rows, so at least two columns are needed; the 3 x
  // 3 block has room for that.
  for (int k = 0; k < 5; ++k) bits.push_back(bit("B" + std::to_string(k), "Q", k));
  ASSERT_EQ(initialPhase(Point(3, 3)), PHASE_DONE);
  EXPECT_EQ(textOf(49986), "register Q occupies more than one column");
  EXPECT_FALSE(reports().empty());
  for (SFu* u : bits) EXPECT_TRUE(itemOf(u)->placed);
}

TEST_F(ClusterTest, ABitOfTwoRegistersStaysInTheFirstAndBitsWithoutValuesAreNamed) {
  SFu* a0 = bit("A0", "A", 0);
  bit("A1", "A", 1);
  SFu* shared = bit("A2", "A", 2);
  // The unit is now bit 2 of A and bit 0 of B, but an item can be in only one group. The conflict
  // is reported once and A keeps it.
  addToRegister(shared, "RX", "B", 0);
  // The value -1 leaves B1 without a REGBIT; the report names the unit, not its primitive RB1.
  SFu* b1 = bit("B1", "B", -1);
  ASSERT_EQ(initialPhase(Point(6, 6)), PHASE_DONE);
  EXPECT_EQ(count(49978), 1);
  EXPECT_EQ(itemOf(shared)->group, itemOf(a0)->group);
  EXPECT_NE(itemOf(b1)->group, itemOf(a0)->group);
  EXPECT_EQ(textOf(49975), "REGNAME object B1 has no REGBIT value");
}

TEST_F(ClusterTest, AGroupIsPlacedTogether) {
  // The block is assigned within the call, so top is already set when the loop looks up S0 to S3.
  shiftRegister(top = addBlock("TOP"), 4);
  for (int k = 0; k < 4; ++k) {
    SFu* u = top->findFunctionUnit(String(("S" + std::to_string(k)).c_str()));
    // Each unit gets a primitive just to carry the constraint; the common value G, not the
    // primitive names G0 to G3, makes the group.
    Primitive* p = top->findOrCreatePrimitive(String(("G" + std::to_string(k)).c_str()),
                                              ElementType(ElementType::REG));
    p->setHolder(u);
    u->addMember(p);
    test::attachConstraint(*top, new StringConstraint(p, kPrim, ConstraintType(ConstraintType::GROUP),
                                                      String("G")));
  }
  ASSERT_EQ(initialPhase(Point(8, 8)), PHASE_DONE);
  PlacementGroup* group = itemOf(top->findFunctionUnit(String("S0")))->group;
  ASSERT_NE(group, nullptr);
  // Four members in the group of S0 means that all four units joined the same one.
  EXPECT_EQ(group->memberCount(), 4);
}

// In the test die's 16-row block, rows 0 to 2 are reserved: the clock source lands on row 4,
// the lowest that is a multiple of 4, and its loads above it in its column.
TEST_F(ClusterTest, AClockSourceSitsOnARowOfFourWithItsLoadsAbove) {
  SFu* source = plain(unit("SRC"));
  source->setInputNet(SFu::X1, net("D"));
  source->setOutputNet(0, net("CK"));
  std::vector<SFu*> loads;
  for (int k = 0; k < 4; ++k) {
    SFu* u = plain(unit(("L" + std::to_string(k)).c_str()));
    u->setInputNet(SFu::CLK, net("CK"));
    u->setInputNet(SFu::X1, net("D"));
    loads.push_back(u);
  }
  build();
  model().computeRequiredCells();
  ASSERT_TRUE(model().setBlockSize(Point(4, 16)));
  // Reserved after the size is set and before the phase runs, which is why initialPhase() is not
  // used. The box spans all four columns, so row 0 is closed in each of them.
  ASSERT_TRUE(model().reserveRegion(Box(0, 0, 3, 2)));
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  EXPECT_EQ(at(source).y, 4);
  for (SFu* u : loads) {
    EXPECT_EQ(at(u).x, at(source).x);
    EXPECT_GT(at(u).y, 4);
  }
}

// The loads do not all fit below the first clear source row (15); the source is raised by 16
// rows while the grid allows, and the last attempt stands although the second placed all.
TEST_F(ClusterTest, AClearSourceIsRaisedSixteenRowsAtATime) {
  SFu* source = plain(unit("SRC"));
  source->setInputNet(SFu::X1, net("D"));
  source->setOutputNet(0, net("CL"));
  std::vector<SFu*> loads;
  // Eighteen loads are more than the 15 rows below row 15, but fit in the 31 rows below row 31.
  for (int k = 0; k < 18; ++k) {
    SFu* u = plain(unit(("L" + std::to_string(k)).c_str()));
    u->setInputNet(SFu::CLR, net("CL"));
    u->setInputNet(SFu::X1, net("D"));
    loads.push_back(u);
  }
  build();
  model().computeRequiredCells();
  ASSERT_TRUE(model().setBlockSize(Point(2, 48)));
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  // The attempts use rows 15, 31 and 47. Row 47 is the top of the 48-row block, and another step
  // would reach 63, outside it.
  EXPECT_EQ(at(source).y, 47);
  for (SFu* u : loads) {
    EXPECT_EQ(at(u).x, at(source).x);
    EXPECT_LT(at(u).y, 47);
  }
}

// ---- end to end -------------------------------------------------------------------------------

TEST_F(ClusterTest, ABlockPlacesWithItsLocsRegisterAndReserveMet) {
  makeBlock();
  shiftRegister(top, 6, 2);
  // Only the first four of the six units become bits of SR; the other two are free of register
  // constraints.
  for (int k = 0; k < 4; ++k) {
    SFu* u = top->findFunctionUnit(String(("S" + std::to_string(k)).c_str()));
    addToRegister(u, ("R" + std::to_string(k)).c_str(), "SR", k);
  }
  for (int k = 0; k < 2; ++k) {
    SIob* io = iob(("IO" + std::to_string(k)).c_str());
    Primitive* in = top->findOrCreatePrimitive(String(("IN" + std::to_string(k)).c_str()),
                                               ElementType(ElementType::IBUF));
    in->setHolder(io);
    io->appendMember(in);
    // The LOC sits on the buffer inside the IOB, yet it is the IOB that must end on LEFT 2 or 3.
    test::attachConstraint(*top, new EdgeConstraint(in, kPrim, ConstraintType(ConstraintType::LOC),
                                                    Side::LEFT, 2 + k));
  }
  // A reserve belongs to the block, not to a primitive. Both corners of the box count, so it
  // closes four cells.
  test::attachConstraint(*top, new BoxConstraint(top, NamedType(NamedType::BLOCK),
                                                 ConstraintType(ConstraintType::RESERVE),
                                                 Box(0, 0, 1, 1)));
  Layout* l = top->defaultLayout();
  ASSERT_TRUE(placeBlock(l, true));
  EXPECT_EQ(unplacedUnits(l), 0);
  for (int k = 0; k < 2; ++k) {
    PhObject* site = nullptr;
    ASSERT_TRUE(l->findPlacement(top->findIob(String(("IO" + std::to_string(k)).c_str())), site));
    EXPECT_EQ(site->constCoord()->gridPoint(), IobCoord(Side::LEFT, 2 + k).gridPoint());
  }
  // Starting at -1 lets the first bit choose the column and pass the row check, since rows start
  // at 0.
  int column = -1;
  int row = -1;
  TypedListIterator<SFu> units = l->functionUnitIterator();
  for (SFu* u = units.first(); u != nullptr; u = units.next()) {
    PhObject* site = nullptr;
    ASSERT_TRUE(l->findPlacement(u, site));
    const Point p = site->constCoord()->gridPoint();
    EXPECT_FALSE(p.x <= 1 && p.y <= 1) << u->name();
  }
  for (int k = 0; k < 4; ++k) {
    PhObject* site = nullptr;
    ASSERT_TRUE(l->findPlacement(top->findFunctionUnit(String(("S" + std::to_string(k)).c_str())), site));
    const Point p = site->constCoord()->gridPoint();
    if (column >= 0) {
      EXPECT_EQ(p.x, column);
    }
    // Rows must rise with the bit number, but gaps between them are allowed.
    EXPECT_GT(p.y, row);
    column = p.x;
    row = p.y;
  }
  // Reports below severity 3 do not fail the test.
  for (const test::Report& r : reports()) EXPECT_LT(r.severity, 3) << r.id << " " << r.text;
}

}  // namespace
}  // namespace tw
