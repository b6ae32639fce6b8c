#pragma once
// Support for the tests of the tile tree and the multiplexers: a fixture that reads one of
// the shipped dies, a stand-in source with a chosen
// driver class and code (for the sites whose classes come with their own resources), and a
// writer that records the configuration words it is given.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/confset.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/mux.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "fakeres.h"

namespace tw::test {

// A driver of a chosen class and code at a coordinate of any kind.
class FakeSource : public FakeResource {
public:
  FakeSource(const PhCoord& coord, int driverClass, int driverCode, AObject* tile)
      : FakeResource(coord, 1, 4, tile), class_(driverClass), code_(driverCode) {}

  int inClass(PhInput*) override { return class_; }
  int outClass(PhInput*, PhOutput*) override { return code_; }

private:
  int class_;
  int code_;
};

// Records every word emitted.
class RecordingWriter : public ConfigFileWriter {
public:
  void writeWord(uint32_t address, uint32_t data) override { words.emplace_back(address, data); }
  std::vector<std::pair<uint32_t, uint32_t>> words;
};

class TileTest : public DeviceTest {
protected:
  void TearDown() override {
    top_.reset();
    DeviceTest::TearDown();
  }

  // Reads a shipped die ("8403" .. "8410") and builds a fresh top tile on it.
  void useShippedDie(const std::string& device) {
    top_.reset();
    Part part(String(device.c_str()), String((device + ".die").c_str()), String("PQ208"),
              String("*"), String("2"), String("x.dly"));
    ASSERT_TRUE(readDieFile(String(TW_TEST_SOURCE_DIR "/data"), &part));
    top_ = std::make_unique<HighTile>(nullptr);
  }

  HighTile& top() {
    if (!top_) top_ = std::make_unique<HighTile>(nullptr);
    return *top_;
  }

  template <class Mux>
  Mux& mux(const PhCoord& coord) {
    PhConn* made = top().muxObjectCreate(coord);
    Mux* typed = dynamic_cast<Mux*>(made);
    EXPECT_NE(typed, nullptr) << taggedText(coord);
    return *typed;
  }

  std::unique_ptr<HighTile> top_;
};

// A tile tree in which the tests build chains of multiplexers by hand, driven by real
// drivers that stand outside the tree.
class ChainTest : public TileTest {
protected:
  PhMux& muxAt(const PhCoord& coord) { return *static_cast<PhMux*>(top().muxObjectCreate(coord)); }
  PhOutput* out(const PhCoord& coord) { return muxAt(coord).outputAt(0); }
  PhInput* in(const PhCoord& coord) { return muxAt(coord).inputAt(0); }
  // A real driver that is not in the tile tree: a function unit's output.
  PhOutput* unitOutput(const Point& p) {
    fakes_.push_back(std::make_unique<FakeSource>(PfuCoord(p), 0, 4, &top()));
    return fakes_.back()->outputAt(0);
  }
  PhOutput* lineOutput(GlobalSignal g) {
    fakes_.push_back(std::make_unique<FakeSource>(GlobalCoord(g), 0, 9, &top()));
    return fakes_.back()->outputAt(0);
  }
  // Attaches each coordinate's input to the previous one's output, the first to driver.
  void chain(PhOutput* driver, std::initializer_list<const PhCoord*> coords) {
    for (const PhCoord* c : coords) {
      in(*c)->attachDriver(driver);
      driver = out(*c);
    }
  }

  void TearDown() override {
    top_.reset();
    fakes_.clear();
    TileTest::TearDown();
  }

  std::vector<std::unique_ptr<FakeSource>> fakes_;
};

}  // namespace tw::test
