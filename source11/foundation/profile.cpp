// A small INI store: "[Section]" headers and "key=value" lines. The file is read on every
// access (it is small) and rewritten atomically on every change.

#include "foundation/profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "foundation/sexpr.h"

namespace tw {
namespace {

std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> readLines() {
  std::vector<std::string> lines;
  std::ifstream in(profileFileName().c_str());
  // An editor's byte-order mark would make the first section's header no header.
  skipByteOrderMark(in);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Index of the line holding the key in the section, or -1; `sectionEnd` receives the line
// after the section's last entry (or -1 when the section is missing).
int findKey(const std::vector<std::string>& lines, const char* section, const char* key,
            int& sectionEnd) {
  bool inSection = false;
  sectionEnd = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    std::string t = trim(lines[i]);
    if (!t.empty() && t.front() == '[') {
      std::size_t close = t.find(']');
      inSection = close != std::string::npos && equalNoCase(t.substr(1, close - 1), section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!t.empty() && t[0] != ';') sectionEnd = i + 1;
    std::size_t eq = t.find('=');
    if (eq != std::string::npos && equalNoCase(trim(std::string_view(t).substr(0, eq)), key))
      return i;
  }
  return -1;
}

// Kept as a plain text: a String's shared text is not for several threads.
const std::string& startupPath() {
  static const std::string directory = [] {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : here.string();
  }();
  return directory;
}

// Recorded as the program is loaded, before its first change of directory.
[[maybe_unused]] const bool startupRecorded = !startupPath().empty();
}  // namespace

String startupDirectory() { return String(startupPath()); }

String pathFromStartup(const String& path) {
  const std::filesystem::path given(normalizeSeparators(path).str());
  // An absolute path stays as it is; no ".." is taken out: after a link it is the link's
  // parent.
  return String((std::filesystem::path(startupPath()) / given).string());
}

String profileFileName() {
  if (const char* ini = std::getenv("TARNWELL_INI"); ini && *ini)
    return pathFromStartup(String(ini));
  std::string dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) dir = std::string(home) + "/.config";
  else dir = ".";
  return pathFromStartup(String(dir + "/tarnwell/tarnwell.ini"));
}

String profileString(const char* section, const char* key, const char* defaultValue) {
  std::vector<std::string> lines = readLines();
  int end;
  int at = findKey(lines, section, key, end);
  if (at < 0) return String(defaultValue);
  const std::string& line = lines[at];
  return String(trim(std::string_view(line).substr(line.find('=') + 1)));
}

bool setProfileString(const char* section, const char* key, const char* value,
                      std::error_code* error) {
  std::vector<std::string> lines = readLines();
  int end;
  int at = findKey(lines, section, key, end);
  std::string entry = std::string(key) + "=" + (value ? value : "");
  if (at >= 0) {
    lines[at] = entry;
  } else if (end >= 0) {
    lines.insert(lines.begin() + end, entry);
  } else {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back(std::string());
    lines.push_back(std::string("[") + section + "]");
    lines.push_back(entry);
  }
  std::ostringstream out;
  for (const std::string& l : lines) out << l << '\n';
  const String file = writtenFileName(profileFileName());
  std::string_view f = file.view();
  std::size_t sep = f.find_last_of('/');
  if (sep != std::string_view::npos && sep > 0) {
    std::error_code ec;
    std::filesystem::create_directories(std::string(f.substr(0, sep)), ec);
  }
  return writeFileAtomicallyChecked(file, out.str(), error) == FileWrite::Written;
}

int profileInt(const char* section, const char* key, int defaultValue) {
  String text = profileString(section, key, "");
  if (text.isEmpty()) return defaultValue;
  // The leading decimal number of the text, as the class library's profile functions read
  // it ("12 cells" is 12). A text that does not start with one, or a number no 32-bit
  // setting can hold, is no integer setting: the default stands, as for an absent key.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return defaultValue;
  return static_cast<int>(v);
}

bool setProfileInt(const char* section, const char* key, int value, std::error_code* error) {
  return setProfileString(section, key, std::to_string(value).c_str(), error);
}

bool profileMarkerValid() { return profileString("Data", "Chk", "") == kProfileCheckValue; }

}  // namespace tw
