#pragma once
// The one channel for reports and questions (the Messenger), the fatal report of a failed
// internal check, and the small file-name services around block files.

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/tstring.h"

namespace tw {

enum class Severity : int { Silent = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

enum class MessageModule : int {
  Editor = 0, EdifReader, Reader, CfgWriter, Optimize, OptimizeConstraints, Map, MapConstraints,
  Place, PlaceConstraints, Route, RouteConstraints, Timing, TimingConstraints, Constraints,
  BackAnnotate, Bitweave, Script, System, Draw, Ole, DesignWizard, Flatten, PackageFile
};

const char* severityName(int severity);   // out of range: fatal report
const char* moduleName(int module);       // out of range: fatal report

// A typed argument of a message template: nothing, an integer, a real or a text.
class MsgArg {
public:
  enum class Kind { None, Int, Real, Text };
  MsgArg() = default;
  MsgArg(int v) : kind_(Kind::Int), i_(v) {}
  MsgArg(unsigned v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
  MsgArg(long v) : kind_(Kind::Int), i_(v) {}
  MsgArg(long long v) : kind_(Kind::Int), i_(v) {}
  MsgArg(unsigned long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
  MsgArg(double v) : kind_(Kind::Real), d_(v) {}
  MsgArg(const char* v) : kind_(Kind::Text), s_(v ? v : "") {}
  MsgArg(const String& v) : kind_(Kind::Text), s_(v.c_str()) {}
  MsgArg(const std::string& v) : kind_(Kind::Text), s_(v) {}

  Kind kind() const { return kind_; }
  long long integer() const { return i_; }
  double real() const { return d_; }
  const std::string& text() const { return s_; }

private:
  Kind kind_ = Kind::None;
  long long i_ = 0;
  double d_ = 0.0;
  std::string s_;
};

// Formats a template of the system's own with typed arguments. Each conversion takes the
// next argument; a text is never read as a format. Unused arguments are ignored, missing
// ones read as 0 or the empty text.
std::string formatMessage(const char* tmpl, const MsgArg& a1 = {}, const MsgArg& a2 = {},
                          const MsgArg& a3 = {});

// The string-table text of a message id; "MString %d not in table" when it is missing.
String lookupMessageText(int id);

using DisplayCallback = std::function<void(int severity, const String& text, int id)>;
using QuestionCallback = std::function<int(const String& text, int id)>;
using AbortCheck = std::function<int()>;
// Ends the program: the default exits with the code; tests install one that throws.
using ProgramEndHandler = std::function<void(int exitCode, const String& lastReport)>;

struct Messenger {
  AbortCheck abortCheck;
  bool abortEnabledFlag = false;
  bool abortPending = false;
  int logging = 1;
  int popUpLevel = 3;
  DisplayCallback display;
  QuestionCallback question;

  bool setAbortEnabled(bool flag);
  bool abortEnabled() const { return abortEnabledFlag; }
  void requestAbort() { abortPending = true; }
  bool abortRequested() const { return abortEnabledFlag && abortPending; }
};

Messenger& messenger();
// Back to the defaults of a fresh start (callbacks, levels, logging). For tests.
void resetMessenger();

// The report texts are bounded for display: a shown text holds at most 1023 characters.
constexpr int kMessageBufferSize = 1024;

void reportMessage(Severity severity, MessageModule module, const String& context, int id,
                   const MsgArg& a1 = {}, const MsgArg& a2 = {}, const MsgArg& a3 = {});
int askUser(int id, const MsgArg& a1 = {}, const MsgArg& a2 = {});
int checkAbort();

// The journal step of every report.
void writeSessionLogMessage(int severity, const String& text, int id);

// Where reports are journaled: writes the report as the journal's comment line and answers
// true, or answers false when no journal is open. The command journal installs it while it
// is open; empty: no journal.
using JournalSink = std::function<bool(int severity, const String& text)>;
void setJournalSink(JournalSink sink);

// Fatal report of a failed internal check or an unsupported operation; never returns.
[[noreturn]] void fatalError(const char* file, int line);
int fileReferenceCode(const char* fileName);

// Ends the program through the installed handler; never returns.
[[noreturn]] void endProgram(int exitCode, const String& lastReport = String());
void setProgramEndHandler(ProgramEndHandler handler);   // empty: the default (exit)

#define TW_FATAL() ::tw::fatalError(__FILE__, __LINE__)
#define TW_CHECK(cond) \
  do {                 \
    if (!(cond)) ::tw::fatalError(__FILE__, __LINE__); \
  } while (0)

// File names. The extension includes its dot (".cfg").
// A name without an extension gets it appended; a name ending in it is copied; any other
// extension is a FATAL report "File name extension must be %s".
String changeExtension(const String& name, const char* extension);
// The name up to its last "."; false when it has none.
bool stripExtension(const String& name, String& out);
class AtomicFile;

// The copy of a file that a write is about to replace, kept beside it as its backup, with the
// file's permission bits. The copy goes through a temporary renamed over the backup: one that
// fails leaves the earlier backup whole. Within one run a file's first backup survives: once the run has replaced a
// file that stood before it, its backup keeps the file as it was before the run, and no later
// write of the run copies over it (a file the run made afresh is backed up as it was before
// its next write).
class FileBackup {
public:
  // Copies `file`, when it is a file, to `backup`, unless this run already replaced the file
  // that `backup` keeps.
  FileBackup(const String& file, const String& backup);
  ~FileBackup();
  FileBackup(FileBackup&&) noexcept;
  FileBackup& operator=(FileBackup&&) noexcept;
  // True when the copy was made now.
  bool made() const { return made_; }
  // The earlier backup back in place of the copy made now (the write it served failed); the
  // file itself where the file system allows (see AtomicFile::commitKeeping), none where none
  // stood. False when it could not be put back.
  bool putBack();
  // Once the write has replaced the file: the run keeps this backup from now on, and a copy
  // that could not be made is said, a WARNING of `context` naming the backup and why. A write
  // that failed replaced nothing: it says nothing of the backup.
  void replaced(const String& context);

private:
  std::string file_;
  std::string backup_;
  std::string failure_;   // why an existing file was not copied; empty when it was
  bool existed_ = false;  // a file stood at the name before this write
  bool made_ = false;
  std::unique_ptr<AtomicFile> copy_;   // keeps the earlier backup while the write lasts
};
// A block file's backup: ".bak" in place of the final ".cfg" ("top.v2.cfg" to "top.v2.bak").
FileBackup backupDesignFile(const String& cfgName);
String blockBackupName(const String& cfgName);
// The backup of the design file: the name with ".bak" appended ("adder.des.bak"), which the
// top block's "adder.bak" beside it must not overwrite.
FileBackup backupFileBeside(const String& fileName);
// As at the start of a run: no file replaced yet. For tests.
void resetBackups();
// The name of a file made from a design name in `directory`: refused with an ERROR when the
// name would leave that directory (a separator, "." or "..").
bool designFileName(const String& directory, const String& name, const char* extension,
                    String& out);
// The length of the longest name a write of `path` takes (its temporary, or its backup
// `backup`'s) when that passes the file system's limit on a name, given in `limit`; 0 when
// every name fits.
std::size_t fileNameOverLimit(const String& path, const String& backup, long& limit);

// The files no output may replace: the inputs of the run (the files named on the driver's
// command line, added by `addRunInput`) and the files the installed source names (the open
// design's design and block files and the netlist it was imported from).
void addRunInput(const String& path);
using InputFileSource = std::function<std::vector<String>()>;
void setInputFileSource(InputFileSource source);   // empty: none
void resetRunInputs();                              // no inputs and no source
// True, after an ERROR of `module` and `context` naming the output and the file, when
// writing `path` would replace one of those files. Files are compared, not texts: another
// spelling of a file (a relative path, "./", a link) is the same file. A file that does not
// exist yet is no one's input.
bool outputReplacesInput(MessageModule module, const String& context, const String& path);

}  // namespace tw

namespace tw {

// Start-up: keeps a reserve and installs the out-of-memory handler of operator new, which
// frees the reserve and reports FATAL "Internal Error: %s" ("insufficient memory"), so
// ending the program with code 1; once the reserve is gone it aborts at once. The reserve is
// one block big enough for that report to be made from it.
void installOutOfMemoryHandler();
// Storage the object pools take from the system themselves (not through operator new):
// `take` is tried again after each call of the installed out-of-memory handler, as operator
// new does, so a shortage there is reported the same way; without a handler, bad_alloc.
template <class Take>
auto takeSystemStorage(Take take) -> decltype(take()) {
  for (;;) {
    if (auto* storage = take()) return storage;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The Session Log's form of a report: "%s: %d: %s" of severity name, id and text.
String sessionLogLine(int severity, const String& text, int id);

// The Session Log's text, kept under 16384 characters by dropping its older half.
class SessionLog {
public:
  static constexpr std::size_t kLimit = 16384;
  void append(int severity, const String& text, int id);
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

private:
  std::string text_;
};

}  // namespace tw
