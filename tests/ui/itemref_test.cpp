// Item references: what each kind answers, the internal errors of the questions the lists
// never ask, and the state picture of every kind of entry.

#include "design/netobj.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "layouttest.h"
#include "router/routeopt.h"
#include "win11/core/itemref.h"

namespace tw {
namespace {

class ItemRefTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    top = addBlock("TOP");
    unit = unitOf(top);
    layout = top->defaultLayout();
  }

  // An IOB with nets on the named pin slots: inputs 0 ENTOPADA, 1 DTOPADA; outputs 0
  // DELDATA, 1 DATA.
  SIob* iobWith(std::initializer_list<int> inputs, std::initializer_list<int> outputs) {
    SIob* iob = top->createAutoNamedIob();
    for (int pin : inputs) iob->setInputNet(pin, top->getOrCreateNet(String::format("I%d", pin)));
    for (int pin : outputs)
      iob->setOutputNet(pin, top->getOrCreateNet(String::format("O%s%d", iob->name().c_str(), pin)));
    return iob;
  }

  int picture(const ItemRef& item, const Layout* current = nullptr) {
    return itemPictureId(item, current);
  }

  LayoutBlock* top = nullptr;
  SFu* unit = nullptr;
  Layout* layout = nullptr;
};

// Each typed accessor answers only for its kind; a drop tells an instance from a logical
// object by them.
TEST_F(ItemRefTest, AccessorsAnswerOnlyForTheirKind) {
  SIob* iob = top->createAutoNamedIob();
  SPad* pad = top->createAutoNamedPad();
  DesignEntry entry(top, 0);
  auto [first, second] = twoEmptyInstances(top, layout);
  (void)second;
  const ItemRef items[] = {ItemRef::plain(top), ItemRef(first, layout), ItemRef::ofLayout(layout),
                           ItemRef(unit, layout), ItemRef(iob, layout), ItemRef(pad, layout),
                           ItemRef(&entry)};
  for (int kind = 0; kind <= 6; ++kind) {
    const ItemRef& item = items[kind];
    SCOPED_TRACE(kind);
    EXPECT_EQ(item.kind(), kind);
    EXPECT_EQ(item.displayWord(), 0);
    EXPECT_EQ(item.plainObject() != nullptr, kind == 0);
    EXPECT_EQ(item.instanceRef() != nullptr, kind == 1);
    EXPECT_EQ(item.functionUnit() != nullptr, kind == 3);
    EXPECT_EQ(item.iob() != nullptr, kind == 4);
    EXPECT_EQ(item.pad() != nullptr, kind == 5);
    EXPECT_EQ(item.logicalObject() != nullptr, kind >= 3 && kind <= 5);
    EXPECT_EQ(item.designEntry() != nullptr, kind == 6);
  }
  EXPECT_EQ(items[2].layout(), layout);
  EXPECT_EQ(items[3].layout(), nullptr);
  EXPECT_EQ(items[6].seenIn(), nullptr);
  // A copy names the same item.
  const ItemRef copy = items[4];
  EXPECT_EQ(copy.iob(), iob);
  EXPECT_EQ(copy.seenIn(), layout);
}

TEST_F(ItemRefTest, InstanceLayoutIsNullUntilResolved) {
  addBlock("SUB");
  top->getOrCreateInstance(String("SUB"), String("I1"));
  layout->syncInstances();
  InstanceRef* ref = layout->instanceIterator().first();
  const ItemRef item(ref, layout);
  EXPECT_EQ(item.layout(), nullptr);
  Layout* bound = ref->resolveLayout(layout);
  EXPECT_EQ(item.layout(), bound);
}

// Placed and selected follow the instance reference and the layout; the kinds that are
// neither an instance nor a logical object end the program.
TEST_F(ItemRefTest, PlacedAndSelectedFollowTheLayout) {
  const ItemRef fu(unit, layout);
  EXPECT_FALSE(fu.isPlaced());
  EXPECT_FALSE(fu.isSelected());
  ASSERT_TRUE(layout->placeObject(unit, PfuCoord(Point(3, 4)), false));
  layout->select(unit);
  EXPECT_TRUE(fu.isPlaced());
  EXPECT_TRUE(fu.isSelected());

  auto [ref, other] = twoEmptyInstances(top, layout);
  const ItemRef inst(ref, layout);
  EXPECT_FALSE(inst.isPlaced());
  ASSERT_TRUE(layout->placeInstance(ref, Point(10, 10), false));
  layout->selectInstance(ref);
  EXPECT_TRUE(inst.isPlaced());
  EXPECT_TRUE(inst.isSelected());
  EXPECT_FALSE(ItemRef(other, layout).isSelected());

  DesignEntry entry(top, 0);
  for (const ItemRef& item : {ItemRef(&entry), ItemRef::plain(top), ItemRef::ofLayout(layout)}) {
    EXPECT_THROW(item.isPlaced(), test::ProgramEnded) << item.kind();
    EXPECT_THROW(item.isSelected(), test::ProgramEnded) << item.kind();
  }
}

