#pragma once
// Inversion compensation: the routing multiplexers may invert what passes them, so a
// routed signal can reach its sink inverted. Each time a layout's device image is rebuilt
// the inversions are made up for at the sites: a function unit's data inputs through its Y
// selectors (and the exchange of X2 and X3), an I/O block's enable through its polarity and
// its data inputs through the driving unit's output, and the clock and clear inputs, which
// share their driver along a column, through the driver's output.
//
// The drivers whose polarity other inputs already rely on are collected in a DriverSet as
// the passes go; such a driver's output may no longer be inverted.

#include <unordered_set>

#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class HighTile;
class PhInput;
class PhOutput;

// The real drivers of data inputs seen so far.
class DriverSet {
public:
  bool contains(const PhOutput* driver) const { return drivers_.count(driver) != 0; }
  void add(const PhOutput* driver) { drivers_.insert(driver); }
  int count() const { return static_cast<int>(drivers_.size()); }

private:
  std::unordered_set<const PhOutput*> drivers_;
};

// A clock or clear input and whether its signal arrives inverted.
class InversionSink : public Thing {
public:
  InversionSink(PhInput* input, bool inverted) : input_(input), inverted_(inverted) {}
  PhInput* input() const { return input_; }
  bool isInverted() const { return inverted_ != 0; }

private:
  PhInput* input_;
  uint8_t inverted_;
};

// The clock or clear inputs of one driver; the group owns its sinks.
class InversionGroup : public Thing {
public:
  explicit InversionGroup(PhOutput* driver) : driver_(driver) {}
  ~InversionGroup() override { sinks_.deleteAll(); }
  PhOutput* driver() const { return driver_; }
  PtrList& sinks() { return sinks_; }

private:
  PhOutput* driver_;
  PtrList sinks_;
};

// The whole pass over a top tile: the function units column by column, the I/O blocks side
// by side, then the clock and clear inputs. False when an inversion could not be made up
// for (each is reported); the layout's image should then be rebuilt.
bool compensateInversions(HighTile& top, DriverSet& sources);

// Per column, the first driven clock input of every run of 4 rows and the first driven
// clear input of every run of 16 rows are grouped by their real driver; a group whose
// inputs all see the signal inverted has its driver's output inverted. A group whose
// inputs disagree, or whose driver also feeds data inputs, is reported. False when any
// group was reported.
bool checkClockClearInversion(HighTile& top, DriverSet& sources);
// Checks and deletes the groups (clock or clear) from the head of the list.
bool checkInversionGroups(PtrList& groups, DriverSet& sources, bool clock);

}  // namespace tw
