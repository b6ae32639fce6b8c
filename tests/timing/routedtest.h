#pragma once
// The small routed design of the delay writers' and the timing analyser's tests: logic,
// registers with and without a clear, input and output buffers and a global clock, placed
// by hand and routed by the router.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../router/routertest.h"
#include "dlytest.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/phiob.h"
#include "files/reader.h"
#include "router/layacts.h"
#include "router/layapr.h"
#include "timing/dlyfile.h"
#include "timing/dlyparam.h"

namespace tw {

class DelayFileTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    if (dieSize() != 0) readDie(test::completeDieLines(dieSize()));
    dir_ = test::scratchDirectory(scratchName());
    design.setDirectory(String(dir_.c_str()));
    top_ = addBlock("TOP");
    design.setTopBlock(top_);
    layout_ = top_->defaultLayout();
    delayParameters().clear();
  }

  // The test's own scratch directory, so that test programs may run side by side.
  virtual const char* scratchName() const { return "dlyfile"; }
  // A die of 16 x size cells per side in place of the router tests' own; 0 keeps theirs.
  virtual int dieSize() const { return 0; }

  // Reads block-file records ("(FUNUNIT ...)", "(GLOBLOCK ...)") into the block.
  void records(const std::string& text) {
    std::istringstream in(text);
    setLineNumber(1);
    int status = 0;
    char keyword[kKeywordSize];
    while (nextKeyword(in, keyword)) top_->readKeyword(status, keyword, in, top_);
    EXPECT_LE(status, 1) << text;
  }
  Primitive* prim(const char* name) { return top_->findPrimitive(String(name)); }
  SFu* unit(const char* name) { return top_->findFunctionUnit(String(name)); }
  Net* net(const char* name) { return top_->findNet(String(name)); }

  // A logical IOB holding the primitives.
  SIob* newIob(std::initializer_list<const char*> members) {
    SIob* iob = top_->createIob();
    top_->addIob(iob);
    for (const char* name : members) EXPECT_TRUE(iob->addPrimitive(prim(name)));
    iob->connectPins(top_);
    return iob;
  }
  SIob* placedIob(std::initializer_list<const char*> members, Side side, int position) {
    SIob* iob = newIob(members);
    EXPECT_TRUE(layout_->placeObject(iob, IobCoord(side, position), false));
    return iob;
  }
  void place(const char* name, int x, int y) {
    EXPECT_TRUE(layout_->placeObject(unit(name), PfuCoord(Point(x, y)), false));
  }
  PhFu* site(const char* name) {
    return static_cast<PhFu*>(layout_->placedObjectOf(unit(name)));
  }

  // Routes every connection of the layout with the router.
  void routeAll() {
    RiseFallPair record;
    int skipped = 0, failed = 0, blocked = 0;
    routeLayoutChecked(layout_, kModeRoute, record, skipped, failed, blocked);
    ASSERT_EQ(failed, 0);
    ASSERT_TRUE(isLayoutRouted(layout_));
  }

  static std::string goldenDir() { return std::string(TW_TEST_SOURCE_DIR) + "/tests/timing/golden"; }
  // The fixture delay file kept beside the golden files, as the part's table.
  static void readGoldenDelays() {
    delayParameters().reset();
    ASSERT_TRUE(readDelayParameters(String(goldenDir().c_str()), String("dlyfile.dly")));
  }

  std::string dir_;
  LayoutBlock* top_ = nullptr;
  Layout* layout_ = nullptr;
};

