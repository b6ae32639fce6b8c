// IO types, the ring of IO slots and its slot operations.

#include <gtest/gtest.h>

#include <memory>

#include "wiretest.h"

namespace tw {
namespace {

using test::WiringTest;

// Each case starts from the same bonded IOB site (pin 20, enable pin 52) and an IOB that asks for
// nothing special, then changes one side or both before asking accepts. A refusal can therefore be
// traced to the property the case sets.
TEST(IoType, Accepts) {
  IoType site;
  site.setConstrained(true);
  site.setBonded(true);
  site.setPin(20);
  site.setEnablePin(52);
  IoType iob;
  iob.setConstrained(true);
  struct Case {
    const char* what;
    // Plain function pointers are enough here because the lambdas capture nothing; a case that
    // needed a captured value would not convert.
    void (*slot)(IoType&);
    void (*item)(IoType&);
    bool accepted;
  };
  const Case cases[] = {
      {"an IOB on a free site", [](IoType&) {}, [](IoType&) {}, true},
      {"a port anywhere", [](IoType& s) { s.setTaken(true); s.setConstrained(false); },
       [](IoType& i) { i.setConstrained(false); i.setBonded(true); }, true},
      {"no IOB site", [](IoType& s) { s.setConstrained(false); }, [](IoType&) {}, false},
      {"taken", [](IoType& s) { s.setTaken(true); }, [](IoType&) {}, false},
      {"site without its second pair", [](IoType& s) { s.setSecondPairMissing(true); },
       [](IoType&) {}, false},
      {"permitted on such a site", [](IoType& s) { s.setSecondPairMissing(true); },
       [](IoType& i) { i.setSecondPairMissing(true); }, true},
      {"needs a bonded site", [](IoType& s) { s.setBonded(false); },
       [](IoType& i) { i.setBonded(true); }, false},
      {"its pin", [](IoType&) {}, [](IoType& i) { i.setPin(20); }, true},
      {"another pin", [](IoType&) {}, [](IoType& i) { i.setPin(21); }, false},
      {"its enable pin", [](IoType&) {}, [](IoType& i) { i.setEnablePin(52); }, true},
      {"another enable pin", [](IoType&) {}, [](IoType& i) { i.setEnablePin(53); }, false},
  };
  for (const Case& c : cases) {
    // Fresh copies for every case, so that a change such as taken does not carry over into the
    // next one.
    IoType s = site;
    IoType i = iob;
    c.slot(s);
    c.item(i);
    EXPECT_EQ(accepts(s, i), c.accepted) << c.what;
  }
}

TEST(IoTypeArray, AppendsUpToItsCapacity) {
  IoTypeArray types;
  types.init(2);
  IoType t;
  t.setTaken(true);
  types.append(t);
  types.append(IoType());
  EXPECT_EQ(types.count(), 2);
  EXPECT_EQ(types[0].taken, 1);
  EXPECT_EQ(types[1].pin, IoType::kNoPin);
  // The third append goes past the capacity of 2, which ends the program; the tests see that as a
  // ProgramEnded exception. The array is then initialised again to show that a capacity of 0 is
  // accepted.
  EXPECT_THROW(types.append(t), test::ProgramEnded);
  types.init(0);
  EXPECT_EQ(types.capacity(), 0);
}

class SlotTest : public WiringTest {
protected:
  // A block of w x h cells with room for n IO items (so at least n slots).
  void makeModel(int w, int h, int n) {
    useDie();
    makeBlock();
    m = std::make_unique<PlacementModel>(Point(w, h), 0, 0, 0, n, top);
  }
  // The item joins m->ioItems, so makeModel must have run before; until then m is null. The same
  // holds for newIob and slotAt.
  PortPosition* newPort(const char* name) {
    auto* p = new PortPosition(port(name, Port::kIn, nullptr));
    m->ioItems.add(p);
    return p;
  }
  IobPosition* newIob(const char* name) {
    auto* p = new IobPosition(iob(name), nullptr);
    m->ioItems.add(p);
    return p;
  }
  int slotAt(int x, int y) { return slotIndexOf(*m, Point(x, y)); }
  std::unique_ptr<PlacementModel> m;
};

// A 4 x 2 block has 2 * (4 + 2) = 12 edge points, so 24 slots give two to each. Ring point k owns
// slots 2k and 2k + 1: k = 6 is (4, 1) with slots 12 and 13. The walk goes up the left side, right
// along the top, down the right side and back along the bottom.
TEST_F(SlotTest, RingOfAFourByTwoBlockWithTwoSlotsAPoint) {
  makeModel(4, 2, 24);
  ASSERT_EQ(m->ioSlotCount, 24);
  EXPECT_EQ(m->perimeterSlots, 12);
  const Point ring[12] = {Point(-1, 0), Point(-1, 1), Point(0, 2),  Point(1, 2),
                          Point(2, 2),  Point(3, 2),  Point(4, 1),  Point(4, 0),
                          Point(3, -1), Point(2, -1), Point(1, -1), Point(0, -1)};
  for (int k = 0; k < 12; ++k) {
    for (int s : {2 * k, 2 * k + 1}) {
      EXPECT_EQ(m->slotPoints[s].x, ring[k].x) << s;
      EXPECT_EQ(m->slotPoints[s].y, ring[k].y) << s;
    }
    // Only the even slot of a point is an IOB site; the odd one can take ports alone. slotIndexOf
    // answers with the higher of the two.
    EXPECT_EQ((*m->slotTypes)[2 * k].constrained, 1) << k;
    EXPECT_EQ((*m->slotTypes)[2 * k + 1].constrained, 0) << k;
    EXPECT_EQ(slotIndexOf(*m, ring[k]), 2 * k + 1);
    Side side;
    int index;
    ASSERT_TRUE(sideOfPoint(*m, ring[k], side, index));
    EXPECT_EQ(slotPoint(*m, side, index), ring[k]);
  }
  // Corners and cells inside the block are not on the ring, so they have no slot.
  EXPECT_EQ(slotAt(-1, -1), -1);
  EXPECT_EQ(slotAt(4, 2), -1);
  EXPECT_EQ(slotAt(1, 1), -1);
  // With a width of 4 the bottom indices run from 0 to 3; an index beyond either end gives an
  // undefined point.
  EXPECT_TRUE(slotPoint(*m, Side::BOTTOM, 4).isUndefined());
  EXPECT_TRUE(slotPoint(*m, Side::LEFT, -1).isUndefined());
}

TEST_F(SlotTest, APortTakesAnyFreeSlotAnIobOnlyAFreeBondedSite) {
  makeModel(4, 2, 24);
  PortPosition* p = newPort("P");
  IobPosition* b = newIob("B");
  b->ioType.setBonded(true);
  IoTypeArray& types = *m->slotTypes;
  types[0].setTaken(true);      // slot 1 shares its point and is no IOB site
  types[4].setBonded(true);
  types[6].setBonded(false);
  for (int s : {0, 1, 6}) EXPECT_TRUE(canAssign(*m, p, s)) << s;
  // The IOB is refused for a different reason each time: slot 0 is taken, slot 1 is no IOB site
  // and slot 6 is not bonded. The port ignores all three.
  for (int s : {0, 1, 6}) EXPECT_FALSE(canAssign(*m, b, s)) << s;
  EXPECT_TRUE(canAssign(*m, b, 4));
  EXPECT_FALSE(canAssign(*m, b, 24));
  EXPECT_FALSE(canAssign(*m, b, -1));
  assignSlot(*m, p, 4);
  EXPECT_FALSE(canAssign(*m, b, 4));
  EXPECT_EQ(p->position(), Point(0, 2));
  EXPECT_TRUE(p->placed);
  // The port now occupies slot 4. Its neighbour 5 at the same point still suits another port, but
  // not an IOB, which leaves the IOB no slot there.
  EXPECT_EQ(freeSlotAt(*m, Point(0, 2), p->ioType), 5);
  EXPECT_EQ(freeSlotAt(*m, Point(0, 2), b->ioType), -1);
  unassignIo(*m, p);
  EXPECT_EQ(m->ioSlots[4], nullptr);
  EXPECT_EQ(p->slot, -1);
  EXPECT_FALSE(p->placed);
  EXPECT_TRUE(claimEdgePoint(*m, Point(1, 2)));
  EXPECT_EQ(types[7].taken, 1);
  EXPECT_FALSE(claimEdgePoint(*m, Point(1, 1)));
}

TEST_F(SlotTest, ADedicatedInputPinRefusesOtherIobsThatDrive) {
  makeModel(4, 2, 12);
  (*m->slotTypes)[0].setPin(20);
  (*m->slotTypes)[0].setDedicatedPin(20);
  IobPosition* driver = newIob("OUT");
  driver->output = 1;
  IobPosition* bound = newIob("BOUND");
  bound->output = 1;
  bound->ioType.setPin(20);
  IobPosition* input = newIob("IN");
  input->input = 1;
  PortPosition* p = newPort("P");
  p->output = 1;
  // An IOB that drives is kept off the dedicated pin unless its own type asks for that pin, as
  // BOUND does. Inputs and ports are not held to this, and slot 1 has no dedicated pin.
  EXPECT_FALSE(canAssign(*m, driver, 0));
  EXPECT_TRUE(canAssign(*m, bound, 0));
  EXPECT_TRUE(canAssign(*m, input, 0));
  EXPECT_TRUE(canAssign(*m, p, 0));
  EXPECT_TRUE(canAssign(*m, driver, 1));
}

TEST_F(SlotTest, PairedSitesHoldOneIob) {
  // Set before makeModel, because that calls useDie and builds the slots from the die.
  setIobLine(lines, "L1", "IOB L1 L0 L1");
  makeModel(4, 2, 12);
  ASSERT_EQ(slotAt(-1, 0), 0);
  ASSERT_EQ(slotAt(-1, 1), 1);
  // The pairing is recorded in one direction: slot 1 knows slot 0 as its pair, but not the
  // reverse. isPairedPoint depends on the order of its arguments in the same way.
  EXPECT_EQ(pairedSlot(*m, 1), 0);
  EXPECT_EQ(pairedSlot(*m, 0), -1);
  EXPECT_TRUE(isPairedPoint(*m, Point(-1, 0), Point(-1, 1)));
  EXPECT_FALSE(isPairedPoint(*m, Point(-1, 1), Point(-1, 0)));

  IobPosition* a = newIob("A");
  IobPosition* b = newIob("B");
  PortPosition* p = newPort("P");
  assignSlot(*m, a, 0);
  EXPECT_FALSE(canAssign(*m, b, 1));
  EXPECT_TRUE(canAssign(*m, p, 1));
  unassignIo(*m, a);
  assignSlot(*m, b, 1);   // marks its pair taken for every later IOB
  EXPECT_EQ((*m->slotTypes)[0].taken, 1);
  // Removing B does not clear the taken mark on slot 0, so A is still refused there although both
  // slots are empty. A port passes because it ignores the mark.
  unassignIo(*m, b);
  EXPECT_FALSE(canAssign(*m, a, 0));
  EXPECT_TRUE(canAssign(*m, p, 0));
}

TEST_F(SlotTest, SecondPairAndBondingFromTheDieAndThePackage) {
  setIobLine(lines, "L2", "IOB L2 L3 NONE");
  makeModel(4, 4, 16);
  // No package yet: nothing is bonded.
  EXPECT_EQ((*m->slotTypes)[slotAt(-1, 3)].bonded, 0);
  usePackage({"W0", "W3"});
  PointTable none;
  // The types built with the model knew no package, so they have to be built again after
  // usePackage.
  buildSlotTypes(*m, none);
  const IoTypeArray& types = *m->slotTypes;
  struct Case {
    int y;
    int secondPairMissing;
    int bonded;
  };
  // Row 2 counts as bonded although W2 is not in the package: its die line names L3, and W3 is.
  // Row 1 has neither.
  const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
  for (const Case& c : cases) {
    const IoType& t = types[slotAt(-1, c.y)];
    EXPECT_EQ(t.secondPairMissing, c.secondPairMissing) << c.y;
    EXPECT_EQ(t.bonded, c.bonded) << c.y;
  }
  IobPosition* b = newIob("B");
  // B does not ask for a bonded site, so the missing second pair alone refuses it; permitting that
  // in its type is enough.
  EXPECT_FALSE(canAssign(*m, b, slotAt(-1, 2)));
  b->ioType.setSecondPairMissing(true);
  EXPECT_TRUE(canAssign(*m, b, slotAt(-1, 2)));
}

TEST_F(SlotTest, RequirementsAroundASmallerBlock) {
  makeModel(4, 4, 16);
  usePackage({"W0", "W1", "N0"});
  PointTable none;
  buildSlotTypes(*m, none);
  // The items stay unplaced: the check weighs what they require against the sites left around the
  // given size.
  for (const char* name : {"A", "B"}) newIob(name)->ioType.setBonded(true);
  EXPECT_TRUE(ioRequirementsFit(*m, Point(4, 4)));
  EXPECT_TRUE(ioRequirementsFit(*m, Point(1, 1)));   // W0 and N0 stay on the ring
  newIob("C")->ioType.setBonded(true);
  EXPECT_TRUE(ioRequirementsFit(*m, Point(1, 2)));    // W0, W1 and N0
  // Three IOBs now need bonded sites, but a 1 x 1 block keeps only W0 and N0; a height of 2 brings
  // W1 back.
  EXPECT_FALSE(ioRequirementsFit(*m, Point(1, 1)));
  // The test die puts the pins 48.. along the top: pin 50 at T2.
  newIob("D")->ioType.setPin(50);
  // T2 is in column 2, so the block must be at least 3 wide to keep that site on its ring.
  EXPECT_TRUE(ioRequirementsFit(*m, Point(3, 4)));
  EXPECT_FALSE(ioRequirementsFit(*m, Point(2, 4)));
}

// Shrinking the width from 4 to 3 moves the right edge from x = 4 to x = 3. Fixed items move with
// it and keep their y, while an item that is not fixed loses its slot.
TEST_F(SlotTest, FixedIoFollowsTheRightEdgeWhenTheBlockShrinks) {
  makeModel(4, 2, 12);
  PortPosition* p = newPort("P");
  IobPosition* b = newIob("B");
  PortPosition* loose = newPort("Q");
  assignSlot(*m, p, slotAt(4, 1));
  p->fixed = 1;
  assignSlot(*m, b, slotAt(4, 0));
  b->fixed = 1;
  assignSlot(*m, loose, slotAt(0, 2));
  ASSERT_TRUE(m->setBlockSize(Point(3, 2)));
  EXPECT_EQ(p->position(), Point(3, 1));
  EXPECT_EQ(b->position(), Point(3, 0));
  // The slot is looked up again through b->slot, since the ring has changed: B stood at its eighth
  // point and now stands at the seventh, the top being one column shorter.
  EXPECT_EQ(m->ioSlots[b->slot], b);
  EXPECT_TRUE(p->placed);
  EXPECT_FALSE(loose->placed);
  EXPECT_EQ(loose->slot, -1);
}

}  // namespace
}  // namespace tw
