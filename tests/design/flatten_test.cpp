// Flattening: the copies an instance leaves in its parent, the nets they merge into, which
// instances FLATTEN selects, and the constraints carried over with their targets, values and
// relative locations.

#include <algorithm>
#include <functional>
#include <memory>

#include "design/conrawcm.h"
#include "design/design.h"
#include "design/flatten.h"
#include "design/globsig.h"
#include "design/instance.h"
#include "design/sfumap.h"
#include "design/sglobal.h"
#include "design/spad.h"
#include "maptest.h"

namespace tw {
namespace {

using test::Names;

// Holds one design and the helpers that build small hierarchies in it by name. Flattened copies
// are looked up under the instance name, a backslash and the old name, so A inside U1 becomes
// U1\A.
class FlattenTest : public test::DesignTest {
protected:
  // A block of the design, filled from primitive records.
  Block* block(const char* name, const Names& records = {}) {
    // Finds the block before creating it, so a second call with the same name adds its records to
    // the same block.
    Block* b = design_->findBlock(String(name));
    if (b == nullptr) {
      b = design_->newBlock();
      b->setName(String(name));
      design_->addBlock(b);
    }
    for (const std::string& r : records) test::addPrimitives(*b, r);
    return b;
  }
  Port* port(Block* b, int direction, const char* name, const char* net) {
    return b->getOrCreatePort(direction, String(name), b->getOrCreateNet(String(net)));
  }
  // An instance of `sub` in `parent`, each port named in `wiring` (port, parent net) joined
  // the way the hierarchy's completion joins it.
  Instance* instance(Block* parent, const char* name, Block* sub,
                     const std::vector<std::pair<const char*, const char*>>& wiring = {}) {
    // The sub-block must already have the ports named in the wiring, because the direction of each
    // port found is read below.
    Instance* i = parent->getOrCreateInstance(sub->name(), String(name));
    for (auto [portName, netName] : wiring) {
      Port* p = sub->findPort(String(portName));
      InstanceConnection* c = i->newConnection();
      c->setPortName(String(portName));
      c->setPort(p);
      Net* n = parent->getOrCreateNet(String(netName));
      c->setNet(n);
      // Seen from the parent, an output port of the sub-block drives the net, so its connection
      // becomes the net's source; other ports read the net and become sinks.
      if (p->direction() == Port::kOut)
        n->setSourceConnection(c);
      else
        n->addSinkConnection(c);
    }
    return i;
  }
  // Without a target the record speaks of the block that holds it. The domain, originator and
  // gravity set here differ from those a typed constraint ends up with, which lets a test tell the
  // two origins apart after a transfer. Callers set the value, if there is one, before adding the
  // record.
  RawConstraint* raw(int kind, int targetKind = NamedType::NONE, const char* target = "") {
    auto* r = new RawConstraint(Domain(Domain::PHYSICAL), Originator(Originator::SYNTHESIS),
                                Gravity(Gravity::PREFERRED), ConstraintType(kind));
    if (targetKind != NamedType::NONE) r->setTarget(NamedType(targetKind), String(target));
    return r;
  }
  void add(Block* b, RawConstraint* r) {
    // A record that the list would refuse fails the test here, instead of showing up later as a
    // missing result.
    ASSERT_TRUE(b->rawConstraints().canAdd(r));
    b->rawConstraints().add(r);
  }
  void attach(Block* b, Constraint* c) { test::attachConstraint(*b, c); }
  // The records of the block's raw list of a kind, as "TARGET: value".
  static Names records(const Block* b, int kind) {
    // Passing the last record found to findByType continues the search behind it. A record without
    // a target is listed as "-", and one without a value ends after the colon and space.
    Names lines;
    const RawConstraintList& list = b->rawConstraints();
    for (RawConstraint* r = list.findByType(ConstraintType(kind)); r != nullptr;
         r = list.findByType(ConstraintType(kind), r)) {
      std::string line = r->targetName() != nullptr ? r->targetName()->str() : "-";
      lines.push_back(line + ": " + r->valueText().str());
    }
    return lines;
  }

