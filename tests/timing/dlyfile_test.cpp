// The pin delays of netlist primitives in a routed device image, the delay table and the
// SDF file: names and lines, the walk back to the cell inputs, the files of a small routed
// design against golden copies, and the SDF read by a simulator.

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <fstream>
#include <set>
#include <sstream>

#include "../router/routertest.h"
#include "dlytest.h"
#include "routedtest.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/lowtile.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/routmxcd.h"
#include "device/ymux.h"
#include "files/reader.h"
#include "foundation/sexpr.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/layapr.h"
#include "timing/dlyfile.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

ElemDelay zero() {
  ElemDelay z;
  z.setZeroNonInverting();
  return z;
}

// ---- names and lines -----------------------------------------------------------------------

TEST_F(DelayFileTest, PinDelayNamesByElementType) {
  test::addPrimitives(*top_,
                      "(PRIM MUX M (D0 A) (D1 B) (S0 S) (O Y))"
                      "(PRIM AND G (I0 A) (I1 B) (O Y2))"
                      "(PRIM REG R (D A) (CLK C) (CLR L) (Q Y3))"
                      "(PRIM ZERO Z (GROUND Y4))"
                      "(PRIM OBUF OE (I A) (EN E) (O P1))"
                      "(PRIM OBUF OT (I A) (T E) (O P2))"
                      "(PRIM PULLUP PU (I P3))");
  struct Case {
    const char* prim;
    int pin;
    const char* rising;
    const char* falling;
  } cases[] = {
      {"M", 0, "D0DLY1", "D0DLY0"}, {"M", 2, "S0DLY1", "S0DLY0"}, {"G", 1, "I1DLY1", "I1DLY0"},
      {"R", 0, "DDLY1", "DDLY0"},   {"R", 1, "CDLY1", "CDLY0"},   {"R", 2, "CLRDLY1", "CLRDLY0"},
      {"R", -1, "QDLY1", "QDLY0"},  {"Z", 0, "UNKNOWN", "UNKNOWN"}, {"OE", 0, "IDLY1", "IDLY0"},
      {"OE", 1, "EDLY1", "EDLY0"},  {"OT", 1, "TDLY1", "TDLY0"},   {"PU", 0, "DLY1", "DLY0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prim(c.prim)->pinDelayName(c.pin, 0), c.rising) << c.prim << c.pin;
    EXPECT_EQ(prim(c.prim)->pinDelayName(c.pin, 2), c.rising) << c.prim << c.pin;
    EXPECT_EQ(prim(c.prim)->pinDelayName(c.pin, 3), c.falling) << c.prim << c.pin;
  }

  struct Output {
    const char* prim;
    const char* lines;
  } outputs[] = {
      {"R", "A @GRDLY0=0\nA @GRDLY1=0\nA @GRPULSE0=0\nA @GRPULSE1=0\nA @GRQDLY=0\n"},
      {"OE", "A @ODLY0=0\nA @ODLY1=0\nA @GTSDLY0=0\nA @GTSDLY1=0\n"},
      {"G", "A @ODLY0=0\nA @ODLY1=0\n"},
  };
  for (const Output& o : outputs) {
    std::ostringstream out;
    prim(o.prim)->writeOutputDelayLines(out);
    EXPECT_EQ(out.str(), o.lines) << o.prim;
  }

  // Rising line first; a kind without a valid pair writes nothing; the triples follow.
  ElemDelay d;
  d.setMax(0, 1.5f);
  d.setMax(3, 0.0f);
  std::ostringstream lines, triples, device;
  prim("G")->writePinDelayLines(lines, 0, d);
  EXPECT_EQ(lines.str(), "A @I0DLY1=1.500ns\nA @I0DLY0=0\n");
  EXPECT_TRUE(prim("G")->writePinDelayTriples(triples, 0, d));
  EXPECT_EQ(triples.str(), " (1.500:1.500:1.500) (0:0:0)");
  ElemDelay none;
  std::ostringstream nothing;
  prim("G")->writePinDelayLines(nothing, 0, none);
  EXPECT_EQ(nothing.str(), "");
  EXPECT_FALSE(prim("G")->writePinDelayTriples(nothing, 0, none));
  prim("R")->writeDeviceLine(device);
  prim("G")->writeDeviceLine(device);
  EXPECT_EQ(device.str(), "\t\t\t(DEVICE Q (0:0:0) (0:0:0))\n\t\t\t(DEVICE O (0:0:0) (0:0:0))\n");
}

// ---- the walk back to the cell inputs -----------------------------------------------------

class CellPinDelayTest : public DelayFileTest {
protected:
  // A unit whose inputs X1, X2 and X3 are routed from three source units through
  // multiplexers of distinct delay, so that each input's delay tells it apart.
  void SetUp() override {
    DelayFileTest::SetUp();
    test::addPrimitives(*top_,
                        "(PRIM BUF SA (I PA) (O A)) (PRIM BUF SB (I PB) (O B))"
                        "(PRIM BUF SC (I PC) (O C))"
                        "(PRIM AND G (I0 A) (I1 B) (O Y))"
                        "(PRIM BUF BUFA (I A) (O NA))"
                        "(PRIM AND H (I0 NA) (I1 A) (O NH))"
                        "(PRIM AND INNER (I0 NH) (I1 B) (O Y2))"
                        "(PRIM BUF R1 (I RING2) (O RING1)) (PRIM BUF R2 (I RING1) (O RING2))"
                        "(PRIM AND LOOP (I0 RING1) (I1 B) (O Y3))");
    records("(FUNUNIT UA (OUT A) (X1 PA) (CONFIG A) (PRIMREF SA))"
            "(FUNUNIT UB (OUT B) (X1 PB) (CONFIG A) (PRIMREF SB))"
            "(FUNUNIT UC (OUT C) (X1 PC) (CONFIG A) (PRIMREF SC))"
            "(FUNUNIT U (OUT Y) (X1 A) (X2 B) (X3 C) (CONFIG AandB) (PRIMREF G))");
    place("UA", 10, 10);
    place("UB", 12, 10);
    place("UC", 14, 10);
    place("U", 20, 20);
    for (int k = PhFu::X1; k <= PhFu::X3; ++k) {
      static const Direction kWays[3] = {Direction::NORTH, Direction::SOUTH, Direction::EAST};
      PhConn* mux = layout_->topTile()->objectCreate(
          RouteMuxCoord(Point(20, 19 - k), Level::LEVEL0, kWays[k]));
      static const char* kSources[3] = {"UA", "UB", "UC"};
      mux->inputAt(0)->attachDriver(site(kSources[k])->outputAt(0));
      site("U")->inputAt(k)->attachDriver(mux->outputAt(0));
    }
    // Every name the three routes and the cell ask for, each with a value of its own.
    std::set<std::string> names = askedNames();
    float v = 1.0f;
    for (const std::string& name : names) {
      delayParameters().addParameter(name.c_str(), v, String("test"));
      v += 1.0f;
    }
    image_ = layout_->deviceImage();
    cell_ = image_->cellAt(Point(20, 20));
    ASSERT_NE(cell_, nullptr);
  }

  std::set<std::string> askedNames() {
    HighTile* image = layout_->deviceImage();
    LowTile* cell = image->cellAt(Point(20, 20));
    for (const char* p : {"G", "H"})
      for (int pin = 0; pin < 2; ++pin) {
        ElemDelay d;
        prim(p)->cellPinDelay(d, cell, unit("U"), pin, nullptr);
      }
    std::set<std::string> names = test::unknownParameterNames();
    delayParameters().clear();
    return names;
  }

  ElemDelay pinDelay(const char* p, int pin, const Primitive* reg = nullptr) {
    ElemDelay d;
    EXPECT_TRUE(prim(p)->cellPinDelay(d, cell_, unit("U"), pin, reg)) << p << pin;
    return d;
  }
  static std::string text(const ElemDelay& d) {
    std::ostringstream out;
    d.writeText(out, "R", 0, 2);
    d.writeText(out, "F", 1, 3);
    return out.str();
  }

  HighTile* image_ = nullptr;
  LowTile* cell_ = nullptr;
};

TEST_F(CellPinDelayTest, AnXInputSwappedInTheImageIsFoundByItsDriver) {
  std::string onX2 = text(pinDelay("G", 1));
  // Inversion compensation moves the signal of X2 to X3 and that of X3 to X2 in the image.
  auto* fu = static_cast<PhFu*>(cell_->fu());
  PhOutput* d2 = fu->inputAt(PhFu::X2)->driver();
  PhOutput* d3 = fu->inputAt(PhFu::X3)->driver();
  fu->inputAt(PhFu::X2)->detach();
  fu->inputAt(PhFu::X3)->detach();
  fu->inputAt(PhFu::X2)->attachDriver(d3);
  fu->inputAt(PhFu::X3)->attachDriver(d2);
  ElemDelay viaX3 = pinDelay("G", 1);
  // The route of B now ends at X3: its delay, not that of C's route now on X2.
  ElemDelay expected;
  fu->inputAt(PhFu::X3)->routingDelay(expected, zero());
  ElemDelay wrong;
  fu->inputAt(PhFu::X2)->routingDelay(wrong, zero());
  ASSERT_NE(text(expected), text(wrong));
  ElemDelay x[3];
  x[2] = expected;
  ElemDelay q, y;
  PhYMux ymux(fu->siteTile(), 20, 20);
  ymux.yMuxDelay(y, x, q);
  ElemDelay out;
  fu->addDelay(out, y);
  EXPECT_EQ(text(viaX3), text(out));
  EXPECT_FALSE(text(viaX3).empty());
  EXPECT_NE(onX2, "");
}

TEST_F(CellPinDelayTest, NetsMadeInsideTheCell) {
  // Fed by another multi-input primitive: the zero delay.
  EXPECT_EQ(text(pinDelay("INNER", 0)), text(zero()));
  // Through a buffer: the delay of the buffer's own input net, which X1 carries.
  EXPECT_EQ(text(pinDelay("H", 0)), text(pinDelay("H", 1)));
  EXPECT_NE(text(pinDelay("H", 0)), text(zero()));
  // A ring of buffers leads to no cell input.
  ElemDelay d;
  EXPECT_FALSE(prim("LOOP")->cellPinDelay(d, cell_, unit("U"), 0, nullptr));
  // No net at the pin.
  test::addPrimitives(*top_, "(PRIM AND OPEN (I0 A) (O Y4))");
  EXPECT_FALSE(prim("OPEN")->cellPinDelay(d, cell_, unit("U"), 1, nullptr));
}

TEST_F(CellPinDelayTest, RegisterFeedbackEntersTheYMultiplexer) {
  test::addPrimitives(*top_, "(PRIM REG FB (D Y) (CLK A) (Q QN)) (PRIM AND USE (I0 QN) (I1 B) (O Y5))");
  // Without the register given, the register is a primitive of three inputs inside the
  // cell: the zero delay.
  EXPECT_EQ(text(pinDelay("USE", 0)), text(zero()));
  auto* fu = static_cast<PhFu*>(cell_->fu());
  ElemDelay x[3], q = zero(), y;
  PhYMux ymux(fu->siteTile(), 20, 20);
  ymux.yMuxDelay(y, x, q);
  ElemDelay expected;
  fu->addDelay(expected, y);
  EXPECT_EQ(text(pinDelay("USE", 0, prim("FB"))), text(expected));
}

// ---- IO buffers -------------------------------------------------------------------------------

TEST_F(DelayFileTest, IoBufferPinDelays) {
  test::addPrimitives(*top_,
                      "(PRIM IBUF IN (I PA) (O A)) (PRIM IBUF FAST (I PB) (O B))"
                      "(PRIM OBUF OUT (I A) (EN B) (O PC)) (PRIM OBUF BARE (I A) (O PD))");
  test::attachConstraint(*top_, new FlagConstraint(prim("FAST"), NamedType(NamedType::PRIM),
                                             ConstraintType(ConstraintType::NODELAY)));
  SIob* in = placedIob({"IN"}, Side::RIGHT, 5);
  SIob* fast = placedIob({"FAST"}, Side::RIGHT, 6);
  SIob* out = placedIob({"OUT"}, Side::RIGHT, 7);
  (void)fast;
  HighTile* image = layout_->deviceImage();
  auto* inSite = static_cast<PhIob*>(image->siteAt(IobCoord(Side::RIGHT, 5)));
  auto* fastSite = static_cast<PhIob*>(image->siteAt(IobCoord(Side::RIGHT, 6)));
  // The layout's own site: the image's compensation may have made its inputs.
  auto* outSite = static_cast<PhIob*>(layout_->topTile()->siteAt(IobCoord(Side::RIGHT, 7)));
  ASSERT_TRUE(inSite && fastSite && outSite);
  auto names = [](auto fn) {
    delayParameters().clear();
    fn();
    return std::string(delayParameters().unknownNamesText().c_str());
  };
  // Without NODELAY the delay line's path, with it the direct one.
  std::string delayed = names([&] {
    ElemDelay d;
    EXPECT_TRUE(prim("IN")->iobPinDelay(d, inSite, in, 0));
  });
  std::string direct = names([&] {
    ElemDelay d;
    EXPECT_TRUE(prim("FAST")->iobPinDelay(d, fastSite, fast, 0));
  });
  EXPECT_NE(delayed.find("DlyMuxOut"), std::string::npos) << delayed;
  EXPECT_EQ(direct.find("DlyMuxOut"), std::string::npos) << direct;

  // An OBUF: the enable's net makes its pin count; an undriven DTOPADA gives no valid pair.
  ElemDelay d;
  d.setMax(0, 1.0f);
  PhInput* none = nullptr;
  ASSERT_FALSE(outSite->peekInput(none, PhIob::DTOPADA) && none != nullptr && none->isDriven());
  EXPECT_TRUE(prim("OUT")->iobPinDelay(d, outSite, out, 0));
  EXPECT_FALSE(d.anyValid());
  EXPECT_FALSE(prim("BARE")->iobPinDelay(d, outSite, out, 1));
  test::addPrimitives(*top_, "(PRIM AND G (I0 A) (I1 B) (O Y))");
  EXPECT_FALSE(prim("G")->iobPinDelay(d, outSite, out, 0));
}

// ---- the files of a small routed design -------------------------------------------------------

TEST_F(RoutedDesignTest, DelayTableMatchesItsGoldenCopy) {
  readFixtureDelays();
  clearReports();
  writeDelayTable(layout_);
  expectGolden("top.dtb", "top.dtb");
  EXPECT_EQ(reportTexts(49154),
            std::vector<std::string>{"Timing: Block TOP: Layout DEFAULT: top.dtb written"});
  EXPECT_FALSE(sawReport(49170));
  std::string table = test::fileText(dir_ + "/top.dtb");
  EXPECT_NE(table.find("A @DCHOLD=0\n"), std::string::npos);   // missing parameter
  // An IOB site that only the routing uses gets its line and nothing else.
  EXPECT_TRUE(std::regex_search(table, std::regex("\n\\| delays for IOB at [A-Z]+,[0-9]+\n\\|")));
}

TEST_F(RoutedDesignTest, SdfMatchesItsGoldenCopyAndASecondRunAppends) {
  readFixtureDelays();
  clearReports();
  writeSdf(layout_, String("Top.SDF"));
  expectGolden("top.sdf", "top.sdf");
  std::string first = test::fileText(dir_ + "/top.sdf");
  // The unit without a library cell: one warning per cell header.
  EXPECT_FALSE(reportTexts(49506).empty());
  // The report names the file written, not the name given.
  EXPECT_EQ(reportTexts(49154),
            std::vector<std::string>{"Timing: Block TOP: Layout DEFAULT: top.sdf written"});

  writeSdf(layout_, String("top.sdf"));
  std::string second = test::fileText(dir_ + "/top.sdf");
  ASSERT_EQ(second.rfind("(DELAYFILE"), 0u);   // one header
  std::string body = first.substr(first.find("/*************\n For Pfus"));
  std::string head = first.substr(0, first.size() - body.size());
  EXPECT_EQ(second, head + body.substr(0, body.size() - 3) + body);
}

TEST_F(RoutedDesignTest, UnroutedNetsAreNotedAndTheirCellsDropped) {
  readFixtureDelays();
  // The output buffer's data route taken away: its OBUF cell is dropped.
  auto* iob = static_cast<PhIob*>(layout_->topTile()->siteAt(IobCoord(Side::RIGHT, 8)));
  iob->inputAt(PhIob::DTOPADA)->detach();
  layout_->markModified();
  clearReports();
  writeDelayTable(layout_);
  writeSdf(layout_, String("top.sdf"));
  EXPECT_EQ(reportTexts(49170).size(), 2u);
  std::string table = test::fileText(dir_ + "/top.dtb");
  std::string sdf = test::fileText(dir_ + "/top.sdf");
  EXPECT_NE(table.find("| ***Some nets are not routed.  They are omitted from this report.***\n"),
            std::string::npos);
  EXPECT_NE(sdf.find("/***Some nets are not routed.  They are omitted from this report.***/\n"),
            std::string::npos);
  EXPECT_EQ(sdf.find("(INSTANCE OT)"), std::string::npos);
  EXPECT_NE(sdf.find("(INSTANCE OS)"), std::string::npos);
  EXPECT_EQ(sdf.substr(sdf.size() - 3), "\n)\n");
}

TEST_F(RoutedDesignTest, RunsThatCannotGoOnLeaveTheFilesAlone) {
  readFixtureDelays();
  // A file without any ")" is not the SDF file it claims to be: left as it is.
  test::writeTextFile(dir_ + "/odd.sdf", "no closing parenthesis\n");
  clearReports();
  writeSdf(layout_, String("odd.sdf"));
  EXPECT_EQ(test::fileText(dir_ + "/odd.sdf"), "no closing parenthesis\n");
  EXPECT_TRUE(sawReport(49153));

  // Not placed: nothing written, the earlier table kept.
  test::writeTextFile(dir_ + "/top.dtb", "earlier\n");
  ASSERT_TRUE(layout_->unplaceObject(unit("U2"), false));
  clearReports();
  writeDelayTable(layout_);
  writeSdf(layout_, String("top.sdf"));
  EXPECT_EQ(test::fileText(dir_ + "/top.dtb"), "earlier\n");
  EXPECT_FALSE(fs::exists(dir_ + "/top.sdf"));
  EXPECT_EQ(reportTexts(49169).size(), 2u);
  EXPECT_EQ(reportTexts(49411),
            std::vector<std::string>{"Timing: Block TOP: Layout DEFAULT: Block TOP: Layout DEFAULT "
                                     "cannot proceed with delay extraction"});
}

TEST_F(RoutedDesignTest, AnUnnamedLayoutAndNamesThatAreData) {
  readFixtureDelays();
  layout_->setName(String(""));
  prim("G1")->setName(String("G%s\\1"));
  writeDelayTable(layout_);
  writeSdf(layout_, String("top.sdf"));
  std::string table = test::fileText(dir_ + "/top.dtb");
  std::string sdf = test::fileText(dir_ + "/top.sdf");
  EXPECT_EQ(table.substr(0, table.find('\n')), "| Delay Table for block definition TOP layout ");
  EXPECT_NE(table.find("C G%s\\1\n"), std::string::npos);
  EXPECT_NE(sdf.find("(INSTANCE G%s/1)"), std::string::npos);
}

// Icarus Verilog reads the SDF file through $sdf_annotate without an error. Icarus 11 knows
// only IOPATH among the delay entries and refuses a file holding PORT or DEVICE, so those
// entries, and the DELAY blocks they leave empty, are taken out first.
std::string withoutPortAndDevice(const std::string& sdf) {
  std::istringstream in(sdf);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("(PORT ") != std::string::npos || line.find("(DEVICE ") != std::string::npos)
      continue;
    lines.push_back(line);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // "\t(DELAY", "\t\t(ABSOLUTE", "\t\t)", "\t)" with nothing between: an empty block.
    if (i + 3 < lines.size() && lines[i] == "\t(DELAY" && lines[i + 1] == "\t\t(ABSOLUTE" &&
        lines[i + 2] == "\t\t)" && lines[i + 3] == "\t)") {
      i += 3;
      continue;
    }
    out += lines[i] + "\n";
  }
  return out;
}

