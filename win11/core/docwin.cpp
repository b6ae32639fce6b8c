/*
 * Turns a Session Log selection into a help topic, tracks the open Script windows and keeps the
 * recent-file list. The log function and the path function work on their arguments alone, while
 * the two classes hold plain vectors ordered by age. RecentFiles edits its vector in memory first
 * and then rewrites the whole settings section, which load reads back.
 */
#include "core/docwin.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/profile.h"

namespace tw::ui {

namespace {

constexpr const char* kRecentSection = "Recent File List";
// Only this much of a log line is read for its message number.
constexpr std::size_t kLogLineRead = 80;

}  // namespace

int helpTopicOfLogSelection(std::string_view text, long from, long to) {
  if (from > to) std::swap(from, to);
  const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(0L, from)),
                                                  text.size());
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(std::max(0L, to)),
                                                text.size());
  if (text.substr(start, end - start).find('\n') != std::string_view::npos) return 0;
  // Searching from start - 1 skips a newline at start itself. On the first line rfind gives npos,
  // and npos + 1 wraps to 0.
  const std::size_t lineStart = start == 0 ? 0 : text.rfind('\n', start - 1) + 1;
  std::size_t lineEnd = text.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = text.size();
  const std::string line(text.substr(lineStart, std::min(lineEnd - lineStart, kLogLineRead)));
  int number = 0;
  // "Error 12 text" skips "Error", reads 12 and gives 0x3000C.
  if (std::sscanf(line.c_str(), "%*s %d", &number) != 1) return 0;
  return number + 0x30000;
}

void ScriptOutputWindows::opened(const void* window) {
  // Removing the window first keeps it listed once, and opening it again makes it the newest.
  closed(window);
  windows_.push_back(window);
}

void ScriptOutputWindows::closed(const void* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void RecentFiles::load() {
  files_.clear();
  for (int i = 1; i <= kMaxFiles; ++i) {
    const std::string key = "File" + std::to_string(i);
    const std::string path = profileString(kRecentSection, key.c_str(), "").c_str();
    if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end()) {
      files_.push_back(path);
    }
  }
}

std::string absoluteFilePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  // When the current directory can't be applied, the path stays as given.
  if (error) return path;
  return full.lexically_normal().string();
}

void RecentFiles::add(const std::string& given) {
  const std::string path = absoluteFilePath(given);
  if (path.empty()) return;
  files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
  files_.insert(files_.begin(), path);
  if (files_.size() > static_cast<std::size_t>(kMaxFiles)) files_.resize(kMaxFiles);
  save();
}

void RecentFiles::remove(std::size_t index) {
  if (index >= files_.size()) return;
  files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index));
  save();
}

void RecentFiles::save() const {
  for (int i = 1; i <= kMaxFiles; ++i) {
    const std::string key = "File" + std::to_string(i);
    const std::size_t at = static_cast<std::size_t>(i - 1);
    // Slots past the end are written empty, so a removed entry doesn't come back; load skips them.
    setProfileString(kRecentSection, key.c_str(), at < files_.size() ? files_[at].c_str() : "");
  }
}

}  // namespace tw::ui
