/*
 * Puts five modal dialogs on screen as thin windows over choice objects that hold the data and
 * make the decisions; Print Options alone keeps its state in its own controls. A run function
 * builds its dialog on the stack, shows it modally and reads the result before the dialog is
 * destroyed. The shared base is constructed first, then rows are added, and finish() closes the
 * layout. Values travel from the choice object into the controls at construction and back in the
 * event handlers, mainly the one for OK.
 */
#include "ldialogs.h"

#include <wx/statline.h>

#include <vector>

#include "core/ldialogs.h"
#include "core/services.h"
#include "core/winprobe.h"
#include "device/ensmngr.h"
#include "foundation/tstring.h"
#include "session/edsess.h"
#include "toolapp.h"

namespace {

using tw::ui::ChangeLayoutChoice;
using tw::ui::CrossProbeOptions;
using tw::ui::NewLayoutChoice;
using tw::ui::PartChoice;

// Control ids of the dialogs' templates.
enum : int {
  // An id needs to be unique only within one dialog, and the numbers do recur: the print areas
  // take kAreaDesign + 0 to 2, that is 260 to 262, which are also kCurrentLayout and kNewName
  // elsewhere.
  kLayoutList = 161, kCurrentLayout = 261, kNewName = 262, kBasedOn = 263, kTransformList = 265,
  kPartList = 246, kPartFile = 250,
  kAreaDesign = 260, kPrinterName = 279,
  kWorkDirectory = 326, kLicenseFile = 327,
};

// Template ids: the help button opens the dialog's topic.
enum : int {
  kChangeLayoutTemplate = 128, kNewLayoutTemplate = 166, kSelectPartTemplate = 158,
  kPrintOptionsTemplate = 165, kCrossProbeTemplate = 150,
};

wxString text(const tw::String& s) { return wxString::FromUTF8(s.c_str()); }
tw::String text(const wxString& s) { return tw::String(s.utf8_string().c_str()); }

// One call fills a list from names already in order.
void fill(wxChoice* list, const std::vector<tw::String>& names) {
  wxArrayString items;
  for (const tw::String& name : names) items.Add(text(name));
  // Set() replaces the rows and drops the selection, so callers select a row only after filling.
  list->Set(items);
}

// A dialog of the program: OK, Cancel and the help button of its template's topic below the
// body, centred on the parent.
class ChoiceDialog : public wxDialog {
public:
  ChoiceDialog(wxWindow* parent, int templateId, const wxString& title)
      : wxDialog(parent, wxID_ANY, title), templateId_(templateId) {
    // body_ belongs to no window until finish() adds it to the top sizer, so each derived
    // constructor closes its layout with one finish() call.
    body_ = new wxBoxSizer(wxVERTICAL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The topic number is 0x20000 plus the template id, so Change Layout with 128 asks for
      // 0x20080.
      tw::ui::showHelpTopic(wxGetApp().help(), 0x20000 + templateId_);
    }, wxID_HELP);
  }

protected:
  wxBoxSizer* body() const { return body_; }
  // A label and a control on one row.
  void addRow(const wxString& label, wxWindow* control) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    body_->Add(row, 0, wxEXPAND | wxALL, 6);
  }
  void finish(const wxString& helpLabel = "&Help") {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_HELP, helpLabel), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body_, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 6);
    // Fitting measures what the sizers hold now, so the rows must be in place before it, and
    // centring needs the final size, so it comes last.
    SetSizerAndFit(top);
    CentreOnParent();
  }

private:
  int templateId_;
  wxBoxSizer* body_;
};

class ChangeLayoutDialog : public ChoiceDialog {
public:
  ChangeLayoutDialog(wxWindow* parent, tw::InstanceRef* reference)
      : ChoiceDialog(parent, kChangeLayoutTemplate, "Change Layout"), choice_(reference) {
    addRow("Current Layout:", new wxStaticText(this, kCurrentLayout, text(choice_.currentLayout())));
    list_ = new wxChoice(this, kLayoutList);
    fill(list_, choice_.layouts());
    list_->SetSelection(choice_.initialSelection());
    addRow("New Layout:", list_);
    finish();
    // This handler does not skip the event, so the toolkit's own OK handling does not run and
    // EndModal() has to be called here.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      choice_.accept(list_->GetSelection());
      EndModal(wxID_OK);
    }, wxID_OK);
  }
  const tw::String& chosen() const { return choice_.chosen(); }

private:
  ChangeLayoutChoice choice_;
  wxChoice* list_;
};

