/*
 * Builds three modal dialogs with wxWidgets sizers and keeps their controls in step with their
 * controllers. A constructor fills the controls from the controller, and its handlers pass a
 * choice on and then call showConstraints, showChoice or showChoices, so the controller decides
 * what ends up checked or enabled. The constraint type boxes in GenerateConstraintsDialog differ:
 * they are read back only when OK is pressed. Two dialogs own their controller, while
 * ImportChoicesDialog borrows the one in runImportChoices, which reads the outcome from it after
 * the dialog has closed.
 */
#include "cdialogs.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/statline.h>

#include "core/services.h"
#include "design/design.h"
#include "foundation/ptrlist.h"
#include "listbox.h"
#include "plainradio.h"
#include "session/edsess.h"
#include "toolapp.h"
#include "wxserv.h"

namespace {

wxString fromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

// The dialog's Help button shows the topic of its template.
void bindHelp(wxDialog& dialog, int templateId) {
  // The handler runs long after this function has returned, so it holds the template id by value.
  // It looks up the help object at each click.
  dialog.Bind(
      wxEVT_BUTTON,
      [templateId](wxCommandEvent&) {
        tw::ui::showHelpTopic(wxGetApp().help(), tw::ui::dialogHelpTopic(templateId));
      },
      wxID_HELP);
}

// Returns a sizer that the caller must add to its own; the buttons belong to the parent window. A
// null cancelText leaves the Cancel button out. OK becomes the default button, so Enter presses
// it.
wxSizer* okCancelHelp(wxWindow* parent, const char* okText, const char* cancelText) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(parent, wxID_OK, okText);
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  if (cancelText) buttons->Add(new wxButton(parent, wxID_CANCEL, cancelText), 0, wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_HELP, "&Help"), 0, wxALL, 5);
  return buttons;
}

}  // namespace

// ---- Constraint Manager ------------------------------------------------------------------

ConstraintManagerDialog::ConstraintManagerDialog(wxWindow* parent, tw::Layout* layout)
    : wxDialog(parent, wxID_ANY, "Constraint Manager", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      controller_(layout) {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Layout:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  layouts_ = new wxChoice(this, kLayouts);
  row->Add(layouts_, 1, wxEXPAND);
  left->Add(row, 0, wxEXPAND | wxBOTTOM, 8);
  heading_ = new wxStaticText(this, kHeading, "_details");
  left->Add(heading_, 0, wxEXPAND | wxBOTTOM, 4);
  list_ = new wxListBox(this, kList, wxDefaultPosition, wxSize(360, 240), 0, nullptr,
                        wxLB_EXTENDED | wxLB_HSCROLL | wxLB_ALWAYS_SB);
  left->Add(list_, 1, wxEXPAND);
  top->Add(left, 1, wxEXPAND | wxALL, 10);

  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             0, wxALIGN_CENTER | wxBOTTOM, 10);
  auto* close = new wxButton(this, wxID_OK, "Close");
  close->SetDefault();
  generate_ = new wxButton(this, kGenerate, "&Generate..");
  export_ = new wxButton(this, kExport, "&Export..");
  delete_ = new wxButton(this, kDelete, "&Delete");
  // One loop keeps the spacing of these four equal. Help is added after it because it ends the
  // column and takes no bottom border.
  for (wxButton* button : {close, generate_, export_, delete_})
    right->Add(button, 0, wxEXPAND | wxBOTTOM, 5);
  right->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxEXPAND);
  top->Add(right, 0, wxALL, 10);
  SetSizer(top);
  // There is no Cancel button, so Escape and the window's close box are mapped to the Close
  // button, whose id is wxID_OK.
  SetEscapeId(wxID_OK);

  // The controller has to be opened before its layouts and constraints are read below.
  controller_.open();
  wxArrayString names;
  for (const auto& entry : controller_.layouts()) names.Add(fromUtf8(entry.text));
  // The names go in unsorted, in the controller's order, because the choice's index is handed
  // straight back to chooseLayout. Sorting this control would make it pick the wrong layout.
  layouts_->Set(names);
  layouts_->SetSelection(controller_.chosenLayout());
  showConstraints();
  // Sized once filled: the chosen layout and the heading take their room first, so the
  // list ends inside the window.
  top->SetSizeHints(this);
  Centre();

  layouts_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    controller_.chooseLayout(layouts_->GetSelection());
    showConstraints();
  });
  // The complete set of selected rows goes to the controller on every change, not just the row
  // clicked, since the list allows extended selection. Only Delete is updated here; rebuilding the
  // list in the middle of a selection is not needed.
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    wxArrayInt chosen;
    list_->GetSelections(chosen);
    controller_.setSelection(std::vector<int>(chosen.begin(), chosen.end()));
    delete_->Enable(controller_.deleteEnabled());
  });
  delete_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    controller_.deleteSelected();
    showConstraints();
  });
  generate_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { generate(); });
  export_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { exportSummary(); });
  bindHelp(*this, 151);
}

