// The top tile: its sites and iterators, and the configuration bytes and words it reads
// and writes by address, for every address kind and bus width.

#include <functional>
#include <set>

#include "device/edgemux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routemux.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::ProgramEnded;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                NC = Direction::N_CLOCK, SC = Direction::S_CLEAR;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;

class HighTileTest : public test::TileTest {
protected:
  // Taken from a tree of its own, so that the tile under test makes no cell for it.
  uint32_t edgeAddress(int x, int y, Direction d, int k) {
    HighTile scratch(nullptr);
    uint32_t a;
    EXPECT_TRUE(scratch.cellCreate(Point(x, y))->edgeConfigAddress(d, k, a));
    return a;
  }
  // The address of byte k of the I/O block at a side position.
  static uint32_t iobAddress(Side side, int position, int k) {
    uint32_t a = 0;
    uint32_t max = static_cast<uint32_t>(maxBlockIndex());
    if (side == Side::BOTTOM || side == Side::TOP) {
      setAddressMode(a, 2);
      setAddressColumn(a, static_cast<uint32_t>(position));
      setAddressRowLow(a, side == Side::BOTTOM ? 1 : 2);
      setAddressRowHigh(a, side == Side::BOTTOM ? 0 : max);
    } else {
      setAddressMode(a, 1);
      setAddressRow(a, static_cast<uint32_t>(position));
      setAddressColumnLow(a, side == Side::LEFT ? 1 : 2);
      setAddressColumnHigh(a, side == Side::LEFT ? 0 : max);
    }
    setAddressColumnOffset(a, static_cast<uint32_t>(k));
    return a;
  }
};

TEST_F(HighTileTest, FreshTileHasNoSites) {
  HighTile& chip = top();
  EXPECT_EQ(chip.newGlobalIterator()->first(), nullptr);
  EXPECT_EQ(chip.newIobIterator()->first(), nullptr);
  EXPECT_EQ(chip.newPadIterator()->first(), nullptr);
  EXPECT_EQ(chip.newEdgeMuxIterator()->first(), nullptr);
  EXPECT_EQ(chip.muxIterator()->first(), nullptr);
  EXPECT_EQ(chip.newSiteIterator()->first(), nullptr);
  EXPECT_EQ(chip.cellsPerSide(), 128);
  EXPECT_EQ(chip.tilesPerSide(), 8);
}

TEST_F(HighTileTest, PadsAreMadeOnceAndWalked) {
  HighTile& chip = top();
  PhObject* pad = chip.siteCreate(PadCoord(Side::LEFT, 3));
  ASSERT_NE(dynamic_cast<PhPad*>(pad), nullptr);
  EXPECT_EQ(chip.siteCreate(PadCoord(Side::LEFT, 3)), pad);
  EXPECT_EQ(chip.siteAt(PadCoord(Side::LEFT, 3)), pad);
  EXPECT_EQ(chip.objectAt(PadCoord(Side::LEFT, 3)), pad);
  EXPECT_EQ(chip.siteAt(PadCoord(Side::LEFT, 4)), nullptr);
  PhObject* second = chip.siteCreate(PadCoord(Side::BOTTOM, 100));
  std::unique_ptr<Iterator> pads = chip.newPadIterator();
  EXPECT_EQ(pads->first(), second);   // BOTTOM comes before LEFT
  EXPECT_EQ(pads->next(), pad);
  EXPECT_EQ(pads->next(), nullptr);
  std::unique_ptr<Iterator> sites = chip.newSiteIterator();
  EXPECT_EQ(sites->first(), second);
  EXPECT_EQ(sites->next(), pad);
  EXPECT_EQ(sites->next(), nullptr);
  EXPECT_EQ(pad->siteTile(), &chip);

  EXPECT_TRUE(chip.deleteObjectAt(PadCoord(Side::LEFT, 3)));
  EXPECT_TRUE(chip.deleteObjectAt(PadCoord(Side::BOTTOM, 100)));
  EXPECT_EQ(chip.newPadIterator()->first(), nullptr);   // walks every entry, finds none
}

