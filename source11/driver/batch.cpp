// tarnwell-batch: the headless driver, the windowless front of the command session. Opens
// design files and netlists as the session does, prints every report on standard error in
// the Session Log's form, and answers every question with its default.
//
// Exit code: 0 when every file opened, 1 when one did not (or a FATAL report ended the run),
// 2 for a command line it cannot use.

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "driver/batchses.h"
#include "files/reader.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"
#include "script/journal.h"
#include "session/edsess.h"

namespace {

void usage() {
  std::cerr << "usage: tarnwell-batch [-l journal] [--check FILE] [FILE.edn | FILE.des]...\n"
               "  FILE.edn       import the netlist, write its .des and .cfg files beside it\n"
               "                 and open the design\n"
               "  FILE.des       open the design\n"
               "  --check FILE   read FILE's keyword records and report what is wrong\n"
               "  -l FILE        journal the session into FILE\n";
}

// Reads every top-level record of a file through the generic reader.
int checkRecords(const char* path) {
  std::ifstream in(tw::normalizeSeparators(tw::String(path)).c_str());
  if (!in) {
    tw::reportMessage(tw::Severity::Error, tw::MessageModule::Reader, tw::String(), 49183, path);
    return 1;
  }
  tw::ReaderPosition position{tw::String(path)};
  int status = 0;
  int records = tw::readKeywordRecords(in, status);
  std::cerr << path << ": " << records << " record(s), status " << status << "\n";
  return status >= 3 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  tw::installOutOfMemoryHandler();
  tw::messenger().display = [](int severity, const tw::String& text, int id) {
    std::cerr << tw::sessionLogLine(severity, text, id) << "\n";
  };
  // No one to ask: every question takes its default answer.
  tw::messenger().question = [](const tw::String&, int) { return 0; };
  std::cerr << "Tarnwell " << tw::buildVersion() << " (headless)\n";
  // The program's one edit session: the design's part is asked of it.
  tw::EditSession editSession;
  tw::setEditSession(&editSession);
  tw::BatchSession session;
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    if ((std::strcmp(argv[i], "-l") == 0 || std::strcmp(argv[i], "-L") == 0) && i + 1 < argc) {
      if (!tw::openJournal(tw::String(argv[++i]))) std::cerr << "cannot open journal\n";
    } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
      result |= checkRecords(argv[++i]);
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      usage();
      return 0;
    } else if (argv[i][0] == '-') {
      std::cerr << "tarnwell-batch: unknown option " << argv[i] << "\n";
      usage();
      return 2;
    } else {
      // One design at a time, as in the session: each file is closed before the next.
      if (!session.openFile(tw::String(argv[i]))) result |= 1;
      session.closeDesign();
    }
  }
  tw::closeJournal();
  tw::setEditSession(nullptr);
  return result;
}
