/*
 * Keeps a palette's entries in step with a layout's selection and tracks the drag of one entry. A
 * refill builds the entries and copies the selection in; later changes arrive by object through an
 * index, or mark the list stale until a resync. In the other direction, selectionChanges reports
 * what the list asks of the layout without applying it. The drag works on its own copy of an
 * entry, so it does not depend on the list staying as it was.
 */
#include "win11/core/palette.h"

#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"

namespace tw::ui {

// ---- ItemList --------------------------------------------------------------------------

void ItemList::resetItems() {
  // Both containers go together, because index_ holds positions in entries_.
  entries_.clear();
  index_.clear();
}

int ItemList::addItem(const ItemRef& item, const String& text) {
  const int index = count();
  // The ItemRef is a separate heap copy, so a reference from item() survives growth of the vector;
  // it ends with resetItems.
  entries_.push_back(Entry{text, std::make_unique<ItemRef>(item), false});
  // An object listed twice is found at its first entry.
  index_.emplace(item.object(), index);
  return index;
}

int ItemList::addNew(const ItemRef& item) { return addItem(item, itemAddedText(item)); }

int ItemList::addInstance(InstanceRef* reference, Layout* layout) {
  return addNew(ItemRef(reference, layout));
}
int ItemList::addFunctionUnit(SFu* unit, Layout* layout) { return addNew(ItemRef(unit, layout)); }
int ItemList::addIob(SIob* iob, Layout* layout) { return addNew(ItemRef(iob, layout)); }
int ItemList::addPad(SPad* pad, Layout* layout) { return addNew(ItemRef(pad, layout)); }
int ItemList::addDesignEntry(DesignEntry* entry) { return addNew(ItemRef(entry)); }

int ItemList::indexOf(const Thing* object) const {
  // Matches by pointer identity, not by name or content.
  const auto found = index_.find(object);
  return found == index_.end() ? -1 : found->second;
}

int ItemList::selectedCount() const {
  int n = 0;
  for (const Entry& entry : entries_) n += entry.selected ? 1 : 0;
  return n;
}

// ---- PaletteModel ----------------------------------------------------------------------

void PaletteModel::refill(Layout* layout) {
  resetItems();
  layout_ = layout;
  // Cleared here because the loop below reads each entry's selection afresh. A null layout leaves
  // an empty list with an empty title.
  stale_ = false;
  title_ = String();
  if (layout == nullptr) return;
  TypedListIterator<InstanceRef> refs = layout->instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    addInstance(ref, layout);
  TypedListIterator<SFu> units = layout->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next())
    addFunctionUnit(unit, layout);
  TypedListIterator<SIob> iobs = layout->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) addIob(iob, layout);
  TypedListIterator<SPad> pads = layout->padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) addPad(pad, layout);
  // A list made while items are selected shows them selected: a later change of another
  // object would otherwise leave them out of the list's selection for good.
  for (int i = 0; i < count(); ++i) setSelected(i, item(i).isSelected());
  title_ = layout->block()->name();
  title_ += " Contents";
}

int PaletteModel::syncSelection(int, const Thing* object) {
  if (object == nullptr) {
    stale_ = true;
    return -1;
  }
  const int index = indexOf(object);
  if (index < 0) return -1;
  const bool selected = item(index).isSelected();
  // The caller gets -1 here as well as for a null or unlisted object, so -1 means that no single
  // entry needs updating, not that the object is missing.
  if (isSelected(index) == selected) return -1;
  setSelected(index, selected);
  return index;
}

std::vector<int> PaletteModel::resync() {
  std::vector<int> changed;
  for (int i = 0; i < count(); ++i) {
    const bool selected = item(i).isSelected();
    if (isSelected(i) == selected) continue;
    setSelected(i, selected);
    changed.push_back(i);
  }
  // Only a full pass such as this one or a refill may clear the mark; syncSelection brings a
  // single entry up to date and leaves it set.
  stale_ = false;
  return changed;
}

std::vector<int> PaletteModel::syncSelectionByScan(const Thing* object) {
  std::vector<int> changed;
  for (int i = 0; i < count(); ++i) {
    // Goes on after a match, so an object listed twice has both entries updated, while the index
    // leads only to the first.
    if (item(i).object() != object) continue;
    const bool selected = item(i).isSelected();
    if (isSelected(i) == selected) continue;
    setSelected(i, selected);
    changed.push_back(i);
  }
  return changed;
}

SelectionChanges PaletteModel::selectionChanges() const {
  SelectionChanges changes;
  for (int i = 0; i < count(); ++i) {
    const bool selected = item(i).isSelected();
    // With entries 0 and 2 selected in the list and the objects of 2 and 3 selected in the layout,
    // select gets 0 and deselect gets 3.
    if (isSelected(i) && !selected) changes.select.push_back(i);
    if (!isSelected(i) && selected) changes.deselect.push_back(i);
  }
  return changes;
}

// ---- PaletteDrag -----------------------------------------------------------------------

bool PaletteDrag::press(const ItemRef* entry, const Point& point) {
  // Drops any earlier drag even if this press is then refused. The entry must not be this drag's
  // own item(), which is freed here before it is read.
  end();
  if (entry == nullptr || entry->isPlaced()) return false;
  item_ = std::make_unique<ItemRef>(*entry);
  press_ = point;
  state_ = kPressed;
  return true;
}

bool PaletteDrag::move(const Point& point, bool buttonDown) {
  if (!buttonDown) {
    end();
    return false;
  }
  // There is no distance threshold: after a press at (10, 10), a move to (11, 10) starts the drag,
  // and moving back to (10, 10) keeps it running.
  if (state_ == kPressed && (point.x != press_.x || point.y != press_.y)) state_ = kDragging;
  return state_ == kDragging;
}

void PaletteDrag::end() {
  // Frees the copy, so a drop has to finish with item() before calling this.
  item_.reset();
  press_ = Point();
  state_ = kIdle;
}

}  // namespace tw::ui
