// The global lines: pins by signal, names and classes, and the mapping of global-net
// blocks through any number of instance references.

#include <memory>

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "device/phglob.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::ProgramEnded;

// Checks the global lines one signal at a time: a fresh design with one block, and a chip built on
// that block's default layout, are set up for each test. Lines are obtained from the chip through
// line(), and global-net blocks are put into the same design through globalBlock(). The two meet
// in the pin counts, which a line takes from its signal's block at creation, and in the mapping,
// where a line holds a block together with the instance references it came through. A test that
// cares about pin counts must therefore fill the block before it first asks for the line.
class PhGlobalTest : public test::TileTest {
protected:
  void SetUp() override {
    TileTest::SetUp();
    block = test::addBlock(design, "TOP");
    layout = block->defaultLayout();
    chip = std::make_unique<HighTile>(layout);
  }
  void TearDown() override {
    // The chip goes first, while the base fixture is still set up; the other order would run its
    // destructor after the base teardown.
    chip.reset();
    TileTest::TearDown();
  }

  PhGlobal& line(int signal) {
    // The cast is unchecked and relies on a GlobalCoord yielding a PhGlobal. A repeated call for
    // one signal gives the line made earlier, which PinsBySignal depends on.
    return *static_cast<PhGlobal*>(chip->siteCreate(GlobalCoord(GlobalSignal(signal))));
  }
  // A global-net block of the signal with that many members.
  GlobalBlock* globalBlock(int signal, int members) {
    GlobalBlock* g = block->globalBlockFor(signal);
    for (int i = 0; i < members; ++i)
      g->addMember(block->createAutoNamedPrimitive(ElementType::BUF));
    return g;
  }

  Design design;
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
  // Declared after design, so it is also destroyed before it if TearDown has not already reset it;
  // block and layout are plain pointers that the fixture never frees.
  std::unique_ptr<HighTile> chip;
};

// The outputs of G1, G2, CLK and CLR follow the members of the signal's global-net block
// when the line is made.
TEST_F(PhGlobalTest, PinsBySignal) {
  const int n = Die::cellsPerSide();
  // These come before the first line() call because the members decide the output slots: 3 members
  // give CLK 3 slots, while the empty G1 block still gives 1.
  globalBlock(GlobalSignal::GLOBAL_CLK, 3);
  globalBlock(GlobalSignal::GLOBAL_G1, 0);
  globalBlock(GlobalSignal::GLOBAL_CLR, 1);
  struct Case {
    int signal;
    int inputsMade, outputsMade, outputCount, inClass, outClass;
  } cases[] = {
      {GlobalSignal::GLOBAL_ZERO, 0, 1, 1, 0, 9},
      {GlobalSignal::GLOBAL_G1, 1, 1, 1, 0, 10},    // a block without members
      {GlobalSignal::GLOBAL_G2, 1, 1, 1, 0, 11},    // no block
      {GlobalSignal::GLOBAL_CLK, 1, 3, 1, 0, 12},
      {GlobalSignal::GLOBAL_CLR, 1, 1, 1, 0, 13},
      {GlobalSignal::GLOBAL_ONE, 0, 1, 1, 0, 14},
      {GlobalSignal::GLOBAL_RDEN, 0, n, n, 2, 10},
      {GlobalSignal::GLOBAL_WREN, 0, n, n, 2, 11},
      {GlobalSignal::GLOBAL_REGDATA, 0, n, n, 2, 12},
      {GlobalSignal::GLOBAL_REGWORD, 0, n, n, 2, 9},
  };
  for (const Case& c : cases) {
    PhGlobal& g = line(c.signal);
    SCOPED_TRACE(g.describe().c_str());
    EXPECT_EQ(g.globalSignal(), c.signal);
    EXPECT_EQ(g.inputSlots(), c.inputsMade);
    EXPECT_EQ(g.inputArraySize(), c.inputsMade);
    EXPECT_EQ(g.inputCount(), 0);
    // Slots and count are separate figures: CLK has 3 slots but a count and array size of 1,
    // whereas RDEN has n for all three.
    EXPECT_EQ(g.outputSlots(), c.outputsMade);
    EXPECT_EQ(g.outputCount(), c.outputCount);
    EXPECT_EQ(g.outputArraySize(), c.outputCount);
    EXPECT_EQ(g.inClass(nullptr), c.inClass);
    EXPECT_EQ(g.outClass(nullptr, nullptr), c.outClass);
  }
  // The counts are fixed when the line is made.
  globalBlock(GlobalSignal::GLOBAL_CLK, 2);
  // Two more members have joined the CLK net by now, yet the answer stays 3 because the line from
  // the loop is returned, not a new one.
  EXPECT_EQ(line(GlobalSignal::GLOBAL_CLK).outputSlots(), 3);
}

TEST_F(PhGlobalTest, SignalsWithoutALineAreRefused) {
  EXPECT_THROW(line(GlobalSignal::GLOBAL_NET), ProgramEnded);
  EXPECT_THROW(PhGlobal(GlobalSignal::NONE, chip.get()), ProgramEnded);
  EXPECT_THROW(PhGlobal(GlobalSignal(-1), chip.get()), ProgramEnded);
}

