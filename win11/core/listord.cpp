#include "core/listord.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tw::ui {

int compareListTexts(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal but for case: the bytes decide, so the order is total and "A" precedes "a".
  return n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
}

}  // namespace tw::ui
