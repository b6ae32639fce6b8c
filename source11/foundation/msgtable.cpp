// The string table of messages, parsed once from the text compiled in from res/messages.txt
// (one "id<TAB>Name<TAB>text" a line).

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "foundation/util.h"

namespace tw {

extern const char* const kMessageTableText;

namespace {

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      if (n == 'n') out.push_back('\n');
      else if (n == 't') out.push_back('\t');
      else if (n == '\\') out.push_back('\\');
      else {
        // An unknown escape keeps its backslash: \q stays \q.
        out.push_back('\\');
        out.push_back(n);
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Parsed on the first call; later calls share the same map, which is never changed afterwards.
const std::unordered_map<int, std::string>& table() {
  static const std::unordered_map<int, std::string> messages = [] {
    std::unordered_map<int, std::string> m;
    std::string_view all(kMessageTableText);
    while (!all.empty()) {
      std::size_t end = all.find('\n');
      std::string_view line = all.substr(0, end);
      all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line[0] == '#') continue;
      // "id<TAB>Name<TAB>text"; the name is for the code and the build checked the form.
      std::size_t tab = line.find('\t');
      // A missing first tab passes its npos on, so the one test below drops lines lacking either
      // tab. Later tabs belong to the text.
      std::size_t nameEnd = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
      if (nameEnd == std::string_view::npos) continue;
      int id = std::atoi(std::string(line.substr(0, tab)).c_str());
      // atoi gives 0 for an id without leading digits, which drops the line. For a repeated id
      // emplace keeps the first text.
      if (id > 0) m.emplace(id, unescape(line.substr(nameEnd + 1)));
    }
    return m;
  }();
  return messages;
}

}  // namespace

String lookupMessageText(int id) {
  auto it = table().find(id);
  if (it == table().end()) return String::format("MString %d not in table", id);
  return String(std::string_view(it->second));
}

}  // namespace tw
