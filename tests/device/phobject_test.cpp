// Mapping sites: names and nets of a site resolved through two levels of placed
// sub-layouts, and the sites of the logical objects at points of the grid.

#include <memory>

#include "design/block.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "fakeres.h"

namespace tw {
namespace {

using test::FakeTile;

// TOP places U1, an instance of MID, at (8, 4); MID places U2, an instance of LEAF, at
// (2, 1). LEAF's function unit F sits at (3, 2) of the LEAF layout, so the TOP layout's
// site (13, 7) stands for it through U1 and U2. F's input net A reaches MID as MA, which no
// port of MID carries on; its output Y reaches MID as MY and TOP as TY.
class MappingSiteTest : public test::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    leaf = addBlock("LEAF");
    mid = addBlock("MID");
    top = addBlock("TOP");

    Net* a = leaf->getOrCreateNet(String("A"));
    Net* y = leaf->getOrCreateNet(String("Y"));
    Port* in = leaf->getOrCreatePort(Port::kIn, String("IN"), a);
    Port* out = leaf->getOrCreatePort(Port::kOut, String("OUT"), y);
    fu = leaf->createAutoNamedFunctionUnit();
    fu->setInputNet(0, a);
    fu->setOutputNet(0, y);

    Instance* u2 = mid->getOrCreateInstance(String("LEAF"), String("U2"));
    ma = mid->getOrCreateNet(String("MA"));
    Net* my = mid->getOrCreateNet(String("MY"));
    u2->findOrCreateConnection(String("IN"), ma)->setPort(in);
    u2->findOrCreateConnection(String("OUT"), my)->setPort(out);
    Port* midOut = mid->getOrCreatePort(Port::kOut, String("MOUT"), my);

    Instance* u1 = top->getOrCreateInstance(String("MID"), String("U1"));
    ty = top->getOrCreateNet(String("TY"));
    u1->findOrCreateConnection(String("MOUT"), ty)->setPort(midOut);

    Layout* topLayout = top->defaultLayout();
    r1 = topLayout->instanceRefOf(u1);
    r1->setPosition(Point(8, 4));
    Layout* midLayout = r1->resolveLayout(topLayout);
    r2 = midLayout->instanceRefOf(u2);
    r2->setPosition(Point(2, 1));
    Layout* leafLayout = r2->resolveLayout(midLayout);
    topLayout->setTopTileObject(&topTile);
    midLayout->setTopTileObject(&midTile);
    leafLayout->setTopTileObject(&leafTile);

    leafSite = leafTile.siteCreate(PfuCoord(Point(3, 2)));
    leafSite->map(fu, nullptr);
    midSite = midTile.siteCreate(PfuCoord(Point(5, 3)));
    midSite->map(fu, r2);
    topSite = topTile.siteCreate(PfuCoord(Point(13, 7)));
    topSite->map(fu, r1);
  }

  LayoutBlock* addBlock(const char* name) { return test::addBlock(design, name); }

  Design design;
  LayoutBlock *leaf = nullptr, *mid = nullptr, *top = nullptr;
  SFu* fu = nullptr;
  Net* ma = nullptr;
  Net* ty = nullptr;
  InstanceRef *r1 = nullptr, *r2 = nullptr;
  FakeTile leafTile, midTile, topTile;
  PhObject *leafSite = nullptr, *midSite = nullptr, *topSite = nullptr;
};

TEST_F(MappingSiteTest, HierarchicalNamesUseTheSeparatorAtEveryLevel) {
  String name("junk");
  topSite->hierarchicalName(name, "/");
  EXPECT_EQ(name, "U1/U2/");
  midSite->hierarchicalName(name, ".");
  EXPECT_EQ(name, "U2.");
  leafSite->hierarchicalName(name, "/");
  EXPECT_EQ(name, "");
  // An instance whose layout holds no site at that place ends the path.
  PhObject* stray = topTile.siteCreate(PfuCoord(Point(20, 20)));
  stray->map(nullptr, r1);
  stray->hierarchicalName(name, "/");
  EXPECT_EQ(name, "U1/");
}

