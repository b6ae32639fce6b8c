#pragma once
// Support for the device tests: a fixture that starts each test with no part, die,
// package map or delay parameters, settings of the test's own, and small writers of
// device files.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "devicestate.h"
#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw::test {

// A scratch directory of the running test's own: tests run in parallel processes.
inline std::string testScratchDirectory(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return scratchDirectory(prefix + "-" + info->test_suite_name() + "-" + info->name());
}

inline void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A complete die of the given size: every site is its own IOB's site and its own pad, and
// pin k lies at the k-th site counting BOTTOM 0.., TOP 0.., LEFT 0.., RIGHT 0.. (99 pins fit
// on every die). One line per entry, so tests can edit single entries.
// A site as the die file writes it: side letter and position ("B12").
inline std::string dieSiteText(int side, int position) {
  std::string text(1, "BTLR"[side]);
  text += std::to_string(position);
  return text;
}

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

// Points TARNWELL_INI at a settings file of the test's own and restores it afterwards.
class ScopedSettings {
public:
  explicit ScopedSettings(const std::string& file, const std::string& text) {
    if (const char* old = std::getenv("TARNWELL_INI")) {
      had_ = true;
      saved_ = old;
    }
    writeTextFile(file, text);
    setenv("TARNWELL_INI", file.c_str(), 1);
  }
  ~ScopedSettings() {
    if (had_) setenv("TARNWELL_INI", saved_.c_str(), 1);
    else unsetenv("TARNWELL_INI");
  }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
  bool had_ = false;
  std::string saved_;
};


class DeviceTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetDeviceState();
  }
  void TearDown() override {
    resetDeviceState();
    EngineTest::TearDown();
  }

  // The texts of the reports with that id.
  std::vector<std::string> reportTexts(int id) const {
    std::vector<std::string> texts;
    for (const Report& r : reports())
      if (r.id == id) texts.push_back(r.text);
    return texts;
  }
  bool sawText(const std::string& fragment) const {
    for (const Report& r : reports())
      if (r.text.find(fragment) != std::string::npos) return true;
    return false;
  }
};

}  // namespace tw::test
