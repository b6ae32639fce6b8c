#pragma once
// What the small choice dialogs hold and decide, without a window: Change Layout, New
// Layout, Select Part, and the Cross Probe Options. Each dialog fills its controls from one of
// these and hands the user's answer back to it.

#include <string>
#include <vector>

#include "foundation/tstring.h"

namespace tw {
class CommandSession;
class InstanceRef;
class Part;
}  // namespace tw

namespace tw::ui {

class CrossProbe;


// The layouts of an instance's block, by name in list order.
std::vector<String> blockLayoutNames(const InstanceRef& reference);

// Change Layout: the instance's current layout and the block's layouts to choose from.
class ChangeLayoutChoice {
public:
  // Resolves the instance's layout when it has none yet.
  explicit ChangeLayoutChoice(InstanceRef* reference);
  const String& currentLayout() const { return current_; }
  const std::vector<String>& layouts() const { return layouts_; }
  // The entry selected when the dialog opens: the first, -1 for an empty list.
  int initialSelection() const { return layouts_.empty() ? -1 : 0; }
  // OK with the selected entry (-1: none, giving the empty name).
  void accept(int selected);
  const String& chosen() const { return chosen_; }

private:
  String current_;
  std::vector<String> layouts_;
  String chosen_;
};

// New Layout: a name, and optionally an existing layout of the block and a transform to copy
// its placement and routing through.
class NewLayoutChoice {
public:
  explicit NewLayoutChoice(InstanceRef* reference);
  // The transform list's entries; the index is the transform's code.
  static const std::vector<const char*>& transformNames();
  const std::vector<String>& layouts() const { return layouts_; }

  // The dialog's state as its controls show it. Both lists start at their first entry.
  String name;
  bool basedOn = false;
  int existing = 0;    // -1: none selected
  int transform = 0;   // -1: none selected

  // The check box was clicked (basedOn already holds the new state): checking it remembers
  // the name typed so far, clearing it puts that name back. Both lists are usable only while
  // it is checked.
  void basedOnClicked();
  // A list selection changed: the name is the remembered one, or the transform's constraint
  // name when the layout "DEFAULT" is turned by a transform other than none.
  void selectionChanged();
  // OK: false, and nothing done, for an empty name; otherwise the layout is made through the
  // session.
  bool accept(CommandSession& session);

private:
  InstanceRef* reference_;
  std::vector<String> layouts_;
  String saved_;
};

// Select Part: the parts of the part list, the loaded part preselected.
class PartChoice {
public:
  PartChoice();
  const String& partFile() const { return partFile_; }
  const std::vector<Part*>& parts() const { return parts_; }
  // The loaded part's entry, else the first; -1 for an empty list.
  int initialSelection() const { return initial_; }
  // OK with the selected entry (-1: none, leaving the choice as it was).
  void accept(int selected);
  // The chosen name; false while none has been chosen.
  bool selectedPart(String& out) const;

private:
  String partFile_;
  std::vector<Part*> parts_;
  int initial_ = -1;
  String chosen_;
};

// The Cross Probe Options: the probe's kind changes as soon as a target is clicked, the two
// paths of the schematic editor only on OK.
class CrossProbeOptions {
public:
  // The dialog's target ids in the order of the kinds 0, 1, 2.
  static constexpr int kTargetIds[3] = {212, 324, 325};

  // A kind outside 0 to 2 is a failed internal check.
  explicit CrossProbeOptions(CrossProbe& probe);
  int kind() const;
  // The target button of the kind.
  int checkedTarget() const { return kTargetIds[kind()]; }
  // The two paths are the schematic editor's only.
  bool pathsEnabled() const { return kind() == 2; }
  // A target button was clicked.
  void targetClicked(int id);
  // OK: stores both paths in [Viewlogic].
  void accept(const String& workDirectory, const String& licenseFile);

  String workDirectory;
  String licenseFile;

private:
  CrossProbe& probe_;
};

}  // namespace tw::ui
