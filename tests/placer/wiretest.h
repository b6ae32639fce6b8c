#pragma once
// Support for the tests of the placer's wiring, terminals and IO: a 48 x 48 die whose sites
// each have their own pad and no partner (tests edit single lines), a block TOP with its
// default layout, and a run over it built step by step.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "design/netobj.h"
#include "design/siob.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "layouttest.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"

namespace tw::test {

class WiringTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    lines = ownPadDieLines();
  }
  void TearDown() override {
    run.reset();
    LayoutTest::TearDown();
  }

  // A die of `tiles` x 16 cells a side, every site its own IOB with its own pad; the special
  // pins along the sides in code order.
  static std::vector<std::string> ownPadDieLines(int tiles = kDieSize) {
    const int n = 16 * tiles;
    std::vector<std::string> out{"DIE chip " + std::to_string(tiles)};
    for (int side = 0; side < 4; ++side)
      for (int p = 0; p < n; ++p) out.push_back("IOB " + dieSiteText(side, p) + " NONE " + dieSiteText(side, p));
    for (int code = 0; code < SpecialPin::kCount; ++code)
      out.push_back(std::string(SpecialPin(code).nameText()) + " " + dieSiteText(code / n, code % n) + " BI");
    return out;
  }

  void useDie() { readDie(lines); }

  // Reads a package with pins at the sites given ("W0", "N3": W left, N top, S bottom,
  // E right).
  void usePackage(const std::vector<std::string>& pins) {
    std::string dir = scratchDirectory("wiring-package");
    std::ofstream out(dir + "/p.pkg", std::ios::binary | std::ios::trunc);
    out << "package P48 48 PQFP chip A\n";
    int k = 0;
    for (const std::string& p : pins) out << "pin " << p << " X" << k++ << "\n";
    out.close();
    ASSERT_TRUE(loadPackagePinMap(String(dir.c_str()), &part));
  }

  void makeBlock() {
    if (top == nullptr) top = addBlock("TOP");
  }
  Net* net(const char* name) {
    makeBlock();
    return top->getOrCreateNet(String(name));
  }
  SFu* unit(const char* name) {
    makeBlock();
    SFu* u = top->findOrCreateFunctionUnit(String(name));
    return u;
  }
  Port* port(const char* name, int direction, Net* n) {
    makeBlock();
    return top->getOrCreatePort(direction, String(name), n);
  }
  SIob* iob(const char* name) {
    makeBlock();
    return top->findOrCreateIob(String(name));
  }

  // The run over TOP's default layout with its items, terminals and nets.
  void build() {
    makeBlock();
    layout = top->defaultLayout();
    run = std::make_unique<PlacerRun>(layout);
    run->collectItems();
    createAllTerminals(run->model);
    ASSERT_TRUE(buildPlacementNets(run->model, layout));
  }
  PlacementModel& model() { return *run->model; }

  PlacementNet* placementNetOf(const Net* n) {
    for (Thing* t : *model().nets)
      if (static_cast<PlacementNet*>(t)->net() == n) return static_cast<PlacementNet*>(t);
    return nullptr;
  }
  PlaceableObject* itemOf(const SFu* u) {
    return static_cast<PlaceableObject*>(model().findItemByObject(u));
  }
  IoPosition* ioItemNamed(const char* name) {
    for (Thing* t : model().ioItems)
      if (static_cast<IoPosition*>(t)->name() == name) return static_cast<IoPosition*>(t);
    return nullptr;
  }

  std::vector<std::string> lines;
  Part part{String("8403"), String("8410.die"), String("P48"), String("p.pkg"), String("2"),
            String("x.dly")};
  LayoutBlock* top = nullptr;
  Layout* layout = nullptr;
  std::unique_ptr<PlacerRun> run;
};

}  // namespace tw::test
