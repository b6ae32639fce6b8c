#include "foundation/hashtab.h"

#include <array>

#include "foundation/util.h"

namespace tw {

const int kHashSizes[kHashSizeCount] = {
    61,      89,      127,      181,      251,     359,     509,     719,      1021,
    1447,    2039,    2887,     4093,     5791,    8191,    11579,   16381,    23167,
    32749,   46337,   65521,    92681,    131071,  185363,  262139,  370723,   524287,
    741431,  1048573, 1482907,  2097143,  2965819, 4194301, 5931641, 8388593,  11863279,
    16777213};

namespace {
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

NamedThing** newSlots(int size) { return new NamedThing*[static_cast<std::size_t>(size)](); }

// Whether the stored name (a C text) equals the name looked for, without measuring it first.
bool sameName(const char* stored, std::string_view name) {
  for (char c : name) {
    if (*stored != c || c == '\0') return false;
    ++stored;
  }
  return *stored == '\0';
}
}  // namespace

std::uint32_t nameHash(std::string_view name) {
  if (name.empty()) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : name) {
    auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
    std::uint32_t v = crc ^ widened;
    crc = kCrcTable[v & 255u] ^ (v >> 8);
  }
  return ~crc;
}

NameHashTable::NameHashTable() : slots_(newSlots(kHashSizes[0])), size_(kHashSizes[0]) {}

NameHashTable::~NameHashTable() { delete[] slots_; }

int NameHashTable::homeSlot(std::string_view name) const {
  return static_cast<int>(nameHash(name) % static_cast<std::uint32_t>(size_));
}

void NameHashTable::place(NamedThing* object) {
  int i = homeSlot(object->name().view());
  while (slots_[i] != nullptr)
    if (++i == size_) i = 0;
  slots_[i] = object;
}

void NameHashTable::grow() {
  long long grown = 0;
  for (int size : kHashSizes) {
    if (size > size_) {
      grown = size;
      break;
    }
  }
  if (grown == 0) grown = size_ + (2LL * size_) / 5;
  TW_CHECK(grown < 0x7fffffffLL);
  NamedThing** old = slots_;
  int oldSize = size_;
  slots_ = newSlots(static_cast<int>(grown));
  size_ = static_cast<int>(grown);
  // From the highest old slot down: this order fixes where colliding names land.
  for (int i = oldSize - 1; i >= 0; --i)
    if (old[i] != nullptr) place(old[i]);
  delete[] old;
}

void NameHashTable::insert(NamedThing* object) {
  TW_CHECK(object != nullptr);
  if (count_ >= size_ / 2) grow();
  place(object);
  ++count_;
}

NamedThing* NameHashTable::find(std::string_view name) const {
  for (int i = homeSlot(name); slots_[i] != nullptr;) {
    if (sameName(slots_[i]->name().c_str(), name)) return slots_[i];
    if (++i == size_) i = 0;
  }
  return nullptr;
}

bool NameHashTable::remove(NamedThing* object) {
  if (object == nullptr) return false;
  // The object's probe chain runs from its name's home slot to the next free slot; another
  // object of the same name on that chain is left where it is.
  int i = homeSlot(object->name().view());
  while (slots_[i] != object) {
    if (slots_[i] == nullptr) return false;
    if (++i == size_) i = 0;
  }
  slots_[i] = nullptr;
  --count_;
  // Re-place the rest of the cluster so that no chain is broken by the new gap.
  for (i = (i + 1) % size_; slots_[i] != nullptr; i = (i + 1) % size_) {
    NamedThing* moved = slots_[i];
    slots_[i] = nullptr;
    place(moved);
  }
  return true;
}

void NameHashTable::deleteAll() {
  for (int i = size_ - 1; i >= 0; --i) {
    NamedThing* object = slots_[i];
    slots_[i] = nullptr;
    delete object;
  }
  count_ = 0;
}

}  // namespace tw
