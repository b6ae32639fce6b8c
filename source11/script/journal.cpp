#include "script/journal.h"

#include <fstream>
#include <memory>
#include <ostream>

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
  return true;
}

void attachJournal(std::ostream* stream) {
  closeJournal();
  journal().stream = stream;
}

void closeJournal() {
  JournalState& j = journal();
  j.stream = nullptr;
  j.file.reset();
}

bool journalOpen() {
  bool open;
  journalStream(open);
  return open;
}

}  // namespace tw
