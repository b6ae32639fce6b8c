#pragma once
// DrawManager: the drawing and coordinate engine of one layout editor, and the editor's
// pick, drag and selection logic. It knows the layout it shows, the transform from window
// points to drawing units (origin + window x den / num + (1, 1)), and the view it draws
// into, which it reaches only through the toolkit-free DrawView interface: the desktop
// program's editor window implements it, the tests a recording view.
//
// The selection itself lives in the layout (every editor of a layout sees it); the pick
// state (picked item, drag mode, anchor, drag box, last cell, mouse state) belongs to one
// editor.
//
// Files: drawmgr (construction, transforms, the view services, the open editors), drawsel
// (selection and cross-probing), drawpick (the mouse: pick, drag, status text, drops,
// sources, Copy Routing Here), drawhit (the hit tests and their index).

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "draw/colors.h"
#include "draw/drawprim.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/side.h"
#include "foundation/thing.h"
#include "foundation/tstring.h"

namespace tw {

class InstanceRef;
class Layout;
class Net;
class PhConn;
class PhCoord;
class PhOutput;
class PinHitIndex;
class ConnectionEndsCache;
class PtrList;
class RouteSink;
class SObject;
class SuperSink;

// What a DrawManager needs of the window it draws into.
class DrawView {
public:
  virtual ~DrawView() = default;
  virtual void setFontHeight(int height) = 0;
  // Selects the pen of a colour role (0-16).
  virtual void selectColor(int role) = 0;
  // Paints the window's background in colour 0.
  virtual void paintBackground() = 0;
  // Opens a drawing context on the window outside a paint; false when it cannot be opened.
  virtual bool openDrawingContext() = 0;
  virtual void releaseDrawingContext() = 0;
  // The scroll-box positions on a 0..1000 scale.
  virtual void setScrollPositions(int horizontal, int vertical) = 0;
  virtual void invalidate() = 0;
  virtual bool isIconic() const = 0;
  virtual void showStatus(const String& text) = 0;
  // Draws the whole layout at once (opening and releasing a context when none is open).
  virtual void drawLayoutNow() = 0;
};

// The edit session's services that the editor logic calls (cross-probing, Manual Place,
// the journaled RESERVE constraints). Installing a session installs its forms
// (installEditorServices); the stand-ins do nothing and answer false.
struct EditorServices {
  // Cross-probing: 0 clears, 2 a connection's net, 3 a logical object, 4 an instance.
  std::function<void(int code, Thing* item)> probeSchematic;
  // Manual Place of the layout's selection by an offset in cells.
  std::function<bool(Layout* layout, int dx, int dy)> manualPlace;
  // Journaled RESERVE constraints (type is a ConstraintType value).
  std::function<bool(Layout* layout, int type, Side side, int index)> addSideConstraint;
  std::function<bool(Layout* layout, int type, const Box& box)> addBoxConstraint;
};
EditorServices& editorServices();
// No open editor and no active one, the services' stand-ins. For tests (progstat).
void resetEditorState();

// Drag modes of the pick state.
enum DragMode : int {
  kDragNone = 0,
  kDragConnection = 2,
  kDragObject = 3,
  kDragInstance = 4,
  kDragBoxSelect = 5,
  kDragZoomBox = 6,
  kDragReserveBox = 7,
};
// Mouse states.
enum MouseState : int { kMouseDragging = 0, kMouseReleased = 1, kMousePressed = 2 };

class DrawManager : public Thing, public DrawSpace {
public:
  // Registers the editor among the open ones (the edit session's editors). num = den = 96;
  // the origin is undefined until the first zoom sets it.
  explicit DrawManager(Layout* layout, DrawView* view = nullptr);
  ~DrawManager() override;
  DrawManager(const DrawManager&) = delete;
  DrawManager& operator=(const DrawManager&) = delete;

  Layout* layout() const { return layout_; }
  DrawView* view() const { return view_; }
  void setView(DrawView* view) { view_ = view; }

  // ---- the open editors ----
  // In the order they were made.
  static const std::vector<DrawManager*>& openEditors();
  static DrawManager* activeEditor();
  static void setActiveEditor(DrawManager* editor);
  // Takes the editor out of the open ones (the printing path's short-lived manager does at
  // once; every manager does when it goes); no editor is active afterwards when it was.
  void unregisterEditor();

