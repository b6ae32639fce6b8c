// The placement phases end to end (initial phase, annealing, quench, finish) through
// placeBlock, and the rules of each phase on small fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "design/spad.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "foundation/random.h"
#include "foundation/util.h"
#include "placer/panneal.h"
#include "placer/pcalls.h"
#include "placer/pahead.h"
#include "placer/pclustbx.h"
#include "placer/pfinish.h"
#include "placer/pioorder.h"
#include "placer/pquench.h"
#include "foundation/profile.h"
#include "phasetest.h"
#include "placertest.h"
#include "progressfake.h"

namespace tw {
namespace {

using test::PhaseTest;
using test::placementText;

bool shown(const test::RecordingProgress& progress, const std::string& prefix) {
  for (const auto& e : progress.events)
    if (e.call == "text" && e.a == 3 && e.text.rfind(prefix, 0) == 0) return true;
  return false;
}

// ---- end to end -----------------------------------------------------------------------------

TEST_F(PhaseTest, ABlockIsPlacedTwiceIdenticallyWithTheProgressOfEachPhase) {
  LayoutBlock* a = addBlock("A");
  LayoutBlock* b = addBlock("B");
  shiftRegister(a, 12, 4);
  shiftRegister(b, 12, 4);
  test::RecordingProgress progress;
  ASSERT_TRUE(placeBlock(a->defaultLayout(), true));
  ASSERT_TRUE(placeBlock(b->defaultLayout(), true));
  EXPECT_EQ(unplacedUnits(a->defaultLayout()), 0);
  EXPECT_EQ(placementText(a->defaultLayout()), placementText(b->defaultLayout()));
  for (const char* text : {"Initial phase is ", "Improvement phase score is ", "Final phase pass ",
                           "Score = "})
    EXPECT_TRUE(shown(progress, text)) << text;
  for (const test::Report& r : reports()) EXPECT_LT(r.severity, 3) << r.id << " " << r.text;
}

TEST_F(PhaseTest, SimplePlacementRunsNoAnnealing) {
  LayoutBlock* a = addBlock("A");
  shiftRegister(a, 6, 2);
  a->defaultLayout()->setSimplePlace(true);
  test::RecordingProgress progress;
  ASSERT_TRUE(placeBlock(a->defaultLayout(), true));
  EXPECT_FALSE(shown(progress, "Improvement phase score is "));
  EXPECT_TRUE(shown(progress, "Final phase pass 1 is 0% complete"));
  EXPECT_EQ(unplacedUnits(a->defaultLayout()), 0);
}

// An abort answering 1 once the annealing has begun interrupts it; the zero-temperature
// pass, the IO pass and the finish still run. Answer 2 changes nothing.
TEST_F(PhaseTest, AbortDuringAnnealingStillWritesThePlacement) {
  std::string reference;
  for (int answer : {0, 2, 1}) {
    LayoutBlock* block = addBlock(("A" + std::to_string(answer)).c_str());
    shiftRegister(block, 10, 3);
    test::RecordingProgress progress;
    int polls = 0;
    messenger().abortCheck = [&] {
      if (progress.lines[3].rfind("Improvement phase score is ", 0) != 0) return 0;
      ++polls;
      return answer;
    };
    EXPECT_TRUE(placeBlock(block->defaultLayout(), true)) << answer;
    messenger().abortCheck = nullptr;
    EXPECT_EQ(unplacedUnits(block->defaultLayout()), 0) << answer;
    const std::string text = placementText(block->defaultLayout());
    if (answer == 0) {
      reference = text;
    } else if (answer == 2) {
      EXPECT_EQ(text, reference);
    } else {
      EXPECT_EQ(polls, 1);
    }
  }
}

TEST_F(PhaseTest, AnItemLeftUnplacedIsCountedAndTheRestIsWritten) {
  shiftRegister(top = addBlock("TOP"), 4);
  build();
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  Placeable* left = model().item(0);
  model().takeOutItem(left);
  EXPECT_FALSE(finishRun(*run, false));
  EXPECT_EQ(count(49158), 1);
  for (const test::Report& r : reports())
    if (r.id == 49158) {
      EXPECT_NE(r.text.find("1 object(s)"), std::string::npos) << r.text;
    }
  EXPECT_EQ(unplacedUnits(layout), 1);
}

// ---- annealing ------------------------------------------------------------------------------

TEST_F(PhaseTest, AnnealingLimitsAndTemperatures) {
  shiftRegister(top = addBlock("TOP"), 4);
  build();
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  Annealer annealer(model());
  annealer.moveCount = 10;
  annealer.freeCells.assign(20, Point(0, 0));
  annealer.freeSlotCount = 4;
  annealer.setLimits();
  EXPECT_EQ(annealer.inBandTarget, 11);
  EXPECT_EQ(annealer.outOfBandLimit, 9);
  EXPECT_EQ(annealer.tryLimit, 120);
  EXPECT_EQ(annealer.hardLimit, 480);

  PlacementCost& cost = *model().cost;
  cost.startStatistics();   // one sample: deviation 0
  EXPECT_DOUBLE_EQ(annealer.nextTemperature(100), 50);
  cost.record(100);         // two samples 100 apart: deviation 50
  EXPECT_NEAR(cost.deviation(), 50, 1e-9);
  EXPECT_DOUBLE_EQ(annealer.nextTemperature(100), 50);
  EXPECT_NEAR(annealer.nextTemperature(10), 10 * std::exp(-0.7 * 10 / cost.deviation()), 1e-9);
}

// The annealer's draws are taken modulo the table sizes by multiplication: every remainder
// is the % operator's, at the ends of the divisor and draw ranges and over a run of draws.
TEST(FastModulusTest, RemaindersAreTheOperators) {
  const std::uint32_t divisors[] = {1, 2, 3, 7, 1000, 7978, 16384, 65535, 2147483646u,
                                    2147483647u, 4294967295u};
  for (std::uint32_t d : divisors) {
    const FastModulus modulus(d);
    std::vector<std::uint32_t> draws = {0, 1, d - 1, d, d + 1, 2 * d - 1, 2147483646u,
                                        2147483647u, 4294967295u};
    RandomGenerator random;
    for (int k = 0; k < 2000; ++k) draws.push_back(static_cast<std::uint32_t>(random.next()));
    for (std::uint32_t x : draws) ASSERT_EQ(modulus.of(x), x % d) << x << " mod " << d;
  }
}

// A try that raises the cost is taken as the exponential decides, also where the shortcut
// skips it: the least and the greatest draws, around the cutoff and far beyond it.
TEST(AcceptanceTest, TheShortcutDecidesAsTheExponential) {
  const int draws[] = {1, 2, 1000, 1073741823, 2147483646};
  const double ratios[] = {0, 1e-9, 0.5, 1, 21.4, 21.5, 29.999, 30, 30.001, 100, 1e300};
  for (int drawn : draws)
    for (double ratio : ratios)
      for (double t : {1e-6, 1.0, 200.0}) {
        const double delta = ratio * t;
        EXPECT_EQ(takesUphill(drawn, delta, t), drawn * kRandomReciprocal < std::exp(-delta / t))
            << drawn << " " << delta << " at " << t;
      }
}

TEST_F(PhaseTest, AGroupAimedAtItsOwnAnchorIsNoMove) {
  shiftRegister(top = addBlock("TOP"), 4);
  build();
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  Annealer annealer(model());
  Placeable* item = model().item(0);
  const int tried = item->group->movesTried;
  EXPECT_FALSE(prepareGroupMove(model(), item, item->position()));
  EXPECT_EQ(item->group->movesTried, tried + 1);
}

TEST_F(PhaseTest, OnlyIoEntriesRunNoTemperature) {
  makeBlock();
  Net* n = net("N");
  port("A", Port::kIn, n);
  port("B", Port::kOut, n);
  build();
  {
    test::RecordingProgress progress;
    ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
    EXPECT_TRUE(shown(progress, "Initial phase is 100% complete"));   // no items at all
  }
  {
    Annealer annealer(model());
    EXPECT_GT(annealer.moveCount, 0);
    EXPECT_FALSE(annealer.hasMoves());
  }
  test::RecordingProgress progress;
  EXPECT_EQ(runAnnealing(*run), PHASE_DONE);
  int scores = 0;
  for (const auto& e : progress.events) scores += e.text.rfind("Improvement", 0) == 0 ? 1 : 0;
  EXPECT_EQ(scores, 1);   // the closing score only
}

// Every slot taken while a port keeps its IO entry: such draws are no move, and the block
// anneals to the end.
TEST_F(PhaseTest, EveryIoSlotTakenStillAnneals) {
  shiftRegister(top = addBlock("TOP"), 6);
  build();
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  for (int s = 0; s < model().ioSlotCount; ++s) (*model().slotTypes)[s].setTaken(true);
  EXPECT_EQ(runAnnealing(*run), PHASE_DONE);
  EXPECT_EQ(model().countUnplacedItems(), 0);
}

// ---- quench ---------------------------------------------------------------------------------

TEST_F(PhaseTest, QuenchEndsAfterOnePassWhenNothingChanges) {
  shiftRegister(top = addBlock("TOP"), 6);
  build();
  ASSERT_EQ(run->runInitialPhase(false), PHASE_DONE);
  ASSERT_EQ(quench(*run), PHASE_DONE);
  const std::string before = [&] {
    std::string s;
    for (int i = 0; i < model().items.count(); ++i) s += model().item(i)->position().text().c_str();
    return s;
  }();
  test::RecordingProgress progress;
  ASSERT_EQ(quench(*run), PHASE_DONE);
  EXPECT_TRUE(shown(progress, "Final phase pass 1 is 0% complete"));
  EXPECT_FALSE(shown(progress, "Final phase pass 2 "));
  std::string after;
  for (int i = 0; i < model().items.count(); ++i) after += model().item(i)->position().text().c_str();
  EXPECT_EQ(after, before);
}

// Two units on one net, far from the origin: each pass moves each of them to the first point
// next to the other, one cell further every pass, so the passes stop at five.
TEST_F(PhaseTest, QuenchStopsAfterFivePassesWhileItemsKeepMoving) {
  makeBlock();
  Net* n = net("N");
  SFu* a = unit("A");
  SFu* b = unit("B");
  a->setOutputNet(0, n);
  b->setInputNet(SFu::X1, n);
  build();
  ASSERT_EQ(run->runInitialPhase(true), PHASE_DONE);
  PlacementModel& m = model();
  m.takeOutItem(itemOf(a));
  m.takeOutItem(itemOf(b));
  m.putItem(itemOf(a), Point(30, 30));
  m.putItem(itemOf(b), Point(30, 31));
  test::RecordingProgress progress;
  ASSERT_EQ(quench(*run), PHASE_DONE);
  EXPECT_TRUE(shown(progress, "Final phase pass 5 is "));
  EXPECT_FALSE(shown(progress, "Final phase pass 6 "));
}

TEST_F(PhaseTest, LowestCornerAndShiftingTowardsTheOrigin) {
  makeBlock();
  unit("U1");
  unit("U2");
  build();
  PlacementModel& m = model();
  EXPECT_EQ(lowestCorner(m), Point(0, 0));   // nothing placed
  m.putItem(m.item(0), Point(3, 5));
  m.putItem(m.item(1), Point(6, 2));
  EXPECT_EQ(lowestCorner(m), Point(3, 2));
  EXPECT_TRUE(shiftAll(m, Point(3, 2)));
  EXPECT_EQ(m.item(0)->position(), Point(0, 3));
  EXPECT_EQ(m.item(1)->position(), Point(3, 0));
  m.item(1)->fixed = 1;
  m.takeOutItem(m.item(0));
  m.putItem(m.item(0), Point(4, 4));
  EXPECT_EQ(lowestCorner(m), Point(0, 0));   // a fixed item: never shifted
}

// ---- initial phase: cluster box and chains ----------------------------------------------------

TEST_F(PhaseTest, ClusterBoxTiesGoToTheCheaperThenTheFirstPoint) {
  makeBlock();
  Net* n = net("N");
  unit("A")->setOutputNet(0, n);
  unit("B")->setInputNet(SFu::X1, n);
  unit("C");
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(4, 4)));
  Placeable* a = itemOf(unit("A"));
  Placeable* b = itemOf(unit("B"));
  Placeable* c = itemOf(unit("C"));
  m.putItem(a, Point(1, 1));
  ClusterBox box(*run);
  const int ia = m.indexOfItem(a);
  // C has no nets: the four neighbours of A tie on area and cost; the smallest x wins.
  ASSERT_TRUE(box.fitInClusterBox(c, ia, ia, nullptr));
  EXPECT_EQ(c->position(), Point(0, 1));
  // B is wired to A: of the three neighbours left, the cost cannot decide either (all one
  // cell away) and x decides again; with A's left taken it goes below A.
  ASSERT_TRUE(box.fitInClusterBox(b, ia, ia, nullptr));
  EXPECT_EQ(b->position(), Point(1, 0));
}

