/*
 * Fills a heap array of 16-bit points in order: init sizes it, add appends until it is full, and
 * release returns the table to its empty state.
 */
#include "foundation/pointab.h"

#include "foundation/util.h"

namespace tw {

PointTable::~PointTable() { release(); }

void PointTable::init(int capacity) {
  release();
  if (capacity >= 1) {
    points_ = new ShortPoint[capacity]();
    capacity_ = capacity;
  }
}

void PointTable::add(const Point& point) {
  if (count_ >= capacity_) fatalError("pointab", 94);
  ShortPoint& p = points_[count_++];
  // A coordinate of 40000 is stored as -25536.
  p.x = static_cast<std::int16_t>(static_cast<std::uint16_t>(point.x));
  p.y = static_cast<std::int16_t>(static_cast<std::uint16_t>(point.y));
}

void PointTable::release() {
  delete[] points_;
  points_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

}  // namespace tw
