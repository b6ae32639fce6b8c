#pragma once
// Support for the tests of the delay models: chains of multiplexers on a shipped die
// (wirechain.h), a delay table made of the entries a test names, and the names a
// computation asks for.

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../device/tiletest.h"
#include "device/phcoord.h"
#include "device/phfu.h"
#include "device/phglob.h"
#include "foundation/random.h"
#include "timing/dlyparam.h"
#include "timing/elemdly.h"
#include "wirechain.h"

namespace tw::test {

// The names the delay-parameter table noted as unknown since it was last cleared.
inline std::set<std::string> unknownParameterNames() {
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

class DelayModelTest : public ChainTest {
protected:
  static void param(const char* name, float value) {
    delayParameters().addParameter(name, value, String("test"));
  }
  // A rise and a fall delay without load coefficients.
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
    return unknownParameterNames();
  }
};

}  // namespace tw::test