// A cell item standing for an anchor of 2 x 2 cells.
class WideAnchor : public PlaceableObject {
public:
  WideAnchor() : PlaceableObject(nullptr) {}
  Box boundingBox() const override { return Box(x, y, x + 1, y + 1); }
};

TEST_F(PhaseTest, AnAnchorLargerThanTheItemDoesNotWidenTheClusterBox) {
  makeBlock();
  unit("A");
  unit("B");
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(6, 6)));
  ClusterBox box(*run);
  WideAnchor wide;
  wide.setPosition(Point(3, 3));
  ASSERT_TRUE(box.fitInClusterBox(m.item(0), -1, -1, &wide));
  EXPECT_EQ(m.item(0)->position(), Point(0, 0));
  PlaceableObject small(nullptr);
  m.putItem(&small, Point(3, 3));
  ASSERT_TRUE(box.fitInClusterBox(m.item(1), -1, -1, &small));
  EXPECT_EQ(m.item(1)->position(), Point(2, 3));
  m.takeOutItem(&small);
}

TEST_F(PhaseTest, ChainDepthsForksAndSecondDrivers) {
  // S0 -> S1 -> S2 -> S3; X drives two loads; S2 has a second driver Y.
  makeBlock();
  Net* prev = nullptr;
  for (int i = 0; i < 4; ++i) {
    SFu* u = unit(("S" + std::to_string(i)).c_str());
    if (prev != nullptr) u->setInputNet(SFu::X1, prev);
    prev = net(("N" + std::to_string(i)).c_str());
    u->setOutputNet(0, prev);
  }
  Net* fork = net("F");
  unit("X")->setOutputNet(0, fork);
  unit("L1")->setInputNet(SFu::X1, fork);
  unit("L2")->setInputNet(SFu::X1, fork);
  build();
  PlacementModel& m = model();
  ClusterBox box(*run);
  box.buildChains(0, m.items.count() - 1);
  EXPECT_EQ(itemOf(unit("S0"))->packKey, 3);
  EXPECT_EQ(itemOf(unit("S3"))->packKey, 0);
  EXPECT_EQ(itemOf(unit("X"))->packKey, 0);
  EXPECT_EQ(m.item(0), itemOf(unit("S0")));   // the deepest head first

  Net* second = net("Y");
  unit("Y")->setOutputNet(0, second);
  unit("S2")->setInputNet(SFu::X2, second);
  run.reset();
  build();
  ClusterBox again(*run);
  int first = -1;
  int last = -1;
  Position* anchor = nullptr;
  createGroupArray(model());
  ASSERT_TRUE(again.selectChain(first, last, anchor));
  EXPECT_EQ(model().item(first), itemOf(unit("S0")));
  EXPECT_EQ(last - first + 1, 2);   // S2 has two drivers: the chain ends before it
}

