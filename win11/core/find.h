#pragma once
// The layout editor's Find: the objects of one kind in the editor's layout (function units,
// IOBs, instances, pads or connections) as a sorted list with their selection, whose every
// change is carried at once into the layout's selection through the editor's DrawManager,
// so the editors redraw and the schematic editor is probed as for a click.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/listord.h"

namespace tw {
class DrawManager;
class Thing;
}  // namespace tw

namespace tw::ui {

// The kinds, by the index of the "What:" choice.
enum FindKind : int {
  kFindUnits = 0,
  kFindIobs = 1,
  kFindInstances = 2,
  kFindPads = 3,
  kFindNets = 4,
};
inline constexpr std::array<const char*, 5> kFindKindNames = {
    "Function Units", "IOBs", "Instances", "Pads", "Nets"};

// One entry of the list. The object is an SFu, SIob or SPad (kinds 0, 1, 3), an InstanceRef
// (2) or a RouteSink (4).
struct FindEntry {
  std::string text;
  Thing* object = nullptr;
  // The entry's selection in the list.
  bool selected = false;
};

class FindController {
public:
  // Opens on function units.
  explicit FindController(DrawManager& editor);

  DrawManager& editor() const { return editor_; }
  int kind() const { return kind_; }
  // The choice's current index; -1 (no choice) changes nothing.
  void kindChanged(int index);
  // The objects of the kind in list order, each selected in the list as it is in the layout.
  void fillList();
  const std::vector<FindEntry>& entries() const { return entries_; }
  // The entry scrolled to the top of the list: the first selected one, else 0.
  int topIndex() const;

  // The list's selection changed (or an entry was double-clicked): `listSelection` holds one
  // flag per entry in list order. Each object whose selection differs is selected or
  // deselected through the editor, drawn inside one drawing context.
  void applySelection(const std::vector<bool>& listSelection);
  // "&Select All" (on) and "&Deselect All": every entry and every object, without comparing.
  void selectAll(bool on);

private:
  bool objectSelected(const FindEntry& entry) const;
  void setObjectSelected(const FindEntry& entry, bool on);

  DrawManager& editor_;
  int kind_ = kFindUnits;
  std::vector<FindEntry> entries_;
};

}  // namespace tw::ui
