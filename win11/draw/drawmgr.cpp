/*
 * Ties one layout's editor to its window and to the session: the constructor enters the manager in
 * the session's list of editors, and requests for drawing, colour, font and status go on to a view
 * that may be null. Window points become drawing points and cells here, and hit tests go through
 * an index made on first use. The pick state records what the mouse holds. redrawEverywhere
 * repeats one drawing in the session's other editors of the same layout.
 */
#include "win11/draw/drawmgr.h"

#include <algorithm>

#include "device/phconn.h"
#include "session/edsess.h"
#include "win11/draw/dpoint.h"
#include "win11/draw/drawhit.h"

namespace tw {

DrawManager::DrawManager(Layout* layout, DrawView* view) : layout_(layout), view_(view) {
  if (EditSession* session = desktopSession()) session->addEditor(this);
}

DrawManager::~DrawManager() { unregisterEditor(); }

// Looks the session up anew instead of keeping a pointer, so a manager that outlives the session
// does nothing here.
void DrawManager::unregisterEditor() {
  if (EditSession* session = desktopSession()) session->removeEditor(this);
}

// ---- transforms --------------------------------------------------------------------------

Point DrawManager::scalePoint(const Point& window) const {
  // Multiplies before dividing, so the fraction is dropped once: with origin 0, num_ 96 and den_
  // 192, window x 10 gives 10 * 192 / 96 + 1 = 21.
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

void DrawManager::showViewStatus(const String& text) {
  if (view_ != nullptr) view_->showStatus(text);
}

bool DrawManager::isViewIconic() const { return view_ != nullptr && view_->isIconic(); }

void DrawManager::setFontSize(int height) {
  if (view_ != nullptr) view_->setFontHeight(height);
}

void DrawManager::selectColor(int role) {
  if (view_ != nullptr) view_->selectColor(role);
}

void DrawManager::drawResource(PhConn* resource) { resource->draw(*this); }

// ---- hit tests through the index -----------------------------------------------------------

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
  // A connection pick keeps the earlier anchor and ignores the one passed in.
  if (mode != kDragConnection) anchor_ = anchor;
}

int DrawManager::pickKind() const {
  switch (dragMode_) {
    case kDragConnection:
    case kDragObject:
    case kDragInstance:
      // These three modes count only while an item is held; a mode without one answers kDragNone.
      return picked_ != nullptr ? dragMode_ : kDragNone;
    default:
      return kDragNone;
  }
}

void DrawManager::redrawEverywhere(const std::function<void(DrawManager&)>& draw) {
  draw(*this);
  EditSession* session = desktopSession();
  if (session == nullptr) return;
  for (DrawManager* other : session->editors()) {
    if (other == this || other->layout_ != layout_) continue;
    // An editor that cannot open its drawing context is passed over, and endViewDrawing must not
    // follow a refused begin.
    if (!other->beginViewDrawing()) continue;
    draw(*other);
    other->endViewDrawing();
  }
}

}  // namespace tw
