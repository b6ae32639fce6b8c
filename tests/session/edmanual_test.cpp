// Manual Place on small layouts of the authored die (a package bonds the BOTTOM sites): the
// order of the moves, what the move journals, the routing before and after it, the refusals,
// and the routing clipboard's copy and paste.

#include <fstream>
#include <string>

#include "../router/routertest.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/hightile.h"
#include "device/phconn.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/pkgmap.h"
#include "device/sdstring.h"
#include "session/edmanual.h"
#include "session/edsess.h"

namespace tw {
namespace {

class ManualPlaceTest : public test::RouterTest {
protected:
  void SetUp() override {
    RouterTest::SetUp();
    std::string dir = test::scratchDirectory("manual-package");
    std::ofstream out(dir + "/p.pkg", std::ios::binary | std::ios::trunc);
    out << "package P48 48 PQFP chip A\n";
    for (int i = 0; i < 24; ++i) out << "pin S" << i << " X" << i << "\n";
    out.close();
    ASSERT_TRUE(loadPackagePinMap(String(dir.c_str()), &part));
    top = addBlock("TOP");
    layout = top->defaultLayout();
  }

  // A unit with one member primitive of the name (the journal names units by it), placed.
  SFu* unitAt(const char* name, int x, int y) {
    SFu* unit = unitOf(top);
    Primitive* p = top->createAutoNamedPrimitive(ElementType::AND);
    p->setName(String(name));
    unit->addMember(p);
    EXPECT_TRUE(layout->placeObject(unit, PfuCoord(Point(x, y)), false));
    return unit;
  }
  // A net from the unit's output to the pin of another, entered on both units' pins too.
  void connect(const char* name, SFu* from, SFu* to, int pin) {
    Net* net = netFrom(top, name, from);
    from->setOutputNet(0, net);
    net->addSinkPin(to, pin);
    to->setInputNet(pin, net);
  }
  Point cellOf(SObject* object) const {
    PhObject* site = nullptr;
    return layout->findPlacement(object, site) ? site->constCoord()->gridPoint() : Point();
  }
  int routedCount() {
    int routed = 0;
    for (RouteSink* sink : collect(layout)) routed += sink->isRouted() ? 1 : 0;
    return routed;
  }
  std::size_t journaledAt(const std::string& line) const { return journalText().find(line); }
  std::string unitLine(const char* verb, const char* name, const std::string& tail = "") const {
    return std::string(verb) + "(" + l + ",primitive(\"TOP\",\"" + name + "\")" + tail + ");\n";
  }

