// Placer terminals: following their owners, instance pins with their axes and their points
// under every transform, fixed terminals.

#include <gtest/gtest.h>

#include "device/phfu.h"
#include "design/instance.h"
#include "wiretest.h"

namespace tw {
namespace {

using test::WiringTest;

// Follows terminals from creation to placement and checks where each says it is. A terminal on an
// item has no position until the item is put down, and then moves with it; an instance pin adds
// its own offset, turned by the item's transform. A fixed terminal has no item and keeps the point
// it was made with. Tests that need real units and ports build a model from a block, while the
// offset tests construct items and terminals directly.
TEST_F(WiringTest, AUnitsTerminalFollowsItsItem) {
  useDie();
  Net* n = net("N");
  port("P", Port::kIn, n);
  unit("U")->setInputNet(SFu::X1, n);
  build();
  PlaceableObject* item = itemOf(unit("U"));
  ASSERT_NE(item->terminal, nullptr);
  EXPECT_TRUE(item->terminal->position().isUndefined());
  EXPECT_FALSE(item->terminal->isPlaced());
  EXPECT_EQ(item->terminal->coreItem(), item);
  EXPECT_EQ(item->terminal->designObject(), unit("U"));
  // Only the item is moved here; its terminal must follow without a separate update.
  model().putItem(item, Point(3, 4));
  EXPECT_EQ(item->terminal->position(), Point(3, 4));
  EXPECT_TRUE(item->terminal->isPlaced());
  EXPECT_EQ(item->terminal->name(), "U");

  IoPosition* io = ioItemNamed("P");
  ASSERT_NE(io, nullptr);
  // P is an input port, so its terminal drives the net and is the net's source.
  PlacerTerminal* pt = placementNetOf(n)->source();
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->ioItem(), io);
  EXPECT_EQ(pt->coreItem(), nullptr);
  // Column -1 is the ring left of the grid, where IO items stand.
  placeIoAtPoint(model(), io, Point(-1, 7));
  EXPECT_EQ(pt->position(), Point(-1, 7));

  // A terminal made for an item already placed starts where the item is.
  ItemTerminal late(item);
  EXPECT_EQ(late.position(), Point(3, 4));
}

TEST_F(WiringTest, InstancePinsTakeTheAxisOfWhatTheyReachInside) {
  useDie();
  LayoutBlock* sub = addBlock("SUB");
  struct Pin {
    const char* port;
    std::vector<Point> cells;   // units of SUB on the pin's net, placed there
    int axis;                   // -1: no net inside, no terminal
  };
  // A's units share column 0, giving axis 0; B's share row 1, giving axis 1; C has a single unit,
  // giving 2.
  const Pin pins[] = {
      {"A", {Point(0, 0), Point(0, 1), Point(0, 2)}, 0},
      {"B", {Point(1, 1), Point(2, 1)}, 1},
      {"C", {Point(2, 2)}, 2},
      {"D", {}, -1},
  };
  std::vector<std::pair<SFu*, Point>> units;
  for (const Pin& pin : pins) {
    // D's port is made with a null net, so there is nothing inside for a terminal to reach.
    Net* n = pin.axis < 0 ? nullptr : sub->getOrCreateNet(String(pin.port));
    sub->getOrCreatePort(Port::kIn, String(pin.port), n);
    for (const Point& cell : pin.cells) {
      SFu* u = unitOf(sub);
      u->setInputNet(SFu::X1, n);
      units.emplace_back(u, cell);
    }
  }
  Layout* inner = sub->defaultLayout();
  for (auto& [u, cell] : units) {
    ASSERT_TRUE(inner->placeObject(u, PfuCoord(cell), false))
        << cell.text().c_str();
  }
  makeBlock();
  Instance* instance = top->getOrCreateInstance(String("SUB"), String("I"));
  for (const Pin& pin : pins) {
    InstanceConnection* c = instance->findOrCreateConnection(String(pin.port), net(pin.port));
    c->setPort(sub->findPort(String(pin.port)));
  }
  layout = top->defaultLayout();
  // Must come before the reference is asked for its layout, which has to be the one holding the
  // units placed above.
  layout->linkSubLayouts();
  InstanceRef* ref = layout->instanceRefOf(instance);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->layout(), inner);

