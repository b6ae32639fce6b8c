// The routing graph as a whole, on the shipped 48 x 48 die: the source lists and the
// destination lists describe the same edges, and every listed source of a multiplexer is
// one its select code can choose, with codes of its own.

#include <map>
#include <set>

#include "design/block.h"
#include "design/phlay.h"
#include "device/edgemux.h"
#include "device/fnomux.h"
#include "device/phfu.h"
#include "device/phfumux.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "device/routemux.h"
#include "graphtest.h"
#include "tiletest.h"

namespace tw {
namespace {

using test::pinText;

class GraphTest : public test::TileTest {
protected:
  void SetUp() override {
    TileTest::SetUp();
    useShippedDie("8403");
  }

  // Every resource of the die with pins.
  std::vector<PhConn*> everyResource() {
    std::vector<PhConn*> all;
    HighTile& chip = top();
    int n = chip.cellsPerSide();
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        LowTile* cell = chip.cellCreate(Point(x, y));
        all.push_back(cell->fuCreate());
        std::unique_ptr<Iterator> muxes = cell->completeMuxIterator();
        for (Thing* m = muxes->first(); m != nullptr; m = muxes->next())
          all.push_back(static_cast<PhConn*>(m));
      }
    }
    for (int s = Side::BOTTOM; s <= Side::RIGHT; ++s) {
      for (int q = 0; q < n; ++q) {
        for (int l = Level::LEVEL0; l <= Level::LEVEL3; ++l)
          all.push_back(chip.muxObjectCreate(EdgeMuxCoord(Level(l), Side(s), q)));
        all.push_back(chip.siteCreate(IobCoord(Side(s), q)));
        if (dieIobRecord(Side(s), q).hasPad()) all.push_back(chip.siteCreate(PadCoord(Side(s), q)));
      }
    }
    for (int q = 0; q < n; ++q) {
      all.push_back(chip.muxObjectCreate(
          EdgeMuxCoord::fromDirection(Level::LEVEL1, Direction::N_CLOCK, q)));
      all.push_back(chip.muxObjectCreate(
          EdgeMuxCoord::fromDirection(Level::LEVEL2, Direction::S_CLEAR, q)));
    }
    for (int g = GlobalSignal::GLOBAL_ZERO; g <= GlobalSignal::GLOBAL_REGWORD; ++g)
      all.push_back(chip.siteCreate(GlobalCoord(GlobalSignal(g))));
    return all;
  }

  void checkAgreement();

  static std::string edgeText(PhOutput* from, PhInput* to) {
    return pinText(*from->owner()->constCoord(), from->owner()->outputIndex(from)) + " -> " +
           pinText(*to->owner()->constCoord(), to->owner()->inputIndex(to));
  }
};

// Pads and global lines are wired to their I/O blocks outside the routing, and an I/O
// block's input from its pad is not one of its counted inputs: none of these lists
// sources, so those edges are only on the destination side.
TEST_F(GraphTest, SourcesAndDestinationsAgree) {
  checkAgreement();
}

// A sub-block's layout does not use the wires that reach the chip edge through the magic
// multiplexers or the constant lines' way into the clock chain, on either side of the
// graph.
TEST_F(GraphTest, SourcesAndDestinationsAgreeInASubBlock) {
  LayoutBlock block;
  block.clearProvisionalTop();
  Layout layout(&block);
  top_ = std::make_unique<HighTile>(&layout);
  checkAgreement();
  top_.reset();
}

void GraphTest::checkAgreement() {
  std::vector<PhConn*> all = everyResource();
  std::set<std::string> fromSources, fromDestinations;
  for (PhConn* r : all) {
    for (int i = 0; i < r->inputCount(); ++i) {
      PhInput* input = r->inputAt(i);
      if (r->isOnGlobal() || r->constCoord()->isPad()) continue;
      PtrList list;
      r->sources(list, input);
      for (ListNode* node = list.headNode(); node != nullptr; node = node->next)
        fromSources.insert(edgeText(static_cast<PhOutput*>(node->item), input));
    }
    for (int k = 0; k < r->outputArraySize(); ++k) {
      PhOutput* output = r->outputAt(k);
      for (PhInput* input : output->destinations()) {
        PhConn* owner = input->owner();
        if (owner->isOnGlobal() || owner->constCoord()->isPad()) continue;
        if (owner->inputIndex(input) >= owner->inputCount()) continue;
        fromDestinations.insert(edgeText(output, input));
      }
    }
  }
  std::vector<std::string> onlySources, onlyDestinations;
  std::set_difference(fromSources.begin(), fromSources.end(), fromDestinations.begin(),
                      fromDestinations.end(), std::back_inserter(onlySources));
  std::set_difference(fromDestinations.begin(), fromDestinations.end(), fromSources.begin(),
                      fromSources.end(), std::back_inserter(onlyDestinations));
  auto firstOf = [](const std::vector<std::string>& v) {
    std::string text;
    for (std::size_t i = 0; i < v.size() && i < 20; ++i) text += "\n  " + v[i];
    return text;
  };
  EXPECT_TRUE(onlySources.empty()) << onlySources.size() << " only as sources:" << firstOf(onlySources);
  EXPECT_TRUE(onlyDestinations.empty())
      << onlyDestinations.size() << " only as destinations:" << firstOf(onlyDestinations);
  EXPECT_GT(fromSources.size(), 100000u);
}

