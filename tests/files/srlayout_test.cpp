// The layout records of a block file and the connection records inside its tiles: the
// text written for a layout, a routed layout saved and read back, and the references a
// reader must refuse (reported with the file and line, then skipped).

#include <filesystem>
#include <sstream>
#include <string>

#include "design/siob.h"
#include "design/sprim.h"
#include "design/spad.h"
#include "device/edgemux.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routmxcd.h"
#include "config/confset.h"
#include "files/desopen.h"
#include "files/phread.h"
#include "files/reader.h"
#include "files/srdesign.h"
#include "files/toplay.h"
#include "filestest.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "layouttest.h"

namespace tw {
namespace {

const Direction N = Direction::NORTH;
const Level L0 = Level::LEVEL0, L1 = Level::LEVEL1, L2 = Level::LEVEL2;

std::string fields(const PhCoord& coord) {
  std::ostringstream out;
  coord.writeFields(out);
  return out.str();
}

// The block ADDER of the examples: instance I1 of HALF, IOB PIN_A, pad P_A and the
// function units U1 at (6, 11) and U2 at (6, 10), in a layout DEFAULT.
struct Adder {
  LayoutBlock* block = nullptr;
  Layout* layout = nullptr;
  InstanceRef* i1 = nullptr;
  SFu* u1 = nullptr;
  SFu* u2 = nullptr;
  SIob* iob = nullptr;
  SPad* pad = nullptr;

  HighTile& top() const { return *layout->topTile(); }
  PhConn* at(const PhCoord& coord) const { return top().objectCreate(coord); }
  PhInput* in(const PhCoord& coord, int i = 0) const { return at(coord)->inputAt(i); }
  PhOutput* out(const PhCoord& coord, int i = 0) const { return at(coord)->outputAt(i); }
};

class LayoutRecordTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
  }

  // The netlist of ADDER in a design, with an empty layout DEFAULT whose entry for I1 uses
  // HALF's layout DEFAULT.
  static Adder buildAdder(Design& d) {
    d.confirmPart();
    LayoutBlock* half = test::addBlock(d, "HALF");
    half->defaultLayout();
    Adder a;
    a.block = test::addBlock(d, "ADDER");
    a.block->getOrCreateInstance(String("HALF"), String("I1"));
    a.u1 = a.block->findOrCreateFunctionUnit(String("U1"));
    a.u2 = a.block->findOrCreateFunctionUnit(String("U2"));
    for (SFu* unit : {a.u1, a.u2}) {
      unit->setConfiguration(CombConfig::Q);
      unit->setRegisterOnOutput(false);
      unit->setRegisterProtected(false);
    }
    a.iob = a.block->findOrCreateIob(String("PIN_A"));
    a.pad = a.block->findOrCreatePad(String("P_A"));
    a.layout = a.block->createLayout(true);
    a.layout->setName(String("DEFAULT"));
    a.i1 = a.layout->instanceIterator().first();
    a.i1->setLayoutName(String("DEFAULT"), a.layout);
    a.layout->linkSubLayouts();
    return a;
  }

  // Places the instance and the objects of the example.
  static void placeExample(Adder& a) {
    a.i1->setPosition(Point(4, 8));
    ASSERT_TRUE(a.layout->placeObject(a.iob, IobCoord(Side::BOTTOM, 6), false));
    ASSERT_TRUE(a.layout->placeObject(a.pad, PadCoord(Side::BOTTOM, 6), false));
    ASSERT_TRUE(a.layout->placeObject(a.u1, PfuCoord(Point(6, 11)), false));
  }

  static std::string layoutText(Layout* layout) {
    std::ostringstream out;
    int status = 0;
    layout->writeThing(status, out, 1);
    EXPECT_EQ(status, 0);
    return out.str();
  }

  // Reads the records of the text as those of the block, then ends the block's reading.
  static int readLayouts(LayoutBlock* block, const std::string& text) {
    std::istringstream in(text);
    ReaderPosition position(String("adder.cfg"));
    int status = 0;
    char keyword[kKeywordSize];
    while (nextKeyword(in, keyword)) block->readKeyword(status, keyword, in, block->design());
    block->readEnd(status, block->design());
    return status;
  }

  // A layout READ of ADDER read from a top tile holding the records.
  static Layout* readTopTile(Adder& a, const std::string& records, int& status) {
    status = readLayouts(a.block, "(LAYOUT READ (TOPTILE 3 (TILE 3 0 0\n" + records + ")))");
    return a.block->findLayout(String("READ"));
  }

  int reportsOf(int id) const {
    int n = 0;
    for (const test::Report& r : reports()) n += r.id == id;
    return n;
  }
};

