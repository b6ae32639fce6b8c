// The configuration generator on layouts of the authored test die: the emission of words in
// both modes, the generator's framing, the RP-register section, the end-state patch, the
// symbol table and the reconfiguration list. An independent decoder reads the emitted words
// back by the device's published byte layout and checks them against the device image.

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "../device/tiletest.h"
#include "config/adhgen.h"
#include "config/cfgroute.h"
#include "config/confset.h"
#include "config/reconfig.h"
#include "config/symgen.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/sfumap.h"
#include "design/sprim.h"
#include "device/phfumux.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "layouttest.h"

namespace tw {
namespace {

using Words = std::vector<std::pair<uint32_t, uint32_t>>;

// Records words and comments alike.
class Recorder : public test::RecordingWriter {
public:
  void writeComment(const String& text) override { comments.push_back(text.c_str()); }
  std::vector<std::string> comments;
};

uint32_t cellAddress(int x, int y, int field) {
  uint32_t a = 0;
  setAddressMode(a, 0);
  setAddressColumn(a, static_cast<uint32_t>(x));
  setAddressColumnOffset(a, static_cast<uint32_t>(field));
  setAddressRow(a, static_cast<uint32_t>(y));
  return a;
}

const char* const kSettings = "[Data]\nChk=314159265358\n[Debug]\nInvComp=0\nPRCheck=0\n";

class BitweaveTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    settings_ = std::make_unique<test::ScopedSettings>(
        test::scratchDirectory("bitweave") + "/tarnwell.ini", kSettings);
    readDie(dieLines());
    setCurrentConfigWriter(&writer);
  }
  void TearDown() override {
    setCurrentConfigWriter(nullptr);
    settings_.reset();
    LayoutTest::TearDown();
  }

  // A plain register unit placed at the cell.
  SFu* placeUnit(Layout* layout, int x, int y) {
    SFu* unit = unitOf(layout->block());
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }

  PhFu* site(Layout* layout, int x, int y) {
    return static_cast<PhFu*>(layout->topTile()->siteAt(PfuCoord(Point(x, y))));
  }

  // Routes along the destination lists, breadth first through multiplexers nobody drives,
  // and attaches the path in the layout.
  static bool route(Layout* layout, PhOutput* from, PhInput* to) {
    return search(from, to, [&](PhInput* in, PhOutput* out) {
      layout->attachDriver(in, out, false);
    });
  }
  template <class Attach>
  static bool search(PhOutput* from, PhInput* to, Attach attach) {
    std::map<PhOutput*, std::pair<PhInput*, PhOutput*>> reachedBy;   // output <- (input, driver)
    std::deque<PhOutput*> queue{from};
    reachedBy[from] = {nullptr, nullptr};
    while (!queue.empty() && reachedBy.size() < 20000) {
      PhOutput* out = queue.front();
      queue.pop_front();
      for (PhInput* in : out->destinations()) {
        if (in == to) {
          attach(in, out);
          for (PhOutput* o = out; reachedBy[o].first != nullptr; o = reachedBy[o].second)
            attach(reachedBy[o].first, reachedBy[o].second);
          return true;
        }
        PhConn* owner = in->owner();
        if (in->isDriven() || !owner->coord()->isMux() || owner->coord()->isPfuMux()) continue;
        PhOutput* next = owner->outputAt(0);
        if (next->useCount() != 0 || reachedBy.count(next) != 0) continue;
        reachedBy[next] = {in, out};
        queue.push_back(next);
      }
    }
    return false;
  }

  // The input multiplexer of X input k, then the input itself.
  static bool routeToX(Layout* layout, PhFu* from, PhFu* to, int k) {
    PhConn* mux = layout->topTile()->objectCreate(PfuMuxCoord(to->point(), k));
    layout->attachDriver(to->inputAt(k), mux->outputAt(0), false);
    return route(layout, from->outputAt(0), mux->inputAt(0));
  }

  bool run(Layout* layout) { return layout->block()->runBitweave(layout); }

  std::size_t count(uint32_t address) const {
    std::size_t n = 0;
    for (const auto& w : writer.words) n += w.first == address ? 1 : 0;
    return n;
  }

  Recorder writer;
  std::unique_ptr<test::ScopedSettings> settings_;
};

// ---- word emission -------------------------------------------------------------------------

