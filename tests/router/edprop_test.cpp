// The maze search of one connection: the work queue, the boxes, a partial route next to the
// sink, walks over a closed chain of multiplexers, and the search's shortcuts against the
// plain search.

#include "design/sfu.h"
#include "device/phconn.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "device/sdparse.h"
#include "device/sdstring.h"
#include "session/actrec.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "routertest.h"

namespace tw {
namespace {

class SearchTest : public test::RoutedLayoutTest {
protected:
  // One connection from a unit at `from` to X1 of a unit at `to`.
  RouteSink* connection(Point from, Point to) {
    Net* net = netFrom(top_, "N", placedUnit(top_, layout_, from.x, from.y));
    net->addSinkPin(placedUnit(top_, layout_, to.x, to.y), SFu::X1);
    std::vector<RouteSink*> sinks = collect(layout_);
    EXPECT_EQ(sinks.size(), 1u);
    return sinks.empty() ? nullptr : sinks[0];
  }

  PhConn* mux(int x, int y, Direction d) {
    return layout_->topTile()->objectCreate(RouteMuxCoord(Point(x, y), Level::LEVEL0, d));
  }
  // The designators of the routed connection's path as one text, empty when not routed.
  static std::string pathText(PhOutput* source, PhInput* sink) {
    PtrList list;
    String text;
    if (connectionPathDesignators(source, sink, list)) designatorListText(text, list);
    for (Thing* d = list.popHead(); d != nullptr; d = list.popHead()) delete d;
    return text.c_str();
  }
  // Pairs of a source cell and a sink cell, far apart in different directions.
  static constexpr Point kCellPairs[][2] = {
      {{2, 2}, {20, 6}}, {{30, 30}, {6, 6}}, {{8, 24}, {9, 13}}, {{25, 9}, {12, 10}}};
};

TEST_F(SearchTest, QueueKeeps80000EntriesAndReportsTheOverflowOnce) {
  RouteSink* sink = connection(Point(1, 1), Point(3, 3));
  PhOutput* out = sink->physicalSource();
  RouteQueue& queue = routeQueue();
  queue.reset(out);
  for (int i = 0; i < 80001; ++i) queue.push(out);
  EXPECT_TRUE(queue.isFull());
  EXPECT_EQ(queue.size(), 80000);
  EXPECT_FALSE(sawReport(kMsgMemoryLimitReached));
  queue.push(out);
  queue.push(out);
  EXPECT_EQ(reportTexts(kMsgMemoryLimitReached).size(), 1u);
  int popped = 0;
  while (queue.pop() != nullptr) ++popped;
  EXPECT_EQ(popped, 80000);
  EXPECT_TRUE(queue.isEmpty());
  // The ring wraps: after a reset it takes entries again in order.
  queue.reset(out);
  PhOutput* other = sink->physicalSink()->owner()->outputAt(0);
  queue.push(out);
  queue.push(other);
  EXPECT_EQ(queue.pop(), out);
  EXPECT_EQ(queue.pop(), other);
  EXPECT_EQ(queue.pop(), nullptr);
}

// The search reads the entries ahead of the oldest to prefetch them: in order, across the
// ring's wrap from its last slot to its first, and null past the newest.
TEST_F(SearchTest, QueuePeeksAheadInOrderAcrossTheWrap) {
  RouteSink* sink = connection(Point(1, 1), Point(3, 3));
  PhOutput* a = sink->physicalSource();
  PhOutput* b = sink->physicalSink()->owner()->outputAt(0);
  PhOutput* c = mux(2, 2, Direction::NORTH)->outputAt(0);
  RouteQueue& queue = routeQueue();
  const int slots = static_cast<int>(RouteQueue::kRingSlots);
  for (int moved : {0, slots - 2, slots - 1}) {
    SCOPED_TRACE(moved);
    queue.reset(a);
    // Moves the ends round the ring so that the three entries below straddle the wrap.
    for (int i = 0; i < moved; ++i) {
      queue.push(a);
      queue.pop();
    }
    EXPECT_EQ(queue.peek(0), nullptr);
    queue.push(a);
    queue.push(b);
    queue.push(c);
    EXPECT_EQ(queue.peek(0), a);
    EXPECT_EQ(queue.peek(1), b);
    EXPECT_EQ(queue.peek(2), c);
    EXPECT_EQ(queue.peek(3), nullptr);
    EXPECT_EQ(queue.pop(), a);
    EXPECT_EQ(queue.peek(0), b);
    EXPECT_EQ(queue.peek(1), c);
    EXPECT_EQ(queue.peek(2), nullptr);
  }
}

TEST_F(SearchTest, SingleRouteBoxCoversWholeBlocksAroundBothEnds) {
  RouteSink* sink = connection(Point(5, 9), Point(10, 2));
  RouteOptions* options = routeOptionsOf(layout_);
  options->setUseSingleRouteBox(true);
  RiseFallPair record;
  EXPECT_EQ(routeConnection(kModeRoute, sink->net(), sink->physicalSource(), sink->physicalSink(),
                            record),
            kRouteDone);
  Box box = options->connectionBox();
  EXPECT_EQ(box, Box(4, 0, 11, 11));
  EXPECT_TRUE(sink->isRouted());
}

// Local wires are held to zones near the ends only for ends apart in a large route box.
TEST_F(SearchTest, LocalZonesOnlyBetweenDistantEnds) {
  Net* net = netFrom(top_, "N", placedUnit(top_, layout_, 2, 2));
  PhInput* near = layout_->placedObjectOf(placedUnit(top_, layout_, 14, 15))->inputAt(SFu::X1);
  SFu* farUnit = placedUnit(top_, layout_, 30, 20);
  PhInput* far = layout_->placedObjectOf(farUnit)->inputAt(SFu::X1);
  PhInput* clock = layout_->placedObjectOf(farUnit)->inputAt(SFu::CLK);
  PhOutput* source = layout_->placedObjectOf(net->source()->sobject())->outputAt(0);
  RouteOptions* options = routeOptionsOf(layout_);
  options->setRouteBox(Box(0, 0, 47, 47));
  options->setAllowsMagic(true);
  options->setAllowsX(Level::LEVEL1, true);
  options->setAllowsY(Level::LEVEL1, true);
  EXPECT_TRUE(hasLocalZones(source, far, *options));
  EXPECT_FALSE(hasLocalZones(source, near, *options));    // one 16-cell block
  EXPECT_FALSE(hasLocalZones(source, clock, *options));   // a clock input
  options->setRouteBox(Box(0, 0, 23, 23));                // a quarter of the die
  EXPECT_FALSE(hasLocalZones(source, far, *options));
  options->setRouteBox(Box(0, 0, 47, 47));
  options->setAllowsMagic(false);
  EXPECT_FALSE(hasLocalZones(source, far, *options));
}

// Cutting a route next to its source keeps the part next to the sink: routing again ends at
// the same input chain.
TEST_F(SearchTest, PartialRouteNextToTheSinkIsKept) {
  RouteSink* sink = connection(Point(2, 2), Point(20, 6));
  RiseFallPair record;
  PhOutput* source = sink->physicalSource();
  PhInput* pin = sink->physicalSink();
  ASSERT_EQ(routeConnection(kModeRoute, sink->net(), source, pin, record), kRouteDone);
  std::vector<PhInput*> chain;
  for (PhInput* in = pin; in->driver() != source;) {
    chain.push_back(in);
    ASSERT_TRUE(in->driver()->owner()->throughInput(in, in->driver()));
  }
  ASSERT_GE(chain.size(), 2u);
  PhInput* first = chain.back();   // the input the source drives
  PhOutput* kept = pin->driver();
  first->detachDriver();
  PhInput* last = nullptr;
  EXPECT_EQ(traceToSource(pin, source, last), kRouteFailed);
  EXPECT_EQ(last, first);
  EXPECT_EQ(routeConnection(kModeRoute, sink->net(), source, pin, record), kRouteDone);
  EXPECT_EQ(pin->driver(), kept);
  EXPECT_TRUE(sink->isRouted());
}

// The abort check is polled at the first pop and then every 64th: a Stop that arrives later
// in a long search still ends it with 4, nothing committed.
TEST_F(SearchTest, StopArrivingDuringTheSearchEndsIt) {
  RouteSink* sink = connection(Point(2, 2), Point(40, 36));
  int polls = 0;
  messenger().abortCheck = [&polls] { return ++polls >= 3 ? 1 : 0; };
  RiseFallPair record;
  EXPECT_EQ(routeConnection(kModeRoute, sink->net(), sink->physicalSource(), sink->physicalSink(),
                            record),
            kRouteStopped);
  messenger().abortCheck = nullptr;
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(sink->physicalSink()->isDriven());
  EXPECT_TRUE(routeQueue().isEmpty());
}

// Four Local multiplexers round a 2 x 2 square, each driving the next: walks back from an
// input the ring drives read the ring as undriven instead of hanging.
TEST_F(SearchTest, ClosedChainReadsAsUndriven) {
  RouteSink* sink = connection(Point(30, 30), Point(6, 6));
  PhConn* ring[4] = {mux(5, 5, Direction::EAST), mux(6, 5, Direction::NORTH),
                     mux(6, 6, Direction::WEST), mux(5, 6, Direction::SOUTH)};
  for (int i = 0; i < 4; ++i) ring[(i + 1) % 4]->inputAt(0)->attachDriver(ring[i]->outputAt(0));
  PhInput* pin = sink->physicalSink();
  pin->attachDriver(ring[3]->outputAt(0));
  PhInput* last = nullptr;
  EXPECT_EQ(traceToSource(pin, sink->physicalSource(), last), kRouteFailed);
  EXPECT_EQ(routeSinkByMode(layout_, kModeCheck, sink), kRouteFailed);
  EXPECT_FALSE(sink->isRouted());
  EXPECT_EQ(pin->logicalNet(), nullptr);
  routeSinkByMode(layout_, kModeUnroute, sink);
  EXPECT_EQ(pin->driver(), nullptr);
}

// The index of connection ends and the search's shortcuts give the routes of the plain
// search: one design in two blocks, routed with them off and on, takes the same path for
// every connection; so does each connection routed alone. The units straddle the corner of
// four 16-cell blocks, so that Local wires are held to zones for some connections.
TEST_F(SearchTest, IndexedRoutingTakesThePlainRoutes) {
  auto build = [this](const char* name) {
    LayoutBlock* block = addBlock(name);
    Layout* layout = block->defaultLayout();
    const int side = 6;
    std::vector<SFu*> units;
    for (int i = 0; i < side * side; ++i)
      units.push_back(placedUnit(block, layout, 2 * (i % side) + 11, 2 * (i / side) + 11));
    std::uint32_t seed = 7;
    auto pick = [&seed](int k) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(k));
    };
    for (int i = 0; i < side * side; ++i) {
      Net* net = netFrom(block, ("N" + std::to_string(i)).c_str(), units[i]);
      units[i]->setOutputNet(0, net);
      for (int k = 0; k < 3; ++k) {
        SFu* load = units[std::clamp(i + pick(5) - 2 + side * (pick(3) - 1), 0, side * side - 1)];
        for (int pin = SFu::X1; pin <= SFu::X3; ++pin)
          if (load != units[i] && load->inputNet(pin) == nullptr) {
            load->setInputNet(pin, net);
            net->addSinkPin(load, pin);
            break;
          }
      }
    }
    return layout;
  };
  int zoned = 0;
  auto paths = [&zoned](Layout* layout) {
    std::vector<std::string> out;
    LayoutSinkIterator it(layout);
    for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
      zoned += hasLocalZones(s->physicalSource(), s->physicalSink(), *routeOptionsOf(layout));
      out.push_back(pathText(s->physicalSource(), s->physicalSink()));
    }
    return out;
  };
  Layout* plain = build("PLAIN");
  Layout* indexed = build("INDEXED");
  setRouteEndsIndexing(false);
  setSearchShortcuts(false);
  LayoutActionRecord first(LayoutActionRecord::kRoute);
  runLayoutAction(plain, first);
  setRouteEndsIndexing(true);
  setSearchShortcuts(true);
  LayoutActionRecord second(LayoutActionRecord::kRoute);
  runLayoutAction(indexed, second);
  EXPECT_EQ(first.failed, second.failed);
  std::vector<std::string> a = paths(plain), b = paths(indexed);
  EXPECT_GT(a.size(), 60u);
  EXPECT_GT(zoned, 0);
  EXPECT_EQ(a, b);
  // Each connection alone, without the action's pre-routing: the searches aim at the cells'
  // pins themselves.
  auto routeEach = [](Layout* layout) {
    RouteEndsScope action(layout);
    LayoutSinkIterator it(layout);
    RiseFallPair record;
    int done = 0;
    for (RouteSink* s = it.first(); s != nullptr; s = it.next())
      done += routeSinkPins(layout, kModeRoute, s, record) == kRouteDone;
    return done;
  };
  Layout* plainEach = build("PLAIN_EACH");
  Layout* fastEach = build("FAST_EACH");
  setSearchShortcuts(false);
  int plainDone = routeEach(plainEach);
  setSearchShortcuts(true);
  EXPECT_EQ(routeEach(fastEach), plainDone);
  EXPECT_GT(plainDone, 60);
  EXPECT_EQ(paths(plainEach), paths(fastEach));
}