class NewLayoutDialog : public ChoiceDialog {
public:
  NewLayoutDialog(wxWindow* parent, tw::InstanceRef* reference)
      : ChoiceDialog(parent, kNewLayoutTemplate, "New Layout"), choice_(reference) {
    name_ = new wxTextCtrl(this, kNewName, "");
    addRow("New Layout Name:", name_);
    basedOn_ = new wxCheckBox(this, kBasedOn, "Based on existing Layout");
    body()->Add(basedOn_, 0, wxALL, 6);
    layouts_ = new wxChoice(this, kLayoutList);
    fill(layouts_, choice_.layouts());
    layouts_->SetSelection(choice_.existing);
    addRow("Existing Layout:", layouts_);
    transforms_ = new wxChoice(this, kTransformList);
    for (const char* name : NewLayoutChoice::transformNames()) transforms_->Append(name);
    transforms_->SetSelection(choice_.transform);
    addRow("Transform:", transforms_);
    layouts_->Disable();
    transforms_->Disable();
    finish();

    basedOn_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      // Read the box first: Enable() below uses choice_.basedOn, which would otherwise still hold
      // the state from before the click.
      fromControls();
      layouts_->Enable(choice_.basedOn);
      transforms_->Enable(choice_.basedOn);
      choice_.basedOnClicked();
      // Unticking shows the choice's name and flag again; ticking leaves the text in the name box
      // alone.
      if (!choice_.basedOn) toControls();
    });
    for (wxChoice* list : {layouts_, transforms_}) {
      list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Both rows are stored whichever list fired, so selectionChanged() finds a matching pair.
        // toControls() then shows the name the choice holds.
        choice_.existing = layouts_->GetSelection();
        choice_.transform = transforms_->GetSelection();
        choice_.selectionChanged();
        toControls();
      });
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      fromControls();
      choice_.existing = layouts_->GetSelection();
      choice_.transform = transforms_->GetSelection();
      tw::CommandSession* session = tw::getEditSession();
      // Without a session, or when accept() answers false, the dialog stays open with its entries,
      // and the user can change them or cancel.
      if (session != nullptr && choice_.accept(*session)) EndModal(wxID_OK);
    }, wxID_OK);
  }

private:
  void fromControls() {
    choice_.name = text(name_->GetValue());
    choice_.basedOn = basedOn_->GetValue();
  }
  void toControls() {
    // ChangeValue() sends no text event, unlike SetValue(), so writing the choice back cannot look
    // like typing.
    name_->ChangeValue(text(choice_.name));
    basedOn_->SetValue(choice_.basedOn);
  }

  NewLayoutChoice choice_;
  wxTextCtrl* name_;
  wxCheckBox* basedOn_;
  wxChoice* layouts_;
  wxChoice* transforms_;
};

class SelectPartDialog : public ChoiceDialog {
public:
  explicit SelectPartDialog(wxWindow* parent)
      : ChoiceDialog(parent, kSelectPartTemplate, "Select Part") {
    list_ = new wxChoice(this, kPartList);
    wxArrayString names;
    // Row i is parts()[i], with nothing sorted or left out, so the selected row can go to accept()
    // as the part's index.
    for (const tw::Part* part : choice_.parts()) names.Add(text(part->name()));
    list_->Set(names);
    list_->SetSelection(choice_.initialSelection());
    addRow("Part - Package - Speed:", list_);
    addRow("Part File:", new wxStaticText(this, kPartFile, text(choice_.partFile())));
    finish();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      choice_.accept(list_->GetSelection());
      EndModal(wxID_OK);
    }, wxID_OK);
  }
  bool selectedPart(tw::String& out) const { return choice_.selectedPart(out); }

private:
  PartChoice choice_;
  wxChoice* list_;
};

