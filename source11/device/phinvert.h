#pragma once
// Inversion compensation: the routing multiplexers may invert what passes them, so a
// routed signal can reach its sink inverted. Each time a layout's device image is rebuilt
// the inversions are made up for at the sites, in this order: every existing function
// unit's data inputs through its Y selectors and the exchange of X2 and X3
// (PhFu::adjustInputSelectors, column by column), every existing I/O block's enable
// through its polarity and its data inputs through the driving unit's output
// (PhIob::checkInversions, side by side), then the clock and clear inputs, which share a
// driver along a column, through that driver's output (checkClockClearInversion).
//
// The drivers whose polarity inputs already rely on are collected in one DriverSet as the
// passes go; such a driver's output may no longer be inverted. A set rather than a list:
// on a full die every data input's driver is looked up in it.

#include <unordered_set>
#include <vector>

#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class HighTile;
class PhInput;
class PhOutput;

// The real drivers of data inputs seen so far, and the inputs whose signal still arrives
// inverted because nothing could make up for it: the image then does not implement the
// netlist, and the configuration output refuses it.
class DriverSet {
public:
  bool contains(const PhOutput* driver) const { return drivers_.count(driver) != 0; }
  void add(const PhOutput* driver) { drivers_.insert(driver); }
  int count() const { return static_cast<int>(drivers_.size()); }
  void addUncompensated(PhInput* input) { uncompensated_.push_back(input); }
  const std::vector<PhInput*>& uncompensated() const { return uncompensated_; }

private:
  std::unordered_set<const PhOutput*> drivers_;
  std::vector<PhInput*> uncompensated_;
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

// Per column, the first driven clock input of every run of 4 rows and the first driven
// clear input of every run of 16 rows are grouped by their real driver; a group whose
// inputs all see the signal inverted has its driver's output inverted. A group whose
// inputs disagree, or whose driver also feeds data inputs, is reported. False when any
// group was reported.
bool checkClockClearInversion(HighTile& top, DriverSet& sources);
// Checks and deletes the groups (clock or clear) from the head of the list.
bool checkInversionGroups(PtrList& groups, DriverSet& sources, bool clock);

}  // namespace tw
