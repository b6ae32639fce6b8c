// Real clicks on the entries of a list box and PNG screenshots, for the tests of dialogs
// with lists.
#pragma once

#include "guitest.h"

namespace tw::guitest {

// A real left click in the middle of a list entry, found by hit-testing down the list (the
// entry must be shown), with a modifier key (WXK_SHIFT, WXK_CONTROL) held when given.
inline void clickEntry(wxListBox* list, int index, int modifier = 0) {
  const wxSize size = list->GetClientSize();
  int from = -1, to = -1;
  for (int y = 0; y < size.y; ++y) {
    if (list->HitTest(wxPoint(size.x / 3, y)) != index) continue;
    if (from < 0) from = y;
    to = y;
  }
  ASSERT_GE(from, 0) << "entry " << index << " not shown";
  wxUIActionSimulator sim;
  sim.MouseMove(list->ClientToScreen(wxPoint(size.x / 3, (from + to) / 2)));
  settleEvents(50);
  if (modifier != 0) {
    sim.KeyDown(modifier);
    settleEvents(50);
  }
  sim.MouseClick();
  settleEvents(50);
  if (modifier != 0) sim.KeyUp(modifier);
  settleEvents(150);
}

inline std::vector<int> listSelection(wxListBox* list) {
  wxArrayInt picked;
  list->GetSelections(picked);
  return std::vector<int>(picked.begin(), picked.end());
}

// saveScreenshot with the PNG handler the program itself does not install.
inline void pngScreenshot(wxWindow* window, const std::string& name) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  saveScreenshot(window, name);
}

}  // namespace tw::guitest
