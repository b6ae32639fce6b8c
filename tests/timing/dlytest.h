#pragma once
// Support for the tests of the delay models: a tile tree on a shipped die, a delay table
// made of the entries a test names, the names a computation asks for, and real drivers that
// stand outside the tile tree.

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../device/tiletest.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"

namespace tw::test {

class DelayModelTest : public TileTest {
protected:
  void TearDown() override {
    top_.reset();
    fakes_.clear();
    TileTest::TearDown();
  }

  static void param(const char* name, float value) {
    delayParameters().addParameter(name, value, String("test"));
  }
  // An "rkfk" group without load coefficients.
  static void delay(const std::string& base, float rise, float fall) {
    param((base + "_R").c_str(), rise);
    param((base + "_F").c_str(), fall);
  }
  static ElemDelay zero() {
    ElemDelay z;
    z.setZeroNonInverting();
    return z;
  }
  // The unknown names that the table holds after the computation, run on an empty table.
  template <class Fn>
  static std::set<std::string> askedNames(Fn fn) {
    delayParameters().clear();
    fn();
    std::set<std::string> names;
    std::string text = delayParameters().unknownNamesText().c_str();
    std::istringstream in(text);
    std::string name;
    while (std::getline(in, name, ',')) {
      if (!name.empty() && name[0] == ' ') name.erase(0, 1);
      names.insert(name);
    }
    return names;
  }

  PhMux& muxAt(const PhCoord& coord) { return *static_cast<PhMux*>(top().muxObjectCreate(coord)); }
  PhOutput* out(const PhCoord& coord) { return muxAt(coord).outputAt(0); }
  PhInput* in(const PhCoord& coord) { return muxAt(coord).inputAt(0); }
  // A real driver outside the tile tree: a function unit's output.
  PhOutput* unitOutput(const Point& p) {
    fakes_.push_back(std::make_unique<FakeSource>(PfuCoord(p), 0, 4, &top()));
    return fakes_.back()->outputAt(0);
  }
  // Attaches each coordinate's input to the previous one's output, the first to the driver.
  void chain(PhOutput* driver, std::initializer_list<const PhCoord*> coords) {
    for (const PhCoord* c : coords) {
      in(*c)->attachDriver(driver);
      driver = out(*c);
    }
  }

  std::vector<std::unique_ptr<FakeSource>> fakes_;
};

}  // namespace tw::test
