/*
 * Gives the program's core its file and colour choosers, message boxes and progress display
 * through toolkit dialogs. The choosers and boxes are modal and hand back a plain value, with
 * cancelling as a result of its own. Progress is modeless: WxProgress owns one ProgressDialog
 * between begin and end, and the dialog's buttons merely set flags. The running operation has to
 * call checkUserAbort regularly, since that both delivers the pending clicks and reads the flags.
 */
#include "wxserv.h"

#include <initializer_list>
#include <utility>
#include <wx/artprov.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>

#include "core/cdialogs.h"
#include "core/cmdline.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "session/edsess.h"
#include "toolapp.h"

namespace tw::ui {

namespace {

constexpr int kIdOptions = 251;
constexpr int kErrorOptionsTemplate = 162;
constexpr int kIdHelp = 244;
constexpr int kIdNo = 293;
constexpr int kIdStop = 135;
constexpr int kIdProgressBar = 339;
constexpr int kIdFirstLine = 240;
// The bar's own scale: the range is kept in 64 bits so full int bounds map correctly.
constexpr int kGaugeScale = 10000;

// The program title of every report and question box.
wxString title() { return uiText(kMsgMainFrameTitle); }

// A box's row of buttons by id and label, the first the default.
wxSizer* buttonRow(wxWindow* box, std::initializer_list<std::pair<int, const char*>> buttons) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (const auto& [id, label] : buttons) {
    auto* button = new wxButton(box, id, label);
    // Tested before the Add below, so the row is empty for the first button alone and that one
    // becomes the default.
    if (row->IsEmpty()) button->SetDefault();
    row->Add(button, 0, wxALL, 5);
  }
  return row;
}

}  // namespace

wxString uiText(int id) { return wxString::FromUTF8(lookupMessageText(id).c_str()); }

std::optional<std::string> WxFileChooser::chooseOpenFile(const OpenFileRequest& request) {
  wxFileDialog dialog(wxTheApp->GetTopWindow(), wxString::FromUTF8(request.title), "", "",
                      wxString::FromUTF8(fileFilterWildcard(request.filter)),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  // The extension is applied to the path after the dialog has closed, so the returned name can
  // differ from the one picked.
  return withDefaultExtension(dialog.GetPath().utf8_string(), request.defaultExtension);
}

std::optional<Colour> WxColourPicker::chooseColour(Colour initial, const std::string& title) {
  wxColourData data;
  data.SetColour(wxColour(initial.red, initial.green, initial.blue));
  wxColourDialog dialog(wxTheApp->GetTopWindow(), &data);
  dialog.CentreOnParent();
  // An empty title leaves the toolkit's own caption in place.
  if (!title.empty()) dialog.SetTitle(wxString::FromUTF8(title));
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  const wxColour c = dialog.GetColourData().GetColour();
  return Colour{c.Red(), c.Green(), c.Blue()};
}

// Shows the report and returns whether further ones should be silenced for this command. The
// result is true only when the options box was closed with OK and its check box ticked; the caller
// has to act on it, as nothing is stored here.
bool WxMessageBoxes::showReport(const std::string& text, ReportIcon icon, int helpTopic) {
  wxDialog dialog(nullptr, wxID_ANY, title());
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Any icon other than Stop or Exclamation falls through to the information picture.
  const wxArtID art = icon == ReportIcon::Stop          ? wxART_ERROR
                      : icon == ReportIcon::Exclamation ? wxART_WARNING
                                                        : wxART_INFORMATION;
  row->Add(new wxStaticBitmap(&dialog, 257, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)),
           0, wxALL, 10);
  row->Add(new wxStaticText(&dialog, 239, wxString::FromUTF8(text)), 1, wxALL, 10);
  top->Add(row, 1, wxEXPAND);
  top->Add(buttonRow(&dialog, {{wxID_OK, "OK"}, {kIdOptions, "Options.."}, {kIdHelp, "&Help"}}), 0,
           wxALIGN_CENTER);
  dialog.SetSizerAndFit(top);
  // The box has no Cancel button, so Escape is made to act as OK.
  dialog.SetEscapeId(wxID_OK);
  bool silence = false;
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { showHelpTopic(help_, helpTopic); }, kIdHelp);
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    wxDialog options(&dialog, wxID_ANY, "Error Options");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* check = new wxCheckBox(&options, 245, "Do not show further error message dialogs for "
                                 "this command.");
    check->SetValue(silence);
    sizer->Add(check, 0, wxALL, 10);
    sizer->Add(new wxStaticText(&options, wxID_ANY,
                                "This option is useful for commands that are creating many "
                                "error messages.  The option will be reset for the next "
                                "command."),
               0, wxALL, 10);
    sizer->Add(
        buttonRow(&options, {{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}, {wxID_HELP, "&Help"}}), 0,
        wxALL | wxALIGN_CENTER, 5);
    options.SetSizerAndFit(sizer);
    // The dialog's own topic; the dialog stays open.
    options.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      showHelpTopic(help_, dialogHelpTopic(kErrorOptionsTemplate));
    }, wxID_HELP);
    // Cancel leaves the pop-up level as it was, whatever the box shows.
    if (options.ShowModal() == wxID_OK && check->GetValue()) silence = true;
    // Runs after either answer in the options box, so leaving the options also closes the report
    // behind them.
    dialog.EndModal(wxID_OK);
  }, kIdOptions);
  dialog.CentreOnScreen();
  dialog.ShowModal();
  return silence;
}

