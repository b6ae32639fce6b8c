#pragma once
// Support for the tests of layouts: a fixture that reads an authored die of 48 x 48 cells
// (every perimeter site is its own IOB and pad, except where a test edits the lines), starts
// with a fresh edit session and no serial numbers given out, and builds blocks of a design.

#include <fstream>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sobject.h"
#include "devicestate.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "session/edsess.h"
#include "testsupport.h"
#include "timing/dlyparam.h"

namespace tw::test {

class LayoutTest : public EngineTest {
protected:
  static constexpr int kDieSize = 3;   // tiles of 16 x 16 cells

  void SetUp() override {
    EngineTest::SetUp();
    resetDevice();
    resetSerialNumbers();
    setEditSession(&session_);
  }
  void TearDown() override {
    setEditSession(nullptr);
    resetDevice();
    EngineTest::TearDown();
  }

  static void resetDevice() { test::resetDeviceState(); }

  // The lines of the die: every site its own IOB and pad, the special pins along the sides.
  static std::vector<std::string> dieLines() {
    const int n = 16 * kDieSize;
    std::vector<std::string> lines{"DIE chip " + std::to_string(kDieSize)};
    for (int side = 0; side < 4; ++side)
      for (int p = 0; p < n; ++p) lines.push_back("IOB " + site(side, p) + " " + site(side, p) + " " + site(side, p));
    for (int code = 0; code < SpecialPin::kCount; ++code)
      lines.push_back(std::string(SpecialPin(code).nameText()) + " " + site(code / n, code % n) + " BI");
    return lines;
  }
  static std::string site(int side, int position) {
    return std::string(1, "BTLR"[side]) + std::to_string(position);
  }
  // Replaces the IOB line of a site.
  static void setIobLine(std::vector<std::string>& lines, const std::string& at,
                         const std::string& line) {
    for (std::string& l : lines)
      if (l.rfind("IOB " + at + " ", 0) == 0) l = line;
  }
  // Reads the lines as the die.
  void readDie(const std::vector<std::string>& lines) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = scratchDirectory(std::string("layout-") + info->test_suite_name() + "-" + info->name());
    std::ofstream out(dir + "/8410.die", std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    ASSERT_TRUE(readDieFile(String(dir.c_str()), nullptr));
  }

  // A function unit whose configuration its site takes without remark (a plain register).
  static SFu* unitOf(Block* block) {
    SFu* unit = block->createAutoNamedFunctionUnit();
    unit->setConfiguration(CombConfig::Q);
    unit->setRegisterOnOutput(false);
    unit->setRegisterProtected(false);
    return unit;
  }

  LayoutBlock* addBlock(const char* name) {
    auto* block = new LayoutBlock(&design);
    block->setName(String(name));
    design.addBlock(block);
    return block;
  }

  EditSession session_;   // outlives the design: its records refer to the layouts
  Design design;
};

}  // namespace tw::test