TEST_F(BitweaveTest, NormalModeWritesEachWordOnceAndZerosOnlyWhereNeeded) {
  HighTile chip(nullptr);
  chip.resetWrittenAddresses();
  uint32_t cell = cellAddress(3, 4, 1);
  uint32_t reg = cellAddress(3, 0, 3);
  uint32_t control = controlRegisterAddress(ControlEntry::DeviceConfig);
  chip.writeConfigWord(cell, 0);      // zero at a cell: dropped, not marked
  chip.writeConfigWord(reg, 0);       // register word: written
  chip.writeConfigWord(control, 0);   // control: written
  chip.writeConfigWord(control, 0);   // and never counted as written
  chip.writeConfigWord(cell, 5);
  chip.writeConfigWord(cell, 6);      // already written
  Words expected{{reg, 0}, {control, 0}, {control, 0}, {cell, 5}};
  EXPECT_EQ(writer.words, expected);

  writer.words.clear();
  setBusWidthCode(4);
  chip.resetWrittenAddresses();
  uint32_t even = cellAddress(6, 8, 1);
  chip.writeConfigWord(even, 0x1234);
  chip.writeConfigWord(even + 1, 0x55);   // the same 16-bit word
  EXPECT_EQ(writer.words, (Words{{even, 0x1234}}));
  setWriteZeroData(true);
  chip.writeConfigWord(cellAddress(9, 8, 1), 0);
  EXPECT_EQ(writer.words.size(), 2u);
}

TEST_F(BitweaveTest, SelectionOnlyWritesTheMaskRegisterWhenItMustChange) {
  HighTile chip(nullptr);
  chip.resetWrittenAddresses();
  chip.cellCreate(Point(2, 2));
  chip.cellCreate(Point(2, 3));
  chip.markUsed(false);
  chip.setConfigByteAt(cellAddress(2, 2, 0), 0);
  setSelectionOnly(true);
  uint32_t mask = controlRegisterAddress(ControlEntry::MaskFirst);
  chip.setConfigWord(mask, 0xFF);
  uint32_t a = cellAddress(2, 2, 0);
  uint32_t b = cellAddress(2, 3, 0);
  chip.writeConfigWord(a, 3);
  chip.writeConfigWord(b, 4);   // same in-use mask: no second mask write
  EXPECT_EQ(writer.words, (Words{{mask, 0}, {a, 3}, {b, 4}}));

  // Everything in use: nothing. Data inside the used bits: nothing, unless the address is
  // always written, and then without a mask write.
  writer.words.clear();
  chip.resetWrittenAddresses();
  chip.markUsed(true);
  chip.writeConfigWord(a, 3);
  EXPECT_TRUE(writer.words.empty());
  LowTile* c = chip.cellAt(Point(2, 2));
  for (int i = 0; i < 4; ++i) c->setUsedByte(i, 0x0F);
  chip.writeConfigWord(a, 0x0F);
  EXPECT_TRUE(writer.words.empty());
  uint32_t reg = cellAddress(2, 2, 3);
  chip.writeConfigWord(reg, 0x01);
  EXPECT_EQ(writer.words, (Words{{reg, 1}}));
}

// ---- the generator -------------------------------------------------------------------------

TEST_F(BitweaveTest, RunFramesTheConfigurationWithTheDeviceWord) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  placeUnit(layout, 4, 4);
  ASSERT_TRUE(run(layout));
  uint32_t device = controlRegisterAddress(ControlEntry::DeviceConfig);
  ASSERT_GE(writer.words.size(), 2u);
  EXPECT_EQ(writer.words.front().first, device);
  EXPECT_EQ(writer.words.front().second & 0x40u, 0u);
  // Written again at the end with the global clock on, before the identification area.
  uint32_t id = controlRegisterAddress(ControlEntry::IdFirst);
  auto at = std::find_if(writer.words.begin() + 1, writer.words.end(),
                         [&](const auto& w) { return w.first == device; });
  ASSERT_NE(at, writer.words.end());
  EXPECT_NE(at->second & 0x40u, 0u);
  EXPECT_EQ((at + 1)->first, id);
  ASSERT_GE(writer.comments.size(), 2u);
  EXPECT_EQ(writer.comments[0].rfind("Tarnwell ", 0), 0u);
  EXPECT_NE(writer.comments[0].find("\n\nBlock TOP"), std::string::npos);
  EXPECT_NE(writer.comments[1].find("End State: none\nPadding Cycles: "), std::string::npos);
  EXPECT_TRUE(sawReport(kMsgMakingBits));
  EXPECT_TRUE(layout->isImageStale());   // the next user rebuilds the image

  // Equal GClk options: one device word only; selection only: no identification area.
  writer.words.clear();
  writer.comments.clear();
  setGclkOffAfterConfig(true);
  setSelectionOnly(true);
  ASSERT_TRUE(run(layout));
  EXPECT_EQ(count(device), 1u);
  EXPECT_EQ(count(id), 0u);
  for (const std::string& c : writer.comments) EXPECT_EQ(c.find("prologue"), std::string::npos);
}

// Only the selected unit's words are written.
TEST_F(BitweaveTest, SelectionOnlyWritesTheSelectedUnits) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  SFu* chosen = placeUnit(layout, 4, 4);
  placeUnit(layout, 10, 10);
  layout->select(chosen);
  setSelectionOnly(true);
  ASSERT_TRUE(run(layout));
  int chosenWords = 0;
  for (const auto& [address, data] : writer.words) {
    if (!isCellAddress(address) || isCellRegisterAddress(address)) continue;
    EXPECT_EQ(addressColumn(address), 4u) << std::hex << address;
    EXPECT_EQ(addressRow(address), 4u) << std::hex << address;
    ++chosenWords;
  }
  EXPECT_GT(chosenWords, 0);
}

