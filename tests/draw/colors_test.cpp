/*
 * Checks the colour table and the view flags against a settings file written for each test:
 * defaults from an empty file, values taken as written, and values saved and then loaded again.
 * The table is shared through colorTable(), so the tests overwrite it before a load; a stale entry
 * then can't pass for a loaded one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw/colors.h"
#include "foundation/profile.h"
#include "testsupport.h"

namespace tw {
namespace {

class ColorsTest : public test::EngineTest {
protected:
  void settings(const std::string& text) {
    std::string dir = test::scratchDirectory("colors");
    settings_ = std::make_unique<test::ScopedSettings>(dir + "/tarnwell.ini", text);
  }
  std::unique_ptr<test::ScopedSettings> settings_;
};

TEST_F(ColorsTest, AnEmptySettingsFileGivesTheDefaults) {
  settings("");
  colorTable().fill(7);
  loadUserColors();
  const ColorTable expected = {0,     255,   255,   255,   255,   16711680, 57568, 8553090, 65280,
                               65280, 65280, 65280, 65280, 255,   255,      57568, 255};
  EXPECT_EQ(colorTable(), expected);
  EXPECT_EQ(defaultColorTable(), expected);
  ViewOptions flags{};
  loadViewOptions(flags);
  const ViewOptions expectedFlags = {1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1};
  EXPECT_EQ(flags, expectedFlags);
}

TEST_F(ColorsTest, HandSetValuesFlagTwoAndRoleFifteenRoundTrip) {
  settings("[User Colors]\nMorvelColor3=1193046\nMorvelColor15=42\n"
           "[View Options]\nMorvelViewOption2=0\nMorvelViewOption10=257\n");
  loadUserColors();
  EXPECT_EQ(colorTable()[3], 0x123456u);   // used as written, 0x00BBGGRR
  EXPECT_EQ(colorTable()[15], 42u);
  // Loading changes the live table only; the defaults still give 255 for this role.
  EXPECT_EQ(defaultColorTable()[3], 255u);
  ViewOptions flags{};
  loadViewOptions(flags);
  EXPECT_EQ(flags[2], 0);
  // 257 is 0x101, which leaves 1.
  EXPECT_EQ(flags[10], 1);   // the low byte

  colorTable()[15] = 0x00a0b0c0;
  flags[2] = 1;
  flags[13] = 1;
  saveUserColors();
  saveViewOptions(flags);
  colorTable().fill(0);
  loadUserColors();
  EXPECT_EQ(colorTable()[15], 0x00a0b0c0u);
  EXPECT_EQ(colorTable()[3], 0x123456u);
  // The fallback of -5 is no flag value, so a key that was not saved can't pass for a 1.
  EXPECT_EQ(profileInt("View Options", "MorvelViewOption2", -5), 1);
  ViewOptions again{};
  loadViewOptions(again);
  EXPECT_EQ(again, flags);
}

}  // namespace
}  // namespace tw
