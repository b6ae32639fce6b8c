#pragma once
// Support for the placer's tests: a bare model of a given grid, cell items that need no
// design object, and stand-in placement nets (only their addresses are compared).

#include <memory>
#include <vector>

#include "placer/pmodel.h"
#include "placer/position.h"
#include "testsupport.h"

namespace tw::test {

// Distinct placement nets for the clock and clear tables: the grid compares them only.
inline PlacementNet* fakeNet(int k) {
  static char nets[8];
  return reinterpret_cast<PlacementNet*>(&nets[k]);
}

class ModelTest : public EngineTest {
protected:
  // A model whose die (and so block) is w × h cells, with room for n cell items.
  void makeModel(int w, int h, int n = 16) {
    model = std::make_unique<PlacementModel>(Point(w, h), n, 0, 0, 0, nullptr);
  }
  // A single-cell item added to the model.
  PlaceableObject* addCell() {
    auto* item = new PlaceableObject(nullptr);
    model->items.add(item);
    return item;
  }
  std::unique_ptr<PlacementModel> model;
};

}  // namespace tw::test
