#include "device/die.h"

#include <fstream>
#include <vector>

#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

struct DieState {
  int size = Die::kMaxSize;
  int cellsPerSide = 16 * Die::kMaxSize;
  std::vector<DieIobRecord> iobs;
};

DieState& die() {
  static DieState state;
  return state;
}

}  // namespace

int Die::size() { return die().size; }
int Die::cellsPerSide() { return die().cellsPerSide; }

int Die::wireLength(Level level) {
  switch (level.value()) {
    case Level::LEVEL0: return 1;
    case Level::LEVEL1: return 4;
    case Level::LEVEL2: return 16;
    case Level::LEVEL3: return die().cellsPerSide;
    default: TW_FATAL();
  }
}

bool Die::hasTables() { return !die().iobs.empty(); }

const DieIobRecord& dieIobRecord(Side side, int position) {
  static const DieIobRecord kNoRecord;
  TW_CHECK(side >= 0 && side < 4 && position >= 0 && position < die().cellsPerSide);
  if (die().iobs.empty()) return kNoRecord;
  return die().iobs[side * die().cellsPerSide + position];
}

// Reads the header of directory/"8410.die" only: the die's name and its size.
bool readDieFile(const String& directory, const Part*) {
  String path = joinPath(normalizeSeparators(directory), String("8410.die"));
  std::ifstream in(path.c_str(), std::ios::binary);
  String word, name;
  int size = 0;
  if (!in || !readSymbol(in, word) || !(word == "DIE") || !readSymbol(in, name) ||
      !readInteger(in, size) || size < Die::kMinSize || size > Die::kMaxSize)
    return false;
  die().size = size;
  die().cellsPerSide = 16 * size;
  die().iobs.assign(4 * static_cast<std::size_t>(die().cellsPerSide), DieIobRecord());
  return true;
}

void resetDieState() { die() = DieState(); }

}  // namespace tw
