/*
 * Connects a layout editor's window events to its DrawManager. The handlers do nothing until open
 * has created the manager; after that, mouse positions are turned to upward coordinates, and calls
 * that draw run between beginDrawing and endDrawing. A left press may capture the mouse, moves
 * track the drag, and either the release or a lost capture finishes it. Palette drops go through
 * the session as a command, and printing uses a second, temporary manager on the same view.
 */
#include "core/editview.h"

#include "design/phlay.h"
#include "design/sobject.h"
#include "design/instance.h"
#include "device/die.h"
#include "draw/drawmgr.h"
#include "draw/phdraw.h"
#include "foundation/msgids.h"
#include "foundation/profile.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw::ui {

namespace {

const char kDropCommand[] = "Drag and Drop Place";

void setDrawingEnabled(bool on) {
  if (CommandSession* session = getEditSession()) session->setDrawingEnabled(on);
}

}  // namespace

std::optional<ScrollRequest> scrollRequest(bool horizontal, int code, int thumb) {
  // Horizontal commands are the even ones, vertical the odd ones below them; the
  // vertical thumb counts from the top while rows grow upward.
  auto by = [horizontal](int h, int v) { return ScrollRequest{horizontal ? h : v, 0}; };
  switch (code) {
    case kScrollLineUp: return by(2, 1);
    case kScrollLineDown: return by(4, 3);
    case kScrollPageUp: return by(6, 5);
    case kScrollPageDown: return by(8, 7);
    case kScrollThumbPosition:
    case kScrollThumbRelease:
      // Command 0 marks a request by position. On a scale of 1000 a vertical thumb at 300 gives
      // 700, while a horizontal one stays 300.
      return ScrollRequest{0, horizontal ? thumb : 1000 - thumb};
    case kScrollTop: return by(10, 9);
    case kScrollBottom: return by(12, 11);
    default: return std::nullopt;
  }
}

// No box means that print keeps the view fitted to the whole layout.
std::optional<Box> printBox(int area, const DrawManager& screen) {
  switch (area) {
    case kPrintDesign: return std::nullopt;
    case kPrintWindow: return screen.visibleBox();
    case kPrintChip: {
      const int n = Die::cellsPerSide();
      // The box reaches one past the cell count: 10 cells per side give corners (0, 0) and (11,
      // 11).
      return Box(0, 0, n + 1, n + 1);
    }
    default: TW_FATAL();
  }
}

// A missing setting reads as 1, so the palette comes up until the user has hidden it.
bool contentsPaletteWanted() { return profileInt("Layout Contents", "Created", 1) == 1; }

EditViewController::EditViewController(EditorWindow& window, DrawView& view,
                                       EditorDocument& document)
    : window_(window), view_(view), document_(document) {}

// An editor that goes while it is the active one gives back what preparing its layout
// instantiated, unless the design went first (its document closed, the program ended).
EditViewController::~EditViewController() {
  if (!drawManager_) return;
  Layout* shown = drawManager_->layout();
  const bool designOpen = getEditSession() != nullptr && document_.isOpen();
  if (designOpen && DrawManager::activeEditor() == drawManager_.get() && shown != nullptr &&
      shown->isPrepared())
    shown->uninstantiate();
  // The layout is given back first, while this manager is still registered and can be compared
  // with the active editor.
  drawManager_->unregisterEditor();
  drawManager_.reset();
}

Layout* EditViewController::layout() const {
  return drawManager_ ? drawManager_->layout() : nullptr;
}

// Creates the manager that the other handlers test for. The fit comes before the first painting,
// which needs a context of its own and is skipped when none could be opened.
void EditViewController::open(Layout* layout, int width, int height) {
  drawManager_ = std::make_unique<DrawManager>(layout, &view_);
  drawManager_->fitLayout(Point(width, height));
  const bool opened = beginDrawing();
  if (opened) view_.paintBackground();
  endDrawing(opened);
}

void EditViewController::activated(bool active) {
  if (active && drawManager_) {
    drawManager_->attachEditor();
    document_.setCurrentLayout(drawManager_->layout());
    if (contentsPaletteWanted()) {
      document_.showContentsPalette();
      document_.showPalette(true);
    }
  }
  // Runs on deactivation too, and gets null when the editor was never opened.
  document_.checkRoutingWizard(drawManager_.get());
}

