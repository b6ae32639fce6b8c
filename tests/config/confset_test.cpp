// Configuration addresses: the packing of mode, column, column offset and row for the four
// device sizes, the address kinds and their descriptions, and the bus width.

#include <set>
#include <sstream>

#include "config/confset.h"
#include "testsupport.h"

namespace tw {
namespace {

// Checks address functions against literal values, a round trip of every cell byte and tables of
// hand-made fields. An address is built from zero, one field after another, and then given to the
// field readers, the kind tests and the description. The device size is shared state that decides
// where the fields lie, so it must be set before an address is built or read. A bad size, bus code
// or address kind ends the program, which arrives here as a ProgramEnded exception.
class ConfigAddressTest : public test::EngineTest {
protected:
  static uint32_t address(uint32_t mode, uint32_t column, uint32_t offset, uint32_t row) {
    // A setter replaces its own field and keeps the other bits, so the start must be zero.
    uint32_t a = 0;
    setAddressMode(a, mode);
    setAddressColumn(a, column);
    setAddressColumnOffset(a, offset);
    setAddressRow(a, row);
    return a;
  }

  static std::string described(uint32_t a) {
    std::ostringstream out;
    describeConfigAddress(out, a);
    return out.str();
  }
};

// The cells per side of the die that selects each device size (die sizes 3, 4, 6, 8).
constexpr int kCellsOfDeviceSize[4] = {48, 64, 96, 128};

TEST_F(ConfigAddressTest, ControlSpaceStartsWhereTheModeFieldSays) {
  setDeviceSize(0);
  EXPECT_EQ(address(3, 0, 0, 0), 0xc000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::DeviceConfig), 0xc000u);
  // MapLength is a count, not an address, so the control base is not added: 6 for 48 cells a side,
  // 12 for 96, one for every eight.
  EXPECT_EQ(controlRegisterAddress(ControlEntry::MapLength), 6u);
  setDeviceSize(2);
  // Wider row and column fields push the mode up: 3 << 14 is 0xc000 for size 0, 3 << 16 is 0x30000
  // for size 2.
  EXPECT_EQ(address(3, 0, 0, 0), 0x30000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::DeviceConfig), 0x30000u);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::Closing), 0x3002cu);
  EXPECT_EQ(controlRegisterAddress(ControlEntry::MapLength), 12u);
}

TEST_F(ConfigAddressTest, ColumnHalvesCombineIntoTheColumn) {
  setDeviceSize(1);
  uint32_t a = address(0, 17, 0, 0);
  // The high half is the group of four and the low half the place in it: 17 = 4 * 4 + 1.
  EXPECT_EQ(addressColumnLow(a), 1u);
  EXPECT_EQ(addressColumnHigh(a), 4u);
  uint32_t b = address(0, 1, 0, 0);
  setAddressColumnHigh(b, 4);
  EXPECT_EQ(addressColumn(b), 17u);
  // A value wider than its field is masked, not spilled into the next field.
  uint32_t c = address(2, 5, 1, 9);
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
    // Groups count from zero: 48 cells make 12 groups, so the last is 11; 128 cells make 32, so
    // the last is 31.
    EXPECT_EQ(maxBlockIndex(), n / 4 - 1);
    std::set<uint32_t> seen;
    for (int x = 0; x < n; ++x) {
      for (int y = 0; y < n; ++y) {
        for (int k = 0; k < 4; ++k) {
          uint32_t a = address(0, x, k, y);
          ASSERT_LT(a, 1u << addressWidth());
          ASSERT_LT(a, controlRegisterAddress(ControlEntry::DeviceConfig));
          ASSERT_EQ(addressColumn(a), uint32_t(x));
          ASSERT_EQ(addressRow(a), uint32_t(y));
          ASSERT_EQ(addressColumnOffset(a), uint32_t(k));
          ASSERT_EQ(isCellRegisterAddress(a), k == 3);
          // insert reports false for an address already in the set, that is, one shared by two
          // cell bytes.
          ASSERT_TRUE(seen.insert(a).second);
        }
      }
    }
    uint32_t last = address(0, n - 1, 0, n - 1);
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
    // Mode 1 takes the edge from the column and the index along it from the row; mode 2 swaps
    // them. The 7 goes into whichever coordinate is the index.
    if (c.mode == 1) {
      setAddressColumnLow(a, c.low);
      setAddressColumnHigh(a, c.high);
      setAddressRow(a, 7);
    } else {
      setAddressRowLow(a, c.low);
      setAddressRowHigh(a, c.high);
      setAddressColumn(a, 7);
    }
    // Side and index are checked for refused rows too: mode 2 with offset 3 is no IOB byte, yet
    // its side is still BOTTOM. A side other than NONE does not prove the kind.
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
    // A direction does not prove a multiplexer either: mode 2, offset 3, row low half 3 gives
    // N_CLOCK for column low halves 0 and 1, but the kind test accepts only the first of them.
    EXPECT_EQ(isMuxConfigAddress(a), c.mux);
    EXPECT_EQ(muxAddressDirection(a), c.direction);
  }
}