  PlacementModel m(Point(48, 48), 0, 1, 0, 0, top);
  auto* item = new SizedPlaceable(ref, 3, 3, m.transformPlanes);
  m.items.add(item);
  // D has a connection outside but no net inside, so three of the four pins count, even before the
  // terminals are created.
  EXPECT_EQ(item->terminalCount(), 3);
  createAllTerminals(&m);
  ASSERT_EQ(m.terminals->count(), 3);
  ASSERT_NE(item->terminals, nullptr);
  // Terminals keep the order of the pins, so index k serves both lists; D is last and falls
  // outside the loop.
  for (int k = 0; k < 3; ++k) {
    auto* t = item->terminals->item<PlacerTerminal>(k);
    const Pin& pin = pins[k];
    EXPECT_EQ(t->axis(), pin.axis) << pin.port;
    EXPECT_EQ(t->instancePin()->portName(), pin.port);
    EXPECT_EQ(t->designObject(), t->instancePin());
    EXPECT_EQ(findMember(*m.terminals, t->instancePin()), t);
  }
  // The pin of C lies at its one unit; once placed, the item carries it along.
  auto* c = item->terminals->item<PlacerTerminal>(2);
  EXPECT_EQ(c->pinOffset(), Point(2, 2));
  m.putItem(item, Point(10, 20));
  // Item position plus pin offset: (10, 20) + (2, 2).
  EXPECT_EQ(c->position(), Point(12, 22));
}

TEST(InstancePinTerminal, OffsetsUnderEveryTransform) {
  // No block is needed, as the model only supplies the transform planes.
  PlacementModel m(Point(16, 16), 0, 1, 0, 0, nullptr);
  SizedPlaceable item(nullptr, 3, 2, m.transformPlanes);
  // The two pins lie in opposite corners of a 3 x 2 item. A half turn maps (x, y) to (2 - x, 1 -
  // y), so they change places.
  InstancePinTerminal origin(&item, nullptr, Point(0, 0), Point(3, 2), 2);
  InstancePinTerminal corner(&item, nullptr, Point(2, 1), Point(3, 2), 2);
  EXPECT_EQ(origin.offsetFor(Transform::NONE), Point(0, 0));
  EXPECT_EQ(origin.offsetFor(Transform::ROT180), Point(2, 1));
  EXPECT_EQ(corner.offsetFor(Transform::ROT180), Point(0, 0));
  // Every transform keeps the pins inside the transformed extent.
  for (int t = Transform::NONE; t <= Transform::REF135; ++t) {
    Point e(3, 2);
    if (Transform(t).swapsAxes()) e = Point(2, 3);
    for (const InstancePinTerminal* pin : {&origin, &corner}) {
      Point p = pin->offsetFor(Transform(t));
      EXPECT_TRUE(p.x >= 0 && p.x < e.x && p.y >= 0 && p.y < e.y) << t;
    }
    // Two different cells must never land on the same one.
    EXPECT_NE(origin.offsetFor(Transform(t)), corner.offsetFor(Transform(t))) << t;
  }
  // The fields are written directly, bypassing putItem(), so updatePosition() has to be called by
  // hand. The turned offset (2, 1) added to (5, 7) gives (7, 8).
  item.transform = Transform::ROT180;
  item.x = 5;
  item.y = 7;
  origin.updatePosition();
  EXPECT_EQ(origin.position(), Point(7, 8));
  EXPECT_EQ(origin.pinOffset(), Point(2, 1));
}

TEST(FixedTerminal, IsPlacedFixedAndStays) {
  FixedTerminal fixed(nullptr, Point(4, 0));
  EXPECT_TRUE(fixed.isPlaced());
  EXPECT_TRUE(fixed.isFixed());
  EXPECT_EQ(fixed.position(), Point(4, 0));
  EXPECT_EQ(fixed.name(), "(4,0)");
  EXPECT_EQ(fixed.placeable(), nullptr);
  EXPECT_EQ(fixed.coreItem(), nullptr);
  // There is no item to take a position from, so an update is an internal error.
  EXPECT_THROW(fixed.updatePosition(), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
