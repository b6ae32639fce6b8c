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
// removes the temporary. Where a symbolic link (or a chain of them) stands at the target's
// name, the target is the file the last link names: the temporary is made beside that file
// and renamed over it, so the link keeps pointing where it did. The temporary is always made
// afresh: whatever stands at its name (a file, or a link, never what the link points to) is
// removed first, and the new file is created exclusively without following a link, so no
// write ever goes through a file that stood there. A folder at that name fails the open. The
// temporary takes the permission bits of the file it replaces (a new file those the umask
// leaves). Until it is committed or removed the temporary is also removed when the program is
// ended by a signal (see TerminationHold).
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
  // The file the commit replaces: the target path, or the file a link there names.
  const std::string& target() const { return target_; }
  // Gives the temporary these permission bits in place of those it took at its open.
  bool setPermissions(unsigned bits);
  // Flushes, closes and renames over the target; false (and the temporary removed) when a
  // write or the rename failed. False when nothing is open.
  bool commit() { return commitChecked() == FileWrite::Written; }
  // The same, telling why it failed.
  FileWrite commitChecked();
  // Flushes and closes the temporary, keeping it for a later commit(), which then only
  // renames it: files written together are all whole before any of them replaces its target.
  // NotWritten (and the temporary removed) when a write failed.
  FileWrite finish();
  // As commitChecked(), but the file replaced is kept until putBack() puts it in place of the
  // new one again, or discard(), a new open or the destruction lets it go. It is kept as
  // itself where the file system can swap two names at once (its contents, mode and other
  // links stay), else as a copy of its contents; where no file stood, putBack() removes the
  // new one.
  FileWrite commitKeeping();
  // False when the earlier file could not be put back.
  bool putBack();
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

  // What commitKeeping() kept of the file it replaced.
  enum class Kept { Nothing, NoFile, AtTemporary, Contents };

  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::ostream out_;
  String path_;
  std::string target_;
  std::string temp_;
  std::error_code error_;
  Kept kept_ = Kept::Nothing;
  std::string keptContents_;
};

// While one is alive, every signal that would end the program and that another process or
// the terminal sends waits (the held signals: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1,
// SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR): the files
// of a write that are being put in place all go, or none, and the program ends once the last
// hold is released. A held signal that comes with no hold alive removes the temporaries of
// every open AtomicFile and ends the program as the signal would have. (The handler is
// installed with the first temporary, and only for a signal the program left at its default.)
// The signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are
// not held, and nothing can hold SIGKILL or SIGSTOP.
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

// The file a write of `path` replaces: `path` itself, or, where a symbolic link stands at
// it, the file at the end of the chain of links (a relative link is read from the link's own
// folder). False, with the system's reason, for a loop of links or a link that cannot be read.
bool writtenFileName(const String& path, std::string& out, std::error_code& error);
// The same, `path` itself where the chain cannot be followed.
String writtenFileName(const String& path);

// "PATH: REASON" for a report of a write that failed: the path made absolute (from the
// current folder) and the system's reason, where one is known.
String failedWriteText(const String& path, const std::error_code& error);

// Writes a whole file through an AtomicFile.
bool writeFileAtomically(const String& path, const std::string& content);

// The same, telling why a write failed (see FileWrite), and the system's reason in `error`
// when one is given.
FileWrite writeFileAtomicallyChecked(const String& path, const std::string& content,
                                     std::error_code* error = nullptr);

}  // namespace tw
