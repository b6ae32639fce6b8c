#pragma once
// ScriptArray: the storage behind a LIST value, a map from 32-bit signed keys to values,
// shared between LIST values by reference count. Elements are kept in key order in a
// balanced tree: an element's storage never moves while its array lives, and reading a
// missing element through insertOrFind creates it.

#include <cstdint>
#include <iosfwd>
#include <map>

#include "script/scrval.h"

namespace tw {

class ScriptArray {
public:
  ScriptArray() = default;
  ScriptArray(const ScriptArray&) = delete;
  ScriptArray& operator=(const ScriptArray&) = delete;
  ~ScriptArray() = default;

  // The element with this key, created UNDEF when absent.
  ScriptValue& insertOrFind(std::int32_t key);
  // The element's value, or the one empty value when absent; the array is not changed.
  const ScriptValue& find(std::int32_t key) const;
  int count() const { return static_cast<int>(elements_.size()); }
  // Every element in ascending key order, each followed by one blank.
  void print(std::ostream& out) const;

  // The number of LIST values holding the array (ScriptValue keeps it).
  std::uint32_t referenceCount() const { return references_; }
  void addReference() { ++references_; }
  // Lowers the count; true when it fell to 0.
  bool dropReference() { return --references_ == 0; }

  // In ascending key order.
  const std::map<std::int32_t, ScriptValue>& elements() const { return elements_; }

private:
  std::uint32_t references_ = 0;
  std::map<std::int32_t, ScriptValue> elements_;
};

}  // namespace tw