// The search aiming at a cell-input multiplexer's input ends when it first queues one of the
// input's drivers, unless a join could reach another driver first. X1 of the cell is fed by
// its input multiplexer from one of those drivers, left undriven: a route of the net that the
// search for X2 (its input multiplexer connected first, as the routing action does) may
// join. With each driver in turn, the search with the shortcuts on takes the plain path.
TEST_F(SearchTest, JoinThatReachesAnotherDriverOfTheTargetFirstIsTaken) {
  // The path to X2 (empty when not routed) with X1 fed from the driver-th driver; the number
  // of drivers through `drivers`.
  auto route = [&](const Point* c, const std::string& name, int driver, bool shortcuts,
                   int& drivers) {
    LayoutBlock* block = addBlock(name.c_str());
    Layout* layout = block->defaultLayout();
    SFu* from = placedUnit(block, layout, c[0].x, c[0].y);
    SFu* to = placedUnit(block, layout, c[1].x, c[1].y);
    Net* net = netFrom(block, "N", from);
    from->setOutputNet(0, net);
    for (int pin : {SFu::X1, SFu::X2}) {
      to->setInputNet(pin, net);
      net->addSinkPin(to, pin);
    }
    std::vector<RouteSink*> sinks = collect(layout);
    EXPECT_FALSE(sinks.empty());
    if (sinks.empty()) return std::string();
    PhOutput* source = sinks[0]->physicalSource();
    PhConn* cell = layout->placedObjectOf(to);
    PhConn* mux1 = layout->topTile()->muxObjectCreate(PfuMuxCoord(c[1], 0));
    PhConn* mux2 = layout->topTile()->muxObjectCreate(PfuMuxCoord(c[1], 1));
    PtrList list;
    mux1->sources(list, mux1->inputAt(0));
    drivers = list.count();
    TypedListIterator<PhOutput> it(list);
    PhOutput* feed = it.first();
    for (int i = 0; i < driver; ++i) feed = it.next();
    cell->inputAt(0)->attachDriver(mux1->outputAt(0));
    mux1->inputAt(0)->attachDriver(feed);
    cell->inputAt(1)->attachDriver(mux2->outputAt(0));
    setSearchShortcuts(shortcuts);
    RiseFallPair record;
    PhInput* x2 = cell->inputAt(1);
    if (routeConnection(kModeRoute, net, source, x2, record) != kRouteDone) return std::string();
    return pathText(source, x2);
  };
  int n = 0;
  for (const auto& c : kCellPairs) {
    int drivers = 1;
    for (int driver = 0; driver < drivers; ++driver) {
      const std::string id = std::to_string(n++);
      const std::string plain = route(c, "PLAIN" + id, driver, false, drivers);
      EXPECT_FALSE(plain.empty()) << "case " << id;
      EXPECT_EQ(route(c, "FAST" + id, driver, true, drivers), plain) << "case " << id;
    }
  }
  setSearchShortcuts(true);
}