TEST_F(BitweaveTest, RunRefusesWhatCannotBeConfigured) {
  LayoutBlock* empty = addBlock("EMPTY");
  EXPECT_FALSE(empty->runBitweave(nullptr));
  EXPECT_TRUE(sawReport(kMsgBlockNotLaidOut));
  Layout* layout = addBlock("TOP")->defaultLayout();
  test::ScopedSettings checked(test::scratchDirectory("bitweave-check") + "/tarnwell.ini",
                               "[Data]\nChk=314159265358\n[Debug]\nInvComp=0\n");
  setConfigRouting(ConfigRouting());   // no router operations: nothing counts as routed
  EXPECT_FALSE(run(layout));
  EXPECT_TRUE(sawReport(kMsgCannotMakeBitstream));
  EXPECT_TRUE(writer.words.empty());
}

// A unit's output clocks two units of neighbouring columns, one through an inverting path:
// no polarity of the driver serves both, so the image keeps the inversion at one clock pin.
// Under the completeness check that configuration is refused, naming the pin, and an earlier
// output stays; without the check it is written, with the same pin in a warning.
TEST_F(BitweaveTest, AnInversionLeftInTheImageIsRefusedUnderTheCheck) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  placeUnit(layout, 3, 3);
  placeUnit(layout, 3, 4);
  placeUnit(layout, 4, 4);
  HighTile* tile = layout->topTile();
  auto chain = [&](PhOutput* from, std::initializer_list<CoordPtr> coords, PhInput* to) {
    for (const CoordPtr& c : coords) {
      PhConn* mux = tile->objectCreate(*c);
      layout->attachDriver(mux->inputAt(0), from, false);
      from = mux->outputAt(0);
    }
    layout->attachDriver(to, from, false);
  };
  auto near = [](int x, int y, Direction d) { return CoordPtr(new NearMuxCoord(Point(x, y), d)); };
  auto out = [](int x, int y, Direction d) { return CoordPtr(new OutMuxCoord(Point(x, y), d)); };
  auto clock = [](int x, int y) {
    return CoordPtr(new RouteMuxCoord(Point(x, y), Level::LEVEL1, Direction::N_CLOCK));
  };
  PhOutput* source = site(layout, 3, 3)->outputAt(0);
  chain(source, {near(3, 3, Direction::NORTH), out(3, 3, Direction::NORTH), clock(3, 3)},
        site(layout, 3, 4)->inputAt(PhFu::CLK));
  chain(source,
        {near(3, 3, Direction::EAST), out(3, 3, Direction::EAST), near(4, 3, Direction::NORTH),
         out(4, 3, Direction::NORTH), clock(4, 3)},
        site(layout, 4, 4)->inputAt(PhFu::CLK));
  ConfigRouting routing;
  routing.isLayoutRouted = [](Layout*) { return true; };
  routing.checkMagicRouting = [](Layout*) { return true; };
  setConfigRouting(routing);

  const std::string dir = test::scratchDirectory("bitweave-inversion");
  test::writeTextFile(dir + "/chip.adh", "earlier\n");
  ASSERT_TRUE(setBitweaveOutputName(String(dir + "/chip.adh")));
  setCurrentConfigWriter(nullptr);
  TopLayout design;
  design.setName(String("chip"));
  for (int check : {1, 0}) {
    SCOPED_TRACE(check);
    test::ScopedSettings settings(
        test::scratchDirectory("bitweave-inversion-ini") + "/tarnwell.ini",
        "[Data]\nChk=314159265358\n[Debug]\nInvComp=1\nPRCheck=" + std::to_string(check) + "\n");
    clearReports();
    EXPECT_EQ(design.writeConfiguration(layout), check == 0);
    EXPECT_EQ(layout->uncompensatedInversions().size(), 1u);
    std::vector<std::string> texts =
        reportTexts(check != 0 ? kMsgInversionNotCompensated : kMsgInversionLeftInImage);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("reaching CLK at (3,4) arrives inverted"), std::string::npos)
        << texts[0];
    EXPECT_TRUE(sawReport(kMsgClockInversionConflict));
    if (check != 0) {
      EXPECT_EQ(test::fileText(dir + "/chip.adh"), "earlier\n");
      EXPECT_FALSE(sawReport(kMsgMakingBits));
    } else {
      EXPECT_NE(test::fileText(dir + "/chip.adh"), "earlier\n");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_NE(entry.path().extension(), ".tmp~") << entry.path();
  }
}

