/*
 * Shows a modal dialog that lists the controller's entries for a chosen kind and hands the list's
 * selection back to it. Picking a kind makes the controller rebuild its entries, and the list is
 * then refilled from them. Selection changes go to the controller as they happen, so closing has
 * nothing left to apply. List and controller share only the row number: row i must stay entry i.
 */
#include "find.h"

#include "core/services.h"
#include "toolapp.h"

namespace {

// The help topic of a dialog: the class library's base for dialogs plus its template.
constexpr int kFindHelpTopic = 0x20000 + 134;

}  // namespace

FindDialog::FindDialog(wxWindow* parent, tw::ui::FindController& controller)
    : wxDialog(parent, wxID_ANY, "Find"), controller_(controller) {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "What:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  wxArrayString kinds;
  for (const char* name : tw::ui::kFindKindNames) kinds.Add(name);
  what_ = new wxChoice(this, kIdWhat, wxDefaultPosition, wxDefaultSize, kinds);
  row->Add(what_, 1);
  left->Add(row, 0, wxEXPAND | wxBOTTOM, 5);
  // Unsorted: the controller's order is the program's one order of sorted lists.
  list_ = new wxListBox(this, kIdList, wxDefaultPosition, wxDLG_UNIT(this, wxSize(160, 110)), 0,
                        nullptr, wxLB_EXTENDED | wxLB_HSCROLL | wxLB_ALWAYS_SB);
  left->Add(list_, 1, wxEXPAND);
  top->Add(left, 1, wxEXPAND | wxALL, 7);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(new wxButton(this, kIdSelectAll, "&Select All"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, kIdDeselectAll, "&Deselect All"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxEXPAND | wxBOTTOM, 4);
  auto* close = new wxButton(this, wxID_OK, "&Close");
  close->SetDefault();
  buttons->Add(close, 0, wxEXPAND);
  top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 7);
  SetSizerAndFit(top);

  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { kindChanged(); }, kIdWhat);
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { applySelection(); }, kIdList);
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { applySelection(); }, kIdList);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { selectAll(true); }, kIdSelectAll);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { selectAll(false); }, kIdDeselectAll);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
    tw::ui::showHelpTopic(wxGetApp().help(), kFindHelpTopic);
  }, wxID_HELP);

  CentreOnParent();
  // Setting a choice from code sends no wxEVT_CHOICE, so the first fill needs the direct call that
  // follows.
  what_->SetSelection(tw::ui::kFindUnits);
  kindChanged();
}

void FindDialog::kindChanged() {
  controller_.kindChanged(what_->GetSelection());
  showEntries();
}

void FindDialog::showEntries() {
  const auto& entries = controller_.entries();
  wxArrayString texts;
  texts.Alloc(entries.size());
  for (const tw::ui::FindEntry& entry : entries) texts.Add(wxString::FromUTF8(entry.text));
  list_->Freeze();
  list_->Set(texts);
  // In a multiple-selection list each call adds a row to the selection and sends no event, so
  // refilling does not run applySelection().
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].selected) list_->SetSelection(static_cast<int>(i));
  list_->Thaw();
  // An empty list has no row to scroll to, so the controller's top index is used only when there
  // are entries.
  if (!entries.empty()) list_->SetFirstItem(controller_.topIndex());
}

void FindDialog::applySelection() {
  // One flag per entry, in list order: with five entries and rows 1 and 3 picked, the controller
  // gets false, true, false, true, false.
  std::vector<bool> selected(controller_.entries().size(), false);
  wxArrayInt picked;
  list_->GetSelections(picked);
  for (int i : picked) selected[static_cast<std::size_t>(i)] = true;
  controller_.applySelection(selected);
}

void FindDialog::selectAll(bool on) {
  list_->Freeze();
  if (on) {
    for (unsigned i = 0; i < list_->GetCount(); ++i) list_->SetSelection(static_cast<int>(i));
  } else {
    // In a multiple-selection list wxNOT_FOUND clears the whole selection.
    list_->SetSelection(wxNOT_FOUND);
  }
  list_->Thaw();
  // The changes above send no list events, so the controller is told here, once for all rows.
  controller_.selectAll(on);
}

void runFindDialog(wxWindow* parent, tw::DrawManager& editor) {
  // Declared before the dialog, which keeps a reference to it, so it is destroyed after the
  // dialog.
  tw::ui::FindController controller(editor);
  FindDialog dialog(parent, controller);
  dialog.ShowModal();
}