TEST_F(PhaseTest, AChainOfTwoIsNoDenseGroup) {
  makeBlock();
  Net* n = net("N");
  unit("A")->setOutputNet(0, n);
  unit("B")->setInputNet(SFu::X1, n);
  build();
  createGroupArray(model());
  ClusterBox box(*run);
  int first = -1;
  int last = -1;
  Position* anchor = nullptr;
  ASSERT_TRUE(box.selectChain(first, last, anchor));
  ASSERT_EQ(last - first, 1);
  ASSERT_TRUE(box.fitChain(first, last, anchor));
  ASSERT_TRUE(box.commitChain(first, last));
  Placeable* head = model().item(first);
  Placeable* tail = model().item(last);
  ASSERT_NE(head->group, nullptr);
  ASSERT_NE(tail->group, nullptr);
  EXPECT_NE(head->group, tail->group);
  EXPECT_EQ(head->group->memberCount(), 1);
  EXPECT_TRUE(tail->placed);
}

TEST_F(PhaseTest, ShiftsRollBackAndTheUnshiftedDirectionWinsTies) {
  makeBlock();
  for (const char* name : {"A", "B", "C", "D"}) unit(name);
  build();
  PlacementModel& m = model();
  ASSERT_TRUE(m.setBlockSize(Point(6, 6)));
  ClusterBox box(*run);
  Placeable* a = m.item(0);
  Placeable* b = m.item(1);
  Placeable* c = m.item(2);
  m.putItem(a, Point(0, 0));
  m.putItem(b, Point(2, 0));
  m.putItem(c, Point(1, 0));   // outside the range, in the way of A
  EXPECT_FALSE(box.shiftRange(0, 1, 3, 1));
  EXPECT_EQ(a->position(), Point(0, 0));
  EXPECT_EQ(b->position(), Point(2, 0));

  // D has no nets: every direction costs 0 and the unshifted one wins.
  m.takeOutItem(c);
  m.items.swap(1, 2);   // range 0..0 holds A; D is item 3
  m.items.swap(1, 3);
  int direction = -1;
  box.bestDirection(0, 1, nullptr, direction);
  EXPECT_EQ(direction, 0);
}