TEST_F(ItemRefTest, PicturesOfLogicalObjects) {
  SIob* both = iobWith({0}, {1});
  SIob* drives = iobWith({1}, {});
  SIob* delivers = iobWith({}, {0});
  SIob* bare = iobWith({}, {});
  SPad* pad = top->createAutoNamedPad();
  const struct {
    ItemRef item;
    int picture;
  } cases[] = {
      {ItemRef(unit, layout), 126},  {ItemRef(both, layout), 132},
      {ItemRef(drives, layout), 131}, {ItemRef(delivers, layout), 130},
      {ItemRef(bare, layout), 130},  {ItemRef(pad, layout), 156},
      {ItemRef::plain(unit), 189},
  };
  for (const auto& c : cases) EXPECT_EQ(picture(c.item), c.picture) << c.item.kind();

  // Placed, each shows the placed picture whatever its connections.
  ASSERT_TRUE(layout->placeObject(unit, PfuCoord(Point(3, 4)), false));
  ASSERT_TRUE(layout->placeObject(both, IobCoord(Side::LEFT, 3), false));
  ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::TOP, 7), false));
  for (const ItemRef& item : {ItemRef(unit, layout), ItemRef(both, layout), ItemRef(pad, layout)})
    EXPECT_EQ(picture(item), 186) << item.kind();
}

// An instance shows its layout's state by the number of layouts of its block; placed, the
// placed picture unless the entry is indented.
TEST_F(ItemRefTest, PicturesOfInstances) {
  LayoutBlock* sub = addBlock("SUB");
  unitOf(sub);
  LayoutBlock* leaf = addBlock("LEAF");
  unitOf(leaf);
  sub->getOrCreateInstance(String("LEAF"), String("L"));
  top->getOrCreateInstance(String("SUB"), String("I1"));
  layout->syncInstances();
  InstanceRef* ref = layout->instanceIterator().first();
  Layout* subLayout = sub->defaultLayout();
  subLayout->linkSubLayouts();
  ItemRef item(ref, layout);

  EXPECT_EQ(picture(item), 197);   // resolved on the way: state 1, one layout
  EXPECT_EQ(item.layout(), subLayout);
  sub->createLayout(true);         // a second layout of SUB
  EXPECT_EQ(picture(item), 198);
  // SUB's own items placed, LEAF's not: state 2.
  SFu* subUnit = subLayout->functionUnitIterator().first();
  ASSERT_TRUE(subLayout->placeObject(subUnit, PfuCoord(Point(1, 1)), false));
  ASSERT_TRUE(subLayout->placeInstance(subLayout->instanceIterator().first(), Point(4, 4), false));
  EXPECT_EQ(layoutState(subLayout), 2);
  EXPECT_EQ(picture(item), 196);

  ASSERT_TRUE(layout->placeInstance(ref, Point(10, 10), false));
  EXPECT_EQ(picture(item), 186);
  item.setDisplayWord(1);
  EXPECT_EQ(picture(item), 196);
}

TEST_F(ItemRefTest, PicturesOfLayouts) {
  // Used by no instance: unused unless it is the current layout.
  EXPECT_TRUE(layout->isUnused());
  EXPECT_EQ(picture(ItemRef::ofLayout(layout)), 189);
  EXPECT_EQ(picture(ItemRef::ofLayout(layout), layout), 118);
  EXPECT_EQ(picture(ItemRef::ofLayout(nullptr)), 121);
  top->createLayout(true);
  EXPECT_EQ(picture(ItemRef::ofLayout(layout), layout), 170);
  ASSERT_TRUE(layout->placeObject(unit, PfuCoord(Point(3, 4)), false));
  EXPECT_EQ(picture(ItemRef::ofLayout(layout), layout), 171);

  const struct {
    int state;
    bool several;
    int picture;
  } table[] = {{0, false, 121}, {1, false, 118}, {2, false, 119}, {3, false, 120},
               {0, true, 121},  {1, true, 170},  {2, true, 169},  {3, true, 171}};
  for (const auto& t : table) EXPECT_EQ(layoutStatePicture(t.state, t.several), t.picture);
  EXPECT_THROW(layoutStatePicture(4, false), test::ProgramEnded);
}

TEST_F(ItemRefTest, PicturesOfDesignEntriesAndTheStateOutOfRange) {
  DesignEntry entry(top, 2);
  const ItemRef item(&entry);
  for (const auto& [state, id] : {std::pair{0, 204}, {1, 203}, {2, 202}}) {
    entry.setState(state);
    EXPECT_EQ(picture(item), id) << state;
  }
  entry.setState(3);
  EXPECT_THROW(picture(item), test::ProgramEnded);
}

TEST_F(ItemRefTest, TextsOfEntries) {
  auto [ref, other] = twoEmptyInstances(top, layout);
  (void)other;
  DesignEntry entry(top, 0);
  EXPECT_EQ(itemAddedText(ItemRef(unit, layout)), String(unit->name()));
  EXPECT_EQ(itemAddedText(ItemRef(&entry)), "TOP");
  const ItemRef inst(ref, layout);
  const String added = itemAddedText(inst);
  EXPECT_EQ(added, ref->describe());
  // The instance's text follows its placement; the others keep the text they were added with.
  ASSERT_TRUE(layout->placeInstance(ref, Point(10, 10), false));
  EXPECT_NE(itemDisplayText(inst, added), added);
  EXPECT_EQ(itemDisplayText(inst, added), ref->describe());
  EXPECT_EQ(itemDisplayText(ItemRef(unit, layout), String("kept")), "kept");
}

}  // namespace
}  // namespace tw
