/*
 * Shows design items as picture-and-text rows and lets one of them be dragged from the palette
 * into another window. The entries live in a model object beside the toolkit's row store, so a
 * change goes to the model first, then to the row count, then to the selection; painting reads the
 * model afresh. Sideways scrolling is kept here as an extent and an offset in pixels. A drag uses
 * one shared drag object and runs from press through moves to release, lost capture or a refused
 * move, and each of these ways out goes through endDrag().
 */
#include "listbox.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <map>

#include "design/instance.h"
#include "session/edsess.h"

// The pictures and cursors: XPM text compiled in.
#include "../res/bitmaps/bitmap118.xpm"
#include "../res/bitmaps/bitmap119.xpm"
#include "../res/bitmaps/bitmap120.xpm"
#include "../res/bitmaps/bitmap170.xpm"
#include "../res/bitmaps/bitmap169.xpm"
#include "../res/bitmaps/bitmap171.xpm"
#include "../res/bitmaps/bitmap121.xpm"
#include "../res/bitmaps/bitmap126.xpm"
#include "../res/bitmaps/bitmap132.xpm"
#include "../res/bitmaps/bitmap130.xpm"
#include "../res/bitmaps/bitmap131.xpm"
#include "../res/bitmaps/bitmap156.xpm"
#include "../res/bitmaps/bitmap123.xpm"
#include "../res/bitmaps/bitmap124.xpm"
#include "../res/bitmaps/bitmap186.xpm"
#include "../res/bitmaps/bitmap189.xpm"
#include "../res/bitmaps/bitmap197.xpm"
#include "../res/bitmaps/bitmap195.xpm"
#include "../res/bitmaps/bitmap190.xpm"
#include "../res/bitmaps/bitmap198.xpm"
#include "../res/bitmaps/bitmap196.xpm"
#include "../res/bitmaps/bitmap194.xpm"
#include "../res/bitmaps/bitmap204.xpm"
#include "../res/bitmaps/bitmap203.xpm"
#include "../res/bitmaps/bitmap202.xpm"
#include "../res/bitmaps/bitmap205.xpm"
#include "../res/bitmaps/cursor137.xpm"
#include "../res/bitmaps/cursor138.xpm"
#include "../res/bitmaps/cursor171.xpm"

namespace {

constexpr int kRowHeight = 16;
constexpr int kTextIndent = 32;   // the text starts this far right of the picture
constexpr int kDisplayStep = 8;   // pixels per step of an entry's display word

const std::map<int, const char* const*>& pictureTable() {
  static const std::map<int, const char* const*> table = {
      {118, bitmap118_xpm},
      {119, bitmap119_xpm},
      {120, bitmap120_xpm},
      {170, bitmap170_xpm},
      {169, bitmap169_xpm},
      {171, bitmap171_xpm},
      {121, bitmap121_xpm},
      {126, bitmap126_xpm},
      {132, bitmap132_xpm},
      {130, bitmap130_xpm},
      {131, bitmap131_xpm},
      {156, bitmap156_xpm},
      {123, bitmap123_xpm},
      {124, bitmap124_xpm},
      {186, bitmap186_xpm},
      {189, bitmap189_xpm},
      {197, bitmap197_xpm},
      {195, bitmap195_xpm},
      {190, bitmap190_xpm},
      {198, bitmap198_xpm},
      {196, bitmap196_xpm},
      {194, bitmap194_xpm},
      {204, bitmap204_xpm},
      {203, bitmap203_xpm},
      {202, bitmap202_xpm},
      {205, bitmap205_xpm},
  };
  return table;
}

}  // namespace

wxBitmap listPicture(int id) {
  // Decoded on each call: a few rows a paint, and no bitmap outlives the toolkit.
  const auto xpm = pictureTable().find(id);
  return xpm == pictureTable().end() ? wxNullBitmap : wxBitmap(xpm->second);
}

wxCursor editorCursor(int id) {
  const char* const* xpm = nullptr;
  switch (id) {
    case kNoDropCursorId: xpm = cursor137_xpm; break;
    case kDropCursorId: xpm = cursor138_xpm; break;
    case kZoomCursorId: xpm = cursor171_xpm; break;
    // An unknown id leaves here, so xpm is set on every path that reaches the bitmap.
    default: return wxNullCursor;
  }
  // Through a bitmap: the toolkit decodes XPM data for a bitmap without an image handler.
  wxImage image = wxBitmap(xpm).ConvertToImage();
  // The hot spots: the middle of the no-drop sign, the arrow's tip, the lens's centre.
  const int hot = id == kNoDropCursorId ? 15 : id == kZoomCursorId ? 12 : 0;
  // The cursor constructor reads the hot spot from the image's options, so both must be set before
  // it. One number serves x and y: 15 for the no-drop sign gives (15, 15), and the drop cursor
  // gets (0, 0).
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hot);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hot);
  return wxCursor(image);
}

