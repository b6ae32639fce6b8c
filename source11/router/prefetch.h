#pragma once
// Software prefetching for the maze search, whose long searches wait on memory: the queue
// and the destination lists name the objects the search reads next, so their lines can be
// asked for before they are needed. A prefetch is only a hint: it never changes a result,
// and on a compiler without the builtin it does nothing.

#include <cstddef>
#include <span>

#include "device/phconn.h"
#include "foundation/prefetch.h"
#include "router/transmit.h"

namespace tw {

// One walk over an output's destinations with a lookahead: as each entry is taken, the
// input kAhead entries further on is prefetched, and the owner of the input kOwnerAhead
// entries on when the search will read it (an input neither driven nor marked whose owner
// is not a site: the offer reads the owner's loads and coordinate).
class DestinationWalk {
public:
  static constexpr std::size_t kAhead = 8;
  static constexpr std::size_t kOwnerAhead = 4;

  explicit DestinationWalk(std::span<PhInput* const> list) : list_(list) {
    const std::size_t n = list_.size();
    for (std::size_t i = 0; i < kAhead && i < n; ++i) prefetchLine(list_[i]);
    for (std::size_t i = 0; i < kOwnerAhead && i < n; ++i) prefetchOwner(list_[i]);
  }
  // The next destination, null at the end.
  PhInput* next() {
    const std::size_t n = list_.size();
    if (at_ >= n) return nullptr;
    if (at_ + kAhead < n) prefetchLine(list_[at_ + kAhead]);
    if (at_ + kOwnerAhead < n) prefetchOwner(list_[at_ + kOwnerAhead]);
    return list_[at_++];
  }

private:
  static void prefetchOwner(const PhInput* in) {
    if (in->isDriven() || in->hasPropagationMark() || (in->searchTraits() & 0xffu) == kOwnerSite)
      return;
    const char* owner = reinterpret_cast<const char*>(in->owner());
    prefetchLine(owner);
    prefetchLine(owner + 64);
  }

  std::span<PhInput* const> list_;
  std::size_t at_ = 0;
};

// Prefetches the start of an output's destination list when the list is already computed
// (a list is never computed early: that would change what the search allocates).
inline void prefetchDestinations(const PhOutput* output) {
  const std::span<PhInput* const> list = output->computedDestinations();
  if (!list.empty()) prefetchLine(list.data());
}

}  // namespace tw
