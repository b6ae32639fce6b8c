#pragma once
// The item lists of the desktop program without the toolkit: ItemList, the entries of an
// owner-drawn item list (text, ItemRef, list selection), indexed by the item's object so
// that the entry of an object is one lookup; PaletteModel, the contents palette's list of
// a layout (its instance references, function units, IOBs and pads, in that order) whose
// list selection follows the selection of the layout; PaletteDrag, the one drag of a
// palette entry into a layout editor.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/box.h"
#include "foundation/tstring.h"
#include "win11/core/itemref.h"

namespace tw {
class DesignEntry;
class InstanceRef;
class Layout;
class SFu;
class SIob;
class SPad;
}  // namespace tw

namespace tw::ui {

class ItemList {
public:
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  virtual ~ItemList() = default;

  // Deletes every entry with its ItemRef.
  void resetItems();
  // Each adds an entry with its text and a new ItemRef of the kind (display word 0) and
  // answers its index.
  int addInstance(InstanceRef* reference, Layout* layout);
  int addFunctionUnit(SFu* unit, Layout* layout);
  int addIob(SIob* iob, Layout* layout);
  int addPad(SPad* pad, Layout* layout);
  int addDesignEntry(DesignEntry* entry);
  // Any ItemRef (a layout's, a plain object's), with its text.
  int addItem(const ItemRef& item, const String& text);

  int count() const { return static_cast<int>(entries_.size()); }
  // The entry's ItemRef; the list owns it.
  ItemRef& item(int index) const { return *entries_[index].item; }
  const String& text(int index) const { return entries_[index].text; }
  // The entry of the object (an instance reference, a function unit, ...); -1 when none.
  int indexOf(const Thing* object) const;

  // The list selection, as the list shows it.
  bool isSelected(int index) const { return entries_[index].selected; }
  void setSelected(int index, bool on) { entries_[index].selected = on; }
  int selectedCount() const;

private:
  // With the text the kind is added with.
  int addNew(const ItemRef& item);

  struct Entry {
    String text;
    std::unique_ptr<ItemRef> item;
    bool selected = false;
  };
  std::vector<Entry> entries_;
  std::unordered_map<const Thing*, int> index_;
};

// The selection changes that the list's selection asks of the layout: entries selected in
// the list whose object is not, and entries not selected in the list whose object is.
struct SelectionChanges {
  std::vector<int> select;
  std::vector<int> deselect;
};

class PaletteModel : public ItemList {
public:
  // Empties the list, then one entry for each instance reference, function unit, IOB and
  // pad of the layout, in that order, each seen in the layout; the list selection follows
  // the layout's selection. The title becomes the block's name and " Contents".
  void refill(Layout* layout);
  Layout* layout() const { return layout_; }
  const String& title() const { return title_; }

  // A selection changed elsewhere: the entry of the object (an instance reference or a
  // logical object) takes the object's selection state. Answers the entry whose list
  // selection changed, or -1. The kind is not used. A null object (a change that names no
  // object, such as a deselection) marks the whole list stale instead: resync brings it up
  // to date before it is next shown.
  int syncSelection(int kind, const Thing* object);
  bool isStale() const { return stale_; }
  // Every entry takes its object's selection state; answers the entries that changed.
  std::vector<int> resync();
  // The same as syncSelection by the plain walk over every entry (the reference the
  // indexed form must agree with).
  std::vector<int> syncSelectionByScan(const Thing* object);

  // What the list selection asks of the layout's selection.
  SelectionChanges selectionChanges() const;

private:
  Layout* layout_ = nullptr;
  String title_;
  bool stale_ = false;
};

// The drag of a palette entry: 1 idle; 2 the button went down on an entry that is not
// placed; 0 the mouse moved away from the press point with the button down. The item is
// held by value: a drop may refill the palette that listed it.
class PaletteDrag {
public:
  enum State : int { kDragging = 0, kIdle = 1, kPressed = 2 };

  int state() const { return state_; }
  bool isActive() const { return state_ != kIdle; }
  // The dragged item; null when no drag is pending or running.
  const ItemRef* item() const { return item_.get(); }
  const Point& pressPoint() const { return press_; }

  // A press at the point on an entry (null: on none). Only an item that is not placed
  // starts a drag; answers whether one is pending.
  bool press(const ItemRef* entry, const Point& point);
  // A move to the point: with the button up a pending or running drag ends (answers false);
  // the first move away from the press point starts the drag. Answers whether a drag is
  // running.
  bool move(const Point& point, bool buttonDown);
  // The drag ends (release, cancel, lost capture).
  void end();

private:
  std::unique_ptr<ItemRef> item_;
  Point press_;
  int state_ = kIdle;
};

}  // namespace tw::ui
