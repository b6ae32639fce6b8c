/*
 * Makes up for signals that the routing delivers inverted, by changing polarity at function units,
 * I/O blocks and driving outputs. One DriverSet links the passes: the function-unit and I/O passes
 * add the drivers their inputs rely on, and an output may be inverted only while its driver is
 * absent from the set. The clock and clear pass therefore has to come last, when the set is
 * complete. Inputs that stay inverted despite this are recorded in the same set and reported as
 * warnings.
 */
#include "device/phinvert.h"

#include "design/block.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/magicmux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phiob.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- the function unit -------------------------------------------------------------------

// X2 and X3 change places: the input multiplexers take each other's drivers, the unit's
// inputs follow them, the magic multiplexer keeps its signal, and the selectors follow.
void PhFu::swapX2X3() {
  PhInput* x1;
  // An undriven X1 leaves everything in place, before any multiplexer is created for the exchange.
  if (!peekInput(x1, X1) || !x1->isDriven()) return;
  Point p = point();
  PhMux* a = static_cast<PhMux*>(muxCreate(PfuMuxCoord(p, X2)));
  PhMux* b = static_cast<PhMux*>(muxCreate(PfuMuxCoord(p, X3)));
  // Both drivers are read before the first detach, because the connections they are read from are
  // about to be cut.
  PhOutput* fromA = a->inputAt(0)->driver();
  PhOutput* fromB = b->inputAt(0)->driver();
  PhInput* own;
  // The unit's own inputs are cut first and attached again only where a driver arrives. With X2
  // driven and X3 open, the signal ends up on X3 and X2 stays open.
  if (peekInput(own, X2)) own->detachDriver();
  if (peekInput(own, X3)) own->detachDriver();
  if (fromA != nullptr) a->inputAt(0)->detachDriver();
  if (fromB != nullptr) {
    b->inputAt(0)->detachDriver();
    a->inputAt(0)->attachDriver(fromB);
    inputAt(X2)->attachDriver(a->outputAt(0));
  }
  if (fromA != nullptr) {
    b->inputAt(0)->attachDriver(fromA);
    inputAt(X3)->attachDriver(b->outputAt(0));
  }
  // The magic multiplexer follows the signal, not the place: if it read the X2 multiplexer, that
  // signal now leaves the X3 multiplexer, and the reverse. A driver that is neither of the two is
  // a fatal report.
  PhInput* magic = muxCreate(MagicMuxCoord(p))->inputAt(0);
  if (magic->isDriven()) {
    if (magic->driver() == a->outputAt(0)) magic->attachDriver(b->outputAt(0));
    else if (magic->driver() == b->outputAt(0)) magic->attachDriver(a->outputAt(0));
    else TW_FATAL();
  }
  swapSelectors();
}

void PhFu::adjustInputSelectors(DriverSet& sources) {
  uint8_t y2, y3;
  // When the selectors cannot be had, the unit is left alone and its drivers are not added to the
  // set either.
  if (!selectors(y2, y3)) return;
  bool inverted[3] = {false, false, false};
  for (int i = X1; i <= X3; ++i) {
    PhInput* input;
    if (!peekInput(input, i)) continue;
    PhOutput* driver;
    inverted[i] = input->inversionFromDriver(driver);
    // Outputs on global lines stay out of the set, so a data input on such a line does not by
    // itself make the clock and clear check report a conflict.
    if (driver != nullptr && !driver->owner()->isOnGlobal()) sources.add(driver);
  }
  // The flags refer to the places the signals had when they were read, so the toggles come before
  // the exchange; done after it, they would hit the other input's selector.
  if (inverted[X2]) toggleY2Select();
  if (inverted[X3]) toggleY3Select();
  if (inverted[X1]) swapX2X3();
}

// ---- the I/O block -----------------------------------------------------------------------

// The enable's polarity is the block's own; an inverted data input is made up for by the
// driving unit when no other input relies on that unit's output yet.
bool PhIob::checkInversions(DriverSet& sources) {
  bool clean = true;
  for (int i = ENTOPADA; i <= DFORPADB; ++i) {
    PhInput* input = inputAt(i);
    PhOutput* driver;
    bool inverted = input->inversionFromDriver(driver);
    if (inverted && i == ENTOPADA) {
      setEnableInverted(!enableInverted());
    } else if (inverted) {
      // The order of the tests matters: invertOutput acts on the driving unit, so it is reached
      // only when no recorded input relies on the driver and the driver is on a function unit.
      bool compensated = !sources.contains(driver) && driver->owner()->isOnPfu() &&
                         driver->owner()->invertOutput();
      if (!compensated) {
        Net* net = mappedNet(i, true);
        LayoutBlock* block = layoutBlock();
        reportMessage(Severity::Warning, MessageModule::System,
                      block != nullptr ? block->describe() : String(), kMsgRoutingContainsInversion,
                      net != nullptr ? net->describe() : String(" "), driver->describe(),
                      input->describe());
        sources.addUncompensated(input);
        clean = false;
      }
    }
    // Added after the attempt above; added earlier, the driver would already be in the set and
    // this input could never be compensated. From here on its output is fixed for later inputs.
    if (driver != nullptr && !driver->owner()->isOnGlobal()) sources.add(driver);
  }
  return clean;
}

