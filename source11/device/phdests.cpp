#include "device/phconn.h"

namespace tw {

// The destination lists are computed on first use and dropped in bulk. The top tile's
// count of computed lists goes with computeDestinations and dropDestinations.

PtrList* PhOutput::destinationList() {
  return destinations_.isEmpty() ? nullptr : &destinations_;
}

TypedListIterator<PhInput> PhOutput::destinationIterator() {
  if (destinations_.isEmpty()) computeDestinations();
  return TypedListIterator<PhInput>(destinations_);
}

void PhOutput::computeDestinations() { owner_->destinations(destinations_, this); }

void PhOutput::dropDestinations() { destinations_.clear(); }

}  // namespace tw