void EditViewController::resized(int width, int height) {
  // An empty size, such as that of a minimized window, is ignored, so the view keeps its last real
  // size.
  if (!drawManager_ || width <= 0 || height <= 0) return;
  drawManager_->resizeWindow(Point(width, height));
}

void EditViewController::scrolled(bool horizontal, int code, int thumb) {
  if (!drawManager_) return;
  const std::optional<ScrollRequest> request = scrollRequest(horizontal, code, thumb);
  if (!request) return;
  if (horizontal)
    drawManager_->scrollHorizontal(request->command, request->position);
  else
    drawManager_->scrollVertical(request->command, request->position);
}

void EditViewController::drawAll() {
  if (!drawManager_) return;
  // While this is on, keyDown and the paging commands do nothing and Escape asks for a stop. It
  // must be switched off after the drawing, or the keys would stay dead.
  messenger().setAbortEnabled(true);
  view_.paintBackground();
  drawLayout(drawManager_->layout(), *drawManager_);
  messenger().setAbortEnabled(false);
}

// Window rows count down from the top, layout points up from the bottom: in a client area 600
// high, y = 20 becomes 580.
Point EditViewController::upward(int x, int y) const {
  return Point(x, window_.clientHeight() - y);
}

// Needs an existing manager, which each caller checks or creates first. The result belongs to the
// matching endDrawing.
bool EditViewController::beginDrawing() { return drawManager_->beginViewDrawing(); }

void EditViewController::endDrawing(bool opened) {
  if (opened) drawManager_->endViewDrawing();
}

void EditViewController::leftDown(bool control, bool shift, int x, int y) {
  if (!drawManager_) return;
  const Point p = upward(x, y);
  const bool opened = beginDrawing();
  drawManager_->pickAtPoint(control, shift, p);
  endDrawing(opened);
  // A reserve box takes the capture only while an item is still recorded as picked, which
  // is what wantsCapture answers for it.
  if (drawManager_->wantsCapture() && !mouseCaptured_) {
    window_.captureMouse();
    // The cursor is saved before a move can show the zoom cursor; releaseCapture and captureLost
    // bring the saved one back. The mouseCaptured_ test keeps a second press from saving again
    // during a drag.
    window_.rememberCursor();
    mouseCaptured_ = true;
  }
}

void EditViewController::mouseMove(bool control, bool shift, int x, int y) {
  if (!drawManager_) return;
  // Kept as a member because captureLost gets no coordinates and ends the drag at the last point
  // seen.
  mousePoint_ = upward(x, y);
  const bool opened = beginDrawing();
  drawManager_->trackMouse(control, shift, mousePoint_);
  endDrawing(opened);
  if (drawManager_->dragMode() == kDragZoomBox) window_.showCursor(EditorCursor::Zoom);
}

void EditViewController::releaseCapture() {
  if (!mouseCaptured_) return;
  window_.releaseMouse();
  mouseCaptured_ = false;
  window_.showCursor(EditorCursor::Saved);
}

void EditViewController::leftUp(bool control, bool shift, int x, int y) {
  if (!drawManager_) return;
  const Point p = upward(x, y);
  releaseCapture();
  window_.beginWaitCursor();
  const bool opened = beginDrawing();
  // Runs even when no capture was taken, so the manager hears of each release.
  drawManager_->finishDrag(control, shift, p);
  endDrawing(opened);
  window_.endWaitCursor();
}

// The toolkit already gave the capture away, so it is not released again.
void EditViewController::captureLost() {
  if (!drawManager_ || !mouseCaptured_) return;
  mouseCaptured_ = false;
  window_.showCursor(EditorCursor::Saved);
  const bool opened = beginDrawing();
  // No modifier state comes with a lost capture, so the drag ends as if no key were held.
  drawManager_->finishDrag(false, false, mousePoint_);
  endDrawing(opened);
}

void EditViewController::doubleClick(int x, int y) {
  if (!drawManager_) return;
  PtrList sources;
  // Takes the sources under the pointer, whereas the Routing Wizard command takes those already
  // picked.
  drawManager_->collectSourcesAt(upward(x, y), sources);
  window_.startManualRouting(sources);
  sources.clear();
}

