// The tile tree: cells and their multiplexer slots on every shipped die, the wire-end
// levels, the child arithmetic and skip counts of the cell scans, the cell iterator, the
// cell fields, the 4 x 4 tile edge bytes and their addresses, release and deletion.

#include <set>

#include "device/edgemxcd.h"
#include "device/magicmux.h"
#include "device/midtile.h"
#include "device/phfu.h"
#include "device/phpad.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::ProgramEnded;

const Direction N = Direction::NORTH, S = Direction::SOUTH, E = Direction::EAST,
                W = Direction::WEST, NC = Direction::N_CLOCK;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2, L3 = Level::LEVEL3;

class TilesTest : public test::TileTest {};

int existingMuxes(LowTile& cell) {
  int count = 0;
  std::unique_ptr<Iterator> it = cell.muxIterator();
  for (Thing* m = it->first(); m != nullptr; m = it->next()) ++count;
  return count;
}

// Every cell of every shipped die gets all its multiplexers, each in the slot its
// coordinate names; only the clock slot of the top row and the clear slot of the bottom
// row stay empty. The whole tree then goes again.
TEST_F(TilesTest, EveryCellOfEveryShippedDieHoldsItsMultiplexers) {
  for (const char* device : {"8403", "8404", "8406", "8410"}) {
    SCOPED_TRACE(device);
    useShippedDie(device);
    HighTile& chip = top();
    int n = chip.cellsPerSide();
    ASSERT_EQ(n, Die::cellsPerSide());
    int misplaced = 0, wrongCount = 0;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        LowTile* cell = chip.cellCreate(Point(x, y));
        cell->createAllMuxes();
        int expected = cell->muxCount() - (y == n - 1 ? 1 : 0) - (y == 0 ? 1 : 0);
        if (existingMuxes(*cell) != expected) ++wrongCount;
        for (int slot = 0; slot < cell->muxCount(); ++slot) {
          PhMux* mux = cell->muxInSlot(slot);
          if (mux == nullptr) continue;
          int group, index;
          mux->constCoord()->tileSlot(group, index);
          if (index != slot || chip.objectAt(*mux->constCoord()) != mux) ++misplaced;
        }
      }
    }
    EXPECT_EQ(wrongCount, 0);
    EXPECT_EQ(misplaced, 0);
    EXPECT_TRUE(chip.release(0));
    EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
  }
}

TEST_F(TilesTest, SlotCountsAndCreatedMultiplexers) {
  struct Case {
    int x, y, slots, created;
  } cases[] = {
      {5, 6, 8, 8},      // inside a 4 x 4 block: X1-X3, magic, one per direction
      {3, 3, 15, 15},    // the north and east ends of a 4-cell block
      {3, 5, 11, 11},    // the east end only
      {15, 15, 17, 17},  // the north and east ends of a 16-cell block
      {0, 0, 17, 16},    // the chip's bottom row has no clear multiplexer
      {0, 127, 17, 16},  // the top row no clock multiplexer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(LowTile::slotCount(c.x, c.y), c.slots);
    LowTile* cell = top().cellCreate(Point(c.x, c.y));
    EXPECT_EQ(cell->muxIterator()->first(), nullptr);
    EXPECT_EQ(cell->muxAt(NearMuxCoord(Point(c.x, c.y), N)), nullptr);
    std::unique_ptr<Iterator> all = cell->completeMuxIterator();
    int count = 0;
    for (Thing* m = all->first(); m != nullptr; m = all->next()) ++count;
    EXPECT_EQ(count, c.created);
  }
}

TEST_F(TilesTest, WireEndLevels) {
  struct Case {
    int x, y;
    Direction d;
    Level level;
  } cases[] = {
      {127, 127, N, L3}, {127, 127, E, L3}, {127, 127, S, L0}, {127, 127, W, L0},
      {16, 0, W, L2},    {16, 0, S, L3},    {5, 15, N, L2},    {5, 11, N, L1},
      {5, 10, N, L0},    {8, 4, S, L1},     {3, 3, NC, L1},    {5, 6, NC, L1},
  };
  for (const Case& c : cases) {
    LowTile* cell = top().cellCreate(Point(c.x, c.y));
    EXPECT_EQ(cell->wireEndLevel(c.d), c.level) << c.x << "," << c.y << " " << c.d;
  }
  EXPECT_THROW(top().cellCreate(Point(1, 1))->wireEndLevel(Direction::MAGIC), ProgramEnded);
}

