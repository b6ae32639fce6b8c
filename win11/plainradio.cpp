#include "plainradio.h"

PlainRadioButton::PlainRadioButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxRB_GROUP) {
  // What wxRB_SINGLE means, in a form GTK can show unchecked: the button starts a group
  // that only its partner, made right after it with no style, joins.
  partner_ = new wxRadioButton(parent, wxID_ANY, wxString());
  partner_->Hide();
  setChecked(false);
}

void PlainRadioButton::setChecked(bool on) {
  if (on) SetValue(true);
  else partner_->SetValue(true);
}
