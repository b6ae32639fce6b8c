// Nets and their endpoints: sinks and sources of ports, connections and pins, multi-pin
// sinks of function units, inout endpoints, detaching, counting, and the sink index of
// high-fanout nets.

#include <functional>
#include <memory>
#include <sstream>

#include "design/instance.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "designtest.h"

namespace tw {
namespace {

// Tests attach endpoints to nets through the set and add calls, then read the net back through its
// iterators, counts and object references. The fixture gives each test a new block with one net in
// it; tests that vary the endpoints build further nets of their own. An endpoint on the net and
// the object's own reference to the net are two separate records, so tests that check the
// references usually set both sides by hand. Sinks on a function unit's X pins share one bit mask,
// while other pins have a sink each, and many expected numbers follow from that. Fatal errors
// surface as the exception test::ProgramEnded.
class NetTest : public test::DesignTest {
protected:
  Block block;
  // Must stay below the block, since members are initialized in declaration order and this
  // initializer calls the block. It is only a reference to the block's net, so it dangles once a
  // test has passed the net to deleteNet.
  Net& net = *block.getOrCreateNet(String("N"));
};

// Returns the raw pin() value, which is a bit mask for a multi-pin sink and a plain pin index for
// any other sink. The EXPECT macros do not leave the function, so a net without sinks needs the
// null check at the end and yields -1.
int maskOfOnlySink(const Net& net) {
  TypedListIterator<NetSink> it = net.sinkIterator();
  NetSink* sink = it.first();
  EXPECT_NE(sink, nullptr);
  EXPECT_EQ(it.next(), nullptr);
  return sink != nullptr ? sink->pin() : -1;
}

TEST_F(NetTest, FunctionUnitInputsShareOneMultiPinSink) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  net.addSinkPin(unit, 0);
  net.addSinkPin(unit, 2);
  // Pin p sets bit p, so pins 0 and 2 give 1 + 4 = 5.
  EXPECT_EQ(maskOfOnlySink(net), 5);
  EXPECT_TRUE(net.sinkIterator().first()->isMultiPin());

  EXPECT_TRUE(net.removeSinkPin(unit, 0));
  // Clearing bit 0 of 5 leaves 4, and the sink stays on the net for pin 2.
  EXPECT_EQ(maskOfOnlySink(net), 4);
  EXPECT_FALSE(net.removeSinkPin(unit, 0));   // no longer covered
  EXPECT_TRUE(net.removeSinkPin(unit, 2));
  // Taking the last pin out of the mask removes the sink itself, not just its bit.
  EXPECT_EQ(net.sinkCount(), 0);
}

TEST_F(NetTest, ClockPinIsASinkOfItsOwnAndNeverMatchesTheMask) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  net.addSinkPin(unit, 0);
  net.addSinkPin(unit, 1);   // mask 3, the value of the CLK pin
  net.addSinkPin(unit, 3);
  // Three pins make two sinks: pins 0 and 1 merge into the mask 1 + 2 = 3, and pin 3 gets a single
  // sink.
  ASSERT_EQ(net.sinkCount(), 2);
  TypedListIterator<NetSink> it = net.sinkIterator();
  EXPECT_EQ(it.first()->pin(), 3);   // the mask
  EXPECT_FALSE(it.next()->isMultiPin());

  // Removing CLK takes the CLK sink, not the X1/X2 sink whose mask happens to be 3.
  EXPECT_TRUE(net.removeSinkPin(unit, 3));
  EXPECT_EQ(maskOfOnlySink(net), 3);
  EXPECT_TRUE(net.sinkIterator().first()->isMultiPin());
  // The remaining sink still reports 3 from pin(), so a removal that compared numbers without
  // asking isMultiPin would wrongly succeed here.
  EXPECT_FALSE(net.removeSinkPin(unit, 3));
}

