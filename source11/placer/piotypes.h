#pragma once
// IO types and IO items. An IoType is both what an IO slot offers and what an IO item
// needs; `accepts` matches the two. The IO items are the block's ports and logical IOBs as
// the placer moves them around the ring of IO slots outside the cell grid.

#include <cstdint>

namespace tw {

// Seven bytes. On a slot, 99 in `pin`, `enablePin` or `dedicatedPin` means none; on an
// item, 99 in `pin` or `enablePin` means any.
struct IoType {
  static constexpr std::uint8_t kNoPin = 99;

  std::uint8_t pin = kNoPin;            // the special pin at the slot / the pin the item needs
  std::uint8_t enablePin = kNoPin;      // that pin's enable pin / the enable pin it needs
  std::uint8_t dedicatedPin = kNoPin;   // the slot's pin when the die gives it kind 4
  std::uint8_t taken = 0;               // the slot is reserved (fixed IOB, claim, pair in use)
  std::uint8_t constrained = 0;         // a real IOB site / an IOB that needs one
  std::uint8_t secondPairMissing = 0;   // the site lacks its second pair / may take such a site
  std::uint8_t bonded = 0;              // a package pin is there / the item needs one

  void setPin(int value) { pin = static_cast<std::uint8_t>(value); }
  void setEnablePin(int value) { enablePin = static_cast<std::uint8_t>(value); }
  void setDedicatedPin(int value) { dedicatedPin = static_cast<std::uint8_t>(value); }
  void setTaken(bool value) { taken = value ? 1 : 0; }
  void setConstrained(bool value) { constrained = value ? 1 : 0; }
  void setSecondPairMissing(bool value) { secondPairMissing = value ? 1 : 0; }
  void setBonded(bool value) { bonded = value ? 1 : 0; }
};

// Whether a slot of `slotType` can hold an item of `itemType`. An unconstrained item (a
// port) goes anywhere; an IOB needs a real, untaken IOB site that gives what it asks for.
bool accepts(const IoType& slotType, const IoType& itemType);

// A plain array of IO types of a capacity fixed by `init`.
class IoTypeArray {
public:
  IoTypeArray() = default;
  IoTypeArray(const IoTypeArray&) = delete;
  IoTypeArray& operator=(const IoTypeArray&) = delete;
  ~IoTypeArray() { clear(); }

  // Drops the old storage and makes room for n default records; count 0.
  void init(int n);
  // Copies the record to the end; a full array is a fatal report.
  void append(const IoType& type);
  void clear();

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  IoType& operator[](int index) { return storage_[index]; }
  const IoType& operator[](int index) const { return storage_[index]; }

private:
  IoType* storage_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
};

}  // namespace tw
