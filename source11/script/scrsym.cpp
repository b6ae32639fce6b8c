/*
 * Stores script names in hashed chains and turns each name into a (bucket, depth) pair from which
 * its value cell can be reached again. insert appends to a chain and keeps the depth of a name's
 * first entry in firstDepth_, which lookup reads instead of walking the chain. define and find
 * wrap those two and pack the pair into a SYMBOL value; valueOf and nameOf go the other way
 * through entryAt. The pointer behind globalSymbolTable does not own the table.
 */
#include "script/scrsym.h"

#include <ostream>
#include <utility>

namespace tw {

namespace {

SymbolTable*& globalTable() {
  static SymbolTable* table = nullptr;
  return table;
}

}  // namespace

SymbolTable* globalSymbolTable() { return globalTable(); }
void setGlobalSymbolTable(SymbolTable* table) { globalTable() = table; }

// Shift-and-add hash whose top four bits are folded into bits 4 to 7 and then cleared, so h stays
// below 2^28. "ab" gives 97 * 16 + 98 = 1650 and bucket 1650 % 513 = 111; null and empty names
// give 0.
std::uint32_t symbolHash(const char* name) {
  std::uint32_t h = 0;
  for (const char* p = name; p && *p; ++p) {
    // Bytes above 127 count as negative values.
    auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    h = (h << 4) + c;
    std::uint32_t g = h & 0xF0000000u;
    h = h ^ (g >> 24) ^ g;
  }
  return h % SYMBOL_BUCKETS;
}

void SymbolEntry::print(std::ostream& out) const {
  if (named_) out << name_;
  out << "  " << value_;
}

SymbolTable::SymbolTable() : buckets_(SYMBOL_BUCKETS) {}

SymbolTable::~SymbolTable() = default;

bool SymbolTable::insert(const char* name, std::uint32_t& bucket, std::uint32_t& depth) {
  bucket = symbolHash(name);
  Bucket& b = buckets_[bucket];
  SymbolEntry* entry = nullptr;
  if (b.rest.empty() && !b.head.named_) {
    entry = &b.head;
    depth = 0;
  } else {
    SymbolEntry* last = b.rest.empty() ? &b.head : b.rest.back().get();
    // Each entry has its own allocation, so growing the vector leaves next_ links and cell
    // pointers given out earlier valid.
    b.rest.push_back(std::make_unique<SymbolEntry>());
    entry = b.rest.back().get();
    last->next_ = entry;
    depth = static_cast<std::uint32_t>(b.rest.size());
  }
  entry->name_ = name ? name : "";
  entry->named_ = true;
  // try_emplace keeps a depth already stored, so a repeated name still resolves to its first
  // entry.
  firstDepth_.try_emplace(entry->name_, depth);
  return true;
}

void SymbolTable::define(const char* name, ScriptValue& out) {
  std::uint32_t bucket = 0, depth = 0;
  insert(name, bucket, depth);
  out.setSymbol(bucket, depth);
}

bool SymbolTable::lookup(const char* name, std::uint32_t& bucket, std::uint32_t& depth) const {
  bucket = symbolHash(name);
  auto it = firstDepth_.find(name ? name : "");
  if (it == firstDepth_.end()) return false;
  depth = it->second;
  return true;
}

bool SymbolTable::find(const char* name, ScriptValue& out) const {
  std::uint32_t bucket = 0, depth = 0;
  if (!lookup(name, bucket, depth)) return false;
  out.setSymbol(bucket, depth);
  return true;
}

const SymbolEntry* SymbolTable::entryAt(std::uint32_t bucket, std::uint32_t depth) const {
  if (bucket >= SYMBOL_BUCKETS) return nullptr;
  const Bucket& b = buckets_[bucket];
  // An unused head is returned too, so nameAt can answer true with a null name.
  if (depth == 0) return &b.head;
  if (depth - 1 < b.rest.size()) return b.rest[depth - 1].get();
  return nullptr;
}

SymbolEntry* SymbolTable::entryAt(std::uint32_t bucket, std::uint32_t depth) {
  return const_cast<SymbolEntry*>(std::as_const(*this).entryAt(bucket, depth));
}

ScriptValue* SymbolTable::valueOf(const ScriptValue& symbol) {
  SymbolEntry* entry = entryOf(symbol);
  return entry ? &entry->value_ : nullptr;
}

bool SymbolTable::nameOf(const ScriptValue& symbol, const char*& name) const {
  return nameAt(symbol.bucket(), symbol.depth(), name);
}

bool SymbolTable::nameAt(std::uint32_t bucket, std::uint32_t depth, const char*& name) const {
  const SymbolEntry* entry = entryAt(bucket, depth);
  if (!entry) return false;
  name = entry->name();
  return true;
}

void SymbolTable::dump(std::ostream& out) const {
  for (const Bucket& b : buckets_) {
    for (const SymbolEntry* e = &b.head; e && e->named_; e = e->next_) {
      ScriptValueKind kind = e->value_.kind();
      if (kind == ScriptValueKind::BUILTIN_FUNC || kind == ScriptValueKind::USER_FUNC) continue;
      e->print(out);
      out << '\n';
    }
  }
}

}  // namespace tw