TEST_F(NetTest, PrimitivePinsAreSingleSinks) {
  Primitive* gate = block.createAutoNamedPrimitive(ElementType::AND);
  net.addSinkPin(gate, 0);
  net.addSinkPin(gate, 1);
  EXPECT_EQ(net.sinkCount(), 2);
  EXPECT_TRUE(net.removeSinkPin(gate, 1));
  // For a primitive this is the plain index of input 0. Read as a mask, 0 would mean that no pin
  // is covered.
  EXPECT_EQ(maskOfOnlySink(net), 0);
  EXPECT_TRUE(net.hasSinkOn(gate));
  EXPECT_TRUE(net.removeSinksOf(gate));
  EXPECT_FALSE(net.hasSinkOn(gate));
  // The result tells whether anything was removed, so a second call for the same object returns
  // false.
  EXPECT_FALSE(net.removeSinksOf(gate));
}

TEST_F(NetTest, SinkPinWalkCoversTheMaskInOrder) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  Primitive* gate = block.createAutoNamedPrimitive(ElementType::OR);
  // Pin 2 goes in before pin 0 to show that the walk follows the bit order of the mask and not the
  // order of adding.
  net.addSinkPin(unit, 2);
  net.addSinkPin(unit, 0);
  net.addSinkPin(gate, 1);
  std::vector<std::vector<int>> walks;
  TypedListIterator<NetSink> sinks = net.sinkIterator();
  for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
    NetSinkPinIterator pins(sink);
    std::vector<int> walk;
    // The loop must ask contains() before it steps again. For mask 5 the walk gives 0, then 2,
    // then the end value 3, and a call of next() after that would be fatal.
    for (int p = pins.first(); pins.contains(p); p = pins.next()) walk.push_back(p);
    walks.push_back(walk);
  }
  EXPECT_EQ(walks, (std::vector<std::vector<int>>{{0, 2}, {1}}));
}

TEST_F(NetTest, MaskMisuseIsFatal) {
  SFu* unit = block.createAutoNamedFunctionUnit();
  net.addSinkPin(unit, 1);
  NetSink* sink = net.sinkIterator().first();
  // A mask holds only the X pins 0 to 2, so pin 3 can't be merged into it.
  EXPECT_THROW(sink->addPin(3), test::ProgramEnded);
  EXPECT_THROW(sink->removePin(-1), test::ProgramEnded);
  // Called on the sink directly, this leaves a sink with an empty mask on the net, whereas the
  // net's removeSinkPin drops a sink that has lost its last pin.
  sink->removePin(1);
  NetSinkPinIterator pins(sink);
  EXPECT_THROW(pins.first(), test::ProgramEnded);   // empty mask
  sink->addPin(1);
  EXPECT_EQ(pins.first(), 1);
  // Pin 1 is the only one in the mask, so the walk goes straight to 3, the value one past the last
  // X pin.
  EXPECT_EQ(pins.next(), 3);
  EXPECT_THROW(pins.next(), test::ProgramEnded);    // walked past the end
}

TEST_F(NetTest, PortsAndConnectionsTakeTheirRoleFromTheirDirection) {
  struct Case {
    int direction;
    bool source;
    bool inout;
  };
  // Only kInout changes the role: in, out and unset ports all become the source when set as one,
  // while an inout port goes to the list of inout endpoints and leaves the source alone.
  for (const Case& c : {Case{Port::kIn, true, false}, Case{Port::kOut, true, false},
                        Case{Port::kInout, false, true}, Case{Port::kUnset, true, false}}) {
    SCOPED_TRACE(c.direction);
    // A new net for each direction keeps an endpoint of the previous case from affecting the
    // checks.
    Net n(String("X"));
    Port port;
    port.setDirection(c.direction);
    n.setSourcePort(&port);
    EXPECT_EQ(n.isSourceObject(&port), c.source);
    EXPECT_EQ(n.hasInoutEndpoints(), c.inout);

    Instance instance(&block);
    InstanceConnection* connection = instance.newConnection();
    connection->setPort(&port);   // the port of the instantiated block decides
    Net m(String("Y"));
    m.setSourceConnection(connection);
    EXPECT_EQ(m.isSourceObject(connection), c.source);
    EXPECT_EQ(m.hasInoutEndpoints(), c.inout);
  }
}

