/*
 * Implements the parts of a layout editor that tie it to its surroundings: the list of open
 * editors, the change from window to drawing points, the calls into its view and the pick state. A
 * manager enters the shared list on construction and leaves it on destruction, which lets
 * redrawEverywhere reach other editors of the same layout. The view may be null, in which case the
 * view calls do nothing or answer false.
 */
#include "draw/drawmgr.h"
#include "draw/phdraw.h"

#include <algorithm>

#include "design/phlay.h"
#include "device/dpoint.h"
#include "device/phconn.h"
#include "draw/drawhit.h"

namespace tw {

namespace {

// The open editors in the order they were made, and the one the user works in.
std::vector<DrawManager*>& editorList() {
  static std::vector<DrawManager*> editors;
  return editors;
}
DrawManager*& activeEditorSlot() {
  static DrawManager* active = nullptr;
  return active;
}

}  // namespace

EditorServices& editorServices() {
  static EditorServices services;
  return services;
}

// Only the list is emptied; the managers themselves belong to others and are not deleted.
void resetEditorState() {
  editorServices() = EditorServices();
  editorList().clear();
  activeEditorSlot() = nullptr;
}

DrawManager::DrawManager(Layout* layout, DrawView* view) : layout_(layout), view_(view) {
  editorList().push_back(this);
  initView();
}

// Defined here because the header only declares the two cache classes, and unique_ptr needs the
// full types to delete them.
DrawManager::~DrawManager() { unregisterEditor(); }

const std::vector<DrawManager*>& DrawManager::openEditors() { return editorList(); }
DrawManager* DrawManager::activeEditor() { return activeEditorSlot(); }
void DrawManager::setActiveEditor(DrawManager* editor) { activeEditorSlot() = editor; }

// May run more than once for an editor: erasing one that is already gone changes nothing, so an
// early call and the destructor's do not clash.
void DrawManager::unregisterEditor() {
  std::vector<DrawManager*>& editors = editorList();
  editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
  if (activeEditorSlot() == this) activeEditorSlot() = nullptr;
}

// ---- transforms --------------------------------------------------------------------------

Point DrawManager::scalePoint(const Point& window) const {
  // Multiplies before dividing, since den_ / num_ alone would lose the fraction in integers. With
  // origin x 100, den 96 and num 48, window x 10 gives 100 + 20 + 1 = 121.
  return Point(origin_.x + window.x * den_ / num_ + 1, origin_.y + window.y * den_ / num_ + 1);
}

Point DrawManager::cellAt(const Point& window) const { return drawingToCell(scalePoint(window)); }

// ---- the view services -------------------------------------------------------------------

bool DrawManager::beginViewDrawing() { return view_ != nullptr && view_->openDrawingContext(); }

void DrawManager::endViewDrawing() {
  if (view_ != nullptr) view_->releaseDrawingContext();
}

void DrawManager::invalidateView() {
  if (view_ != nullptr) view_->invalidate();
}

void DrawManager::forgetUnroutedCount() {
  if (layout_ != nullptr) layout_->clearUnroutedCount();
}

void DrawManager::showViewStatus(const String& text) {
  if (view_ != nullptr) view_->showStatus(text);
}

bool DrawManager::isViewIconic() const { return view_ != nullptr && view_->isIconic(); }

void DrawManager::drawResource(PhConn* resource) { resource->draw(*this); }

// ---- hit tests through the index -----------------------------------------------------------

ConnectionEndsCache& DrawManager::connectionEnds() {
  if (!ends_) ends_ = std::make_unique<ConnectionEndsCache>();
  return *ends_;
}

PinHitIndex& DrawManager::pinIndex() {
  if (!pins_) pins_ = std::make_unique<PinHitIndex>();
  return *pins_;
}

bool DrawManager::netAt(const Point& drawing, Net*& net) {
  return pinIndex().netAt(layout_, drawing, net);
}

bool DrawManager::connectionAt(const Point& drawing, RouteSink*& sink) {
  return pinIndex().connectionAt(layout_, drawing, sink);
}

RouteSink* DrawManager::lastSinkOfNet(Net* net) { return pinIndex().lastSinkOfNet(layout_, net); }

// ---- pick state --------------------------------------------------------------------------

void DrawManager::resetPick() {
  picked_ = nullptr;
  dragMode_ = kDragNone;
  anchor_ = Point();
  dragBox_ = Box();
  lastCell_ = Point(-1, -1);
  mouseState_ = kMouseReleased;
}

void DrawManager::setPick(Thing* item, int mode, const Point& anchor) {
  picked_ = item;
  dragMode_ = mode;
  // A connection pick leaves the previous anchor in place, whatever the caller passed.
  if (mode != kDragConnection) anchor_ = anchor;
}

// Box drags report kDragNone, as does a mode whose picked item is null.
int DrawManager::pickKind() const {
  switch (dragMode_) {
    case kDragConnection:
    case kDragObject:
    case kDragInstance:
      return picked_ != nullptr ? dragMode_ : kDragNone;
    default:
      return kDragNone;
  }
}

// This editor draws without opening a context, so the caller must have one open. Each other editor
// gets its own, released after drawing; one whose context cannot be opened is skipped.
void DrawManager::redrawEverywhere(const std::function<void(DrawManager&)>& draw) {
  draw(*this);
  for (DrawManager* other : editorList()) {
    if (other == this || other->layout_ != layout_) continue;
    if (!other->beginViewDrawing()) continue;
    draw(*other);
    other->endViewDrawing();
  }
}

}  // namespace tw
