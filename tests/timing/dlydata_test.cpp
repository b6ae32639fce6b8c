// The shipped delay-parameter files hold every name the delay models ask for: for every part
// of the part list, the models of the multiplexers (every kind, level and direction, with
// each of their drivers), the function units, the I/O blocks and the global lines are asked
// on a layout of the part's die, and no name is missing afterwards.

#include <fstream>
#include <set>
#include <sstream>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/siob.h"
#include "device/edgemxcd.h"
#include "device/ensmngr.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "layouttest.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace tw {
namespace {

struct PartLine {
  std::string device, die, package, packageFile, grade, delays;
};

std::vector<PartLine> shippedParts() {
  std::ifstream in(TW_TEST_SOURCE_DIR "/data/partlist.qn9");
  std::vector<PartLine> parts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    PartLine p;
    if (fields >> p.device >> p.die >> p.package >> p.packageFile >> p.grade >> p.delays)
      parts.push_back(p);
  }
  return parts;
}

class ShippedDelayDataTest : public test::LayoutTest {
protected:
  // Every driver of the multiplexer in turn: its delay, and the load of every driver.
  static void askMux(PhMux& mux) {
    PhInput* input = mux.inputAt(0);
    PtrList sources;
    mux.sources(sources, input);
    ElemDelay start;
    start.setZeroNonInverting();
    for (ListNode* node = sources.headNode(); node != nullptr; node = node->next) {
      input->attachDriver(static_cast<PhOutput*>(node->item));
      ElemDelay d;
      mux.addDelay(d, start);
      for (ListNode* other = sources.headNode(); other != nullptr; other = other->next) {
        DelayAccumulator load;
        mux.addInputLoad(load, 0, static_cast<PhOutput*>(other->item));
      }
    }
    input->detach();
    ElemDelay undriven;
    mux.addDelay(undriven, start);
  }

  // The skew from a chip-length line to every input it reaches.
  static void askSkew(PhMux& line) {
    ElemDelay start;
    start.setZeroNonInverting();
    PhOutput* output = line.outputAt(0);
    for (PhInput* input : output->destinations()) {
      ElemDelay d;
      line.addOutputToInputDelay(d, start, input, output);
    }
    output->release(0);
  }

  void askCell(HighTile& top, const Point& p) {
    LowTile* cell = top.cellCreate(p);
    cell->createAllMuxes();
    for (int slot = 0; slot < cell->muxCount(); ++slot)
      if (PhMux* mux = cell->muxInSlot(slot)) askMux(*mux);
    auto* fu = static_cast<PhFu*>(top.siteCreate(PfuCoord(p)));
    ElemDelay start;
    start.setZeroNonInverting();
    for (int flags = 0; flags < 8; ++flags) {
      fu->setRegisterProtect(flags & 1);
      fu->setRegisterOnOutput(flags & 2);
      fu->setRegisterPresent(flags & 4);
      for (int y2 = 0; y2 < 4; ++y2) {
        for (int y3 = 0; y3 < 4; ++y3) {
          fu->setY2Select(static_cast<uint8_t>(y2));
          fu->setY3Select(static_cast<uint8_t>(y3));
          for (int input = 0; input < 5; ++input) {
            ElemDelay d;
            fu->addInputToOutputDelay(d, start, 0, input);
            DelayAccumulator load;
            fu->addInputLoad(load, input, nullptr);
          }
        }
      }
    }
  }

  void askIobs(HighTile& top, LayoutBlock* block) {
    SIob* slowPlain = block->createIob();
    block->addIob(slowPlain);
    SIob* fast = block->createIob();
    block->addIob(fast);
    fast->setSlow(false);
    const int n = Die::cellsPerSide();
    for (int side = 0; side < 4; ++side) {
      for (int position = 0; position < n; ++position) {
        auto* iob = static_cast<PhIob*>(top.siteCreate(IobCoord(Side(side), position)));
        for (SIob* mapped : {static_cast<SIob*>(nullptr), fast, slowPlain}) {
          iob->setMapped(mapped);
          for (int output : {PhIob::DATA, PhIob::DELDATA, PhIob::GSIG}) {
            ElemDelay d;
            iob->pathDelayValue(d, output);
          }
          ElemDelay start, d;
          start.setZeroNonInverting();
          iob->pathDelay(d, start, PhIob::DTOPADA);
        }
        iob->setMapped(nullptr);
      }
    }
  }
};

TEST_F(ShippedDelayDataTest, EveryNameTheModelsAskForIsThere) {
  const String data(TW_TEST_SOURCE_DIR "/data");
  std::vector<PartLine> parts = shippedParts();
  ASSERT_FALSE(parts.empty());
  std::set<std::string> done;
  for (const PartLine& line : parts) {
    // Parts that differ in the package share the die and the delay file.
    if (!done.insert(line.delays).second) continue;
    SCOPED_TRACE(line.device + " -" + line.grade);
    restartProgram();
    setEditSession(&session_);
    Part part(String(line.device.c_str()), String(line.die.c_str()), String(line.package.c_str()),
              String(line.packageFile.c_str()), String(line.grade.c_str()),
              String(line.delays.c_str()));
    ASSERT_TRUE(readDieFile(data, &part));
    ASSERT_TRUE(readDelayParameters(data, String(line.delays.c_str())));

    LayoutBlock* block = addBlock(("B" + line.device + line.grade).c_str());
    Layout* layout = block->defaultLayout();
    HighTile& top = *layout->topTile();
    const int n = Die::cellsPerSide();
    // Every place in a 4 x 4 block, the next block and the far chip edge.
    for (int x : {0, 1, 2, 3, 4, n - 1})
      for (int y : {0, 1, 2, 3, 4, n - 1}) askCell(top, Point(x, y));
    // The chip-edge multiplexers of every level at every place in a block and both ends.
    for (int side = 0; side < 4; ++side) {
      for (int level = 0; level < 4; ++level) {
        for (int position : {0, 1, 2, 3, 4, n - 1}) {
          EdgeMuxCoord at{Level(level), Side(side), position};
          PhMux* mux = static_cast<PhMux*>(top.muxObjectCreate(at));
          askMux(*mux);
          if (level == Level::LEVEL3) askSkew(*mux);
        }
      }
    }
    // The clock and clear chains' entries.
    for (int position : {0, n / 2, n - 1}) {
      askMux(*static_cast<PhMux*>(top.muxObjectCreate(EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, position))));
      askMux(*static_cast<PhMux*>(top.muxObjectCreate(EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, position))));
    }
    askIobs(top, block);
    for (int signal = 0; signal < GlobalSignal::GLOBAL_NET; ++signal) {
      auto* lineSite = static_cast<PhGlobal*>(top.siteCreate(GlobalCoord(GlobalSignal(signal))));
      ElemDelay start, d;
      start.setZeroNonInverting();
      lineSite->addDelay(d, start);
    }
    // The input buffers under a CMOS constraint.
    block->constraints().attach(new FlagConstraint(block, NamedType(NamedType::BLOCK),
                                                   ConstraintType(ConstraintType::CMOS)));
    askIobs(top, block);
    EXPECT_EQ(std::string(delayParameters().unknownNamesText().c_str()), "");
  }
}

}  // namespace
}  // namespace tw
