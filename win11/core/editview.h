#pragma once
// The layout editor window without the toolkit: what its scroll bars, mouse buttons, keys,
// palette drops, activation, printing and closing do to the editor's DrawManager. The
// window in win11/ turns the toolkit's events into these calls and implements the two
// interfaces below; the tests use fakes.
//
// Window points arrive as the toolkit gives them (y measured down from the top of the
// client area) and are turned here into the DrawManager's points, y upward.

#include <memory>
#include <optional>

#include "core/frametab.h"
#include "foundation/box.h"
#include "foundation/tstring.h"

namespace tw {
class Canvas;
class DrawManager;
class DrawView;
class InstanceRef;
class Layout;
class PtrList;
class SObject;
}  // namespace tw

namespace tw::ui {

// Scroll-bar codes in the order the platform numbers them; the thumb's release comes last.
enum ScrollCode : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
  kScrollThumbRelease = 9,
};

// A DrawManager scroll command with its position (0..1000, vertical already turned over).
struct ScrollRequest {
  int command;
  int position;
  bool operator==(const ScrollRequest&) const = default;
};
// The command of a scroll-bar code; nothing for the thumb while it is dragged, for the end
// of scrolling and for unknown codes: the drawing moves when the thumb is let go.
std::optional<ScrollRequest> scrollRequest(bool horizontal, int code, int thumb);

// Print areas.
enum PrintArea : int { kPrintDesign = 0, kPrintWindow = 1, kPrintChip = 2 };
// The cell box a printout shows: none for the layout's contents (the fit), the screen
// editor's visible box, or the whole die from (0, 0) to (N + 1, N + 1), which the zoom
// widens to the rings at -1. Any other area is a fatal report.
std::optional<Box> printBox(int area, const DrawManager& screen);

// [Layout Contents] "Created": whether activating an editor brings up the contents palette
// (a missing key counts as 1).
bool contentsPaletteWanted();

// The keys that arm the zoom and reserve boxes (their key-down codes).
constexpr int kZoomKey = 0x5A;      // 'Z'
constexpr int kReserveKey = 0x52;   // 'R'

enum class EditorCursor { Saved, Drop, NoDrop, Zoom };

// What the editor logic needs of its window besides the DrawView services.
class EditorWindow {
public:
  virtual ~EditorWindow() = default;
  virtual int clientHeight() const = 0;
  virtual void captureMouse() = 0;
  virtual void releaseMouse() = 0;
  // Remembers the cursor showing now, to be put back by EditorCursor::Saved.
  virtual void rememberCursor() = 0;
  virtual void showCursor(EditorCursor cursor) = 0;
  virtual void beginWaitCursor() = 0;
  virtual void endWaitCursor() = 0;
  virtual void activateFrame() = 0;
  // The context menu at a window point (y downward).
  virtual void showContextMenu(int x, int y) = 0;
  // The Routing Wizard's manual routing from the sources (PhOutput pointers).
  virtual void startManualRouting(PtrList& sources) = 0;
  // The Yes/No question box of the view with the question icon; true for Yes.
  virtual bool askYesNo(const String& question) = 0;
  // The commands the window carries out itself (the option dialogs, Find, Set Colors and
  // Print, by command id): whether the program has the command (else it is greyed), and
  // running it for this editor.
  virtual bool hasWindowCommand(int command) const = 0;
  virtual void runWindowCommand(int command) = 0;
  // The Print Options dialog: the area shown and, on OK, the one chosen (Cancel leaves it);
  // the printer's text is the print dialog's device name or "None (Print Preview)".
  virtual bool choosePrintArea(int& area, const String& printer) = 0;
};

// What the editor needs of its design document.
class EditorDocument {
public:
  virtual ~EditorDocument() = default;
  virtual Layout* currentLayout() const = 0;
  virtual void setCurrentLayout(Layout* layout) = 0;
  virtual void showContentsPalette() = 0;
  virtual void showPalette(bool show) = 0;
  virtual void checkRoutingWizard(DrawManager* editor) = 0;
  virtual void refreshPalette() = 0;
  virtual bool isPaletteVisible() const { return false; }
  // Edit Layout from the editor: the layout becomes current and an editor of it is
  // activated or opened.
  virtual void editLayout(Layout*) {}
  virtual void closeRoutingWizard() {}
  // False once the document has closed (its design may be gone before the editor's window).
  virtual bool isOpen() const { return true; }
};