TEST_F(TilesTest, ChildArithmetic) {
  EXPECT_EQ(scaleByChildSize(-1, 4), 0);
  EXPECT_EQ(scaleByChildSize(-5, 4), -1);
  EXPECT_EQ(scaleByChildSize(-17, 16), -1);
  EXPECT_EQ(scaleByChildSize(35, 16), 2);
  EXPECT_EQ(scaleByChildSize(7, 3), 2);
  EXPECT_EQ(top().childSize(), 16);
  EXPECT_EQ(top().childCreate(0, 0)->childSize(), 4);
  EXPECT_THROW(top().cellCreate(Point(2, 2))->childSize(), ProgramEnded);
}

TEST_F(TilesTest, TilesContainingAPoint) {
  HighTile& chip = top();
  EXPECT_EQ(chip.tileAt(Point(0, 0), L3), &chip);
  NewTile* block = chip.tileAt(Point(5, 9), L1);
  EXPECT_EQ(block->origin(), Point(4, 8));
  EXPECT_EQ(block->level(), L1);
  EXPECT_EQ(chip.tileAt(Point(5, 9), L2)->origin(), Point(0, 0));
  LowTile* cell = chip.cellCreate(Point(5, 9));
  EXPECT_EQ(chip.tileAt(Point(5, 9), L0), cell);
  // A cell asked for the tile of a higher level answers the tile that holds it.
  EXPECT_EQ(cell->tileAt(Point(5, 9), L1), block);
  EXPECT_EQ(cell->tileAt(Point(70, 3), L1)->origin(), Point(68, 0));
  EXPECT_EQ(block->cellCreate(Point(100, 100))->origin(), Point(100, 100));
}

TEST_F(TilesTest, CellScansSkipAbsentTiles) {
  HighTile& chip = top();
  int skip = 0;
  EXPECT_EQ(chip.cellAt(Point(40, 7), skip), nullptr);
  EXPECT_EQ(skip, 8);
  EXPECT_EQ(chip.cellAt(Point(40, 700), skip), nullptr);   // off the die
  EXPECT_EQ(skip, 1);

  NewTile* tile = chip.childCreate(1, 2);   // the 16 x 16 tile at (16, 32)
  ASSERT_EQ(tile->origin(), Point(16, 32));
  EXPECT_EQ(tile->cellAt(Point(18, 33), skip), nullptr);
  EXPECT_EQ(skip, 2);
  EXPECT_EQ(tile->cellAtDown(Point(18, 33), skip), nullptr);
  EXPECT_EQ(skip, 14);
  tile->childCreate(2, 0);
  EXPECT_EQ(tile->cellAtDown(Point(17, 33), skip), nullptr);
  EXPECT_EQ(skip, 7);
  // A point outside the tile is its parent's to answer.
  LowTile* far = chip.cellCreate(Point(100, 3));
  EXPECT_EQ(tile->cellAt(Point(100, 3), skip), far);
  EXPECT_EQ(skip, 1);
}