TEST_F(PhGlobalTest, NamesAndWhatALineDoesNotHave) {
  const int n = Die::cellsPerSide();
  PhGlobal& one = line(GlobalSignal::GLOBAL_ONE);
  EXPECT_EQ(one.describe(), "GLOBAL_ONE");
  String name;
  one.outputName(name, 0);
  EXPECT_EQ(name, "GLOBAL Output on GLOBAL_ONE");
  PhGlobal& clk = line(GlobalSignal::GLOBAL_CLK);
  clk.inputName(name, 0);
  EXPECT_EQ(name, "IN on GLOBAL_CLK");

  PhGlobal& wren = line(GlobalSignal::GLOBAL_WREN);
  wren.outputName(name, 17);
  EXPECT_EQ(name, "GLOBAL Output on GLOBAL_WREN");
  int index = -1;
  // Output names carry no index, so the lookup settles on the last counted output: n - 1 for WREN,
  // and 0 for CLK with its single one.
  EXPECT_TRUE(wren.outputIndexByName("GLOBAL Output", index));
  EXPECT_EQ(index, n - 1);
  EXPECT_TRUE(clk.outputIndexByName("GLOBAL Output", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(clk.outputIndexByName("OUT", index));
  // The lookup fails even though inputName prints "IN" for this same pin.
  EXPECT_FALSE(clk.inputIndexByName("IN", index));

  EXPECT_TRUE(clk.isFree());
  EXPECT_TRUE(clk.isExemptSite());
  EXPECT_FALSE(clk.isInvertingFrom(nullptr));
  EXPECT_TRUE(clk.copyStateFrom(one));
  clk.markUsed(true);   // no bits: nothing happens
  uint8_t code = 0;
  EXPECT_THROW(clk.selectCode(code), ProgramEnded);
  EXPECT_THROW(clk.computeConfig(), ProgramEnded);
}

// ---- mapping -------------------------------------------------------------------------------

TEST_F(PhGlobalTest, TheFirstObjectStaysUntilTheLastReferenceGoes) {
  Instance* u1 = block->getOrCreateInstance(String("SUB"), String("U1"));
  Instance* u2 = block->getOrCreateInstance(String("SUB"), String("U2"));
  InstanceRef r1(u1), r2(u2);
  GlobalBlock* first = block->globalBlockFor(GlobalSignal::GLOBAL_CLK);
  GlobalBlock* second = block->globalBlockFor(GlobalSignal::GLOBAL_CLR);
  PhGlobal& clk = line(GlobalSignal::GLOBAL_CLK);
  SObject* mapped = nullptr;

  EXPECT_FALSE(clk.hasInstanceRef());
  EXPECT_EQ(clk.instanceRef(), nullptr);
  clk.map(first, &r1);
  // The second object does not displace the first; only its reference is added, so r1 and r2 now
  // both hold the mapping.
  clk.map(second, &r2);
  EXPECT_TRUE(clk.mappedObject(mapped));
  EXPECT_EQ(mapped, first);
  EXPECT_TRUE(clk.hasInstanceRef());
  EXPECT_EQ(clk.instanceRef(), &r1);
  EXPECT_TRUE(clk.isFree());

  // False means the line is still mapped: r2 remains, and instanceRef moves on to it.
  EXPECT_FALSE(clk.unmap(first, &r1));
  EXPECT_TRUE(clk.mappedObject(mapped));
  EXPECT_EQ(clk.instanceRef(), &r2);
  clk.unmap(second, &r2);
  EXPECT_FALSE(clk.mappedObject(mapped));
  EXPECT_FALSE(clk.hasInstanceRef());
  EXPECT_EQ(clk.instanceRef(), nullptr);

  // A block mapped directly stays when a reference it never came through goes.
  clk.setMapped(first);
  // r1 is no longer among the line's references, so this removes nothing; clearMapped is what ends
  // a direct mapping.
  clk.unmap(first, &r1);
  EXPECT_TRUE(clk.mappedObject(mapped));
  EXPECT_EQ(mapped, first);
  EXPECT_FALSE(clk.hasInstanceRef());
  EXPECT_TRUE(clk.clearMapped(first));
  EXPECT_FALSE(clk.mappedObject(mapped));
}

TEST_F(PhGlobalTest, MappedObjectCreateTakesTheSignalsBlock) {
  GlobalBlock* existing = block->globalBlockFor(GlobalSignal::GLOBAL_G2);
  PhGlobal& g2 = line(GlobalSignal::GLOBAL_G2);
  EXPECT_EQ(g2.mappedObjectCreate(), existing);
  PhGlobal& rden = line(GlobalSignal::GLOBAL_RDEN);
  // RDEN has no block yet, so one is made; the second call below must return that same block, not
  // another.
  SObject* made = rden.mappedObjectCreate();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isGlobalBlock());
  EXPECT_EQ(static_cast<GlobalBlock*>(made)->signal(), GlobalSignal::GLOBAL_RDEN);
  EXPECT_EQ(rden.mappedObjectCreate(), made);
  EXPECT_FALSE(rden.hasInstanceRef());
}

}  // namespace
}  // namespace tw
