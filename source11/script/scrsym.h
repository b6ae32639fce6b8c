#pragma once
// SymbolTable: binds the names of a script to value cells. A fixed 513 buckets, each a chain
// of entries; a SYMBOL value names an entry by (bucket, depth in the chain), so a variable is
// a position in the table. Entries are never removed or moved while the table lives.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/scrval.h"

namespace tw {

constexpr std::uint32_t SYMBOL_BUCKETS = 513;

std::uint32_t symbolHash(const char* name);

class SymbolEntry {
public:
  SymbolEntry() = default;
  SymbolEntry(const SymbolEntry&) = delete;
  SymbolEntry& operator=(const SymbolEntry&) = delete;

  const char* name() const { return named_ ? name_.c_str() : nullptr; }
  SymbolEntry* next() const { return next_; }
  ScriptValue& value() { return value_; }
  const ScriptValue& value() const { return value_; }
  // The name, two blanks and the value's print form.
  void print(std::ostream& out) const;

private:
  friend class SymbolTable;
  std::string name_;
  bool named_ = false;
  SymbolEntry* next_ = nullptr;
  ScriptValue value_;
};

class SymbolTable {
public:
  SymbolTable();
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  // Appends a new entry for the name at the end of its bucket's chain (also when the name is
  // present: the earlier entry stays the one lookup finds).
  bool insert(const char* name, std::uint32_t& bucket, std::uint32_t& depth);
  // `out` becomes a SYMBOL naming a new entry.
  void define(const char* name, ScriptValue& out);
  bool lookup(const char* name, std::uint32_t& bucket, std::uint32_t& depth) const;
  // `out` becomes a SYMBOL naming the first entry of the name; false when there is none.
  bool find(const char* name, ScriptValue& out) const;

  SymbolEntry* entryAt(std::uint32_t bucket, std::uint32_t depth);
  SymbolEntry* entryOf(const ScriptValue& symbol) { return entryAt(symbol.bucket(), symbol.depth()); }
  ScriptValue* valueOf(const ScriptValue& symbol);
  bool nameOf(const ScriptValue& symbol, const char*& name) const;
  bool nameAt(std::uint32_t bucket, std::uint32_t depth, const char*& name) const;

  // The variables (not the built-in commands), in bucket order, one a line.
  void dump(std::ostream& out) const;

private:
  struct Bucket {
    SymbolEntry head;
    std::vector<std::unique_ptr<SymbolEntry>> rest;   // depth 1 and on
  };
  const SymbolEntry* entryAt(std::uint32_t bucket, std::uint32_t depth) const;

  std::vector<Bucket> buckets_;
  // The first entry of each name: what a walk of its chain would find first.
  std::unordered_map<std::string, std::uint32_t> firstDepth_;
};

// The table through which SYMBOL values resolve and the parser binds names: the script
// session's. Null until the session exists.
SymbolTable* globalSymbolTable();
void setGlobalSymbolTable(SymbolTable* table);

}  // namespace tw