  // ---- transforms ----
  // The drawing point of a window point (y upward): origin + window x den / num + (1, 1).
  Point scalePoint(const Point& window) const;
  // The cell under a window point.
  Point cellAt(const Point& window) const;
  const Point& origin() const { return origin_; }
  void setOrigin(const Point& origin) { origin_ = origin; }
  int numerator() const { return num_; }
  int denominator() const { return den_; }

  // ---- the view services ----
  void beginUpdate() {}
  void endUpdate() {}
  // Opens a drawing context on the view outside a paint; false when there is no view or it
  // cannot be opened.
  bool beginViewDrawing();
  void endViewDrawing();
  void invalidateView();
  void showViewStatus(const String& text);
  bool isViewIconic() const;
  void setFontSize(int height);
  void selectColor(int role);
  // Draws the layout at once.
  void redraw();
  // The layout may have been placed or wired anew: its count of unrouted connections is
  // unknown (Route on) until the next drawing counts it.
  void forgetUnroutedCount();

  // ---- drawing used by the editor logic ----
  // The frame of a box of cells (drawn twice in XOR mode, it is gone) and its diagonals.
  void drawCellFrame(const Box& cells);
  void drawCellCross(const Box& cells);
  void zoomToBox(const Box& cells);
  // Draws one resource, an instance's outline, a connection's flight lines or route.
  void drawResource(PhConn* resource);
  void drawInstance(InstanceRef* reference);
  void drawFlightLines(RouteSink* sink);
  void drawRoute(RouteSink* sink);

  // ---- selection (drawsel) ----
  void selectPrimitive(SObject* object);
  void deselectPrimitive(SObject* object);
  void selectInstance(InstanceRef* reference);
  void deselectInstance(InstanceRef* reference);
  void selectSink(RouteSink* sink);
  void deselectSink(RouteSink* sink);
  void toggleSink(RouteSink* sink);
  void selectNetSinks(Net* net);
  void toggleNetSinks(Net* net);
  void selectPathSinks(SuperSink* path);
  void deselectPathSinks(SuperSink* path);
  // Boxes in cells, corners included.
  void selectPrimitivesInBox(const Box& box);
  void selectInstancesInBox(const Box& box);
  void selectSinksInBox(const Box& box);
  void selectRoutingInBox(const Box& box);
  void deselectEverything();
  // No picked item, mode 0, anchor and drag box undefined (the box empty), last cell
  // (-1, -1), mouse released.
  void resetPick();

  // ---- hit tests through this editor's index of pin points (drawhit) ----
  // The same answers as the plain scans of drawhit.h, from pin points kept per cell and
  // rebuilt when placement, binding, wiring or the layout's connection cache changed.
  bool netAt(const Point& drawing, Net*& net);
  bool connectionAt(const Point& drawing, RouteSink*& sink);
  // The last connection of the net in the layout's cache, or null.
  RouteSink* lastSinkOfNet(Net* net);

  // ---- the mouse (drawpick) ----
  void attachEditor();
  void pickAtPoint(bool control, bool shift, const Point& window);
  void trackMouse(bool control, bool shift, const Point& window);
  void finishDrag(bool control, bool shift, const Point& window);
  // The status line's text for the drawing point.
  String statusText(const Point& drawing);
  // Always true.
  bool addReserveConstraintFromBox(const Box& box);
  void drawXorFeedback(const Box& box);
  bool placeSelectionAt(const Point& window);
  void dropPrimitive(SObject* object, const Point& window);
  void dropInstance(InstanceRef* reference, const Point& window);
  // Appends PhOutput pointers.
  void collectSourcesAt(const Point& window, PtrList& outputs);
  void collectPickedSources(PtrList& outputs);
  void copyRoutingHere(const Point& cell);
  void copySelectionToClipboard();