TEST_F(ConfigAddressTest, AlwaysWrittenAddresses) {
  setDeviceSize(0);
  uint32_t north = 0;
  setAddressMode(north, 2);
  setAddressRowLow(north, 3);
  EXPECT_TRUE(isAlwaysWrittenAddress(north));
  setAddressColumnOffset(north, 1);
  EXPECT_FALSE(isAlwaysWrittenAddress(north));
  uint32_t bottom = 0;
  setAddressMode(bottom, 2);
  setAddressRowLow(bottom, 1);
  setAddressColumnOffset(bottom, 1);
  EXPECT_TRUE(isAlwaysWrittenAddress(bottom));
  // The copy keeps mode and offset and moves only the row, from 1 to 11 * 4 + 2 = 46. Byte 1 is
  // always written at the bottom edge but not at the top.
  uint32_t top = bottom;
  setAddressRowLow(top, 2);
  setAddressRowHigh(top, static_cast<uint32_t>(maxBlockIndex()));
  EXPECT_FALSE(isAlwaysWrittenAddress(top));
}

TEST_F(ConfigAddressTest, DescriptionsOfEveryKind) {
  setDeviceSize(0);
  uint32_t max = static_cast<uint32_t>(maxBlockIndex());
  uint32_t mux = address(2, 0x12, 1, 0);
  // The halves replace the row 0 given above: 2 * 4 + 3 = 11, printed as 0xb.
  setAddressRowLow(mux, 3);
  setAddressRowHigh(mux, 2);
  uint32_t iob = address(2, 0x1a, 2, 0);
  setAddressRowLow(iob, 2);
  setAddressRowHigh(iob, max);
  uint32_t between = address(2, 5, 0, 0);
  setAddressRowLow(between, 1);
  setAddressRowHigh(between, 3);
  struct Case {
    uint32_t address;
    const char* text;
  } cases[] = {
      {mux, "# mux NORTH at 0x12 0xb, byte 0x1\n"},
      {address(0, 0x21, 3, 5), "# fu registers in column 0x21\n"},
      {address(0, 0x21, 2, 0x2f), "# fu 0x21,0x2f, byte 0x2\n"},
      {iob, "# iob TOP 0x1a, byte 0x2\n"},
      {0xc000, "# control device config\n"},
      {0xc004, "# control row wildcard\n"},
      {0xc005, "# control column wildcard\n"},
      {0xc00a, "# control mask byte 0x2\n"},
      {0xc01f, "# control map byte 0xf\n"},
      {0xc03a, "# control id byte 0xa\n"},
      {0xc02c, "# control\n"},
      // Neither a multiplexer nor an IOB byte, but its word starts with a mux byte.
      {between, "# inbetween address - wildcarding in use\n"},
  };
  // Control bytes are numbered within their area: mask bytes from 0xc008, map bytes from 0xc010
  // and id bytes from 0xc030, so 0xc03a is id byte 0xa.
  for (const Case& c : cases) EXPECT_EQ(described(c.address), c.text);
  EXPECT_FALSE(isMuxConfigAddress(between));
  EXPECT_FALSE(isIobEdgeAddress(between));

  // Mode 1 with column 5 * 4 + 1 = 21 and row 0 fits no kind, which ends the program instead of
  // printing a line.
  uint32_t nothing = address(1, 0, 0, 0);
  setAddressColumnLow(nothing, 1);
  setAddressColumnHigh(nothing, 5);
  EXPECT_THROW(described(nothing), test::ProgramEnded);
}

TEST_F(ConfigAddressTest, BusWordMaskFollowsTheBusWidth) {
  struct Case {
    int code, bits;
    uint32_t mask;
  } cases[] = {{0, 8, 0}, {4, 16, 1}, {8, 32, 3}};
  // The mask is the bytes in a bus word less one. Clearing its bits gives the word's first
  // address: 0x1237 stays for 8 bits, and becomes 0x1236 for 16 and 0x1234 for 32.
  for (const Case& c : cases) {
    setBusWidthCode(c.code);
    EXPECT_EQ(busWidthBits(), c.bits);
    EXPECT_EQ(busWordMask(), c.mask);
    EXPECT_EQ(0x1237u & ~busWordMask(), 0x1237u - (0x1237u & c.mask));
  }
  EXPECT_THROW(setBusWidthCode(2), test::ProgramEnded);
  EXPECT_THROW(setDeviceSize(4), test::ProgramEnded);
}

}  // namespace
}  // namespace tw