// The example of a block with one layout: the instance entry, the IOB and the pad, and the
// cell whose function unit takes X1 from its input multiplexer.
TEST_F(LayoutRecordTest, TheExampleLayoutIsWrittenToTheCharacter) {
  Adder a = buildAdder(design);
  placeExample(a);
  PhOutput* x1Mux = a.out(PfuMuxCoord(Point(6, 11), 0));
  a.in(PfuCoord(Point(6, 11)), PhFu::X1)->attachDriver(x1Mux);

  std::ostringstream out;
  int status = 0;
  a.block->writeThing(status, out, 0);
  EXPECT_EQ(status, 0);
  const std::string expected =
      "\n (LAYOUT DEFAULT"
      "\n  (INSTREF I1 DEFAULT (AT 4 8))"
      "\n  (TOPTILE 3 (TILE 3 0 0"
      "\n   (IOBREF PIN_A BOTTOM 6)"
      "\n   (PADREF P_A BOTTOM 6)"
      "\n   (TILE 2 0 0"
      "\n    (TILE 1 4 8"
      "\n     (TILE 0 6 11"
      "\n      (FUNREF U1)"
      "\n      (FUNIN X1 (MUXOUT 0 6 11 0 PFU_X1 0 )))))"
      "\n  )))"
      "\n)\n";
  const std::string text = out.str();
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
  EXPECT_NE(text.find("(BLOCK ADDER\n (VERSION 1 2)"), std::string::npos);
}

