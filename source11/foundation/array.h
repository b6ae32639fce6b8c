#pragma once
// Pointer arrays. PtrArray has a capacity fixed when it is made (adding to a full one is a
// fatal report) and its storage always ends in a null slot, so a walk may stop at the first
// null. SmallPtrArray keeps up to three items inside the object; GrowablePtrArray grows by
// half plus one instead of failing. The arrays never own their items.
//
// The sorts are stable: equal items keep their order.

#include "foundation/stablesort.h"
#include "foundation/thing.h"
#include "foundation/util.h"

namespace tw {

// compare (a, b) > 0: a must come after b; < 0: before; 0: either (their order is kept).
using ItemCompare = int (*)(const Thing* a, const Thing* b);

class PtrArray {
public:
  PtrArray();
  explicit PtrArray(int capacity);
  PtrArray(const PtrArray&) = delete;
  virtual ~PtrArray();

  // Takes the other's items; grows to the other's capacity when this one is smaller.
  virtual PtrArray& operator=(const PtrArray& other);
  virtual void add(Thing* item);
  // Adds the item unless present; answers its index.
  virtual int addUnique(Thing* item);
  // Empties the array and gives it new storage of the capacity.
  virtual void resize(int capacity);

  // Removes the occurrence nearest the end; an absent item is a fatal report.
  void remove(Thing* item);
  int indexOf(const Thing* item) const;   // the highest index holding it, -1 when absent
  void clear();

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  bool isEmpty() const { return count_ == 0; }
  // Direct access for the hot loops: items()[0..count()-1], then null.
  Thing** items() const { return items_; }
  Thing* operator[](int index) const { return items_[index]; }
  template <class T>
  T* item(int index) const { return static_cast<T*>(items_[index]); }
  void swap(int i, int j) {
    Thing* t = items_[i];
    items_[i] = items_[j];
    items_[j] = t;
  }
  Thing* const* begin() const { return items_; }
  Thing* const* end() const { return items_ + count_; }

  // Sorts the index range first..last (both included) in place; a range of fewer than two
  // items is left alone.
  void sort(ItemCompare compare, int first, int last);
  // The same order with greater items first.
  void sortDescending(ItemCompare compare, int first, int last);
  template <class Before>
  void sortRange(int first, int last, Before before);

protected:
  // Storage of capacity + 1 null slots; below capacity 1 the shared null slot.
  static Thing** newStorage(int capacity);
  static void freeStorage(Thing** storage);
  void copyFrom(const PtrArray& other);
  void appendAt(Thing* item) { items_[count_++] = item; }

  int capacity_ = 0;
  int count_ = 0;
  Thing** items_;
};

class SmallPtrArray : public PtrArray {
public:
  static constexpr int kInline = 3;

  SmallPtrArray() : SmallPtrArray(0) {}
  explicit SmallPtrArray(int capacity);
  ~SmallPtrArray() override;

  SmallPtrArray& operator=(const PtrArray& other) override;
  SmallPtrArray& operator=(const SmallPtrArray& other) { return operator=(static_cast<const PtrArray&>(other)); }
  void resize(int capacity) override;

  bool usesInlineSlots() const { return items_ == inline_; }

private:
  void releaseStorage();

  Thing* inline_[kInline + 1] = {nullptr, nullptr, nullptr, nullptr};
};

class GrowablePtrArray : public PtrArray {
public:
  GrowablePtrArray() = default;
  explicit GrowablePtrArray(int capacity) : PtrArray(capacity) {}
  ~GrowablePtrArray() override;

  GrowablePtrArray& operator=(const PtrArray& other) override;
  GrowablePtrArray& operator=(const GrowablePtrArray& other) { return operator=(static_cast<const PtrArray&>(other)); }
  void add(Thing* item) override;
  int addUnique(Thing* item) override;
  // Capacity × 3 / 2 + 1.
  void grow();
};

template <class Before>
void PtrArray::sortRange(int first, int last, Before before) {
  if (last <= first) return;
  TW_CHECK(first >= 0 && last < count_);
  stableSortRange(items_ + first, last - first + 1, before);
}

// ---- natural name order and the item sorts -----------------------------------------------

// Character order (as signed 8-bit values), except that where the first difference lies in
// runs of digits that end both names, the runs compare as numbers of any length: "A9" before
// "A10", "A01" equal to "A1", but "A10X" before "A9X".
int compareNatural(const char* a, const char* b);

// The placer's and the timing analysis's items are sorted through their class: an item type
// offers `int sortKey() const` (a signed 32-bit key) and `name() const` (a String).
template <class Item>
int compareKey(const Thing* a, const Thing* b) {
  int ka = static_cast<const Item*>(a)->sortKey();
  int kb = static_cast<const Item*>(b)->sortKey();
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

template <class Item>
int compareNatural(const Thing* a, const Thing* b) {
  return compareNatural(static_cast<const Item*>(a)->name().c_str(),
                        static_cast<const Item*>(b)->name().c_str());
}

template <class Item>
void sortByKey(PtrArray& array, int first, int last) {
  array.sort(&compareKey<Item>, first, last);
}

template <class Item>
void sortByKeyDescending(PtrArray& array, int first, int last) {
  array.sortDescending(&compareKey<Item>, first, last);
}

template <class Item>
void sortByName(PtrArray& array, int first, int last) {
  array.sort(&compareNatural<Item>, first, last);
}

// The same on the item array that an owner holds (its `members()`).
template <class Item, class Owner>
void sortMembersByName(Owner& owner, int first, int last) {
  sortByName<Item>(owner.members(), first, last);
}

}  // namespace tw
