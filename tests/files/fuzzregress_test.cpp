// Inputs that fuzzing found to crash, hang or end the program, each read again by the reader
// that failed on it: every one must now be read to its end with the reader's own reports.
// The inputs are in tests/fuzz/regress/<reader>/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fuzzread.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FuzzRegression, EveryInputIsReadWithoutEndingTheProgram) {
  fuzz::prepareReaders(scratchDirectory("fuzzregress"));
  const fs::path root = fs::path(TW_TEST_SOURCE_DIR) / "tests/fuzz/regress";
  ASSERT_TRUE(fs::is_directory(root));
  for (const fuzz::Reader& reader : fuzz::readers()) {
    if (!fs::is_directory(root / reader.name)) continue;
    for (const auto& entry : fs::directory_iterator(root / reader.name)) {
      SCOPED_TRACE(std::string(reader.name) + "/" + entry.path().filename().string());
      try {
        reader.read(readAll(entry.path()));
      } catch (const ProgramEnded& ended) {
        ADD_FAILURE() << "ended the program: " << ended.text;
      }
    }
  }
}

// make fuzz's corpus keeps every seed, also seeds of one file name from different folders
// (the design reader's adder.des of the fixtures and of the golden files).
TEST(FuzzCorpus, EverySeedIsKept) {
  const std::string corpus = scratchDirectory("fuzzcorpus");
  const std::string command = "make --no-print-directory -s -C '" +
                              std::string(TW_TEST_SOURCE_DIR) +
                              "' fuzz-corpus FUZZ_READERS=design FUZZ_DIR='" + corpus + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::multiset<std::string> seeds, kept;
  for (const char* folder : {"tests/files/data/adder", "tests/files/golden"})
    seeds.insert(readAll(fs::path(TW_TEST_SOURCE_DIR) / folder / "adder.des"));
  for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "corpus/design"))
    kept.insert(readAll(entry.path()));
  EXPECT_EQ(kept, seeds);
}

}  // namespace
}  // namespace tw::test