bool EditViewController::rightDown(int x, int y) {
  if (!drawManager_ || DrawManager::activeEditor() != drawManager_.get()) return false;
  // The upward point is kept for Copy Routing Here, which runs later from the menu; the menu
  // itself takes the window's own coordinates.
  contextPoint_ = upward(x, y);
  window_.showContextMenu(x, y);
  return true;
}

// While a drawing runs (the user may stop it) the keys are left alone.
bool EditViewController::keyDown(int key) {
  if (messenger().abortEnabled() || !drawManager_) return false;
  if (key == kZoomKey) {
    drawManager_->setZoomBoxArmed(true);
    return true;
  }
  if (key == kReserveKey) {
    drawManager_->setReserveBoxArmed(true);
    return false;
  }
  return true;
}

bool EditViewController::keyUp(int) {
  // Passed on even during a drawing, when keyDown ignores presses; only the result depends on that
  // state.
  if (drawManager_) drawManager_->keyReleased();
  return !messenger().abortEnabled();
}

bool EditViewController::paletteDragOver(const DroppedItem& item, int x, int y) {
  // A drop is accepted just by the editor whose layout is the document's current one; paletteDrop
  // tests the same.
  if (!drawManager_ || document_.currentLayout() != drawManager_->layout()) return false;
  mousePoint_ = upward(x, y);
  // No context: the status line follows, no feedback is drawn.
  drawManager_->trackMouse(false, false, mousePoint_);
  return (item.object != nullptr || item.reference != nullptr) &&
         drawManager_->placeSelectionAt(mousePoint_);
}

void EditViewController::paletteDrop(const DroppedItem& item, int x, int y) {
  if (!drawManager_ || document_.currentLayout() != drawManager_->layout()) return;
  CommandSession* session = getEditSession();
  if (session == nullptr) return;
  const Point p = upward(x, y);
  window_.beginWaitCursor();
  session->beginCommand(String(kDropCommand));
  const bool opened = beginDrawing();
  window_.activateFrame();
  // An object takes precedence over a reference when both are set, here and in the choice of the
  // drop call below.
  Thing* dropped = item.object != nullptr ? static_cast<Thing*>(item.object)
                                          : static_cast<Thing*>(item.reference);
  if (dropped != nullptr) {
    // Tested again here, because the drop point need not be the last one paletteDragOver approved.
    // A failure is reported against the dropped item and nothing is placed.
    if (!drawManager_->placeSelectionAt(p)) {
      reportMessage(Severity::Error, MessageModule::Editor, dropped->describe(),
                    kMsgCannotMoveSelected);
    } else if (item.object != nullptr) {
      drawManager_->dropPrimitive(item.object, p);
    } else {
      drawManager_->dropInstance(item.reference, p);
    }
  }
  endDrawing(opened);
  document_.refreshPalette();
  window_.endWaitCursor();
}

Box EditViewController::print(Canvas& printer, int width, int height, int area) {
  if (!drawManager_) return Box();
  DrawManager* screen = drawManager_.get();
  // Taken from the screen's manager, since Window means what the user sees there, not the paper's
  // fitted view.
  const std::optional<Box> box = printBox(area, *screen);
  const int screenFont = fontHeight_;
  Box printed;
  // On before the paper's manager exists: switching drawing on draws the screen editors again,
  // which must be done before the paper sets the view's font.
  setDrawingEnabled(true);
  {
    DrawManager paper(screen->layout(), &view_);
    paper.unregisterEditor();
    paper.viewOptions() = screen->viewOptions();
    paper.setCanvas(&printer);
    paper.fitLayout(Point(width, height));
    // Set after fitLayout, so that the chosen area replaces the fitted view.
    if (box) paper.setViewBox(*box);
    drawLayout(paper.layout(), paper);
    setDrawingEnabled(false);
    paper.setCanvas(nullptr);
    // Read before the paper's manager goes at the end of the block; this is the area the caller
    // gets as printed.
    printed = paper.viewBox();
  }
  // The paper drew through the same view, so the screen's font height is put back in both places,
  // and the screen's manager becomes the active editor again.
  view_.setFontHeight(screenFont);
  fontHeight_ = screenFont;
  DrawManager::setActiveEditor(screen);
  return printed;
}

}  // namespace tw::ui
