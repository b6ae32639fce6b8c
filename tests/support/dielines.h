#pragma once
// Die files written by tests: a complete die of any size as one line per entry, so that a
// test can edit single entries, and reading such lines as the die.

#include <string>
#include <vector>

#include "device/die.h"
#include "device/specpin.h"
#include "testsupport.h"

namespace tw::test {

// A site as the die file writes it: side letter (0 BOTTOM, 1 TOP, 2 LEFT, 3 RIGHT) and
// position ("B12").
inline std::string dieSiteText(int side, int position) {
  std::string text(1, "BTLR"[side]);
  text += std::to_string(position);
  return text;
}

// A complete die of the given size (16 x size cells per side): every site is its own IOB's
// site and its own pad, and pin k lies at the k-th site counting BOTTOM 0.., TOP 0..,
// LEFT 0.., RIGHT 0.. (99 pins fit on every die).
inline std::vector<std::string> completeDieLines(int size) {
  int n = 16 * size;
  std::vector<std::string> lines;
  lines.push_back("DIE chip " + std::to_string(size));
  for (int side = 0; side < 4; ++side) {
    for (int p = 0; p < n; ++p) {
      std::string at = dieSiteText(side, p);
      lines.push_back("IOB " + at + " " + at + " " + at);
    }
  }
  for (int code = 0; code < SpecialPin::kCount; ++code) {
    std::string line = SpecialPin(code).nameText();
    line += " ";
    line += dieSiteText(code / n, code % n);
    line += " BI";
    lines.push_back(line);
  }
  return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Removes the line that starts with the prefix (followed by a blank); answers whether one did.
inline bool dropLine(std::vector<std::string>& lines, const std::string& prefix) {
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (it->compare(0, prefix.size() + 1, prefix + " ") == 0) {
      lines.erase(it);
      return true;
    }
  }
  return false;
}

// Replaces the line that starts with the prefix (followed by a blank).
inline bool replaceLine(std::vector<std::string>& lines, const std::string& prefix,
                        const std::string& line) {
  for (std::string& l : lines) {
    if (l.compare(0, prefix.size() + 1, prefix + " ") == 0) {
      l = line;
      return true;
    }
  }
  return false;
}

// Reads the lines as the die (the default die file "8410.die" in a scratch directory of
// the test's own).
inline void readDieLines(const std::vector<std::string>& lines) {
  std::string dir = scratchDirectory("die");
  writeTextFile(dir + "/8410.die", joinLines(lines));
  ASSERT_TRUE(readDieFile(String(dir.c_str()), nullptr));
}

// Reads a complete die of the given size.
inline void useDie(int size) {
  readDieLines(completeDieLines(size));
  ASSERT_EQ(Die::cellsPerSide(), 16 * size);
}

}  // namespace tw::test