TEST_F(LayoutRecordTest, RecordsOfSitesAndMultiplexers) {
  Adder a = buildAdder(design);
  // An unplaced entry has no AT part; a unit with drivers on X1 and CLK writes two FUNIN
  // records, X1 first, without a FUNREF while nothing is mapped.
  PhConn* unit = a.at(PfuCoord(Point(6, 10)));
  a.in(PfuCoord(Point(6, 11)), PhFu::CLK)->attachDriver(unit->outputAt(0));
  a.in(PfuCoord(Point(6, 11)), PhFu::X1)->attachDriver(a.out(PfuMuxCoord(Point(6, 11), 0)));
  // A routing multiplexer driven by its cell's unit; one whose input is free writes nothing.
  a.in(RouteMuxCoord(Point(6, 10), L0, N))->attachDriver(unit->outputAt(0));
  a.at(RouteMuxCoord(Point(6, 10), L0, Direction::EAST))->inputAt(0);
  // The enable of an I/O block, inverted, and its data from a chip-edge multiplexer; a
  // register-access line into a chip-edge multiplexer.
  auto* iob = static_cast<PhIob*>(a.at(IobCoord(Side::BOTTOM, 6)));
  iob->setEnableInverted(true);
  iob->inputAt(PhIob::ENTOPADA)->attachDriver(a.out(GlobalCoord(GlobalSignal::GLOBAL_ONE)));
  EdgeMuxCoord edge(L2, Side::LEFT, 5);
  a.in(edge)->attachDriver(a.out(GlobalCoord(GlobalSignal::GLOBAL_RDEN), 5));
  a.in(RouteMuxCoord(Point(6, 1), L0, Direction::SOUTH))
      ->attachDriver(a.out(IobCoord(Side::BOTTOM, 6), PhIob::DATA));

  const std::string text = layoutText(a.layout);
  EXPECT_NE(text.find("\n  (INSTREF I1 DEFAULT)"), std::string::npos) << text;
  EXPECT_NE(text.find("\n     (TILE 0 6 11"
                      "\n      (FUNIN X1 (MUXOUT 0 6 11 0 PFU_X1 0 ))"
                      "\n      (FUNIN CLK (FUNOUT 0)))"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n     (TILE 0 6 10"
                      "\n      (MUXOUT 0 6 10 0 NORTH 6 (FUNOUT 0)))"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n   (IOBENTOPADA_B BOTTOM 6 (GLOBAL GLOBAL_ONE))"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n   (MUXIN " + fields(edge) + " (GLOBAL GLOBAL_RDEN))"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(IOBDATA BOTTOM 6))"), std::string::npos) << text;
  EXPECT_EQ(text.find("FUNREF"), std::string::npos);
  EXPECT_EQ(text.find("0 6 10 0 EAST"), std::string::npos);
}

// A layout with a placed instance, placed units, IOB and pad and routed connections of
// every driver kind reads back to the same connections and use counts, and writes the
// same text again.
TEST_F(LayoutRecordTest, ARoutedLayoutReadsBackToTheSameConnections) {
  Adder a = buildAdder(design);
  placeExample(a);
  ASSERT_TRUE(a.layout->placeObject(a.u2, PfuCoord(Point(6, 10)), false));

  // Drivers of each kind, each attached to an input it reaches by the device's wiring.
  struct Link {
    CoordPtr driver;
    int output;
    CoordPtr input;
    int index;
  };
  std::vector<Link> links;
  auto link = [&](const PhCoord& driver, int output, const PhCoord& input, int index) {
    links.push_back({driver.clone(), output, input.clone(), index});
  };
  link(PfuCoord(Point(6, 10)), 0, RouteMuxCoord(Point(6, 10), L0, N), 0);          // FUNOUT
  link(RouteMuxCoord(Point(6, 10), L0, N), 0, PfuMuxCoord(Point(6, 11), 0), 0);    // MUXOUT
  link(PfuMuxCoord(Point(6, 11), 0), 0, PfuCoord(Point(6, 11)), PhFu::X1);         // FUNIN
  link(GlobalCoord(GlobalSignal::GLOBAL_RDEN), 5, EdgeMuxCoord(L2, Side::LEFT, 5), 0);  // MUXIN
  link(GlobalCoord(GlobalSignal::GLOBAL_CLK), 0, PfuCoord(Point(6, 11)), PhFu::CLK);    // GLOBAL
  // The first input that the wire of a chip-edge multiplexer and that of a length-4
  // multiplexer reach.
  const EdgeMuxCoord edgeWire(L2, Side::LEFT, 5);
  const RouteMuxCoord length4(Point(5, 3), L1, N);
  for (const PhCoord* c : std::initializer_list<const PhCoord*>{&edgeWire, &length4}) {
    PhOutput* wire = a.out(*c);
    ASSERT_FALSE(wire->destinations().empty());
    PhInput* sink = wire->destinations().front();
    link(*c, 0, *sink->owner()->constCoord(), sink->owner()->inputIndex(sink));
    wire->release(1);
  }
  for (const Link& l : links) {
    PhOutput* driver = a.out(*l.driver, l.output);
    PhInput* input = a.in(*l.input, l.index);
    ASSERT_TRUE(input->reachFromDriver(driver, true)) << l.input->text().c_str();
    input->attachDriver(driver);
  }
  // The I/O block's output drives a wire into the chip, and one of its inputs is driven.
  auto* site = static_cast<PhIob*>(a.at(IobCoord(Side::BOTTOM, 6)));
  PtrList sources;
  site->sources(sources, site->inputAt(PhIob::DTOPADA));
  ASSERT_NE(sources.firstItem(), nullptr);
  auto* iobDriver = static_cast<PhOutput*>(sources.firstItem());
  site->inputAt(PhIob::DTOPADA)->attachDriver(iobDriver);
  PhOutput* data = site->outputAt(PhIob::DATA);
  ASSERT_FALSE(data->destinations().empty());
  PhInput* dataSink = data->destinations().front();
  dataSink->attachDriver(data);
  data->release(1);
  site->setEnableInverted(false);
  site->inputAt(PhIob::ENTOPADA)->attachDriver(a.out(GlobalCoord(GlobalSignal::GLOBAL_ZERO)));

  const std::string first = layoutText(a.layout);
  for (const char* record : {"(INSTREF I1 DEFAULT (AT 4 8))", "(FUNREF U1)", "(FUNREF U2)",
                             "(IOBREF PIN_A BOTTOM 6)", "(PADREF P_A BOTTOM 6)", "(FUNIN X1 ",
                             "(FUNIN CLK (GLOBAL GLOBAL_CLK))", "(FUNOUT 0)", "(MUXIN ",
                             "(GLOBAL GLOBAL_RDEN)", "(IOBDTOPADA BOTTOM 6 ",
                             "(IOBENTOPADA BOTTOM 6 (GLOBAL GLOBAL_ZERO))", "(IOBDATA BOTTOM 6)"})
    EXPECT_NE(first.find(record), std::string::npos) << record << first;

  // Read into a block of another design that has the netlist but no layout yet.
  Design third;
  third.confirmPart();
  LayoutBlock* half = test::addBlock(third, "HALF");
  half->defaultLayout();
  LayoutBlock* block = test::addBlock(third, "ADDER");
  block->getOrCreateInstance(String("HALF"), String("I1"));
  SFu* u1 = block->findOrCreateFunctionUnit(String("U1"));
  SFu* u2 = block->findOrCreateFunctionUnit(String("U2"));
  for (SFu* unit : {u1, u2}) {
    unit->setConfiguration(CombConfig::Q);
    unit->setRegisterOnOutput(false);
    unit->setRegisterProtected(false);
  }
  SIob* iob = block->findOrCreateIob(String("PIN_A"));
  SPad* pad = block->findOrCreatePad(String("P_A"));

  EXPECT_EQ(readLayouts(block, first), 0);
  EXPECT_TRUE(reports().empty()) << reports().front().text;
  Layout* read = block->findLayout(String("DEFAULT"));
  ASSERT_NE(read, nullptr);
  read->linkSubLayouts();
  for (SObject* object : {static_cast<SObject*>(u1), static_cast<SObject*>(u2),
                          static_cast<SObject*>(iob), static_cast<SObject*>(pad)})
    EXPECT_TRUE(read->isPlaced(object)) << object->describe().c_str();
  InstanceRef* ref = read->instanceIterator().first();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->position(), Point(4, 8));

  HighTile& top = *read->topTile();
  for (const Link& l : links) {
    PhInput* input = top.objectAt(*l.input)->inputAt(l.index);
    PhOutput* driver = top.objectAt(*l.driver)->outputAt(l.output);
    EXPECT_EQ(input->driver(), driver) << l.input->text().c_str();
    EXPECT_EQ(driver->useCount(), a.out(*l.driver, l.output)->useCount());
  }
  auto* readSite = static_cast<PhIob*>(top.objectAt(IobCoord(Side::BOTTOM, 6)));
  EXPECT_FALSE(readSite->enableInverted());
  EXPECT_EQ(readSite->outputAt(PhIob::DATA)->useCount(), 1);
  EXPECT_TRUE(readSite->inputAt(PhIob::DTOPADA)->isDriven());
  EXPECT_EQ(layoutText(read), first);
}

// Every reference the reader must refuse, with its report, its status, and the record
// after it still read.
TEST_F(LayoutRecordTest, IllegalReferencesAreReportedAndSkipped) {
  const std::string unit = fields(PfuMuxCoord(Point(6, 11), 0));
  const std::string north = fields(RouteMuxCoord(Point(6, 10), L0, N));
  const std::string far = fields(RouteMuxCoord(Point(20, 20), L0, Direction::EAST));
  // The record read after each case: the cell (9, 9) holds U2.
  const std::string after = "\n(TILE 0 9 9 (FUNREF U2))";
  struct Case {
    const char* name;
    std::string records;
    int id;
    int status;
  };
  const Case cases[] = {
      {"tile level", "(TILE 7 0 0 (FUNREF U1))", 49950, 3},
      {"tile off the die", "(TILE 0 48 2 (FUNREF U1))", 49950, 3},
      {"tile origin", "(TILE 1 5 8 (FUNREF U1))", 49950, 3},
      {"tile fields missing", "(TILE 0 (FUNREF U1))", 49950, 3},
      // A tile's record holds only tiles below it: nesting at one level, or going back up,
      // could nest without end.
      {"top tile inside itself", "(TILE 3 0 0 (FUNREF U1))", 49950, 3},
      {"cell inside itself", "(TILE 0 6 11 (TILE 0 6 11 (FUNREF U1)))", 49950, 3},
      {"tile above its holder", "(TILE 1 4 8 (TILE 2 0 0 (FUNREF U1)))", 49950, 3},
      {"iob side", "(IOBREF PIN_A MIDDLE 6)", 49950, 3},
      {"iob position", "(IOBREF PIN_A BOTTOM 48)", 49950, 3},
      {"pad position", "(PADREF P_A TOP -1)", 49950, 3},
      {"unknown iob", "(IOBREF PIN_B BOTTOM 6)", 49245, 3},
      {"unknown pad", "(PADREF P_B BOTTOM 6)", 49283, 3},
      {"unknown unit", "(TILE 0 6 11 (FUNREF U7))", 49248, 3},
      {"unknown pin", "(TILE 0 6 11 (FUNIN Q (FUNOUT 0)))", 49950, 3},
      {"bad designator", "(MUXOUT 9 6 10 0 NORTH 6 (FUNOUT 0))", 49904, 3},
      {"bad driver designator", "(MUXOUT " + north + " (MUXOUT 0 6 10 0 UP 6 ))", 49904, 3},
      {"global name", "(MUXOUT " + north + " (GLOBAL GLOBAL_FOO))", 49950, 3},
      {"global without a line", "(MUXOUT " + north + " (GLOBAL GLOBAL_NET))", 49950, 3},
      {"iob driver side", "(MUXOUT " + north + " (IOBDATA NOWHERE 6))", 49950, 3},
      {"pad driver position", "(MUXOUT " + north + " (PADOUT LEFT 99))", 49950, 3},
      {"iob input side", "(IOBDTOPADA SOMEWHERE 6 (GLOBAL GLOBAL_ONE))", 49950, 3},
      {"unreachable mux", "(MUXOUT " + north + " (MUXOUT " + far + " ))", 49544, 0},
      {"unreachable iob output", "(MUXOUT " + north + " (IOBDATA TOP 30))", 49250, 3},
      {"function unit of no cell", "(IOBDTOPADA BOTTOM 6 (FUNOUT 0))", 49250, 0},
      {"unknown driver keyword", "(MUXOUT " + north + " (WIRE 3))", 49251, 1},
      {"unknown tile keyword", "(TILE 0 6 11 (COLOUR RED))", 49251, 1},
      {"net reference", "(TILE 0 6 11 (FUNIN X1 (NETREF A)))", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Design d;
    Adder a = buildAdder(d);
    clearReports();
    int status = readLayouts(a.block, "(LAYOUT FAST (TOPTILE 3 (TILE 3 0 0\n" + c.records + after + ")))");
    EXPECT_EQ(status, c.status);
    if (c.id != 0) {
      EXPECT_TRUE(sawReport(c.id));
    } else {
      EXPECT_TRUE(reports().empty());
    }
    for (const test::Report& r : reports()) {
      if (r.id != 49950 && r.id != 49904) continue;
      EXPECT_NE(r.text.find("line 2 of adder.cfg"), std::string::npos) << r.text;
    }
    Layout* read = a.block->findLayout(String("FAST"));
    ASSERT_NE(read, nullptr);
    HighTile& top = *read->topTile();
    // Nothing refused was attached or mapped, and the record after it was read.
    PhConn* north0 = top.objectAt(RouteMuxCoord(Point(6, 10), L0, N));
    PhInput* input = nullptr;
    if (north0 != nullptr && north0->peekInput(input, 0) && input != nullptr) {
      EXPECT_FALSE(input->isDriven());
    }
    SObject* mapped = nullptr;
    const IobCoord iobAt(Side::BOTTOM, 6);
    const PadCoord padAt(Side::BOTTOM, 6);
    const PfuCoord unitAt(Point(6, 11));
    for (const PhCoord* c : std::initializer_list<const PhCoord*>{&iobAt, &padAt, &unitAt}) {
      PhObject* site = top.siteAt(*c);
      EXPECT_FALSE(site != nullptr && site->mappedObject(mapped));
      for (int i = 0; site != nullptr && i < site->inputSlots(); ++i)
        EXPECT_FALSE(site->peekInput(input, i) && input != nullptr && input->isDriven());
    }
    PhObject* site = top.siteAt(PfuCoord(Point(9, 9)));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->mappedObject(mapped) && mapped == a.u2);
  }
}

TEST_F(LayoutRecordTest, InstanceEntriesAndTheLayoutRecordItself) {
  Adder a = buildAdder(design);
  int status = readLayouts(a.block,
                           "(LAYOUT FAST (INSTREF I1 DEFAULT (AT -3 8)) (INSTREF I9 DEFAULT)"
                           " (TOPTILE 77 (TILE 3 0 0 (TILE 0 30 20))))");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(reportsOf(49244), 1);
  Layout* read = a.block->findLayout(String("FAST"));
  ASSERT_NE(read, nullptr);
  // The entry of the unknown instance goes with the set-up; the other keeps its place.
  InstanceRef* ref = read->instanceIterator().first();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->instance()->name(), String("I1"));
  EXPECT_EQ(ref->position(), Point(-3, 8));
  EXPECT_EQ(read->instanceIterator().next(), nullptr);
  // A TILE record makes its tile and every tile on the way.
  EXPECT_NE(read->topTile()->cellAt(Point(30, 20)), nullptr);

  // A site holds one object, and an object sits on one site.
  clearReports();
  status = readLayouts(a.block,
                       "(LAYOUT TWICE (TOPTILE 3 (TILE 3 0 0 (TILE 0 6 11 (FUNREF U1) (FUNREF U2))"
                       " (TILE 0 7 11 (FUNREF U1)) (IOBREF PIN_A TOP 3) (IOBREF PIN_A TOP 4))))");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(reportsOf(49951), 3);
  HighTile& twice = *a.block->findLayout(String("TWICE"))->topTile();
  SObject* mapped = nullptr;
  EXPECT_TRUE(twice.siteAt(PfuCoord(Point(6, 11)))->mappedObject(mapped) && mapped == a.u1);
  EXPECT_FALSE(twice.siteAt(PfuCoord(Point(7, 11)))->mappedObject(mapped));
  EXPECT_FALSE(twice.siteAt(IobCoord(Side::TOP, 4))->mappedObject(mapped));

  // Without a part the layout is not read; the records after it still are.
  Design none;
  none.setPartName(String("NOPART"));
  LayoutBlock* block = test::addBlock(none, "ADDER");
  clearReports();
  status = readLayouts(block, "(LAYOUT DEFAULT (TOPTILE 3 (TILE 3 0 0)))"
                              "(INSTANCE HALF I1)");
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(sawReport(49426));
  EXPECT_EQ(block->layoutIterator().first(), nullptr);
  EXPECT_NE(block->instanceIterator().first(), nullptr);
}

