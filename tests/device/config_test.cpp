// The configuration interface: bit ranges of configuration and used bytes, and the
// operations that an object does not support.

#include <cstdint>

#include "device/config.h"
#include "testsupport.h"

namespace tw {
namespace {

// Two banks of four bytes, as a cell holds them.
class ByteBank : public Configurable {
public:
  bool computeConfig() override { return true; }
  void writeConfig() override {}
  void setConfigByte(int i, uint8_t v) override { config[i] = v; }
  uint8_t configByte(int i) override { return config[i]; }
  void setUsedByte(int i, uint8_t v) override { used[i] = v; }
  uint8_t usedByte(int i) override { return used[i]; }

  uint8_t config[4] = {0, 0, 0, 0};
  uint8_t used[4] = {0, 0, 0, 0};
};

class BareConfigurable : public Configurable {
public:
  bool computeConfig() override { return true; }
  void writeConfig() override {}
};

class ConfigurableTest : public test::EngineTest {};

TEST_F(ConfigurableTest, ConfigBitRanges) {
  struct Case {
    int index;
    uint8_t before, value;
    int low, high;
    uint8_t after;
  } cases[] = {
      {2, 0x05, 1, 7, 7, 0x85},   {2, 0x85, 0, 7, 7, 0x05},   {0, 0xFF, 0x3, 1, 2, 0xFF},
      {0, 0x00, 0x3, 1, 2, 0x06}, {0, 0x00, 0xF, 2, 3, 0x0C},   // value bits beyond the range drop
      {1, 0x5A, 0x7, 5, 3, 0x5A},   // an empty range writes the byte back unchanged
      {3, 0x00, 0xFF, 6, 9, 0xC0},  // bits above 7 fall away
      {3, 0xFF, 0x00, 0, 7, 0x00},
  };
  for (const Case& c : cases) {
    ByteBank bank;
    bank.config[c.index] = c.before;
    bank.setConfigBits(c.index, c.value, c.low, c.high);
    EXPECT_EQ(bank.config[c.index], c.after) << c.low << ".." << c.high;
    EXPECT_EQ(bank.used[c.index], 0);
  }
  ByteBank bank;
  bank.setConfigBit(1, 1, 4);
  bank.setConfigBit(1, 3, 0);   // only bit 0 of the value counts
  EXPECT_EQ(bank.config[1], 0x11);
  EXPECT_EQ(bitRangeMask(2, 4), 0x1C);
  EXPECT_EQ(bitRangeMask(5, 4), 0);
}

TEST_F(ConfigurableTest, UsedBitRanges) {
  ByteBank bank;
  bank.used[1] = 0x10;
  bank.setUsedBits(1, true, 0, 3);
  EXPECT_EQ(bank.used[1], 0x1F);
  bank.setUsedBits(1, false, 0, 3);
  EXPECT_EQ(bank.used[1], 0x10);
  bank.setUsedBit(1, false, 4);
  EXPECT_EQ(bank.used[1], 0x00);
  bank.setUsedBits(2, true, 3, 1);
  EXPECT_EQ(bank.used[2], 0x00);
  EXPECT_EQ(bank.config[1], 0x00);
}

TEST_F(ConfigurableTest, UnsupportedOperationsAreFatal) {
  BareConfigurable c;
  uint32_t address;
  EXPECT_THROW(c.connectFromConfig(), test::ProgramEnded);
  EXPECT_THROW(c.configWord(0), test::ProgramEnded);
  EXPECT_THROW(c.setConfigWord(0, 0), test::ProgramEnded);
  EXPECT_THROW(c.usedWord(0), test::ProgramEnded);
  EXPECT_THROW(c.configAddress(0, address), test::ProgramEnded);
  EXPECT_THROW(c.setChildByte(0, 0, 0, 0), test::ProgramEnded);
  EXPECT_THROW(c.childByte(0, 0, 0), test::ProgramEnded);
  EXPECT_THROW(c.setChildUsedByte(0, 0, 0, 0), test::ProgramEnded);
  EXPECT_THROW(c.childUsedByte(0, 0, 0), test::ProgramEnded);
  EXPECT_THROW(c.markUsed(true), test::ProgramEnded);
  // The bit operations reach the bytes through the virtual byte access.
  EXPECT_THROW(c.setConfigBit(0, 1, 0), test::ProgramEnded);
  EXPECT_THROW(c.setUsedBit(0, true, 0), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
