/*
 * Keeps one program-wide journal stream, with the directory and file name it is opened under. A
 * path is set first and opened afterwards; a stream owned by the caller can be attached instead.
 * Both ways install journalReport as the sink for reports, and closing removes it again. Writers
 * fetch the stream through journalStream and test its flag before they write, and each line is
 * flushed as soon as it is complete.
 */
#include "script/journal.h"

#include <fstream>
#include <memory>
#include <ostream>

#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "script/scrval.h"

namespace tw {
namespace {

// Writers go through stream. file owns that object when openJournal made it and is null for an
// attached stream, which the caller must keep alive until the journal is closed.
struct JournalState {
  std::unique_ptr<std::ofstream> file;
  std::ostream* stream = nullptr;
  String directory;
  String fileName;
};

JournalState& journal() {
  static JournalState j;
  return j;
}

std::ostream& nullStream() {
  static std::ofstream sink;   // never opened: writes are dropped
  return sink;
}

// The Messenger's journal step: a report as a comment line, so the journal stays a script.
bool journalReport(int severity, const String& text) {
  bool open = false;
  std::ostream& out = journalStream(open);
  if (!open) return false;
  out << "// ";
  if (severity != static_cast<int>(Severity::Info)) out << severityName(severity) << ": ";
  // A comment line carries no line end of its own: a line break in a report would leave
  // its rest uncommented in a journal that is replayed.
  for (char c : text.view()) out << (c == '\n' || c == '\r' ? ' ' : c);
  out << '\n';
  out.flush();
  return true;
}


const char kLogContext[] = "Log";

}  // namespace

std::ostream& journalStream(bool& open) {
  JournalState& j = journal();
  // A stream in a failed state counts as not open, although it is still the one returned.
  open = j.stream != nullptr && j.stream->good();
  return j.stream ? *j.stream : nullStream();
}

void setJournalFileName(const String& path) { setJournalPath(path); }

bool setJournalPath(const String& path) {
  String directory, name;
  String normal = normalizeSeparators(path);
  if (!fullDirectoryName(normal, directory) || !baseFileName(normal, name)) return false;
  // Closing waits until both parts of the path are known, so a bad path leaves a running journal
  // untouched.
  closeJournal();
  JournalState& j = journal();
  j.directory = directory;
  j.fileName = name;
  return true;
}

bool openJournal() {
  JournalState& j = journal();
  if (j.stream) return true;
  if (j.fileName.isEmpty()) return false;
  DirectoryGuard back;
  if (!changeDirectory(j.directory)) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgErrorOpeningDirectory, j.directory);
    return false;
  }
  // The bare file name is enough here, because the current directory is now the journal's.
  auto file = std::make_unique<std::ofstream>(j.fileName.c_str(), std::ios::trunc);
  if (!*file) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, kMsgCannotOpenFile, journalPath());
    return false;
  }
  // State and sink change only after the file has opened, so a failed attempt leaves no half-open
  // journal.
  j.file = std::move(file);
  j.stream = j.file.get();
  setJournalSink(journalReport);
  return true;
}

void attachJournal(std::ostream* stream) {
  closeJournal();
  journal().stream = stream;
  if (stream != nullptr) setJournalSink(journalReport);
}

bool closeJournal() {
  JournalState& j = journal();
  // The sink goes first, so that no report reaches a stream being torn down. An attached stream is
  // merely forgotten, not closed.
  setJournalSink(nullptr);
  j.stream = nullptr;
  j.file.reset();
  return true;
}

bool journalOpen() {
  bool open;
  journalStream(open);
  return open;
}

void journalOpenFile(const String& path) {
  bool open = false;
  std::ostream& out = journalStream(open);
  if (!open) return;
  out << "open(";
  writeQuotedText(out, path.c_str());
  out << ");\n";
  out.flush();
}

String journalPath() {
  JournalState& j = journal();
  return joinPath(j.directory, j.fileName);
}

void resetJournal() {
  closeJournal();
  JournalState& j = journal();
  j.directory = String();
  j.fileName = String();
}

}  // namespace tw
