/*
 * Wraps a pointer to a design item together with a kind tag, and turns that pair into the typed
 * pointers, placement and selection answers, pictures and texts that lists need. The constructors
 * and the two factories fix the tag; the typed accessors test it before casting and give null on a
 * mismatch. The state queries and the picture and text functions go through those accessors.
 * Placement and selection are not stored here but asked of the instance or the layout at each
 * call.
 */
#include "win11/core/itemref.h"

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "foundation/util.h"
#include "router/routeopt.h"

namespace tw {

// Each typed constructor pairs its pointer type with one tag, and the constructor that takes a
// free tag is private. This pairing is what makes the unchecked static_casts in the accessors
// valid, so a new kind needs both sides.
ItemRef::ItemRef(InstanceRef* reference, Layout* layout) : ItemRef(reference, layout, kInstance) {}
ItemRef::ItemRef(SFu* unit, Layout* layout) : ItemRef(unit, layout, kFunctionUnit) {}
ItemRef::ItemRef(SIob* iob, Layout* layout) : ItemRef(iob, layout, kIob) {}
ItemRef::ItemRef(SPad* pad, Layout* layout) : ItemRef(pad, layout, kPad) {}
ItemRef::ItemRef(DesignEntry* entry) : ItemRef(entry, nullptr, kDesignEntry) {}

ItemRef ItemRef::plain(Thing* object) { return ItemRef(object, nullptr, kPlain); }
ItemRef ItemRef::ofLayout(Layout* layout) { return ItemRef(layout, nullptr, kLayout); }

Thing* ItemRef::plainObject() const { return kind_ == kPlain ? object_ : nullptr; }

InstanceRef* ItemRef::instanceRef() const {
  return kind_ == kInstance ? static_cast<InstanceRef*>(object_) : nullptr;
}

SFu* ItemRef::functionUnit() const {
  return kind_ == kFunctionUnit ? static_cast<SFu*>(object_) : nullptr;
}

SIob* ItemRef::iob() const { return kind_ == kIob ? static_cast<SIob*>(object_) : nullptr; }

SPad* ItemRef::pad() const { return kind_ == kPad ? static_cast<SPad*>(object_) : nullptr; }

SObject* ItemRef::logicalObject() const {
  switch (kind_) {
    case kFunctionUnit: return functionUnit();
    case kIob: return iob();
    case kPad: return pad();
    default: return nullptr;
  }
}

Layout* ItemRef::layout() const {
  // The seen-in layout is not the answer for either kind: a layout entry keeps its layout in
  // object_, and an instance entry reports the layout bound to it, without resolving one.
  if (kind_ == kLayout) return static_cast<Layout*>(object_);
  if (kind_ == kInstance) return instanceRef()->layout();
  return nullptr;
}

DesignEntry* ItemRef::designEntry() const {
  return kind_ == kDesignEntry ? static_cast<DesignEntry*>(object_) : nullptr;
}

bool ItemRef::isPlaced() const {
  if (kind_ == kInstance) return instanceRef()->isPlaced();
  SObject* object = logicalObject();
  // Plain, layout and design entry items fail here. They are built with a null layout_, so the
  // check has to come before the dereference below.
  if (object == nullptr) TW_FATAL();
  return layout_->isPlaced(object);
}

bool ItemRef::isSelected() const {
  if (kind_ == kInstance) return instanceRef()->isSelected();
  SObject* object = logicalObject();
  if (object == nullptr) TW_FATAL();
  return layout_->isSelected(object);
}

namespace {

bool hasSeveralLayouts(const LayoutBlock* block) {
  TypedListIterator<Layout> layouts = block->layoutIterator();
  // Stops at the second layout instead of counting them all.
  return layouts.first() != nullptr && layouts.next() != nullptr;
}

// An IOB drives its pad through ENTOPADA or DTOPADA and delivers the pad's data through
// DELDATA or DATA.
int iobPicture(const SIob* iob) {
  const bool drives = iob->inputNet(0) != nullptr || iob->inputNet(1) != nullptr;
  const bool delivers = iob->outputNet(0) != nullptr || iob->outputNet(1) != nullptr;
  if (drives && delivers) return kPicIobBoth;
  if (drives) return kPicIobDrives;
  // An IOB that only delivers gets the same picture as one with no nets at all.
  return kPicIob;
}

int instanceStatePicture(int state, bool several) {
  static constexpr int kOne[] = {kPicNone, kPicInstanceOne1, kPicInstanceOne2, kPicInstanceOne3};
  static constexpr int kMany[] = {kPicNone, kPicInstanceMany1, kPicInstanceMany2,
                                  kPicInstanceMany3};
  if (state < 0 || state > 3) TW_FATAL();
  // State 2 gives 195 for a block with one layout and 196 for a block with several.
  return several ? kMany[state] : kOne[state];
}

}  // namespace

int layoutStatePicture(int state, bool severalLayouts) {
  static constexpr int kOne[] = {kPicNone, kPicLayoutOne1, kPicLayoutOne2, kPicLayoutOne3};
  static constexpr int kMany[] = {kPicNone, kPicLayoutMany1, kPicLayoutMany2, kPicLayoutMany3};
  if (state < 0 || state > 3) TW_FATAL();
  return severalLayouts ? kMany[state] : kOne[state];
}

int itemPictureId(const ItemRef& item, const Layout* current) {
  switch (item.kind()) {
    case ItemRef::kDesignEntry: {
      static constexpr int kEntry[] = {kPicEntry0, kPicEntry1, kPicEntry2};
      const int state = item.designEntry()->state();
      if (state < 0 || state > 2) TW_FATAL();
      return kEntry[state];
    }
    case ItemRef::kPlain: return kPicUnused;
    case ItemRef::kFunctionUnit: return item.isPlaced() ? kPicPlaced : kPicFunctionUnit;
    case ItemRef::kIob: return item.isPlaced() ? kPicPlaced : iobPicture(item.iob());
    case ItemRef::kPad: return item.isPlaced() ? kPicPlaced : kPicPad;
    case ItemRef::kInstance: {
      InstanceRef* reference = item.instanceRef();
      // Bound with the layout it is seen in as its parent, so that the unplaced counts of
      // the binding flow where the entry shows them.
      Layout* layout = reference->resolveLayout(item.seenIn());
      int picture = kPicNone;
      if (layout != nullptr)
        picture = instanceStatePicture(layoutState(layout), hasSeveralLayouts(layout->block()));
      // Placement overrides the state picture only for an entry without indentation: a placed
      // instance in state 2 of a block with one layout shows 186 at display word 0 and 195 at
      // display word 1.
      if (reference->isPlaced() && item.displayWord() == 0) picture = kPicPlaced;
      return picture;
    }
    case ItemRef::kLayout: {
      const Layout* layout = item.layout();
      if (layout == nullptr) return kPicNone;
      // With a null current, no unused layout is exempt from this picture.
      if (layout->isUnused() && layout != current) return kPicUnused;
      return layoutStatePicture(layoutState(layout), hasSeveralLayouts(layout->block()));
    }
    default: return kPicNone;
  }
}

String itemDisplayText(const ItemRef& item, const String& added) {
  if (InstanceRef* reference = item.instanceRef()) return reference->describe();
  return added;
}

String itemAddedText(const ItemRef& item) {
  // The instance test must precede the layout test, because layout() also answers for an instance
  // with a bound layout.
  if (InstanceRef* reference = item.instanceRef()) return reference->describe();
  if (SObject* object = item.logicalObject()) return String(object->name());
  if (DesignEntry* entry = item.designEntry()) return entry->object()->name();
  if (Layout* layout = item.layout()) return layout->describe();
  return String();
}

}  // namespace tw
