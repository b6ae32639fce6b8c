// Where a cell of a layout editor is on the screen, and where a placed object sits, for the
// tests that click and drag in the drawing.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <utility>
#include <vector>

#include "design/block.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "editview.h"

namespace tw::guitest {

// The screen point over the middle of a cell of the editor.
inline wxPoint screenPointOf(EditView* view, const tw::Point& cell) {
  const tw::Point w =
      view->drawManager()->drawingToWindow(tw::cellToDrawing(cell) + tw::Point(48, 48));
  return view->ClientToScreen(wxPoint(w.x, view->GetClientSize().y - w.y));
}

// The cell of the site the object is placed on.
inline tw::Point cellOf(tw::Layout* layout, tw::SObject* object) {
  tw::PhObject* site = nullptr;
  EXPECT_TRUE(layout->findPlacement(object, site));
  return site != nullptr ? site->constCoord()->point() : tw::Point();
}

// A placed function unit whose two right-hand neighbour cells are free, so that a drag to
// them moves it alone. rowsAround 1 also keeps the rows above and below those cells free and
// the unit off the bottom row (the drag feedback's outline spans them).
inline tw::SFu* movableUnit(tw::Layout* layout, int rowsAround = 0) {
  std::vector<std::pair<tw::SFu*, tw::Point>> placed;
  tw::TypedListIterator<tw::SFu> units = layout->block()->functionUnitIterator();
  for (tw::SFu* unit = units.first(); unit != nullptr; unit = units.next()) {
    tw::PhObject* site = nullptr;
    if (layout->findPlacement(unit, site) && site != nullptr)
      placed.emplace_back(unit, site->constCoord()->point());
  }
  for (const auto& [unit, at] : placed) {
    bool free = rowsAround == 0 || at.y > 0;
    for (const auto& [other, p] : placed)
      if (p.y >= at.y - rowsAround && p.y <= at.y + rowsAround && p.x > at.x && p.x <= at.x + 2)
        free = false;
    if (free) return unit;
  }
  return nullptr;
}

}  // namespace tw::guitest
