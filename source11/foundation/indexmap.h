#pragma once
// IndexRangeMap: one pointer slot for every non-negative index (the serial numbers of
// logical objects), made on demand. A layout keeps one to find the physical site of a
// logical object.
//
// The slots live in pages of consecutive indexes under a two-level directory, so any index
// is reached in constant time, serial numbers handed out in rising order fill their pages
// densely, and a stray large index costs one page, not the whole range below it.

#include <vector>

#include "foundation/thing.h"

namespace tw {

class IndexRangeMap {
public:
  IndexRangeMap() = default;
  IndexRangeMap(const IndexRangeMap&) = delete;
  IndexRangeMap& operator=(const IndexRangeMap&) = delete;
  ~IndexRangeMap();

  // The address of the slot of the index, made on first use and null then; it never moves.
  // A negative index is a fatal report.
  Thing** slot(int index);
  // The pointer stored for the index, null when its slot was never made; makes nothing.
  Thing* lookup(int index) const;

  static constexpr int kPageBits = 9;        // 512 slots a page
  static constexpr int kDirectoryBits = 9;   // 512 pages a directory
  int pageCount() const { return pages_; }

private:
  static constexpr int kPageSize = 1 << kPageBits;
  static constexpr int kDirectorySize = 1 << kDirectoryBits;

  // directories_[i >> 18][(i >> 9) & 511][i & 511]
  std::vector<Thing***> directories_;
  int pages_ = 0;
};

}  // namespace tw