TEST_F(HighTileTest, EdgeMultiplexersTakeTheirOwnEntries) {
  HighTile& chip = top();
  std::vector<PhMux*> made;
  for (const EdgeMuxCoord& c :
       {EdgeMuxCoord(L0, Side::BOTTOM, 9), EdgeMuxCoord(L1, Side::BOTTOM, 9),
        EdgeMuxCoord(L2, Side::BOTTOM, 9), EdgeMuxCoord(L3, Side::BOTTOM, 9),
        EdgeMuxCoord::fromDirection(L1, NC, 9), EdgeMuxCoord::fromDirection(L2, SC, 9),
        EdgeMuxCoord(L2, Side::TOP, 9), EdgeMuxCoord(L1, Side::RIGHT, 127)}) {
    PhMux* mux = chip.muxCreate(c);
    ASSERT_NE(dynamic_cast<PhEdgeMux*>(mux), nullptr);
    EXPECT_TRUE(mux->constCoord()->equals(c));
    EXPECT_EQ(chip.muxAt(c), mux);
    EXPECT_EQ(chip.muxObjectCreate(c), mux);
    made.push_back(mux);
  }
  std::set<PhMux*> distinct(made.begin(), made.end());
  EXPECT_EQ(distinct.size(), made.size());
  int walked = 0;
  std::unique_ptr<Iterator> it = chip.muxIterator();
  for (Thing* m = it->first(); m != nullptr; m = it->next()) ++walked;
  EXPECT_EQ(walked, 8);
}

TEST_F(HighTileTest, ValidCoordinates) {
  HighTile& chip = top();
  EXPECT_FALSE(chip.isValidCoord(PadCoord(Side::LEFT, 128)));
  EXPECT_TRUE(chip.isValidCoord(PadCoord(Side::LEFT, 127)));
  EXPECT_FALSE(chip.isValidCoord(IobCoord(Side::TOP, -1)));
  EXPECT_TRUE(chip.isValidCoord(PfuCoord(Point(0, 127))));
  EXPECT_FALSE(chip.isValidCoord(PfuCoord(Point(128, 0))));
  EXPECT_TRUE(chip.isValidCoord(GlobalCoord(GlobalSignal::GLOBAL_CLK)));
  EXPECT_TRUE(chip.isValidCoord(EdgeMuxCoord(L1, Side::LEFT, 500)));   // not a site kind
  EXPECT_TRUE(chip.containsPoint(Point(127, 0)));
  EXPECT_FALSE(chip.containsPoint(Point(-1, 0)));
}

TEST_F(HighTileTest, QueriesNeverCreate) {
  HighTile& chip = top();
  EXPECT_EQ(chip.objectAt(RouteMuxCoord(Point(5, 6), L0, N)), nullptr);
  EXPECT_EQ(chip.objectAt(EdgeMuxCoord(L2, Side::TOP, 4)), nullptr);
  EXPECT_EQ(chip.siteAt(PfuCoord(Point(5, 6))), nullptr);
  EXPECT_EQ(chip.siteAt(GlobalCoord(GlobalSignal::GLOBAL_ONE)), nullptr);
  EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
  EXPECT_EQ(chip.newEdgeMuxIterator()->first(), nullptr);
  EXPECT_EQ(chip.configByteAt(cellConfigAddress(Point(5, 6), 1), false), 0);
  EXPECT_EQ(chip.configByteAt(cellConfigAddress(Point(5, 6), 1), true), 0xFF);
  EXPECT_EQ(chip.configByteAt(edgeAddress(6, 11, N, 2), true), 0xFF);
  EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
}