// ---- finish ---------------------------------------------------------------------------------

// An IOB placed already on a site whose die record names no pad: its pad is reported.
TEST_F(PhaseTest, APadWithoutASiteIsReported) {
  setIobLine(lines, "B0", "IOB B0 NONE NONE");
  useDie();
  makeBlock();
  Net* padNet = net("P");
  SIob* io = iob("IO");
  io->setPadNet(padNet);
  SPad* pad = top->findOrCreatePad(String("PAD"));
  pad->setNet(padNet);
  unit("U");
  build();
  run->runInitialPhase(true);   // no package: the IOB finds no bonded slot of its own
  ASSERT_TRUE(layout->placeObject(io, IobCoord(Side::BOTTOM, 0), false));
  EXPECT_FALSE(finishRun(*run, false));
  int padReports = 0;
  for (const test::Report& r : reports())
    padReports += r.id == 49157 && r.text.find("PAD") != std::string::npos ? 1 : 0;
  EXPECT_EQ(padReports, 1);
  EXPECT_EQ(count(49158), 1);
  EXPECT_EQ(unplacedUnits(layout), 0);
}


// ---- the fast structures against the plain forms --------------------------------------------

// Every item's and IO item's final state and the run's figures, as text.
std::string runRecord(PlacerRun& run, bool ok) {
  std::ostringstream out;
  PlacementModel& m = *run.model;
  out << "ok " << ok << " score " << m.cost->score() << " cost " << m.cost->fullCost() << "\n";
  for (int i = 0; i < m.items.count(); ++i) {
    Placeable* item = m.item(i);
    out << item->name().c_str() << " " << item->position() << " t" << item->transform.value()
        << " placed " << int(item->placed) << "\n";
  }
  for (int i = 0; i < m.ioItems.count(); ++i) {
    IoPosition* io = ioItemAt(m, i);
    out << io->name().c_str() << " slot " << io->slot << " " << io->position() << "\n";
  }
  return out.str();
}