// Returns one of three answers. Help has a handler that does not end the dialog, so the question
// stays open while the topic is shown.
int WxMessageBoxes::askQuestion(const std::string& text, int helpTopic) {
  wxDialog dialog(nullptr, wxID_ANY, title());
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dialog, 239, wxString::FromUTF8(text)), 1, wxALL, 10);
  top->Add(
      buttonRow(&dialog,
                {{wxID_YES, "&Yes"}, {kIdNo, "&No"}, {wxID_CANCEL, "&Cancel"}, {kIdHelp, "&Help"}}),
      0, wxALIGN_CENTER);
  dialog.SetSizerAndFit(top);
  dialog.SetEscapeId(wxID_CANCEL);
  // The answer is the dialog's end code, so a modal hook answers as the buttons do.
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { dialog.EndModal(wxID_YES); }, wxID_YES);
  // The No button carries its own id, kIdNo, and is translated here to wxID_NO, the code tested
  // after ShowModal.
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { dialog.EndModal(wxID_NO); }, kIdNo);
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { showHelpTopic(help_, helpTopic); }, kIdHelp);
  dialog.CentreOnScreen();
  const int end = dialog.ShowModal();
  // Every end code but Yes and No counts as Cancel, which covers Escape as well.
  return end == wxID_YES ? kAnswerYes : end == wxID_NO ? kAnswerNo : kAnswerCancel;
}

ProgressDialog::ProgressDialog(bool showBar)
    : wxDialog(nullptr, wxID_ANY, "Morvel Quillon Series Nine", wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxCLOSE_BOX) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  int id = kIdFirstLine;
  for (auto*& line : lines_) {
    line = new wxStaticText(this, id++, "", wxDefaultPosition, wxSize(360, -1),
                            wxST_NO_AUTORESIZE | wxALIGN_LEFT);
    top->Add(line, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
  }
  gauge_ = new wxGauge(this, kIdProgressBar, kGaugeScale);
  top->Add(gauge_, 0, wxALL | wxEXPAND, 8);
  // Hidden before the fit below, so a dialog without a bar reserves no room for it.
  gauge_->Show(showBar);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kIdStop, "&Stop"), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 5);
  top->Add(buttons, 0, wxALL | wxALIGN_CENTER, 3);
  SetSizerAndFit(top);
  // Stop only records the request; the operation learns of it at its next checkUserAbort.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { stop_ = true; }, kIdStop);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showHelpTopic(wxGetApp().help(), 0); }, wxID_HELP);
  // Escape and the close box cancel; the window stays until the operation ends.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    cancel_ = true;
    e.Veto();
  });
  // The hook sees keys before the focused control does. Other keys are skipped onward so that the
  // buttons still work from the keyboard.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) cancel_ = true;
    else e.Skip();
  });
  CentreOnScreen();
}

