// Blocks: the lists, their name indexes and automatic names, nets by name, ports by
// direction, re-filing of renamed objects, removal, and whole blocks built and torn down.

#include <memory>

#include "design/design.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"

namespace tw {
namespace {

// Exercises Block as the owner of a netlist, on a fresh, empty block per test. Objects enter it
// through find-or-create calls, automatic names or explicit adds, and are then looked up, renamed,
// moved between lists, copied to another block or removed, with every expectation read back
// through the block's lookups, iterators and endpoint queries. Nets and the objects joined to them
// point at each other, so the deletion tests check that both sides let go. Tests that need
// instances bound to blocks, or layouts, build a Design and add their blocks to it first.
class BlockTest : public test::DesignTest {
protected:
  // GoogleTest constructs a new fixture for each test, so no object or name carries over from one
  // test to the next.
  Block block;
};

TEST_F(BlockTest, NetNamesAreUpperCasedAndLookupsAreExact) {
  Net* clk = block.getOrCreateNet(String("clk"));
  EXPECT_EQ(clk->name(), "CLK");
  // Creation folds the name to upper case before it searches, so any spelling reaches the one net.
  // findNet compares the name as given, so a caller has to pass it in upper case.
  EXPECT_EQ(block.getOrCreateNet(String("CLK")), clk);
  EXPECT_EQ(block.getOrCreateNet(String("Clk")), clk);
  EXPECT_EQ(block.findNet(String("CLK")), clk);
  EXPECT_EQ(block.findNet(String("clk")), nullptr);

  block.getOrCreateNet(String("second"));
  // The net list runs from the newest to the oldest: SECOND was made last and comes first.
  EXPECT_EQ(test::namesOf(block.netIterator()), (std::vector<std::string>{"SECOND", "CLK"}));
}

TEST_F(BlockTest, AutomaticNamesSkipNamesInUse) {
  block.findOrCreatePad(String("AUTO_SYM1"));
  block.findOrCreatePad(String("AUTO_SYM2"));
  // Numbers 1 and 2 are held by the pads above, so 3 is the first one free.
  EXPECT_EQ(block.createAutoNamedPad()->name(), "AUTO_SYM3");
  // One generator for every kind of object: the next function unit goes on from there.
  EXPECT_EQ(block.createAutoNamedFunctionUnit()->name(), "AUTO_SYM4");
  EXPECT_EQ(block.createAutoNamedIob()->name(), "AUTO_SYM5");
  // Occupies the next number with an object of another kind. After 5 the generator would give 6,
  // finds it taken by a primitive and moves on to 7.
  block.findOrCreatePrimitive(String("AUTO_SYM6"), ElementType::AND);
  Primitive* reg = block.createAutoNamedPrimitive(ElementType::REG);
  EXPECT_EQ(reg->name(), "AUTO_SYM7");
  EXPECT_EQ(reg->elementType(), ElementType::REG);

  // Nets count under a prefix of their own, so the seven AUTO_SYM names above do not advance them.
  // AUTO_SIG1 is taken by hand, which leaves 2 and 3 for the two automatic nets.
  block.getOrCreateNet(String("AUTO_SIG1"));
  EXPECT_EQ(block.newAutoNet()->name(), "AUTO_SIG2");
  EXPECT_EQ(block.newAutoNet()->name(), "AUTO_SIG3");
}

TEST_F(BlockTest, EachKindIsFoundByItsWholeName) {
  SFu* unit = block.findOrCreateFunctionUnit(String("U"));
  SIob* iob = block.findOrCreateIob(String("B"));
  SPad* pad = block.findOrCreatePad(String("P"));
  Primitive* logic = block.findOrCreatePrimitive(String("L"), ElementType::XOR);
  // An I/O buffer is built by hand, named, and then filed with addIoBufferPrimitive, which puts it
  // in a different list from the one findOrCreatePrimitive fills.
  auto* buffer = new Primitive(&block, ElementType::IBUF);
  buffer->setName(String("IB"));
  block.addIoBufferPrimitive(buffer);
  Instance* instance = block.getOrCreateInstance(String("SUB"), String("I"));

  EXPECT_EQ(block.findOrCreateFunctionUnit(String("U")), unit);
  EXPECT_EQ(block.findFunctionUnit(String("U")), unit);
  EXPECT_EQ(block.findIob(String("B")), iob);
  EXPECT_EQ(block.findPad(String("P")), pad);
  EXPECT_EQ(block.findPrimitive(String("L")), logic);
  EXPECT_EQ(block.findPrimitive(String("IB")), buffer);   // one index over both lists
  EXPECT_EQ(block.findInstance(String("I")), instance);
  EXPECT_EQ(block.findFunctionUnit(String("u")), nullptr);
  // An existing name wins over the element type asked for: L was made as XOR, and asking for AND
  // returns that same object instead of a second L.
  EXPECT_EQ(block.findOrCreatePrimitive(String("L"), ElementType::AND), logic);
  // The shared index does not merge the lists: each iterator still shows only its own kind of
  // primitive.
  EXPECT_EQ(test::namesOf(block.primitiveIterator()), (std::vector<std::string>{"L"}));
  EXPECT_EQ(test::namesOf(block.ioBufferIterator()), (std::vector<std::string>{"IB"}));

  // Added after the index was built: found too.
  auto* late = new Primitive(&block, ElementType::OBUF);
  late->setName(String("OB"));
  block.addIoBufferPrimitive(late);
  EXPECT_EQ(block.findPrimitive(String("OB")), late);
}

TEST_F(BlockTest, RenamedObjectsAreFiledUnderTheirNewName) {
  SFu* unit = block.findOrCreateFunctionUnit(String("U1"));
  SIob* iob = block.findOrCreateIob(String("B1"));
  Primitive* gate = block.findOrCreatePrimitive(String("G1"), ElementType::AND);
  Instance* instance = block.getOrCreateInstance(String("SUB"), String("I1"));
  ASSERT_EQ(block.findFunctionUnit(String("U1")), unit);   // builds the indexes
  ASSERT_EQ(block.findIob(String("B1")), iob);
  ASSERT_EQ(block.findPrimitive(String("G1")), gate);
  ASSERT_EQ(block.findInstance(String("I1")), instance);

  // These renames go straight to the objects, not through the block, so the indexes built above
  // have to follow a change that the block was not called to make.
  unit->setName(String("U1G1"));
  iob->setName(String("B1IB"));
  gate->setName(String("G2"));
  instance->setName(String("I2"));
  EXPECT_EQ(block.findFunctionUnit(String("U1G1")), unit);
  EXPECT_EQ(block.findFunctionUnit(String("U1")), nullptr);
  EXPECT_EQ(block.findIob(String("B1IB")), iob);
  EXPECT_EQ(block.findPrimitive(String("G2")), gate);
  EXPECT_EQ(block.findInstance(String("I2")), instance);
  EXPECT_EQ(block.findInstance(String("I1")), nullptr);

  // Removed under the new name, the object leaves no entry behind.
  block.removeFunctionUnit(unit);
  // Removal only unlinks the unit and leaves its ownership with the caller. Deleting it before the
  // removal would leave the block with a pointer to freed memory.
  delete unit;
  EXPECT_EQ(block.findFunctionUnit(String("U1G1")), nullptr);
  block.removeInstance(instance);
  delete instance;
  EXPECT_EQ(block.findInstance(String("I2")), nullptr);

  // A net renamed through the block.
  Net* net = block.getOrCreateNet(String("A"));
  // For nets the test goes through renameNet, and the same rule holds: found under B, gone under
  // A.
  block.renameNet(net, String("B"));
  EXPECT_EQ(block.findNet(String("B")), net);
  EXPECT_EQ(block.findNet(String("A")), nullptr);
}

TEST_F(BlockTest, GetOrCreatePortJoinsTheNetByDirectionOnce) {
  // What a port becomes on its net for each direction. An input port brings the signal into the
  // block, so inside it is the net's source; an output port takes the signal away and is a sink.
  // An inout port is counted as a sink and as an inout endpoint but not as the source, and a port
  // with no direction set is neither.
  struct Case {
    int direction;
    bool source;
    bool sink;
    bool inout;
  };
  for (const Case& c : {Case{Port::kIn, true, false, false}, Case{Port::kOut, false, true, false},
                        Case{Port::kInout, false, true, true}, Case{Port::kUnset, false, false, false}}) {
    SCOPED_TRACE(c.direction);
    // Each direction needs its own block, because the names N and P are used again and a port P
    // from the case before would be found instead of made.
    Block b;
    Net* net = b.getOrCreateNet(String("N"));
    // The second round repeats the same call. The port is found, not made, and the counts have to
    // stay at 1, where a port that joined its net again would bring them to 2.
    for (int round = 0; round < 2; ++round) {
      Port* port = b.getOrCreatePort(c.direction, String("P"), net);
      EXPECT_EQ(port->direction(), c.direction);
      EXPECT_EQ(port->net(), net);
      EXPECT_EQ(net->isSourceObject(port), c.source);
      EXPECT_EQ(net->sinkCount(), c.sink ? 1 : 0);
      // The inout list is only asked for when the net reports that it has one; otherwise the count
      // is taken as 0.
      EXPECT_EQ(net->hasInoutEndpoints() ? net->inoutEndpoints().count() : 0, c.inout ? 1 : 0);
      EXPECT_EQ(b.findPortOnNet(net), port);
    }
    EXPECT_EQ(test::namesOf(b.portIterator()), (std::vector<std::string>{"P"}));
  }
  // A net whose name is not upper case is joined itself, without a twin.
  Net* lower = new Net(String("lower"));
  // Adding a net built by hand keeps its lower-case name. getOrCreateNet would have folded it to
  // LOWER, so a port joined by name instead of by pointer would end up on a different net.
  block.addNet(lower);
  block.getOrCreatePort(Port::kIn, String("Q"), lower);
  EXPECT_TRUE(lower->isSourceObject(block.findPort(String("Q"))));
  EXPECT_EQ(block.findNet(String("LOWER")), nullptr);
}

TEST_F(BlockTest, IoNetsMoveOnceAndStayFindable) {
  Net* a = block.getOrCreateNet(String("A"));
  Net* b = block.getOrCreateNet(String("B"));
  // Marking moves the net from the ordinary list to the I/O list. The second call has to change
  // nothing, or A would be listed twice.
  block.markIoNet(a);
  block.markIoNet(a);
  EXPECT_EQ(test::namesOf(block.netIterator()), (std::vector<std::string>{"B"}));
  EXPECT_EQ(test::namesOf(block.ioNetIterator()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(block.findNet(String("A")), a);
  // The deletion has to reach the I/O list as well as the name index. From here on the pointer a
  // is dangling, so only names are checked.
  block.deleteNet(a);
  EXPECT_EQ(block.findNet(String("A")), nullptr);
  EXPECT_TRUE(test::namesOf(block.ioNetIterator()).empty());
  EXPECT_EQ(block.findNet(String("B")), b);
}

TEST_F(BlockTest, DeletingANetLeavesNoObjectPointingAtIt) {
  Net* net = block.getOrCreateNet(String("N"));
  Port* in = block.getOrCreatePort(Port::kIn, String("IN"), net);
  Port* io = block.getOrCreatePort(Port::kInout, String("IO"), net);
  SFu* unit = block.createAutoNamedFunctionUnit();
  // Joined by name this time: N already exists, so pin 1 of the unit gets that same net. The
  // primitive below does so on its pin 0.
  unit->inputNetOrNamed(String("N"), 1);
  Primitive* gate = block.createAutoNamedPrimitive(ElementType::AND);
  gate->inputNetOrNamed(String("N"), 0);
  Instance* instance = block.getOrCreateInstance(String("SUB"), String("I"));
  InstanceConnection* connection = instance->findOrCreateConnection(String("A"), net);

  // The net is freed here, so the checks ask only the former endpoints: two ports, a unit pin, a
  // primitive pin and an instance connection, each of which must now hold null.
  block.deleteNet(net);
  EXPECT_EQ(in->net(), nullptr);
  EXPECT_EQ(io->net(), nullptr);
  EXPECT_EQ(unit->inputNet(1), nullptr);
  EXPECT_EQ(gate->inputNet(0), nullptr);
  EXPECT_EQ(connection->net(), nullptr);
}

TEST_F(BlockTest, RemoveSObjectDispatchesOnTheClass) {
  auto* unit = block.findOrCreateFunctionUnit(String("U"));
  auto* iob = block.findOrCreateIob(String("B"));
  auto* pad = block.findOrCreatePad(String("P"));
  auto* gate = block.findOrCreatePrimitive(String("G"), ElementType::AND);
  auto* global = block.findOrCreateGlobalBlock(String("GZ"), 0);
  // The signal value decides where a global block is filed. With kGlobalNet it is left out of
  // globalBlockIterator, which lists GZ alone, but it is still found by name.
  auto* net = block.findOrCreateGlobalBlock(String("GN"), GlobalBlock::kGlobalNet);
  EXPECT_EQ(block.findGlobalBlockByName(String("GN")), net);
  EXPECT_TRUE(test::namesOf(block.globalBlockIterator()) == std::vector<std::string>{"GZ"});

  // The element type is spelled out because the six pointers have five different types, from which
  // no common list type can be deduced. Each object is unlinked before it is deleted, as the block
  // does not free what it removes.
  for (SObject* object : std::initializer_list<SObject*>{unit, iob, pad, gate, global, net}) {
    block.removeSObject(object);
    delete object;
  }
  EXPECT_EQ(block.findFunctionUnit(String("U")), nullptr);
  EXPECT_EQ(block.findIob(String("B")), nullptr);
  EXPECT_EQ(block.findPad(String("P")), nullptr);
  EXPECT_EQ(block.findPrimitive(String("G")), nullptr);
  EXPECT_EQ(block.findGlobalBlockByName(String("GZ")), nullptr);
  EXPECT_EQ(block.findGlobalBlockByName(String("GN")), nullptr);

  // An SObject of a class that the block has no list for. It lives on the stack and is never
  // filed, so nothing has to remove it.
  class Stranger : public SObject {
  public:
    explicit Stranger(Block* owner) : SObject(1, 1, owner) {}
    int inputCount() const override { return 1; }
  } stranger(&block);
  // Neither dispatcher has a quiet fallback for an unknown class: both end the program, which the
  // test environment turns into an exception.
  EXPECT_THROW(block.removeSObject(&stranger), test::ProgramEnded);
  EXPECT_THROW(block.findOrCreateSObjectLike(&stranger), test::ProgramEnded);
}

TEST_F(BlockTest, ObjectsAreCopiedByClassAndName) {
  Block other;
  SFu* unit = other.findOrCreateFunctionUnit(String("U"));
  Primitive* reg = other.findOrCreatePrimitive(String("R"), ElementType::REG);
  GlobalBlock* global = other.findOrCreateGlobalBlock(String("GC"), 3);
  // The copy is made in block while the original stays in other. Class, name and element type
  // carry over, and the owner is the block that was asked.
  SObject* copy = block.findOrCreateSObjectLike(reg);
  ASSERT_TRUE(copy->isPrimitive());
  EXPECT_EQ(static_cast<Primitive*>(copy)->elementType(), ElementType::REG);
  EXPECT_EQ(copy->owner(), &block);
  // A second request finds the first copy by name, so copying twice makes no duplicate.
  EXPECT_EQ(block.findOrCreateSObjectLike(reg), copy);
  SObject* unitCopy = block.findOrCreateSObjectLike(unit);
  EXPECT_EQ(block.findFunctionUnit(String("U")), unitCopy);
  auto* globalCopy = static_cast<GlobalBlock*>(block.findOrCreateSObjectLike(global));
  // The signal number travels with a global block, just as the element type does with a primitive.
  EXPECT_EQ(globalCopy->signal(), 3);
  EXPECT_EQ(block.findOrCreateSObjectLike(other.findOrCreateIob(String("B")))->name(), "B");
  EXPECT_TRUE(block.findOrCreateSObjectLike(other.findOrCreatePad(String("P")))->isSPad());
}

TEST_F(BlockTest, SObjectWalkUsesASnapshot) {
  block.findOrCreatePad(String("P"));
  SIob* iob = block.findOrCreateIob(String("B"));
  block.findOrCreateGlobalBlock(String("G"), 0);
  block.findOrCreateFunctionUnit(String("U"));
  block.findOrCreatePrimitive(String("L"), ElementType::AND);   // not walked

  // The iterator is handed over to the caller, so it is held in a unique_ptr.
  std::unique_ptr<Iterator> it(block.sobjectIterator());
  std::vector<std::string> names;
  for (Thing* item = it->first(); item != nullptr; item = it->next()) {
    names.push_back(static_cast<SObject*>(item)->name().str());
    if (item == iob) {
      block.removeIob(iob);   // the walk goes on over its own copy
      block.findOrCreatePad(String("LATE"));
    }
  }
  // Deleted only after the walk, because the snapshot kept a pointer to it although the block had
  // already let it go.
  delete iob;
  // B is present although it was removed during the walk, and LATE is absent because it was added
  // after the snapshot was taken. The order here is the reverse of creation.
  EXPECT_EQ(names, (std::vector<std::string>{"U", "G", "B", "P"}));
}

TEST_F(BlockTest, InstancesAreBoundToTheDesignsBlock) {
  Design design;
  // SUB gets its name and its place in the design before an instance asks for it, so the lookup by
  // block name can succeed when the instance is created.
  Block* sub = design.newBlock();
  sub->setName(String("SUB"));
  design.addBlock(sub);
  Block* top = design.newBlock();
  design.addBlock(top);
  EXPECT_EQ(top->design(), &design);
  Instance* bound = top->getOrCreateInstance(String("SUB"), String("I1"));
  // A block name unknown to the design is no error: the instance is still made, with a null block.
  Instance* unbound = top->getOrCreateInstance(String("MISSING"), String("I2"));
  EXPECT_EQ(bound->block(), sub);
  EXPECT_EQ(bound->parent(), top);
  EXPECT_EQ(bound->blockName(), "SUB");
  EXPECT_EQ(unbound->block(), nullptr);
  // The instance name alone is the key. I1 exists already, so the block name OTHER has no effect,
  // and the instance stays bound to SUB.
  EXPECT_EQ(top->getOrCreateInstance(String("OTHER"), String("I1")), bound);
  // Instances are listed in order of creation, unlike nets, where the newest comes first.
  EXPECT_EQ(test::namesOf(top->instanceIterator()), (std::vector<std::string>{"I1", "I2"}));
}

TEST_F(BlockTest, FlagsStartAsANewBlocksShouldAndDescribeNamesTheBlock) {
  block.setName(String("TOP"));
  EXPECT_EQ(block.describe(), "Block TOP");
  EXPECT_TRUE(block.isTop());   // provisionally, until the hierarchy is complete
  block.clearProvisionalTop();
  EXPECT_FALSE(block.isTop());
  block.setTop();
  EXPECT_TRUE(block.isTop());
  // Joined by "or", so a single flag set at the start fails the check.
  EXPECT_FALSE(block.isModified() || block.isLoaded() || block.isInstancedOnce() ||
               block.isAnchoredX() || block.isAnchoredY() || block.hasLayouts());
  EXPECT_EQ(block.versionMajor(), 1);
  EXPECT_EQ(block.versionMinor(), 2);
  // A LayoutBlock answers yes by its type alone: no layout has been created in it yet.
  LayoutBlock layoutBlock;
  EXPECT_TRUE(layoutBlock.hasLayouts());
}

// A block with every kind of content and connection is torn down without a dangling
// endpoint (the sanitizers watch the destructor).
TEST_F(BlockTest, AFullyConnectedBlockIsDeletedCleanly) {
  // Nothing below is deleted by hand. The design goes out of scope at the end of the test, with
  // both blocks still fully connected.
  Design design;
  LayoutBlock* sub = test::addBlock(design, "SUB");
  Net* subIn = sub->getOrCreateNet(String("A"));
  sub->getOrCreatePort(Port::kIn, String("A"), subIn);
  Net* subOut = sub->getOrCreateNet(String("Y"));
  Port* y = sub->getOrCreatePort(Port::kOut, String("Y"), subOut);
  Primitive* inv = sub->createAutoNamedPrimitive(ElementType::BUF);
  // Joining by name ties the primitive between the port nets, giving the path A to BUF to Y inside
  // SUB.
  inv->inputNetOrNamed(String("A"), 0);
  inv->outputNetOrNamed(String("Y"), 0);

  LayoutBlock* top = test::addBlock(design, "TOP");
  Net* io = top->getOrCreateNet(String("IO"));
  top->getOrCreatePort(Port::kInout, String("IO"), io);
  Instance* instance = top->getOrCreateInstance(String("SUB"), String("I"));
  InstanceConnection* a = instance->findOrCreateConnection(String("A"), io);
  // Binds the connection in TOP to the port inside SUB, so the link now crosses from one block to
  // the other and teardown has to cope with either side going first.
  a->setPort(sub->findPort(String("A")));
  Net* out = top->getOrCreateNet(String("OUT"));
  // The same kind of connection built step by step: port name, port, net. The net is then told
  // separately that this connection is its source.
  InstanceConnection* yc = instance->newConnection();
  yc->setPortName(String("Y"));
  yc->setPort(y);
  yc->setNet(out);
  out->setSourceConnection(yc);
  SFu* unit = top->createAutoNamedFunctionUnit();
  // Three input pins take OUT, yet the count checked at the end is 2, so the number of joined pins
  // is not the number of pin sinks.
  for (int pin : {0, 1, 3}) unit->inputNetOrNamed(String("OUT"), pin);
  unit->outputNetOrNew(0);
  // IO has no input port to drive it, only the inout one, which is made to serve as its source.
  io->useFirstInoutAsSource();
  top->createLayout(true);
  EXPECT_EQ(out->countPinSinks(), 2);   // the unit's two sinks; the port Y adds nothing
}

}  // namespace
}  // namespace tw
