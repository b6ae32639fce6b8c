#include "tipdlg.h"

#include "core/tipfile.h"
#include "foundation/msgids.h"
#include "wxserv.h"

namespace {

constexpr int kIdNextTip = 1002;

// The class library's message box: the application title as its caption.
void troubleBox(wxWindow* parent) {
  wxMessageBox(tw::ui::uiText(tw::kMsgTipsFileTrouble), tw::ui::uiText(tw::kMsgApplicationTitle),
               wxOK, parent);
}

void runTipDialog(wxWindow* parent, tw::ui::TipFile& tips) {
  wxDialog dialog(parent, wxID_ANY, "Tip of the Day");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dialog, 1000, tw::ui::uiText(tw::kMsgDidYouKnow)), 0, wxALL, 10);
  auto* text = new wxStaticText(&dialog, 1004, wxString::FromUTF8(tips.tip()), wxDefaultPosition,
                                wxSize(380, 80));
  text->SetBackgroundColour(*wxWHITE);
  top->Add(text, 1, wxLEFT | wxRIGHT | wxEXPAND, 10);
  auto* check = new wxCheckBox(&dialog, 1001, "&Show Tips on StartUp");
  check->SetValue(tips.showAtStartup());
  top->Add(check, 0, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* next = new wxButton(&dialog, kIdNextTip, "&Next Tip");
  next->Enable(tips.fileOpen());
  buttons->Add(next, 0, wxALL, 5);
  auto* close = new wxButton(&dialog, wxID_OK, "&Close");
  close->SetDefault();
  buttons->Add(close, 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_RIGHT);
  dialog.SetSizerAndFit(top);
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    tips.nextTip();
    text->SetLabel(wxString::FromUTF8(tips.tip()));
    if (tips.trouble()) troubleBox(&dialog);
  }, kIdNextTip);
  if (tips.trouble()) troubleBox(parent);
  if (dialog.ShowModal() == wxID_OK) {
    tips.setShowAtStartup(check->GetValue());
    tips.close();
  }
}

}  // namespace

void showTipOfTheDay(wxWindow* parent) {
  tw::ui::TipFile tips;
  runTipDialog(parent, tips);
}

void showTipAtStartup(wxWindow* parent) {
  tw::ui::TipFile tips;
  if (tips.showAtStartup()) runTipDialog(parent, tips);
}