// A block with a register bank on two clocks (one from a port, one from a unit, so both are
// wired) and a clear from a unit, small cones, IO ports, and an instance of a laid-out 2 x 3
// block that may take any transform (TFORM ANY); an enable net reaches every gate.
void mixedBlock(LayoutBlock* block, LayoutBlock* sub) {
  auto unitNamed = [&](const std::string& name) {
    SFu* u = block->findOrCreateFunctionUnit(String(name.c_str()));
    u->setConfiguration(CombConfig::Q);
    u->setRegisterOnOutput(false);
    u->setRegisterProtected(false);
    return u;
  };
  auto netNamed = [&](const std::string& name) { return block->getOrCreateNet(String(name.c_str())); };
  Net* clkA = netNamed("CLKA");
  block->getOrCreatePort(Port::kIn, String("CLKA"), clkA);
  SFu* clockGate = unitNamed("CG");
  clockGate->setInputNet(SFu::X1, clkA);
  Net* clkB = netNamed("CLKB");
  clockGate->setOutputNet(0, clkB);
  SFu* clearGate = unitNamed("RG");
  Net* rst = netNamed("RST");
  block->getOrCreatePort(Port::kIn, String("RST"), rst);
  clearGate->setInputNet(SFu::X1, rst);
  Net* clr = netNamed("CLR");
  clearGate->setOutputNet(0, clr);
  // A wide ordinary net: the annealer keeps its box by edge counts.
  Net* enable = netNamed("EN");
  block->getOrCreatePort(Port::kIn, String("EN"), enable);
  for (int r = 0; r < 10; ++r) {
    const std::string k = std::to_string(r);
    Net* d = netNamed("D" + k);
    block->getOrCreatePort(Port::kIn, String(("D" + k).c_str()), d);
    SFu* gate = unitNamed("G" + k);
    gate->setInputNet(SFu::X1, d);
    gate->setInputNet(SFu::X2, netNamed("Q" + std::to_string((r + 3) % 10)));
    gate->setInputNet(SFu::X3, enable);
    Net* cone = netNamed("C" + k);
    gate->setOutputNet(0, cone);
    SFu* reg = unitNamed("R" + k);
    reg->setInputNet(SFu::X1, cone);
    reg->setInputNet(SFu::CLK, r < 6 ? clkA : clkB);
    reg->setInputNet(SFu::CLR, clr);
    Net* q = netNamed("Q" + k);
    reg->setOutputNet(0, q);
    if (r % 3 == 0) block->getOrCreatePort(Port::kOut, String(("O" + k).c_str()), q);
  }
  Instance* instance = block->getOrCreateInstance(sub->name(), String("I"));
  for (const char* pin : {"A", "B", "Z"}) {
    InstanceConnection* c = instance->findOrCreateConnection(
        String(pin), netNamed(pin == std::string("Z") ? "Q1" : (pin == std::string("A") ? "C2" : "Q7")));
    c->setPort(sub->findPort(String(pin)));
  }
  block->defaultLayout()->linkSubLayouts();
}

