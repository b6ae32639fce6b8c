// Grouping IO buffers into IOBs: which buffers share an IOB (by position, by pad net, by
// special pin), the LOC that a global input receives, and the buffers that fail or are
// mapped without their location. The device is the 8403 die (48 positions a side) in the
// TQ144 package.

#include <functional>

#include "design/design.h"
#include "design/globsig.h"
#include "design/iomap.h"
#include "design/sglobal.h"
#include "device/specpin.h"
#include "devicetest.h"
#include "maptest.h"

namespace tw {
namespace {

using test::Names;

// Drives the mapping pass over small netlists and reads back the IOBs it made. A test chooses the
// part, reads primitive records into the block, attaches constraints to the primitives by name and
// then calls map(). Records must come before constraints, because the helpers look the primitive
// up. Results come back as the pass's answer, status_, the holders of the primitives and the
// collected reports.
class IoMapTest : public test::MapTest {
protected:
  void choosePart() {
    design().setPartName(String("8403TQ144-2"));
    ASSERT_TRUE(design().ensurePart());
    ASSERT_EQ(Die::cellsPerSide(), 48);
  }
  // The status is cleared first so that it tells of this run alone; a failed pass leaves 3 in it.
  bool map() {
    status_ = 0;
    return mapBlockIobs(&block(), status_);
  }
  void edge(const char* name, int kind, Side side, int index) {
    attach(new EdgeConstraint(find(name), NamedType::PRIM, ConstraintType(kind), side, index));
  }
  void cSignal(const char* name, int pin) {
    attach(new IntConstraint(find(name), NamedType::PRIM, ConstraintType::CSIGNAL, pin));
  }
};

TEST_F(IoMapTest, BlockWithNothingToMapIsLeftAlone) {
  choosePart();
  EXPECT_TRUE(map());
  EXPECT_FALSE(block().isModified());
  netlist({"(PRIM IBUF IB (I PAD) (O IN))"});
  ASSERT_TRUE(map());
  // The first run has made the IOB. With the flag cleared, a second run shows that a block already
  // mapped is not touched again.
  block().clearModified();
  EXPECT_TRUE(map());
  EXPECT_FALSE(block().isModified());
  EXPECT_EQ(test::iobsOf(block()), (Names{"IB"}));
}

TEST_F(IoMapTest, BuffersShareTheIobOfTheirPad) {
  struct Case {
    const char* what;
    Names records;
    // Run after the records are read and before mapping, since it finds the primitives by name.
    std::function<void()> constrain;
    // One entry per IOB, its members joined by "+" in the order the IOB holds them, which need not
    // be the order of the records.
    Names iobs;
  };
  const Case cases[] = {
      {"input and output on one pad net",
       {"(PRIM IBUF IB (I PAD) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD))"},
       [] {},
       {"OB+IB"}},
      {"a LOC and an RLOC at one position, on different nets",
       {"(PRIM IBUF IB (I PAD1) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD2))"},
       [this] {
         // The pad nets differ here, so only the position can bring the two together. LOC and RLOC
         // count alike for this: both say TOP 3.
         edge("IB", ConstraintType::LOC, Side::TOP, 3);
         edge("OB", ConstraintType::RLOC, Side::TOP, 3);
       },
       {"IB+OB"}},
      {"an output without location joins the located input on its pad",
       {"(PRIM OBUF OB (I OUT) (O PAD))", "(PRIM IBUF IB (I PAD) (O IN))"},
       [this] { edge("IB", ConstraintType::LOC, Side::LEFT, 7); },
       {"IB+OB"}},
      {"a pull-up joins the input on its pad",
       {"(PRIM PULLUP PU (I PAD))", "(PRIM IBUF IB (I PAD) (O IN))"},
       [] {},
       {"IB+PU"}},
      {"a package pin name places the input",
       {"(PRIM IBUF IB (I PAD1) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD2))"},
       [this] {
         text("IB", ConstraintType::LOC, "P40");   // bonded to BOTTOM 5
         // The same place as pin P40 above, given as side and index, so the two buffers meet
         // although their pads differ.
         edge("OB", ConstraintType::LOC, Side::BOTTOM, 5);
       },
       {"IB+OB"}},
      {"a clock buffer on a special pin takes the input at that pin, input first",
       {"(PRIM CBUF CB (I IN) (O CK))", "(PRIM IBUF IB (I PAD) (O IN))"},
       [this] {
         edge("IB", ConstraintType::LOC, Side::TOP, 1);   // D0
         // The clock buffer has no position of its own. Its signal D0 leads to TOP 1, where the
         // input is located, and so they share.
         cSignal("CB", SpecialPin::D0);
       },
       {"IB+CB"}},
      {"different positions",
       {"(PRIM IBUF IB (I PAD) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD))"},
       [this] {
         // A common pad net would join these two, as in the first case, but different locations
         // keep them apart.
         edge("IB", ConstraintType::LOC, Side::TOP, 3);
         edge("OB", ConstraintType::LOC, Side::TOP, 4);
       },
       {"IB", "OB"}},
  };
  choosePart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse the names IB and OB, so each needs an empty block and an empty list of
    // reports.
    freshBlock();
    clearReports();
    netlist(c.records);
    c.constrain();
    EXPECT_TRUE(map());
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(test::iobsOf(block()), c.iobs);
    EXPECT_FALSE(sawReport(49430));
  }
}

TEST_F(IoMapTest, IobsAreFoundByTheNamesTheyTakeFromTheirMembers) {
  choosePart();
  netlist({"(PRIM IBUF IB (I PAD) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD))"});
  ASSERT_TRUE(map());
  // The name is made of the members' names in their order in the IOB: OB, then IB, gives OBIB.
  SIob* iob = block().findIob(String("OBIB"));
  ASSERT_NE(iob, nullptr);
  EXPECT_EQ(find("IB")->holder(), iob);
  EXPECT_EQ(iob->padNet(), net("PAD"));
}

TEST_F(IoMapTest, InputDrivingAGlobalLineIsFixedToItsPin) {
  choosePart();
  netlist({"(PRIM IBUF CLKIN (I CLKPAD) (O CLK))", "(PRIM IBUF NETIN (I NETPAD) (O GN))"});
  GlobalBlock* clock = block().globalBlockFor(GlobalSignal::GLOBAL_CLK);
  // The link is made from both ends by hand: the global block learns its input net, and the net
  // gets the block's pin as a sink.
  clock->setFirstInputNet(net("CLK"));
  net("CLK")->addSinkPin(clock, 0);
  // The contrasting case: the net GN belongs to a global net block instead of the clock, and its
  // input must come out without a LOC.
  block().globalNetBlockForOutput(net("GN"));
  EXPECT_TRUE(map());

  // The test attached no LOC itself, so one found here was added by the pass; its originator
  // MAPPING confirms that.
  const Constraint* loc = find("CLKIN")->findOwnConstraint(ConstraintType::LOC, nullptr, nullptr);
  ASSERT_NE(loc, nullptr);
  ASSERT_NE(loc->side(), nullptr);
  EXPECT_EQ(*loc->side(), Side::LEFT);   // GCLK is at LEFT 23 on this die
  EXPECT_EQ(*loc->index(), 23);
  EXPECT_EQ(loc->originator().value(), Originator::MAPPING);
  EXPECT_EQ(find("NETIN")->findOwnConstraint(ConstraintType::LOC, nullptr, nullptr), nullptr);
  EXPECT_EQ(test::iobsOf(block()), (Names{"CLKIN", "NETIN"}));
}

// A LOC that cannot be met costs the buffer only its location: it is mapped with a warning. An
// RLOC at the same pad fails the pass instead, as does a clock buffer with nothing to place it by.
TEST_F(IoMapTest, BuffersThatCannotBePlacedAtTheirPad) {
  struct Case {
    const char* what;
    const char* record;
    std::function<void()> constrain;
    bool mapped;           // the buffer has an IOB and the pass succeeds
    int warning;           // 0: none
    const char* says;      // part of the warning's text
  };
  const Case cases[] = {
      {"a clock buffer with no special pin or signal", "(PRIM CBUF CB (I IN) (O CK))", [] {},
       false, 0, ""},
      {"an output LOC'ed at a pad that only takes input", "(PRIM OBUF OB (I OUT) (O PAD))",
       [this] { edge("OB", ConstraintType::LOC, Side::LEFT, 11); },   // RESET_
       true, 49191, "cannot LOC OB at LEFT 11"},
      {"the same by RLOC", "(PRIM OBUF OB (I OUT) (O PAD))",
       [this] { edge("OB", ConstraintType::RLOC, Side::LEFT, 11); }, false, 0, ""},
      {"a package pin the package does not have", "(PRIM IBUF IB (I PAD) (O IN))",
       [this] { text("IB", ConstraintType::LOC, "P999"); }, true, 49960,
       "IO location P999 of IB is not a pad of the device"},
  };
  choosePart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshBlock();
    clearReports();
    Primitive* p = prim(c.record);
    c.constrain();
    EXPECT_EQ(map(), c.mapped);
    EXPECT_EQ(status_, c.mapped ? 0 : 3);
    // A buffer that failed must have no holder, so that no half-made IOB keeps it.
    EXPECT_EQ(p->holder() != nullptr, c.mapped);
    if (c.warning == 0) continue;
    std::vector<std::string> warnings = reportTexts(c.warning);
    // Stops here unless there is exactly one warning, which also keeps the index below in range.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
  }
}

TEST_F(IoMapTest, PositionBeyondTheChosenDieIsReportedAndLeftUnplaced) {
  // Attached while the die was the large default one; the part chosen later is smaller.
  netlist({"(PRIM IBUF IB (I PAD1) (O IN))", "(PRIM OBUF OB (I OUT) (O PAD2))"});
  // Index 100 lies beyond the 48 positions a side of the part chosen below, so these lines must
  // run before choosePart().
  edge("IB", ConstraintType::LOC, Side::TOP, 100);
  edge("OB", ConstraintType::LOC, Side::TOP, 100);
  choosePart();
  EXPECT_TRUE(map());
  // Both buffers ask for TOP 100, yet they get an IOB each: a position that the die lacks does not
  // join them as a valid one would. Each is reported once, hence two reports.
  EXPECT_EQ(test::iobsOf(block()), (Names{"OB", "IB"}));
  EXPECT_EQ(reportTexts(49960).size(), 2u);
}

}  // namespace
}  // namespace tw
