#pragma once
// PointTable: a fixed-capacity table of 16-bit points.

#include <cstdint>

#include "foundation/box.h"

namespace tw {

struct ShortPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

class PointTable {
public:
  PointTable() = default;
  PointTable(const PointTable&) = delete;
  PointTable& operator=(const PointTable&) = delete;
  ~PointTable();

  // Drops the old contents; a capacity below 1 leaves the table without storage.
  void init(int capacity);
  // Stores the point with each coordinate cut to its low 16 bits. A full table is a fatal
  // report.
  void add(const Point& point);
  void release();

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  const ShortPoint* points() const { return points_; }
  const ShortPoint& operator[](int index) const { return points_[index]; }

private:
  ShortPoint* points_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
};

}  // namespace tw
