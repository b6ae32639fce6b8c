// tarnwell-batch: the headless driver, the windowless command session. Opens design files
// and netlists and runs scripts, in command-line order, through the program's one session: a
// design file or netlist first closes the design open before it (saving it when modified), a
// script acts on the open design, and the run ends with quit, which saves the design. Prints
// every report on standard error in the Session Log's form and answers every question with
// its default. The Script window's messages (syntax errors, unknown functions) go to standard
// error too; the echo of the script text is dropped.
//
// Exit code: 0 when everything succeeded; 1 when an open, a script or the final save failed,
// an ERROR or FATAL report was made, a statement of a script failed its check (an unknown
// function) or a built-in command refused its call (though the script ran on), a script
// was refused at its parse or check or ran to its end but its last statement had no value
// (said by ERROR 50341), on the command line or opened by a script alike, an output a
// script asked for (delay table, SDF file, timing report, configuration data) was not
// written, or the journal asked for was not opened or a write to it failed; 2 for a
// command line it cannot use.
// quit() in a script ends the run with the code earned so far; running out of memory ends
// it at once with code 1, as every FATAL report does.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/progress.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"
#include "script/scrsess.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace {

void usage() {
  std::cerr << "usage: tarnwell-batch [-l journal] [--check FILE] [FILE.edn | FILE.des | "
               "FILE.qsc | -]...\n"
               "  FILE.edn       import the netlist, write its .des and .cfg files beside it\n"
               "                 and open the design\n"
               "  FILE.des       open the design\n"
               "  FILE.qsc       run the script\n"
               "  -              run the script read from standard input\n"
               "  --check FILE   read FILE's keyword records and report what is wrong\n"
               "  -l FILE        journal the session into FILE (else [Log Files] Log when\n"
               "                 Logging is 1)\n";
}

// The journal of the run: the "-l" path, else the [Log Files] "Log" setting, opened when the
// option was given or "Logging" is 1. A journal that would empty a file the run reads, or any
// file that is no journal, or anything there that is no plain file (a FIFO, a device, a
// folder; "/dev/null" keeps no journal and is taken) is refused with an ERROR: 2 for the
// option's (the command line cannot be used), while the setting's leaves the run to go on
// without a journal. A journal asked for and not opened is said by a WARNING and fails the
// run (1), as an output not written does.
int startJournal(const char* optionPath) {
  tw::String path = optionPath ? tw::String(optionPath)
                               : tw::profileString("Log Files", "Log", "session.log");
  bool wanted = optionPath || tw::profileInt("Log Files", "Logging", 1) == 1;
  if (!tw::setJournalPath(path)) {
    // A journal asked for in a directory that does not exist is said, not silently dropped.
    if (!wanted) return 0;
    tw::reportMessage(tw::Severity::Warning, tw::MessageModule::Script, "Log", tw::kMsgCannotOpenFile, path);
    return 1;
  }
  if (!wanted) {
    tw::closeJournal();
    return 0;
  }
  if (tw::journalRefused()) return optionPath != nullptr ? 2 : 1;
  return tw::openJournal() ? 0 : 1;
}

// Reads every top-level record of a file through the generic reader.
int checkRecords(const char* path) {
  std::ifstream in(tw::normalizeSeparators(tw::String(path)).c_str());
  if (!in) {
    tw::reportMessage(tw::Severity::Error, tw::MessageModule::Reader, tw::String(),
                      tw::kMsgCannotOpenFile, path);
    return 1;
  }
  tw::skipByteOrderMark(in);
  tw::ReaderPosition position{tw::String(path)};
  int status = tw::kStatusClean;
  int records = tw::readKeywordRecords(in, status);
  std::cerr << path << ": " << records << " record(s), status " << status << "\n";
  return status >= tw::kStatusError ? 1 : 0;
}

// The progress texts of long operations, one a line on standard error; a terminal only, so
// that redirected output holds the reports alone.
class TerminalProgress : public tw::ProgressDisplay {
public:
  void begin(bool) override {}
  void end() override {}
  void showText(const tw::String& text, int) override {
    if (text.length() > 0) std::cerr << text << "\n";
  }
  void setRange(int, int) override {}
  void setPosition(int) override {}
};

// A design file or netlist (not a script): it takes the place of the open design.
bool opensDesign(const tw::String& path) {
  tw::String file, extension, name;
  if (!tw::baseFileName(tw::normalizeSeparators(path), file)) return false;
  if (!tw::splitFileName(file, extension, name)) return false;
  return extension == "des" || extension == "edn";
}

