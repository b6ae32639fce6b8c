// The path search on designs of its own: a chain of 5,000 cells (the search walks it
// without recursion, and the tracer propagates along it), and filter names that reach into
// a placed instance.

#include <string>

#include "routedtest.h"
#include "design/design.h"
#include "design/instance.h"
#include "device/phfu.h"
#include "foundation/msgids.h"
#include "layouttest.h"
#include "timing/dlytrace.h"
#include "timing/supersnk.h"
#include "timing/tanalyse.h"

namespace tw {
namespace {

// A register (feeding itself too), 4,998 cells that pass X2 on, and a register, in a snake over the die, each
// cell next to the one before; the global clock drives both registers.
class ChainTest : public DelayFileTest {
protected:
  static constexpr int kCells = 5000;
  static constexpr int kRow = 120;

  int dieSize() const override { return 8; }
  const char* scratchName() const override { return "tchain"; }
  void SetUp() override {
    DelayFileTest::SetUp();
    std::string prims = "(PRIM REG R0 (D N0) (CLK CK) (Q N0))";
    std::string units = "(GLOBLOCK GC GLOBAL_CLK (OUT CK))"
                        "(FUNUNIT U0 (OUT N0) (X2 N0) (CLK CK) (CONFIG A) (REGONOUT 1) (PRIMREF R0))";
    for (int k = 1; k < kCells - 1; ++k) {
      std::string n = std::to_string(k), before = std::to_string(k - 1);
      prims += "(PRIM BUF B" + n + " (I N" + before + ") (O N" + n + "))";
      units += "(FUNUNIT U" + n + " (OUT N" + n + ") (X2 N" + before + ") (CONFIG A) (REGONOUT 0) (PRIMREF B" +
               n + "))";
    }
    std::string last = std::to_string(kCells - 1), before = std::to_string(kCells - 2);
    prims += "(PRIM REG RE (D N" + before + ") (CLK CK) (Q QE))";
    units += "(FUNUNIT U" + last + " (OUT QE) (X2 N" + before + ") (CLK CK) (CONFIG A) (REGONOUT 1)"
             " (PRIMREF RE))";
    test::addPrimitives(*top_, prims);
    records(units);
    layout_->recountUnplaced();
    for (int k = 0; k < kCells; ++k) {
      int row = k / kRow, along = k % kRow;
      int x = 4 + (row % 2 == 0 ? along : kRow - 1 - along);
      place(("U" + std::to_string(k)).c_str(), x, 4 + row);
    }
    layout_->placeGlobalBlocks();
    ASSERT_EQ(layout_->unplacedCount(), 0);
    routeAll();
    readGoldenDelays();
    clearReports();
  }
};

TEST_F(ChainTest, TheSearchAndTheTracerWalkFiveThousandCells) {
  ASSERT_EQ(analyseTiming(layout_), kTimingComplete);
  SuperSink* longest = nullptr;
  ListIterator it = layout_->timingPathIterator();
  for (Thing* t = it.first(); t != nullptr; t = it.next()) {
    auto* path = static_cast<SuperSink*>(t);
    if (path->typeName() == "Clock To Setup" &&
        (longest == nullptr || path->elementCount() > longest->elementCount()))
      longest = path;
  }
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(longest->elementCount(), kCells - 1);
  EXPECT_EQ(longest->sourceName().str().rfind("R0 ", 0), 0u) << longest->sourceName().c_str();
  EXPECT_EQ(longest->destinationName().str().rfind("RE ", 0), 0u);
  EXPECT_EQ(layout_->timingAnalyser()->buildPathDetail(longest), 2 * (kCells - 1) + 3);

  // The tracer's ordering reaches the far end as well, without a loop.
  testing::internal::CaptureStdout();
  // To the last register's data input (its output comes from the register, not from X2).
  std::string end = "N" + std::to_string(kCells - 2);
  int result = DelayTracer::instance().trace(&design, String("N0"), String(end.c_str()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, kTraceDone);
  EXPECT_EQ(out.find("Combinational loop:"), std::string::npos) << out.substr(0, 2000);
}

// T places instance A of block MB at (10, 20); MB's unit F holds the register RG at (1, 1).
class InstanceNameTest : public test::LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    readDie(dieLines());
    mb = addBlock("MB");
    test::addPrimitives(*mb, "(PRIM REG RG (D D) (CLK C) (Q Q))");
    SFu* f = mb->findOrCreateFunctionUnit(String("F"));
    f->addMember(mb->findPrimitive(String("RG")));
    t = addBlock("T");
    t->getOrCreateInstance(String("MB"), String("A"));
    lb = mb->defaultLayout();
    lt = t->defaultLayout();
    lt->linkSubLayouts();
    ref = lt->instanceIterator().first();
    ASSERT_TRUE(lb->placeObject(f, PfuCoord(Point(1, 1)), false));
  }
  LayoutBlock* mb = nullptr;
  LayoutBlock* t = nullptr;
  Layout* lb = nullptr;
  Layout* lt = nullptr;
  InstanceRef* ref = nullptr;
};

TEST_F(InstanceNameTest, ARegisterInsideAPlacedInstanceResolvesTranslated) {
  EXPECT_EQ(lt->findSiteByName(String("A\\RG"), '\\'), nullptr);   // the instance unplaced
  ASSERT_TRUE(lt->placeInstance(ref, Point(10, 20), false));
  prepareLayout(lt);
  PhObject* translated = lt->topTile()->siteAt(PfuCoord(Point(11, 21)));
  ASSERT_NE(translated, nullptr);
  struct Case {
    const char* name;
    PhObject* site;
  } cases[] = {
      {"A\\RG", translated},
      {"A\\nosuch", nullptr},
      {"B\\RG", nullptr},   // no such instance, no such unit
      {"RG", nullptr},      // not a primitive of T
      {"A/RG", nullptr},    // the separator is the backslash
  };
  for (const Case& c : cases) EXPECT_EQ(lt->findSiteByName(String(c.name), '\\'), c.site) << c.name;
  EXPECT_EQ(lb->findSiteByName(String("RG"), '\\'), lb->topTile()->siteAt(PfuCoord(Point(1, 1))));
}

}  // namespace
}  // namespace tw
