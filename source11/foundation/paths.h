#pragma once
// Directories and path names. Both "/" and "\" separate directories when a path is taken
// apart; paths the system builds use "/".

#include "foundation/tstring.h"

namespace tw {

constexpr char kPathSeparator = '/';

inline bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

bool changeDirectory(const String& directory);
bool currentDirectory(String& out);
bool fullPathName(const String& path, String& out);
bool fullDirectoryName(const String& path, String& out);
bool baseFileName(const String& path, String& out);
bool splitFileName(const String& path, String& extension, String& name);
bool fileExists(const String& path);
// "\" in a path read from a file or a setting becomes "/".
String normalizeSeparators(const String& path);
// directory + "/" + name (just the name when the directory is empty).
String joinPath(const String& directory, const String& name);

// Restores the current directory when it goes out of scope.
class DirectoryGuard {
public:
  DirectoryGuard();
  ~DirectoryGuard();
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;

private:
  String saved_;
  bool ok_;
};

// Writes a file atomically: the content goes to a temporary beside it, then replaces it.
bool writeFileAtomically(const String& path, const std::string& content);

// The same, telling why a write failed: the file could not be opened for writing (its
// temporary not made, or the file not replaced), or its content could not be written (the
// stream failed). Either way the old file stays as it was.
enum class FileWrite { Written, NotOpened, NotWritten };
FileWrite writeFileAtomicallyChecked(const String& path, const std::string& content);

}  // namespace tw
