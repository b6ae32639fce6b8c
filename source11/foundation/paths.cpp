#include "foundation/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace tw {

bool changeDirectory(const String& directory) {
  String d = normalizeSeparators(directory);
  return ::chdir(d.c_str()) == 0;
}

bool currentDirectory(String& out) {
  char buffer[1024];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
  out = buffer;
  return true;
}

bool fullPathName(const String& path, String& out) {
  String saved;
  if (!currentDirectory(saved)) return false;
  std::string_view p = path.view();
  std::size_t sep = p.find_last_of("/\\");
  String dir, file;
  if (sep == std::string_view::npos) {
    dir = ".";
    file = String(p);
  } else {
    dir = sep == 0 ? String("/") : String(p.substr(0, sep));
    file = String(p.substr(sep + 1));
  }
  if (!changeDirectory(dir)) return false;
  String d;
  bool ok = currentDirectory(d);
  changeDirectory(saved);
  if (!ok) return false;
  out = (d == "/") ? String("/") + file : d + "/" + file;
  return true;
}

bool fullDirectoryName(const String& path, String& out) {
  String full;
  if (!fullPathName(path, full)) return false;
  std::string_view f = full.view();
  std::size_t sep = f.find_last_of('/');
  if (sep == std::string_view::npos) out = String();
  else if (sep == 0) out = String("/");
  else out = String(f.substr(0, sep));
  return true;
}

bool baseFileName(const String& path, String& out) {
  std::string_view p = path.view();
  std::size_t sep = p.find_last_of("/\\");
  out = sep == std::string_view::npos ? path : String(p.substr(sep + 1));
  return true;
}

bool splitFileName(const String& path, String& extension, String& name) {
  std::string_view p = path.view();
  std::size_t dot = p.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::size_t sep = p.find_last_of("/\\");
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  String ext(p.substr(dot + 1));
  ext.toLower();
  extension = ext;
  name = dot >= start ? String(p.substr(start, dot - start)) : String();
  return true;
}

bool fileExists(const String& path) {
  std::ifstream in(normalizeSeparators(path).c_str());
  return static_cast<bool>(in);
}

String normalizeSeparators(const String& path) {
  if (path.find('\\') < 0) return path;
  std::string s(path.view());
  for (char& c : s)
    if (c == '\\') c = '/';
  return String(s);
}

String joinPath(const String& directory, const String& name) {
  if (directory.isEmpty()) return name;
  std::string_view d = directory.view();
  if (isPathSeparator(d.back())) return directory + name;
  return directory + "/" + name;
}

String lowerCaseFileName(const String& path) {
  const String normal = normalizeSeparators(path);
  std::string_view text = normal.view();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isPathSeparator(text[i])) start = i + 1;
  String name(text.substr(start));
  name.toLower();
  return String(text.substr(0, start)) + name;
}

DirectoryGuard::DirectoryGuard() { ok_ = currentDirectory(saved_); }

DirectoryGuard::~DirectoryGuard() {
  if (ok_) changeDirectory(saved_);
}

// ---- temporaries and the end of the program by a signal ---------------------------------------

namespace {

// The temporaries not yet committed or removed, for the signal handler to remove. The list
// is changed only under a hold, so the handler never sees it half changed, whichever thread
// it runs on.
std::set<std::string>& liveTemporaries() {
  static std::set<std::string> temporaries;
  return temporaries;
}
std::atomic<int> gHolds{0};
volatile std::sig_atomic_t gPendingSignal = 0;

// Removes every temporary, then gives the signal its default again and raises it: inside the
// handler it is blocked until the handler returns, outside it ends the program at once.
void removeTemporariesAndRaise(int signal) {
  for (const std::string& temporary : liveTemporaries()) ::unlink(temporary.c_str());
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void onTerminationSignal(int signal) {
  if (gHolds.load() > 0) {
    gPendingSignal = signal;
    return;
  }
  removeTemporariesAndRaise(signal);
}

// Every signal whose default ends the program and that can come from outside it (another
// process, the terminal, a timer, a pipe's reader gone, a limit passed). Not the faults of the
// program itself: a handler that went on after SIGSEGV would run on broken state.
constexpr int kHeldSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,
                                SIGUSR2, SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF,
                                SIGXCPU, SIGXFSZ,   SIGPOLL, SIGPWR};

// Once, with the first temporary: only a signal the program left at its default is taken.
// While the handler runs the other held signals wait, so that it never runs inside itself.
void installTerminationHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kHeldSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kHeldSignals) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// Listed by its absolute name: the signal may come once another folder is current.
void addLiveTemporary(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  TerminationHold hold;
  liveTemporaries().insert(error ? path : absolute.string());
}

