// Where a cell of a layout editor is on the screen, and where a placed object sits, for the
// tests that click and drag in the drawing.
#pragma once

#include <gtest/gtest.h>
#include <wx/wx.h>

#include "design/phlay.h"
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

}  // namespace tw::guitest
