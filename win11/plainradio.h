#pragma once
// A plain radio button (what wxRB_SINGLE asks for): a group of its own whose check only the
// program sets, so it can also show unchecked. GTK keeps one button of every group checked
// (a wxRB_SINGLE button there cannot be unchecked), so each button starts a group with a
// hidden partner that takes the check while the button is off.

#include <wx/radiobut.h>

class PlainRadioButton : public wxRadioButton {
public:
  PlainRadioButton(wxWindow* parent, wxWindowID id, const wxString& label);
  void setChecked(bool on);

private:
  wxRadioButton* partner_;
};
