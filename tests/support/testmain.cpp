#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "script/progstat.h"
#include "session/journal.h"
#include "testsupport.h"

namespace tw::test {

std::string scratchDirectory(const std::string& name) {
  // CTest runs every test in a process of its own and many at once: a directory is kept
  // under the running test's name so that two tests asking for the same name never clear
  // each other's files.
  std::filesystem::path dir = std::filesystem::path(TW_TEST_BINARY_DIR) / "scratch";
  if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
    dir /= std::string(info->test_suite_name()) + "." + info->name();
  else
    dir /= "pid-" + std::to_string(getpid());
  dir /= name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScopedSettings::ScopedSettings(const std::string& file, const std::string& text) {
  if (const char* old = std::getenv("TARNWELL_INI")) {
    had_ = true;
    saved_ = old;
  }
  writeTextFile(file, text);
  setenv("TARNWELL_INI", file.c_str(), 1);
}

ScopedSettings::~ScopedSettings() {
  if (had_) setenv("TARNWELL_INI", saved_.c_str(), 1);
  else unsetenv("TARNWELL_INI");
}

void EngineTest::SetUp() {
  resetProgramState();
  reports_.clear();
  journal_.str(std::string());
  capture();
}

void EngineTest::TearDown() { resetProgramState(); }

void EngineTest::restartProgram() {
  resetProgramState();
  capture();
}

void EngineTest::capture() {
  attachJournal(&journal_);
  messenger().display = [this](int severity, const String& text, int id) {
    reports_.push_back({severity, text.c_str(), id});
  };
}

bool EngineTest::sawReport(int id) const {
  for (const Report& r : reports_)
    if (r.id == id) return true;
  return false;
}

std::vector<std::string> EngineTest::reportTexts(int id) const {
  std::vector<std::string> texts;
  for (const Report& r : reports_)
    if (r.id == id) texts.push_back(r.text);
  return texts;
}

bool EngineTest::sawText(const std::string& fragment) const {
  for (const Report& r : reports_)
    if (r.text.find(fragment) != std::string::npos) return true;
  return false;
}

namespace {

// Every test, with a fixture or without, starts and ends with the program-wide state of a
// fresh program.
class ProgramStateReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { resetProgramState(); }
  void OnTestEnd(const ::testing::TestInfo&) override { resetProgramState(); }
};

}  // namespace

}  // namespace tw::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tw::setProgramEndHandler([](int code, const tw::String& text) {
    throw tw::test::ProgramEnded{code, text.c_str()};
  });
  ::testing::UnitTest::GetInstance()->listeners().Append(new tw::test::ProgramStateReset);
  // CTest runs many test processes at once over one settings file: each works on a copy of
  // its own, so that a test that changes a setting (and a program it starts) changes it for
  // itself alone and never for a test that reads it meanwhile.
  std::filesystem::path own;
  if (const char* shared = std::getenv("TARNWELL_INI");
      shared != nullptr && *shared != '\0' && std::filesystem::is_regular_file(shared)) {
    own = tw::test::scratchDirectory("settings");   // no test runs yet: the process's own
    const std::string file = (own / "tarnwell.ini").string();
    tw::test::writeTextFile(file, tw::test::fileText(shared));
    setenv("TARNWELL_INI", file.c_str(), 1);
  }
  const int result = RUN_ALL_TESTS();
  if (!own.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
    std::filesystem::remove(own.parent_path(), ignored);   // only when nothing else is there
  }
  return result;
}
