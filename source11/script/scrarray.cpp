#include "script/scrarray.h"

#include <ostream>

namespace tw {

ScriptValue& ScriptArray::insertOrFind(std::int32_t key) {
  // Listings add their keys in rising order: those go straight to the end.
  if (!elements_.empty() && key > elements_.rbegin()->first)
    return elements_.try_emplace(elements_.end(), key)->second;
  return elements_.try_emplace(key).first->second;
}

const ScriptValue& ScriptArray::find(std::int32_t key) const {
  static const ScriptValue empty;
  auto it = elements_.find(key);
  return it == elements_.end() ? empty : it->second;
}

void ScriptArray::print(std::ostream& out) const {
  for (const auto& [key, value] : elements_) out << value << ' ';
}

}  // namespace tw