TEST_F(NetTest, FirstInoutEndpointBecomesTheSourceAndIsDeletedOnce) {
  auto port = std::make_unique<Port>();
  port->setName(String("IO"));
  port->setDirection(Port::kInout);
  port->setNet(&net);
  net.setSourcePort(port.get());
  net.setSourcePort(port.get());   // an inout endpoint is listed once
  net.addSinkPort(port.get());
  EXPECT_EQ(net.source(), nullptr);
  // Two calls as source and one as sink still leave a single entry, because the port is already
  // listed.
  EXPECT_EQ(net.inoutEndpoints().count(), 1);

  EXPECT_TRUE(net.useFirstInoutAsSource());
  ASSERT_NE(net.source(), nullptr);
  EXPECT_TRUE(net.isSourceObject(port.get()));
  // Becoming the source does not take the port off the inout list, so it now has an endpoint in
  // both places.
  EXPECT_EQ(net.inoutEndpoints().count(), 1);

  // The port goes: every endpoint on it goes with it, and nothing is freed twice.
  port.reset();
  EXPECT_EQ(net.source(), nullptr);
  EXPECT_FALSE(net.hasInoutEndpoints());
  EXPECT_EQ(net.sinkCount(), 0);

  Net empty(String("E"));
  // Without an inout endpoint there is nothing to promote, and the call reports false.
  EXPECT_FALSE(empty.useFirstInoutAsSource());
}

TEST_F(NetTest, NetWithInoutSourceIsDeletedCleanly) {
  Port port;
  port.setDirection(Port::kInout);
  port.setNet(&net);
  net.setSourcePort(&port);
  net.useFirstInoutAsSource();
  block.deleteNet(&net);   // the source and the inout list each own their endpoint
  // The port outlives the net here, so deleting the net has to clear the port's reference or it
  // would dangle. The fixture's net must not be touched from this point on.
  EXPECT_EQ(port.net(), nullptr);
}

TEST_F(NetTest, ANewSourceReplacesTheOldOneAndReleasesIt) {
  Port a, b;
  a.setDirection(Port::kIn);
  b.setDirection(Port::kIn);
  a.setNet(&net);
  b.setNet(&net);
  net.setSourcePort(&a);
  net.setSourcePort(&b);
  EXPECT_TRUE(net.isSourceObject(&b));
  EXPECT_EQ(a.net(), nullptr);   // the old source no longer claims the net
  EXPECT_EQ(b.net(), &net);

  // Setting the same source again keeps the one endpoint.
  NetSource* endpoint = net.source();
  net.setSourcePort(&b);
  // Comparing the pointers shows that the endpoint object was kept, not replaced by an equal one.
  EXPECT_EQ(net.source(), endpoint);

  // A replaced pin source lets go of its output slot.
  Primitive* gate = block.createAutoNamedPrimitive(ElementType::BUF);
  // The gate's output slot is filled by hand, so that the later check can see the replacement
  // clear it.
  gate->setFirstOutputNet(&net);
  net.setSourcePin(gate, 0);
  EXPECT_EQ(b.net(), nullptr);
  net.setSourcePort(&a);
  EXPECT_EQ(gate->firstOutputNet(), nullptr);
  EXPECT_TRUE(net.isSourceObject(&a));
}

TEST_F(NetTest, ReplacedSourceThatIsStillASinkKeepsItsNet) {
  Port io, in;
  io.setDirection(Port::kInout);
  io.setNet(&net);
  in.setDirection(Port::kIn);
  net.setSourcePort(&io);
  net.addSinkPort(&io);
  net.useFirstInoutAsSource();
  net.setSourcePort(&in);
  // Losing the source role must not clear the port's reference while another endpoint of the port
  // remains on the net.
  EXPECT_EQ(io.net(), &net);
  EXPECT_TRUE(net.hasSinkOn(&io));
}

