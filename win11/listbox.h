#pragma once
// The owner-drawn item lists: CheckListBox shows design items, each with its 16 x 15 state
// picture in front of its text (the import choices list the blocks of a design with it);
// PaletteListBox, the contents palette's list, follows the layout's selection and starts
// the drag of an entry that is not placed into a layout editor.
//
// A palette drag keeps the pointer with the list (the pointer stays grabbed by the window
// it was pressed in): the list finds the window under the pointer and forwards the moves
// and the release to the PaletteDropTarget it belongs to, which the layout editor is.
//
// Also here: the list pictures (shared with the hierarchy trees' image lists) and the
// editor's cursors, both drawn from the XPM files under res/bitmaps.

#include <wx/cursor.h>
#include <wx/vlbox.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <memory>

#include "win11/core/palette.h"

namespace tw {
class Layout;
class Thing;
}  // namespace tw

// The 16 x 15 picture of an id of tw::ItemPicture; a null bitmap for any other id.
wxBitmap listPicture(int id);

// The layout editor's cursors by their ids.
enum EditorCursorId : int {
  kNoDropCursorId = 137,   // a palette drop here would not place the item
  kDropCursorId = 138,     // a palette drop here places it; also the drag cursor in the list
  kZoomCursorId = 171,     // a zoom box is dragged
};
wxCursor editorCursor(int id);

// What a window that takes palette drops implements. Points are in the window's client
// coordinates as the toolkit gives them (y downward).
class PaletteDropTarget {
public:
  virtual ~PaletteDropTarget() = default;
  // The dragged item moves over the window; answers whether a release here would place it
  // (the palette then shows the drop cursor, else the no-drop cursor).
  virtual bool paletteDragMove(const tw::ItemRef& item, const wxPoint& point) = 0;
  // The button was released over the window. The drag has ended before the call, so the
  // drop may refill the palette; `item` is the drag's own copy.
  virtual void paletteDrop(const tw::ItemRef& item, const wxPoint& point) = 0;
  // The drag left the window, or ended anywhere else.
  virtual void paletteDragCancel() = 0;
};

class CheckListBox : public wxVListBox {
public:
  // An extended-selection list (click, control-click, shift-click) of 16-pixel rows.
  CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~CheckListBox() override;

  tw::ui::ItemList& items() { return *items_; }
  const tw::ui::ItemList& items() const { return *items_; }

  // Each deletes or adds entries and keeps the list's rows in step.
  void resetItems();
  int addInstance(tw::InstanceRef* reference, tw::Layout* layout);
  int addFunctionUnit(tw::SFu* unit, tw::Layout* layout);
  int addIob(tw::SIob* iob, tw::Layout* layout);
  int addPad(tw::SPad* pad, tw::Layout* layout);
  int addDesignEntry(tw::DesignEntry* entry);

  // Makes the list as wide as its widest entry (picture, indentation and text), so that a
  // long name scrolls sideways instead of being cut; an empty list keeps its width.
  void updateHorizontalExtent();
  // The width the list scrolls over (0: no more than the window) and how far it is scrolled.
  int horizontalExtent() const { return extent_; }
  int horizontalOffset() const { return offset_; }

  // Sets the list selection of an entry (the list and its entries agree).
  void setEntrySelected(int index, bool on);
  // The picture and text the entry is drawn with now.
  int pictureOf(int index) const;
  wxString textOf(int index) const;

protected:
  CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
               std::unique_ptr<tw::ui::ItemList> items);
  // After a change of the entries: the row count and a repaint.
  void entriesChanged();

  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
  // After an entry was added at the index.
  int added(int index);
  // The user changed the selection: the entries take the list's.
  void onSelectionChanged(wxCommandEvent& event);
  // The sideways scroll bar: shown while the extent is wider than the window.
  void updateHorizontalScrollbar();
  void onScroll(wxScrollWinEvent& event);

  std::unique_ptr<tw::ui::ItemList> items_;
  int extent_ = 0;
  int offset_ = 0;
};

class PaletteListBox : public CheckListBox {
public:
  explicit PaletteListBox(wxWindow* parent, wxWindowID id = 138,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);
  ~PaletteListBox() override;

  tw::ui::PaletteModel& model();

  // The layout's items, selected as the layout's selection is; the title is the model's.
  void refill(tw::Layout* layout);
  // A selection changed elsewhere (see PaletteModel::syncSelection): one entry follows at
  // once; a change that names no object brings the whole list up to date once the current
  // event is done.
  void syncSelection(int kind, const tw::Thing* object);

  // The one palette drag of the program.
  static tw::ui::PaletteDrag& drag();
  // The cursor shown during the drag (an EditorCursorId), 0 when none is.
  int dragCursor() const { return dragCursor_; }

private:
  void onLeftDown(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void onMotion(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  // The drop target under a screen point and the point in its client coordinates; null
  // over the list itself and over any window that takes no drops.
  PaletteDropTarget* targetAt(const wxPoint& screen, wxPoint& client, wxWindow*& window);
  void showDragCursor(int id);
  // Ends the drag: the item gone, the capture released, the saved cursor back, a target
  // that saw the drag told to forget it.
  void endDrag();
  void resyncNow();

  wxCursor savedCursor_;
  // The window the last drag move was forwarded to; cleared by itself when it goes.
  wxWeakRef<wxWindow> lastTarget_;
  int dragCursor_ = 0;
  bool resyncPending_ = false;
};