// Logic, registers with and without a clear, input and output buffers and a global clock,
// placed and routed by hand.
class RoutedDesignTest : public DelayFileTest {
protected:
  void SetUp() override {
    DelayFileTest::SetUp();
    test::addPrimitives(*top_,
                        "(PRIM IBUF IA (I PA) (O A) (ETYPE IBUF)) (PRIM IBUF IB (I PB) (O B))"
                        "(PRIM IBUF IC (I PC) (O CL))"
                        "(PRIM OBUF OT (I T) (O PT))"
                        "(PRIM OBUF OS (I S) (EN B) (O PS))"
                        "(PRIM AND G1 (I0 A) (I1 B) (O N1) (ETYPE AND2))"
                        "(PRIM REG R1 (D N1) (CLK CK) (CLR CL) (Q S) (ETYPE FDC))"
                        "(PRIM REG R2 (D S) (CLK CK) (Q T))"
                        "(PRIM BUF B3 (I A) (O N3)) (PRIM XOR X3 (I0 N3) (I1 B) (O U))"
                        "(PRIM ZERO Z4 (GROUND LOW))"
                        "(PRIM AND G5 (I0 A) (I1 B) (O N5)) (PRIM AND G6 (I0 N5) (I1 B) (O V))");
    test::attachConstraint(*top_, new FlagConstraint(prim("IC"), NamedType(NamedType::PRIM),
                                               ConstraintType(ConstraintType::NODELAY)));
    records("(GLOBLOCK GC GLOBAL_CLK (OUT CK))"
            "(FUNUNIT U1 (OUT S) (X1 A) (X2 B) (X3 A) (CLK CK) (CLR CL) (CONFIG AandB)"
            " (REGONOUT 1) (PRIMREF G1) (PRIMREF R1))"
            "(FUNUNIT U2 (OUT T) (X2 S) (X3 S) (CLK CK) (CONFIG A) (PRIMREF R2))"
            "(FUNUNIT U3 (OUT U) (X1 A) (X2 B) (CONFIG AxorB) (PRIMREF B3) (PRIMREF X3))"
            "(FUNUNIT U4 (OUT LOW) (CONFIG Zero) (PRIMREF Z4))"
            "(FUNUNIT U5 (OUT V) (X1 A) (X2 B) (CONFIG AandB) (PRIMREF G5) (PRIMREF G6))");
    std::vector<SIob*> iobs;
    for (const char* name : {"IA", "IB", "IC", "OT", "OS"}) iobs.push_back(newIob({name}));
    layout_->recountUnplaced();   // the placements below count down to complete
    for (std::size_t k = 0; k < iobs.size(); ++k)
      ASSERT_TRUE(layout_->placeObject(iobs[k], IobCoord(Side::RIGHT, 5 + int(k)), false));
    place("U1", 20, 20);
    place("U2", 22, 20);
    place("U3", 20, 22);
    place("U4", 24, 24);
    place("U5", 26, 26);
    layout_->placeGlobalBlocks();
    ASSERT_EQ(layout_->unplacedCount(), 0);
    routeAll();
  }

  // The delay file of the design: every parameter the writers ask for with a value of its
  // own, kept beside the golden files.
  void readFixtureDelays() {
    std::string golden = goldenDir();
    if (std::getenv("TW_UPDATE_GOLDEN") != nullptr) {
      // Runs until the writers ask for nothing new (the list of unknown names is cut off).
      delayParameters().reset();
      float v = 0.5f;
      for (;;) {
        delayParameters().clear();
        for (std::size_t i = 0; i < kept_.size(); ++i)
          delayParameters().addParameter(kept_[i].first.c_str(), kept_[i].second, String("test"));
        writeDelayTable(layout_);
        writeSdf(layout_, String("names.sdf"));
        std::filesystem::remove(dir_ + "/names.sdf");
        bool more = false;
        for (const std::string& n : test::unknownParameterNames()) {
          if (n == "RegHold" || n.find(' ') != std::string::npos) continue;   // left out
          kept_.emplace_back(n, v);
          v += 0.25f;
          more = true;
        }
        if (!more) break;
      }
      std::ofstream file(golden + "/dlyfile.dly");
      file << "# Parameters of the routed test design, each with a value of its own.\n";
      for (const auto& [name, value] : kept_) file << name << " " << value << "\n";
      file << "end_params\n";
      std::filesystem::remove(dir_ + "/top.dtb");
    }
    readGoldenDelays();
  }
  std::vector<std::pair<std::string, float>> kept_;
  void expectGolden(const std::string& file, const std::string& golden) {
    std::string produced = test::fileText(dir_ + "/" + file);
    if (std::getenv("TW_UPDATE_GOLDEN") != nullptr)
      test::writeTextFile(goldenDir() + "/" + golden, produced);
    EXPECT_EQ(produced, test::fileText(goldenDir() + "/" + golden));
  }
};

}  // namespace tw
