// Configuration settings: the identification area, the output file name, the format flags
// and the defaults a fresh start brings back.

#include <cstring>

#include "configtest.h"
#include "session/edsess.h"

namespace tw {
namespace {

// Checks what the settings start as, how one bears on another and which values are refused. They
// are shared program state, reached through free functions, through an edit session and, for speed
// and width, through device-configuration words passed out. Steps within a test build on what the
// earlier ones left, so their order matters. A format has to be chosen before the output is named,
// because the name takes its extension from it.
class ConfigSettingsTest : public test::ConfigTest {};

TEST_F(ConfigSettingsTest, IdentificationArea) {
  const uint8_t kSizeCode[4] = {2, 1, 4, 3};
  for (int size = 0; size < 4; ++size) {
    SCOPED_TRACE(size);
    restartProgram();
    setDeviceSize(size);
    uint32_t base = controlRegisterAddress(ControlEntry::DeviceConfig);
    // The filler makes the bytes wrong beforehand, so the zeros and the text below must come from
    // the fill. Byte 0, the device configuration, is not checked.
    for (uint32_t i = 0; i < 64; ++i) setControlRegisterByte(base + i, 0x5a);
    fillIdentificationArea();
    for (uint32_t i = 1; i < 48; ++i) ASSERT_EQ(controlRegisterByte(base + i), 0) << i;
    std::string text;
    for (uint32_t i = 48; i < 63; ++i) text += static_cast<char>(controlRegisterByte(base + i));
    EXPECT_EQ(text, "Morvel Sarnac  ");
    // The last byte is a code for the size, not its number: size 0 gives 2, size 2 gives 4.
    EXPECT_EQ(controlRegisterByte(base + 63), kSizeCode[size]);
  }
}

TEST_F(ConfigSettingsTest, FormatsAndTheirFlags) {
  EXPECT_TRUE(adhSelected());
  EXPECT_EQ(outputFormat(), 2);
  EXPECT_EQ(paddingCycles(), 5);
  // Set while ADH is chosen. The other two formats report 0, yet the last row finds 9 again:
  // changing the format hides the value without losing it.
  setPaddingCycles(9);
  struct Case {
    int code;
    bool mcs, rbt, adh;
    const char* extension;
    int padding;
  } cases[] = {
      {0, true, false, false, "mcs", 0},
      {1, false, true, false, "rbt", 0},
      {2, false, false, true, "adh", 9},
  };
  for (const Case& c : cases) {
    setOutputFormat(c.code);
    EXPECT_EQ(outputFormat(), c.code);
    EXPECT_EQ(mcsSelected(), c.mcs);
    EXPECT_EQ(rbtSelected(), c.rbt);
    EXPECT_EQ(adhSelected(), c.adh);
    String extension;
    EXPECT_TRUE(currentFormatExtension(extension));
    EXPECT_EQ(extension, c.extension);
    EXPECT_EQ(paddingCycles(), c.padding);
  }
  // The flags are independent; ADH wins over MCS, MCS over raw bits.
  setMcsSelected(true);
  // The loop ended on ADH, so all three flags are now on.
  setRbtSelected(true);
  String extension;
  currentFormatExtension(extension);
  EXPECT_EQ(extension, "adh");
  setAdhSelected(false);
  currentFormatExtension(extension);
  EXPECT_EQ(extension, "mcs");
  setMcsSelected(false);
  setRbtSelected(false);
  // With no flag on there is no extension, so asking for it ends the program, and so does naming
  // the output.
  EXPECT_THROW(currentFormatExtension(extension), test::ProgramEnded);
  EXPECT_THROW(setBitweaveOutputName(String("chip.des")), test::ProgramEnded);
  EXPECT_THROW(setOutputFormat(3), test::ProgramEnded);
  EXPECT_THROW(setConfigSerialSpeed(4), test::ProgramEnded);
}

TEST_F(ConfigSettingsTest, OutputNameTakesTheFormatsExtension) {
  std::string dir = enterScratch("confname");
  std::filesystem::create_directory(dir + "/work");
  struct Case {
    int format;
    std::string path, name;
  } cases[] = {
      {0, dir + "/work/chip.des", dir + "/work/chip.mcs"},
      {2, dir + "/work/chip", dir + "/work/chip.adh"},
      {1, "chip.v1.des", dir + "/chip.v1.rbt"},
      {2, dir + "\\work\\a%sb.des", dir + "/work/a%sb.adh"},   // "%" is no format here
      {0, "work/../work/x", dir + "/work/x.mcs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Only the last extension gives way to the format's: chip.v1.des becomes chip.v1.rbt, and a
    // name without one gains it.
    setOutputFormat(c.format);
    ASSERT_TRUE(setBitweaveOutputName(String(c.path)));
    String name;
    ASSERT_TRUE(bitweaveOutputName(name));
    // Both sides are resolved, so links and ".." make no difference; weakly_canonical accepts the
    // output files although they do not exist.
    EXPECT_EQ(std::filesystem::weakly_canonical(name.str()),
              std::filesystem::weakly_canonical(c.name));
    EXPECT_EQ(std::filesystem::path(name.str()).filename(),
              std::filesystem::path(c.name).filename());
  }
  // What cannot be resolved leaves no name, not the last one.
  EXPECT_FALSE(setBitweaveOutputName(String(dir + "/missing/chip.des")));
  String name;
  EXPECT_FALSE(bitweaveOutputName(name));
  EXPECT_FALSE(setBitweaveOutputName(String(dir + "/work/")));
  // A name is set again so that the clearing has something to remove.
  ASSERT_TRUE(setBitweaveOutputName(String("chip")));
  clearBitweaveOutputName();
  EXPECT_FALSE(bitweaveOutputName(name));
}

// A device-configuration word passed out sets the speed and the width of what follows; a
// width code of 12 names no width and leaves it.
TEST_F(ConfigSettingsTest, DeviceConfigurationWordTakesOverSpeedAndWidth) {
  setDeviceSize(0);
  // Bits 0 and 1 of 0x4b give speed 3, and 0x4b & 12 gives width code 8. No output needs to be
  // open for this.
  emitConfigWord(0xc000, 0x4b);
  EXPECT_EQ(busWidthCode(), 8);
  EXPECT_EQ(configSerialSpeed(), 3);
  emitConfigWord(0xc004, 0x04);   // another control register: nothing
  EXPECT_EQ(busWidthCode(), 8);
  // 0x0d & 12 is 12, so only the speed changes. The width stays at 8 rather than falling back to
  // the default 0.
  emitConfigWord(0xc000, 0x0d);
  EXPECT_EQ(busWidthCode(), 8);
  EXPECT_EQ(configSerialSpeed(), 1);
  emitConfigWord(0xc000, 0x04);
  EXPECT_EQ(busWidthCode(), 4);
  EXPECT_EQ(configSerialSpeed(), 0);
}

TEST_F(ConfigSettingsTest, DefaultsAndTheSessionsNames) {
  EXPECT_TRUE(bitweaveUseTtl());
  EXPECT_FALSE(gclkEnabled());
  EXPECT_TRUE(gclkOffDuringConfig());
  EXPECT_FALSE(gclkOffAfterConfig());
  EXPECT_TRUE(symEnabled());
  EXPECT_FALSE(ralEnabled());
  EXPECT_TRUE(prologueEnabled());
  EXPECT_EQ(endState(), 0);
  uint32_t address = 1, value = 1;
  EXPECT_FALSE(endStatePatch(address, value));
  setEndStatePatch(0x1234, 5);
  EXPECT_TRUE(endStatePatch(address, value));
  EXPECT_EQ(address, 0x1234u);
  EXPECT_EQ(value, 5u);
  clearEndStatePatch();
  EXPECT_FALSE(endStatePatch(address, value));
  setGclkOffAfterConfig(true);
  EXPECT_TRUE(gclkOffAfterConfig());
  disableInversionCompensation();
  EXPECT_TRUE(isInversionCompensationDisabled());
  enableInversionCompensation();
  EXPECT_FALSE(isInversionCompensationDisabled());

  // The session's forms reach the same settings; its global-clock pair speaks of "off".
  EditSession session;
  session.bitweaveSetBusWidth(8);
  EXPECT_EQ(busWidthCode(), 8);
  EXPECT_EQ(session.bitweaveBusWidth(), 8);
  // The session inverts on both setting and reading: false turns the setting on, and reads back as
  // false.
  session.bitweaveSetGclkEnabled(false);
  EXPECT_TRUE(gclkEnabled());
  EXPECT_FALSE(session.bitweaveGclkEnabled());
  session.bitweaveSetUseTtl(false);
  EXPECT_FALSE(session.bitweaveUseTtl());
  session.bitweaveSetRalEnabled(true);
  EXPECT_TRUE(ralEnabled());

  // Everything back to the defaults of a fresh start.
  setSelectionOnly(true);
  setWriteZeroData(true);
  setEndState(2);
  resetConfigSettings();
  EXPECT_EQ(busWidthCode(), 0);
  EXPECT_TRUE(bitweaveUseTtl());
  EXPECT_FALSE(gclkEnabled());
  EXPECT_FALSE(ralEnabled());
  EXPECT_FALSE(selectionOnly());
  EXPECT_FALSE(writeZeroData());
  EXPECT_EQ(endState(), 0);
  EXPECT_FALSE(gclkOffAfterConfig());
}

}  // namespace
}  // namespace tw