// Each address kind reaches the bytes of its owner, and nothing else.
TEST_F(HighTileTest, BytesByAddressKind) {
  HighTile& chip = top();
  struct Case {
    const char* kind;
    uint32_t address;
    std::function<uint8_t()> owner;
  };
  std::vector<Case> cases = {
      {"cell", cellConfigAddress(Point(5, 6), 1),
       [&] { return chip.cellAt(Point(5, 6))->configByte(1); }},
      {"cell register", cellConfigAddress(Point(5, 6), 3),
       [&] { return chip.cellAt(Point(5, 6))->configByte(3); }},
      {"north edge", edgeAddress(6, 11, N, 2),
       [&] { return chip.cellAt(Point(6, 11))->childByte(2, N, 6); }},
      {"south edge", edgeAddress(6, 8, S, 1),
       [&] { return chip.cellAt(Point(6, 8))->childByte(1, S, 6); }},
      {"east edge", edgeAddress(7, 9, E, 0),
       [&] { return chip.cellAt(Point(7, 9))->childByte(0, E, 9); }},
      {"west edge", edgeAddress(8, 9, Direction::WEST, 0),
       [&] { return chip.cellAt(Point(8, 9))->childByte(0, Direction::WEST, 9); }},
      {"clock chain", edgeAddress(5, 3, NC, 0),
       [&] { return chip.cellAt(Point(4, 3))->configByte(4); }},
      {"bottom iob", iobAddress(Side::BOTTOM, 9, 2), [&] { return chip.childByte(2, Side::BOTTOM, 9); }},
      {"top iob", iobAddress(Side::TOP, 127, 0), [&] { return chip.childByte(0, Side::TOP, 127); }},
      {"left iob", iobAddress(Side::LEFT, 40, 1), [&] { return chip.childByte(1, Side::LEFT, 40); }},
      {"right iob", iobAddress(Side::RIGHT, 0, 0), [&] { return chip.childByte(0, Side::RIGHT, 0); }},
      {"control", controlRegisterAddress(ControlEntry::RowWildcard),
       [&] { return controlRegisterByte(controlRegisterAddress(ControlEntry::RowWildcard)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_TRUE(chip.holdsConfigAddress(c.address));
    uint8_t value = std::string(c.kind) == "cell register" ? 1
                    : std::string(c.kind) == "clock chain" ? 0x0B
                                                           : 0xA5;
    chip.setConfigByteAt(c.address, value);
    EXPECT_EQ(c.owner(), value);
    EXPECT_EQ(chip.configByteAt(c.address, false), value);
    // The same through the Configurable slots of the top tile (cell and I/O-block bytes go
    // through their sites there).
    if (isMuxConfigAddress(c.address)) {
      EXPECT_EQ(chip.configByte(static_cast<int>(c.address)), value) << std::hex << c.address;
    }
  }
  // The used marks: none set yet, and a cell register has none at all.
  EXPECT_EQ(chip.configByteAt(cellConfigAddress(Point(5, 6), 1), true), 0);
  chip.markUsed(true);
  EXPECT_EQ(chip.configByteAt(cellConfigAddress(Point(5, 6), 3), true), 0);
  EXPECT_EQ(chip.configByteAt(iobAddress(Side::LEFT, 40, 1), true), 0xFF);
  EXPECT_EQ(chip.configByteAt(controlRegisterAddress(ControlEntry::RowWildcard), true), 0);
}

TEST_F(HighTileTest, AddressesThatNameNoByte) {
  HighTile& chip = top();
  // The clock chain's second stages live only in columns 4k and 4k + 3.
  uint32_t a = edgeAddress(4, 3, NC, 0);
  setAddressColumn(a, 5);
  EXPECT_THROW(chip.setConfigByteAt(a, 1), ProgramEnded);
  // Mode 2, column offset 3, a row that is no block edge: no kind at all.
  uint32_t none = 0;
  setAddressMode(none, 2);
  setAddressColumnOffset(none, 3);
  setAddressRowLow(none, 1);
  setAddressColumnLow(none, 1);
  EXPECT_FALSE(chip.holdsConfigAddress(none));
  EXPECT_THROW(chip.configByteAt(none, false), ProgramEnded);
}

TEST_F(HighTileTest, AddressesOffASmallerDieAreIgnored) {
  useShippedDie("8403");   // 48 cells: the address fields reach further
  HighTile& chip = top();
  uint32_t cell = cellConfigAddress(Point(50, 2), 0);
  uint32_t edge = cellConfigAddress(Point(2, 2), 0);
  setAddressMode(edge, 1);
  setAddressColumnLow(edge, 3);
  setAddressRow(edge, 60);
  uint32_t iob = iobAddress(Side::BOTTOM, 55, 0);
  for (uint32_t a : {cell, edge, iob}) {
    EXPECT_FALSE(chip.holdsConfigAddress(a)) << std::hex << a;
    chip.setConfigByteAt(a, 0x77);
    EXPECT_EQ(chip.configByteAt(a, false), 0);
    EXPECT_EQ(chip.configByteAt(a, true), 0xFF);
  }
  EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
}

// Rows are the lowest address bits: the bytes of rows 8-11 of a column make one 32-bit word.
TEST_F(HighTileTest, WordsByBusWidth) {
  HighTile& chip = top();
  uint32_t a = cellConfigAddress(Point(5, 8), 0);
  for (int row = 0; row < 4; ++row)
    chip.setConfigByteAt(cellConfigAddress(Point(5, 8 + row), 0), static_cast<uint8_t>(0x11 * (row + 1)));
  struct Case {
    int code;
    uint32_t word;
  } cases[] = {{0, 0x11}, {4, 0x2211}, {8, 0x44332211}};
  for (const Case& c : cases) {
    setBusWidthCode(c.code);
    EXPECT_EQ(chip.configWord(a), c.word) << c.code;
    uint32_t b = cellConfigAddress(Point(9, 20), 2);
    chip.setConfigWord(b, 0xCAFEF00D);
    uint32_t mask = c.code == 0 ? 0xFF : c.code == 4 ? 0xFFFF : 0xFFFFFFFF;
    EXPECT_EQ(chip.configWord(b), 0xCAFEF00D & mask);
  }
  // A 32-bit word over a 4 x 4 tile's rows holds its south and north edge bytes; the two
  // between them belong to nothing and read 0.
  uint32_t south = edgeAddress(6, 4, S, 0);
  chip.setConfigByteAt(south, 0xCD);
  chip.setConfigByteAt(edgeAddress(6, 7, N, 0), 0xAB);
  EXPECT_EQ(chip.configWord(south), 0xAB0000CDu);
  chip.setConfigWord(south, 0x12345678);
  EXPECT_EQ(chip.configByteAt(edgeAddress(6, 7, N, 0), false), 0x12);
  // Of a word holding a clock chain's second stage only that byte's marks count.
  uint32_t clock = edgeAddress(4, 3, NC, 0) & ~busWordMask();
  chip.cellCreate(Point(4, 3))->setUsedByte(4, 0x03);
  EXPECT_EQ(chip.usedWord(clock), 0xF3000000u);
}

TEST_F(HighTileTest, WrittenAddresses) {
  HighTile& chip = top();
  setBusWidthCode(8);
  chip.resetWrittenAddresses();
  uint32_t a = cellConfigAddress(Point(5, 9), 1);
  EXPECT_FALSE(chip.wasAddressWritten(a));
  chip.markAddressWritten(a, true);
  uint32_t base = a & ~3u;
  for (uint32_t b = base; b < base + 4; ++b) EXPECT_TRUE(chip.wasAddressWritten(b));
  EXPECT_FALSE(chip.wasAddressWritten(base + 4));
  uint32_t control = controlRegisterAddress(ControlEntry::DeviceConfig);
  chip.markAddressWritten(control, true);
  EXPECT_FALSE(chip.wasAddressWritten(control));
  chip.resetWrittenAddresses();
  EXPECT_FALSE(chip.wasAddressWritten(a));

  test::RecordingWriter writer;
  setCurrentConfigWriter(&writer);
  setBusWidthCode(0);
  chip.writeConfigWord(a, 5);
  chip.writeConfigWord(a, 6);                                   // already written
  chip.writeConfigWord(cellConfigAddress(Point(1, 1), 0), 0);   // zero data
  chip.writeConfigWord(control, 0);                             // written even when zero
  chip.setRewriteAllowed(true);
  chip.writeConfigWord(a, 7);
  std::vector<std::pair<uint32_t, uint32_t>> expected = {{a, 5}, {control, 0}, {a, 7}};
  EXPECT_EQ(writer.words, expected);
}

// The configuration is computed by every multiplexer of the tree; one that cannot select its
// driver makes the answer false without stopping the others.
TEST_F(HighTileTest, ComputingTheConfigurationAsksEveryone) {
  HighTile& chip = top();
  chip.cellCreate(Point(5, 7))->createAllMuxes();
  PhMux* edge = chip.muxCreate(EdgeMuxCoord(L1, Side::LEFT, 7));
  EXPECT_TRUE(chip.computeConfig());
  // An edge multiplexer driving a cell's neighbour wire: not a wire it can select.
  PhConn* bad = chip.muxObjectCreate(RouteMuxCoord(Point(5, 6), L0, N));
  bad->inputAt(0)->attachDriver(edge->outputAt(0));
  PhConn* good = chip.muxObjectCreate(RouteMuxCoord(Point(5, 7), L1, N));
  good->inputAt(0)->attachDriver(chip.muxObjectCreate(RouteMuxCoord(Point(5, 3), L1, N))->outputAt(0));
  EXPECT_FALSE(chip.computeConfig());
  EXPECT_EQ(static_cast<PhMux*>(good)->select(), 9);
  bad->inputAt(0)->detach();
  EXPECT_TRUE(chip.computeConfig());

  // The tile-edge bytes through the top tile's own byte slots.
  uint32_t a = edgeAddress(5, 7, N, 2);
  chip.setConfigByte(static_cast<int>(a), 0x03);   // code bits 2-3
  EXPECT_EQ(static_cast<PhMux*>(good)->select(), 13);
}

}  // namespace
}  // namespace tw
