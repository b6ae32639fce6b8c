/*
 * Reaches a slot by cutting its index into directory, page and offset: slot makes whatever level
 * is missing, lookup takes the same path but makes nothing, and the destructor frees the levels,
 * not the objects pointed to.
 */
#include "foundation/indexmap.h"

#include "foundation/util.h"

namespace tw {

IndexRangeMap::~IndexRangeMap() {
  for (Thing*** directory : directories_) {
    if (directory == nullptr) continue;
    for (int p = 0; p < kDirectorySize; ++p) delete[] directory[p];
    delete[] directory;
  }
}

Thing** IndexRangeMap::slot(int index) {
  TW_CHECK(index >= 0);
  auto d = static_cast<std::size_t>(index >> (kPageBits + kDirectoryBits));
  // Growth moves only the directory pointers, so slot addresses already given out hold. Index
  // 300000 takes directory 1, page 73, offset 480.
  if (d >= directories_.size()) directories_.resize(d + 1, nullptr);
  Thing***& directory = directories_[d];
  if (directory == nullptr) directory = new Thing**[kDirectorySize]();
  Thing**& page = directory[(index >> kPageBits) & (kDirectorySize - 1)];
  if (page == nullptr) {
    page = new Thing*[kPageSize]();
    ++pages_;
  }
  return &page[index & (kPageSize - 1)];
}

Thing* IndexRangeMap::lookup(int index) const {
  if (index < 0) return nullptr;
  auto d = static_cast<std::size_t>(index >> (kPageBits + kDirectoryBits));
  if (d >= directories_.size() || directories_[d] == nullptr) return nullptr;
  Thing** page = directories_[d][(index >> kPageBits) & (kDirectorySize - 1)];
  return page != nullptr ? page[index & (kPageSize - 1)] : nullptr;
}

}  // namespace tw