TEST_F(NetTest, DetachAllClearsEveryObjectsReference) {
  Port in, out, io;
  in.setDirection(Port::kIn);
  out.setDirection(Port::kOut);
  io.setDirection(Port::kInout);
  for (Port* p : {&in, &out, &io}) p->setNet(&net);
  net.setSourcePort(&in);
  net.addSinkPort(&out);
  // This does not displace the first port as source, since an inout port goes to its own list. The
  // net now has a source, sinks and an inout endpoint at once, and detachAll has to clear all
  // three.
  net.setSourcePort(&io);
  Instance instance(&block);
  InstanceConnection* connection = instance.findOrCreateConnection(String("A"), &net);
  SFu* unit = block.createAutoNamedFunctionUnit();
  unit->setInputNet(0, &net);
  unit->setInputNet(2, &net);
  net.addSinkPin(unit, 0);
  net.addSinkPin(unit, 2);

  net.detachAll();
  EXPECT_EQ(net.source(), nullptr);
  EXPECT_EQ(net.sinkCount(), 0);
  EXPECT_FALSE(net.hasInoutEndpoints());
  for (Port* p : {&in, &out, &io}) EXPECT_EQ(p->net(), nullptr);
  EXPECT_EQ(connection->net(), nullptr);
  EXPECT_EQ(unit->inputNet(0), nullptr);
  // Inputs 0 and 2 share one sink, so detaching has to go through every pin of its mask; clearing
  // just the first would leave this slot pointing at the net.
  EXPECT_EQ(unit->inputNet(2), nullptr);
}

TEST_F(NetTest, CountSinkObjectsGroupsSinksWhereEachObjectFirstAppears) {
  Primitive* a = block.createAutoNamedPrimitive(ElementType::AND);
  Primitive* b = block.createAutoNamedPrimitive(ElementType::AND);
  net.addSinkPin(a, 0);
  net.addSinkPin(b, 0);
  net.addSinkPin(a, 1);
  EXPECT_EQ(net.countSinkObjects(), 2);
  // The sinks were added as a, b, a, but the second sink of a is placed beside its first. Three
  // sinks therefore count as two objects.
  EXPECT_EQ(test::sinkObjects(net), (std::vector<const Thing*>{a, a, b}));
  Net empty(String("E"));
  EXPECT_EQ(empty.countSinkObjects(), 0);
}

