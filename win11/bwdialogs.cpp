/*
 * Puts up the Bitweave and ADH conversion dialogs and passes the user's choices on to code that
 * knows nothing of the toolkit. In the options dialog a click goes to the controller, which reads
 * and sets the controls through isChecked(), setChecked() and setEnabled(). The advanced dialog
 * instead loads its values when built and stores them on OK, and the conversion dialog keeps its
 * choice in its two radio buttons. All radio buttons here come from plainRadio() and must be
 * changed through setPlainRadio(). The two commands at the end start the dialogs.
 */
#include "bwdialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "config/confset.h"
#include "core/services.h"
#include "foundation/paths.h"
#include "session/edsess.h"
#include "toolapp.h"

namespace tw::ui {

std::optional<std::string> WxSaveFileChooser::chooseSaveFile(const SaveFileRequest& request) {
  wxFileDialog dialog(wxTheApp->GetTopWindow(), wxString::FromUTF8(request.title),
                      wxGetCwd(), wxString::FromUTF8(request.initialName),
                      wxString::FromUTF8(fileFilterWildcard(request.filter)),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // Cancelling gives no value, which callers can tell apart from a path.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  std::string path = dialog.GetPath().utf8_string();
  // When the dialog reports no full path, one is built from the current directory and the bare
  // file name.
  if (path.empty()) path = wxFileName(wxGetCwd(), dialog.GetFilename()).GetFullPath().utf8_string();
  if (request.defaultExtension.empty()) return path;
  return withDefaultExtension(path, request.defaultExtension);
}

// Template 159, for example, opens topic 131072 + 159 = 131231.
void showDialogHelp(int templateId) {
  // Dialog topics follow the class library's numbering: 0x20000 + the template id.
  showHelpTopic(wxGetApp().help(), 0x20000 + templateId);
}

wxRadioButton* plainRadio(wxWindow* parent, int id, const wxString& label) {
  auto* radio = new wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  // Created straight after the button and without wxRB_GROUP, so it joins that button's group. A
  // control made between the two, or a partner with its own group style, would break the pairing.
  auto* partner = new wxRadioButton(parent, wxID_ANY, "");
  partner->Hide();
  // Only a pointer is kept here; the parent window owns and deletes both buttons.
  radio->SetClientData(partner);
  // The toolkit may check the first button of a group by itself, so the check is moved to the
  // partner at once.
  setPlainRadio(radio, false);
  return radio;
}

// Takes only buttons made by plainRadio(), because the client data is cast to the partner without
// a check. Unchecking works by checking the partner, and a button already unchecked is left alone.
void setPlainRadio(wxRadioButton* radio, bool checked) {
  if (checked) radio->SetValue(true);
  else if (radio->GetValue()) static_cast<wxRadioButton*>(radio->GetClientData())->SetValue(true);
}

void bindDigitFilter(wxTextCtrl* edit, int upperBound) {
  edit->Bind(wxEVT_TEXT, [edit, upperBound](wxCommandEvent& event) {
    long from = 0, to = 0;
    // The selection is read before the text is replaced, because replacing it moves the caret;
    // filterDigits() returns where it belongs in the new text.
    edit->GetSelection(&from, &to);
    const DigitEdit next = filterDigits(edit->GetValue().utf8_string(), from, to, upperBound);
    if (next.changed) {
      // ChangeValue() sends no text event, unlike SetValue(), so the filter does not call itself.
      edit->ChangeValue(wxString::FromUTF8(next.text));
      edit->SetSelection(next.from, next.to);
      edit->ShowPosition(next.to);
    }
    event.Skip();
  });
}

}  // namespace tw::ui

namespace {

using namespace tw::ui;

// A titled group of controls stacked in a column.
wxStaticBoxSizer* group(wxWindow* parent, const char* title,
                        std::initializer_list<std::pair<int, const char*>> radios) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
  // The static box is the parent, as the toolkit expects for controls inside a wxStaticBoxSizer.
  // FindWindow() on the dialog still finds them, since it searches nested children, and their
  // click events travel up to the dialog.
  for (const auto& [id, text] : radios) box->Add(plainRadio(box->GetStaticBox(), id, text), 0, wxALL, 3);
  return box;
}

wxSizer* buttonRow(wxWindow* parent) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(parent, wxID_OK, "OK"), 0, wxALL, 4);
  // No dialog here binds Cancel; wxDialog itself ends with wxID_CANCEL.
  row->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  row->Add(new wxButton(parent, wxID_HELP, "&Help"), 0, wxALL, 4);
  return row;
}

}  // namespace

