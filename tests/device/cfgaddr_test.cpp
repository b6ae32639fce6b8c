// Configuration addresses: the packing of mode, column, column offset and row for the four
// device sizes, the address kinds, the bus width, and the control registers' image with the
// device configuration byte.

#include <set>

#include "devicetest.h"

namespace tw {
namespace {

using test::packedAddress;

class ConfigAddressTest : public test::DeviceTest {};

// The cells per side of the die that selects each device size (die sizes 3, 4, 6, 8).
constexpr int kCellsOfDeviceSize[4] = {48, 64, 96, 128};

TEST_F(ConfigAddressTest, ControlSpaceStartsWhereTheModeFieldSays) {
  setDeviceSize(0);
  EXPECT_EQ(packedAddress(3, 0, 0, 0), 0xc000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::DeviceConfig), 0xc000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::MapLength), 6u);
  setDeviceSize(2);
  EXPECT_EQ(packedAddress(3, 0, 0, 0), 0x30000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::DeviceConfig), 0x30000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::Closing), 0x3002cu);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::MapLength), 12u);
}

TEST_F(ConfigAddressTest, ColumnHalvesCombineIntoTheColumn) {
  setDeviceSize(1);
  uint32_t a = packedAddress(0, 17, 0, 0);
  EXPECT_EQ(addressColumnLow(a), 1u);
  EXPECT_EQ(addressColumnHigh(a), 4u);
  uint32_t b = packedAddress(0, 1, 0, 0);
  setAddressColumnHigh(b, 4);
  EXPECT_EQ(addressColumn(b), 17u);
  // A value wider than its field is masked, not spilled into the next field.
  uint32_t c = packedAddress(2, 5, 1, 9);
  setAddressRow(c, 0xffff);
  EXPECT_EQ(addressRow(c), 0x3fu);
  EXPECT_EQ(addressColumnOffset(c), 1u);
  EXPECT_EQ(addressColumn(c), 5u);
  EXPECT_EQ(addressMode(c), 2u);
}

// Every cell byte of every shipped die has an address of its own inside the address
// width, below the control space, that unpacks to the same fields; and the largest block
// index is that of the die's last group of four cells.
TEST_F(ConfigAddressTest, EveryDieSizePacksEveryCellByteApart) {
  for (int size = 0; size < 4; ++size) {
    SCOPED_TRACE(size);
    setDeviceSize(size);
    int n = kCellsOfDeviceSize[size];
    EXPECT_EQ(maxBlockIndex(), n / 4 - 1);
    std::set<uint32_t> seen;
    for (int x = 0; x < n; ++x) {
      for (int y = 0; y < n; ++y) {
        for (int k = 0; k < 4; ++k) {
          uint32_t a = packedAddress(0, x, k, y);
          ASSERT_LT(a, 1u << addressWidth());
          ASSERT_LT(a, controlRegisterAddress(ControlEntry::DeviceConfig));
          ASSERT_EQ(addressColumn(a), uint32_t(x));
          ASSERT_EQ(addressRow(a), uint32_t(y));
          ASSERT_EQ(addressColumnOffset(a), uint32_t(k));
          ASSERT_EQ(isCellRegisterAddress(a), k == 3);
          ASSERT_TRUE(seen.insert(a).second);
        }
      }
    }
    uint32_t last = packedAddress(0, n - 1, 0, n - 1);
    EXPECT_EQ(addressColumnHigh(last), uint32_t(maxBlockIndex()));
    EXPECT_EQ(addressRowHigh(last), uint32_t(maxBlockIndex()));
  }
}

TEST_F(ConfigAddressTest, IobEdgeAddressesNameTheirSide) {
  setDeviceSize(3);
  uint32_t max = static_cast<uint32_t>(maxBlockIndex());
  struct Case {
    uint32_t mode, offset, low, high;
    bool edge;
    int side;
  } cases[] = {
      {2, 0, 1, 0, true, Side::BOTTOM},
      {2, 2, 2, max, true, Side::TOP},
      {2, 3, 1, 0, false, Side::BOTTOM},   // the offset limit is the kind test's alone
      {1, 1, 1, 0, true, Side::LEFT},
      {1, 0, 2, max, true, Side::RIGHT},
      {1, 2, 1, 0, false, Side::LEFT},
      {2, 0, 1, 5, false, Side::NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset << " " << c.low << " " << c.high);
    uint32_t a = 0;
    setAddressMode(a, c.mode);
    setAddressColumnOffset(a, c.offset);
    if (c.mode == 1) {
      setAddressColumnLow(a, c.low);
      setAddressColumnHigh(a, c.high);
      setAddressRow(a, 7);
    } else {
      setAddressRowLow(a, c.low);
      setAddressRowHigh(a, c.high);
      setAddressColumn(a, 7);
    }
    EXPECT_EQ(isIobEdgeAddress(a), c.edge);
    EXPECT_EQ(iobAddressSide(a), c.side);
    EXPECT_EQ(iobAddressIndex(a), 7);
  }
}

