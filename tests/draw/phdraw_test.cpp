// The layout drawing on a small layout placed and routed by hand, recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "../router/routertest.h"
#include "design/constrnt.h"
#include "design/sglobal.h"
#include "device/dpoint.h"
#include "device/lowtile.h"
#include "device/newtile.h"
#include "device/phiob.h"
#include "device/phfumux.h"
#include "device/routmxcd.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "draw/phdraw.h"
#include "foundation/msgids.h"

namespace tw {
namespace {

constexpr int kWindow = 952;   // cells -1..7 at 96 pixels per 96 units

class DrawLayoutTest : public test::RoutedLayoutTest {
protected:
  void SetUp() override {
    RoutedLayoutTest::SetUp();
    a = placedUnit(top_, layout_, 2, 2);
    b = placedUnit(top_, layout_, 2, 4);
    Net* n = netFrom(top_, "N", a);
    n->addSinkPin(b, SFu::X1);
    sink = collect(layout_)[0];
    // A's output through the Local multiplexer north of its cell into B's X1 multiplexer.
    HighTile* tile = layout_->topTile();
    PhConn* up = tile->objectCreate(RouteMuxCoord(Point(2, 3), Level::LEVEL0, Direction::NORTH));
    PhConn* x1 = tile->objectCreate(PfuMuxCoord(Point(2, 4), SFu::X1));
    up->inputAt(0)->attachDriver(sink->physicalSource());
    x1->inputAt(0)->attachDriver(up->outputAt(0));
    sink->physicalSink()->attachDriver(x1->outputAt(0));
    route = {sink->physicalSink(), x1->inputAt(0), up->inputAt(0)};
    // B's clock through a Length 4 clock multiplexer whose own input is free.
    clockMux =
        tile->objectCreate(RouteMuxCoord(Point(2, 3), Level::LEVEL1, Direction::N_CLOCK));
    layout_->placedObjectOf(b)->inputAt(SFu::CLK)->attachDriver(clockMux->outputAt(0));

    dm = std::make_unique<DrawManager>(layout_, nullptr);
    dm->fitLayout(Point(kWindow, kWindow));
    dm->setViewBox(Box(0, 0, 7, 7));
    dm->setCanvas(&canvas);
  }
  void options(std::initializer_list<int> on) {
    dm->viewOptions().fill(0);
    for (int k : on) dm->viewOptions()[k] = 1;
  }
  std::string draw() {
    canvas.clear();
    drawLayout(layout_, *dm);
    return canvas.listing();
  }
  // Device coordinates of a local point of the site whose drawing point is given.
  static std::string at(const char* op, Point site, Point local) {
    std::ostringstream out;
    out << op << ' ' << site.x + local.x << ' ' << kWindow - (site.y + local.y) << '\n';
    return out.str();
  }
  // The recording against the golden list in tests/draw/golden, and an SVG of it in the
  // build tree. With TW_UPDATE_GOLDEN set the golden list is written instead.
  void expectGolden(const std::string& name) {
    const std::string golden = std::string(TW_TEST_SOURCE_DIR) + "/tests/draw/golden/" + name;
    const std::string svg = std::string(TW_TEST_BINARY_DIR) + "/tests/draw-svg";
    std::filesystem::create_directories(svg);
    const std::string stem = name.substr(0, name.rfind('.'));
    EXPECT_TRUE(canvas.writeSvg(String((svg + "/" + stem + ".svg").c_str()), kWindow, kWindow));
    if (std::getenv("TW_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(golden) << canvas.listing();
      return;
    }
    EXPECT_EQ(canvas.listing(), test::fileText(golden)) << name;
  }

  // The records drawn in the pen from its first selection up to the next pen.
  static std::string penRun(const std::string& drawn, int role) {
    const std::string pen = "P " + std::to_string(role) + "\n";
    const std::size_t from = drawn.find(pen);
    if (from == std::string::npos) return std::string();
    const std::size_t start = from + pen.size();
    const std::size_t end = drawn.find("P ", start);
    return drawn.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  // A cell box's frame as drawCellFrame records it.
  static std::string frameOf(Point cell) {
    const Point a = cellToDrawing(cell) + Point(2, 2), b = cellToDrawing(cell) + Point(93, 93);
    return at("M", a, {0, 0}) + at("L", {a.x, b.y}, {0, 0}) + at("L", b, {0, 0}) +
           at("L", {b.x, a.y}, {0, 0}) + at("L", a, {0, 0});
  }
  // A pin mark's cross then its square, about the local pin point of the site.
  static std::string crossAndSquare(Point site, Point pin) {
    std::string out;
    const Point cross[] = {{-2, -2}, {2, 2}, {-2, 2}, {2, -2}};
    const Point square[] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {-2, -2}};
    for (int k = 0; k < 4; ++k) out += at(k % 2 == 0 ? "M" : "L", site, pin + cross[k]);
    for (int k = 0; k < 5; ++k) out += at(k == 0 ? "M" : "L", site, pin + square[k]);
    return out;
  }

  SFu *a = nullptr, *b = nullptr;
  RouteSink* sink = nullptr;
  std::vector<PhInput*> route;
  PhConn* clockMux = nullptr;
  RecordingCanvas canvas;
  std::unique_ptr<DrawManager> dm;
};

TEST_F(DrawLayoutTest, GoldenRecordings) {
  struct Case {
    const char* name;
    std::vector<int> on;
  };
  const Case cases[] = {
      {"all-off.txt", {}},
      {"defaults.txt", {}},
      {"all-resources.txt", {kViewAllResources}},
      {"unused.txt", {kViewUnused}},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "defaults.txt") {
      dm->viewOptions() = defaultViewOptions();
    } else {
      dm->viewOptions().fill(0);
      for (int k : c.on) dm->viewOptions()[k] = 1;
    }
    draw();
    expectGolden(c.name);
  }
}

TEST_F(DrawLayoutTest, AllOffDrawsOnlyReserveFramesAndClearsTheCount) {
  test::attachConstraint(*top_, new BoxConstraint(top_, NamedType(NamedType::BLOCK),
                                                  ConstraintType(ConstraintType::RESERVE),
                                                  Box(0, 1, 1, 1)));
  options({});
  std::string drawn = draw();
  // One frame with its cross: a pen and 5 + 4 records.
  const Point a = cellToDrawing(Point(0, 1)) + Point(2, 2);
  const Point b = cellToDrawing(Point(1, 1)) + Point(93, 93);
  EXPECT_EQ(drawn, "P 16\n" + at("M", a, {0, 0}) + at("L", {a.x, b.y}, {0, 0}) +
                       at("L", b, {0, 0}) + at("L", {b.x, a.y}, {0, 0}) + at("L", a, {0, 0}) +
                       at("M", a, {0, 0}) + at("L", b, {0, 0}) + at("M", {a.x, b.y}, {0, 0}) +
                       at("L", {b.x, a.y}, {0, 0}));
  int count = -1;
  EXPECT_FALSE(layout_->unroutedCount(count));
  EXPECT_EQ(count, 0);
}

// Every RESERVE of the block is drawn on each of its layouts: one bound to no layout, one
// to the layout shown and one to the block's other layout, as a box or as a side position.
TEST_F(DrawLayoutTest, EveryReserveOfTheBlockIsDrawnWhicheverLayoutItIsBoundTo) {
  Layout* other = top_->createLayout(true);
  ASSERT_NE(other, layout_);
  const ConstraintType reserve(ConstraintType::RESERVE);
  struct Case {
    Layout* boundTo;  // the constraint's layout and owner; null: the block's, for all layouts
    Point cell;       // the box's one cell
  };
  const Case cases[] = {{nullptr, {0, 1}}, {layout_, {4, 1}}, {other, {6, 6}}};
  for (const Case& c : cases) {
    Constraint* box =
        c.boundTo == nullptr
            ? static_cast<Constraint*>(new BoxConstraint(top_, NamedType(NamedType::BLOCK),
                                                         reserve, Box(c.cell, c.cell)))
            : new BoxConstraint(c.boundTo, NamedType(NamedType::LAYOUT), reserve,
                                Box(c.cell, c.cell));
    box->setLayout(c.boundTo);
    test::attachConstraint(*top_, box);
  }
  // A side position of the other layout: its grid point's cell.
  auto* side = new EdgeConstraint(other, NamedType(NamedType::LAYOUT), reserve, Side::LEFT, 3);
  side->setLayout(other);
  test::attachConstraint(*top_, side);
  options({});
  const std::string frames = penRun(draw(), kColorReserve);
  for (const Case& c : cases)
    EXPECT_NE(frames.find(frameOf(c.cell)), std::string::npos) << c.cell.x << "," << c.cell.y;
  EXPECT_NE(frames.find(frameOf(Point(-1, 3))), std::string::npos) << "the side position";
  // Four frames, each crossed: 4 x (5 + 4) records.
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 36);
}

TEST_F(DrawLayoutTest, AClockInputThroughAClockMultiplexer) {
  options({kViewRouting, kViewClockRouting});
  std::string drawn = draw();
  const Point site = cellToDrawing(Point(2, 4));
  const Point driver = clockMux->constCoord()->drawPoint();
  EXPECT_EQ(driver, Point(cellToDrawing(2), cellToDrawing(3) + 96));
  const std::string clock = "P 13\n" + at("M", site, {64, 46}) + at("L", site, {66, 47}) +
                            at("L", site, {66, 45}) + at("L", site, {64, 46}) +
                            at("L", site, {84, 46}) + at("L", driver, {84, 32});
  EXPECT_NE(drawn.find(clock), std::string::npos) << drawn;
}

TEST_F(DrawLayoutTest, FlightLinesAndUnroutedMarks) {
  const Point from = cellToDrawing(Point(2, 2)), to = cellToDrawing(Point(2, 4));
  const std::string pinFrom = at("M", from, {58, 46}), pinTo = at("M", to, {34, 34});
  struct Case {
    std::vector<int> on;
    bool line;
  };
  const Case cases[] = {
      {{kViewFlightLines}, true},
      {{kViewUnrouted}, false},   // routed: only the pin marks
  };
  for (const Case& c : cases) {
    dm->viewOptions().fill(0);
    for (int k : c.on) dm->viewOptions()[k] = 1;
    std::string drawn = draw();
    EXPECT_NE(drawn.find("P 1\n" + pinFrom), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(pinTo), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(at("L", to, {36, 36})) != std::string::npos, c.line) << drawn;
    int count = -1;
    EXPECT_TRUE(layout_->unroutedCount(count));
    EXPECT_EQ(count, 0);
  }
  // Unrouted: colour 2 and counted; without a destination pin only the cross at the source.
  sink->physicalSink()->detachDriver();
  options({kViewUnrouted});
  EXPECT_NE(draw().find("P 2\n" + pinFrom), std::string::npos);
  int count = 0;
  EXPECT_TRUE(layout_->unroutedCount(count));
  EXPECT_EQ(count, 1);
}

TEST_F(DrawLayoutTest, OnlyPlacedInstancesAreOutlinedAndAnEmptyOneAsItsCell) {
  auto [placed, unplaced] = twoEmptyInstances(top_, layout_);
  ASSERT_TRUE(layout_->placeInstance(placed, Point(5, 7), false));
  ASSERT_TRUE(layout_->placeInstance(unplaced, Point(3, 3), false));
  layout_->unplaceInstance(unplaced, false);
  options({kViewUnits});
  const std::string drawn = draw();
  // One frame, the placed one's: the unplaced reference draws nothing.
  EXPECT_EQ(penRun(drawn, kColorInstanceBounds), frameOf(Point(5, 7))) << drawn;
  EXPECT_EQ(drawn.find("P 5\n"), drawn.rfind("P 5\n")) << drawn;
}

TEST_F(DrawLayoutTest, UnroutedWithoutASourceOrPreroutedCountsAsRouted) {
  const Point to = cellToDrawing(Point(2, 4));
  PhConn* site = layout_->placedObjectOf(b);
  const Point x1 = site->inputPinPoint(site->inputAt(SFu::X1));
  const Point x2 = site->inputPinPoint(site->inputAt(SFu::X2));
  // A global ZERO line into B's X2: not driven yet, but its fixed chain is the pre-routing's.
  Net* zero = top_->getOrCreateNet(String("Z"));
  GlobalBlock* line = top_->globalBlockFor(GlobalSignal(GlobalSignal::GLOBAL_ZERO));
  line->setFirstOutputNet(zero);
  line->connectPins(top_);
  zero->addSinkPin(b, SFu::X2);
  layout_->placeGlobalBlocks();
  // N unrouted and its source unplaced.
  sink->physicalSink()->detachDriver();
  ASSERT_TRUE(layout_->unplaceObject(a, false));
  collect(layout_);
  options({kViewUnrouted});
  const std::string drawn = draw();
  EXPECT_EQ(drawn.find("P 2\n"), std::string::npos) << drawn;
  for (const Point& pin : {x1, x2})
    EXPECT_NE(drawn.find("P 1\n" + crossAndSquare(to, pin)), std::string::npos)
        << pin.text() << drawn;
  int count = -1;
  EXPECT_TRUE(layout_->unroutedCount(count));
  EXPECT_EQ(count, 0);
}

TEST_F(DrawLayoutTest, ASiteWithoutAPadDrawsNoPadEvenWithPadsWithoutPins) {
  // B5 names B4's IOB and no pad of its own: its record holds 255 in the pad bytes.
  std::vector<std::string> lines = dieLines();
  setIobLine(lines, "B5", "IOB B5 B4 NONE");
  readDie(lines);
  options({kViewPadsWithoutPins});
  const struct {
    int position;
    bool pad;
  } cases[] = {{4, true}, {5, false}};
  for (const auto& c : cases) {
    const IobCoord site(Side(Side::BOTTOM), c.position);
    dm->setCellOrigin(site);
    canvas.clear();
    drawPadSite(*dm, site);
    EXPECT_EQ(!canvas.listing().empty(), c.pad) << c.position << canvas.listing();
  }
}

TEST_F(DrawLayoutTest, SelectingARouteMarksItsStubsAndDeselectingReturnsThem) {
  options({kViewRouting});
  sink->select();
  drawNetRoute(sink, *dm);   // as the editor's selection does
  std::string selected = draw();
  for (PhInput* input : route) EXPECT_TRUE(input->isSelected());
  EXPECT_EQ(selected.find("P 8\n"), std::string::npos) << selected;
  EXPECT_NE(selected.find("P 6\n"), std::string::npos);
  sink->deselect();
  drawNetRoute(sink, *dm);
  for (PhInput* input : route) EXPECT_FALSE(input->isSelected());
  std::string plain = draw();
  EXPECT_EQ(plain.find("P 6\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("P 8\n"), std::string::npos);
}

TEST_F(DrawLayoutTest, ABrokenOrLoopingChainIsReportedOnce) {
  options({kViewRouting});
  sink->select();
  // The X1 multiplexer driven by B's own output: the walk leaves the chain.
  route[1]->detachDriver();
  route[1]->attachDriver(layout_->placedObjectOf(b)->outputAt(0));
  clearReports();
  drawNetRoute(sink, *dm);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, kMsgInvalidConnection);

  // Four Local multiplexers round a square, the pin fed from the ring.
  HighTile* tile = layout_->topTile();
  PhConn* ring[4] = {
      tile->objectCreate(RouteMuxCoord(Point(5, 5), Level::LEVEL0, Direction::NORTH)),
      tile->objectCreate(RouteMuxCoord(Point(5, 6), Level::LEVEL0, Direction::EAST)),
      tile->objectCreate(RouteMuxCoord(Point(6, 6), Level::LEVEL0, Direction::SOUTH)),
      tile->objectCreate(RouteMuxCoord(Point(6, 5), Level::LEVEL0, Direction::WEST))};
  for (int i = 0; i < 4; ++i) ring[(i + 1) % 4]->inputAt(0)->attachDriver(ring[i]->outputAt(0));
  route[1]->detachDriver();
  route[1]->attachDriver(ring[3]->outputAt(0));
  clearReports();
  drawNetRoute(sink, *dm);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].id, kMsgInvalidConnection);
}

