#include "script/journal.h"

#include <fstream>
#include <memory>
#include <ostream>

#include "foundation/paths.h"
#include "foundation/util.h"

namespace tw {
namespace {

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

const char kLogContext[] = "Log";

}  // namespace

std::ostream& journalStream(bool& open) {
  JournalState& j = journal();
  open = j.stream != nullptr && j.stream->good();
  return j.stream ? *j.stream : nullStream();
}

void setJournalFileName(const String& path) { setJournalPath(path); }

bool setJournalPath(const String& path) {
  String directory, name;
  String normal = normalizeSeparators(path);
  if (!fullDirectoryName(normal, directory) || !baseFileName(normal, name)) return false;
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
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, 49230, j.directory);
    return false;
  }
  auto file = std::make_unique<std::ofstream>(j.fileName.c_str(), std::ios::trunc);
  if (!*file) {
    reportMessage(Severity::Warning, MessageModule::Script, kLogContext, 49183, journalPath());
    return false;
  }
  j.file = std::move(file);
  j.stream = j.file.get();
  return true;
}

void attachJournal(std::ostream* stream) {
  closeJournal();
  journal().stream = stream;
}

bool closeJournal() {
  JournalState& j = journal();
  j.stream = nullptr;
  j.file.reset();
  return true;
}

bool journalOpen() {
  bool open;
  journalStream(open);
  return open;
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
