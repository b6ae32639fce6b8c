/*
 * Shows the design's summary with a question and starts the wizard's run if the answer is Yes. The
 * text from designWizardQuestion goes into a DesignWizard, the dialog displays that object's
 * summary, and the same object does the run once the dialog is gone.
 */
#include "wizards.h"

#include <wx/artprov.h>

#include "core/cdialogs.h"
#include "core/services.h"
#include "toolapp.h"

DesignWizardDialog::DesignWizardDialog(wxWindow* parent, const tw::ui::DesignWizard& wizard)
    : wxDialog(parent, wxID_ANY, "Design Wizard") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(this, wxID_ANY,
                              wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)),
           0, wxALL, 10);
  auto* text = new wxStaticText(this, kText, "report text..");
  text->SetLabel(wxString::FromUTF8(wizard.summary().c_str()));
  // Wraps the label already set, so it must follow SetLabel and come before the fit, which
  // measures the wrapped lines.
  text->Wrap(340);
  row->Add(text, 1, wxALL, 10);
  top->Add(row, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // With the stock OK and Cancel ids wxDialog ends the modal loop itself, so only Help needs a
  // handler.
  auto* yes = new wxButton(this, wxID_OK, "Yes");
  yes->SetDefault();
  buttons->Add(yes, 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&No"), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 5);
  SetSizerAndFit(top);
  Centre();
  Bind(
      wxEVT_BUTTON,
      [](wxCommandEvent&) {
        tw::ui::showHelpTopic(wxGetApp().help(), tw::ui::dialogHelpTopic(154));
      },
      wxID_HELP);
}

void runDesignWizard(wxWindow* parent) {
  std::optional<tw::String> summary = tw::ui::designWizardQuestion();
  if (!summary) return;
  tw::ui::DesignWizard wizard(*summary);
  // "Yes" ends the dialog before the place and route runs.
  bool yes = false;
  {
    DesignWizardDialog dialog(parent, wizard);
    yes = dialog.ShowModal() == wxID_OK;
  }
  if (yes) wizard.run();
}
