#pragma once
// The design's trees without a toolkit: the pictures of layouts and instances, the order of
// sibling names shared by every sorted list and tree, the children each tree shows, the
// Hierarchy Viewer's buttons and the contents palette's settings.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {
class InstanceRef;
class Layout;
}

namespace tw::ui {

// The tree image list: 26 pictures of 16 x 15 pixels, black their mask colour, loaded from
// these bitmap ids in this order (image index = position).
inline constexpr int kTreeImageWidth = 16;
inline constexpr int kTreeImageHeight = 15;
inline constexpr std::array<int, 26> kTreeImageBitmaps = {
    118, 119, 120, 170, 169, 171, 121, 126, 132, 130, 131, 156, 123,
    124, 186, 189, 197, 195, 190, 198, 196, 194, 204, 203, 202, 205};

// Tree images: a layout whose block has one layout, by state 1 to 3; with several layouts;
// no state (no layout); an unused layout; an instance's images follow from the layout's.
inline constexpr int kImageNoLayout = 6;
inline constexpr int kImageUnusedLayout = 15;

// The image of a layout by its placement state (0 to 3): state 0 and no layout 6, an unused
// layout that is not `top` 15, states 1 to 3 images 0 to 2 (a block of one layout) or 3 to 5.
// A state outside 0 to 3 is an internal failure.
int layoutImageIndex(const Layout* layout, const Layout* top);
// The pure rule under it.
int layoutImageOf(bool hasLayout, bool unusedNotTop, int state, bool severalLayouts);
// An instance's image: its bound layout's image moved onto the instance pictures (0-5 to
// 16-21, 6 stays); any other layout image is an internal failure.
int instanceImageIndex(const InstanceRef* reference);
int instanceImageOf(int layoutImage);

// The design window's children of a layout: the distinct layouts its instance references
// use (each bound with the layout as parent), in order of first use.
std::vector<Layout*> designTreeChildren(Layout* layout);
// The Hierarchy Viewer's children: every instance reference with its layout (bound
// without a parent).
std::vector<std::pair<InstanceRef*, Layout*>> viewerTreeChildren(Layout* layout);

// The Hierarchy Viewer's buttons for a selected item: the root has no instance to give a
// new layout or change.
struct ViewerButtons {
  bool editLayout;
  bool newLayout;
  bool changeLayout;
};
ViewerButtons viewerButtonsFor(bool rootSelected);

// [Layout Contents]: the palette's last screen rectangle (all 0 when never saved) and
// whether the palette shows with the layout editors ("Created", 1 when missing).
struct PaletteRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};
PaletteRect readPaletteRect();
void writePaletteRect(const PaletteRect& rect);
bool paletteCreated();
void setPaletteCreated(bool created);

}  // namespace tw::ui