// ---- CheckListBox --------------------------------------------------------------------------

CheckListBox::CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size)
    : CheckListBox(parent, id, pos, size, std::make_unique<tw::ui::ItemList>()) {}

CheckListBox::CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, std::unique_ptr<tw::ui::ItemList> items)
    : wxVListBox(parent, id, pos, size, wxLB_MULTIPLE | wxHSCROLL), items_(std::move(items)) {
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_LISTBOX, &CheckListBox::onSelectionChanged, this);
  // The rows scroll up and down through the list's own scrolling; sideways is ours.
  for (const wxEventTypeTag<wxScrollWinEvent>& type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
        wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
        wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CheckListBox::onScroll, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    updateHorizontalScrollbar();
  });
}

CheckListBox::~CheckListBox() = default;

void CheckListBox::entriesChanged() {
  SetItemCount(static_cast<size_t>(items_->count()));
  // The count comes first because a row can be selected only once it exists. Rows are only
  // switched on here, never off, so old selections must be cleared beforehand, as refill() does.
  for (int i = 0; i < items_->count(); ++i)
    if (items_->isSelected(i)) Select(static_cast<size_t>(i), true);
  Refresh();
}

void CheckListBox::resetItems() {
  items_->resetItems();
  SetItemCount(0);
  Refresh();
}

// The model has already taken the entry when this runs. Nothing is measured here, so after a batch
// of additions updateHorizontalExtent() has to be called for long names to scroll.
int CheckListBox::added(int index) {
  SetItemCount(static_cast<size_t>(items_->count()));
  return index;
}

int CheckListBox::addInstance(tw::InstanceRef* reference, tw::Layout* layout) {
  return added(items_->addInstance(reference, layout));
}
int CheckListBox::addFunctionUnit(tw::SFu* unit, tw::Layout* layout) {
  return added(items_->addFunctionUnit(unit, layout));
}
int CheckListBox::addIob(tw::SIob* iob, tw::Layout* layout) {
  return added(items_->addIob(iob, layout));
}
int CheckListBox::addPad(tw::SPad* pad, tw::Layout* layout) {
  return added(items_->addPad(pad, layout));
}
int CheckListBox::addDesignEntry(tw::DesignEntry* entry) {
  return added(items_->addDesignEntry(entry));
}

void CheckListBox::updateHorizontalExtent() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  int widest = 0;
  for (int i = 0; i < items_->count(); ++i) {
    // Same geometry as in OnDrawItem(): a text 100 pixels wide with display word 2 needs 100 + 16
    // + 32 = 148.
    const int width = dc.GetTextExtent(textOf(i)).x +
                      kDisplayStep * items_->item(i).displayWord() + kTextIndent;
    widest = std::max(widest, width);
  }
  if (widest <= 0) return;
  extent_ = widest;
  updateHorizontalScrollbar();
  Refresh();
}

void CheckListBox::updateHorizontalScrollbar() {
  const int width = GetClientSize().x;
  if (extent_ <= width || width <= 0) {
    offset_ = 0;
    SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    return;
  }
  // A wider window can leave the offset too large: with extent 300 and offset 100, growing from
  // 200 to 250 pixels pulls it back to 50.
  offset_ = std::clamp(offset_, 0, extent_ - width);
  SetScrollbar(wxHORIZONTAL, offset_, width, extent_);
}

void CheckListBox::onScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxHORIZONTAL) {
    event.Skip();
    return;
  }
  const int width = GetClientSize().x;
  // Zero when everything fits, so the clamp's limits stay in order. With extent 300 and width 200
  // the last offset is 100, and a page right from 40 gives 240, cut to 100.
  const int last = std::max(0, extent_ - width);
  const wxEventType type = event.GetEventType();
  int to = offset_;
  if (type == wxEVT_SCROLLWIN_TOP) to = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) to = last;
  else if (type == wxEVT_SCROLLWIN_LINEUP) to -= kRowHeight;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) to += kRowHeight;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) to -= width;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) to += width;
  else to = event.GetPosition();
  to = std::clamp(to, 0, last);
  if (to == offset_) return;
  offset_ = to;
  SetScrollPos(wxHORIZONTAL, offset_);
  Refresh();
}

