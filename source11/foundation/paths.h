#pragma once
// Directories and path names. Both "/" and "\" separate directories when a path is taken
// apart; paths the system builds use "/".

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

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
// The path with "/" between its parts and its file name (what follows the last separator) in
// lower case; the directory stays as typed: written files take lower-case names.
String lowerCaseFileName(const String& path);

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

// Why a write failed: the file could not be opened for writing (its temporary not made, or
// the file not replaced), or its content could not be written (the stream failed). Either
// way the old file stays as it was.
enum class FileWrite { Written, NotOpened, NotWritten };

// A file written under a temporary name beside its target, so that a reader of the target
// never sees it half written and a failed run leaves the earlier file as it was. commit()
// replaces the target with the temporary; discard(), or destruction without a commit,
// removes the temporary. The temporary is always made afresh: whatever stands at its name (a
// file, or a link, never what the link points to) is removed first, and the new file is
// created exclusively without following a link, so no write ever goes through a file that
// stood there. A folder at that name fails the open. Until it is committed or removed the
// temporary is also removed when the program is ended by SIGINT or SIGTERM (see
// TerminationHold).
class AtomicFile {
public:
  AtomicFile();
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Opens the temporary (binary, so line feeds stay line feeds); false when it cannot be
  // made. An open file is discarded first.
  bool open(const String& path);
  bool isOpen() const { return fd_ >= 0; }
  std::ostream& stream() { return out_; }
  // The target path, as given to open.
  const String& path() const { return path_; }
  // Flushes, closes and renames over the target; false (and the temporary removed) when a
  // write or the rename failed. False when nothing is open.
  bool commit() { return commitChecked() == FileWrite::Written; }
  // The same, telling why it failed.
  FileWrite commitChecked();
  // Flushes and closes the temporary, keeping it for a later commit(), which then only
  // renames it: files written together are all whole before any of them replaces its target.
  // NotWritten (and the temporary removed) when a write failed.
  FileWrite finish();
  void discard();

  // Why the last open or commit failed, as the system gave it (no space, a folder at the
  // target's name, ...); empty after a success.
  const std::error_code& error() const { return error_; }

  // The temporary that stands for a target while it is written.
  static String temporaryName(const String& path);

private:
  class Buffer;
  // Closes the descriptor; the error of a close that failed, else 0.
  int closeTemporary();

  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::ostream out_;
  String path_;
  std::string temp_;
  std::error_code error_;
};

// While one is alive, SIGINT and SIGTERM wait: the files of a write that are being put in
// place all go, or none, and the program ends once the last hold is released. A signal that
// comes with no hold alive removes the temporaries of every open AtomicFile and ends the
// program as the signal would have. (The handler is installed with the first temporary, and
// only where the program left the signals at their default.) Nothing can hold SIGKILL.
class TerminationHold {
public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};

// The file the running command journal writes to, kept by its path (empty: none). A write
// never goes to it or through it: no temporary is made at its name.
void setRunningJournalFile(const String& path);
// True when `path` names that file (compared as files: another spelling or a link to it is
// the same); false when there is no journal or nothing stands at `path`.
bool isRunningJournalFile(const String& path);

// Writes a whole file through an AtomicFile.
bool writeFileAtomically(const String& path, const std::string& content);

// The same, telling why a write failed (see FileWrite).
FileWrite writeFileAtomicallyChecked(const String& path, const std::string& content);

}  // namespace tw
