/*
 * Puts the manual routing steps on screen: a modal list that picks a source, then a modeless
 * wizard that walks the sources and their destinations. The dialogs hold widgets only; a chooser
 * and a wizard object keep the state, so handlers pass the user's action on and then redraw from
 * what those objects report. The screen position of the first dialog is handed to the second,
 * which opens in the same place. The wizard and its slot refer to each other, and whichever side
 * ends first has to let the other know.
 */
#include "rwizard.h"

#include <wx/artprov.h>
#include <wx/statbmp.h>

#include <utility>

#include "core/services.h"
#include "foundation/ptrlist.h"
#include "toolapp.h"

namespace {

// The help topics of the two dialogs: the class library's base for dialogs plus each
// template.
constexpr int kWizardHelpTopic = 0x20000 + 143;
constexpr int kSourceHelpTopic = 0x20000 + 144;

wxStaticBitmap* wizardIcon(wxWindow* parent) {
  return new wxStaticBitmap(parent, wxID_ANY,
                            wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
}

// The topic is captured by value because the handler runs long after this call has returned.
void bindHelp(wxDialog* dialog, int topic) {
  dialog->Bind(wxEVT_BUTTON, [topic](wxCommandEvent&) {
    tw::ui::showHelpTopic(wxGetApp().help(), topic);
  }, wxID_HELP);
}

}  // namespace

// ---- the source list -------------------------------------------------------------------------

RoutingWizardSourceDialog::RoutingWizardSourceDialog(wxWindow* parent,
                                                     tw::ui::RoutingSourceChooser& chooser)
    : wxDialog(parent, wxID_ANY, "Routing Wizard"), chooser_(chooser) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(wizardIcon(this), 0, wxRIGHT, 8);
  head->Add(new wxStaticText(this, wxID_ANY, "Please select a source for Routing Wizard:"), 1,
            wxALIGN_CENTER_VERTICAL);
  top->Add(head, 0, wxEXPAND | wxALL, 7);
  wxArrayString texts;
  // Rows keep the chooser's order, so a row number in the list is also the index given to
  // selectionChanged().
  for (const std::string& text : chooser.texts()) texts.Add(wxString::FromUTF8(text));
  list_ = new wxListBox(this, kIdList, wxDefaultPosition, wxDLG_UNIT(this, wxSize(123, 100)),
                        texts, wxLB_SINGLE | wxLB_ALWAYS_SB);
  top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  next_ = new wxButton(this, wxID_OK, "&Next >");
  next_->SetDefault();
  // Nothing is selected yet; the selection handler below turns the button on once the chooser
  // agrees.
  next_->Disable();
  buttons->Add(next_, 0, wxRIGHT, 4);
  auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
  buttons->Add(cancel, 0, wxRIGHT, 4);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"));
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 7);
  SetSizerAndFit(top);
  // A single-selection list taking the focus first would choose its first entry.
  cancel->SetFocus();

  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    const int index = list_->GetSelection();
    if (index == wxNOT_FOUND) return;
    chooser_.selectionChanged(index);
    next_->Enable(chooser_.nextEnabled());
  }, kIdList);
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
    // A double click does not pass through the Next button, so its greyed state would not stop it;
    // the chooser is asked instead.
    if (chooser_.nextEnabled()) next();
  }, kIdList);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { next(); }, wxID_OK);
  bindHelp(this, kSourceHelpTopic);
  CentreOnParent();
}

// The position is stored before the modal loop ends, for chooseSource() to read afterwards. Cancel
// does not come through here, and chooseSource() then returns without reading it.
void RoutingWizardSourceDialog::next() {
  position_ = GetScreenPosition();
  EndModal(wxID_OK);
}

// ---- the wizard ------------------------------------------------------------------------------

RoutingWizardDialog::RoutingWizardDialog(tw::ui::RoutingWizardSlot& slot,
                                         tw::DrawManager& editor, tw::PhOutput* source,
                                         const wxPoint& position)
    : wxDialog(nullptr, wxID_ANY, "Routing Wizard"), slot_(&slot), wizard_(editor, source) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(wizardIcon(this), 0, wxRIGHT, 8);
  auto* labels = new wxBoxSizer(wxVERTICAL);
  labels->Add(new wxStaticText(this, wxID_ANY, "Source:"));
  source_ = new wxTextCtrl(this, kIdSource, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_READONLY);
  labels->Add(source_, 0, wxEXPAND);
  head->Add(labels, 1, wxEXPAND);
  top->Add(head, 0, wxEXPAND | wxALL, 7);
  top->Add(new wxStaticText(this, wxID_ANY, "Destinations:"), 0, wxLEFT | wxRIGHT, 7);
  list_ = new wxListBox(this, kIdDestinations, wxDefaultPosition,
                        wxDLG_UNIT(this, wxSize(123, 100)), 0, nullptr,
                        wxLB_SINGLE | wxLB_HSCROLL | wxLB_ALWAYS_SB);
  top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
  auto* steps = new wxBoxSizer(wxHORIZONTAL);
  back_ = new wxButton(this, kIdBack, "< &Back");
  next_ = new wxButton(this, kIdNext, "&Next >");
  route_ = new wxButton(this, kIdRoute, " Route ");
  steps->Add(back_, 0, wxRIGHT, 4);
  steps->Add(next_, 0, wxRIGHT, 4);
  steps->Add(route_);
  top->Add(steps, 0, wxALIGN_CENTER | wxALL, 7);
  auto* ends = new wxBoxSizer(wxHORIZONTAL);
  auto* closeButton = new wxButton(this, wxID_OK, "&Close");
  ends->Add(closeButton, 0, wxRIGHT, 4);
  ends->Add(new wxButton(this, wxID_HELP, "&Help"));
  top->Add(ends, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  SetSizerAndFit(top);
  // The list taking the focus first would move its selection to the first entry.
  closeButton->SetFocus();
  // "&Close" is not the default button; Escape closes as it does.
  SetEscapeId(wxID_OK);

  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    // This test comes before any use of the wizard in the list and step handlers. When it answers
    // true the dialog is already on its way out, so the handler must return at once.
    if (closedWithEditor()) return;
    wizard_.selectionChanged(list_->GetSelection());
    showButtons();
  }, kIdDestinations);
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
    if (closedWithEditor()) return;
    // The selection is passed on first, so that the double click acts on the row the list shows as
    // selected.
    wizard_.selectionChanged(list_->GetSelection());
    wizard_.destinationDoubleClicked();
    showSelectedEntry();
  }, kIdDestinations);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (closedWithEditor()) return;
    wizard_.next();
    showSource();
  }, kIdNext);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (closedWithEditor()) return;
    wizard_.back();
    showSource();
  }, kIdBack);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (closedWithEditor()) return;
    wizard_.toggleRoute();
    showSelectedEntry();
  }, kIdRoute);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); }, wxID_OK);
  // The dialog is shown modeless and lives on the heap; the toolkit's default closing would only
  // hide it, so both ways out lead to close(), which destroys it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close(); });
  bindHelp(this, kWizardHelpTopic);

  // (0, 0) stands for no given position and centres the dialog; (200, 150), say, moves it there.
  if (position == wxPoint(0, 0))
    Centre();
  else
    Move(position);
  // The wizard prepares its state first; the dialog's own showSource() then only copies it into
  // the controls.
  wizard_.showSource();
  showSource();
}

