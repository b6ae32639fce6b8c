#pragma once
// Software prefetching for the maze search, whose long searches wait on memory: the queue
// and the destination lists name the objects the search reads next, so their lines can be
// asked for before they are needed. A prefetch is only a hint: it never changes a result,
// and on a compiler without the builtin it does nothing.

#include "device/phconn.h"
#include "foundation/ptrlist.h"
#include "router/transmit.h"

namespace tw {

// Asks for the cache line holding p, for reading. p may be null or dangling: a prefetch
// never faults.
inline void prefetchLine(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 0, 3);
#else
  (void)p;
#endif
}

// One walk over an output's destinations with a lookahead: as each entry is taken, the
// input kAhead entries further on is prefetched, and the owner of the input kOwnerAhead
// entries on when the search will read it (an input neither driven nor marked whose owner
// is not a site: the offer reads the owner's loads and coordinate).
class DestinationWalk {
public:
  static constexpr int kAhead = 8;
  static constexpr int kOwnerAhead = 4;

  explicit DestinationWalk(const ListNode* head) : node_(head), ahead_(head), owner_(head) {
    for (int i = 0; i < kAhead && ahead_ != nullptr; ++i) {
      prefetchLine(ahead_->item);
      ahead_ = ahead_->next;
    }
    for (int i = 0; i < kOwnerAhead && owner_ != nullptr; ++i) {
      prefetchOwner(static_cast<const PhInput*>(owner_->item));
      owner_ = owner_->next;
    }
  }
  // The next destination, null at the end.
  PhInput* next() {
    if (node_ == nullptr) return nullptr;
    auto* in = static_cast<PhInput*>(node_->item);
    node_ = node_->next;
    if (ahead_ != nullptr) {
      prefetchLine(ahead_->item);
      ahead_ = ahead_->next;
    }
    if (owner_ != nullptr) {
      prefetchOwner(static_cast<const PhInput*>(owner_->item));
      owner_ = owner_->next;
    }
    return in;
  }

private:
  static void prefetchOwner(const PhInput* in) {
    if (in->isDriven() || in->hasPropagationMark() || (in->searchTraits() & 0xffu) == kOwnerSite)
      return;
    const char* owner = reinterpret_cast<const char*>(in->owner());
    prefetchLine(owner);
    prefetchLine(owner + 64);
  }

  const ListNode* node_;
  const ListNode* ahead_;
  const ListNode* owner_;
};

// Prefetches the start of an output's destination list when the list is already computed
// (a list is never computed early: that would change what the search allocates).
inline void prefetchDestinations(PhOutput* output) {
  if (PtrList* list = output->destinationList()) {
    const ListNode* head = list->headNode();
    prefetchLine(head);
  }
}

}  // namespace tw