class MixedBlockTest : public PhaseTest {
protected:
  // The laid-out 2 x 3 block that mixedBlock instantiates: ports A, B and Z on three cells.
  LayoutBlock* turnableSub() {
    LayoutBlock* sub = addBlock("SUB");
    const struct {
      const char* port;
      Point cell;
    } pins[] = {{"A", Point(0, 0)}, {"B", Point(1, 2)}, {"Z", Point(1, 0)}};
    for (const auto& pin : pins) {
      Net* n = sub->getOrCreateNet(String(pin.port));
      sub->getOrCreatePort(Port::kIn, String(pin.port), n);
      SFu* u = plain(sub->findOrCreateFunctionUnit(String((std::string("U") + pin.port).c_str())));
      u->setInputNet(SFu::X1, n);
      if (!sub->defaultLayout()->placeObject(u, PfuCoord(pin.cell), false)) return nullptr;
    }
    return sub;
  }

  // The run's items collected, its instances free to turn, the fixed ones placed, the block
  // sized, its terminals and nets built and the initial phase done: what annealing starts from.
  static void readyToAnneal(PlacerRun& run) {
    run.collectItems();
    for (int i = 0; i < run.model->items.count(); ++i)
      if (run.model->item(i)->instanceRef() != nullptr) run.model->item(i)->transformAllowed = 1;
    placeFixedItems(run);
    run.model->computeRequiredCells();
    ASSERT_TRUE(run.setBlockSizeChecked(chooseBlockSize(run)));
    createAllTerminals(run.model);
    ASSERT_TRUE(buildPlacementNets(run.model, run.layout));
    ASSERT_EQ(run.runInitialPhase(true), PHASE_DONE);
  }
};

TEST_F(MixedBlockTest, FastStructuresPlaceAsThePlainFormsDo) {
  LayoutBlock* sub = turnableSub();
  ASSERT_NE(sub, nullptr);
  std::string records[2];
  for (int reference = 0; reference < 2; ++reference) {
    LayoutBlock* block = addBlock(reference ? "PLAIN" : "FAST");
    mixedBlock(block, sub);
    PlacerRun run(block->defaultLayout());
    run.model->referenceMode = reference != 0;
    run.collectItems();
    bool sized = false;
    for (int i = 0; i < run.model->items.count(); ++i)
      if (run.model->item(i)->instanceRef() != nullptr) {
        run.model->item(i)->transformAllowed = 1;
        sized = run.model->item(i)->cellCount() == 6;
      }
    ASSERT_TRUE(sized);
    placeFixedItems(run);
    const bool ok = run.run(chooseBlockSize(run), false);
    records[reference] = runRecord(run, ok);
    ASSERT_GT(run.model->clockNets, 1);
    EXPECT_TRUE(run.model->clockRule && run.model->clearRule);
    // The lookups find each item by what it stands for.
    for (int i = 0; i < run.model->items.count(); ++i) {
      Placeable* item = run.model->item(i);
      if (item->object() != nullptr) {
        EXPECT_EQ(run.model->findItemByObject(item->object()), item);
      }
      if (item->instanceRef() != nullptr) {
        EXPECT_EQ(run.model->findItemByInstance(item->instanceRef()), item);
      }
    }
    for (int i = 0; i < run.model->ioItems.count(); ++i) {
      IoPosition* io = ioItemAt(*run.model, i);
      if (io->port() != nullptr) {
        EXPECT_EQ(run.model->findIoItemByPort(io->port()), io);
      }
    }
  }
  EXPECT_EQ(records[0], records[1]);

}