BitweaveDialog::BitweaveDialog(wxWindow* parent, BitweaveOptionsController& controller,
                               SaveFileChooser& files)
    : wxDialog(parent, kBitweaveDialogId, "Bitweave"), controller_(controller), files_(files) {
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(group(this, "Input Level", {{kBwTtl, "&TTL"}, {kBwCmos, "&CMOS "}}), 0,
            wxEXPAND | wxALL, 4);
  left->Add(group(this, "Bus Width",
                  {{kBwBus8, "&8 Bits"}, {kBwBus16, "&16 Bits"}, {kBwBus32, "&32 Bits"}}),
            0, wxEXPAND | wxALL, 4);
  left->Add(group(this, "Serial Speed",
                  {{kBwGclk2, "GCLK/&2"}, {kBwGclk4, "GCLK/&4"}, {kBwGclk8, "&GCLK/8"},
                   {kBwGclk16, "GCLK/1&6"}}),
            0, wxEXPAND | wxALL, 4);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(group(this, "Output File Format",
                   {{kBwRbt, "Probecable &RBT File (.rbt)"},
                    {kBwMcs, "Intel &MCS PROM File (.mcs)"},
                    {kBwAdh, "Addr/Data &Hex File (.adh)"}}),
             0, wxEXPAND | wxALL, 4);
  right->Add(new wxButton(this, kBwAdvanced, "&Advanced.."), 0, wxALL, 4);
  right->Add(new wxCheckBox(this, kBwSymbols, "Write &Symbol Table (.sym)"), 0, wxALL, 4);
  right->Add(new wxCheckBox(this, kBwRal, "Write RA&L file (.ral)"), 0, wxALL, 4);
  right->Add(group(this, "State Machine Transition on Exit",
                   {{kBwWaitState, "Load Serial Data to &Wait State"},
                    {kBwParallel, "Load Serial Data to &Parallel Mode"},
                    {kBwRemain, "Remai&n in Current State"}}),
             0, wxEXPAND | wxALL, 4);
  columns->Add(left, 0, wxALL, 4);
  columns->Add(right, 1, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns, 1, wxEXPAND);
  top->Add(buttonRow(this), 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);

  // One handler serves all the groups. Each button is alone in its toolkit group, so unchecking
  // its neighbours is left to the controller.
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { controller_.click(e.GetId()); });
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { controller_.click(kBwSymbols); }, kBwSymbols);
  Bind(wxEVT_BUTTON, &BitweaveDialog::onAdvanced, this, kBwAdvanced);
  Bind(wxEVT_BUTTON, &BitweaveDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kBitweaveDialogId); }, wxID_HELP);

  // Comes after all controls exist, because setChecked() and setEnabled() silently ignore an id
  // they cannot find. The controller is attached before load() so that it has the buttons to work
  // on.
  controller_.attach(this);
  controller_.load();
  Centre();
}

// Picks the way to set the check by the control's actual type. Neither way sends a click event, so
// a change made by the controller does not come back to it as a click.
void BitweaveDialog::setChecked(int id, bool checked) {
  wxWindow* w = FindWindow(id);
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) setPlainRadio(r, checked);
  else if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(checked);
}

bool BitweaveDialog::isChecked(int id) const {
  wxWindow* w = FindWindow(id);
  // A plain radio button reads false while its hidden partner holds the check. An id that is
  // neither a radio button nor a check box also gives false.
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue();
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue();
  return false;
}

void BitweaveDialog::setEnabled(int id, bool enabled) {
  if (wxWindow* w = FindWindow(id)) w->Enable(enabled);
}

void BitweaveDialog::onOk(wxCommandEvent&) {
  // The dialog ends first; the output file is asked for after it.
  EndModal(wxID_OK);
  // EndModal() does not destroy the dialog: it, the controller and the chooser live until
  // runBitweaveDialog() returns, so the controls can still be read here.
  controller_.apply(files_);
}

void BitweaveDialog::onAdvanced(wxCommandEvent&) {
  // The format is asked for at the press, so the padding edit follows the choice now shown, even
  // if it has not been confirmed with OK.
  BitweaveAdvancedDialog advanced(nullptr, controller_.outputFormat());
  advanced.ShowModal();
}

BitweaveAdvancedDialog::BitweaveAdvancedDialog(wxWindow* parent, int chosenFormat)
    : wxDialog(parent, kBitweaveAdvancedDialogId, "Advanced Bitweave Options") {
  const AdvancedBitweaveValues values = loadAdvancedBitweave(chosenFormat);
  auto* gclk = new wxStaticBoxSizer(wxVERTICAL, this, "GClk Settings");
  // onOk() finds the controls by the ids 330 to 333 and casts them without a check, so the numbers
  // and control types must agree in both places.
  auto* during = new wxCheckBox(gclk->GetStaticBox(), 330, "On &During Configuration");
  auto* after = new wxCheckBox(gclk->GetStaticBox(), 331, "On &After Configuration");
  gclk->Add(during, 0, wxALL, 3);
  gclk->Add(after, 0, wxALL, 3);
  auto* reset = new wxCheckBox(this, 332, "Configure from &Reset");
  auto* label = new wxStaticText(this, 334, "&Minimum map register padding cycles:");
  auto* padding = new wxTextCtrl(this, 333, wxString::FromUTF8(values.padding),
                                 wxDefaultPosition, wxSize(48, -1));
  during->SetValue(values.onDuringConfig);
  after->SetValue(values.onAfterConfig);
  reset->SetValue(values.configureFromReset);
  label->Enable(values.paddingEnabled);
  padding->Enable(values.paddingEnabled);
  // Bound once the stored text is in place, so the filter acts on later edits only.
  bindDigitFilter(padding, kMaxPaddingCycles);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  row->Add(padding, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(gclk, 0, wxEXPAND | wxALL, 6);
  top->Add(reset, 0, wxALL, 6);
  top->Add(row, 0, wxALL, 2);
  top->Add(buttonRow(this), 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, &BitweaveAdvancedDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kBitweaveAdvancedDialogId); },
       wxID_HELP);
  Centre();
}