// Says each script that ran to its end and failed only because its last statement had no
// value, one run from the command line or one a script opened, since the last call: nothing
// else says why it failed the run.
void sayScriptsEndedWithoutValue() {
  static std::size_t said = 0;
  const std::vector<tw::String>& ended = tw::scriptsEndedWithoutValue();
  for (; said < ended.size(); ++said)
    tw::reportMessage(tw::Severity::Error, tw::MessageModule::Script, ended[said],
                      tw::kMsgScriptEndedWithoutValue);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is checked whole before anything is opened.
  for (int i = 1; i < argc; ++i) {
    bool takesValue = std::strcmp(argv[i], "-l") == 0 || std::strcmp(argv[i], "-L") == 0 ||
                      std::strcmp(argv[i], "--check") == 0;
    if (takesValue && i + 1 < argc) {
      ++i;
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::cerr << "tarnwell-batch: unknown option " << argv[i] << "\n";
      usage();
      return 2;
    }
  }
  tw::installOutOfMemoryHandler();
  // The code earned so far: a make rule must not take a flow whose step failed, or that
  // wrote no configuration, for a success.
  int result = 0;
  tw::messenger().display = [&result](int severity, const tw::String& text, int id) {
    std::cerr << tw::sessionLogLine(severity, text, id) << "\n";
    if (severity >= static_cast<int>(tw::Severity::Error)) result |= 1;
  };
  // No one to ask: every question takes its default answer.
  tw::messenger().question = [](const tw::String&, int) { return 0; };
  tw::setScriptOutputSink([](int channel, const tw::String& text, bool lineBreak) {
    if (channel != tw::kScriptMessageChannel) return;
    std::cerr << text;
    if (lineBreak) std::cerr << "\n";
  });
  std::cerr << "Tarnwell " << tw::buildVersion() << " (headless)\n";
  TerminalProgress terminalProgress;
  if (isatty(STDERR_FILENO)) tw::setProgressDisplay(&terminalProgress);
  // The program's one session: it opens the files, and the design's part is asked of it
  // (the setting's, else none: nobody chooses one).
  tw::CommandSession session;
  tw::setEditSession(&session);
  // The session's quit ends the run with code 0 when all went well: the code earned so far.
  tw::setProgramEndHandler([&result, &session](int code, const tw::String&) {
    if (code == 0) sayScriptsEndedWithoutValue();   // a script's quit() after one it opened
    if (session.unwrittenOutputs() > 0 || session.failedOpens() > 0 ||
        tw::scriptFaultCount() > 0 || tw::journalWriteFailed())
      result |= 1;
    std::fflush(nullptr);
    std::_Exit(code != 0 ? code : result);
  });
  const char* journalOption = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-l") == 0 || std::strcmp(argv[i], "-L") == 0) {
      if (i + 1 < argc) journalOption = argv[++i];
    } else if (std::strcmp(argv[i], "--check") == 0) {
      if (i + 1 < argc) tw::addRunInput(tw::String(argv[++i]));
    } else if (std::strcmp(argv[i], "-") != 0) {
      tw::addRunInputFile(tw::String(argv[i]));   // a design file with its block files
    }
  }
  const int journalStart = startJournal(journalOption);
  if (journalStart == 2) {
    tw::setEditSession(nullptr);
    return 2;
  }
  result |= journalStart;
  for (int i = 1; i < argc; ++i) {
    if ((std::strcmp(argv[i], "-l") == 0 || std::strcmp(argv[i], "-L") == 0) && i + 1 < argc) {
      ++i;
    } else if (std::strcmp(argv[i], "-") == 0) {
      if (!tw::runScriptStream(std::cin)) result |= 1;
      sayScriptsEndedWithoutValue();
    } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
      result |= checkRecords(argv[++i]);
    } else {
      // One design at a time: a design file or netlist closes the one before it; a script
      // acts on it.
      tw::String path(argv[i]);
      if (opensDesign(path) && session.design() != nullptr && !session.closeDesign()) result |= 1;
      if (!session.openFile(path)) result |= 1;
      sayScriptsEndedWithoutValue();
    }
  }
  // Saves the design and ends the program; back here only when the save failed.
  session.quit();
  tw::closeJournal();
  tw::setProgressDisplay(nullptr);
  tw::setEditSession(nullptr);
  return 1;
}
