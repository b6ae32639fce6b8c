// The maze search of one connection: the work queue, the boxes, a partial route next to the
// sink, and walks over a closed chain of multiplexers.

#include "design/sfu.h"
#include "device/phconn.h"
#include "device/routmxcd.h"
#include "foundation/msgids.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "routertest.h"

namespace tw {
namespace {

class SearchTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    top_ = addBlock("TOP");
    layout_ = top_->defaultLayout();
  }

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

  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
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

}  // namespace
}  // namespace tw