TEST_F(RoutedDesignTest, IcarusVerilogReadsTheSdfFile) {
  if (std::system("command -v iverilog > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "iverilog is not installed";
  readFixtureDelays();
  writeSdf(layout_, String("top.sdf"));
  test::writeTextFile(dir_ + "/sim.sdf", withoutPortAndDevice(test::fileText(dir_ + "/top.sdf")));
  // G1 stands as a module of its cell type, so its paths are annotated.
  test::writeTextFile(dir_ + "/top.v",
                      "module AND2(input I0, input I1, output O);\n"
                      "  assign O = I0 & I1;\n"
                      "  specify\n"
                      "    (I0 => O) = 0;\n"
                      "    (I1 => O) = 0;\n"
                      "  endspecify\n"
                      "endmodule\n"
                      "module top;\n"
                      "  wire a, b, n1;\n"
                      "  AND2 G1(.I0(a), .I1(b), .O(n1));\n"
                      "  initial begin\n"
                      "    $sdf_annotate(\"sim.sdf\");\n"
                      "    $finish;\n"
                      "  end\n"
                      "endmodule\n");
  std::string run = "cd '" + dir_ + "' && iverilog -gspecify -o top.vvp top.v > log.txt 2>&1 && vvp top.vvp >> log.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << test::fileText(dir_ + "/log.txt");
  std::string log = test::fileText(dir_ + "/log.txt");
  EXPECT_EQ(log.find("SDF ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to find IA"), std::string::npos) << log;   // read to the end
  EXPECT_EQ(log.find("Unable to find G1"), std::string::npos) << log;
}

}  // namespace
}  // namespace tw
