#pragma once
// The Constraint Manager, Generate Editor Constraints and the netlist import's choices: thin
// dialogs over their controllers in core/cdialogs, which hold what they show.

#include <wx/wx.h>

#include "core/cdialogs.h"

class CheckListBox;
class PlainRadioButton;

namespace tw {
class Layout;
class PtrList;
}  // namespace tw

class ConstraintManagerDialog : public wxDialog {
public:
  enum Id { kLayouts = 283, kHeading = 312, kList = 227, kGenerate = 232, kExport = 304,
            kDelete = 231 };
  ConstraintManagerDialog(wxWindow* parent, tw::Layout* layout);
  tw::ui::ConstraintManagerController& controller() { return controller_; }

private:
  // The list, heading and buttons as the controller has them, the list in one call.
  void showConstraints();
  void generate();
  void exportSummary();

  tw::ui::ConstraintManagerController controller_;
  wxChoice* layouts_;
  wxStaticText* heading_;
  wxListBox* list_;
  wxButton* generate_;
  wxButton* export_;
  wxButton* delete_;
};

class GenerateConstraintsDialog : public wxDialog {
public:
  enum Id { kThisLayout = 320, kAllLayouts = 321, kRloc = 309, kRoute = 109, kBbox = 312 };
  GenerateConstraintsDialog(wxWindow* parent, tw::Layout* layout);
  tw::ui::GenerateConstraintsController& controller() { return controller_; }

private:
  void showChoice();

  tw::ui::GenerateConstraintsController controller_;
  PlainRadioButton* thisLayout_;
  PlainRadioButton* allLayouts_;
  wxCheckBox* kinds_[tw::ui::GenerateConstraintsController::kKinds];
};

class ImportChoicesDialog : public wxDialog {
public:
  enum Id { kAllBlocks = 315, kSelected = 316, kList = 291, kOverwrite = 317,
            kKeepLayouts = 319, kKeepConstraints = 318, kDetails = 312 };
  ImportChoicesDialog(wxWindow* parent, tw::ui::ImportChoicesController& controller);
  CheckListBox* list() const { return list_; }

private:
  // Every control as the controller has it; the list's entries show their states afresh.
  void showChoices();

  tw::ui::ImportChoicesController& controller_;
  PlainRadioButton* allBlocks_;
  PlainRadioButton* selected_;
  CheckListBox* list_;
  PlainRadioButton* actions_[3];
  wxStaticText* details_;
};

// The commands, for the design document's command table. The Constraint Manager for the
// layout, then the views refreshed; Generate Editor Constraints for the layout; the import
// choices on the netlist's DesignEntry list, true when the user pressed OK.
void runConstraintManager(wxWindow* parent, tw::Layout* layout);
void runGenerateEditorConstraints(wxWindow* parent, tw::Layout* layout);
bool runImportChoices(wxWindow* parent, tw::PtrList& entries);
