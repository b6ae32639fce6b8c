/*
 * Works out what the design's trees show, without touching any control, and stores the contents
 * palette's settings in the profile. Picture choice runs in two steps: layoutImageIndex and
 * instanceImageIndex gather facts from the design objects, and layoutImageOf and instanceImageOf
 * turn them into an index by plain arithmetic. The child lists are built afresh on each call.
 */
#include "core/bbrowser.h"
#include "core/listord.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "router/routeopt.h"

namespace tw::ui {

namespace {

constexpr const char* kPaletteSection = "Layout Contents";

bool blockHasSeveralLayouts(const Layout* layout) {
  const LayoutBlock* block = layout->block();
  if (block == nullptr) return false;
  TypedListIterator<Layout> it = block->layoutIterator();
  int count = 0;
  // Counting stops at the second layout, because only "more than one" matters. A block with fifty
  // layouts costs no more than one with two.
  for (Layout* l = it.first(); l != nullptr && count < 2; l = it.next()) ++count;
  return count > 1;
}

}  // namespace

// The tests run in order of precedence: a missing layout wins over unused, and unused over the
// state. State 2 gives image 1 in a block with one layout, and 1 + 3 = 4 with several.
int layoutImageOf(bool hasLayout, bool unusedNotTop, int state, bool severalLayouts) {
  if (!hasLayout) return kImageNoLayout;
  if (unusedNotTop) return kImageUnusedLayout;
  if (state == 0) return kImageNoLayout;
  if (state < 0 || state > 3) TW_FATAL();
  return (state - 1) + (severalLayouts ? 3 : 0);
}

int layoutImageIndex(const Layout* layout, const Layout* top) {
  if (layout == nullptr) return layoutImageOf(false, false, 0, false);
  const bool unusedNotTop = layout->isUnused() && layout != top;
  // Returning here avoids working out the state and counting the block's layouts, which the unused
  // picture does not depend on.
  if (unusedNotTop) return layoutImageOf(true, true, 0, false);
  return layoutImageOf(true, false, layoutState(layout), blockHasSeveralLayouts(layout));
}

int instanceImageOf(int layoutImage) {
  if (layoutImage == kImageNoLayout) return kImageNoLayout;
  if (layoutImage < 0 || layoutImage > 5) TW_FATAL();
  return layoutImage + 16;
}

// With no top layout to exempt, any unused layout yields image 15, which instanceImageOf rejects.
// The bound layout must therefore be in use, or absent.
int instanceImageIndex(const InstanceRef* reference) {
  return instanceImageOf(layoutImageIndex(reference->layout(), nullptr));
}

std::vector<Layout*> designTreeChildren(Layout* layout) {
  std::vector<Layout*> out;
  if (layout == nullptr) return out;
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) {
    Layout* child = ref->resolveLayout(layout);
    // References that resolve to no layout are skipped. Uses of A, B, A give A, B.
    if (child != nullptr && std::find(out.begin(), out.end(), child) == out.end()) {
      out.push_back(child);
    }
  }
  return out;
}

std::vector<std::pair<InstanceRef*, Layout*>> viewerTreeChildren(Layout* layout) {
  std::vector<std::pair<InstanceRef*, Layout*>> out;
  if (layout == nullptr) return out;
  TypedListIterator<InstanceRef> it = layout->instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next()) {
    // Nothing is filtered: repeated layouts stay, and a reference without a layout is kept with a
    // null one.
    out.emplace_back(ref, ref->resolveLayout(nullptr));
  }
  return out;
}

ViewerButtons viewerButtonsFor(bool rootSelected) {
  return {true, !rootSelected, !rootSelected};
}

PaletteRect readPaletteRect() {
  // A section that was never written gives four zeros, for which empty() is true.
  PaletteRect r;
  r.left = profileInt(kPaletteSection, "Left", 0);
  r.right = profileInt(kPaletteSection, "Right", 0);
  r.top = profileInt(kPaletteSection, "Top", 0);
  r.bottom = profileInt(kPaletteSection, "Bottom", 0);
  return r;
}

void writePaletteRect(const PaletteRect& rect) {
  setProfileInt(kPaletteSection, "Left", rect.left);
  setProfileInt(kPaletteSection, "Right", rect.right);
  setProfileInt(kPaletteSection, "Top", rect.top);
  setProfileInt(kPaletteSection, "Bottom", rect.bottom);
}

bool paletteCreated() { return profileInt(kPaletteSection, "Created", 1) != 0; }

void setPaletteCreated(bool created) {
  setProfileInt(kPaletteSection, "Created", created ? 1 : 0);
}

}  // namespace tw::ui