TEST_F(NetTest, EndpointDescriptionsNameTheObjectAndPin) {
  SFu* unit = block.findOrCreateFunctionUnit(String("F"));
  Primitive* gate = block.findOrCreatePrimitive(String("G"), ElementType::AND);
  SIob* iob = block.findOrCreateIob(String("B"));
  SPad* pad = block.findOrCreatePad(String("P"));
  GlobalBlock* global = block.findOrCreateGlobalBlock(String("GLOBAL_CLK"), 3);
  Port port;
  port.setName(String("Q"));
  Instance instance(&block);
  InstanceConnection* connection = instance.newConnection();
  connection->setPortName(String("C"));

  struct Case {
    // Attaches the endpoint under test to the net it is given. Each case adds either a source or
    // sinks, never both, and the check depends on that.
    std::function<void(Net&)> attach;
    const char* text;
  };
  // A multi-pin sink is described by its lowest pin: adding pins 2 and 1 gives mask 6, and the
  // text names X2, which is pin 1. Pads have no pin names and read as unknown.
  const Case cases[] = {
      {[&](Net& n) { n.setSourcePin(unit, 0); }, "Net Source Fn Unit F, output OUT"},
      {[&](Net& n) { n.setSourcePin(gate, 0); }, "Net Source Primitive G, output OUT"},
      {[&](Net& n) { n.setSourcePin(iob, 1); }, "Net Source IOB B, output DATA"},
      {[&](Net& n) { n.setSourcePin(global, 0); }, "Net Source is global GLOBAL_CLK"},
      {[&](Net& n) { n.setSourcePin(pad, 0); }, "Net Source Pad P, output unknown"},
      {[&](Net& n) { n.setSourcePort(&port); }, "Net Source Port Q, Port Q"},
      {[&](Net& n) { n.setSourceConnection(connection); }, "Net Source Connect C, Connect"},
      {[&](Net& n) { n.addSinkPin(unit, 2); n.addSinkPin(unit, 1); }, "Net Sink Fn Unit F, input X2"},
      {[&](Net& n) { n.addSinkPin(unit, 4); }, "Net Sink Fn Unit F, input CLR"},
      {[&](Net& n) { n.addSinkPin(gate, 1); }, "Net Sink Primitive G, input IN"},
      {[&](Net& n) { n.addSinkPin(iob, 2); }, "Net Sink IOB B, input DFORPADB"},
      {[&](Net& n) { n.addSinkPin(global, 0); }, "Net Sink is global GLOBAL_CLK"},
      {[&](Net& n) { n.addSinkPin(pad, 0); }, "Net Sink Pad P, input unknown"},
      {[&](Net& n) { n.addSinkPort(&port); }, "Net Sink Port Q, Port Q"},
      {[&](Net& n) { n.addSinkConnection(connection); }, "Net Sink Connect C, Connect"},
  };
  for (const Case& c : cases) {
    Net n(String("T"));
    c.attach(n);
    // A sink converts to NetSource*, so one pointer serves both kinds, and a net without a source
    // is described through its first sink.
    NetSource* end = n.source() != nullptr ? n.source() : n.sinkIterator().first();
    EXPECT_EQ(end->describe(), c.text);
  }
  EXPECT_EQ(net.describe(), "Net N");
}

TEST_F(NetTest, PinSinksAreCountedThroughInstances) {
  // Sub-block S: output port O driven inside, its net feeding two primitives.
  Block sub;
  sub.setName(String("S"));
  Net* inner = sub.getOrCreateNet(String("INNER"));
  Port* out = sub.getOrCreatePort(Port::kOut, String("O"), inner);
  Primitive* p1 = sub.createAutoNamedPrimitive(ElementType::BUF);
  Primitive* p2 = sub.createAutoNamedPrimitive(ElementType::BUF);
  inner->addSinkPin(p1, 0);
  inner->addSinkPin(p2, 0);

  // The parent's net is driven by the instance's connection to O and feeds one primitive.
  Instance* instance = block.getOrCreateInstance(String("S"), String("I1"));
  instance->setBlock(&sub);
  InstanceConnection* connection = instance->newConnection();
  connection->setPortName(String("O"));
  connection->setPort(out);
  connection->setNet(&net);
  net.setSourceConnection(connection);
  net.addSinkPin(block.createAutoNamedPrimitive(ElementType::BUF), 0);
  // One primitive on the parent's net plus the two behind port O inside the sub-block make 3. The
  // connection itself is not counted as a pin.
  EXPECT_EQ(net.countPinSinks(), 3);

  // An unbound connection finds its port by name.
  connection->setPort(nullptr);
  EXPECT_EQ(net.countPinSinks(), 3);
}

TEST_F(NetTest, PinCountOfABlockThatInstantiatesItselfEnds) {
  Net* inner = block.getOrCreateNet(String("LOOP"));
  Port* in = block.getOrCreatePort(Port::kIn, String("A"), inner);
  Instance* self = block.getOrCreateInstance(String("SELF"), String("I"));
  // The block contains itself, and port A leads back to the very net that feeds the connection.
  // Following connections without noticing nets already visited would never end.
  self->setBlock(&block);
  InstanceConnection* connection = self->findOrCreateConnection(String("A"), inner);
  connection->setPort(in);
  inner->addSinkPin(block.createAutoNamedPrimitive(ElementType::BUF), 0);
  // The buffer is counted once, however often the loop leads back to its net.
  EXPECT_EQ(inner->countPinSinks(), 1);
}