  // ---- pick state ----
  bool zoomBoxArmed() const { return zoomBoxArmed_; }
  void setZoomBoxArmed(bool on) { zoomBoxArmed_ = on; }
  bool reserveBoxArmed() const { return reserveBoxArmed_; }
  void setReserveBoxArmed(bool on) { reserveBoxArmed_ = on; }
  // Both armings end when any key is released.
  void keyReleased() { zoomBoxArmed_ = reserveBoxArmed_ = false; }
  Thing* picked() const { return picked_; }
  int dragMode() const { return dragMode_; }
  // What the press picked: 2 connection, 3 logical object, 4 instance, 0 nothing.
  int pickKind() const;
  const Point& anchor() const { return anchor_; }
  const Box& dragBox() const { return dragBox_; }
  const Point& lastCell() const { return lastCell_; }
  int mouseState() const { return mouseState_; }
  // Whether the view should capture the mouse after a press.
  bool wantsCapture() const {
    return picked_ != nullptr || dragMode_ == kDragBoxSelect || dragMode_ == kDragZoomBox;
  }

  // ---- the view: zoom, scroll, scale and font, visibility (drawview) ----
  // The first fit of a new editor: the placed contents, or (-1, -1, 5, 5) when none.
  void fitLayout(const Point& size);
  void resizeWindow(const Point& size);
  // The core of every zoom: the box (widened to the left and bottom rings when it starts
  // at column or row 0) fills the window at the largest scale that shows it whole.
  void setViewBox(const Box& cells);
  // False when no further zoom is possible.
  bool zoomIn();
  bool zoomOut();
  bool zoomToSelected();
  bool zoomToDesign();
  // Scroll-bar commands (see drawview.cpp); vertical positions come as 1000 - thumb.
  void scrollHorizontal(int command, int position);
  void scrollVertical(int command, int position);
  // N + 2: the cell positions along an axis, rings included.
  int maxColumns() const;
  int maxRows() const;
  const Box& viewBox() const { return viewBox_; }
  const Box& visibleBox() const { return visibleBox_; }
  int fontHeight() const { return fontHeight_; }
  void setCellOrigin(const PhCoord& coord);
  // Ends a line at a local point of another site, keeping the cell origin.
  void lineToCoord(const PhCoord& coord, const Point& p);
  bool isCellVisible(const Point& cell) const;
  // The cell's column or its row crosses the visible box.
  bool isRowOrColumnVisible(const Point& cell) const;
  bool isBoxVisible(const Box& cells) const;
  ViewOptions& viewOptions() { return viewOptions_; }
  bool option(int flag) const { return viewOptions_[flag] != 0; }
  // A drawing that the user stopped skips its later stages.
  void startDrawing() { drawStopped_ = false; }
  void stopDrawing() { drawStopped_ = true; }
  bool drawStopped() const { return drawStopped_; }
  // The connections' ends kept between redraws of the layout.
  ConnectionEndsCache& connectionEnds();

protected:
  // Selection helpers: draw an item here and in every other open editor of the same layout.
  void redrawEverywhere(const std::function<void(DrawManager&)>& draw);
  void setPick(Thing* item, int mode, const Point& anchor);
  PinHitIndex& pinIndex();

  Layout* layout_;
  DrawView* view_;

  // The pick state.
  bool zoomBoxArmed_ = false;
  bool reserveBoxArmed_ = false;
  Point anchor_;
  Thing* picked_ = nullptr;
  int dragMode_ = kDragNone;
  Box dragBox_;
  Point lastCell_{-1, -1};
  int mouseState_ = kMouseReleased;

  std::unique_ptr<PinHitIndex> pins_;
  std::unique_ptr<ConnectionEndsCache> ends_;

  // The view (drawview): the cell box last asked for by a zoom, the cells the window shows,
  // the view-option flags, the font height last set.
  void initView();
  void rebuildScale();
  void updateScrollBoxes();
  void showBox(const Box& cells);
  void scroll(bool horizontal, int command, int position);
  void cellCorners(const Box& cells, Point& a, Point& b) const;
  Box viewBox_;
  Box visibleBox_;
  ViewOptions viewOptions_{};
  int fontHeight_ = 0;
  bool drawStopped_ = false;
};

// a - b on each axis.
inline Point pointDifference(const Point& a, const Point& b) { return a - b; }

}  // namespace tw
