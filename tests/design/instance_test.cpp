// Instances with their connections, instance references of layouts with their texts and
// lazily bound layouts, and the layouts of a LayoutBlock.

#include <memory>

#include "design/design.h"
#include "design/phlay.h"
#include "design/sprim.h"
#include "designtest.h"

namespace tw {
namespace {

// Each test starts from the same small design, where block TOP holds one instance, U1, of block
// SUB. From there control goes in two directions. Connections tie a net of TOP to a port of SUB,
// and instance references tie an entry in one of TOP's layouts to a layout of SUB. Tests that need
// a clean slate build a second design or block of their own, and objects taken out of their owner
// are deleted by the test.
class InstanceTest : public test::DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    sub = test::addBlock(design, "SUB");
    top = test::addBlock(design, "TOP");
    instance = top->getOrCreateInstance(String("SUB"), String("U1"));
  }

  Design design;
  LayoutBlock* sub = nullptr;
  LayoutBlock* top = nullptr;
  Instance* instance = nullptr;
};

TEST_F(InstanceTest, ConnectionsAreMadeOncePerPortName) {
  Net* net = top->getOrCreateNet(String("N"));
  InstanceConnection* a = instance->findOrCreateConnection(String("A"), net);
  // Asking again with the same name gives back the same object, and the sink count of 1 below
  // shows that the net was not entered a second time.
  EXPECT_EQ(instance->findOrCreateConnection(String("A"), net), a);
  EXPECT_EQ(net->sinkCount(), 1);
  EXPECT_EQ(a->net(), net);
  EXPECT_EQ(a->instance(), instance);
  EXPECT_EQ(a->describe(), "Connect A");
  EXPECT_EQ(instance->findConnection(String("A")), a);
  // Port names are matched by case, so "a" does not find "A".
  EXPECT_EQ(instance->findConnection(String("a")), nullptr);
  // A null net is allowed and makes an open connection, which still counts: A and B give 2 below.
  InstanceConnection* open = instance->findOrCreateConnection(String("B"), nullptr);
  EXPECT_EQ(open->net(), nullptr);
  EXPECT_EQ(instance->connectionCount(), 2);
  EXPECT_EQ(instance->describe(), "Instance U1");
}

TEST_F(InstanceTest, ConnectionsCarryInnerNetsUp) {
  Net* inner = sub->getOrCreateNet(String("INNER"));
  Port* port = sub->getOrCreatePort(Port::kOut, String("Y"), inner);
  Net* loose = sub->getOrCreateNet(String("LOOSE"));
  Net* outer = top->getOrCreateNet(String("OUTER"));
  InstanceConnection* y = instance->findOrCreateConnection(String("Y"), outer);
  EXPECT_EQ(instance->findConnectionOfPort(inner), nullptr);   // not bound to the port yet
  // The shared name Y is not enough for a lookup from the inside. The search starts at the inner
  // net and goes through its port, so it succeeds only once the connection knows that port.
  y->setPort(port);
  EXPECT_EQ(instance->findConnectionOfPort(inner), y);
  EXPECT_EQ(instance->netOfPort(inner), outer);
  EXPECT_EQ(instance->findConnectionOfPort(loose), nullptr);   // no port on that net
  EXPECT_EQ(instance->netOfPort(loose), nullptr);
}

TEST_F(InstanceTest, RemovedConnectionLeavesItsNet) {
  Net* net = top->getOrCreateNet(String("N"));
  InstanceConnection* a = instance->findOrCreateConnection(String("A"), net);
  // The net now refers to the connection twice, as a sink and as its source. Removal has to clear
  // both, or the net would keep a pointer to a connection that is gone.
  net->setSourceConnection(a);
  Instance other(top);
  InstanceConnection* foreign = other.newConnection();
  EXPECT_FALSE(instance->removeConnection(foreign));   // not this instance's
  EXPECT_TRUE(instance->removeConnection(a));
  EXPECT_EQ(net->sinkCount(), 0);
  EXPECT_EQ(net->source(), nullptr);
  EXPECT_EQ(instance->connectionCount(), 0);
}

TEST_F(InstanceTest, ReferenceTextsFollowPositionAndBinding) {
  // This reference is made outside a layout's own list, so the test owns it and deletes it below.
  InstanceRef* ref = newInstanceRef(instance);
  EXPECT_FALSE(ref->isPlaced());
  EXPECT_EQ(ref->describe(), "Instance U1: (no layout) (unplaced)");
  ref->setPosition(Point(3, kUndefinedCoord));
  EXPECT_FALSE(ref->isPlaced());   // one coordinate is not enough
  ref->setPosition(Point(3, 5));
  EXPECT_TRUE(ref->isPlaced());
  EXPECT_EQ(ref->describe(), "Instance U1: (no layout) at (3,5)");
  Layout* parent = top->createLayout(true);
  // Binding changes only the layout part of the text; the position (3,5) set before stays.
  // Clearing the position below leaves the binding in turn.
  ref->resolveLayout(parent);
  EXPECT_EQ(ref->describe(), "Instance U1: Block SUB: Layout DEFAULT at (3,5)");
  ref->clearPosition();
  EXPECT_EQ(ref->describe(), "Instance U1: Block SUB: Layout DEFAULT (unplaced)");
  ref->select();
  EXPECT_TRUE(ref->isSelected());
  ref->deselect();
  EXPECT_FALSE(ref->isSelected());
  EXPECT_EQ(ref->instanceName(), "U1");
  EXPECT_EQ(ref->blockName(), "SUB");
  delete ref;

  InstanceRef orphan(nullptr);
  EXPECT_EQ(orphan.describe(), "??: (no layout) (unplaced)");
}