void dropLiveTemporary(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string listed = error ? path : absolute.string();
  TerminationHold hold;
  liveTemporaries().erase(listed);
}

// The error the failing call left; a call that failed without one is an input/output error.
std::error_code lastSystemError() {
  if (errno == 0) return std::make_error_code(std::errc::io_error);
  return std::error_code(errno, std::generic_category());
}

// The reason a write refused the running journal's name gives.
class JournalCategory : public std::error_category {
public:
  const char* name() const noexcept override { return "journal"; }
  std::string message(int) const override {
    return "the name its temporary takes is the journal of this run";
  }
};

std::error_code journalError() {
  static const JournalCategory category;
  return std::error_code(1, category);
}

std::string& runningJournal() {
  static std::string path;
  return path;
}

}  // namespace

TerminationHold::TerminationHold() { ++gHolds; }

TerminationHold::~TerminationHold() {
  if (--gHolds == 0 && gPendingSignal != 0) {
    removeTemporariesAndRaise(gPendingSignal);
    std::_Exit(128 + gPendingSignal);   // not reached: the signal's default ends the program
  }
}

void setRunningJournalFile(const String& path) {
  runningJournal() = path.isEmpty() ? std::string() : normalizeSeparators(path).str();
}

bool isRunningJournalFile(const String& path) {
  if (runningJournal().empty() || path.isEmpty()) return false;
  std::error_code error;
  return std::filesystem::equivalent(std::string(normalizeSeparators(path).view()),
                                     runningJournal(), error);
}

// ---- the file a write replaces ---------------------------------------------------------------

bool writtenFileName(const String& path, std::string& out, std::error_code& error) {
  error.clear();
  std::string file(normalizeSeparators(path).view());
  // As the system follows links: at most its own count of them before a loop is declared.
  for (int links = 0;; ++links) {
    struct stat standing {};
    if (::lstat(file.c_str(), &standing) != 0 || !S_ISLNK(standing.st_mode)) break;
    if (links == 40) {
      error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return false;
    }
    std::string named(static_cast<std::size_t>(standing.st_size > 0 ? standing.st_size : PATH_MAX),
                      '\0');
    errno = 0;
    const ssize_t length = ::readlink(file.c_str(), named.data(), named.size());
    if (length < 0) {
      error = lastSystemError();
      return false;
    }
    named.resize(static_cast<std::size_t>(length));
    if (named.empty() || named.front() != '/') {
      const std::size_t sep = file.find_last_of('/');
      if (sep != std::string::npos) named = file.substr(0, sep + 1) + named;
    }
    file = named;
  }
  out = file;
  return true;
}

String writtenFileName(const String& path) {
  std::string file;
  std::error_code error;
  return writtenFileName(path, file, error) ? String(file) : normalizeSeparators(path);
}

String failedWriteText(const String& path, const std::error_code& error) {
  std::error_code ignored;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::string(normalizeSeparators(path).view()), ignored);
  std::string text = ignored ? std::string(normalizeSeparators(path).view()) : absolute.string();
  if (error) text += ": " + error.message();
  return String(text);
}

// ---- AtomicFile ------------------------------------------------------------------------------

// The temporary's stream: buffered writes straight to the descriptor the open made, so that
// nothing reopens the file by its name. The first failing write is kept and fails the stream.
class AtomicFile::Buffer : public std::streambuf {
public:
  explicit Buffer(int fd) : fd_(fd) { setp(data_, data_ + sizeof data_); }
  int error() const { return error_; }

protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

private:
  bool drain() {
    const char* next = pbase();
    while (error_ == 0 && next < pptr()) {
      const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
      if (n > 0) next += n;
      else if (n < 0 && errno == EINTR) continue;
      else error_ = n < 0 ? errno : EIO;
    }
    setp(data_, data_ + sizeof data_);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  char data_[65536];
};

AtomicFile::AtomicFile() : out_(nullptr) {}

AtomicFile::~AtomicFile() { discard(); }

String AtomicFile::temporaryName(const String& path) {
  return normalizeSeparators(path) + ".tmp~";
}

bool AtomicFile::open(const String& path) {
  discard();
  path_ = path;
  error_.clear();
  // A link at the target's name stays: the file it names is the one replaced.
  if (!writtenFileName(path, target_, error_)) return false;
  const std::string temp = temporaryName(String(target_)).str();
  // Never the running journal: removing its name would lose it.
  if (isRunningJournalFile(String(temp))) {
    error_ = journalError();
    return false;
  }
  installTerminationHandler();
  // Whatever stands at the name goes (a link, not what it points to); a folder stays and
  // fails the open.
  struct stat standing {};
  if (::lstat(temp.c_str(), &standing) == 0) {
    if (S_ISDIR(standing.st_mode)) {
      error_ = std::make_error_code(std::errc::is_a_directory);
      return false;
    }
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
      error_ = lastSystemError();
      return false;
    }
  }
  {
    TerminationHold hold;   // made and listed as one, so a signal never leaves it behind
    errno = 0;
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = lastSystemError();
      return false;
    }
    addLiveTemporary(temp);
  }
  temp_ = temp;
  // A private file stays private: before anything is written the temporary takes the mode of
  // the file it will replace.
  struct stat replaced {};
  if (::stat(target_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    setPermissions(replaced.st_mode & 0777);
  buffer_ = std::make_unique<Buffer>(fd_);
  out_.rdbuf(buffer_.get());
  out_.clear();
  return true;
}

bool AtomicFile::setPermissions(unsigned bits) {
  return fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(bits & 0777)) == 0;
}