// A second driver for a driven input is refused whatever names it, and a driver that
// reaches an output multiplexer only through its far multiplexer leaves that far
// multiplexer free when its partner refuses.
TEST_F(LayoutRecordTest, RefusedDriversLeaveTheConnectionsAsTheyWere) {
  Adder a = buildAdder(design);
  const std::string north = fields(RouteMuxCoord(Point(6, 10), L0, N));
  const std::string outMux = fields(OutMuxCoord(Point(5, 7), N));
  const std::string wire = fields(RouteMuxCoord(Point(5, 3), L1, N));
  const std::string below = fields(RouteMuxCoord(Point(5, 6), L0, N));
  const std::string nearMux = fields(NearMuxCoord(Point(5, 7), N));
  int status = 0;
  Layout* read = readTopTile(a,
              "(MUXOUT " + north + " (FUNOUT 0))\n"
              "(MUXOUT " + north + " (GLOBAL GLOBAL_CLK))\n"
              "(MUXOUT " + north + " (FUNOUT 0))\n"
              "(MUXIN " + fields(EdgeMuxCoord(L2, Side::LEFT, 5)) + " (GLOBAL GLOBAL_RDEN))\n"
              "(MUXOUT " + north + " (GLOBAL GLOBAL_RDEN))\n"
              "(MUXOUT " + nearMux + " (MUXOUT " + below + " ))\n"
              "(MUXOUT " + outMux + " (MUXOUT " + wire + " ))",
              status);
  EXPECT_EQ(status, 0);
  ASSERT_NE(read, nullptr);
  HighTile& top = *read->topTile();
  PhOutput* unit = top.objectAt(PfuCoord(Point(6, 10)))->outputAt(0);
  EXPECT_EQ(top.objectAt(RouteMuxCoord(Point(6, 10), L0, N))->inputAt(0)->driver(), unit);
  EXPECT_EQ(unit->useCount(), 1);
  EXPECT_EQ(top.objectAt(GlobalCoord(GlobalSignal::GLOBAL_CLK))->outputAt(0)->useCount(), 0);
  EXPECT_EQ(reportsOf(49544), 4);   // CLK, FUNOUT, RDEN and the output multiplexer
  // A register-access line enters a chip-edge multiplexer at its position.
  EXPECT_EQ(top.objectAt(EdgeMuxCoord(L2, Side::LEFT, 5))->inputAt(0)->driver(),
            top.objectAt(GlobalCoord(GlobalSignal::GLOBAL_RDEN))->outputAt(5));
  // ... and warns inside a tile multiplexer.
  EXPECT_EQ(reportsOf(49250), 1);
  // The near multiplexer holds a driver whose bits the far one cannot share.
  EXPECT_FALSE(top.objectAt(OutMuxCoord(Point(5, 7), N))->inputAt(0)->isDriven());
  EXPECT_FALSE(top.objectAt(FarMuxCoord(Point(5, 7), N))->inputAt(0)->isDriven());
  EXPECT_EQ(top.objectAt(RouteMuxCoord(Point(5, 3), L1, N))->outputAt(0)->useCount(), 0);
}