TEST_F(InstanceTest, ResolvingBindsOrMakesTheNamedLayout) {
  struct Case {
    const char* name;
    const char* bound;
  };
  for (const Case& c : {Case{"", "DEFAULT"}, Case{"FAST", "FAST"}}) {
    SCOPED_TRACE(c.name);
    // A design per case keeps the user and parent counts below free of what the case before it
    // left behind.
    Design d;
    LayoutBlock* leaf = test::addBlock(d, "LEAF");
    auto* parentBlock = new LayoutBlock(&d);
    d.addBlock(parentBlock);
    Instance* inst = parentBlock->getOrCreateInstance(String("LEAF"), String("I"));
    Layout* parent = parentBlock->createLayout(true);
    // The instance was made before the layout, so createLayout has already given it an entry.
    InstanceRef* ref = parent->instanceRefOf(inst);
    ASSERT_NE(ref, nullptr);
    ref->setLayoutName(String(c.name), parent);   // nothing bound yet: only the name
    Layout* bound = ref->resolveLayout(parent);
    EXPECT_EQ(bound->name(), c.bound);
    EXPECT_EQ(ref->layoutName(), c.bound);
    EXPECT_EQ(leaf->findLayout(String(c.bound)), bound);
    // A second resolve must return the existing binding without linking again: the user count
    // stays 1 and the parent is listed once.
    EXPECT_EQ(ref->resolveLayout(parent), bound);
    EXPECT_EQ(bound->userCount(), 1);
    EXPECT_EQ(test::namesOf(bound->parentIterator()).size(), 1u);
    EXPECT_EQ(test::namesOf(ref->blockLayoutIterator()), (std::vector<std::string>{c.bound}));

    // Choosing another layout drops the binding and links the parent again.
    ref->setLayoutName(String("OTHER"), parent);
    // The reference was the parent's only link to this layout, so the list of parents is empty
    // once it goes.
    EXPECT_TRUE(test::namesOf(bound->parentIterator()).empty());
    EXPECT_EQ(ref->layout()->name(), "OTHER");
  }
}

TEST_F(InstanceTest, ResolvingAnInstanceWithoutBlockIsFatal) {
  // An instance may name a block that the design does not have. The missing block matters only
  // when a layout is resolved.
  Instance* lost = top->getOrCreateInstance(String("NOWHERE"), String("U9"));
  InstanceRef ref(lost);
  // In the tests the end of the program arrives as a ProgramEnded exception, which lets the exit
  // code and the last report be checked.
  try {
    ref.resolveLayout(nullptr);
    FAIL() << "resolved without a block";
  } catch (const test::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().text,
            "System: Instance U9: (no layout) (unplaced): Could not find block for Instance U9");
}

TEST_F(InstanceTest, LayoutsOfALayoutBlock) {
  // Finding does not create: a new block has no layout until one is asked for with
  // findOrCreateLayout.
  EXPECT_EQ(sub->findLayout(String("DEFAULT")), nullptr);
  Layout* first = sub->findOrCreateLayout(String(""));
  EXPECT_EQ(first->name(), "DEFAULT");
  EXPECT_EQ(sub->findOrCreateLayout(String("")), first);
  Layout* fast = sub->findOrCreateLayout(String("FAST"));
  EXPECT_EQ(fast->name(), "FAST");
  EXPECT_EQ(test::namesOf(sub->layoutIterator()), (std::vector<std::string>{"DEFAULT", "FAST"}));
  EXPECT_EQ(first->id(), 0);
  EXPECT_EQ(fast->id(), 1);
  EXPECT_EQ(first->describe(), "Block SUB: Layout DEFAULT");

  // Without a layout named DEFAULT the first one is the default.
  LayoutBlock plain;
  Layout* only = plain.findOrCreateLayout(String("X"));
  EXPECT_EQ(plain.defaultLayout(), only);

  // A new default layout's entries use the DEFAULT layouts of their blocks.
  Layout* topDefault = top->defaultLayout();
  InstanceRef* ref = topDefault->instanceRefOf(instance);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->layoutName(), "DEFAULT");
}

TEST_F(InstanceTest, RemovingAnInstanceTakesItsEntriesOutOfEveryLayout) {
  Layout* a = top->createLayout(true);
  Layout* b = top->createLayout(true);
  Instance* second = top->getOrCreateInstance(String("SUB"), String("U2"));
  b->syncInstances();   // the new instance joins; the existing entry stays
  InstanceRef* kept = b->instanceRefOf(instance);
  kept->setPosition(Point(1, 2));
  b->syncInstances();
  // The same pointer shows that syncing kept the entry, with the position set on it, rather than
  // making a new one.
  EXPECT_EQ(b->instanceRefOf(instance), kept);
  EXPECT_NE(b->instanceRefOf(second), nullptr);

  // Removal only unlinks the instance and does not free it. The pointer is still needed as the key
  // for the lookups below, so the delete has to come after them.
  top->removeInstance(instance);
  EXPECT_EQ(a->instanceRefOf(instance), nullptr);
  EXPECT_EQ(b->instanceRefOf(instance), nullptr);
  EXPECT_EQ(top->findInstance(String("U1")), nullptr);
  delete instance;
  instance = nullptr;
}

}  // namespace
}  // namespace tw