// Set replaces all rows and drops their selection, so the loop puts it back from the controller's
// flags. Row i must stay entry i of constraints(), because the list handler reports rows by index.
// SetSelection raises no list event, so the handler does not run again from here.
void ConstraintManagerDialog::showConstraints() {
  wxArrayString texts;
  for (const auto& entry : controller_.constraints()) texts.Add(fromUtf8(entry.text));
  list_->Set(texts);
  for (std::size_t i = 0; i < controller_.constraints().size(); ++i)
    if (controller_.constraints()[i].selected) list_->SetSelection(static_cast<int>(i));
  heading_->SetLabel(fromUtf8(controller_.heading()));
  export_->Enable(controller_.exportEnabled());
  delete_->Enable(controller_.deleteEnabled());
  generate_->Enable(controller_.generateEnabled());
}

// The inner dialog works through a controller of its own, so this one is told to fill its
// constraints again before they are shown. That happens after Cancel as well. Without a layout no
// dialog opens and only the refresh remains.
void ConstraintManagerDialog::generate() {
  if (tw::Layout* layout = controller_.layout()) {
    GenerateConstraintsDialog dialog(this, layout);
    dialog.ShowModal();
  }
  controller_.fillConstraints();
  showConstraints();
}

// The chosen path passes to the controller as UTF-8, after withDefaultExtension has been given
// "txt". Cancelling the file dialog returns before the controller is called.
void ConstraintManagerDialog::exportSummary() {
  wxFileDialog dialog(this, "Summary of Editor Constraints", "", "", "Text File (*.txt)|*.txt",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  controller_.exportSummary(tw::ui::withDefaultExtension(dialog.GetPath().utf8_string(), "txt"));
}

// ---- Generate Editor Constraints ---------------------------------------------------------

GenerateConstraintsDialog::GenerateConstraintsDialog(wxWindow* parent, tw::Layout* layout)
    : wxDialog(parent, wxID_ANY, "Generate Editor Constraints"), controller_(layout) {
  using Controller = tw::ui::GenerateConstraintsController;
  // Loaded first, because the caption of the first radio button and the state of the check boxes
  // are read from the controller while they are being created.
  controller_.load();
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* scope = new wxStaticBoxSizer(wxVERTICAL, this, "Generate Constraints for");
  // Each button is a group of its own; the dialog keeps exactly one checked.
  thisLayout_ = new PlainRadioButton(scope->GetStaticBox(), kThisLayout,
                                     fromUtf8(controller_.thisLayoutText()));
  allLayouts_ =
      new PlainRadioButton(scope->GetStaticBox(), kAllLayouts, "&All Layouts in Design");
  scope->Add(thisLayout_, 0, wxALL, 4);
  scope->Add(allLayouts_, 0, wxALL, 4);
  top->Add(scope, 0, wxEXPAND | wxALL, 10);

  auto* types = new wxStaticBoxSizer(wxVERTICAL, this, "Constraint Types to Generate");
  // Each row pairs the controller's kind, which is the index into kinds_, with this dialog's
  // window id; the two enums share names but are separate. Every kind below kKinds needs a row,
  // since the OK handler dereferences kinds_ at each of those indexes.
  const struct {
    Controller::Kind kind;
    int id;
    const char* text;
  } boxes[] = {{Controller::kRloc, kRloc, "&RLOC Constraints"},
               {Controller::kRoute, kRoute, "ROU&TE Constraints"},
               {Controller::kBbox, kBbox, "BBO&X Constraint"}};
  for (const auto& box : boxes) {
    auto* check = new wxCheckBox(types->GetStaticBox(), box.id, box.text);
    check->SetValue(controller_.checked(box.kind));
    check->Enable(controller_.enabled(box.kind));
    types->Add(check, 0, wxALL, 4);
    kinds_[box.kind] = check;
  }
  top->Add(types, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(okCancelHelp(this, "OK", "Cancel"), 0, wxALIGN_CENTER | wxALL, 8);
  SetSizerAndFit(top);
  showChoice();
  Centre();

  thisLayout_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    controller_.chooseThisLayout();
    showChoice();
  });
  allLayouts_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    controller_.chooseAllLayouts();
    showChoice();
  });
  // The boxes are copied into the controller before apply() runs, so ticking them has no effect
  // until OK. Cancel has no handler here and closes the dialog by the wxWidgets default, leaving
  // apply() uncalled.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        for (int k = 0; k < Controller::kKinds; ++k)
          controller_.setChecked(static_cast<Controller::Kind>(k), kinds_[k]->GetValue());
        controller_.apply();
        EndModal(wxID_OK);
      },
      wxID_OK);
  bindHelp(*this, 199);
}

