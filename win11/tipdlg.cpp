#include "tipdlg.h"

#include <algorithm>

#include "core/tipfile.h"
#include "foundation/msgids.h"
#include "wxserv.h"

namespace {

constexpr int kIdNextTip = 1002;
constexpr int kTipWidth = 380;
constexpr int kTipHeight = 80;

// The class library's message box: the application title as its caption.
void troubleBox(wxWindow* parent) {
  wxMessageBox(tw::ui::uiText(tw::kMsgTipsFileTrouble), tw::ui::uiText(tw::kMsgApplicationTitle),
               wxOK, parent);
}

void runTipDialog(wxWindow* parent, tw::ui::TipFile& tips) {
  wxDialog dialog(parent, wxID_ANY, "Tip of the Day");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dialog, 1000, tw::ui::uiText(tw::kMsgDidYouKnow)), 0, wxALL, 10);
  auto* text = new wxStaticText(&dialog, 1004, "");
  text->SetBackgroundColour(*wxWHITE);
  // Each tip is wrapped to the box's width, and the box grows to hold a long one whole.
  const auto showTip = [&] {
    text->SetLabel(wxString::FromUTF8(tips.tip()));
    text->Wrap(kTipWidth);
    text->SetMinSize(wxSize(kTipWidth, std::max(kTipHeight, text->GetBestSize().y)));
  };
  showTip();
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
    showTip();
    dialog.GetSizer()->SetSizeHints(&dialog);
    if (tips.trouble()) troubleBox(&dialog);
  }, kIdNextTip);
  if (tips.trouble()) troubleBox(parent);
  // Above the splash window, which comes to the top once start-up is done.
  dialog.CallAfter([&dialog] { dialog.Raise(); });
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
