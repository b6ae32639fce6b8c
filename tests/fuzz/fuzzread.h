#pragma once
// The readers of outside input as the fuzz programs and the fuzz regression test drive them.
// Each takes one input's bytes, puts the program-wide state back as a fresh program has it,
// hands the bytes to the reader as a user's file would reach it (a file in a scratch
// directory for the readers that take a file name) and resets the state again afterwards.
// A FATAL report ends the program through the installed end handler: the fuzz programs let
// it throw out of the input (a finding), the test catches it.

#include <string>
#include <string_view>
#include <vector>

namespace tw::fuzz {

struct Reader {
  const char* name;   // the fuzz program is fuzz_<name>; regression inputs in regress/<name>/
  void (*read)(std::string_view input);
};

// Every reader fuzzed.
const std::vector<Reader>& readers();
const Reader* findReader(std::string_view name);

// The directory under which the readers write their inputs and the files beside them; made
// (empty) by the first call, before the first input.
void prepareReaders(const std::string& scratchDirectory);

}  // namespace tw::fuzz
