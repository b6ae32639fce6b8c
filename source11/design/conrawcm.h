#pragma once
// RawConstraintList: a block's constraints as read from files and netlist properties,
// before they are turned into typed constraints.
//
// Only the owner's handle so far; the records come with the constraints themselves.

namespace tw {

class RawConstraintList {
public:
  RawConstraintList() = default;
  RawConstraintList(const RawConstraintList&) = delete;
  RawConstraintList& operator=(const RawConstraintList&) = delete;
  virtual ~RawConstraintList() = default;
};

}  // namespace tw
