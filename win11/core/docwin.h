#pragma once
// Logic of the document windows that needs no toolkit: help for a Session Log line, which
// Script window receives script output, and the recent-file list of the File menu.

#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

// The help topic of a selection in the Session Log's text (lines end in "\n"): the number
// after the line's first word (the severity name), read from its first 80 characters, plus
// 0x30000; 0, meaning the general help, when the selection spans two lines or the line
// holds no such number.
int helpTopicOfLogSelection(std::string_view text, long from, long to);

// The open Script windows, oldest first. Output goes to the newest still open; closing one
// leaves the others receiving it.
class ScriptOutputWindows {
public:
  void opened(const void* window);
  void closed(const void* window);
  // Null when none is open (the output is dropped).
  const void* target() const { return windows_.empty() ? nullptr : windows_.back(); }

private:
  std::vector<const void*> windows_;
};

// The File menu's recent files, newest first, at most eight, kept in the settings'
// [Recent File List] "File1".."File8" and written on every change. Entries are full paths,
// so that each still opens when the program runs in another directory.
// The path made absolute against the current directory, with "." and ".." steps resolved;
// an empty path stays empty.
std::string absoluteFilePath(const std::string& path);

class RecentFiles {
public:
  static constexpr int kMaxFiles = 8;
  // Reads the list from the settings; empty and repeated entries are skipped.
  void load();
  // Puts the path first (moving it when it is listed already); a relative path is taken
  // against the current directory.
  void add(const std::string& path);
  // Drops the entry (a file that no longer opens).
  void remove(std::size_t index);
  const std::vector<std::string>& files() const { return files_; }

private:
  void save() const;
  std::vector<std::string> files_;
};

}  // namespace tw::ui
