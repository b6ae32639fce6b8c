#pragma once
// The layout editor's Find dialog over the toolkit-free FindController.

#include <wx/wx.h>

#include "core/find.h"

namespace tw {
class DrawManager;
}

class FindDialog : public wxDialog {
public:
  static constexpr int kIdWhat = 205;
  static constexpr int kIdList = 206;
  static constexpr int kIdSelectAll = 207;
  static constexpr int kIdDeselectAll = 208;

  FindDialog(wxWindow* parent, tw::ui::FindController& controller);

  wxChoice* what() const { return what_; }
  wxListBox* list() const { return list_; }

private:
  // The controller's entries into the list, in one call, with their selection, scrolled to
  // the first selected one.
  void showEntries();
  void kindChanged();
  void applySelection();
  void selectAll(bool on);

  wxChoice* what_;
  wxListBox* list_;
  tw::ui::FindController& controller_;
};

// The editor's "&Find..." command: the dialog runs modally over the editor's layout.
void runFindDialog(wxWindow* parent, tw::DrawManager& editor);