// An item dragged from the contents palette: a function unit, IOB or pad, or an instance
// reference; neither for anything else.
struct DroppedItem {
  SObject* object = nullptr;
  InstanceRef* reference = nullptr;
};

// The editor window's state and handlers. Owns the DrawManager it makes when it opens;
// closing (the destructor) takes it out of the open editors.
class EditViewController {
public:
  EditViewController(EditorWindow& window, DrawView& view, EditorDocument& document);
  ~EditViewController();
  EditViewController(const EditViewController&) = delete;
  EditViewController& operator=(const EditViewController&) = delete;

  // Opening: a DrawManager for the layout (registered among the open editors), fitted to the
  // client size, the background painted.
  void open(Layout* layout, int width, int height);
  DrawManager* drawManager() const { return drawManager_.get(); }
  Layout* layout() const;

  // The window was activated: the editor becomes the active one and its layout the
  // document's current layout; the palette shows unless the setting says no. Whether
  // activated or not, a Routing Wizard of another editor or command closes.
  void activated(bool active);
  // Size: a zero width or height is the minimized window, which keeps its zoom.
  void resized(int width, int height);
  void scrolled(bool horizontal, int code, int thumb);

  // The whole drawing into the context attached now: background, then the layout, with
  // the user's abort allowed meanwhile.
  void drawAll();

  // Mouse (points y downward) and keys. The key handlers answer whether the key goes on to
  // the default processing.
  void leftDown(bool control, bool shift, int x, int y);
  void mouseMove(bool control, bool shift, int x, int y);
  void leftUp(bool control, bool shift, int x, int y);
  // The capture was taken away: a release at the last mouse point.
  void captureLost();
  void doubleClick(int x, int y);
  // The context menu; false (nothing shown) unless this is the active editor.
  bool rightDown(int x, int y);
  bool keyDown(int key);
  bool keyUp(int key);

  // A palette item over this editor: whether it could be dropped at the point (and the status
  // line follows the mouse). False unless this editor shows the document's current layout.
  bool paletteDragOver(const DroppedItem& item, int x, int y);
  // The drop: placed in the command "Drag and Drop Place" at the cell under the point;
  // reported, nothing placed, when it does not fit. Nothing unless this editor shows the
  // document's current layout.
  void paletteDrop(const DroppedItem& item, int x, int y);

  // Printing: a second, unregistered DrawManager on the layout with the screen editor's view
  // options draws on the printer's canvas of the given size, showing the area. The view's
  // font height and the active editor are as before afterwards. Answers the cell box printed.
  Box print(Canvas& printer, int width, int height, int area);
  // The view's font height (what the DrawManager last asked for); the window keeps its font
  // in step through DrawView::setFontHeight, which calls setFontHeight here.
  int fontHeight() const { return fontHeight_; }
  void setFontHeight(int height) { fontHeight_ = height; }

  // ---- commands (edcmds.cpp): the menus', the toolbar's, the context menu's and the keys' ----
  // Whether the command is on for this editor now.
  bool commandEnabled(int command) const;
  // Runs the command as its menu item does; false when it is greyed, not the editor's, or a
  // paging key while the user may stop a drawing.
  bool runCommand(int command);
  // A key the editor takes itself (the paging keys and Escape): its command runs; false for
  // any other key.
  bool commandKey(AccelKey key, bool ctrl, bool shift);
  // Printing's first step: the area starts as the design's and the Print Options dialog may
  // choose another; false (nothing to print) when it was cancelled.
  bool preparePrinting(const String& printer);
  int printArea() const { return printArea_; }

  const Point& contextPoint() const { return contextPoint_; }
  const Point& mousePoint() const { return mousePoint_; }
  bool mouseCaptured() const { return mouseCaptured_; }

private:
  Point upward(int x, int y) const;
  // Opens a drawing context for a handler; false when none could be had.
  bool beginDrawing();
  void endDrawing(bool opened);
  void releaseCapture();
  void editLayout();
  void togglePalette();
  bool askBeforeAll(int selectionMode, const char* question);

  EditorWindow& window_;
  DrawView& view_;
  EditorDocument& document_;
  std::unique_ptr<DrawManager> drawManager_;
  Point contextPoint_{0, 0};
  Point mousePoint_{0, 0};
  bool mouseCaptured_ = false;
  int fontHeight_ = 8;
  int printArea_ = kPrintDesign;
};

}  // namespace tw::ui
