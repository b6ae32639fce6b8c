// The layout's connection cache: what is collected through the hierarchy, the nets' route
// constraints on the connections, their order, and re-binding after placement.

#include "design/constrnt.h"
#include "design/sglobal.h"
#include "routertest.h"

namespace tw {
namespace {

class SinkCacheTest : public test::RouterTest {};

TEST_F(SinkCacheTest, LayoutWithoutNetsHasNoConnections) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  EXPECT_TRUE(isSinkCacheStale(layout));
  EXPECT_TRUE(collect(layout).empty());
  EXPECT_FALSE(isSinkCacheStale(layout));
  EXPECT_EQ(routeSinkCount(layout), 0);
  EXPECT_TRUE(cacheHasNoSinks(layout));
  EXPECT_FALSE(isLayoutUnrouted(layout));
}

// TOP's unit drives two units of its own and, through U1 (of MID) and U2 (of LEAF), a unit
// two levels down. The port-sourced nets inside MID and LEAF are not collected again.
TEST_F(SinkCacheTest, ConnectionsAreFlattenedAcrossTheHierarchy) {
  LayoutBlock* leaf = addBlock("LEAF");
  LayoutBlock* mid = addBlock("MID");
  LayoutBlock* top = addBlock("TOP");
  Net* li = leaf->getOrCreateNet(String("LI"));
  Port* leafIn = leaf->getOrCreatePort(Port::kIn, String("LI"), li);
  SFu* deep = unitOf(leaf);
  li->addSinkPin(deep, SFu::X1);
  Net* mi = mid->getOrCreateNet(String("MI"));
  Port* midIn = mid->getOrCreatePort(Port::kIn, String("MI"), mi);
  mid->getOrCreateInstance(String("LEAF"), String("U2"))
      ->findOrCreateConnection(String("LI"), mi)
      ->setPort(leafIn);
  Net* n = netFrom(top, "N", unitOf(top));
  n->addSinkPin(unitOf(top), SFu::X1);
  n->addSinkPin(unitOf(top), SFu::CLK);
  top->getOrCreateInstance(String("MID"), String("U1"))
      ->findOrCreateConnection(String("MI"), n)
      ->setPort(midIn);

  Layout* layout = top->defaultLayout();
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 3u);
  RouteSink* far = sinks[2];
  EXPECT_EQ(far->net(), n);
  EXPECT_EQ(far->sinkEndpoint()->sobject(), deep);
  EXPECT_EQ(far->sourceNode(), 0);
  EXPECT_TRUE(far->sourceAtTop());
  EnsembleCursor cursor(*layout->ensemble(), far->sinkNode());
  InstanceRef* u1 = layout->instanceIterator().first();
  EXPECT_EQ(cursor.instanceRef(), u1->layout()->instanceIterator().first());
  EXPECT_EQ(cursor.toParent(), u1);
  EXPECT_EQ(cursor.toParent(), nullptr);
  EXPECT_EQ(far->describe().str().substr(0, 3), "N: ");
}

