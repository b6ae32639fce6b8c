// Inputs that fuzzing found to crash, hang or end the program, each read again by the reader
// that failed on it: every one must now be read to its end with the reader's own reports.
// The inputs are in tests/fuzz/regress/<reader>/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzzread.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegression, EveryInputIsReadWithoutEndingTheProgram) {
  fuzz::prepareReaders(scratchDirectory("fuzzregress"));
  const fs::path root = fs::path(TW_TEST_SOURCE_DIR) / "tests/fuzz/regress";
  ASSERT_TRUE(fs::is_directory(root));
  for (const fuzz::Reader& reader : fuzz::readers()) {
    if (!fs::is_directory(root / reader.name)) continue;
    for (const auto& entry : fs::directory_iterator(root / reader.name)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      SCOPED_TRACE(std::string(reader.name) + "/" + entry.path().filename().string());
      try {
        reader.read(text.str());
      } catch (const ProgramEnded& ended) {
        ADD_FAILURE() << "ended the program: " << ended.text;
      }
    }
  }
}

}  // namespace
}  // namespace tw::test