// The slot is still set only if the dialog is destroyed without close() or closeFromOutside(),
// both of which clear it.
RoutingWizardDialog::~RoutingWizardDialog() {
  if (slot_ != nullptr) slot_->closed();
}

void RoutingWizardDialog::showSource() {
  source_->ChangeValue(wxString::FromUTF8(wizard_.sourceText()));
  wxArrayString texts;
  for (const tw::ui::WizardEntry& entry : wizard_.entries())
    texts.Add(wxString::FromUTF8(entry.text));
  // Replacing the rows drops the list's selection, so it is set again afterwards; a negative
  // selection leaves no row chosen.
  list_->Set(texts);
  if (wizard_.selection() >= 0) list_->SetSelection(wizard_.selection());
  showButtons();
}

void RoutingWizardDialog::showSelectedEntry() {
  const int index = wizard_.selection();
  if (index >= 0) {
    // Only this row's text is rewritten, as the other rows stay as showSource() filled them.
    // Setting the selection from code sends no list event, so the handlers do not run again.
    list_->SetString(static_cast<unsigned>(index),
                     wxString::FromUTF8(wizard_.entries()[static_cast<std::size_t>(index)].text));
    list_->SetSelection(index);
  }
  showButtons();
}

void RoutingWizardDialog::showButtons() {
  const tw::ui::WizardButtons& b = wizard_.buttons();
  back_->Enable(b.back);
  next_->Enable(b.next);
  route_->SetLabel(b.routeText);
  route_->Enable(b.route);
}

// Returns true after closing the dialog. Destroy() on a top-level window defers the deletion, so
// the calling handler can still return normally.
bool RoutingWizardDialog::closedWithEditor() {
  if (wizard_.editorOpen()) return false;
  close();
  return true;
}

// Run by the callback the slot was given in openRoutingWizard(). Clearing the pointer first keeps
// the destructor from reporting back to the slot that asked for this.
void RoutingWizardDialog::closeFromOutside() {
  slot_ = nullptr;
  Destroy();
}

void RoutingWizardDialog::close() {
  if (slot_ != nullptr) {
    tw::ui::RoutingWizardSlot* slot = slot_;
    // Cleared before closed() is called, so that neither a nested close() nor the destructor
    // reports the same closing twice.
    slot_ = nullptr;
    slot->closed();
  }
  Destroy();
}

// ---- opening it ------------------------------------------------------------------------------

bool WxManualRoutingWindows::chooseSource(tw::ui::RoutingSourceChooser& chooser,
                                          tw::Point& position) {
  // The dialog is on the stack, so its position has to be copied out before this function returns.
  RoutingWizardSourceDialog dialog(parent_, chooser);
  if (dialog.ShowModal() != wxID_OK) return false;
  position = tw::Point(dialog.position().x, dialog.position().y);
  return true;
}

void WxManualRoutingWindows::openWizard(tw::DrawManager& editor, tw::PhOutput* source,
                                        const tw::Point& position) {
  openRoutingWizard(slot_, editor, source, position);
}

RoutingWizardDialog* openRoutingWizard(tw::ui::RoutingWizardSlot& slot, tw::DrawManager& editor,
                                       tw::PhOutput* source, const tw::Point& position) {
  // The slot is told to close before the new dialog is made and registered, so that this close
  // cannot concern the new one.
  slot.close();
  auto* dialog = new RoutingWizardDialog(slot, editor, source, wxPoint(position.x, position.y));
  // The callback holds a plain pointer to the dialog, which is why a dialog that goes by itself
  // must tell the slot through closed().
  slot.opened(&editor, [dialog] { dialog->closeFromOutside(); });
  dialog->Show();
  return dialog;
}

bool startManualRouting(wxWindow* view, tw::DrawManager& editor, const tw::PtrList& candidates,
                        tw::ui::RoutingWizardSlot& slot) {
  // This object lasts only for the call. A wizard opened through it stays up longer and keeps a
  // pointer to the slot, so the slot must outlive the wizard.
  WxManualRoutingWindows windows(view, slot);
  return tw::ui::startManualRouting(editor, candidates, windows);
}