// The reconfiguration list is computed without compensation; every later user of the image
// (the delay table, SDF, timing) gets it back as the run left it.
TEST_F(BitweaveTest, TheReconfigurationListLeavesCompensationAsTheRunSetIt) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  placeUnit(layout, 4, 4);
  ConfigRouting routing;
  routing.isLayoutRouted = [](Layout*) { return true; };
  routing.checkMagicRouting = [](Layout*) { return true; };
  setConfigRouting(routing);
  const std::string dir = test::scratchDirectory("bitweave-ral");
  setCurrentConfigWriter(nullptr);
  TopLayout design;
  design.setName(String("chip"));
  for (int invComp : {1, 0}) {
    SCOPED_TRACE(invComp);
    test::ScopedSettings settings(
        test::scratchDirectory("bitweave-ral-ini") + "/tarnwell.ini",
        "[Data]\nChk=314159265358\n[Debug]\nInvComp=" + std::to_string(invComp) + "\n");
    ASSERT_TRUE(setBitweaveOutputName(String(dir + "/chip.adh")));
    setRalEnabled(true);
    ASSERT_TRUE(design.writeConfiguration(layout));
    EXPECT_TRUE(std::filesystem::exists(dir + "/chip.ral"));
    EXPECT_EQ(isInversionCompensationDisabled(), invComp == 0);
    EXPECT_TRUE(layout->isImageStale());
  }
}

TEST_F(BitweaveTest, PrologueTiesTheFreeLeftIobsHigh) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  placeUnit(layout, 4, 4);
  ASSERT_TRUE(run(layout));
  auto begin = std::find(writer.comments.begin(), writer.comments.end(), "\nBegin prologue\n");
  ASSERT_NE(begin, writer.comments.end());
  EXPECT_EQ(*(begin + 1), "\nEnd prologue\n");
  HighTile* image = layout->deviceImage();   // rebuilt: the ties were the run's only
  PhInput* in = nullptr;
  PhObject* iob = image->siteAt(IobCoord(Side::LEFT, 0));
  EXPECT_TRUE(iob == nullptr || !iob->peekInput(in, 0) || in->driver() == nullptr);
}

// The device image is rebuilt once per change; without compensation the magic check does
// not run.
TEST_F(BitweaveTest, DeviceImageRebuildsOncePerChange) {
  static int magicChecks = 0;
  magicChecks = 0;
  ConfigRouting routing;
  routing.checkMagicRouting = [](Layout*) { return ++magicChecks, false; };
  setConfigRouting(routing);
  Layout* layout = addBlock("TOP")->defaultLayout();
  disableInversionCompensation();
  HighTile* image = layout->deviceImage();
  EXPECT_EQ(layout->deviceImage(), image);
  EXPECT_EQ(layout->imageBuildCount(), 1);
  EXPECT_EQ(magicChecks, 0);
  enableInversionCompensation();
  layout->markImageStale();
  EXPECT_EQ(layout->deviceImage(), nullptr);   // a failed magic check leaves no image
  EXPECT_EQ(magicChecks, 1);
  EXPECT_TRUE(layout->isImageStale());
}

// ---- registers -----------------------------------------------------------------------------

TEST_F(BitweaveTest, RegistersLoadInGroupsOfTheBusWidth) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  for (int y = 0; y < 10; ++y) placeUnit(layout, 5, y);
  HighTile* image = layout->deviceImage();
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 10; ++y) {
    auto* fu = static_cast<PhFu*>(image->siteAt(PfuCoord(Point(5, y))));
    fu->setRegisterProtect(true);
    fu->setRegisterValue(y % 3 == 0 ? 1 : 0);
  }
  setOutputFormat(static_cast<int>(ConfigOutputFormat::Adh));
  image->resetWrittenAddresses();
  writeRegisterConfiguration(*image);
  EXPECT_EQ(writer.comments.front(), "\nConfiguration for RP registers\n");
  EXPECT_EQ(writer.comments.back(), "\nend configuration for RP registers\n");
  uint32_t regWord = cellAddress(5, 0, 3);
  std::vector<uint32_t> loads;
  for (const auto& w : writer.words)
    if (w.first == regWord) loads.push_back(w.second);
  // Rows 0, 3, 6 in the first group of eight; row 9 is bit 1 of the second group of two.
  EXPECT_EQ(loads, (std::vector<uint32_t>{0x49, 0x02}));
  uint32_t device = controlRegisterAddress(ControlEntry::DeviceConfig);
  EXPECT_NE(writer.words.front().second & 0x40u, 0u);   // the global clock on first
  EXPECT_EQ(writer.words.front().first, device);
  // The map register ends cleared.
  uint32_t map = controlRegisterAddress(ControlEntry::MapFirst);
  EXPECT_EQ(image->configWord(map), 0u);

  writer.words.clear();
  writer.comments.clear();
  for (int y = 0; y < 10; ++y)
    static_cast<PhFu*>(image->siteAt(PfuCoord(Point(5, y))))->setRegisterProtect(false);
  writeRegisterConfiguration(*image);
  EXPECT_TRUE(writer.words.empty());
  EXPECT_TRUE(writer.comments.empty());
}

