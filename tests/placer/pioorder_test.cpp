// Placer groups and the IO ordering of data-path blocks.

#include <gtest/gtest.h>

#include "placer/pioorder.h"
#include "wiretest.h"

namespace tw {
namespace {

using test::WiringTest;

class OrderTest : public WiringTest {
protected:
  // Input ports into units and units into output ports: Dk -> Uk -> Qk.
  void dataPath(std::initializer_list<const char*> inputs, int outputs) {
    int k = 0;
    for (const char* name : inputs) {
      Net* n = net(name);
      port(name, Port::kIn, n);
      unit(("U" + std::to_string(k++)).c_str())->setInputNet(SFu::X1, n);
    }
    for (int q = 0; q < outputs; ++q) {
      std::string name = "Q" + std::to_string(q);
      Net* n = net(name.c_str());
      unit(("U" + std::to_string(q)).c_str())->setOutputNet(0, n);
      port(name.c_str(), Port::kOut, n);
    }
  }
  void buildBlock(int w, int h) {
    build();
    ASSERT_TRUE(model().setBlockSize(Point(w, h)));
  }
  Point at(const char* name) { return ioItemNamed(name)->position(); }
};

TEST(IoOrdering, EndsWithDigit) {
  const struct {
    const char* text;
    bool digit;
  } cases[] = {{"D0", true}, {"D10", true}, {"CLK", false}, {"", false}, {"9", true}, {"A9B", false}};
  for (const auto& c : cases) EXPECT_EQ(endsWithDigit(String(c.text)), c.digit) << c.text;
}

TEST_F(OrderTest, InputsInNameOrderAlongTheirSide) {
  useDie();
  dataPath({"D10", "D2", "D0", "D1", "CLK"}, 4);
  buildBlock(4, 4);
  ASSERT_TRUE(orderIo(model()));
  EXPECT_EQ(at("D0"), Point(-1, 0));
  EXPECT_EQ(at("D1"), Point(-1, 1));
  EXPECT_EQ(at("D2"), Point(-1, 2));
  EXPECT_EQ(at("D10"), Point(-1, 3));
  EXPECT_FALSE(ioItemNamed("CLK")->placed);   // left to the IO pass
  EXPECT_EQ(at("Q0"), Point(0, 4));
  EXPECT_EQ(at("Q3"), Point(3, 4));
  EXPECT_FALSE(ioItemNamed("D0")->fixed);
}

TEST_F(OrderTest, OutputsOnTheInputsSideGoAcross) {
  useDie();
  dataPath({"D0", "D1"}, 2);
  buildBlock(4, 4);
  // All four first fill the left side, the inputs in front.
  ASSERT_TRUE(orderIo(model()));
  EXPECT_EQ(at("D0"), Point(-1, 0));
  EXPECT_EQ(at("D1"), Point(-1, 1));
  EXPECT_EQ(at("Q0"), Point(4, 0));   // the right side, upwards
  EXPECT_EQ(at("Q1"), Point(4, 1));
}

TEST_F(OrderTest, AlongTheBottomTheWalkRunsThroughFallingSlots) {
  useDie();
  dataPath({"D1", "D0"}, 0);
  buildBlock(4, 4);
  // The units stand on the bottom row, which draws the inputs below the block.
  model().putItem(itemOf(unit("U0")), Point(2, 0));
  model().putItem(itemOf(unit("U1")), Point(3, 0));
  ASSERT_TRUE(orderIo(model()));
  const int first = slotIndexOf(model(), Point(0, -1));
  EXPECT_EQ(ioItemNamed("D0")->position(), Point(0, -1));
  EXPECT_EQ(ioItemNamed("D1")->position(), Point(1, -1));
  EXPECT_LT(slotIndexOf(model(), Point(1, -1)), first);
}

TEST_F(OrderTest, PortsOfABlockWithoutCoreEndFixed) {
  useDie();
  for (const char* name : {"D0", "D1"}) {
    Net* n = net(name);
    port(name, Port::kIn, n);
    port((std::string("Q") + name[1]).c_str(), Port::kOut, n);
  }
  buildBlock(4, 4);
  ASSERT_TRUE(orderIo(model()));
  for (const char* name : {"D0", "D1", "Q0", "Q1"}) {
    EXPECT_TRUE(ioItemNamed(name)->placed) << name;
    EXPECT_TRUE(ioItemNamed(name)->fixed) << name;
  }
}

TEST_F(OrderTest, OrderingAppliesToADataPathOfSingleItems) {
  useDie();
  dataPath({"D0", "D1"}, 2);
  buildBlock(4, 4);
  PlacementModel& m = model();
  EXPECT_EQ(m.boundaryNetsOnly, 1);
  EXPECT_FALSE(ioOrderingApplies(m));   // no groups yet
  createGroupArray(m);
  for (int i = 0; i < m.items.count(); ++i) addItemGroup(m, m.item(i));
  EXPECT_TRUE(ioOrderingApplies(m));
  ioItemNamed("D0")->fixed = 1;
  EXPECT_FALSE(ioOrderingApplies(m));
  ioItemNamed("D0")->fixed = 0;

  ASSERT_TRUE(orderIoQuietly(*run, false));
  bool chainFitCalled = false;
  ASSERT_TRUE(placeCoreAfterIoOrder(m, [&](int, int) { return chainFitCalled = true; }));
  EXPECT_FALSE(chainFitCalled);
  // Each unit stands in its row between its input on the left and its output on the right,
  // nearer the input on a tie: (1, y) and (2, y) both cost 16 + 48.
  EXPECT_EQ(at("Q0"), Point(4, 0));
  EXPECT_EQ(itemOf(unit("U0"))->position(), Point(1, 0));
  EXPECT_EQ(itemOf(unit("U1"))->position(), Point(1, 1));
}

TEST_F(OrderTest, AFailedOrderingIsReportedUnlessQuiet) {
  useDie();
  dataPath({"D0"}, 0);
  build();
  ioItemNamed("D0")->ioType.setConstrained(true);
  ioItemNamed("D0")->ioType.setPin(SpecialPin::D31);
  ioItemNamed("D0")->ioType.setBonded(true);   // the die's sites are bonded to no package
  EXPECT_FALSE(orderIoQuietly(*run, true));
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(orderIoQuietly(*run, false));
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().id, 49974);
}

TEST_F(OrderTest, GroupsAndTheirExternalNets) {
  useDie();
  dataPath({"D0", "D1"}, 2);
  Net* inner = net("INNER");
  unit("U0")->setOutputNet(0, inner);
  unit("U1")->setInputNet(SFu::X2, inner);
  build();
  PlacementModel& m = model();
  createGroupArray(m);
  PlacementGroup* pair = new PlacementGroup(2);
  for (const char* name : {"U0", "U1"}) {
    pair->addMember(itemOf(unit(name)));
    itemOf(unit(name))->group = pair;
  }
  m.groups->add(pair);
  buildGroupNets(m);
  ASSERT_NE(pair->externalNets, nullptr);
  EXPECT_TRUE(pair->isInternalNet(placementNetOf(inner)));
  EXPECT_FALSE(pair->isInternalNet(placementNetOf(net("D0"))));
  EXPECT_EQ(pair->externalNets->indexOf(placementNetOf(inner)), -1);
  EXPECT_GE(pair->externalNets->indexOf(placementNetOf(net("D0"))), 0);
  EXPECT_EQ(pair->externalNets->count(), 3);   // D0, D1, Q1 (U0 now drives INNER)

  // A deleted group leaves none of its members pointing at it.
  m.groups->remove(pair);
  delete pair;
  EXPECT_EQ(itemOf(unit("U0"))->group, nullptr);
  EXPECT_EQ(itemOf(unit("U1"))->group, nullptr);
  addItemGroup(m, itemOf(unit("U0")));
  deleteGroups(m);
  EXPECT_EQ(m.groups, nullptr);
  EXPECT_EQ(itemOf(unit("U0"))->group, nullptr);
}

}  // namespace
}  // namespace tw
