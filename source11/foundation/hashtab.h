#pragma once
// NameHashTable: named objects indexed by name. Open addressing with linear probing, keyed
// by the CRC-32 of the name, kept at most half full by growing through a fixed list of
// prime sizes. The slot order is visible (the symbol-table writer walks the slots by index),
// so the hash, the probing and the growth order are fixed.

#include <cstdint>
#include <string_view>

#include "foundation/thing.h"

namespace tw {

// The standard reflected CRC-32 of the name; each character is taken as a signed byte, so
// one from 128 to 255 also flips the upper 24 bits of the running value. "" hashes to 0.
std::uint32_t nameHash(std::string_view name);

// The slot counts a table grows through: the largest prime below 2^(k/2), k = 12..48.
constexpr int kHashSizeCount = 37;
extern const int kHashSizes[kHashSizeCount];

class NameHashTable {
public:
  NameHashTable();
  NameHashTable(const NameHashTable&) = delete;
  NameHashTable& operator=(const NameHashTable&) = delete;
  // Frees the slots; the objects stay.
  virtual ~NameHashTable();

  // Does not look for an equal name: a name inserted twice has two entries, and find
  // answers the one inserted first.
  void insert(NamedThing* object);
  NamedThing* find(std::string_view name) const;
  NamedThing* find(const String& name) const { return find(name.view()); }
  NamedThing* find(const char* name) const { return find(std::string_view(name)); }
  template <class T>
  T* findAs(std::string_view name) const { return static_cast<T*>(find(name)); }
  // Removes the entry of this very object (not merely one of its name); false when the
  // table does not hold it.
  bool remove(NamedThing* object);
  // Deletes every object, from the highest slot down, and empties the table.
  void deleteAll();

  // Enumeration: the object in slot index (0..size()-1), null for a free slot.
  NamedThing* slot(int index) const { return slots_[index]; }
  int size() const { return size_; }
  int count() const { return count_; }

private:
  int homeSlot(std::string_view name) const;
  void place(NamedThing* object);
  void grow();

  NamedThing** slots_;
  int size_;
  int count_ = 0;
};

}  // namespace tw
