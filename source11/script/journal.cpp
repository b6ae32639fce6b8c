#include "script/journal.h"

#include <fstream>
#include <memory>
#include <ostream>

#include "foundation/util.h"

namespace tw {
namespace {

struct JournalState {
  std::unique_ptr<std::ofstream> file;
  std::ostream* stream = nullptr;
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
  out << text.c_str() << '\n';
  out.flush();
  return true;
}

// A text as a quoted script text: a quote or backslash in it cannot end the text.
void writeScriptText(std::ostream& out, const String& text) {
  out << '"';
  for (char c : text.view()) {
    if (c == '\n') {
      out << "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  out << '"';
}

}  // namespace

std::ostream& journalStream(bool& open) {
  JournalState& j = journal();
  open = j.stream != nullptr && j.stream->good();
  return j.stream ? *j.stream : nullStream();
}

bool openJournal(const String& path) {
  JournalState& j = journal();
  closeJournal();
  auto file = std::make_unique<std::ofstream>(path.c_str(), std::ios::trunc);
  if (!*file) return false;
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

void closeJournal() {
  JournalState& j = journal();
  setJournalSink(nullptr);
  j.stream = nullptr;
  j.file.reset();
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
  writeScriptText(out, path);
  out << ");\n";
  out.flush();
}

}  // namespace tw