int AtomicFile::closeTemporary() {
  out_.rdbuf(nullptr);
  buffer_.reset();
  errno = 0;
  const int failure = fd_ >= 0 && ::close(fd_) != 0 ? (errno != 0 ? errno : EIO) : 0;
  fd_ = -1;
  return failure;
}

FileWrite AtomicFile::finish() {
  if (fd_ < 0) return temp_.empty() ? FileWrite::NotOpened : FileWrite::Written;
  out_.flush();
  int failure = buffer_->error();
  if (failure == 0 && !out_) failure = EIO;
  // A close that fails (a file system that writes late) loses what was written.
  const int closed = closeTemporary();
  if (failure == 0) failure = closed;
  error_ = failure == 0 ? std::error_code() : std::error_code(failure, std::generic_category());
  if (failure == 0) return FileWrite::Written;
  discard();
  return FileWrite::NotWritten;
}

FileWrite AtomicFile::commitChecked() {
  const FileWrite finished = finish();
  if (finished != FileWrite::Written) return finished;
  errno = 0;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = lastSystemError();
    discard();
    return FileWrite::NotOpened;
  }
  dropLiveTemporary(temp_);
  temp_.clear();
  return FileWrite::Written;
}

FileWrite AtomicFile::commitKeeping() {
  const FileWrite finished = finish();
  if (finished != FileWrite::Written) return finished;
  struct stat standing {};
  const bool stood = ::lstat(target_.c_str(), &standing) == 0;
  // Only a plain file is swapped: what a folder or a device held is not this write's to keep.
  if (stood && S_ISREG(standing.st_mode)) {
    errno = 0;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
      // The earlier file now stands at the temporary's name, still listed for a signal.
      kept_ = Kept::AtTemporary;
      return FileWrite::Written;
    }
    // A file system that cannot swap two names keeps a copy of the contents instead.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      error_ = lastSystemError();
      discard();
      return FileWrite::NotOpened;
    }
    std::ifstream in(target_, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    if (!in.good() && !in.eof()) {
      error_ = std::make_error_code(std::errc::io_error);
      discard();
      return FileWrite::NotOpened;
    }
    keptContents_ = contents.str();
  }
  if (commitChecked() != FileWrite::Written) return FileWrite::NotOpened;
  kept_ = !stood                          ? Kept::NoFile
          : S_ISREG(standing.st_mode)      ? Kept::Contents
                                          : Kept::Nothing;
  return FileWrite::Written;
}

bool AtomicFile::putBack() {
  const Kept kept = kept_;
  kept_ = Kept::Nothing;
  bool back = true;
  switch (kept) {
    case Kept::Nothing:
      back = false;
      break;
    case Kept::NoFile:
      back = ::unlink(target_.c_str()) == 0 || errno == ENOENT;
      break;
    case Kept::AtTemporary:
      // Swapped again: the earlier file at its name, the new one at the temporary's, which
      // then goes.
      back = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0;
      if (!back) {
        // The earlier file stays at the temporary's name rather than be removed with it.
        dropLiveTemporary(temp_);
        temp_.clear();
      }
      break;
    case Kept::Contents:
      back = writeFileAtomically(String(target_), keptContents_);
      break;
  }
  keptContents_.clear();
  discard();
  return back;
}

void AtomicFile::discard() {
  closeTemporary();
  out_.clear();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    dropLiveTemporary(temp_);
  }
  temp_.clear();
  kept_ = Kept::Nothing;
  keptContents_.clear();
}

FileWrite writeFileAtomicallyChecked(const String& path, const std::string& content,
                                     std::error_code* error) {
  AtomicFile file;
  FileWrite written = FileWrite::NotOpened;
  if (file.open(path)) {
    file.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
    written = file.commitChecked();
  }
  if (error != nullptr) *error = file.error();
  return written;
}

bool writeFileAtomically(const String& path, const std::string& content) {
  return writeFileAtomicallyChecked(path, content) == FileWrite::Written;
}

}  // namespace tw
