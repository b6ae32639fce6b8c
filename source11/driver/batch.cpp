// tarnwell-batch: the headless driver. Runs design files, netlists and scripts against the
// engine with no window; reports go to standard error and questions take their default.

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "files/reader.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"
#include "script/journal.h"

namespace {

void usage() {
  std::cerr << "usage: tarnwell-batch [-l journal] [--check FILE]...\n"
               "  --check FILE   read FILE's keyword records and report what is wrong\n";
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
  tw::Thing file;
  char keyword[tw::kKeywordSize];
  int records = 0;
  while (tw::nextKeyword(in, keyword)) {
    tw::Thing record;
    tw::readUnknownKeyword(status, keyword, in, &file);
    ++records;
  }
  std::cerr << path << ": " << records << " record(s), status " << status << "\n";
  return status >= 3 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  tw::installOutOfMemoryHandler();
  tw::messenger().display = [](int severity, const tw::String& text, int id) {
    std::cerr << tw::sessionLogLine(severity, text, id) << "\n";
  };
  std::cerr << "Tarnwell " << tw::buildVersion() << " (headless)\n";
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    if ((std::strcmp(argv[i], "-l") == 0 || std::strcmp(argv[i], "-L") == 0) && i + 1 < argc) {
      if (!tw::openJournal(tw::String(argv[++i]))) std::cerr << "cannot open journal\n";
    } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
      result |= checkRecords(argv[++i]);
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      usage();
      return 0;
    } else {
      std::cerr << "tarnwell-batch: netlist import and design opening are not available yet: "
                << argv[i] << "\n";
      result = 2;
    }
  }
  tw::closeJournal();
  return result;
}