TEST_F(DrawLayoutTest, AnAbortInTheBackgroundSkipsTheLaterStages) {
  test::attachConstraint(*top_, new BoxConstraint(top_, NamedType(NamedType::BLOCK),
                                                  ConstraintType(ConstraintType::RESERVE),
                                                  Box(1, 1, 1, 1)));
  messenger().abortCheck = [] { return 1; };
  dm->viewOptions() = defaultViewOptions();
  std::string drawn = draw();
  messenger().abortCheck = nullptr;
  EXPECT_EQ(drawn.find("P 16\n"), std::string::npos);
  EXPECT_EQ(drawn.find("P 1\n"), std::string::npos);
  int count = 0;
  EXPECT_FALSE(layout_->unroutedCount(count));
}

// An editor keeps its connections' ends between redraws: after each wiring or placement
// edit its drawing and unrouted count are those of an editor that draws the layout for the
// first time.
TEST_F(DrawLayoutTest, KeptConnectionEndsDrawAsAFreshEditorDoes) {
  PhOutput* driver = sink->physicalSink()->driver();
  const std::function<void()> edits[] = {
      [] {},
      [&] { sink->physicalSink()->detachDriver(); },
      [] {},
      [&] { sink->physicalSink()->attachDriver(driver); },
      [&] {
        sink->physicalSink()->detachDriver();
        ASSERT_TRUE(layout_->unplaceObject(b, false));
      },
      [&] { ASSERT_TRUE(layout_->placeObject(b, PfuCoord(Point(2, 4)), false)); },
  };
  dm->viewOptions() = defaultViewOptions();
  dm->viewOptions()[kViewUnrouted] = 1;
  for (const auto& edit : edits) {
    edit();
    const std::string kept = draw();
    int keptCount = -1;
    layout_->unroutedCount(keptCount);
    DrawManager fresh(layout_, nullptr);
    fresh.fitLayout(Point(kWindow, kWindow));
    fresh.setViewBox(Box(0, 0, 7, 7));
    fresh.viewOptions() = dm->viewOptions();
    fresh.setCanvas(&canvas);
    canvas.clear();
    drawLayout(layout_, fresh);
    EXPECT_EQ(kept, canvas.listing());
    int freshCount = -1;
    layout_->unroutedCount(freshCount);
    EXPECT_EQ(keptCount, freshCount);
  }
  // The unit back on its cell with its connection unrouted.
  int count = -1;
  EXPECT_TRUE(layout_->unroutedCount(count));
  EXPECT_EQ(count, 1);
}