// ---- clock and clear ---------------------------------------------------------------------

namespace {

// Finds the group by the driver's pointer or appends a new one, so a driver has one group per
// list. The list does not delete its groups here; checkInversionGroups does so as it takes them
// off.
InversionGroup* groupOf(PtrList& groups, PhOutput* driver) {
  TypedListIterator<InversionGroup> it(groups);
  for (InversionGroup* g = it.first(); g != nullptr; g = it.next())
    if (g->driver() == driver) return g;
  auto* g = new InversionGroup(driver);
  groups.append(g);
  return g;
}

// A clock or clear input whose chain reaches no real driver has nothing to make up for.
void addSink(PtrList& groups, PhInput* input) {
  PhOutput* driver;
  bool inverted = input->inversionFromDriver(driver);
  if (driver == nullptr) return;
  groupOf(groups, driver)->sinks().append(new InversionSink(input, inverted));
}

}  // namespace

bool checkClockClearInversion(HighTile& top, DriverSet& sources) {
  PtrList clockGroups, clearGroups;
  int n = top.cellsPerSide();
  int l1 = Die::wireLength(Level::LEVEL1);
  int l2 = Die::wireLength(Level::LEVEL2);
  for (int x = 0; x < n; ++x) {
    bool clockDone = false, clearDone = false;
    for (int y = 0; y < n; ++y) {
      // With lengths 4 and 16, rows 0 and 16 reopen both searches, while rows 4, 8 and 12 reopen
      // the clock's alone. An undriven input leaves its flag down, so the next row of the run is
      // tried.
      if (y % l2 == 0) clockDone = clearDone = false;
      else if (y % l1 == 0) clockDone = false;
      PhObject* site = top.siteAt(PfuCoord(Point(x, y)));
      if (site == nullptr) continue;
      PhInput* input;
      if (!clockDone && site->peekInput(input, PhFu::CLK) && input->isDriven()) {
        addSink(clockGroups, input);
        clockDone = true;
      }
      if (!clearDone && site->peekInput(input, PhFu::CLR) && input->isDriven()) {
        addSink(clearGroups, input);
        clearDone = true;
      }
    }
  }
  // Two statements, because a single && expression would skip the clear groups after a clock
  // conflict and leave them undeleted.
  bool clock = checkInversionGroups(clockGroups, sources, true);
  bool clear = checkInversionGroups(clearGroups, sources, false);
  return clock && clear;
}

bool checkInversionGroups(PtrList& groups, DriverSet& sources, bool clock) {
  bool ok = true;
  while (auto* group = static_cast<InversionGroup*>(groups.popHead())) {
    PhOutput* s = group->driver();
    TypedListIterator<InversionSink> it(group->sinks());
    InversionSink* firstSink = it.first();
    bool first = firstSink != nullptr && firstSink->isInverted();
    // A driver already in the set makes the group a conflict even when its sinks agree.
    bool consistent = !sources.contains(s);
    for (InversionSink* sink = firstSink; sink != nullptr; sink = it.next())
      if (sink->isInverted() != first) consistent = false;
    // Conflicts are settled before invertOutput is tried, so a conflicting group leaves the driver
    // unchanged. Sinks inverted, upright, inverted are a conflict; all inverted asks for the
    // output to be inverted; all upright needs nothing.
    int id = 0;
    if (!consistent)
      id = clock ? kMsgClockInversionConflict : kMsgClearInversionConflict;
    else if (first && !s->owner()->invertOutput())
      id = kMsgCannotInvertOutput;
    if (id != 0) {
      PhConn* owner = s->owner();
      Layout* layout = owner->layout();
      String name;
      const PhCoord& where = *owner->constCoord();
      if (PhObject* site = owner->siteTile()->siteAt(where)) site->displayName(name, 0, "\\");
      else name = owner->describe();
      reportMessage(Severity::Warning, MessageModule::Route,
                    layout != nullptr ? layout->describe() : String(), id, name, where.text());
      // The sinks that see the signal inverted keep it so: the driver's output stays as it is.
      for (InversionSink* sink = it.first(); sink != nullptr; sink = it.next())
        if (sink->isInverted()) sources.addUncompensated(sink->input());
      ok = false;
    }
    // Deletes the sinks too, which is why the set keeps the inputs and not the sinks.
    delete group;
  }
  return ok;
}

}  // namespace tw