TEST_F(TilesTest, CellIteratorWalksRowsFromTheBottom) {
  HighTile& chip = top();
  EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
  std::vector<Point> points = {Point(127, 127), Point(3, 100), Point(40, 7), Point(0, 0),
                               Point(41, 7)};
  for (const Point& p : points) chip.cellCreate(p);
  std::vector<Point> forward, backward;
  CellIterator it = chip.cellIterator();
  for (LowTile* c = it.firstCell(); c != nullptr; c = it.nextCell()) forward.push_back(c->origin());
  for (LowTile* c = it.lastCell(); c != nullptr; c = it.prevCell()) backward.push_back(c->origin());
  std::vector<Point> expected = {Point(0, 0), Point(40, 7), Point(41, 7), Point(3, 100),
                                 Point(127, 127)};
  EXPECT_EQ(forward, expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(backward, expected);
  EXPECT_TRUE(it.contains(chip.cellAt(Point(3, 100))));
  EXPECT_FALSE(it.contains(&chip));
}

TEST_F(TilesTest, CellFields) {
  LowTile& cell = *top().cellCreate(Point(6, 6));
  cell.setConfigByte(4, 0x1A);   // low nibble only
  cell.setConfigByte(3, 6);      // only bit 0 of the value counts
  EXPECT_EQ(cell.configByte(3), 0);
  EXPECT_EQ(cell.configByte(4), 0x0A);
  cell.setConfigByte(3, 1);
  EXPECT_EQ(cell.configByte(3), 1);
  EXPECT_EQ(cell.configByte(4), 0x0A);
  cell.setConfigByte(4, 0x03);
  EXPECT_EQ(cell.configByte(3), 1);
  for (int i = 0; i < 3; ++i) {
    cell.setConfigByte(i, static_cast<uint8_t>(0x11 * (i + 1)));
    EXPECT_EQ(cell.configByte(i), 0x11 * (i + 1));
  }

  cell.setUsedByte(3, 0xFF);   // field 3 has no used mark
  EXPECT_EQ(cell.usedByte(3), 0);
  cell.setUsedByte(4, 0x05);
  EXPECT_EQ(cell.usedByte(4), 0xF5);
  cell.markUsed(true);
  EXPECT_EQ(cell.usedByte(0), 0xFF);
  EXPECT_EQ(cell.usedByte(2), 0xFF);
  EXPECT_EQ(cell.usedByte(4), 0xFF);
  cell.markUsed(false);
  EXPECT_EQ(cell.usedByte(1), 0);
  EXPECT_EQ(cell.usedByte(4), 0xF0);

  EXPECT_THROW(cell.configByte(5), ProgramEnded);
  EXPECT_THROW(cell.setConfigByte(-1, 0), ProgramEnded);
  EXPECT_THROW(cell.usedByte(5), ProgramEnded);
}

TEST_F(TilesTest, EdgeBytesAreSharedByTheCellsOfA4x4Tile) {
  HighTile& chip = top();
  LowTile& a = *chip.cellCreate(Point(5, 7));
  LowTile& b = *chip.cellCreate(Point(4, 4));   // same 4 x 4 tile
  LowTile& other = *chip.cellCreate(Point(9, 7));
  a.setChildByte(2, 0x5A, N, 5);
  EXPECT_EQ(b.childByte(2, N, 5), 0x5A);
  EXPECT_EQ(b.childByte(2, NC, 5), 0x5A);   // the clock chain uses the north side
  EXPECT_EQ(b.childByte(2, S, 5), 0);
  EXPECT_EQ(b.childByte(1, N, 5), 0);
  a.setChildByte(0, 0x33, W, 6);
  EXPECT_EQ(b.childByte(0, W, 6), 0x33);
  EXPECT_EQ(b.childByte(0, E, 6), 0);
  a.setChildUsedByte(0, 0x0F, E, 4);
  EXPECT_EQ(b.childUsedByte(0, E, 4), 0x0F);
  EXPECT_THROW(other.childByte(0, N, 5), ProgramEnded);   // position outside that tile
  EXPECT_THROW(a.childByte(3, N, 5), ProgramEnded);
  EXPECT_THROW(a.childByte(0, Direction::MAGIC, 5), ProgramEnded);

  chip.markUsed(true);
  EXPECT_EQ(b.childUsedByte(1, S, 6), 0xFF);
  EXPECT_EQ(other.usedByte(0), 0xFF);
  chip.markUsed(false);
  EXPECT_EQ(b.childUsedByte(0, E, 4), 0);
  EXPECT_EQ(a.usedByte(4), 0xF0);
}

TEST_F(TilesTest, EdgeConfigurationAddresses) {
  HighTile& chip = top();
  auto address = [&](int x, int y, Direction d, int k, bool& ok) {
    uint32_t a = 0xdead;
    ok = chip.cellCreate(Point(x, y))->edgeConfigAddress(d, k, a);
    return a;
  };
  bool ok;
  uint32_t east0 = address(7, 9, E, 0, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(address(7, 9, E, 1, ok), east0);   // k does not enter the east and west bytes
  EXPECT_EQ(addressMode(east0), 1u);
  EXPECT_EQ(muxAddressDirection(east0), E);
  EXPECT_EQ(addressColumn(east0), 7u);
  EXPECT_EQ(addressRow(east0), 9u);
  EXPECT_EQ(address(7, 9, E, 2, ok), 0u);
  EXPECT_FALSE(ok);

  uint32_t north2 = address(6, 11, N, 2, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(muxAddressDirection(north2), N);
  EXPECT_EQ(addressColumn(north2), 6u);
  EXPECT_EQ(addressRow(north2), 11u);
  EXPECT_EQ(addressColumnOffset(north2), 2u);
  address(6, 10, N, 0, ok);   // not the end of a 4-cell block
  EXPECT_FALSE(ok);
  address(6, 8, S, 3, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(muxAddressDirection(address(6, 8, S, 1, ok)), S);
  EXPECT_TRUE(ok);

  // The clock chain's second stage: columns 4k, 4k + 1 share 4k; 4k + 2, 4k + 3 share 4k + 3.
  for (auto [x, column] : {std::pair{4, 4}, {5, 4}, {6, 7}, {7, 7}}) {
    uint32_t a = address(x, 3, NC, 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(muxAddressDirection(a), NC);
    EXPECT_EQ(addressColumn(a), uint32_t(column));
    EXPECT_EQ(addressRow(a), 3u);
  }
  address(5, 5, Direction::MAGIC, 0, ok);
  EXPECT_FALSE(ok);
}

TEST_F(TilesTest, ReleaseDeletesWhatAgrees) {
  HighTile& chip = top();
  LowTile* cell = chip.cellCreate(Point(5, 6));
  cell->createAllMuxes();
  EXPECT_TRUE(cell->release(1));   // all agree, but only mode 0 deletes
  EXPECT_NE(cell->muxInSlot(3), nullptr);
  EXPECT_TRUE(cell->release(0));
  EXPECT_EQ(cell->muxIterator()->first(), nullptr);

  // A driven input refuses: its multiplexer and the tiles above it stay.
  LowTile* kept = chip.cellCreate(Point(70, 70));
  chip.cellCreate(Point(100, 3));
  PhMux* a = chip.muxCreate(EdgeMuxCoord(L1, Side::LEFT, 70));
  PhConn* b = chip.muxObjectCreate(RouteMuxCoord(Point(70, 70), L0, N));
  b->inputAt(0)->attachDriver(a->outputAt(0));
  EXPECT_FALSE(chip.release(0));
  EXPECT_EQ(chip.cellAt(Point(70, 70)), kept);
  EXPECT_EQ(chip.cellAt(Point(100, 3)), nullptr);
  EXPECT_EQ(chip.cellAt(Point(5, 6)), nullptr);
  EXPECT_EQ(chip.objectAt(RouteMuxCoord(Point(70, 70), L0, N)), b);
  EXPECT_EQ(chip.muxAt(EdgeMuxCoord(L1, Side::LEFT, 70)), a);
  b->inputAt(0)->detach();
  EXPECT_TRUE(chip.release(0));
  EXPECT_EQ(chip.cellIterator().firstCell(), nullptr);
  EXPECT_EQ(chip.muxAt(EdgeMuxCoord(L1, Side::LEFT, 70)), nullptr);
}

TEST_F(TilesTest, DeletingThroughAnyTile) {
  HighTile& chip = top();
  LowTile* cell = chip.cellCreate(Point(9, 9));
  PfuMuxCoord x2(Point(9, 9), 1);
  chip.muxObjectCreate(x2);
  LowTile* neighbour = chip.cellCreate(Point(10, 9));
  EXPECT_TRUE(neighbour->deleteObjectAt(x2));
  EXPECT_EQ(cell->muxAt(x2), nullptr);
  EXPECT_TRUE(cell->deleteObjectAt(x2));   // nothing there is no refusal
  EXPECT_FALSE(cell->deleteObjectAt(PfuCoord(Point(9, 9))));   // no function unit
  EXPECT_TRUE(neighbour->deleteObjectAt(MagicMuxCoord(Point(50, 50))));
  EXPECT_EQ(chip.cellAt(Point(50, 50)), nullptr);   // nothing made to delete from

  EdgeMuxCoord edge(L2, Side::TOP, 9);
  chip.muxObjectCreate(edge);
  EXPECT_TRUE(cell->deleteObjectAt(edge));
  EXPECT_EQ(chip.muxAt(edge), nullptr);
}

TEST_F(TilesTest, PlacesOffTheDieAreRefused) {
  HighTile& chip = top();
  EXPECT_THROW(chip.cellCreate(Point(128, 0)), ProgramEnded);
  EXPECT_THROW(chip.cellCreate(Point(0, -1)), ProgramEnded);
  EXPECT_EQ(chip.cellAt(Point(-3, 5)), nullptr);
  EXPECT_EQ(chip.siteAt(PadCoord(Side::LEFT, 128)), nullptr);
  EXPECT_EQ(chip.muxAt(EdgeMuxCoord(L1, Side::LEFT, 128)), nullptr);
  EXPECT_THROW(chip.muxCreate(EdgeMuxCoord(L1, Side::LEFT, 128)), ProgramEnded);
  EXPECT_THROW(chip.siteCreate(PadCoord(Side::LEFT, -1)), ProgramEnded);
  // A routing coordinate whose cell holds no such multiplexer never reaches a slot.
  EXPECT_THROW(chip.muxObjectCreate(RouteMuxCoord(Point(5, 6), L1, N)), ProgramEnded);
}

}  // namespace
}  // namespace tw