TEST_F(BitweaveTest, ShortGroupsArePaddedWithDeviceWords) {
  Layout* layout = addBlock("TOP")->defaultLayout();
  placeUnit(layout, 7, 2);
  HighTile* image = layout->deviceImage();
  auto* fu = static_cast<PhFu*>(image->siteAt(PfuCoord(Point(7, 2))));
  fu->setRegisterProtect(true);
  fu->setRegisterValue(1);
  uint32_t device = controlRegisterAddress(ControlEntry::DeviceConfig);
  for (int format : {int(ConfigOutputFormat::Adh), int(ConfigOutputFormat::Mcs)}) {
    writer.words.clear();
    setOutputFormat(format);
    image->resetWrittenAddresses();
    writeRegisterConfiguration(*image);
    uint32_t regWord = cellAddress(7, 0, 3);
    auto load = std::find_if(writer.words.begin(), writer.words.end(),
                             [&](const auto& w) { return w.first == regWord; });
    ASSERT_NE(load, writer.words.end());
    // Before the load: the clock-on word, then the group's words and the padding.
    int counted = 0;
    int padding = 0;
    for (auto w = writer.words.begin() + 1; w != load; ++w) {
      if (w->first == device) ++padding;
      else if (!isControlAddress(w->first)) ++counted;
    }
    if (format == int(ConfigOutputFormat::Adh))
      EXPECT_EQ(counted + padding, 5);
    else
      EXPECT_EQ(padding, 0);
  }
}

// ---- end state -----------------------------------------------------------------------------

TEST_F(BitweaveTest, EndStatePatchReplacesFourBitsOfItsWord) {
  HighTile chip(nullptr);
  setBusWidthCode(4);
  uint32_t a = cellAddress(2, 2, 0);
  chip.cellCreate(Point(2, 2));
  chip.setConfigWord(a, 0xFFFF);
  setEndStatePatch(a + 1, 0x5);
  writeIdentificationArea(chip);
  uint32_t closing = controlRegisterAddress(ControlEntry::Closing);
  ASSERT_GE(writer.words.size(), 2u);
  EXPECT_EQ(writer.words[writer.words.size() - 2], (std::pair<uint32_t, uint32_t>{a, 0xF5FF}));
  EXPECT_EQ(writer.words.back(), (std::pair<uint32_t, uint32_t>{closing, 0}));
  // Eight identification words on a 16-bit bus before them.
  EXPECT_EQ(writer.words.size(), 10u);
}

TEST_F(BitweaveTest, EndStateWithoutRouteLeavesNoPatchAndNoUnit) {
  setConfigRouting(ConfigRouting());   // no path search: every route fails
  Layout* layout = addBlock("TOP")->defaultLayout();
  HighTile* image = layout->deviceImage();
  setEndState(0);
  EXPECT_TRUE(routeEndState(*image));
  EXPECT_FALSE(layout->isImageStale());
  // No router: the cell attempt fails and is undone, the global lines fail too.
  setEndState(1);
  SpecialPin pin(SpecialPin::WAIT);
  EXPECT_FALSE(routeEndState(*image));
  EXPECT_EQ(image->siteAt(PfuCoord(Point(pin.diePosition(), 0))), nullptr);
  EXPECT_TRUE(sawText("with correct inversion"));
  uint32_t address = 0, value = 0;
  EXPECT_FALSE(endStatePatch(address, value));
  EXPECT_TRUE(layout->isImageStale());
  // A whole run writes nothing for the cell of the failed attempt.
  ASSERT_TRUE(run(layout));
  for (const auto& w : writer.words)
    if (isCellAddress(w.first)) {
      EXPECT_FALSE(addressColumn(w.first) == uint32_t(pin.diePosition()) && addressRow(w.first) == 0)
          << std::hex << w.first;
    }
}

// A path search along the destination lists standing in for the router; it answers "found"
// only for the inversion asked of GLOBAL_ONE.
TEST_F(BitweaveTest, EndStateRecordsTheIobByteAndTakesTheRouteAway) {
  ConfigRouting routing;
  routing.findPath = [](PhOutput* from, PhInput* to, int inversion, RouteOptions*) {
    if (!from->owner()->coord()->isGlobal() || inversion != 0) return 1;
    return search(from, to, [](PhInput* in, PhOutput* out) { in->attachDriver(out); }) ? 0 : 1;
  };
  setConfigRouting(routing);
  Layout* layout = addBlock("TOP")->defaultLayout();
  SpecialPin pin(SpecialPin::WAIT);
  placeUnit(layout, pin.diePosition(), 0);   // the cell attempt is skipped
  HighTile* image = layout->deviceImage();
  setEndState(1);
  EXPECT_TRUE(routeEndState(*image));
  uint32_t address = 0, value = 0;
  ASSERT_TRUE(endStatePatch(address, value));
  auto* iob = static_cast<PhIob*>(image->siteAt(IobCoord(pin.dieSide(), pin.diePosition())));
  uint32_t own = 0;
  ASSERT_TRUE(iob->configAddress(pin.dieSide() == Side::RIGHT ? 1 : 0, own));
  EXPECT_EQ(address, own);
  EXPECT_EQ(iob->inputAt(2)->driver(), nullptr);
  EXPECT_TRUE(layout->isImageStale());
}

