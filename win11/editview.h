#pragma once
// The layout editor window: `EditMDIChildWnd`, the child frame, holding one `EditView`, the
// window the DrawManager draws into. The view turns the toolkit's paint, size, scroll,
// mouse and key events into the calls of the toolkit-free controller (core/editview) and
// gives the DrawManager its device context (a WxCanvas on a client or paint DC), its scroll
// bars, status line and invalidation. The drawing is kept in a picture of the window's size
// that every paint and every drawing outside a paint draws into; the window shows the picture
// with the XOR drag feedback (a set of segments kept across handlers) drawn over it, so each
// frame of feedback replaces the last and never hides what the drawing changed. Printing
// draws through a second DrawManager on the printer's DC.

#include <wx/print.h>
#include <wx/wx.h>

#include <functional>
#include <map>
#include <memory>

#include "core/editview.h"
#include "draw/canvas.h"
#include "draw/drawmgr.h"
#include "listbox.h"

class DesignDocument;
class WxCanvas;

namespace tw {
class EditorZoom;
}

class EditView;

// The frame of one layout editor; its title is the layout's description, set by whoever
// opens it. Closing it closes the editor only, never the design. With a design document it
// carries the design menus and registers with the document while it lives.
class EditMDIChildWnd : public wxMDIChildFrame {
public:
  EditMDIChildWnd(wxMDIParentFrame* parent, const wxString& title,
                  DesignDocument* document = nullptr, tw::Layout* layout = nullptr);
  // The view goes before the frame's own part.
  ~EditMDIChildWnd() override;
  EditView* view() const { return view_; }
  void setView(EditView* view) { view_ = view; }
  // The document's side of the editor (null without a design document).
  tw::ui::EditorDocument* documentLink() const { return link_.get(); }

private:
  EditView* view_ = nullptr;
  std::unique_ptr<tw::ui::EditorDocument> link_;
};

class EditView : public wxWindow,
                 public tw::DrawView,
                 public tw::ui::EditorWindow,
                 public PaletteDropTarget {
public:
  EditView(EditMDIChildWnd* frame, tw::ui::EditorDocument& document, tw::Layout* layout);
  ~EditView() override;

  tw::ui::EditViewController& controller() { return controller_; }
  tw::DrawManager* drawManager() const { return controller_.drawManager(); }
  EditMDIChildWnd* frame() const { return frame_; }
  // Whether the opening (the first fit to a real client size) has run.
  bool opened() const { return controller_.drawManager() != nullptr; }
  // Opens the editor when the window has a size on the screen (and activates it when its
  // frame is the active one); whether it is open. The first paint calls it.
  bool openOnScreen();

  // ---- PaletteDropTarget: palette items dragged over the view and dropped on it ----
  bool paletteDragMove(const tw::ItemRef& item, const wxPoint& point) override;
  void paletteDrop(const tw::ItemRef& item, const wxPoint& point) override;
  // A paging key or Escape with its modifiers runs the editor's command; false for any
  // other key.
  bool acceleratorKey(int code, bool control, bool shift);
  void paletteDragCancel() override {}

  // Prints the layout (one page) on the default printer, or previews it.
  void print(bool preview);
  // The printout of the editor; public so that a test can draw it on a bitmap.
  wxPrintout* makePrintout();

  // The view's font height (its logical font's height in pixels).
  int fontHeight() const { return controller_.fontHeight(); }

  // Shows the context menu; replaceable for tests, which cannot drive a native popup.
  using MenuShower = std::function<void(EditView&, wxMenu&, const wxPoint&)>;
  static void setMenuShower(MenuShower shower);

  // ---- DrawView ----
  void setFontHeight(int height) override;
  void selectColor(int role) override;
  void paintBackground() override;
  bool openDrawingContext() override;
  void releaseDrawingContext() override;
  void setScrollPositions(int horizontal, int vertical) override;
  void invalidate() override;
  bool isIconic() const override { return false; }
  void showStatus(const tw::String& text) override;
  void drawLayoutNow() override;

  // ---- EditorWindow ----
  int clientHeight() const override { return GetClientSize().y; }
  void captureMouse() override;
  void releaseMouse() override;
  void rememberCursor() override;
  void showCursor(tw::ui::EditorCursor cursor) override;
  void beginWaitCursor() override;
  void endWaitCursor() override;
  void activateFrame() override;
  void showContextMenu(int x, int y) override;
  // The Routing Wizard in the design document's slot.
  void startManualRouting(tw::PtrList& sources) override;
  bool askYesNo(const tw::String& question) override;
  bool hasWindowCommand(int command) const override;
  void runWindowCommand(int command) override;
  bool choosePrintArea(int& area, const tw::String& printer) override;

  // The drag feedback showing now (segments with their pens), for tests.
  const std::map<tw::RecordingCanvas::Segment, int>& feedback() const { return feedback_; }

private:
  friend class EditPrintout;
  void onPaint(wxPaintEvent& event);
  void onSize(wxSizeEvent& event);
  void onScroll(wxScrollWinEvent& event);
  void onMouse(wxMouseEvent& event);
  void onKeyDown(wxKeyEvent& event);
  void onKeyUp(wxKeyEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  // Puts the DC and its canvas under the DrawManager: pen 0, the view font, transparent
  // text background.
  void attach(wxDC& dc, WxCanvas& canvas);
  void detach();
  // The picture, then the feedback over it, on the window's DC.
  void present(wxDC& window);
  void syncActivation();
  // The editor's commands, bound on its frame: menu events reach the active child frame,
  // the context menu's come up from the view.
  void bindCommands();

  EditMDIChildWnd* frame_;
  tw::Layout* layout_;
  tw::ui::EditViewController controller_;
  wxFont viewFont_;
  int currentPen_ = 0;
  wxDC* dc_ = nullptr;
  wxBitmap picture_;
  std::unique_ptr<wxMemoryDC> pictureDC_;
  std::unique_ptr<WxCanvas> pictureCanvas_;
  std::map<tw::RecordingCanvas::Segment, int> feedback_;
  bool closing_ = false;
  wxCursor savedCursor_;
};

// Opens an editor window on the layout in the main frame and makes it the active child.
EditMDIChildWnd* openLayoutEditor(wxMDIParentFrame* parent, tw::ui::EditorDocument& document,
                                  tw::Layout* layout);
// The design document's editor opener ("Edit Layout"): activates the document's editor of
// the layout when one is open, else opens one titled with the layout's description.
wxMDIChildFrame* openDesignEditor(DesignDocument& document, tw::Layout* layout);

// The editors' zoom steps, installed on the edit session.
tw::EditorZoom& windowEditorZoom();

// The paging keys and Escape as the main frame's accelerators: they reach the active child
// when it is a layout editor, wherever the focus is in the frame, except in a text field
// (the command line keeps its caret keys). False when the key was not taken. The frame hands
// them on only while no menu is open.
bool activeEditorAccelerator(wxMDIParentFrame* frame, const wxKeyEvent& event);

// The program-wide pens of the 17 colour roles, remade whenever the colour table changed.
void createColorPens();
const wxPen& colorPen(int role);
