#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/sexpr.h"
#include "script/journal.h"
#include "testsupport.h"

namespace tw::test {

std::string scratchDirectory(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(TW_TEST_BINARY_DIR) / "scratch" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void EngineTest::SetUp() {
  resetMessenger();
  resetTokenizer();
  symbolNameGenerator().reset();
  signalNameGenerator().reset();
  reports_.clear();
  journal_.str(std::string());
  attachJournal(&journal_);
  messenger().display = [this](int severity, const String& text, int id) {
    reports_.push_back({severity, text.c_str(), id});
  };
}

void EngineTest::TearDown() {
  closeJournal();
  resetMessenger();
}

bool EngineTest::sawReport(int id) const {
  for (const Report& r : reports_)
    if (r.id == id) return true;
  return false;
}

}  // namespace tw::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tw::setProgramEndHandler([](int code, const tw::String& text) {
    throw tw::test::ProgramEnded{code, text.c_str()};
  });
  return RUN_ALL_TESTS();
}
