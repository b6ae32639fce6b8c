#pragma once
// Software prefetching for the maze search, whose long searches wait on memory: the queue
// and the destination lists name the objects the search reads next, so their lines can be
// asked for before they are needed. A prefetch is only a hint: it never changes a result,
// and on a compiler without the builtin it does nothing.

#include <algorithm>
#include <cstddef>
#include <span>

#include "device/phconn.h"
#include "foundation/prefetch.h"

namespace tw {

// One walk over an output's destinations with a lookahead: as each entry is taken, the
// input kAhead entries further on is prefetched. (Asking for the owners too no longer pays:
// the common offers read only the input and the output it keeps.)
class DestinationWalk {
public:
  static constexpr std::size_t kAhead = 8;
  static constexpr std::size_t kQueued = 4;

  // The first kQueued inputs were asked for while this output waited in the queue
  // (prefetchQueueAhead); the walk asks for the rest of its first kAhead.
  explicit DestinationWalk(std::span<PhInput* const> list) : list_(list) {
    const std::size_t n = list_.size();
    for (std::size_t i = kQueued; i < kAhead && i < n; ++i) prefetchLine(list_[i]);
  }
  // The next destination, null at the end.
  PhInput* next() {
    const std::size_t n = list_.size();
    if (at_ >= n) return nullptr;
    if (at_ + kAhead < n) prefetchLine(list_[at_ + kAhead]);
    return list_[at_++];
  }

private:
  std::span<PhInput* const> list_;
  std::size_t at_ = 0;
};

// Prefetches the start of an output's destination list when the list is already computed
// (a list is never computed early: that would change what the search allocates).
inline void prefetchDestinations(const PhOutput* output) {
  const std::span<PhInput* const> list = output->computedDestinations();
  if (!list.empty()) prefetchLine(list.data());
}

// Asks for what the next outputs in the queue will read: the object of the one four places
// on, the destination arrays of the next and the one after it, and the first inputs of the
// one between (its array was asked for at the previous pop). Lists are read only when
// already computed; null entries are passed over.
template <class Queue>
[[gnu::always_inline]] inline void prefetchQueueAhead(const Queue& queue) {
  prefetchLine(queue.peek(3));
  if (const PhOutput* next = queue.peek(0)) prefetchDestinations(next);
  if (const PhOutput* later = queue.peek(2)) prefetchDestinations(later);
  if (const PhOutput* second = queue.peek(1)) {
    const std::span<PhInput* const> list = second->computedDestinations();
    const std::size_t n = std::min(list.size(), DestinationWalk::kQueued);
    for (std::size_t i = 0; i < n; ++i) prefetchLine(list[i]);
  }
}

}  // namespace tw
