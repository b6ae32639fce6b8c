// IO types and the IO items.

#include "placer/piotypes.h"

#include "foundation/util.h"

namespace tw {

// An item's secondPairMissing is a permission: with 0 it refuses a site marked 1, with 1 it takes
// either. A slot without a pin holds 99 and so matches no specific request.
bool accepts(const IoType& slotType, const IoType& itemType) {
  if (!itemType.constrained) return true;
  if (!slotType.constrained || slotType.taken) return false;
  if (!itemType.secondPairMissing && slotType.secondPairMissing) return false;
  if (itemType.bonded && !slotType.bonded) return false;
  if (itemType.pin != IoType::kNoPin && itemType.pin != slotType.pin) return false;
  return itemType.enablePin == IoType::kNoPin || itemType.enablePin == slotType.enablePin;
}

void IoTypeArray::init(int n) {
  clear();
  // With n below 1 the capacity stays 0, so the first append is fatal.
  if (n < 1) return;
  storage_ = new IoType[n];
  capacity_ = n;
}

void IoTypeArray::append(const IoType& type) {
  if (count_ >= capacity_) fatalError("piotypes", 163);
  storage_[count_++] = type;
}

void IoTypeArray::clear() {
  delete[] storage_;
  storage_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

}  // namespace tw