TEST_F(MappingSiteTest, NetsResolveThroughTheInstances) {
  EXPECT_EQ(leafSite->mappedNet(0, true), fu->inputNet(0));
  EXPECT_EQ(leafSite->mappedNet(0, false), fu->outputNet(0));
  EXPECT_EQ(topSite->mappedNet(0, false), nullptr);   // it stands for the inner site

  Net* net = nullptr;
  EXPECT_TRUE(topSite->resolveMappedNet(net, 0, false));
  EXPECT_EQ(net, ty);
  EXPECT_TRUE(midSite->resolveMappedNet(net, 0, true));
  EXPECT_EQ(net, ma);
  // MA leaves MID through no port: the inner net is the answer, and the answer is false.
  EXPECT_FALSE(topSite->resolveMappedNet(net, 0, true));
  EXPECT_EQ(net, ma);
  EXPECT_TRUE(leafSite->resolveMappedNet(net, 1, true));   // an unconnected pin
  EXPECT_EQ(net, nullptr);

  PhObject* free = topTile.siteCreate(PfuCoord(Point(1, 1)));
  EXPECT_TRUE(free->isFree());
  EXPECT_EQ(free->mappedNet(0, true), nullptr);
  EXPECT_TRUE(free->resolveMappedNet(net, 0, true));
  EXPECT_EQ(net, nullptr);
}

TEST_F(MappingSiteTest, SitesOfLogicalObjectsAtGridPoints) {
  const int n = Die::cellsPerSide();
  SIob* iob = leaf->createAutoNamedIob();
  SPad* pad = leaf->createAutoNamedPad();
  struct Case {
    const SObject* object;
    Point point;
    std::string site;   // empty: none
  } cases[] = {
      {fu, Point(0, 0), "PFU 0 0"},
      {fu, Point(n - 1, 5), "PFU " + std::to_string(n - 1) + " 5"},
      {fu, Point(n, 0), ""},
      {fu, Point(-1, 3), ""},
      {iob, Point(-1, -1), ""},
      {iob, Point(-1, 0), "PIOB LEFT 0"},
      {iob, Point(3, n), "PIOB TOP 3"},
      {iob, Point(n, 9), "PIOB RIGHT 9"},
      {iob, Point(7, -1), "PIOB BOTTOM 7"},
      {iob, Point(7, 3), ""},
      {iob, Point(7, -2), ""},
      {pad, Point(-1, 0), ""},   // no die records yet: no pads
  };
  for (const Case& c : cases) {
    PhCoord* coord = reinterpret_cast<PhCoord*>(1);
    bool made = c.object->physicalCoord(c.point, coord);
    EXPECT_EQ(made, !c.site.empty()) << c.point.text();
    if (made) EXPECT_EQ(test::taggedText(*coord), c.site) << c.point.text();
    else EXPECT_EQ(coord, nullptr);
    delete coord;
  }
}

TEST_F(MappingSiteTest, PadSitesComeFromTheDie) {
  test::useDie(3);   // each site's pad is at the site itself
  SPad* pad = leaf->createAutoNamedPad();
  PhCoord* coord = nullptr;
  ASSERT_TRUE(pad->physicalCoord(Point(-1, 0), coord));
  EXPECT_EQ(test::taggedText(*coord), "PAD LEFT 0");
  delete coord;
  ASSERT_TRUE(pad->physicalCoord(Point(3, 48), coord));
  EXPECT_EQ(test::taggedText(*coord), "PAD TOP 3");
  delete coord;
  EXPECT_FALSE(pad->physicalCoord(Point(48, 48), coord));
  EXPECT_EQ(coord, nullptr);
}

}  // namespace
}  // namespace tw