TEST_F(ConfigAddressTest, MultiplexerAddressesNameTheirDirection) {
  setDeviceSize(3);
  struct Case {
    uint32_t mode, offset, rowLow, columnLow;
    bool mux;
    int direction;
  } cases[] = {
      {1, 0, 2, 0, true, Direction::WEST},      {1, 1, 2, 3, true, Direction::EAST},
      {2, 0, 0, 2, true, Direction::SOUTH},     {2, 2, 3, 1, true, Direction::NORTH},
      {2, 3, 3, 0, true, Direction::N_CLOCK},   {2, 3, 3, 1, false, Direction::N_CLOCK},
      {2, 1, 2, 0, false, Direction::MAGIC},    {1, 0, 0, 1, false, Direction::MAGIC},
      {0, 0, 0, 0, false, Direction::MAGIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset << " " << c.rowLow << " "
                                    << c.columnLow);
    uint32_t a = 0;
    setAddressMode(a, c.mode);
    setAddressColumnOffset(a, c.offset);
    setAddressRowLow(a, c.rowLow);
    setAddressColumnLow(a, c.columnLow);
    EXPECT_EQ(isMuxConfigAddress(a), c.mux);
    EXPECT_EQ(muxAddressDirection(a), c.direction);
  }
}

TEST_F(ConfigAddressTest, BusWordMaskFollowsTheBusWidth) {
  struct Case {
    int code, bits;
    uint32_t mask;
  } cases[] = {{0, 8, 0}, {4, 16, 1}, {8, 32, 3}};
  for (const Case& c : cases) {
    setBusWidthCode(c.code);
    EXPECT_EQ(busWidthBits(), c.bits);
    EXPECT_EQ(busWordMask(), c.mask);
    EXPECT_EQ(0x1237u & ~busWordMask(), 0x1237u - (0x1237u & c.mask));
  }
  EXPECT_THROW(setBusWidthCode(2), test::ProgramEnded);
  EXPECT_THROW(setDeviceSize(4), test::ProgramEnded);
}

TEST_F(ConfigAddressTest, DeviceConfigurationByte) {
  struct Case {
    bool ttl, gclk;
    int busCode, speed;
    uint8_t byte;
  } cases[] = {
      {true, false, 0, 0, 0x00},   // the defaults
      {false, false, 0, 0, 0x10},
      {true, true, 8, 3, 0x4b},
      {false, true, 4, 1, 0x55},
  };
  setDeviceSize(0);
  EXPECT_EQ(buildControlByte(), 0x00);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.byte));
    bitweaveSetUseTtl(c.ttl);
    setGclkEnabled(c.gclk);
    setBusWidthCode(c.busCode);
    setConfigSerialSpeed(c.speed);
    EXPECT_EQ(buildControlByte(), c.byte);
    // The device model reads it at the register, built afresh from the settings.
    setControlRegisterByte(0xc000, 0xee);
    EXPECT_EQ(controlRegisterByte(0xc000), c.byte);
    // Alone, whatever the bus width, as the word at the register.
    EXPECT_EQ(controlRegisterWord(0xc000), c.byte);
  }
}

TEST_F(ConfigAddressTest, ControlRegisterWordsFollowTheBusWidth) {
  setDeviceSize(2);
  for (uint32_t i = 0; i < 4; ++i) setControlRegisterByte(0x30010 + i, uint8_t(0x11 * (i + 1)));
  struct Case {
    int code;
    uint32_t word;
  } cases[] = {{0, 0x11}, {4, 0x2211}, {8, 0x44332211}};
  for (const Case& c : cases) {
    setBusWidthCode(c.code);
    EXPECT_EQ(controlRegisterWord(0x30010), c.word);
  }
  // A word reaching past the image, or an address outside it, is no control word.
  EXPECT_THROW(controlRegisterWord(0x3003e), test::ProgramEnded);
  EXPECT_THROW(controlRegisterWord(0x30040), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
