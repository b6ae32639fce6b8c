#pragma once
// The benchmarks' filled layouts are made of plain units: combinational, the output taken
// straight from the logic, no register.

#include <cstdlib>
#include <string>

#include "design/block.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/die.h"
#include "device/phfu.h"
#include "foundation/tstring.h"

namespace tw::bench {

// "<prefix><i>" or "<prefix><i>_<j>". Built by appending: GCC's -Wrestrict misreads the
// inlined `"U" + std::to_string(i)` in release builds.
inline String indexedName(const char* prefix, long i, long j = -1) {
  std::string name = prefix;
  name += std::to_string(i);
  if (j >= 0) {
    name += '_';
    name += std::to_string(j);
  }
  return String(name.c_str());
}

// The block's unit "U<i>_<j>" placed at the cell; a refused placement ends the benchmark.
inline SFu* placeCombUnit(LayoutBlock* block, Layout* layout, int i, int j, Point cell) {
  SFu* unit = block->findOrCreateFunctionUnit(indexedName("U", i, j));
  unit->setConfiguration(CombConfig::Q);
  unit->setRegisterOnOutput(false);
  unit->setRegisterProtected(false);
  if (!layout->placeObject(unit, PfuCoord(cell), false)) std::abort();
  return unit;
}

// A block "BENCH" of the design whose default layout holds the count of plain units, row by
// row from the die's lower left cell.
inline Layout* fillRowsWithUnits(Design& design, int count) {
  auto* block = new LayoutBlock(&design);
  block->setName(String("BENCH"));
  design.addBlock(block);
  Layout* layout = block->defaultLayout();
  const int n = Die::cellsPerSide();
  for (int i = 0; i < count; ++i) placeCombUnit(block, layout, i % n, i / n, Point(i % n, i / n));
  return layout;
}

}  // namespace tw::bench
