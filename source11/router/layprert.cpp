#include "router/layprert.h"

#include "design/block.h"
#include "design/globsig.h"
#include "design/phlay.h"
#include "device/aobject.h"
#include "device/die.h"
#include "device/edgemxcd.h"
#include "device/phconn.h"
#include "device/phcoord.h"
#include "device/phfumux.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "router/laysinks.h"
#include "router/routeopt.h"

namespace tw {

namespace {

// IOB input pins that pre-routing serves.
constexpr int kEnToPadA = 0;
constexpr int kDToPadA = 1;
constexpr int kDForPadB = 2;
constexpr int kEnToPadB = 3;   // IOB output

PhConn* muxAt(Layout* layout, const PhCoord& coord) {
  return layout->topTileObject()->muxObjectCreate(coord);
}

void attach(Layout* layout, PhInput* input, PhOutput* driver) {
  layout->attachDriver(input, driver, true);
}

bool isUndriven(PhConn* mux) { return !mux->inputAt(0)->isDriven(); }

// One step of a chain: the multiplexer's input is attached to the output unless something
// else drives it already. Null when the multiplexer is in use by another signal; else the
// multiplexer's output, which drives the next step.
PhOutput* chainStep(Layout* layout, PhConn* mux, PhOutput* from) {
  PhInput* input = mux->inputAt(0);
  if (!input->isDriven()) attach(layout, input, from);
  if (input->driver() != from) return nullptr;
  return mux->outputAt(0);
}

// Follows the chain of multiplexers from the output and attaches the sink at its end; stops
// where a multiplexer is taken.
void applyChain(Layout* layout, PhOutput* from, std::initializer_list<PhConn*> chain,
                PhInput* sink) {
  for (PhConn* mux : chain) {
    from = chainStep(layout, mux, from);
    if (from == nullptr) return;
  }
  attach(layout, sink, from);
}

// The inner cell beside an IOB and the direction from it toward the IOB.
void iobInnerCell(const PhCoord& iob, Point& q, Direction& toward) {
  const EdgeMuxCoord edge(Level::LEVEL0, iob.side(), iob.position());
  const Direction into = edge.direction();
  q = iob.gridPoint() + stepVector(into, Level::LEVEL0);
  toward = into.opposite();
}

// The multiplexer at the inner cell that serves an IOB input pin; an IOB input that no
// multiplexer serves is null.
PhConn* iobPinMux(Layout* layout, const PhCoord& iob, int pin) {
  CoordPtr feeder = iobFeederCoord(iob, pin);
  return feeder != nullptr ? muxAt(layout, *feeder) : nullptr;
}

void prerouteGlobalToIob(Layout* layout, const PhCoord& iob, PhOutput* source, PhInput* sink,
                         int pin) {
  if (pin == kDToPadA) {
    Point q;
    Direction d;
    iobInnerCell(iob, q, d);
    PhConn* far = muxAt(layout, FarMuxCoord(q, d));
    PhConn* out = muxAt(layout, OutMuxCoord(q, d));
    if (!isUndriven(far) || !isUndriven(out)) return;
    attach(layout, far->inputAt(0), source);
    attach(layout, out->inputAt(0), far->outputAt(0));
    attach(layout, sink, out->outputAt(0));
    return;
  }
  // An IOB input that no multiplexer serves (fed from its pad) is left to the search.
  PhConn* mux = iobPinMux(layout, iob, pin);
  if (mux == nullptr || !isUndriven(mux)) return;
  attach(layout, mux->inputAt(0), source);
  attach(layout, sink, mux->outputAt(0));
}

// The cell's row r for a Length 4 wire into the 4-cell block of y from below, or from the
// top edge when r is off the chip.
PhConn* clockOrDataMux(Layout* layout, int x, int r, Level level, Direction d) {
  const int c = Die::cellsPerSide();
  if (r >= 0 && r != c) return muxAt(layout, RouteMuxCoord(Point(x, r), level, d));
  return muxAt(layout, EdgeMuxCoord::fromDirection(level, d, x));
}

void prerouteCellPin(Layout* layout, GlobalSignal signal, PhOutput* source, PhInput* sink,
                     const Point& p, int pin) {
  const int x = p.x;
  const int y = p.y;
  if (pin <= 2 && signal.index() == GlobalSignal::GLOBAL_ZERO) {
    PhConn* chip = muxAt(layout, EdgeMuxCoord::fromDirection(Level::LEVEL3, Direction::NORTH, x));
    PhConn* four = clockOrDataMux(layout, x, y - y % 4 - 1, Level::LEVEL1, Direction::NORTH);
    applyChain(layout, source, {chip, four, muxAt(layout, PfuMuxCoord(p, pin))}, sink);
  } else if (pin <= 2 && signal.index() == GlobalSignal::GLOBAL_ONE) {
    PhConn* chip = muxAt(layout, EdgeMuxCoord::fromDirection(Level::LEVEL3, Direction::SOUTH, x));
    PhConn* four = clockOrDataMux(layout, x, y - y % 4 + 4, Level::LEVEL1, Direction::SOUTH);
    applyChain(layout, source, {chip, four, muxAt(layout, PfuMuxCoord(p, pin))}, sink);
  } else if (pin == 3) {
    applyChain(layout, source,
               {clockOrDataMux(layout, x, y - y % 4 - 1, Level::LEVEL1, Direction::N_CLOCK)}, sink);
  } else if (pin == 4) {
    applyChain(layout, source,
               {clockOrDataMux(layout, x, y - y % 16 + 16, Level::LEVEL2, Direction::S_CLEAR)},
               sink);
  }
}

// Whether the chains below reach the pin of the site at `at` from a global line of the
// signal (pins as the site's input indexes).
bool hasPrerouteChain(GlobalSignal signal, const PhCoord& at, int pin) {
  if (signal.isRegisterAccess() || pin < 0) return false;
  const bool zero = signal.index() == GlobalSignal::GLOBAL_ZERO;
  const bool one = signal.index() == GlobalSignal::GLOBAL_ONE;
  if (at.isPfu()) return pin == 3 || pin == 4 || (pin <= 2 && (zero || one));
  if (at.isIob())
    return (zero && (pin == kEnToPadA || pin == kDToPadA || pin == kDForPadB)) ||
           (one && pin == kEnToPadA);
  return false;
}

// Deferred connections and, below the top block, nets routed at the top are left alone.
bool isLeftAlone(Layout* layout, RouteSink* s) {
  return s->isDeferred() || (s->isRouteAtTop() && !layout->block()->isTop());
}

}  // namespace

void prerouteGlobals(Layout* layout) {
  RouteOptions* options = routeOptionsOf(layout);
  if (!options->allowsX(Level::LEVEL1) && !options->allowsY(Level::LEVEL1)) return;
  LayoutSinkIterator sinks(layout);
  for (RouteSink* s = sinks.first(); s != nullptr; s = sinks.next()) {
    if (s->needsPhaseCheck() || s->layout() != layout || isLeftAlone(layout, s)) continue;
    PhOutput* source = s->physicalSource();
    if (source == nullptr) continue;
    const PhCoord& from = *source->owner()->constCoord();
    if (!from.isGlobal()) continue;
    const GlobalSignal signal = from.globalSignal();
    if (signal.isRegisterAccess()) continue;
    PhInput* sink = s->physicalSink();
    if (sink == nullptr || sink->isDriven()) continue;
    PhConn* owner = sink->owner();
    const PhCoord& at = *owner->constCoord();
    const int pin = owner->inputIndex(sink);
    if (at.isPfu()) {
      prerouteCellPin(layout, signal, source, sink, at.point(), pin);
    } else if (at.isIob()) {
      if (signal.index() == GlobalSignal::GLOBAL_ZERO) {
        prerouteGlobalToIob(layout, at, source, sink, pin);
      } else if (signal.index() == GlobalSignal::GLOBAL_ONE && pin == kEnToPadA) {
        PhConn* mux = iobPinMux(layout, at, pin);
        if (isUndriven(mux)) applyChain(layout, source, {mux}, sink);
      }
    }
  }
}

bool RouteSink::isPrerouted() const {
  PhOutput* source = physicalSource();
  if (source == nullptr || !source->owner()->constCoord()->isGlobal()) return false;
  PhInput* sink = physicalSink();
  if (sink == nullptr) return false;
  PhConn* owner = sink->owner();
  return hasPrerouteChain(source->owner()->constCoord()->globalSignal(), *owner->constCoord(),
                          owner->inputIndex(sink));
}

void preconnectInputMuxes(Layout* layout) {
  LayoutSinkIterator sinks(layout);
  for (RouteSink* s = sinks.first(); s != nullptr; s = sinks.next()) {
    if (isLeftAlone(layout, s)) continue;
    PhOutput* source = s->physicalSource();
    if (source == nullptr) continue;
    PhConn* from = source->owner();
    const PhCoord& fromAt = *from->constCoord();
    if (fromAt.isIob() && from->outputIndex(source) == kEnToPadB) {
      PhConn* edge = muxAt(layout, EdgeMuxCoord(Level::LEVEL1, fromAt.side(), fromAt.position()));
      if (isUndriven(edge)) attach(layout, edge->inputAt(0), source);
    }
    RouteSinkIterator pins(s);
    for (PhInput* p = pins.first(); p != nullptr; p = pins.next()) {
      if (p->isDriven()) continue;
      PhConn* owner = p->owner();
      const PhCoord& at = *owner->constCoord();
      const int pin = owner->inputIndex(p);
      PhConn* mux = nullptr;
      if (at.isPfu()) {
        if (pin <= 2) mux = muxAt(layout, PfuMuxCoord(at.point(), pin));
      } else if (at.isIob()) {
        // An IOB input that no multiplexer serves (fed from its pad) is left to the search.
        mux = iobPinMux(layout, at, pin);
      }
      if (mux != nullptr && isUndriven(mux)) attach(layout, p, mux->outputAt(0));
    }
  }
}

}  // namespace tw