TEST_F(LayoutRecordTest, TheEnablePolarityFollowsTheRecord) {
  Adder a = buildAdder(design);
  int status = 0;
  Layout* read = readTopTile(a,
              "(IOBENTOPADA BOTTOM 6 (GLOBAL GLOBAL_ONE))\n"
              "(IOBENTOPADA_B BOTTOM 7 (GLOBAL GLOBAL_ONE))",
              status);
  EXPECT_EQ(status, 0);
  ASSERT_NE(read, nullptr);
  HighTile& top = *read->topTile();
  EXPECT_FALSE(static_cast<PhIob*>(top.objectAt(IobCoord(Side::BOTTOM, 6)))->enableInverted());
  EXPECT_TRUE(static_cast<PhIob*>(top.objectAt(IobCoord(Side::BOTTOM, 7)))->enableInverted());
}

TEST_F(LayoutRecordTest, CachedDestinationListsAreDroppedInBulk) {
  Adder a = buildAdder(design);
  HighTile& top = a.top();
  for (int i = 0; i < 401; ++i) top.countDestinationList();
  PhInput* input = a.in(RouteMuxCoord(Point(6, 10), L0, N));
  std::istringstream in("(NETREF A))");
  int status = 0;
  char keyword[kKeywordSize];
  ASSERT_TRUE(nextKeyword(in, keyword));
  input->readKeyword(status, keyword, in, nullptr);
  EXPECT_EQ(top.destinationListCount(), 0);
}

