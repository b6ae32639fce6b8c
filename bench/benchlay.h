#pragma once
// The benchmarks' filled layouts are made of plain units: combinational, the output taken
// straight from the logic, no register.

#include <cstdlib>
#include <string>

#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/phfu.h"
#include "foundation/tstring.h"

namespace tw::bench {

// The block's unit "U<i>_<j>" placed at the cell; a refused placement ends the benchmark.
inline SFu* placeCombUnit(LayoutBlock* block, Layout* layout, int i, int j, Point cell) {
  SFu* unit = block->findOrCreateFunctionUnit(
      String(("U" + std::to_string(i) + "_" + std::to_string(j)).c_str()));
  unit->setConfiguration(CombConfig::Q);
  unit->setRegisterOnOutput(false);
  unit->setRegisterProtected(false);
  if (!layout->placeObject(unit, PfuCoord(cell), false)) std::abort();
  return unit;
}

}  // namespace tw::bench