// Every try of the annealer priced by the fast structures (the moved points over the nets'
// point arrays, the kept boxes with their edges and the lines inside them, both parties of a
// swap in one pass) and by the plain forms (boxes rebuilt from every member, one call per
// party) gives the same delta, while the moves taken reshape the nets' boxes.
TEST_F(MixedBlockTest, AnnealerTriesPriceAsThePlainFormsDo) {
  LayoutBlock* sub = turnableSub();
  ASSERT_NE(sub, nullptr);
  LayoutBlock* block = addBlock("TRIES");
  mixedBlock(block, sub);
  PlacerRun run(block->defaultLayout());
  ASSERT_NO_FATAL_FAILURE(readyToAnneal(run));
  PlacementModel& model = *run.model;
  Annealer annealer(model);
  annealer.setLimits();
  model.cost->startStatistics();
  int kinds[3] = {0, 0, 0};
  int swaps = 0;
  AnnealMove move;
  for (int k = 0; k < 20000 && annealer.pickMove(move); ++k) {
    const double fast = annealer.moveDelta(move);
    model.referenceMode = true;
    const double reference = annealer.moveDelta(move);
    model.referenceMode = false;
    ASSERT_EQ(fast, reference) << "try " << k << " kind " << move.kind;
    ++kinds[move.kind];
    if (move.kind == kGroupMove && model.annealData->memberCount() > 0) ++swaps;
    // Improvements and every third try besides, so that the boxes keep changing; the cached
    // costs and kept boxes follow the moved points.
    if (fast < 0 || k % 3 == 0) {
      annealer.applyMove(move);
      ASSERT_TRUE(model.cost->cachesAgree()) << "try " << k << " kind " << move.kind;
    }
  }
  EXPECT_GT(kinds[kGroupMove], 0);
  EXPECT_GT(kinds[kIoMove], 0);
  EXPECT_GT(kinds[kTransformMove], 0);
  EXPECT_GT(swaps, 0);
  checkPlacementModel(model);
}

// The annealing of the mixed block (group moves with swaps and displaced groups, IO moves,
// transforms) on 1, 2 and 8 threads, every temperature after the first run ahead on the
// threads but for its first tries, which run the other way: each temperature ends with the
// same counts, statistics and random state, and the phase with the same positions,
// transforms, slots, attempt counts and score. Accepted kept tries wait and are applied
// later, kept outcomes go out of date, and the transforms and the groups of sized items run
// alone between them.
TEST_F(MixedBlockTest, AnnealingOnManyThreadsGivesTheSingleThreadsResult) {
  LayoutBlock* sub = turnableSub();
  ASSERT_NE(sub, nullptr);
  // One annealing on `threads` threads, its record, and the tries taken from the helpers.
  auto annealed = [&](int threads, const std::string& name, long long& taken) {
    LayoutBlock* block = addBlock(name.c_str());
    mixedBlock(block, sub);
    PlacerRun run(block->defaultLayout());
    readyToAnneal(run);
    if (HasFatalFailure()) return std::string();
    PlacementModel& model = *run.model;
    std::ostringstream out;
    {
      Annealer annealer(model);
      annealer.useThreads(threads);
      if (annealer.ahead != nullptr) {
        annealer.ahead->minRejected = 0;
        annealer.ahead->minTries = 0;
        // Short chains and few waiting moves: chains that start off the true sequence and
        // join it, and the waiting moves applied often, so that kept outcomes go out of date.
        annealer.ahead->chainTries = 6;
        annealer.ahead->maxWaiting = 3;
        // Short probes: temperatures that switch from one way to the other after their
        // first few tries. On 8 threads nothing is measured and the rest runs ahead; on 2
        // every part is, and the clock decides which way the rest goes.
        annealer.ahead->minProbeTries = 7;
        annealer.ahead->measuredTries = threads == 2 ? 1 : std::numeric_limits<int>::max();
      }
      double t = annealer.initialTemperature();
      annealer.freezeStuckObjects();
      int kinds[3] = {0, 0, 0};
      int grouped = 0;
      for (const Annealer::Entry& e : annealer.moves) {
        ++kinds[e.kind];
        if (e.kind == kGroupMove)
          grouped += static_cast<Placeable*>(e.object)->group->memberCount() > 1 ? 1 : 0;
      }
      EXPECT_GT(kinds[kIoMove], 0);
      EXPECT_GT(kinds[kTransformMove], 0);
      EXPECT_GT(grouped, 0);
      out << "T0 " << t << " walk " << annealer.tries << " random " << annealer.random.state() << "\n";
      for (bool last = false; !last;) {
        last = annealer.isDone();
        annealer.runTemperature(last ? 0 : t);
        out << "T " << t << " tried " << annealer.tried << " accepted " << annealer.accepted
            << " band " << annealer.inBand << "/" << annealer.outOfBand << " random "
            << annealer.random.state() << " cost " << model.cost->current() << " deviation "
            << model.cost->deviation() << "\n";
        t = annealer.nextTemperature(t);
      }
      taken = annealer.ahead != nullptr ? annealer.ahead->triesTaken : 0;
      // On 2 threads the clock may send every temperature's rest the other way.
      if (threads == 8) {
        const TriesAhead& a = *annealer.ahead;
        EXPECT_GT(a.triesTaken + a.triesHere + a.triesStale, 0);
        EXPECT_GT(a.triesAlone, 0);   // transforms, groups of sized items
        EXPECT_GT(a.applied, 0);
      }
      out << "tries " << annealer.tries << "\n";
      checkPlacementModel(model);
    }
    for (Thing* g : *model.groups) {
      auto* group = static_cast<PlacementGroup*>(g);
      out << group->member(0)->name().c_str() << " moves " << group->movesApplied << "/"
          << group->movesTried << "\n";
    }
    for (int i = 0; i < model.items.count(); ++i)
      out << model.item(i)->name().c_str() << " transforms " << model.item(i)->transformsApplied
          << "/" << model.item(i)->transformsTried << "\n";
    for (int i = 0; i < model.ioItems.count(); ++i)
      out << ioItemAt(model, i)->name().c_str() << " moves " << ioItemAt(model, i)->movesApplied
          << "/" << ioItemAt(model, i)->movesTried << "\n";
    return out.str() + runRecord(run, true);
  };
  long long taken = 0;
  const std::string single = annealed(1, "THREADS1", taken);
  EXPECT_EQ(single, annealed(2, "THREADS2", taken));
  // The annealer's thread takes a helper's outcome only where the helper ran first: on a
  // machine busy with other work it may run every try itself. Each run must agree; one of a
  // few must have taken outcomes from the helpers.
  taken = 0;
  for (int k = 0; k < 6 && taken == 0 && !HasFailure(); ++k)
    EXPECT_EQ(single, annealed(8, "THREADS8_" + std::to_string(k), taken));
  EXPECT_GT(taken, 0);
}