  Part part{String("8403"), String("8410.die"), String("P48"), String("p.pkg"), String("2"),
            String("x.dly")};
  const std::string l = "layout(\"TOP\",\"DEFAULT\")";
  LayoutBlock* top = nullptr;
  Layout* layout = nullptr;
};

TEST_F(ManualPlaceTest, TheLeadingItemComesFirst) {
  struct Case {
    Point direction, a, b;
    int sign;   // of compareMoveOrder (a, b): negative puts a first
  } cases[] = {
      {{1, 0}, {4, 3}, {3, 3}, -1},   // moving right: the right-hand point first
      {{-1, 0}, {3, 3}, {4, 3}, -1},  // moving left: the left-hand one
      {{0, 2}, {3, 5}, {3, 3}, -1},
      // No x part counts as positive: by x − y, largest first.
      {{0, -1}, {5, 2}, {4, 2}, -1},
      {{0, -1}, {4, 2}, {4, 3}, -1},
      {{1, 1}, {3, 4}, {4, 3}, 0},    // on one line across the move
  };
  for (const Case& c : cases) {
    const int r = compareMoveOrder(c.a, c.b, c.direction);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.direction.x << "," << c.direction.y;
  }
}

TEST_F(ManualPlaceTest, AMoveJournalsTheLeadingUnitFirstAndRoutesAgain) {
  // The setting is written: into a settings file of this test's own.
  test::ScopedSettings settings(test::scratchDirectory("manual-ini") + "/tarnwell.ini",
                                "[Place and Route]\nRouteAfterPlace=1\n");
  SFu* a = unitAt("A", 3, 3);
  SFu* b = unitAt("B", 4, 3);
  connect("N", a, b, SFu::X1);
  ASSERT_TRUE(session_.route(layout));
  ASSERT_EQ(routedCount(), 1);
  layout->select(a);
  layout->select(b);
  session_.setRouteAfterPlace(true);
  struct Case {
    int dx;
    const char* first;
    const char* second;
    Point aAt, bAt;
  } cases[] = {
      {1, "B", "A", {4, 3}, {5, 3}},
      {-1, "A", "B", {3, 3}, {4, 3}},
  };
  for (const Case& c : cases) {
    const std::size_t start = journalText().size();
    ASSERT_TRUE(session_.manualPlace(layout, c.dx, 0)) << c.dx;
    EXPECT_EQ(session_.commandName(), "Manual Place");
    EXPECT_EQ(cellOf(a), c.aAt);
    EXPECT_EQ(cellOf(b), c.bAt);
    EXPECT_EQ(routedCount(), 1);
    const std::string text = journalText().substr(start);
    // One unplace and one place line per unit, the leading unit first; the routing ripped up
    // and made again connection by connection, before and after them.
    const std::string firstAt = "," + std::to_string(c.dx > 0 ? c.bAt.x : c.aAt.x) + ",3";
    const std::string secondAt = "," + std::to_string(c.dx > 0 ? c.aAt.x : c.bAt.x) + ",3";
    const std::size_t u1 = text.find(unitLine("unplace", c.first));
    const std::size_t u2 = text.find(unitLine("unplace", c.second));
    const std::size_t p1 = text.find(unitLine("place", c.first, firstAt));
    const std::size_t p2 = text.find(unitLine("place", c.second, secondAt));
    ASSERT_NE(p2, std::string::npos) << text;
    EXPECT_TRUE(u1 < u2 && u2 < p1 && p1 < p2) << text;
    EXPECT_LT(text.find("unroute(" + l + ",\""), u1) << text;
    EXPECT_GT(text.rfind("route(" + l + ",\""), p2) << text;
  }
  // Undo takes the last move back, routing and all.
  ASSERT_TRUE(session_.undo());
  EXPECT_EQ(cellOf(a), Point(4, 3));
  EXPECT_EQ(routedCount(), 1);
}

TEST_F(ManualPlaceTest, WithoutRouteAfterPlaceTheMovedStayUnrouted) {
  // The setting is written: into a settings file of this test's own.
  test::ScopedSettings settings(test::scratchDirectory("manual-ini") + "/tarnwell.ini",
                                "[Place and Route]\nRouteAfterPlace=1\n");
  SFu* a = unitAt("A", 3, 3);
  SFu* b = unitAt("B", 10, 3);
  SFu* c = unitAt("C", 20, 3);
  connect("N", a, b, SFu::X1);
  connect("M", c, b, SFu::X2);
  ASSERT_TRUE(session_.route(layout));
  ASSERT_EQ(routedCount(), 2);
  session_.setRouteAfterPlace(false);
  layout->select(a);
  ASSERT_TRUE(session_.manualPlace(layout, 0, 5));
  EXPECT_EQ(cellOf(a), Point(3, 8));
  // A's connection is ripped up and left so; C's stays routed.
  EXPECT_EQ(routedCount(), 1);
  EXPECT_EQ(reportTexts(49508),
            std::vector<std::string>{
                "Route: Block TOP: Layout DEFAULT: Not routed because Route after Place is not enabled"});
}

TEST_F(ManualPlaceTest, AMoveThePlacerRefusesChangesNothing) {
  SFu* a = unitAt("A", 3, 3);
  unitAt("B", 4, 3);
  layout->select(a);
  session_.beginCommand(String("Route"));
  EXPECT_FALSE(session_.manualPlace(layout, 1, 0));
  EXPECT_EQ(cellOf(a), Point(3, 3));
  EXPECT_EQ(session_.commandName(), "Route");
  EXPECT_EQ(journalText().find("place("), std::string::npos);
  EXPECT_EQ(reportTexts(49449).size(), 1u);
}

TEST_F(ManualPlaceTest, AnInstanceMovesWithItsContents) {
  LayoutBlock* sub = addBlock("SUB");
  SFu* inner = unitOf(sub);
  ASSERT_TRUE(sub->defaultLayout()->placeObject(inner, PfuCoord(Point(0, 0)), false));
  Instance* instance = top->getOrCreateInstance(String("SUB"), String("U1"));
  layout->syncInstances();
  layout->linkSubLayouts();
  InstanceRef* ref = layout->instanceRefOf(instance);
  ASSERT_NE(ref, nullptr);
  ASSERT_TRUE(layout->placeInstance(ref, Point(16, 16), false));
  layout->selectInstance(ref);
  ASSERT_TRUE(session_.manualPlace(layout, 1, 2));
  EXPECT_EQ(ref->position(), Point(17, 18));
  const std::string u = ",instance(\"TOP\",\"U1\")";
  EXPECT_LT(journaledAt("unplace(" + l + u + ");\n"), journaledAt("place(" + l + u + ",17,18);\n"));
  ASSERT_TRUE(session_.undo());
  EXPECT_EQ(ref->position(), Point(16, 16));
}

// The placer sees only the IOB's slot; the pad site the move leads to holds a pad without an
// IOB, so the layout refuses the pad: the move is taken back as a whole.
TEST_F(ManualPlaceTest, ARefusedPadPlacementTakesTheMoveBack) {
  auto [iob, pad] = test::addPadFedIob(*top);
  ASSERT_TRUE(layout->placeObject(iob, IobCoord(Side::BOTTOM, 10), false));
  ASSERT_TRUE(layout->placeObject(pad, PadCoord(Side::BOTTOM, 10), false));
  SPad* blocker = top->createAutoNamedPad();
  ASSERT_TRUE(layout->placeObject(blocker, PadCoord(Side::BOTTOM, 11), false));
  layout->select(iob);
  layout->select(pad);

  EXPECT_FALSE(session_.manualPlace(layout, 1, 0));
  PhObject* site = nullptr;
  ASSERT_TRUE(layout->findPlacement(iob, site));
  EXPECT_TRUE(site->constCoord()->equals(IobCoord(Side::BOTTOM, 10)));
  ASSERT_TRUE(layout->findPlacement(pad, site));
  EXPECT_TRUE(site->constCoord()->equals(PadCoord(Side::BOTTOM, 10)));
  EXPECT_EQ(reportTexts(49449).size(), 1u);
  EXPECT_EQ(session_.commandName(), "");
  EXPECT_FALSE(session_.canRedo());
  // A replay runs each line as its own command: the move taken back leaves no line that would
  // replay (not even "undo();", which would undo only the last of them), only its reports.
  const std::string refused = journalText();
  for (const char* line : {"undo();", "unplace(", "place(", "unroute("})
    EXPECT_EQ(refused.find(line), std::string::npos) << line << "\n" << refused;
  EXPECT_NE(refused.find("// ERROR: "), std::string::npos) << refused;

  // Without the blocker the same move goes through, IOB and pad together, and journals the
  // pad's move (an IOB without member primitives has no journal form).
  ASSERT_TRUE(layout->unplaceObject(blocker, false));
  EXPECT_TRUE(session_.manualPlace(layout, 1, 0));
  const std::string moved = journalText().substr(refused.size());
  EXPECT_NE(moved.find("place(" + l + ",primitive(\"TOP\",\"" +
                       std::string(pad->name().c_str()) + "\"),bottom,11);"),
            std::string::npos)
      << moved;
  EXPECT_EQ(moved.find("undo();"), std::string::npos) << moved;
  ASSERT_TRUE(layout->findPlacement(iob, site));
  EXPECT_TRUE(site->constCoord()->equals(IobCoord(Side::BOTTOM, 11)));
  ASSERT_TRUE(layout->findPlacement(pad, site));
  EXPECT_TRUE(site->constCoord()->equals(PadCoord(Side::BOTTOM, 11)));
}

// The selected routing of one layout goes into the clipboard, which belongs to no layout, and
// from there into another layout of the block.
TEST_F(ManualPlaceTest, TheClipboardCarriesRoutingBetweenLayouts) {
  SFu* a = unitAt("A", 3, 3);
  netFrom(top, "N", a)->addSinkPin(unitAt("B", 9, 6), SFu::X1);
  ASSERT_TRUE(session_.route(layout));
  PhInput* input = collect(layout)[0]->physicalSink();
  ASSERT_NE(input->driver(), nullptr);
  String copied;
  connectionDesignatorText(copied, input, input->driver());
  input->select();

  EXPECT_EQ(session_.clipboard(), nullptr);
  session_.setClipboard(*layout->topTile());
  HighTile* clipboard = session_.clipboard();
  ASSERT_NE(clipboard, nullptr);
  EXPECT_EQ(clipboard->layout(), nullptr);
  EXPECT_EQ(clipboard->cellsPerSide(), layout->topTile()->cellsPerSide());
  ASSERT_EQ(clipboard->checkThenTransfer(layout->topTile(), Point(0, 0), 1), 0);

  Layout* other = top->createLayout(false);
  ASSERT_EQ(other->topTile()->checkThenTransfer(clipboard, Point(0, 0), 0), 0);
  PhConn* owner = other->topTile()->objectAt(*input->owner()->constCoord());
  ASSERT_NE(owner, nullptr);
  PhInput* pasted = nullptr;
  ASSERT_TRUE(owner->peekInput(pasted, input->owner()->inputIndex(input)));
  ASSERT_NE(pasted->driver(), nullptr);
  String text;
  connectionDesignatorText(text, pasted, pasted->driver());
  EXPECT_EQ(text, copied);
  // Pasting again meets the connection made: refused.
  EXPECT_EQ(other->topTile()->checkThenTransfer(clipboard, Point(0, 0), 0), 1);

  // A new copy starts blank.
  session_.setClipboard(*layout->topTile());
  Layout* third = top->createLayout(false);
  EXPECT_EQ(third->topTile()->checkThenTransfer(session_.clipboard(), Point(0, 0), 0), 0);
  EXPECT_EQ(third->topTile()->objectAt(*input->owner()->constCoord()), nullptr);
}

}  // namespace
}  // namespace tw