  // The old design is destroyed, so pointers to its blocks, instances and nets must not be used
  // after this call.
  void freshDesign() { design_ = std::make_unique<Design>(); }

  std::unique_ptr<Design> design_ = std::make_unique<Design>();
};

// IN joins DIN to DATA and OUT joins Y to RESULT, so those two nets vanish into the parent's. No
// port carries clka, which therefore needs a net of its own in TOP.
TEST_F(FlattenTest, InstanceBecomesPrefixedCopiesOnTheParentsNets) {
  Block* sub = block("SUB", {"(PRIM AND A (I0 DIN) (I1 clka) (O Y))",
                             "(PRIM PULLUP PU (I clka))", "(PRIM IBUF IB (I PAD) (O clka))"});
  port(sub, Port::kIn, "IN", "DIN");
  port(sub, Port::kOut, "OUT", "Y");
  attach(sub, new EdgeConstraint(sub->findPrimitive(String("IB")), NamedType::PRIM,
                                 ConstraintType::LOC, Side::TOP, 3));
  Block* top = block("TOP");
  instance(top, "U1", sub, {{"IN", "DATA"}, {"OUT", "RESULT"}});
  Net* data = top->findNet(String("DATA"));
  // The record sits in the parent and names the instance, so it selects U1 alone and not other
  // instances of SUB.
  add(top, raw(ConstraintType::FLATTEN, NamedType::INSTANCE, "U1"));

  EXPECT_TRUE(flattenHierarchy(top));
  EXPECT_EQ(top->findInstance(String("U1")), nullptr);
  EXPECT_FALSE(top->instanceIterator().first());
  Primitive* a = top->findPrimitive(String("U1\\A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->elementType(), ElementType::AND);
  // The port nets are the parent's; the others are new nets under the prefix.
  EXPECT_EQ(a->inputNet(0), data);
  // A count of 1 shows that the connection of U1, which was the sink of DATA before, was replaced
  // by the copy's pin and not kept beside it.
  EXPECT_EQ(data->sinkCount(), 1);
  EXPECT_EQ(data->sinkIterator().first()->sobject(), a);
  Net* clka = top->findNet(String("U1\\CLKA"));
  ASSERT_NE(clka, nullptr);
  EXPECT_EQ(a->inputNet(1), clka);
  Net* result = top->findNet(String("RESULT"));
  EXPECT_EQ(a->firstOutputNet(), result);
  EXPECT_EQ(result->source()->sobject(), a);
  // A pull element is an IO buffer of the parent, where IO mapping looks for it.
  TypedListIterator<Primitive> buffers = top->ioBufferIterator();
  ASSERT_NE(buffers.first(), nullptr);
  EXPECT_EQ(buffers.first()->name(), "U1\\PU");
  // The constraints come along, typed again on the copies.
  const Constraint* loc = top->findPrimitive(String("U1\\IB"))
                              ->findOwnConstraint(ConstraintType::LOC, nullptr, nullptr);
  ASSERT_NE(loc, nullptr);
  // The text shows that side and index came across unchanged: a LOC is absolute and takes no
  // offset from the instance.
  EXPECT_EQ(loc->valueText(), "TOP 3");
  // The sub-block keeps its own content.
  EXPECT_NE(sub->findPrimitive(String("A")), nullptr);
}

// A FLATTEN record works from either side. In the parent it names one instance; in the sub-block,
// with no target or with the block's own name, it covers the instances of that block, here both U1
// and U2. Without a record nothing is flattened.
TEST_F(FlattenTest, FlattenRecordsSelectInstances) {
  struct Case {
    const char* what;
    std::function<void(Block* top, Block* sub)> select;
    Names left;   // instances of TOP afterwards
  };
  const Case cases[] = {
      {"none", [](Block*, Block*) {}, {"U1", "U2"}},
      {"one named in the parent",
       [this](Block* top, Block*) { add(top, raw(ConstraintType::FLATTEN, NamedType::INSTANCE, "U2")); },
       {"U1"}},
      {"every instance of a block that asks for it",
       [this](Block*, Block* sub) { add(sub, raw(ConstraintType::FLATTEN)); }, {}},
      {"a block that names itself",
       [this](Block*, Block* sub) { add(sub, raw(ConstraintType::FLATTEN, NamedType::BLOCK, "SUB")); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty design, since block() would otherwise return SUB and TOP with the
    // records and instances of the case before.
    freshDesign();
    Block* sub = block("SUB", {"(PRIM AND A (I0 P) (I1 Q) (O Y))"});
    Block* top = block("TOP");
    instance(top, "U1", sub);
    instance(top, "U2", sub);
    c.select(top, sub);
    flattenHierarchy(top);
    EXPECT_EQ(test::namesOf(top->instanceIterator()), c.left);
  }
}

// No port joins P, Q or Y to the parent, so each instance gets its own nets for them. The prefix
// keeps equal names apart, and the copies follow the order of the instances.
TEST_F(FlattenTest, TwoInstancesGiveTwoSetsOfCopies) {
  Block* sub = block("SUB", {"(PRIM AND A (I0 P) (I1 Q) (O Y))"});
  Block* top = block("TOP");
  instance(top, "U1", sub);
  instance(top, "U2", sub);
  add(sub, raw(ConstraintType::FLATTEN));
  flattenHierarchy(top);
  EXPECT_EQ(test::namesOf(top->primitiveIterator()), (Names{"U1\\A", "U2\\A"}));
  EXPECT_NE(top->findNet(String("U1\\Y")), top->findNet(String("U2\\Y")));
}

// V1 is first dissolved into MID, where its gate becomes V1\A on net E. Then U1 is dissolved into
// TOP, which adds the second prefix: U1\V1\A on U1\E. D is on a port, so B reads DATA directly.
TEST_F(FlattenTest, NestedInstancesFlattenBottomUp) {
  Block* leaf = block("LEAF", {"(PRIM AND A (I0 P) (I1 Q) (O Y))"});
  port(leaf, Port::kIn, "IN", "P");
  Block* mid = block("MID", {"(PRIM BUF B (I D) (O E))"});
  port(mid, Port::kIn, "IN", "D");
  instance(mid, "V1", leaf, {{"IN", "E"}});
  Block* top = block("TOP");
  instance(top, "U1", mid, {{"IN", "DATA"}});
  // Each level is selected by its own record; the one on MID says nothing about the instance of
  // LEAF inside it.
  add(leaf, raw(ConstraintType::FLATTEN));
  add(mid, raw(ConstraintType::FLATTEN));
  flattenHierarchy(top);
  Primitive* a = top->findPrimitive(String("U1\\V1\\A"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->inputNet(0), top->findNet(String("U1\\E")));
  EXPECT_EQ(top->findPrimitive(String("U1\\B"))->inputNet(0), top->findNet(String("DATA")));
  EXPECT_FALSE(mid->instanceIterator().first());   // the middle block was flattened first
}

// Working bottom up would mean flattening LOOP before LOOP, without end. The walk notices this and
// returns false.
TEST_F(FlattenTest, BlockInsideItselfStopsTheWalk) {
  Block* loop = block("LOOP", {"(PRIM AND A (I0 P) (I1 Q) (O Y))"});
  instance(loop, "SELF", loop);
  Block* top = block("TOP");
  instance(top, "U1", loop);
  add(loop, raw(ConstraintType::FLATTEN));
  EXPECT_FALSE(flattenHierarchy(top));
}

TEST_F(FlattenTest, MappedSubBlockIsUnmappedAndCopiedFree) {
  Block* sub = block("SUB", {"(PRIM AND A (I0 P) (I1 Q) (O D))", "(PRIM REG R (D D) (Q Z))"});
  int status = 0;
  ASSERT_TRUE(mapSfuGroups(sub, status));
  // Makes sure that mapping really built a function unit; without one the checks after the
  // flattening would hold trivially.
  ASSERT_TRUE(sub->functionUnitIterator().first());
  Block* top = block("TOP");
  instance(top, "U1", sub);
  add(sub, raw(ConstraintType::FLATTEN));
  flattenHierarchy(top);
  // The unmapping happens in the sub-block itself, not just in the copies: its function unit is
  // gone and its primitives have no holder.
  EXPECT_FALSE(sub->functionUnitIterator().first());
  EXPECT_EQ(sub->findPrimitive(String("A"))->holder(), nullptr);
  // The sub-block's nets have their primitives' endpoints back, and so do the copies.
  EXPECT_EQ(sub->findNet(String("D"))->source()->sobject(), sub->findPrimitive(String("A")));
  Primitive* r = top->findPrimitive(String("U1\\R"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->holder(), nullptr);
  // The register's input net must lead to the copied gate, not to a function unit or to the gate
  // left in SUB.
  EXPECT_EQ(r->inputNet(0)->source()->sobject(), top->findPrimitive(String("U1\\A")));
}

// K belongs to the global block VCC1, so it is not copied. In its place comes a buffer named after
// the global block, U2\VCC1, which reads the parent's constant one and drives the copy of H.
TEST_F(FlattenTest, ConstantGlobalBlockBecomesABufferFromTheParentsConstant) {
  Block* sub = block("SUB", {"(PRIM ONE K (VCC H))", "(PRIM AND A (I0 H) (I1 Q) (O Y))"});
  GlobalBlock* vcc = sub->globalBlockFor(GlobalSignal::GLOBAL_ONE);
  vcc->setName(String("VCC1"));
  vcc->addMember(sub->findPrimitive(String("K")));
  Block* top = block("TOP");
  instance(top, "U2", sub);
  add(sub, raw(ConstraintType::FLATTEN));
  flattenHierarchy(top);
  EXPECT_EQ(top->findPrimitive(String("U2\\K")), nullptr);
  Primitive* buffer = top->findPrimitive(String("U2\\VCC1"));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->elementType(), ElementType::BUF);
  // The test gave TOP no global block, so the one found here was made by the flattening.
  GlobalBlock* one = top->findGlobalBlock(GlobalSignal::GLOBAL_ONE);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(buffer->inputNet(0), one->firstOutputNet());
  Net* h = top->findNet(String("U2\\H"));
  EXPECT_EQ(buffer->firstOutputNet(), h);
  EXPECT_EQ(h->source()->sobject(), buffer);
}

// The two kinds of global block are treated differently. The clock's nets are driven straight by
// TOP's clock block, while the nets of the constant zero each get a buffer.
TEST_F(FlattenTest, EveryNetAGlobalLineDroveKeepsItsDriver) {
  Block* sub = block("SUB", {"(PRIM AND A (I0 C1) (I1 C2) (O Y))",
                             "(PRIM AND B (I0 Z1) (I1 Z2) (O W))"});
  GlobalBlock* clock = sub->globalBlockFor(GlobalSignal::GLOBAL_CLK);
  GlobalBlock* zero = sub->globalBlockFor(GlobalSignal::GLOBAL_ZERO);
  zero->setName(String("GND"));
  int pin = 0;
  // The pin number counts up, so C1 is driven from output 0 and C2 from output 1 of the same
  // block. The loop for Z1 and Z2 does the same.
  for (const char* name : {"C1", "C2"}) {
    clock->setFirstOutputNet(sub->findNet(String(name)));
    sub->findNet(String(name))->setSourcePin(clock, pin++);
  }
  pin = 0;
  for (const char* name : {"Z1", "Z2"}) {
    zero->setFirstOutputNet(sub->findNet(String(name)));
    sub->findNet(String(name))->setSourcePin(zero, pin++);
  }
  Block* top = block("TOP");
  instance(top, "U1", sub);
  add(sub, raw(ConstraintType::FLATTEN));
  flattenHierarchy(top);

  GlobalBlock* topClock = top->findGlobalBlock(GlobalSignal::GLOBAL_CLK);
  ASSERT_NE(topClock, nullptr);
  // One block with two outputs: both nets share TOP's clock block, on separate pins.
  EXPECT_EQ(topClock->outputCount(), 2);
  for (const char* name : {"U1\\C1", "U1\\C2"})
    EXPECT_EQ(top->findNet(String(name))->source()->sobject(), topClock) << name;
  // One buffer from the parent's zero for each net the constant drove.
  for (const char* name : {"U1\\GND", "U1\\GND_1"}) {
    Primitive* buffer = top->findPrimitive(String(name));
    ASSERT_NE(buffer, nullptr) << name;
    EXPECT_EQ(buffer->inputNet(0), top->findGlobalBlock(GlobalSignal::GLOBAL_ZERO)->firstOutputNet());
  }
  EXPECT_EQ(top->findNet(String("U1\\Z2"))->source()->sobject(),
            top->findPrimitive(String("U1\\GND_1")));
}

// ---- constraints ------------------------------------------------------------------------------

class TransferTest : public FlattenTest {
protected:
  // SUB gets its port before the instance is made, because the wiring looks the port up. Through
  // IN, the net clka of SUB corresponds to CLOCK in TOP, which the net constraints below rely on.
  void SetUp() override {
    FlattenTest::SetUp();
    sub_ = block("SUB", {"(PRIM IBUF A (I PAD) (O DIN))", "(PRIM AND G (I0 DIN) (I1 clka) (O Y))",
                         "(PRIM REG R (D Y) (Q Z))"});
    port(sub_, Port::kIn, "IN", "clka");
    top_ = block("TOP");
    u1_ = instance(top_, "U1", sub_, {{"IN", "CLOCK"}});
  }
  Primitive* subPrim(const char* name) { return sub_->findPrimitive(String(name)); }
  // Runs the constraint step without flattening, so U1 stays and no copies are made. The tests
  // read the carried records by their target names; the copies themselves need not exist.
  void transfer() { transferFlattenConstraints(top_, u1_); }

  // These three belong to the design made in SetUp and are invalid after freshDesign(); a test
  // that calls it has to build its own.
  Block* sub_;
  Block* top_;
  Instance* u1_;
};

// Two constraints sit on the same primitive, a typed one at TOP 3 and a raw one at LEFT 4. Both
// are carried under the target U1\A, neither replacing the other.
TEST_F(TransferTest, TargetsTakeThePrefixAndTypedOnesTheFlatteningOrigin) {
  attach(sub_, new EdgeConstraint(subPrim("A"), NamedType::PRIM, ConstraintType::LOC, Side::TOP, 3));
  RawConstraint* loc = raw(ConstraintType::LOC, NamedType::PRIM, "A");
  loc->setEdgePosition(Side::LEFT, 4);
  add(sub_, loc);
  // A function unit of the sub-block has no counterpart after flattening, so a constraint on one
  // is dropped.
  add(sub_, raw(ConstraintType::LOC, NamedType::FUNUNIT, "AG"));
  transfer();

  const RawConstraintList& list = top_->rawConstraints();
  std::vector<RawConstraint*> found;
  for (RawConstraint* r = list.findByType(ConstraintType(ConstraintType::LOC)); r != nullptr;
       r = list.findByType(ConstraintType(ConstraintType::LOC), r))
    found.push_back(r);
  ASSERT_EQ(found.size(), 2u);   // not the one on a function unit
  // Only the typed constraint was on TOP, so the side tells which record this is. The raw one
  // keeps the domain, originator and gravity it was made with; the typed one gets STRUCTURAL,
  // SCHEMATICS and REQUIRED.
  for (RawConstraint* r : found) {
    ASSERT_NE(r->targetName(), nullptr);
    EXPECT_EQ(*r->targetName(), "U1\\A");
    EXPECT_EQ(*r->targetKind(), NamedType::PRIM);
    bool typed = *r->edgeSide() == Side::TOP;
    EXPECT_EQ(*r->edgeIndex(), typed ? 3 : 4);
    EXPECT_EQ(r->domain().value(), typed ? Domain::STRUCTURAL : Domain::PHYSICAL);
    EXPECT_EQ(r->originator().value(), typed ? Originator::SCHEMATICS : Originator::SYNTHESIS);
    EXPECT_EQ(r->gravity().value(), typed ? Gravity::REQUIRED : Gravity::PREFERRED);
  }
}

// The instance is at X10Y20, so G at X1Y2 moves to X11Y22. An edge position shifts only along its
// edge: TOP 3 takes the x offset and becomes 13, LEFT 3 takes the y offset and becomes 23.
TEST_F(TransferTest, RelativeLocationsShiftByTheInstancesOwn) {
  attach(top_, new PairConstraint(u1_, NamedType::INSTANCE, ConstraintType::RLOC, Point(10, 20)));
  attach(sub_, new PairConstraint(subPrim("G"), NamedType::PRIM, ConstraintType::RLOC, Point(1, 2)));
  RawConstraint* top3 = raw(ConstraintType::RLOC, NamedType::PRIM, "A");
  top3->setEdgePosition(Side::TOP, 3);
  add(sub_, top3);
  RawConstraint* left3 = raw(ConstraintType::RLOC, NamedType::PAD, "P");
  left3->setEdgePosition(Side::LEFT, 3);
  add(sub_, left3);
  transfer();
  Names carried = records(top_, ConstraintType::RLOC);
  // Sorted because the test is about the positions, not the order in which the records are carried
  // over.
  std::sort(carried.begin(), carried.end());
  EXPECT_EQ(carried, (Names{"U1\\A: TOP 13", "U1\\G: X11Y22", "U1\\P: LEFT 23"}));
}

// With no relative location inside to shift, the instance's offset is put on a single copy. The
// choice goes by kind first: a register, else an instance, else a primitive.
TEST_F(TransferTest, InstanceOffsetWithoutRelativeLocationsInsideGoesToOneCopy) {
  struct Case {
    const char* what;
    Names extra;        // more primitives of the sub-block
    bool subInstance;   // the sub-block holds an instance
    const char* target;
  };
  // In the first case R is chosen although the gate G was added before it. In the second there is
  // no register, and V2, the last instance, is preferred to both V1 and the gate.
  const Case cases[] = {
      {"the first register", {}, false, "U1\\R: X10Y20"},
      {"else the last instance", {}, true, "U1\\V2: X10Y20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshDesign();
    Block* sub = block("SUB", {"(PRIM AND G (I0 P) (I1 Q) (O Y))"});
    if (c.subInstance) {
      Block* leaf = block("LEAF");
      instance(sub, "V1", leaf);
      instance(sub, "V2", leaf);
    } else {
      test::addPrimitives(*sub, "(PRIM REG R (D Y) (Q Z))");
    }
    Block* top = block("TOP");
    Instance* u1 = instance(top, "U1", sub);
    attach(top, new PairConstraint(u1, NamedType::INSTANCE, ConstraintType::RLOC, Point(10, 20)));
    transferFlattenConstraints(top, u1);
    EXPECT_EQ(records(top, ConstraintType::RLOC), (Names{c.target}));
  }
  // Neither: the first primitive.
  freshDesign();
  // With neither register nor instance, the order of the records decides: B comes before G and
  // takes the offset.
  Block* sub = block("SUB", {"(PRIM BUF B (I P) (O Q))", "(PRIM AND G (I0 P) (I1 Q) (O Y))"});
  Block* top = block("TOP");
  Instance* u1 = instance(top, "U1", sub);
  attach(top, new PairConstraint(u1, NamedType::INSTANCE, ConstraintType::RLOC, Point(10, 20)));
  transferFlattenConstraints(top, u1);
  EXPECT_EQ(records(top, ConstraintType::RLOC), (Names{"U1\\B: X10Y20"}));
}

// The group name takes the prefix as well as the target. Otherwise the groups of two instances of
// SUB would have the same name and run into one.
TEST_F(TransferTest, GroupTextsAreKeptApartPerInstance) {
  attach(sub_, new StringConstraint(subPrim("G"), NamedType::PRIM, ConstraintType::MAPGROUP,
                                    String("M")));
  transfer();
  EXPECT_EQ(records(top_, ConstraintType::MAPGROUP), (Names{"U1\\G: U1\\M"}));
}

// A constraint on the instance is handed to the primitives that its kind suits: PRESERVE to the
// gate and the register but not to the input buffer A, INIT to the register alone.
TEST_F(TransferTest, InstanceConstraintsGoToThePrimitivesTheyAreMeantFor) {
  add(top_, raw(ConstraintType::FLATTEN, NamedType::INSTANCE, "U1"));
  attach(top_, new FlagConstraint(u1_, NamedType::INSTANCE, ConstraintType::PRESERVE));
  attach(top_, new ValueConstraint(u1_, NamedType::INSTANCE, ConstraintType::INIT, 1));
  transfer();
  Names preserved = records(top_, ConstraintType::PRESERVE);
  std::sort(preserved.begin(), preserved.end());
  // PRESERVE is a flag without a value, so nothing follows the colon and space.
  EXPECT_EQ(preserved, (Names{"U1\\G: ", "U1\\R: "}));
  EXPECT_EQ(records(top_, ConstraintType::INIT), (Names{"U1\\R: 1"}));
}

// CLKA is on port IN, which is wired to CLOCK, so its width of 5 moves to CLOCK without a prefix.
// Y is on no port and keeps its width of 6 under the name of its copy, U1\Y.
TEST_F(TransferTest, NetConstraintsFollowTheNetTheyMergedInto) {
  RawConstraint* onPort = raw(ConstraintType::W, NamedType::NET, "CLKA");
  onPort->setValue(5);
  add(sub_, onPort);
  RawConstraint* inside = raw(ConstraintType::W, NamedType::NET, "Y");
  inside->setValue(6);
  add(sub_, inside);
  top_->getOrCreateNet(String("U1\\Y"));   // the copy of Y, as flattening makes it
  RawConstraint* gone = raw(ConstraintType::W, NamedType::NET, "NOWHERE");
  gone->setValue(7);
  add(sub_, gone);
  // Here the net name is the value and not the target, and it has to be translated too: G takes
  // the prefix, while CLKA becomes CLOCK through the port.
  RawConstraint* fast = raw(ConstraintType::FASTPIN, NamedType::PRIM, "G");
  fast->setString(String("CLKA"));
  add(sub_, fast);
  transfer();
  Names widths = records(top_, ConstraintType::W);
  std::sort(widths.begin(), widths.end());
  // A net with neither a copy nor a port connected is not carried.
  EXPECT_EQ(widths, (Names{"CLOCK: 5", "U1\\Y: 6"}));
  EXPECT_EQ(records(top_, ConstraintType::FASTPIN), (Names{"U1\\G: CLOCK"}));
}

// None of the four kinds leaves a record in TOP. For RESERVE the user is told so by message 49411,
// which names the instance.
TEST_F(TransferTest, KindsThatAreNotCarried) {
  add(sub_, raw(ConstraintType::RTDEFER, NamedType::NET, "Y"));
  add(sub_, raw(ConstraintType::REPLACE));
  RawConstraint* part = raw(ConstraintType::PART);
  part->setString(String("8403TQ144-2"));
  add(sub_, part);
  RawConstraint* reserve = raw(ConstraintType::RESERVE);
  reserve->setString(String("X1Y1,X2Y2"));
  add(sub_, reserve);
  transfer();
  EXPECT_TRUE(top_->rawConstraints().isEmpty());
  std::vector<std::string> infos;
  // Picks the message by its number, so that other reports of the transfer do not disturb the
  // count.
  for (const test::Report& r : reports())
    if (r.id == 49411) infos.push_back(r.text);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find("No support for flattening RESERVE constraint in instance U1"),
            std::string::npos);
}

// The record has no target and so speaks of SUB as a whole. Since SUB dissolves into TOP, the
// value is repeated for V1 and V2 under their prefixed names.
TEST_F(TransferTest, OverlapOfTheBlockGoesToEveryInstanceInside) {
  Block* leaf = block("LEAF");
  instance(sub_, "V1", leaf);
  instance(sub_, "V2", leaf);
  RawConstraint* overlap = raw(ConstraintType::OVERLAP);
  overlap->setString(String("YES"));
  add(sub_, overlap);
  transfer();
  Names carried = records(top_, ConstraintType::OVERLAP);
  std::sort(carried.begin(), carried.end());
  EXPECT_EQ(carried, (Names{"U1\\V1: YES", "U1\\V2: YES"}));
}

}  // namespace
}  // namespace tw