// ---- symbol table --------------------------------------------------------------------------

TEST_F(BitweaveTest, MapRegisterBitsByDeviceSize) {
  struct Case {
    int size;
    std::vector<int> rows;
    std::string line;
  } cases[] = {
      {1, {0, 1, 9}, "c G 0x5 0xfffffdfc 0xffffffff w\n"},
      {0, {0, 33}, "c G 0x5 0xfffffffe w\n"},   // six bytes, one word: rows 32-47 never shown
      {3, {127}, "c G 0x5 0xffffffff 0xffffffff 0xffffffff 0x7fffffff w\n"},
  };
  std::string dir = test::scratchDirectory("sym");
  for (const Case& c : cases) {
    setDeviceSize(c.size);
    ASSERT_TRUE(writeConfigFiles(String(dir + "/out")));
    MapRegisterBits bits;
    bits.setAll();
    for (int row : c.rows) bits.clearBit(row);
    writeSymbolGroup(String("G"), 5, bits, 'w');
    closeConfigFiles();
    EXPECT_EQ(test::fileText(dir + "/out.sym"), c.line) << c.size;
  }
  setCurrentConfigWriter(&writer);
}

// Primitives mapped into units of their own, placed at the cells given.
class SymbolTest : public BitweaveTest {
protected:
  SFu* placePrimitive(LayoutBlock* block, const std::string& record, int x, int y) {
    Primitive* p = test::addPrimitives(*block, record);
    EXPECT_TRUE(mapPrimitiveToFunctionUnit(block, p, nullptr));
    auto* unit = static_cast<SFu*>(p->functionUnit());
    block->defaultLayout()->placeObject(unit, PfuCoord(Point(x, y)), false);
    return unit;
  }
  std::string table(LayoutBlock* block) {
    std::string dir = test::scratchDirectory("symtab");
    EXPECT_TRUE(writeConfigFiles(String(dir + "/out")));
    EXPECT_TRUE(block->writeSymbolTable(nullptr));
    closeConfigFiles();
    setCurrentConfigWriter(&writer);
    return test::fileText(dir + "/out.sym");
  }
};

TEST_F(SymbolTest, LinesForPrimitivesAndRegisterGroups) {
  LayoutBlock* block = addBlock("TOP");
  block->defaultLayout();
  SFu* gate = placePrimitive(block, "(PRIM AND G (I0 A) (I1 B) (O Y))", 3, 10);
  gate->findLogicPrimitive(nullptr)->setName(String("G%s"));
  for (int x : {5, 6, 7})
    for (int y : {0, 1, 9}) {
      std::string name = "R" + std::to_string(x) + "_" + std::to_string(y);
      SFu* unit = placePrimitive(block, "(PRIM REG " + name + " (D A) (Q Q" + name + "))", x, y);
      Primitive* reg = unit->findRegister();
      test::attachConstraint(*block, new StringConstraint(reg, NamedType(NamedType::PRIM),
                                                          ConstraintType(ConstraintType::REGNAME),
                                                          String("bank")));
    }
  std::string text = table(block);
  EXPECT_EQ(text.rfind("# Symbol Table for Block TOP in Design ", 0), 0u) << text;
  // Names holding "%" appear as they are.
  EXPECT_NE(text.find("s G%s 0x2 A B 0x1 Y 0x3 0xa rc=\n"), std::string::npos) << text;
  EXPECT_NE(text.find("s R5_9 0x1 A 0x1 QR5_9 0x5 0x9 xs="), std::string::npos) << text;
  EXPECT_NE(text.find("c bank 0x5 0xfffffdfc"), std::string::npos) << text;
  EXPECT_NE(text.find("c bank_1 0x6 0xfffffdfc"), std::string::npos) << text;
  EXPECT_NE(text.find("c bank_2 0x7 0xfffffdfc"), std::string::npos) << text;
  EXPECT_TRUE(sawText("Register R5_0 has no clock, design will not work"));
  setSymEnabled(false);
  EXPECT_FALSE(block->writeSymbolTable(nullptr));
}

// ---- reconfiguration list ------------------------------------------------------------------

class ReconfigTest : public BitweaveTest {
protected:
  std::string ral() {
    closeConfigFiles();
    return test::fileText(dir_ + "/out.ral");
  }
  void open() {
    dir_ = test::scratchDirectory("ral");
    setRalEnabled(true);
    setSymEnabled(false);
    ASSERT_TRUE(writeConfigFiles(String(dir_ + "/out")));
  }
  std::string dir_;
};