// The second button takes the negation of the same flag, so one is checked and the other clear
// whatever was clicked.
void GenerateConstraintsDialog::showChoice() {
  thisLayout_->setChecked(controller_.thisLayout());
  allLayouts_->setChecked(!controller_.thisLayout());
}

// ---- EDIF import choices -----------------------------------------------------------------

ImportChoicesDialog::ImportChoicesDialog(wxWindow* parent,
                                         tw::ui::ImportChoicesController& controller)
    : wxDialog(parent, wxID_ANY, "Design Wizard"), controller_(controller) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxBoxSizer(wxHORIZONTAL);
  auto* text = new wxStaticText(this, wxID_ANY,
                                "Please select any Blocks for which previous Tarnwell Layouts or "
                                "Constraints should be kept.");
  text->Wrap(320);
  intro->Add(text, 1, wxALL, 6);
  intro->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)),
             0, wxALL, 6);
  top->Add(intro, 0, wxEXPAND | wxALL, 4);

  auto* apply = new wxStaticBoxSizer(wxVERTICAL, this, "Apply To");
  wxWindow* applyBox = apply->GetStaticBox();
  allBlocks_ = new PlainRadioButton(applyBox, kAllBlocks, "&All Blocks");
  selected_ = new PlainRadioButton(applyBox, kSelected, "&Selected..");
  list_ = new CheckListBox(applyBox, kList, wxDefaultPosition, wxSize(-1, 110));
  // Entries are added in the controller's order, so a row number in the list is also an index into
  // entries(). The horizontal extent is updated once, after the last one is in.
  for (tw::DesignEntry* entry : controller_.entries()) list_->addDesignEntry(entry);
  list_->updateHorizontalExtent();
  apply->Add(allBlocks_, 0, wxALL, 3);
  apply->Add(selected_, 0, wxALL, 3);
  apply->Add(list_, 1, wxEXPAND | wxALL, 3);

  auto* todo = new wxStaticBoxSizer(wxVERTICAL, this, "Do The Following");
  wxWindow* todoBox = todo->GetStaticBox();
  // By the state each chooses: 0 overwrite, 1 keep constraints, 2 keep layouts.
  actions_[0] = new PlainRadioButton(todoBox, kOverwrite, "&Overwrite with new");
  actions_[2] = new PlainRadioButton(todoBox, kKeepLayouts, "Keep Existing &Layouts");
  actions_[1] = new PlainRadioButton(todoBox, kKeepConstraints, "Keep Editor &Constraints");
  // The array index is the state number given to choose(), but the buttons are stacked as 0, 2, 1,
  // the order in which they were created. Display and tab order therefore agree while the indexes
  // keep their meaning.
  for (int s : {0, 2, 1}) todo->Add(actions_[s], 0, wxALL, 3);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(apply, 1, wxEXPAND | wxRIGHT, 6);
  middle->Add(todo, 1, wxEXPAND);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* details = new wxStaticBoxSizer(wxVERTICAL, this, "Details");
  details_ = new wxStaticText(details->GetStaticBox(), kDetails, "_details", wxDefaultPosition,
                              wxSize(380, 64));
  details->Add(details_, 1, wxEXPAND | wxALL, 4);
  top->Add(details, 0, wxEXPAND | wxALL, 8);
  top->Add(okCancelHelp(this, "OK", "Cancel"), 0, wxALIGN_CENTER | wxBOTTOM, 6);
  SetSizerAndFit(top);

  controller_.load();
  // A negative index means that no entry is selected, and the list is then left as it is.
  if (controller_.selectedIndex() >= 0) list_->setEntrySelected(controller_.selectedIndex(), true);
  showChoices();
  Centre();

  allBlocks_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    controller_.applyToAll();
    showChoices();
  });
  selected_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    controller_.applyToSelected();
    showChoices();
  });
  // Skip lets the list's own handling of the event go on. The other rows are then deselected one
  // by one: with three entries and row 1 clicked, rows 0 and 2 are cleared. The controller hears
  // of the new row before showChoices asks it for the states to show.
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    event.Skip();
    // One block at a time: the entry clicked.
    const int chosen = event.GetInt();
    for (int i = 0; i < static_cast<int>(controller_.entries().size()); ++i)
      if (i != chosen) list_->setEntrySelected(i, false);
    controller_.selectionChanged(chosen);
    showChoices();
  });
  for (int s = 0; s < 3; ++s) {
    actions_[s]->Bind(wxEVT_RADIOBUTTON, [this, s](wxCommandEvent&) {
      controller_.choose(s);
      showChoices();
    });
  }
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        controller_.ok();
        EndModal(wxID_OK);
      },
      wxID_OK);
  // Cancel needs its own handler because the controller must be told. Escape and the close box
  // press this button by default in wxWidgets, so they come through here too.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        controller_.cancel();
        EndModal(wxID_CANCEL);
      },
      wxID_CANCEL);
  bindHelp(*this, 201);
}