// A net through a sub-block that passes it straight from port to port, and a net that
// drives a global line whose loads sit two levels down.
TEST_F(SinkCacheTest, FeedThroughIsReportedAndTheRestCollected) {
  LayoutBlock* mc = addBlock("MC");
  LayoutBlock* ma = addBlock("MA");
  LayoutBlock* mb = addBlock("MB");
  LayoutBlock* root = addBlock("ROOT");
  ma->getOrCreateInstance(String("MC"), String("C"));
  Instance* a = root->getOrCreateInstance(String("MA"), String("A"));
  Instance* b = root->getOrCreateInstance(String("MB"), String("B"));
  (void)a;
  Net* in = mb->getOrCreateNet(String("IN"));
  Port* inPort = mb->getOrCreatePort(Port::kIn, String("IN"), in);
  for (int k = 0; k < 2; ++k) in->addSinkPin(unitOf(mb), 0);
  Net* thru = mb->getOrCreateNet(String("THRU"));
  Port* thruPort = mb->getOrCreatePort(Port::kIn, String("THRU"), thru);
  mb->getOrCreatePort(Port::kOut, String("OUT"), thru);
  Net* p = root->getOrCreateNet(String("P"));
  root->getOrCreatePort(Port::kIn, String("P"), p);
  for (int k = 0; k < 2; ++k) p->addSinkPin(unitOf(root), 0);
  b->findOrCreateConnection(String("IN"), p)->setPort(inPort);
  Net* q = netFrom(root, "Q", unitOf(root));
  b->findOrCreateConnection(String("THRU"), q)->setPort(thruPort);
  Net* g = netFrom(root, "G", unitOf(root));
  GlobalBlock* driver = root->findOrCreateGlobalBlock(String("GDRV"), GlobalBlock::kGlobalNet);
  driver->setInputNet(0, g);
  g->addSinkPin(driver, 0);
  Net* line = mc->getOrCreateNet(String("G"));
  GlobalBlock* load = mc->findOrCreateGlobalBlock(String("GLOAD"), GlobalBlock::kGlobalNet);
  load->setFirstOutputNet(line);
  line->setSourcePin(load, 0);
  for (int k = 0; k < 3; ++k) line->addSinkPin(unitOf(mc), 0);

  // P: 2 at the root and 2 through B; Q: none (reported); G: the line's 3 loads in C.
  Layout* layout = root->defaultLayout();
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 7u);
  ASSERT_EQ(reportTexts(49250).size(), 1u);
  EXPECT_EQ(reports().back().severity, static_cast<int>(Severity::Error));
  EXPECT_NE(reportTexts(49250)[0].find("Net THRU is connected to both input and output ports"),
            std::string::npos);
  int loads = 0;
  for (RouteSink* s : sinks) {
    EXPECT_NE(s->net(), q);
    if (s->net() != g) continue;
    ++loads;
    EXPECT_EQ(s->sourceNode(), 0);
    EXPECT_EQ(s->sinkNode(), 2);   // C inside A
  }
  EXPECT_EQ(loads, 3);
}

// Two instances of one block that loads the global line: each instance's loads once.
TEST_F(SinkCacheTest, GlobalLineLoadsComeOncePerInstance) {
  LayoutBlock* ma = addBlock("MA");
  LayoutBlock* root = addBlock("ROOT");
  root->getOrCreateInstance(String("MA"), String("A1"));
  root->getOrCreateInstance(String("MA"), String("A2"));
  Net* g = netFrom(root, "G", unitOf(root));
  GlobalBlock* driver = root->findOrCreateGlobalBlock(String("GDRV"), GlobalBlock::kGlobalNet);
  driver->setInputNet(0, g);
  g->addSinkPin(driver, 0);
  Net* line = ma->getOrCreateNet(String("G"));
  GlobalBlock* load = ma->findOrCreateGlobalBlock(String("GLOAD"), GlobalBlock::kGlobalNet);
  load->setFirstOutputNet(line);
  line->setSourcePin(load, 0);
  for (int k = 0; k < 2; ++k) line->addSinkPin(unitOf(ma), SFu::X1);
  std::vector<RouteSink*> sinks = collect(root->defaultLayout());
  ASSERT_EQ(sinks.size(), 4u);
  int perNode[3] = {};
  for (RouteSink* s : sinks) ++perNode[s->sinkNode()];
  EXPECT_EQ(perNode[1], 2);
  EXPECT_EQ(perNode[2], 2);
}

TEST_F(SinkCacheTest, RouteConstraintsOfNetsAndOfTheLayout) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  Net* deferred = netFrom(top, "D", unitOf(top));
  deferred->addSinkPin(unitOf(top), SFu::X1);
  Net* atTop = netFrom(top, "T", unitOf(top));
  atTop->addSinkPin(unitOf(top), SFu::X1);
  test::attachConstraint(*top, new FlagConstraint(deferred, NamedType(NamedType::NET),
                                                  ConstraintType(ConstraintType::RTDEFER)));
  test::attachConstraint(*top, new FlagConstraint(atTop, NamedType(NamedType::NET),
                                                  ConstraintType(ConstraintType::RTTOP)));
  // A layout-level RTDEFER defers everything and leaves the nets' constraints unread.
  routeOptionsOf(layout)->setDeferConnections(true);
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 2u);
  EXPECT_TRUE(sinks[0]->isDeferred());
  EXPECT_TRUE(sinks[1]->isDeferred());
  EXPECT_FALSE(atTop->isRouteAtTop());

  routeOptionsOf(layout)->setDeferConnections(false);
  sinks = collect(layout);
  if (sinks[0]->net() != deferred) std::swap(sinks[0], sinks[1]);
  EXPECT_TRUE(sinks[0]->isDeferred());
  EXPECT_FALSE(sinks[1]->isDeferred());
  EXPECT_TRUE(atTop->isRouteAtTop());
  EXPECT_FALSE(sinks[0]->isRouteAtTop());
  EXPECT_TRUE(sinks[1]->isRouteAtTop());

  markAllNetsRouteAtTop(layout);
  EXPECT_TRUE(deferred->isRouteAtTop());
  sinks[0]->setDeferred(false);
  deferAllSinks(layout);
  EXPECT_TRUE(sinks[0]->isDeferred());
}

