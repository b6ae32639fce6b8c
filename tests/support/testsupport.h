#pragma once
// Shared test support: fatal reports throw ProgramEnded instead of ending the process;
// EngineTest starts and ends every test with the one reset of the program-wide state and
// captures every report and the journal; scratch directories, text files and settings of a
// test's own.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tstring.h"
#include "foundation/util.h"

namespace tw::test {

// Thrown by the test program's end handler in place of exiting.
struct ProgramEnded {
  int code;
  std::string text;
};

struct Report {
  int severity;
  std::string text;
  int id;
};

// A scratch directory under the build tree, made empty for each test that asks for it. It
// is the running test's own: tests run in parallel processes.
std::string scratchDirectory(const std::string& name);

void writeTextFile(const std::string& path, const std::string& text);
// The whole file; empty when it cannot be read.
std::string fileText(const std::string& path);

// Points TARNWELL_INI at a settings file of the test's own and restores it afterwards.
class ScopedSettings {
public:
  ScopedSettings(const std::string& file, const std::string& text);
  ~ScopedSettings();
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
  bool had_ = false;
  std::string saved_;
};

// A limit on the size of a file this process writes, as a full disk stands for: a write past
// it fails (SIGXFSZ ignored) until the limit goes out of scope.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  void (*signal_)(int) = SIG_DFL;
};

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // As a freshly started program within the test: the one reset of the program-wide state
  // (no session is installed afterwards), then the reports and the journal are captured
  // again. The reports seen so far stay.
  void restartProgram();

  // Reports seen by the display callback since SetUp (or the last clearReports).
  const std::vector<Report>& reports() const { return reports_; }
  void clearReports() { reports_.clear(); }
  bool sawReport(int id) const;
  // The texts of the reports with that id, in order.
  std::vector<std::string> reportTexts(int id) const;
  // Every report, a line each: severity, id and text (for a failing assertion to show).
  std::string reportLog() const {
    std::string log;
    for (const Report& r : reports_)
      log += std::to_string(r.severity) + " " + std::to_string(r.id) + " " + r.text + "\n";
    return log;
  }
  // Whether a report's text holds the fragment.
  bool sawText(const std::string& fragment) const;
  // The journal's text since SetUp (the journal is attached to a string stream).
  std::string journalText() const { return journal_.str(); }

private:
  void capture();

  std::vector<Report> reports_;
  std::ostringstream journal_;
};

}  // namespace tw::test
