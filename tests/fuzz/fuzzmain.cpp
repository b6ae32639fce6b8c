// The libFuzzer program of one reader (TW_FUZZ_READER names it). A FATAL report throws out
// of the input and ends the run as a crash: file input must never end the program.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "foundation/util.h"
#include "fuzzread.h"

namespace {

const tw::fuzz::Reader* reader = nullptr;
std::string scratch;

struct FatalReport : std::exception {
  const char* what() const noexcept override { return "FATAL report reached from file input"; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  reader = tw::fuzz::findReader(TW_FUZZ_READER);
  if (reader == nullptr) {
    std::fprintf(stderr, "no reader %s\n", TW_FUZZ_READER);
    std::abort();
  }
  // One scratch directory per process (fork mode runs many), removed at a normal exit.
  scratch = std::string("/tmp/tw-fuzz-") + TW_FUZZ_READER + "-" + std::to_string(getpid());
  tw::fuzz::prepareReaders(scratch);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
  tw::setProgramEndHandler([](int, const tw::String& text) {
    std::fprintf(stderr, "FATAL: %s\n", text.c_str());
    throw FatalReport();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader->read(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