// A search for a cell's X pin ends when it first queues a driver of the pin's free input
// multiplexer, unless it can come to another driver first. With X1 of a neighbouring cell
// routed, the net's route, queued from the start, may hold a driver that also drives the
// cell's X2 multiplexer: the search for X2 alone takes the plain search's path.
TEST_F(SearchTest, ExistingRouteToANeighbourIsTaken) {
  const Point steps[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  auto route = [&](const Point* c, Point step, const std::string& name, bool shortcuts) {
    LayoutBlock* block = addBlock(name.c_str());
    Layout* layout = block->defaultLayout();
    SFu* from = placedUnit(block, layout, c[0].x, c[0].y);
    SFu* to = placedUnit(block, layout, c[1].x, c[1].y);
    SFu* next = placedUnit(block, layout, c[1].x + step.x, c[1].y + step.y);
    Net* net = netFrom(block, "N", from);
    from->setOutputNet(0, net);
    next->setInputNet(SFu::X1, net);
    net->addSinkPin(next, SFu::X1);
    to->setInputNet(SFu::X2, net);
    net->addSinkPin(to, SFu::X2);
    std::vector<RouteSink*> sinks = collect(layout);
    EXPECT_FALSE(sinks.empty());
    if (sinks.empty()) return std::string();
    PhOutput* source = sinks[0]->physicalSource();
    RiseFallPair record;
    setSearchShortcuts(false);
    EXPECT_EQ(routeConnection(kModeRoute, net, source, layout->placedObjectOf(next)->inputAt(0), record),
              kRouteDone);
    setSearchShortcuts(shortcuts);
    PhInput* x2 = layout->placedObjectOf(to)->inputAt(1);
    if (routeConnection(kModeRoute, net, source, x2, record) != kRouteDone) return std::string();
    return pathText(source, x2);
  };
  int n = 0;
  for (const auto& c : kCellPairs)
    for (Point step : steps) {
      const std::string id = std::to_string(n++);
      const std::string plain = route(c, step, "PLAIN" + id, false);
      EXPECT_FALSE(plain.empty()) << "case " << id;
      EXPECT_EQ(route(c, step, "FAST" + id, true), plain) << "case " << id;
    }
  setSearchShortcuts(true);
}

}  // namespace
}  // namespace tw