TEST_F(ReconfigTest, RecordsByCodeAndLength) {
  LayoutBlock* block = addBlock("TOP");
  Layout* layout = block->defaultLayout();
  // No RECONFIG: four zero bytes.
  placeUnit(layout, 1, 1);
  open();
  disableInversionCompensation();
  writeReconfigList(layout, String());
  EXPECT_EQ(ral(), std::string(4, '\0'));

  // An AND of bus_a (X2) and bus_b (X1, X3) with RECONFIG: code 0x0C, 35 bytes.
  Primitive* gate = test::addPrimitives(*block, "(PRIM AND G (I0 bus_a) (I1 bus_b) (O Y))");
  ASSERT_TRUE(mapPrimitiveToFunctionUnit(block, gate, nullptr));
  SFu* unit = static_cast<SFu*>(gate->functionUnit());
  unit->setInputNet(0, block->getOrCreateNet(String("bus_b")));
  unit->setInputNet(1, block->getOrCreateNet(String("bus_a")));
  unit->setInputNet(2, block->getOrCreateNet(String("bus_b")));
  test::attachConstraint(*block, new FlagConstraint(gate, NamedType(NamedType::PRIM),
                                                    ConstraintType(ConstraintType::RECONFIG)));
  ASSERT_TRUE(layout->placeObject(unit, PfuCoord(Point(6, 9)), false));
  // A constant: code 0x0A and the two pairs of the variants without signals.
  Primitive* one = test::addPrimitives(*block, "(PRIM ONE K (O Z))");
  ASSERT_TRUE(mapPrimitiveToFunctionUnit(block, one, nullptr));
  test::attachConstraint(*block, new FlagConstraint(one, NamedType(NamedType::PRIM),
                                                    ConstraintType(ConstraintType::RECONFIG)));
  ASSERT_TRUE(layout->placeObject(static_cast<SFu*>(one->functionUnit()),
                                  PfuCoord(Point(2, 3)), false));
  layout->markImageStale();
  open();
  writeReconfigList(layout, String());
  std::string bytes = ral();
  ASSERT_EQ(bytes.size(), 4u + 7u + 35u);
  EXPECT_EQ(bytes.substr(4, 3), std::string("\x0a\x02\x03", 3));
  EXPECT_EQ(bytes.substr(11, 3), std::string("\x0c\x06\x09", 3));
  EXPECT_TRUE(layout->isImageStale());
}

// ---- decoder -------------------------------------------------------------------------------

// Rebuilds the configuration bytes from the words, following the bus width that each device
// configuration word sets, as the device does.
std::map<uint32_t, uint8_t> decodeBytes(const Words& words, int busCode) {
  std::map<uint32_t, uint8_t> bytes;
  uint32_t device = controlRegisterAddress(ControlEntry::DeviceConfig);
  for (const auto& [address, data] : words) {
    int n = busCode == 0 ? 1 : busCode == 4 ? 2 : 4;
    if (address == device) n = 1;
    for (int i = 0; i < n; ++i) bytes[address + uint32_t(i)] = uint8_t(data >> (8 * i));
    if (address == device && (data & 12u) != 12u) busCode = int(data & 12u);
  }
  return bytes;
}

// The select code of an input multiplexer by input, the driving multiplexer's level class
// (0 local or far, 1 length 4) and its direction (NORTH, SOUTH, EAST, WEST).
int inputMuxCode(int input, int levelClass, int direction) {
  static const int table[3][2][4] = {{{3, 0, 1, 2}, {7, 5, 6, 4}},
                                     {{3, 0, 2, 1}, {7, 6, 5, 4}},
                                     {{3, 0, 1, 2}, {7, 5, 6, 4}}};
  return table[input][levelClass][direction];
}

int decodedInputCode(const std::map<uint32_t, uint8_t>& bytes, int x, int y, int input) {
  auto byte = [&](int field) {
    auto it = bytes.find(cellAddress(x, y, field));
    return it == bytes.end() ? 0 : int(it->second);
  };
  int b1 = byte(1), b2 = byte(2);
  switch (input) {
    case 0: return ((b1 >> 4) & 3) | (((b1 >> 6) & 1) << 2);
    case 1: return ((b1 >> 2) & 3) | ((b2 & 1) << 2);
    default: return (b1 & 3) | (((b2 >> 1) & 1) << 2);
  }
}

// The level-0 select code of a routing multiplexer by direction for a driver's class and
// code (the published table; a level-0 field keeps the code's two low bits).
int level0Select(int direction, int driverClass, int driverCode) {
  struct Entry {
    int cls, code, select;
  };
  static const std::vector<Entry> rows[4] = {
      {{0, 0, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 0}, {0, 7, 7}, {1, 0, 4}, {1, 1, 6}, {2, 0, 5}},
      {{0, 1, 3}, {0, 2, 1}, {0, 3, 2}, {0, 4, 0}, {0, 7, 7}, {1, 0, 5}, {1, 1, 6}, {2, 1, 4}},
      {{0, 0, 1}, {0, 1, 3}, {0, 2, 2}, {0, 4, 0}, {0, 7, 5}, {1, 2, 7}, {1, 3, 4}, {2, 2, 6}},
      {{0, 0, 2}, {0, 1, 3}, {0, 3, 1}, {0, 4, 0}, {0, 7, 6}, {1, 2, 4}, {1, 3, 7}, {2, 3, 5}}};
  for (const Entry& e : rows[direction])
    if (e.cls == driverClass && e.code == driverCode) return e.select & 3;
  return -1;
}