// The whole placement as the user runs it, with [Place and Route] "PlacerThreads" at 1 and 8.
TEST_F(MixedBlockTest, ThePlacerThreadsSettingChangesNoPlacement) {
  LayoutBlock* sub = turnableSub();
  ASSERT_NE(sub, nullptr);
  std::string records[2];
  for (int k = 0; k < 2; ++k) {
    setProfileInt("Place and Route", "PlacerThreads", k == 0 ? 1 : 8);
    EXPECT_EQ(placerThreads(), k == 0 ? 1 : 8);
    LayoutBlock* block = addBlock(k == 0 ? "ONE" : "EIGHT");
    mixedBlock(block, sub);
    PlacerRun run(block->defaultLayout());
    run.collectItems();
    placeFixedItems(run);
    const bool ok = run.run(chooseBlockSize(run), false);
    records[k] = runRecord(run, ok);
  }
  EXPECT_EQ(records[0], records[1]);
  setProfileInt("Place and Route", "PlacerThreads", 0);
  EXPECT_EQ(placerThreads(), 1);
}

// Members of one group are each checked against the grid as it stands; where the move would
// bring two of them into one column segment (4 rows for clocks, 16 for clears) that neither
// holds now, their nets must agree there too.
class GroupMoveTest : public test::ModelTest {};

TEST_F(GroupMoveTest, MembersLandingInOneSegmentShareItsClockAndClear) {
  const struct {
    bool clear;
    int rows[2];     // the members' rows, in two segments
    int apart;       // a target row for the first member that takes both into another segment
    int together;    // one that takes both into one segment
  } cases[] = {{false, {2, 5}, 9, 8}, {true, {14, 17}, 45, 32}};
  for (const auto& c : cases) {
    makeModel(4, 64);
    model->annealData = new PlacementGroup(8);
    PlaceableObject* members[2];
    auto* group = new PlacementGroup(2);
    for (int m = 0; m < 2; ++m) {
      members[m] = addCell();
      (c.clear ? members[m]->clearNet : members[m]->clockNet) = test::fakeNet(m);
      model->putItem(members[m], Point(1, c.rows[m]));
      group->addMember(members[m]);
      members[m]->group = group;
    }
    EXPECT_TRUE(prepareGroupMove(*model, members[0], Point(1, c.apart))) << c.clear;
    EXPECT_FALSE(prepareGroupMove(*model, members[0], Point(1, c.together))) << c.clear;
    (c.clear ? members[1]->clearNet : members[1]->clockNet) = test::fakeNet(0);
    EXPECT_TRUE(prepareGroupMove(*model, members[0], Point(1, c.together))) << c.clear;
    for (PlaceableObject* member : members) member->group = nullptr;
    delete group;
  }
}

}  // namespace
}  // namespace tw