// Lines count from 1 to 4, and a number outside that range fails the check. The pump afterwards
// gives the new text a chance to be painted during a long operation.
void ProgressDialog::setLine(int line, const wxString& text) {
  TW_CHECK(line >= 1 && line <= 4);
  lines_[line - 1]->SetLabel(text);
  pumpMessages();
}

void ProgressDialog::setRange(int low, int high) {
  low_ = low;
  high_ = high;
}

// Maps the position linearly from the range onto the gauge, multiplying before dividing to keep
// the fraction. With a range of 100 to 300, position 150 gives 50 * 10000 / 200 = 2500; position
// 400 gives 15000, cut to 10000. An empty or reversed range shows 0.
void ProgressDialog::setPosition(int position) {
  const long long span = high_ - low_;
  long long scaled = span <= 0 ? 0 : (static_cast<long long>(position) - low_) * kGaugeScale / span;
  scaled = std::clamp<long long>(scaled, 0, kGaugeScale);
  gauge_->SetValue(static_cast<int>(scaled));
}

void ProgressDialog::pumpMessages() {
  const auto now = std::chrono::steady_clock::now();
  // Lets events through at most once in 30 ms, so an operation may call this in a tight loop.
  // After a pump at 0 ms, calls at 10 and 29 ms return at once and one at 30 ms pumps again.
  if (now - lastPump_ < std::chrono::milliseconds(30)) return;
  lastPump_ = now;
  // The other windows are disabled while the dialog is open (WxProgress holds their
  // disabler), so their input waits; a disabler made here as well would keep the dialog's
  // own clicks from arriving.
  wxTheApp->Yield(true);
}

// A second begin while the dialog is open changes nothing, not even the bar's visibility. Begins
// are not counted, so the first end closes the dialog.
void WxProgress::begin(bool showBar) {
  if (dialog_) return;
  dialog_ = new ProgressDialog(showBar);
  // Disables the program's other windows but spares the dialog, so Stop and Help still take
  // clicks.
  disabler_ = new wxWindowDisabler(dialog_);
  dialog_->Show();
  // The editors do not redraw while an operation runs.
  if (CommandSession* session = getEditSession()) session->setDrawingEnabled(false);
}

void WxProgress::end() {
  if (dialog_) {
    // The other windows are enabled again before the dialog goes, so that one of them can take the
    // focus.
    delete disabler_;
    disabler_ = nullptr;
    dialog_->Destroy();
    dialog_ = nullptr;
  }
  // Outside the test above, so drawing is switched back on even when no dialog was open.
  if (CommandSession* session = getEditSession()) session->setDrawingEnabled(true);
}

void WxProgress::showText(const String& text, int line) {
  if (dialog_) dialog_->setLine(line, wxString::FromUTF8(text.c_str()));
  else if (line == 3) wxGetApp().setStatusText(wxString::FromUTF8(text.c_str()));
}

void WxProgress::setRange(int low, int high) {
  if (dialog_) dialog_->setRange(low, high);
}

void WxProgress::setPosition(int position) {
  if (dialog_) dialog_->setPosition(position);
}

// Returns 0 to go on, 1 for Stop and 2 for Cancel. With the dialog open, events are pumped first
// so that a waiting click counts in this call, and Stop wins if both flags are set. Without it the
// messenger's abort state decides, and the answer is 0 or 1.
int checkUserAbort(WxProgress& progress) {
  if (ProgressDialog* dialog = progress.dialog()) {
    dialog->pumpMessages();
    if (dialog->stopRequested()) return 1;
    if (dialog->cancelRequested()) return 2;
    return 0;
  }
  Messenger& m = messenger();
  if (m.abortEnabled()) {
    // Only Escape counts while an operation runs without the dialog: no other key's command
    // may run inside it.
    if (wxGetKeyState(WXK_ESCAPE)) m.requestAbort();
    return m.abortRequested() ? 1 : 0;
  }
  return 0;
}

}  // namespace tw::ui