// Binds no OK handler: the toolkit's default ends the dialog with wxID_OK, and area() reads the
// buttons afterwards.
class PrintOptionsDialog : public ChoiceDialog {
public:
  PrintOptionsDialog(wxWindow* parent, int area, const wxString& printerName)
      : ChoiceDialog(parent, kPrintOptionsTemplate, "Print Options") {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Area to Print");
    const char* labels[] = {"&Design", "&Current Window", "&Whole Chip"};
    for (int i = 0; i < 3; ++i) {
      // Only the first button carries wxRB_GROUP, which starts a group that the next two join, so
      // they exclude each other.
      areas_[i] = new wxRadioButton(group->GetStaticBox(), kAreaDesign + i, labels[i],
                                    wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
      group->Add(areas_[i], 0, wxALL, 3);
    }
    // An area outside 0 to 2, such as -1, sets no button and leaves the toolkit's initial state.
    if (area >= 0 && area < 3) areas_[area]->SetValue(true);
    body()->Add(group, 0, wxEXPAND | wxALL, 6);
    addRow("Print to:", new wxStaticText(this, kPrinterName, printerName));
    finish();
  }
  int area() const {
    for (int i = 0; i < 3; ++i)
      if (areas_[i]->GetValue()) return i;
    return -1;
  }

private:
  wxRadioButton* areas_[3];
};

class CrossProbeOptionsDialog : public ChoiceDialog {
public:
  CrossProbeOptionsDialog(wxWindow* parent, tw::ui::CrossProbe& probe)
      : ChoiceDialog(parent, kCrossProbeTemplate, "Cross Probe Options"), options_(probe) {
    auto* target = new wxStaticBoxSizer(wxVERTICAL, this, "Target");
    const char* labels[] = {"&No Cross Probing", "Viewlogic &PRO Series 6.x",
                            "Viewlogic &WorkView Office 7.x"};
    // A click changes the kind, and the kind checks its button (the toolkit's radio buttons
    // cannot be unchecked one by one, so they form one group).
    for (int kind = 0; kind < 3; ++kind) {
      // The index ties three things together: the id, the label and the value kind() returns,
      // which update() uses as index into targets_. Reorder them only together.
      targets_[kind] = new wxRadioButton(target->GetStaticBox(), CrossProbeOptions::kTargetIds[kind],
                                         labels[kind], wxDefaultPosition, wxDefaultSize,
                                         kind == 0 ? wxRB_GROUP : 0);
      target->Add(targets_[kind], 0, wxALL, 3);
      targets_[kind]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
        // The options object decides the kind from the button's id; update() then shows its
        // answer, which also switches the path boxes on or off.
        options_.targetClicked(e.GetId());
        update();
      });
    }
    body()->Add(target, 0, wxEXPAND | wxALL, 6);
    auto* paths = new wxStaticBoxSizer(wxVERTICAL, this, "WorkView Office Paths");
    wxWindow* box = paths->GetStaticBox();
    directory_ = new wxTextCtrl(box, kWorkDirectory, text(options_.workDirectory));
    license_ = new wxTextCtrl(box, kLicenseFile, text(options_.licenseFile));
    paths->Add(new wxStaticText(box, wxID_ANY, "W&DIR Path:"), 0, wxLEFT | wxTOP, 3);
    paths->Add(directory_, 0, wxEXPAND | wxALL, 3);
    paths->Add(new wxStaticText(box, wxID_ANY, "&License File:"), 0, wxLEFT | wxTOP, 3);
    paths->Add(license_, 0, wxEXPAND | wxALL, 3);
    directory_->SetMinSize(wxSize(260, -1));
    body()->Add(paths, 0, wxEXPAND | wxALL, 6);
    // update() touches the buttons and both path boxes, so it can run only after all of them are
    // created.
    update();
    finish("Help");
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      options_.accept(text(directory_->GetValue()), text(license_->GetValue()));
      EndModal(wxID_OK);
    }, wxID_OK);
  }

private:
  void update() {
    targets_[options_.kind()]->SetValue(true);
    directory_->Enable(options_.pathsEnabled());
    license_->Enable(options_.pathsEnabled());
  }

  CrossProbeOptions options_;
  wxRadioButton* targets_[3];
  wxTextCtrl* directory_;
  wxTextCtrl* license_;
};

}  // namespace

bool runChangeLayoutDialog(wxWindow* parent, tw::InstanceRef* reference, tw::String& chosen) {
  ChangeLayoutDialog dialog(parent, reference);
  // Cancel returns before the assignment, so the caller's string keeps its value.
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = dialog.chosen();
  return true;
}

bool runNewLayoutDialog(wxWindow* parent, tw::InstanceRef* reference) {
  NewLayoutDialog dialog(parent, reference);
  return dialog.ShowModal() == wxID_OK;
}

bool runSelectPartDialog(wxWindow* parent, tw::String& part) {
  SelectPartDialog dialog(parent);
  if (dialog.ShowModal() != wxID_OK) return false;
  // OK alone is not enough: selectedPart() can still answer false, and that becomes the result.
  return dialog.selectedPart(part);
}

bool runPrintOptionsDialog(wxWindow* parent, int& area, const wxString& printerName) {
  PrintOptionsDialog dialog(parent, area, printerName);
  if (dialog.ShowModal() != wxID_OK) return false;
  area = dialog.area();
  return true;
}

bool runCrossProbeOptionsDialog(wxWindow* parent, tw::ui::CrossProbe& probe) {
  CrossProbeOptionsDialog dialog(parent, probe);
  return dialog.ShowModal() == wxID_OK;
}
