#pragma once
// Shared test support: fatal reports throw ProgramEnded instead of ending the process, and
// EngineTest resets the program-wide state and captures every report.

#include <gtest/gtest.h>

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

// A scratch directory under the build tree, made empty for each test that asks for it.
std::string scratchDirectory(const std::string& name);

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Reports seen by the display callback since SetUp (or the last clearReports).
  const std::vector<Report>& reports() const { return reports_; }
  void clearReports() { reports_.clear(); }
  bool sawReport(int id) const;
  // The journal's text since SetUp (the journal is attached to a string stream).
  std::string journalText() const { return journal_.str(); }

private:
  std::vector<Report> reports_;
  std::ostringstream journal_;
};

}  // namespace tw::test