TEST_F(LayoutRecordTest, CoordinatesWithTheirKindWord) {
  RouteMuxCoord route(Point(6, 10), L2, Direction::WEST);
  std::ostringstream tagged;
  route.writeTagged(tagged);
  PhCoord* read = nullptr;
  std::istringstream in(tagged.str());
  EXPECT_TRUE(readCoordinate(in, read));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->equals(route));
  delete read;

  PhCoord* kept = &route;
  std::istringstream lower("routemux 6 10 WEST 2");
  EXPECT_FALSE(readCoordinate(lower, kept));
  EXPECT_EQ(kept, nullptr);
  kept = &route;
  std::istringstream empty("");
  EXPECT_FALSE(readCoordinate(empty, kept));
  EXPECT_EQ(kept, &route);
  std::istringstream global("GLOB GLOBAL_CLK");
  EXPECT_TRUE(readCoordinate(global, read));
  EXPECT_EQ(read->globalSignal(), GlobalSignal(GlobalSignal::GLOBAL_CLK));
  delete read;
}

// Saving a block lets its default layout drop what it does not use.
TEST_F(LayoutRecordTest, SavingWritesOnlyTheTilesInUse) {
  DirectoryGuard guard;
  std::string dir = test::scratchDirectory("srlayout-save");
  ASSERT_TRUE(changeDirectory(String(dir.c_str())));
  Adder a = buildAdder(design);
  placeExample(a);
  a.top().cellCreate(Point(40, 40));
  int status = 0;
  a.block->writeFile(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(a.top().cellAt(Point(40, 40)), nullptr);
  EXPECT_NE(a.top().cellAt(Point(6, 11)), nullptr);
}

// ---- a design saved and opened again -------------------------------------------------------

namespace fs = std::filesystem;

class LayoutReopenTest : public test::FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    setEditSession(&session_);
  }
  // As a freshly started program, with the test's session installed again.
  void restartWithSession() {
    restartProgram();
    setEditSession(&session_);
  }
  static std::unique_ptr<TopLayout> open(const std::string& dir) {
    auto design = std::make_unique<TopLayout>();
    design->setName(String("adder"));
    design->setDirectory(String(dir.c_str()));
    if (!design->load()) design.reset();
    return design;
  }

  EditSession session_;
};