// A forgotten count stays unknown (Route on) until the next drawing counts again.
TEST_F(DrawLayoutTest, AForgottenUnroutedCountIsLeftToTheNextDrawing) {
  sink->physicalSink()->detachDriver();
  options({kViewUnrouted});
  draw();
  int count = -1;
  ASSERT_TRUE(layout_->unroutedCount(count));
  dm->forgetUnroutedCount();
  EXPECT_FALSE(layout_->unroutedCount(count));
  draw();
  EXPECT_TRUE(layout_->unroutedCount(count));
  EXPECT_EQ(count, 1);
}

TEST_F(DrawLayoutTest, TheVisibleWalkDrawsWhatEveryCellDraws) {
  dm->viewOptions() = defaultViewOptions();
  dm->viewOptions()[kViewAllResources] = 1;
  const Box boxes[] = {Box(0, 0, 7, 7), Box(2, 3, 2, 3), Box(3, 0, 5, 1), Box(30, 30, 40, 40),
                       Box(-1, -1, 48, 48)};
  for (const Box& box : boxes) {
    dm->setViewBox(box);
    canvas.clear();
    drawVisibleCells(layout_->topTile(), *dm);
    const std::string fast = canvas.listing();
    canvas.clear();
    CellIterator cells(layout_->topTile());
    for (LowTile* cell = cells.firstCell(); cell != nullptr; cell = cells.nextCell())
      cell->draw(*dm);
    EXPECT_EQ(fast, canvas.listing()) << box.text().c_str();
  }
}

}  // namespace
}  // namespace tw