// The same removals on a net below and above the size at which sinks are indexed by object.
TEST_F(NetTest, HighFanoutRemovalsKeepTheSinkOrder) {
  for (int fanout : {5, 2000}) {
    SCOPED_TRACE(fanout);
    Block b;
    Net* clock = b.getOrCreateNet(String("CLK"));
    std::vector<SFu*> units;
    for (int i = 0; i < fanout; ++i) {
      SFu* unit = b.createAutoNamedFunctionUnit();
      units.push_back(unit);
      // Every unit starts with two sinks, one for CLK and one for an X pin.
      clock->addSinkPin(unit, 3);
      clock->addSinkPin(unit, i % 3);   // joins nothing: each unit's first X pin
    }
    for (int i = 0; i < fanout; i += 2) EXPECT_TRUE(clock->removeSinksOf(units[i]));
    // Units 1, 5, 9 and so on lose CLK but keep their X sink; units 3, 7, 11 and so on keep both.
    for (int i = 1; i < fanout; i += 4) EXPECT_TRUE(clock->removeSinkPin(units[i], 3));
    // Unit 1 already has pin 1, mask 2, so adding pin 0 makes the mask 3 without a new sink.
    clock->addSinkPin(units[1], 0);   // joins unit 1's multi-pin sink again

    std::vector<const Thing*> expected;
    for (int i = 1; i < fanout; i += 2) {
      // Units whose index leaves 3 when divided by 4 still have both sinks and appear twice. With
      // a fanout of 5 the list is unit 1, unit 3, unit 3.
      if (i % 4 != 1) expected.push_back(units[i]);
      expected.push_back(units[i]);
    }
    EXPECT_EQ(test::sinkObjects(*clock), expected);
    EXPECT_FALSE(clock->hasSinkOn(units[0]));
    EXPECT_TRUE(clock->hasSinkOn(units[1]));
    int unit1Mask = 0;
    TypedListIterator<NetSink> it = clock->sinkIterator();
    for (NetSink* s = it.first(); s != nullptr; s = it.next())
      if (s->object() == units[1]) unit1Mask = s->pin();
    EXPECT_EQ(unit1Mask, 3);   // X1 and X2
    // Just the units with odd index are left: 2 of 5, or 1000 of 2000.
    EXPECT_EQ(clock->countSinkObjects(), fanout / 2);
    EXPECT_TRUE(clock->removeSinksOf(units[3]));
    EXPECT_FALSE(clock->hasSinkOn(units[3]));
    // Unit 3 lost nothing earlier, so its CLK sink and its X sink both go now.
    EXPECT_EQ(clock->sinkCount(), static_cast<int>(expected.size()) - 2);
  }
}

TEST_F(NetTest, DeletedPortOrConnectionLeavesNoEndpoint) {
  auto port = std::make_unique<Port>();
  port->setDirection(Port::kIn);
  port->setNet(&net);
  net.setSourcePort(port.get());
  net.addSinkPort(port.get());
  // The port is source and sink at once, and its destruction has to remove both endpoints, or the
  // net would point at freed memory.
  port.reset();
  EXPECT_EQ(net.source(), nullptr);
  EXPECT_EQ(net.sinkCount(), 0);

  // A connection that is both a sink and the source goes from both.
  auto instance = std::make_unique<Instance>(&block);
  InstanceConnection* connection = instance->findOrCreateConnection(String("A"), &net);
  net.setSourceConnection(connection);
  // The connection belongs to the instance and is destroyed with it.
  instance.reset();
  EXPECT_EQ(net.source(), nullptr);
  EXPECT_EQ(net.sinkCount(), 0);
}

}  // namespace
}  // namespace tw