// The fixture design opened, its top layout placed and routed by hand, saved, and opened
// again: the same places, connections and use counts.
TEST_F(LayoutReopenTest, APlacedAndRoutedLayoutSurvivesSaveAndOpen) {
  std::string dir = test::scratchDirectory("srlayout-reopen");
  const std::string fixture = std::string(TW_TEST_SOURCE_DIR) + "/tests/files/data/adder";
  for (const auto& entry : fs::directory_iterator(fixture))
    fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());

  std::unique_ptr<TopLayout> design = open(dir);
  ASSERT_NE(design, nullptr) << reportLog();
  auto* top = static_cast<LayoutBlock*>(design->topBlock());
  Layout* layout = top->findLayout(String("DEFAULT"));
  ASSERT_NE(layout, nullptr);
  HighTile& tile = *layout->topTile();

  // Two function units, the pad PA and the IOB that serves it, the instance H1.
  TypedListIterator<SFu> units = top->functionUnitIterator();
  SFu* first = units.first();
  SFu* second = units.next();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(layout->placeObject(first, PfuCoord(Point(6, 11)), false));
  ASSERT_TRUE(layout->placeObject(second, PfuCoord(Point(6, 10)), false));
  SObject* iob = top->findPrimitive(String("IA"))->holder();
  SPad* pad = top->findPad(String("PA"));
  ASSERT_NE(iob, nullptr);
  CoordPtr iobAt;
  for (int p = 0; p < 20 && iobAt == nullptr; ++p) {
    if (!layout->placeObject(pad, PadCoord(Side::BOTTOM, p), false)) continue;
    PhObject* padSite = nullptr;
    ASSERT_TRUE(layout->findPlacement(pad, padSite));
    iobAt = padIob(*padSite)->coord()->clone();
  }
  ASSERT_NE(iobAt, nullptr);
  ASSERT_TRUE(layout->placeObject(iob, *iobAt, false));
  InstanceRef* h1 = layout->instanceIterator().first();
  ASSERT_NE(h1, nullptr);
  ASSERT_TRUE(layout->placeInstance(h1, Point(20, 20), false));
  clearReports();

  // Connections, each from a driver that reaches its input.
  auto connect = [&](PhOutput* driver, PhInput* input) {
    PhOutput* reached = driver;
    ASSERT_TRUE(input->reachFromDriver(reached, true)) << input->describe().c_str();
    layout->attachDriver(input, reached, false);
  };
  PhConn* unit = tile.objectCreate(PfuCoord(Point(6, 10)));
  PhConn* north = tile.objectCreate(RouteMuxCoord(Point(6, 10), L0, N));
  PhConn* x1 = tile.objectCreate(PfuMuxCoord(Point(6, 11), 0));
  PhConn* cell = tile.objectCreate(PfuCoord(Point(6, 11)));
  PhConn* clk = tile.objectCreate(GlobalCoord(GlobalSignal::GLOBAL_CLK));
  auto* site = static_cast<PhIob*>(tile.objectCreate(*iobAt));
  connect(unit->outputAt(0), north->inputAt(0));
  connect(north->outputAt(0), x1->inputAt(0));
  connect(x1->outputAt(0), cell->inputAt(PhFu::X1));
  connect(clk->outputAt(0), cell->inputAt(PhFu::CLK));
  ASSERT_FALSE(site->outputAt(PhIob::DATA)->destinations().empty());
  PhInput* wireIn = site->outputAt(PhIob::DATA)->destinations().front();
  site->outputAt(PhIob::DATA)->release(1);
  connect(site->outputAt(PhIob::DATA), wireIn);
  CoordPtr wireAt = wireIn->owner()->constCoord()->clone();
  int wireIndex = wireIn->owner()->inputIndex(wireIn);

  ASSERT_TRUE(design->releasePreparedLayouts());
  ASSERT_TRUE(saveDesign(design.get(), true)) << reportLog();
  const std::string saved = fileText(dir + "/adder.cfg");
  EXPECT_NE(saved.find("(FUNIN X1 (MUXOUT " + fields(PfuMuxCoord(Point(6, 11), 0)) + " ))"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("(INSTREF H1 DEFAULT (AT 20 20))"), std::string::npos) << saved;
  const String firstName = first->name(), secondName = second->name(), iobName = iob->name();
  design.reset();
  restartWithSession();

  clearReports();
  std::unique_ptr<TopLayout> again = open(dir);
  ASSERT_NE(again, nullptr) << reportLog();
  for (int id : {49244, 49245, 49248, 49250, 49283, 49544, 49904, 49950, 49951})
    EXPECT_FALSE(sawReport(id)) << reportLog();
  auto* readTop = static_cast<LayoutBlock*>(again->topBlock());
  Layout* read = readTop->findLayout(String("DEFAULT"));
  ASSERT_NE(read, nullptr);
  HighTile& readTile = *read->topTile();
  PhObject* placed = nullptr;
  ASSERT_TRUE(read->findPlacement(readTop->findFunctionUnit(firstName), placed));
  EXPECT_TRUE(placed->constCoord()->equals(PfuCoord(Point(6, 11))));
  ASSERT_TRUE(read->findPlacement(readTop->findFunctionUnit(secondName), placed));
  EXPECT_TRUE(placed->constCoord()->equals(PfuCoord(Point(6, 10))));
  ASSERT_TRUE(read->findPlacement(readTop->findIob(iobName), placed));
  EXPECT_TRUE(placed->constCoord()->equals(*iobAt));
  EXPECT_TRUE(read->isPlaced(readTop->findPad(String("PA"))));
  EXPECT_EQ(read->instanceIterator().first()->position(), Point(20, 20));

  auto driverOf = [&](const PhCoord& at, int input) {
    PhConn* owner = readTile.objectAt(at);
    return owner != nullptr ? owner->inputAt(input)->driver() : nullptr;
  };
  PhOutput* readUnit = readTile.objectAt(PfuCoord(Point(6, 10)))->outputAt(0);
  EXPECT_EQ(driverOf(RouteMuxCoord(Point(6, 10), L0, N), 0), readUnit);
  EXPECT_EQ(readUnit->useCount(), 1);
  EXPECT_EQ(driverOf(PfuMuxCoord(Point(6, 11), 0), 0),
            readTile.objectAt(RouteMuxCoord(Point(6, 10), L0, N))->outputAt(0));
  EXPECT_EQ(driverOf(PfuCoord(Point(6, 11)), PhFu::X1),
            readTile.objectAt(PfuMuxCoord(Point(6, 11), 0))->outputAt(0));
  PhOutput* readClk = readTile.objectAt(GlobalCoord(GlobalSignal::GLOBAL_CLK))->outputAt(0);
  EXPECT_EQ(driverOf(PfuCoord(Point(6, 11)), PhFu::CLK), readClk);
  PhOutput* readData = readTile.objectAt(*iobAt)->outputAt(PhIob::DATA);
  EXPECT_EQ(driverOf(*wireAt, wireIndex), readData);
  EXPECT_EQ(readData->useCount(), 1);
}

}  // namespace
}  // namespace tw