// The field of a level-0 multiplexer in its cell's byte 0, by direction.
int decodedLevel0(const std::map<uint32_t, uint8_t>& bytes, const Point& cell, int direction) {
  static const int low[4] = {6, 0, 4, 2};   // NORTH, SOUTH, EAST, WEST
  auto it = bytes.find(cellAddress(cell.x, cell.y, 0));
  int b0 = it == bytes.end() ? 0 : it->second;
  return (b0 >> low[direction]) & 3;
}

// A driver's class and code for the select tables: a function unit 0/4, a routing
// multiplexer its level and direction, a far multiplexer 0 and its direction.
std::pair<int, int> driverClassCode(const PhConn* owner) {
  const PhCoord* c = const_cast<PhConn*>(owner)->coord();
  if (c->isPfu()) return {0, 4};
  if (c->isFarMux()) return {0, int(c->direction())};
  return {int(c->level()), int(c->direction())};
}

class DecoderTest : public BitweaveTest, public ::testing::WithParamInterface<int> {
protected:
  // Walks a connection from the sink's input multiplexer back to its source, checking every
  // selection decoded from the words against the driver the image holds there; answers the
  // source reached, null when the walk met a resource the decoder does not read.
  const PhConn* trace(HighTile& image, const std::map<uint32_t, uint8_t>& bytes, PhFu& sink,
                      int k) {
    Point p = sink.point();
    PhConn* mux = image.objectAt(PfuMuxCoord(p, k));
    PhInput* in = nullptr;
    if (mux == nullptr || !mux->peekInput(in, 0) || in->driver() == nullptr) return nullptr;
    auto [cls, code] = driverClassCode(in->driver()->owner());
    EXPECT_EQ(decodedInputCode(bytes, p.x, p.y, k), inputMuxCode(k, cls, code))
        << "X" << k + 1 << " at " << p.x << "," << p.y;
    for (PhConn* at = in->driver()->owner();;) {
      const PhCoord* c = at->coord();
      if (c->isPfu()) return at;
      if (!c->isRouteMux() || c->isFarMux() || c->isNearMux() || c->isOutMux() ||
          c->level() != Level::LEVEL0)
        return nullptr;
      PhInput* through = nullptr;
      if (!at->peekInput(through, 0) || through->driver() == nullptr) return nullptr;
      auto [dc, dk] = driverClassCode(through->driver()->owner());
      EXPECT_EQ(decodedLevel0(bytes, c->point(), int(c->direction())),
                level0Select(int(c->direction()), dc, dk))
          << c->text().c_str();
      ++passedMuxes;
      at = through->driver()->owner();
    }
  }

  int passedMuxes = 0;
};

TEST_P(DecoderTest, WordsRebuildEveryConnectionAndTheSelectors) {
  setBusWidthCode(GetParam());
  Layout* layout = addBlock("TOP")->defaultLayout();
  // Inside one 4 x 4 block, where neighbour wires pass local multiplexers only.
  placeUnit(layout, 5, 5);
  placeUnit(layout, 6, 5);
  placeUnit(layout, 5, 6);
  PhFu* a = site(layout, 5, 5);
  PhFu* b = site(layout, 6, 5);
  PhFu* c = site(layout, 5, 6);
  struct Connection {
    PhFu* from;
    PhFu* to;
    int k;
  } connections[] = {{a, b, 0}, {a, b, 1}, {b, c, 2}, {c, a, 0}};
  for (const Connection& cn : connections) ASSERT_TRUE(routeToX(layout, cn.from, cn.to, cn.k));
  ASSERT_TRUE(run(layout));
  std::map<uint32_t, uint8_t> bytes = decodeBytes(writer.words, GetParam());
  HighTile* image = layout->deviceImage();
  for (const Connection& cn : connections) {
    auto* sink = static_cast<PhFu*>(image->siteAt(*cn.to->coord()));
    const PhConn* source = trace(*image, bytes, *sink, cn.k);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(const_cast<PhConn*>(source)->coord()->equals(*cn.from->coord()));
  }
  EXPECT_GE(passedMuxes, 4);
  for (PhFu* own : {a, b, c}) {
    auto* fu = static_cast<PhFu*>(image->siteAt(*own->coord()));
    uint8_t y2 = 0, y3 = 0;
    if (!fu->selectors(y2, y3)) continue;
    Point p = fu->point();
    auto it = bytes.find(cellAddress(p.x, p.y, 2));
    int b2 = it == bytes.end() ? 0 : it->second;
    EXPECT_EQ((b2 >> 4) & 3, y2);
    EXPECT_EQ((b2 >> 2) & 3, y3);
    auto b1 = bytes.find(cellAddress(p.x, p.y, 1));
    EXPECT_EQ(b1 != bytes.end() && (b1->second & 0x80) != 0, !fu->registerOnOutput());
  }
}

INSTANTIATE_TEST_SUITE_P(BusWidths, DecoderTest, ::testing::Values(0, 4, 8));

}  // namespace
}  // namespace tw