// The constant lines stand for a wire the chip edge lacks and share its code; nothing else
// shares a code.
bool isConstant(const PhOutput* output) {
  const PhCoord& c = *output->owner()->constCoord();
  return c.isGlobal() && (c.globalSignal() == GlobalSignal::GLOBAL_ZERO ||
                          c.globalSignal() == GlobalSignal::GLOBAL_ONE);
}

TEST_F(GraphTest, EverySourceSelectsWithACodeOfItsOwn) {
  std::vector<std::string> faults;
  int checked = 0;
  for (PhConn* r : everyResource()) {
    if (!r->isOnMux()) continue;
    auto* mux = static_cast<PhMux*>(r);
    PtrList list;
    mux->sources(list, mux->inputAt(0));
    std::map<int, PhOutput*> byCode;
    for (ListNode* node = list.headNode(); node != nullptr; node = node->next) {
      auto* source = static_cast<PhOutput*>(node->item);
      uint8_t code = kNoSelect;
      std::string what = edgeText(source, mux->inputAt(0));
      if (!mux->selectCodeFor(code, source) || code == kNoSelect) {
        faults.push_back(what + ": no code");
        continue;
      }
      ++checked;
      auto [it, fresh] = byCode.emplace(code, source);
      if (!fresh && !(isConstant(it->second) && isConstant(source)))
        faults.push_back(what + ": code " + std::to_string(code) + " taken");
      // The read-back names the same driver (a constant line as GLOBAL_ZERO).
      CoordPtr named;
      if (auto* route = dynamic_cast<PhRouteMux*>(mux)) named = route->driverCoordFor(code);
      if (auto* input = dynamic_cast<PhFuMux*>(mux)) named = input->driverCoordFor(code);
      if (named && !isConstant(source) && !named->equals(*source->owner()->constCoord()))
        faults.push_back(what + ": read back as " + test::taggedText(*named));
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
  EXPECT_GT(checked, 100000);
}

// The near multiplexer's sources take codes 0-3 of their row and the far multiplexer's
// 4-7; the two can be driven together exactly when their codes share the two low bits,
// which the wiring rule tells from the drivers' places.
TEST_F(GraphTest, NearAndFarSourcesPairByTheirLowBits) {
  int pairs = 0;
  HighTile& chip = top();
  int n = chip.cellsPerSide();
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      for (int d = Direction::NORTH; d <= Direction::WEST; ++d) {
        NearMuxCoord nearCoord(Point(x, y), Direction(d));
        if (!nearCoord.isAlignedForLevel(Level::LEVEL1)) continue;
        auto* nearMux = static_cast<PhMux*>(chip.muxObjectCreate(nearCoord));
        auto* farMux = static_cast<PhMux*>(chip.muxObjectCreate(FarMuxCoord(Point(x, y), Direction(d))));
        PtrList nearSources, farSources;
        nearMux->sources(nearSources, nearMux->inputAt(0));
        farMux->sources(farSources, farMux->inputAt(0));
        for (ListNode* u = nearSources.headNode(); u != nullptr; u = u->next) {
          auto* user = static_cast<PhOutput*>(u->item);
          uint8_t nearCode;
          ASSERT_TRUE(nearMux->selectCodeFor(nearCode, user));
          ASSERT_LE(nearCode, 3);
          for (ListNode* s = farSources.headNode(); s != nullptr; s = s->next) {
            auto* source = static_cast<PhOutput*>(s->item);
            uint8_t farCode;
            ASSERT_TRUE(farMux->selectCodeFor(farCode, source));
            ASSERT_GE(farCode, 4);
            ASSERT_LE(farCode, 7);
            bool shared = (nearCode & 3) == (farCode & 3);
            EXPECT_EQ(isExpectedWireSource(Direction(d), *user->owner()->constCoord(),
                                           *source->owner()->constCoord()),
                      shared)
                << edgeText(user, nearMux->inputAt(0)) << " / " << edgeText(source, farMux->inputAt(0));
            ++pairs;
          }
        }
      }
    }
  }
  EXPECT_GT(pairs, 10000);
}

}  // namespace
}  // namespace tw