TEST_F(SinkCacheTest, KeysAreRecomputedAndSortedOnlyWhenOutOfOrder) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  // Collected far first, near second: the keys put them the other way round.
  Net* n = netFrom(top, "N", placedUnit(top, layout, 0, 0));
  SFu* far = placedUnit(top, layout, 20, 20);
  SFu* near = placedUnit(top, layout, 1, 0);
  n->addSinkPin(far, SFu::X1);
  n->addSinkPin(near, SFu::X1);
  std::vector<RouteSink*> sinks = collect(layout);
  updateAllRouteOrders(layout);
  LayoutSinkIterator it(layout);
  EXPECT_EQ(it.first(), sinks[1]);
  EXPECT_EQ(it.next(), sinks[0]);
  EXPECT_EQ(it.next(), nullptr);
  EXPECT_LT(sinks[1]->routeOrder(), sinks[0]->routeOrder());

  // Equal keys already in order keep their order.
  sinks[0]->setRouteOrder(5);
  sinks[1]->setRouteOrder(5);
  sortRouteSinks(layout);
  EXPECT_EQ(it.first(), sinks[1]);
}

TEST_F(SinkCacheTest, RebindingFollowsAReplacedReference) {
  LayoutBlock* leaf = addBlock("LEAF");
  LayoutBlock* mid = addBlock("MID");
  LayoutBlock* top = addBlock("TOP");
  Instance* u2 = mid->getOrCreateInstance(String("LEAF"), String("U2"));
  top->getOrCreateInstance(String("MID"), String("U1"));
  (void)leaf;
  Layout* layout = top->defaultLayout();
  collect(layout);
  Layout* midLayout = layout->instanceIterator().first()->layout();
  InstanceRef* old = midLayout->instanceRefOf(u2);
  midLayout->removeInstanceRef(old);
  InstanceRef* fresh = midLayout->newInstanceRef(u2);
  midLayout->addInstanceRef(fresh);
  fresh->resolveLayout(midLayout);
  rebindInstanceNodes(layout, layout->instanceIterator().first());
  EXPECT_EQ(layout->ensemble()->nodes()->node(2)->instanceRef, fresh);
  delete old;
}

// A connection with a source and no pin to reach (an output port) checks as routed even
// when it is deferred: the layout is then not unrouted, though another connection is.
TEST_F(SinkCacheTest, ADeferredConnectionWithoutAPinIsNoUnroutedOne) {
  LayoutBlock* top = addBlock("TOP");
  Layout* layout = top->defaultLayout();
  SFu* a = placedUnit(top, layout, 2, 2);
  netFrom(top, "N", a)->addSinkPin(placedUnit(top, layout, 2, 4), SFu::CLK);
  Net* q = netFrom(top, "Q", placedUnit(top, layout, 4, 4));
  top->getOrCreatePort(Port::kOut, String("Q"), q);
  std::vector<RouteSink*> sinks = collect(layout);
  ASSERT_EQ(sinks.size(), 2u);
  for (RouteSink* sink : sinks) {
    if (sink->net() != q) continue;
    ASSERT_EQ(sink->physicalSink(), nullptr);
    ASSERT_NE(sink->physicalSource(), nullptr);
    sink->setDeferred(true);
  }
  EXPECT_FALSE(isLayoutUnrouted(layout));
}

}  // namespace
}  // namespace tw