void CheckListBox::setEntrySelected(int index, bool on) {
  items_->setSelected(index, on);
  // Selecting from code sends no selection event, so onSelectionChanged() will not copy this; both
  // sides are set here.
  Select(static_cast<size_t>(index), on);
}

int CheckListBox::pictureOf(int index) const {
  tw::CommandSession* session = tw::getEditSession();
  return tw::itemPictureId(items_->item(index), session ? session->currentLayout() : nullptr);
}

wxString CheckListBox::textOf(int index) const {
  return wxString::FromUTF8(
      tw::itemDisplayText(items_->item(index), items_->text(index)).c_str());
}

void CheckListBox::onSelectionChanged(wxCommandEvent& event) {
  // One click can change many rows, as a shift-click does, so the whole selection is copied rather
  // than the one row the event names.
  for (int i = 0; i < items_->count(); ++i)
    items_->setSelected(i, IsSelected(static_cast<size_t>(i)));
  event.Skip();   // the owner acts on the new selection
}

wxCoord CheckListBox::OnMeasureItem(size_t) const { return kRowHeight; }

void CheckListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t) const {
  // Only the text shows the selection.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(rect);
}

void CheckListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const int index = static_cast<int>(n);
  if (index < 0 || index >= items_->count()) return;
  // rect knows nothing of the sideways scroll, so the offset is taken off here. With offset 20 and
  // display word 3 the picture starts at rect.x + 4 and the text at rect.x + 36.
  const int x = rect.x - offset_ + kDisplayStep * items_->item(index).displayWord();
  const wxBitmap picture = listPicture(pictureOf(index));
  if (picture.IsOk()) dc.DrawBitmap(picture, x, rect.y, true);
  const wxColour oldText = dc.GetTextForeground();
  const wxColour oldBack = dc.GetTextBackground();
  const int oldMode = dc.GetBackgroundMode();
  // Disabled wins over selected: a disabled list draws all its text grey, without the blue.
  if (!IsThisEnabled()) {
    dc.SetTextForeground(wxColour(192, 192, 192));
  } else if (IsSelected(n)) {
    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.SetTextBackground(wxColour(0, 0, 255));
    // Without solid mode DrawText() would not fill the blue behind the letters.
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  } else {
    dc.SetTextForeground(GetForegroundColour());
  }
  dc.DrawText(textOf(index), x + kTextIndent, rect.y);
  // The same DC draws the next rows, so its state is put back.
  dc.SetTextForeground(oldText);
  dc.SetTextBackground(oldBack);
  dc.SetBackgroundMode(oldMode);
}

// ---- PaletteListBox ------------------------------------------------------------------------

PaletteListBox::PaletteListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : CheckListBox(parent, id, pos, size, std::make_unique<tw::ui::PaletteModel>()) {
  Bind(wxEVT_LEFT_DOWN, &PaletteListBox::onLeftDown, this);
  Bind(wxEVT_LEFT_UP, &PaletteListBox::onLeftUp, this);
  Bind(wxEVT_MOTION, &PaletteListBox::onMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &PaletteListBox::onCaptureLost, this);
}

PaletteListBox::~PaletteListBox() {
  if (HasCapture()) ReleaseMouse();
  // The drag object is static and outlives this window, so an active drag must not be left behind.
  if (drag().isActive()) drag().end();
}

tw::ui::PaletteModel& PaletteListBox::model() {
  return static_cast<tw::ui::PaletteModel&>(items());
}

tw::ui::PaletteDrag& PaletteListBox::drag() {
  static tw::ui::PaletteDrag theDrag;
  return theDrag;
}

void PaletteListBox::refill(tw::Layout* layout) {
  DeselectAll();
  model().refill(layout);
  entriesChanged();
  updateHorizontalExtent();
}

void PaletteListBox::syncSelection(int kind, const tw::Thing* object) {
  const int changed = model().syncSelection(kind, object);
  if (changed >= 0) Select(static_cast<size_t>(changed), model().isSelected(changed));
  // The flag folds several changes within one event into a single delayed resync.
  if (model().isStale() && !resyncPending_) {
    resyncPending_ = true;
    CallAfter(&PaletteListBox::resyncNow);
  }
}

void PaletteListBox::resyncNow() {
  // Cleared first, so that a change arriving during the resync can queue another.
  resyncPending_ = false;
  for (int i : model().resync()) Select(static_cast<size_t>(i), model().isSelected(i));
}

