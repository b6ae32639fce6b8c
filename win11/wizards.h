#pragma once
// The Design Wizard's dialog over its logic in core/wizards.

#include <wx/wx.h>

#include "core/wizards.h"

class DesignWizardDialog : public wxDialog {
public:
  enum Id { kText = 277 };
  DesignWizardDialog(wxWindow* parent, const tw::ui::DesignWizard& wizard);
};

// The design document's Design Wizard command: nothing for a complete design (its summary
// goes to the Session Log); otherwise the summary with the question, and on "Yes" the
// automatic place and route of the whole design.
void runDesignWizard(wxWindow* parent);
