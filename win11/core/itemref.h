#pragma once
// ItemRef: the typed reference a list entry carries as its item data. It names a design
// item, the layout the item is seen in and its kind, and answers what the lists and the
// layout editor ask of it: what it is, whether it is placed, whether it is selected.
// Kinds:
//   0  a plain object (no particular type)        4  an IOB (SIob) of the layout's block
//   1  an instance reference of the layout         5  a pad (SPad)
//   2  a layout                                    6  a design entry of a netlist import
//   3  a function unit (SFu) of the layout's block
// The list that holds an ItemRef owns it; a copy names the same item.
//
// itemPictureId chooses the 16 x 15 state picture of an entry by the picture resource ids
// the list boxes and the trees share (see listbox.h for the pictures themselves).

#include "foundation/thing.h"
#include "foundation/tstring.h"

namespace tw {

class DesignEntry;
class InstanceRef;
class Layout;
class SFu;
class SIob;
class SObject;
class SPad;

class ItemRef : public Thing {
public:
  enum Kind : int {
    kPlain = 0,
    kInstance = 1,
    kLayout = 2,
    kFunctionUnit = 3,
    kIob = 4,
    kPad = 5,
    kDesignEntry = 6,
  };

  ItemRef(InstanceRef* reference, Layout* layout);
  ItemRef(SFu* unit, Layout* layout);
  ItemRef(SIob* iob, Layout* layout);
  ItemRef(SPad* pad, Layout* layout);
  explicit ItemRef(DesignEntry* entry);
  // The kinds without a typed constructor.
  static ItemRef plain(Thing* object);
  static ItemRef ofLayout(Layout* layout);

  int kind() const { return kind_; }
  // The item whatever its kind (the palette's index key).
  Thing* object() const { return object_; }
  // The layout the entry is seen in; null for a design entry.
  Layout* seenIn() const { return layout_; }
  // The indentation of the entry's picture, in steps of 8 pixels; 0 when made.
  int displayWord() const { return displayWord_; }
  void setDisplayWord(int word) { displayWord_ = word; }

  // Each answers null when the kind does not match.
  Thing* plainObject() const;
  InstanceRef* instanceRef() const;
  SFu* functionUnit() const;
  SIob* iob() const;
  SPad* pad() const;
  // Kinds 3, 4, 5: never an instance reference, so a drop tells the two apart by this.
  SObject* logicalObject() const;
  // Kind 2: the layout itself; kind 1: the layout bound to the instance reference, null
  // while it is not resolved.
  Layout* layout() const;
  DesignEntry* designEntry() const;

  // Kind 1: the instance reference is placed; kinds 3-5: the layout places the object.
  // Any other kind is a failed internal check.
  bool isPlaced() const;
  // Kind 1: the reference's selection flag; kinds 3-5: the object is in the layout's
  // selection. Any other kind is a failed internal check.
  bool isSelected() const;

private:
  ItemRef(Thing* object, Layout* layout, int kind)
      : object_(object), layout_(layout), kind_(kind) {}

  Thing* object_;
  Layout* layout_;
  int displayWord_ = 0;
  int kind_;
};

// The picture ids the list pictures and the tree images are made from.
enum ItemPicture : int {
  kPicLayoutOne1 = 118, kPicLayoutOne2 = 119, kPicLayoutOne3 = 120,
  kPicLayoutMany1 = 170, kPicLayoutMany2 = 169, kPicLayoutMany3 = 171,
  kPicNone = 121,
  kPicUnused = 189,
  kPicFunctionUnit = 126,
  kPicIobBoth = 132, kPicIobDrives = 131, kPicIob = 130,
  kPicPad = 156,
  kPicPlaced = 186,
  kPicInstanceOne1 = 197, kPicInstanceOne2 = 195, kPicInstanceOne3 = 190,
  kPicInstanceMany1 = 198, kPicInstanceMany2 = 196, kPicInstanceMany3 = 194,
  kPicEntry0 = 204, kPicEntry1 = 203, kPicEntry2 = 202,
  kPicSpare1 = 123, kPicSpare2 = 124, kPicSpare3 = 205,
};

// The picture of a layout's state (layoutState 0-3) for a block with one layout or several;
// a state outside 0-3 is a failed internal check.
int layoutStatePicture(int state, bool severalLayouts);
// The picture of a list entry. `current` is the session's current layout: a layout used by
// no instance shows as unused unless it is the current one. Resolves an instance
// reference's layout (with the layout it is seen in as its parent) when it is not yet.
int itemPictureId(const ItemRef& item, const Layout* current);
// The text a list shows for the entry: an instance reference's own description (it changes
// as the instance is placed), else the text the entry was added with.
String itemDisplayText(const ItemRef& item, const String& added);
// The text an entry is added with: the instance's description, the object's name, the
// entry's block's name; the layout's description; empty for a plain object.
String itemAddedText(const ItemRef& item);

}  // namespace tw