void ImportChoicesDialog::showChoices() {
  // The entries' pictures show their states.
  list_->Enable(controller_.listEnabled());
  list_->Refresh();
  allBlocks_->setChecked(controller_.allBlocks());
  selected_->setChecked(!controller_.allBlocks());
  for (int s = 0; s < 3; ++s) {
    actions_[s]->setChecked(controller_.checked(s));
    actions_[s]->Enable(controller_.enabled(s));
  }
  // Wrap puts line breaks into the label it finds, so it has to follow each SetLabel. The 380
  // matches the width given to the control when it was created.
  details_->SetLabel(tw::ui::uiText(controller_.label()));
  details_->Wrap(380);
}

// ---- the commands ------------------------------------------------------------------------

void runConstraintManager(wxWindow* parent, tw::Layout* layout) {
  {
    // The inner block destroys the dialog before the views are refreshed. The refresh follows
    // however the dialog was closed, and is skipped when there is no edit session.
    ConstraintManagerDialog dialog(parent, layout);
    dialog.ShowModal();
  }
  if (tw::CommandSession* session = tw::getEditSession()) session->refreshViews();
}

void runGenerateEditorConstraints(wxWindow* parent, tw::Layout* layout) {
  GenerateConstraintsDialog dialog(parent, layout);
  dialog.ShowModal();
}

bool runImportChoices(wxWindow* parent, tw::PtrList& entries) {
  // Declared before the dialog, which keeps a reference to it, so it is destroyed after the
  // dialog. The answer comes from result(), not from the value ShowModal returns.
  tw::ui::ImportChoicesController controller(entries);
  ImportChoicesDialog dialog(parent, controller);
  dialog.ShowModal();
  return controller.result() == 1;
}
