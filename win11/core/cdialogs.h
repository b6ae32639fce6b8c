#pragma once
// The logic of the constraint dialogs and of the netlist import's choices, without a window:
// each controller holds what its dialog shows (entries, texts, checks, enabled buttons) and
// runs the dialog's commands on the open design through the edit session. The dialogs in
// win11/cdialogs show that state and forward their controls' events.

#include <string>
#include <vector>

#include "foundation/tstring.h"

namespace tw {
class CommandSession;
class Constraint;
class DesignEntry;
class Layout;
class PtrList;
}  // namespace tw

namespace tw::ui {

// The help topic of a dialog: its template number over the dialogs' base.
constexpr int kDialogHelpBase = 0x20000;
constexpr int dialogHelpTopic(int templateId) { return kDialogHelpBase + templateId; }


// ---- Constraint Manager ------------------------------------------------------------------

class ConstraintManagerController {
public:
  struct LayoutEntry {
    std::string text;
    Layout* layout;
  };
  struct ConstraintEntry {
    std::string text;
    Constraint* constraint;
    bool selected = false;
  };

  // The layout shown first; the open design's session is the program's.
  explicit ConstraintManagerController(Layout* first);

  // Every layout of every block (a block without one gets "DEFAULT"), sorted by text; the
  // first layout chosen; its constraints.
  void open();
  // Chooses the layout at that index of layouts() (-1: none) and shows its constraints.
  void chooseLayout(int index);
  // The chosen layout's constraints: those of its selected items, or all of its block's;
  // the editor's marked "Editor: ", sorted by text. The heading says which; Export is
  // enabled when an editor constraint is shown.
  void fillConstraints();
  // The list's selection: the indexes of constraints() that are selected.
  void setSelection(const std::vector<int>& indexes);
  // Removes the selected constraints in list order; one not made in the editor only after
  // a Yes (No skips it, Cancel keeps it and every later one). A removal the session refuses
  // is reported and its entry stays. The list is filled again afterwards.
  void deleteSelected();
  // Writes the summary of the design's editor constraints under the name as chosen.
  bool exportSummary(const std::string& path);

  const std::vector<LayoutEntry>& layouts() const { return layouts_; }
  int chosenLayout() const { return chosen_; }
  Layout* layout() const;
  const std::vector<ConstraintEntry>& constraints() const { return constraints_; }
  const std::string& heading() const { return heading_; }
  bool exportEnabled() const { return exportEnabled_; }
  bool deleteEnabled() const { return deleteEnabled_; }
  bool generateEnabled() const { return generateEnabled_; }

private:
  void updateButtons();

  Layout* first_;
  std::vector<LayoutEntry> layouts_;
  int chosen_ = -1;
  std::vector<ConstraintEntry> constraints_;
  std::string heading_ = "_details";
  bool exportEnabled_ = false;
  bool deleteEnabled_ = false;
  bool generateEnabled_ = false;
};

// ---- Generate Editor Constraints ---------------------------------------------------------

class GenerateConstraintsController {
public:
  // The three kinds in the order of the dialog's check boxes.
  enum Kind { kRloc, kRoute, kBbox, kKinds };

  explicit GenerateConstraintsController(Layout* layout);

  // "This layout" chosen, every kind checked, the kinds enabled as the session allows.
  void load();
  void chooseThisLayout() { thisLayout_ = true; }
  void chooseAllLayouts() { thisLayout_ = false; }
  void setChecked(Kind kind, bool on) { checked_[kind] = on; }
  // OK: generates the checked, enabled kinds for this layout (its selection when anything
  // is selected, else all its items) or for all items of every layout of the design.
  void apply();

  // "&" and the layout's description: the first radio button's text.
  const std::string& thisLayoutText() const { return thisLayoutText_; }
  bool thisLayout() const { return thisLayout_; }
  bool checked(Kind kind) const { return checked_[kind]; }
  bool enabled(Kind kind) const { return enabled_[kind]; }

private:
  Layout* layout_;
  std::string thisLayoutText_ = "_thisLayout";
  bool thisLayout_ = true;
  bool checked_[kKinds] = {true, true, true};
  bool enabled_[kKinds] = {true, true, true};
};

// ---- EDIF import choices -----------------------------------------------------------------

// The blocks of a netlist imported over an earlier design (DesignEntry: kind 0 new, 1 an
// earlier block of the name, 2 one with editor constraints) and what becomes of each (state
// 0 overwrite, 1 keep the editor's constraints, 2 keep the layouts), chosen for all blocks
// at once or block by block.
class ImportChoicesController {
public:
  // The action buttons by the state they choose.
  static constexpr int kActionButtons[3] = {317, 318, 319};

  explicit ImportChoicesController(PtrList& entries);

  // The entries in list order, the first selected, "&All Blocks" with "&Overwrite with new".
  void load();
  void applyToAll();
  void applyToSelected();
  // The list's selection moved (-1: none).
  void selectionChanged(int index);
  // An action button: the selected entry's state, or with no entry selected the action of
  // every entry (each entry takes only what its kind allows).
  void choose(int state);
  void ok() { result_ = 1; }
  void cancel() { result_ = 0; }

  const std::vector<DesignEntry*>& entries() const { return entries_; }
  bool allBlocks() const { return allBlocks_; }
  int selectedIndex() const { return selected_; }
  bool listEnabled() const { return listEnabled_; }
  // The action button of the state (0, 1, 2): checked and enabled.
  bool checked(int state) const { return checked_[state]; }
  bool enabled(int state) const { return enabled_[state]; }
  // The explanation's message id.
  int label() const { return label_; }
  int action() const { return action_; }
  // 1 after OK, 0 after Cancel.
  int result() const { return result_; }

private:
  DesignEntry* selectedEntry() const;
  void updateControls();

  std::vector<DesignEntry*> entries_;
  bool allBlocks_ = true;
  int selected_ = -1;
  bool listEnabled_ = false;
  bool checked_[3] = {true, false, false};
  bool enabled_[3] = {true, true, true};
  int label_ = 0;
  int action_ = 0;
  int result_ = 0;
};

}  // namespace tw::ui