void PaletteListBox::onLeftDown(wxMouseEvent& event) {
  // The list's own press first, so that the entry under the mouse is selected.
  wxVListBox::OnLeftDown(event);
  // Looked up after the list's own handling, because selection handlers run inside it. A
  // control-click that deselects the row leaves entry null.
  const int hit = VirtualHitTest(event.GetY());
  const tw::ItemRef* entry =
      hit != wxNOT_FOUND && IsSelected(static_cast<size_t>(hit)) ? &items().item(hit) : nullptr;
  if (!drag().press(entry, tw::Point(event.GetX(), event.GetY()))) return;
  savedCursor_ = GetCursor();
  if (!HasCapture()) CaptureMouse();
}

void PaletteListBox::onMotion(wxMouseEvent& event) {
  event.Skip();
  if (!drag().isActive()) return;
  if (!drag().move(tw::Point(event.GetX(), event.GetY()), event.LeftIsDown())) {
    endDrag();
    return;
  }
  if (drag().state() != tw::ui::PaletteDrag::kDragging) return;
  wxPoint client;
  wxWindow* window = nullptr;
  PaletteDropTarget* target = targetAt(ClientToScreen(event.GetPosition()), client, window);
  // The window being left is told before the new one gets its first move. The weak reference is
  // null if that window is gone.
  if (lastTarget_ && lastTarget_.get() != window) {
    if (auto* left = dynamic_cast<PaletteDropTarget*>(lastTarget_.get()))
      left->paletteDragCancel();
  }
  lastTarget_ = window;
  // targetAt() answers null both over this list and over windows that take no drops; the rectangle
  // test tells them apart.
  if (target == nullptr) {
    showDragCursor(window == nullptr && GetScreenRect().Contains(ClientToScreen(event.GetPosition()))
                       ? kDropCursorId
                       : kNoDropCursorId);
    return;
  }
  showDragCursor(target->paletteDragMove(*drag().item(), client) ? kDropCursorId
                                                                  : kNoDropCursorId);
}

void PaletteListBox::onLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (!drag().isActive()) return;
  const bool dragging = drag().state() == tw::ui::PaletteDrag::kDragging;
  // State and item are copied out before endDrag() ends the drag that holds them.
  const tw::ItemRef item = *drag().item();
  wxPoint client;
  wxWindow* window = nullptr;
  PaletteDropTarget* target =
      dragging ? targetAt(ClientToScreen(event.GetPosition()), client, window) : nullptr;
  // The drag ends before the drop, which may refill this list.
  if (target != nullptr) lastTarget_ = nullptr;
  // lastTarget_ is already empty when a drop follows, so endDrag() sends that window no cancel.
  endDrag();
  if (target != nullptr) target->paletteDrop(item, client);
}

// The toolkit requires a window that captures the mouse to handle this event. The capture is gone
// by then, so endDrag() skips the release.
void PaletteListBox::onCaptureLost(wxMouseCaptureLostEvent&) { endDrag(); }

PaletteDropTarget* PaletteListBox::targetAt(const wxPoint& screen, wxPoint& client,
                                            wxWindow*& window) {
  window = nullptr;
  // The window at the point may be a child of the drop target, so the search climbs through the
  // parents.
  for (wxWindow* w = wxFindWindowAtPoint(screen); w != nullptr; w = w->GetParent()) {
    if (w == this) return nullptr;
    if (auto* target = dynamic_cast<PaletteDropTarget*>(w)) {
      window = w;
      client = w->ScreenToClient(screen);
      return target;
    }
    // Stops at a top-level window, or a dialog above the editor would pass the drag on to its
    // parent frame.
    if (w->IsTopLevel()) break;
  }
  return nullptr;
}

void PaletteListBox::showDragCursor(int id) {
  // Moves arrive often; the same cursor is not decoded from its XPM text again.
  if (dragCursor_ == id) return;
  dragCursor_ = id;
  const wxCursor cursor = editorCursor(id);
  SetCursor(cursor);
  wxSetCursor(cursor);
}

void PaletteListBox::endDrag() {
  drag().end();
  if (HasCapture()) ReleaseMouse();
  if (lastTarget_) {
    if (auto* target = dynamic_cast<PaletteDropTarget*>(lastTarget_.get()))
      target->paletteDragCancel();
  }
  lastTarget_ = nullptr;
  if (dragCursor_ != 0) {
    SetCursor(savedCursor_);
    wxSetCursor(wxNullCursor);
    dragCursor_ = 0;
  }
}