void BitweaveAdvancedDialog::onOk(wxCommandEvent&) {
  AdvancedBitweaveValues values;
  values.onDuringConfig = static_cast<wxCheckBox*>(FindWindow(330))->GetValue();
  values.onAfterConfig = static_cast<wxCheckBox*>(FindWindow(331))->GetValue();
  values.configureFromReset = static_cast<wxCheckBox*>(FindWindow(332))->GetValue();
  // Read even when the edit is greyed; the text loaded at the start is then stored again
  // unchanged.
  values.padding = static_cast<wxTextCtrl*>(FindWindow(333))->GetValue().utf8_string();
  // Stored at once, so cancelling the Bitweave dialog afterwards does not take these values back.
  storeAdvancedBitweave(values);
  EndModal(wxID_OK);
}

ConvertAdhDialog::ConvertAdhDialog(wxWindow* parent, const wxString& path)
    : wxDialog(parent, kConvertAdhDialogId, "Convert ADH File"), path_(path) {
  auto* input = new wxBoxSizer(wxHORIZONTAL);
  input->Add(new wxStaticText(this, wxID_ANY, "Input File:"), 0, wxALL, 4);
  input->Add(new wxStaticText(this, 331, path), 1, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(input, 0, wxEXPAND | wxALL, 4);
  top->Add(group(this, "Output File Format",
                 {{kBwRbt, "Probecable &RBT File (.rbt)"}, {kBwMcs, "Intel &MCS PROM File (.mcs)"}}),
           0, wxEXPAND | wxALL, 6);
  top->Add(buttonRow(this), 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { choose(e.GetId()); });
  Bind(wxEVT_BUTTON, &ConvertAdhDialog::onOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showDialogHelp(kConvertAdhDialogId); }, wxID_HELP);
  // Plain radio buttons start unchecked, so the default has to be chosen explicitly.
  choose(kBwRbt);
  Centre();
}

// Keeps exactly one of the two buttons checked, which the toolkit does not do across separate
// groups. Any id other than kBwMcs counts as RBT: choose(kBwMcs) checks MCS and moves the RBT
// button's check to its partner.
void ConvertAdhDialog::choose(int id) {
  setPlainRadio(static_cast<wxRadioButton*>(FindWindow(kBwMcs)), id == kBwMcs);
  setPlainRadio(static_cast<wxRadioButton*>(FindWindow(kBwRbt)), id != kBwMcs);
}

void ConvertAdhDialog::onOk(wxCommandEvent&) {
  // The choice is read first, then the dialog ends, and the conversion runs last.
  const bool mcs = static_cast<wxRadioButton*>(FindWindow(kBwMcs))->GetValue();
  EndModal(wxID_OK);
  convertAdhTo(tw::String(path_.utf8_string().c_str()), mcs);
}

namespace tw::ui {

int runBitweaveDialog(wxWindow* parent, Layout* layout, SaveFileChooser& files) {
  // Declared before the dialog, which holds a reference to it, so it is destroyed after the
  // dialog.
  BitweaveOptionsController controller(layout);
  BitweaveDialog dialog(parent, controller, files);
  return dialog.ShowModal();
}

void bitweaveCommand(wxWindow* parent, Layout* current) {
  CommandSession* session = getEditSession();
  if (session == nullptr) return;
  Layout* layout = current;
  bool zeroData = false;
  // When the command is refused, neither the dialog nor endBitweaveCommand() runs.
  if (!beginBitweaveCommand(*session, layout, zeroData)) return;
  WxSaveFileChooser files;
  runBitweaveDialog(parent, layout, files);
  // Runs whatever the dialog answered, so a cancelled dialog also ends the command. zeroData
  // passes from the begin call to this one.
  endBitweaveCommand(zeroData);
}

void convertAdhCommand(wxWindow* parent) {
  OpenFileRequest request;
  request.title = "Open ADH File";
  request.filter = "ADH Files (*.adh)|*.adh|||";
  request.defaultExtension = "adh";
  request.helpTopic = kConvertAdhDialogId;
  const std::optional<std::string> path = wxGetApp().fileChooser().chooseOpenFile(request);
  if (!path) return;
  ConvertAdhDialog dialog(parent, wxString::FromUTF8(*path));
  // The answer is not needed, because onOk() has already run the conversion by the time this
  // returns.
  dialog.ShowModal();
}

}  // namespace tw::ui
