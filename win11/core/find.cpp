/*
 * Lists the objects of one kind from an editor's layout, sorted by text, and carries list
 * selection changes back into the layout. Choosing a kind refills `entries_` with texts, untyped
 * object pointers and selection flags read from the layout. Later steps cast those pointers back
 * according to `kind_`, so `kind_` and `entries_` must always change together. The entries are a
 * snapshot: selection is read again from the layout when changes are applied, but texts and
 * pointers stay as they were at the last fill.
 */
#include "core/find.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "draw/drawmgr.h"
#include "foundation/iterator.h"
#include "router/laysinks.h"

namespace tw::ui {

// The list starts empty; `entries()` has nothing to show until `fillList` or `kindChanged` has
// run.
FindController::FindController(DrawManager& editor) : editor_(editor) {}

void FindController::kindChanged(int index) {
  // Indexes 0 to 4 pass; -1 or 5 leaves both the kind and the filled list untouched.
  if (index < 0 || index >= static_cast<int>(kFindKindNames.size())) return;
  kind_ = index;
  fillList();
}

namespace {

template <class T>
void addObjects(TypedListIterator<T> objects, Layout* layout, std::vector<FindEntry>& out) {
  for (T* object = objects.first(); object != nullptr; object = objects.next()) {
    FindEntry entry;
    entry.text = object->name().str();
    entry.object = object;
    entry.selected = layout->isSelected(object);
    out.push_back(std::move(entry));
  }
}

}  // namespace

void FindController::fillList() {
  entries_.clear();
  Layout* layout = editor_.layout();
  switch (kind_) {
    case kFindUnits:
      addObjects(layout->functionUnitIterator(), layout, entries_);
      break;
    case kFindIobs:
      addObjects(layout->iobIterator(), layout, entries_);
      break;
    case kFindPads:
      addObjects(layout->padIterator(), layout, entries_);
      break;
    case kFindInstances: {
      TypedListIterator<InstanceRef> refs = layout->instanceIterator();
      for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next()) {
        // Instance "a" of block "b" with layout "c" reads "a (b) c", and that whole text is the
        // sort key.
        std::string text = ref->instanceName().str() + " (" + ref->blockName().str() + ") " +
                           ref->layoutName().str();
        entries_.push_back({std::move(text), ref, layout->isInstanceSelected(ref)});
      }
      break;
    }
    case kFindNets: {
      LayoutSinkIterator sinks(layout);
      for (RouteSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
        entries_.push_back({sink->describe().str(), sink, layout->isSinkSelected(sink)});
      break;
    }
    default:
      break;
  }
  // Equal texts keep the layout's order, as a sorted list box inserting one by one does.
  std::stable_sort(entries_.begin(), entries_.end(), [](const FindEntry& a, const FindEntry& b) {
    return listTextLess(a.text, b.text);
  });
}

int FindController::topIndex() const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].selected) return static_cast<int>(i);
  // An empty list also answers 0, so the result need not be a valid index into the entries.
  return 0;
}

// Asks the layout rather than `entry.selected`, which `applySelection` has already overwritten
// with the wanted state when it calls this.
bool FindController::objectSelected(const FindEntry& entry) const {
  Layout* layout = editor_.layout();
  switch (kind_) {
    case kFindInstances:
      return layout->isInstanceSelected(static_cast<InstanceRef*>(entry.object));
    case kFindNets:
      return layout->isSinkSelected(static_cast<RouteSink*>(entry.object));
    default:
      return layout->isSelected(static_cast<SObject*>(entry.object));
  }
}

void FindController::setObjectSelected(const FindEntry& entry, bool on) {
  switch (kind_) {
    case kFindInstances: {
      auto* ref = static_cast<InstanceRef*>(entry.object);
      on ? editor_.selectInstance(ref) : editor_.deselectInstance(ref);
      break;
    }
    case kFindNets: {
      auto* sink = static_cast<RouteSink*>(entry.object);
      on ? editor_.selectSink(sink) : editor_.deselectSink(sink);
      break;
    }
    default: {
      auto* object = static_cast<SObject*>(entry.object);
      on ? editor_.selectPrimitive(object) : editor_.deselectPrimitive(object);
      break;
    }
  }
}

namespace {

// The editor's own drawing context for the length of a batch of selection changes; the
// other editors of the layout open theirs per item.
class ViewDrawing {
public:
  explicit ViewDrawing(DrawManager& dm) : dm_(dm), open_(dm.beginViewDrawing()) {}
  ~ViewDrawing() {
    // Only a context that was really opened is closed; when opening failed, the selection changes
    // still go ahead.
    if (open_) dm_.endViewDrawing();
  }
  ViewDrawing(const ViewDrawing&) = delete;
  ViewDrawing& operator=(const ViewDrawing&) = delete;

private:
  DrawManager& dm_;
  bool open_;
};

}  // namespace

void FindController::applySelection(const std::vector<bool>& listSelection) {
  // Must outlive the loop: its destructor ends the drawing after the last change.
  ViewDrawing drawing(editor_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    FindEntry& entry = entries_[i];
    // Missing flags count as unselected: with three entries and the flags {true}, the second and
    // third become deselected. Surplus flags are ignored.
    entry.selected = i < listSelection.size() && listSelection[i];
    if (entry.selected != objectSelected(entry)) setObjectSelected(entry, entry.selected);
  }
}

void FindController::selectAll(bool on) {
  ViewDrawing drawing(editor_);
  for (FindEntry& entry : entries_) entry.selected = on;
  for (const FindEntry& entry : entries_) setObjectSelected(entry, on);
}

}  // namespace tw::ui
