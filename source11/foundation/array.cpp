#include "foundation/array.h"

#include <cstring>

namespace tw {

namespace {
// The storage of every array of capacity 0: one null slot, shared and never written.
Thing* sharedEmptyStorage[1] = {nullptr};
}  // namespace

// ---- PtrArray ------------------------------------------------------------------------------

Thing** PtrArray::newStorage(int capacity) {
  if (capacity < 1) return sharedEmptyStorage;
  return new Thing*[static_cast<std::size_t>(capacity) + 1]();
}

void PtrArray::freeStorage(Thing** storage) {
  if (storage != sharedEmptyStorage) delete[] storage;
}

PtrArray::PtrArray() : items_(sharedEmptyStorage) {}

PtrArray::PtrArray(int capacity) : items_(sharedEmptyStorage) { PtrArray::resize(capacity); }

PtrArray::~PtrArray() { freeStorage(items_); }

void PtrArray::resize(int capacity) {
  // The old storage goes first: replacing it unseen would leak it.
  freeStorage(items_);
  items_ = sharedEmptyStorage;
  capacity_ = capacity < 0 ? 0 : capacity;
  count_ = 0;
  items_ = newStorage(capacity_);
}

PtrArray& PtrArray::operator=(const PtrArray& other) {
  if (this == &other) return *this;
  if (capacity_ < other.capacity_) resize(other.capacity_);
  copyFrom(other);
  return *this;
}

void PtrArray::copyFrom(const PtrArray& other) {
  if (other.count_ > capacity_) fatalError("array", 276);
  count_ = other.count_;
  for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
  // Slot `capacity_` is null already (and, for the shared storage, must not be written).
  for (int i = count_; i < capacity_; ++i) items_[i] = nullptr;
}

void PtrArray::add(Thing* item) {
  if (count_ >= capacity_) fatalError("array", 72);
  appendAt(item);
}

int PtrArray::addUnique(Thing* item) {
  int index = indexOf(item);
  if (index >= 0) return index;
  if (count_ >= capacity_) fatalError("array", 85);
  appendAt(item);
  return count_ - 1;
}

void PtrArray::remove(Thing* item) {
  int index = indexOf(item);
  if (index < 0) fatalError("array", 97);
  // The null after the last item moves down with the rest.
  std::memmove(items_ + index, items_ + index + 1,
               static_cast<std::size_t>(count_ - index) * sizeof(Thing*));
  --count_;
}

int PtrArray::indexOf(const Thing* item) const {
  for (int i = count_ - 1; i >= 0; --i)
    if (items_[i] == item) return i;
  return -1;
}

void PtrArray::clear() {
  for (int i = 0; i < count_; ++i) items_[i] = nullptr;
  count_ = 0;
}

void PtrArray::sort(ItemCompare compare, int first, int last) {
  sortRange(first, last, [compare](const Thing* a, const Thing* b) { return compare(a, b) < 0; });
}

void PtrArray::sortDescending(ItemCompare compare, int first, int last) {
  // A stable sort with the order turned round, rather than a reversed ascending one: equal
  // items keep their order here too.
  sortRange(first, last, [compare](const Thing* a, const Thing* b) { return compare(a, b) > 0; });
}

// ---- SmallPtrArray -------------------------------------------------------------------------

SmallPtrArray::SmallPtrArray(int capacity) { SmallPtrArray::resize(capacity); }

SmallPtrArray::~SmallPtrArray() {
  releaseStorage();
}

void SmallPtrArray::releaseStorage() {
  if (items_ != inline_) freeStorage(items_);
  // The base destructor sees the shared storage and frees nothing.
  items_ = newStorage(0);
}

void SmallPtrArray::resize(int capacity) {
  releaseStorage();
  capacity_ = capacity < 0 ? 0 : capacity;
  count_ = 0;
  if (capacity_ <= kInline) {
    for (Thing*& slot : inline_) slot = nullptr;
    items_ = inline_;
  } else {
    items_ = newStorage(capacity_);
  }
}

SmallPtrArray& SmallPtrArray::operator=(const PtrArray& other) {
  PtrArray::operator=(other);
  return *this;
}

// ---- GrowablePtrArray ----------------------------------------------------------------------

GrowablePtrArray::~GrowablePtrArray() = default;

GrowablePtrArray& GrowablePtrArray::operator=(const PtrArray& other) {
  PtrArray::operator=(other);
  return *this;
}

void GrowablePtrArray::grow() {
  long long grown = static_cast<long long>(capacity_) * 3 / 2 + 1;
  TW_CHECK(grown < 0x7fffffffLL);
  Thing** storage = newStorage(static_cast<int>(grown));
  for (int i = 0; i < count_; ++i) storage[i] = items_[i];
  freeStorage(items_);
  items_ = storage;
  capacity_ = static_cast<int>(grown);
}

void GrowablePtrArray::add(Thing* item) {
  if (count_ >= capacity_) grow();
  appendAt(item);
}

int GrowablePtrArray::addUnique(Thing* item) {
  int index = indexOf(item);
  if (index >= 0) return index;
  add(item);
  return count_ - 1;
}

// ---- natural name order ----------------------------------------------------------------------

namespace {
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Two runs of decimal digits compared by value, whatever their length.
int compareDigitRuns(const signed char* a, int na, const signed char* b, int nb) {
  while (na > 0 && *a == '0') ++a, --na;
  while (nb > 0 && *b == '0') ++b, --nb;
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = 0; i < na; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
}  // namespace

int compareNatural(const char* textA, const char* textB) {
  const auto* a = reinterpret_cast<const signed char*>(textA);
  const auto* b = reinterpret_cast<const signed char*>(textB);
  int i = 0;
  int runStart = 0;   // where the digit run that reaches the difference begins
  while (a[i] != 0 && a[i] == b[i]) {
    if (!isDigit(a[i])) runStart = i + 1;
    ++i;
  }
  int ca = a[i], cb = b[i];
  int r = ca - cb;
  if (!isDigit(ca) && !isDigit(cb)) return r;
  int endA = i, endB = i;
  while (isDigit(a[endA])) ++endA;
  while (isDigit(b[endB])) ++endB;
  if (a[endA] != 0 || b[endB] != 0) return r;
  return compareDigitRuns(a + runStart, endA - runStart, b + runStart, endB - runStart);
}

}  // namespace tw
