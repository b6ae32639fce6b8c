/*
 * Puts a layout editor on the screen as an MDI child window: toolkit events become calls on the
 * controller, and the view carries out what the controller and the DrawManager ask for. The
 * picture is kept in a bitmap. A paint draws it whole, while drawing between paints opens a memory
 * context on it, and releasing that context copies the result to the window. XOR feedback of a
 * drag is kept as segments and drawn over the bitmap when it is shown. The editor opens on its
 * first usable paint, so much of the code tests opened() or a null manager.
 */
#include "editview.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <array>
#include <optional>

#include "core/edcmds.h"
#include "design/phlay.h"
#include "draw/colors.h"
#include "foundation/msgids.h"
#include "ldialogs.h"
#include "mainfrm.h"
#include "rwizard.h"
#include "session/edhooks.h"
#include "session/edsess.h"
#include "toolapp.h"
#include "wdesign.h"
#include "win11/core/itemref.h"
#include "wxcanvas.h"
#include "wxserv.h"

namespace {

// The table holds 0x00BBGGRR.
wxColour tableColour(std::uint32_t c) { return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// One pen for each colour role, with a copy of the table they were made from, so that a changed
// table can be noticed by comparison.
struct ColorPens {
  std::array<wxPen, tw::kColorRoles> pens;
  tw::ColorTable madeFrom{};
  bool created = false;
};

// Built on the first call, so that no wxPen is constructed before the program's main function
// runs.
ColorPens& colorPens() {
  static ColorPens pens;
  return pens;
}

// Pens made from a table that has changed since (Set Colors, an editor's load of the user
// colours) are made again.
void ensureColorPens() {
  // The flag is needed besides the comparison: a table of all zeros equals the initial madeFrom,
  // and its pens would otherwise not be made.
  const ColorPens& pens = colorPens();
  if (!pens.created || pens.madeFrom != tw::colorTable()) createColorPens();
}

// Width 0 leaves the character width to the toolkit. Heights under 1 are raised to 1, so 0 or a
// negative height still gives a font.
wxFont fontOfHeight(int pixels) {
  wxFont font = *wxNORMAL_FONT;
  font.SetPixelSize(wxSize(0, std::max(pixels, 1)));
  return font;
}

// Empty until setMenuShower fills it; while it is empty showContextMenu pops the menu up itself.
EditView::MenuShower& menuShower() {
  static EditView::MenuShower shower;
  return shower;
}

// Starts the canvas with the feedback segments already showing, so that the handler's XOR
// lines toggle them.
void seedFeedback(WxCanvas& canvas, const std::map<tw::RecordingCanvas::Segment, int>& feedback) {
  if (feedback.empty()) return;
  canvas.setXorMode(true);
  for (const auto& [s, role] : feedback) {
    const auto [x1, y1, x2, y2] = s;
    canvas.setPen(role);
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
  }
  canvas.setXorMode(false);
  // Ends on the background pen, the same one attach records in currentPen_ when it takes over a
  // seeded canvas.
  canvas.setPen(tw::kColorBackground);
}

// Without a session nothing can have turned drawing off, so it counts as on.
bool drawingEnabled() {
  tw::CommandSession* session = tw::getEditSession();
  return session == nullptr || session->drawingEnabled();
}

void setSessionDrawing(bool on) {
  if (tw::CommandSession* session = tw::getEditSession()) session->setDrawingEnabled(on);
}

// The design document as the editor sees it. The document may close before the editor's
// frame is gone (its windows are destroyed when the toolkit is idle): a document that is no
// longer the program's answers like none.
class DocumentLink : public tw::ui::EditorDocument {
public:
  explicit DocumentLink(DesignDocument& document) : document_(&document) {}
  // Compares addresses only: the stored pointer is not followed until the program's present
  // document is found to be the same one.
  DesignDocument* live() const {
    return wxGetApp().document() == document_ ? document_ : nullptr;
  }
  tw::Layout* currentLayout() const override {
    return live() != nullptr ? document_->currentLayout() : nullptr;
  }
  void setCurrentLayout(tw::Layout* layout) override {
    if (live() != nullptr) document_->setCurrentLayout(layout);
  }
  void showContentsPalette() override {
    if (live() != nullptr) document_->showContentsPalette();
  }
  void showPalette(bool show) override {
    if (live() != nullptr) document_->showPalette(show);
  }
  void checkRoutingWizard(tw::DrawManager*) override {
    if (live() != nullptr) document_->checkRoutingWizard();
  }
  void refreshPalette() override {
    if (live() != nullptr) document_->refreshPalette();
  }
  bool isPaletteVisible() const override {
    return live() != nullptr && document_->isPaletteVisible();
  }
  void editLayout(tw::Layout* layout) override {
    if (live() == nullptr) return;
    // createEditorView takes no layout, so the one to edit is made the current one first.
    document_->setCurrentLayout(layout);
    document_->createEditorView();
  }
  void closeRoutingWizard() override {
    if (live() != nullptr) document_->closeRoutingWizard();
  }
  bool isOpen() const override { return live() != nullptr; }

private:
  DesignDocument* document_;
};

// Holds no state and passes each request to the editor it is given, so windowEditorZoom can share
// one object among the editors.
class WindowZoom : public tw::EditorZoom {
public:
  void zoomIn(tw::DrawManager& editor) override { editor.zoomIn(); }
  void zoomOut(tw::DrawManager& editor) override { editor.zoomOut(); }
  void zoomToDesign(tw::DrawManager& editor) override { editor.zoomToDesign(); }
  void zoomToSelected(tw::DrawManager& editor) override { editor.zoomToSelected(); }
};

}  // namespace

// One page: the area the Print Options dialog chose, drawn with a white pen and the view's
// font, no background.
class EditPrintout : public wxPrintout {
public:
  // The view is kept by reference and read again when the page is drawn, so it has to outlive the
  // printout.
  explicit EditPrintout(EditView& view) : wxPrintout(view.frame()->GetTitle()), view_(view) {}
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    *minPage = *maxPage = *from = *to = 1;
  }
  bool HasPage(int page) override { return page == 1; }
  void OnBeginPrinting() override {
    wxPrintout::OnBeginPrinting();
    // While drawing is off, onPaint shows the stored picture instead of drawing the layout again.
    // OnEndPrinting has to follow, or the editors stay frozen.
    setSessionDrawing(false);
  }
  bool OnPrintPage(int) override {
    wxDC* dc = GetDC();
    // A false answer makes the toolkit cancel the print job.
    if (dc == nullptr || view_.drawManager() == nullptr) return false;
    const wxSize size = dc->GetSize();
    const wxPen oldPen = dc->GetPen();
    const wxFont oldFont = dc->GetFont();
    dc->SetPen(wxPen(*wxWHITE, 1));
    dc->SetFont(fontOfHeight(view_.fontHeight()));
    {
      // The block ends the canvas before the context's old pen and font are put back.
      WxCanvas canvas(*dc);
      view_.controller().print(canvas, size.x, size.y, view_.controller().printArea());
    }
    dc->SetPen(oldPen);
    dc->SetFont(oldFont);
    return true;
  }
  // Drawing back on draws every editor again.
  void OnEndPrinting() override {
    setSessionDrawing(true);
    wxPrintout::OnEndPrinting();
  }

private:
  EditView& view_;
};

void createColorPens() {
  ColorPens& pens = colorPens();
  for (int role = 0; role < tw::kColorRoles; ++role)
    pens.pens[static_cast<std::size_t>(role)] =
        wxPen(tableColour(tw::colorTable()[static_cast<std::size_t>(role)]), 1);
  pens.madeFrom = tw::colorTable();
  pens.created = true;
}

// Roles outside the table are held to its ends: -1 gives the pen of role 0, and kColorRoles gives
// that of the last role. The reference is to a shared slot, which createColorPens assigns anew
// when the table changes.
const wxPen& colorPen(int role) {
  ensureColorPens();
  return colorPens().pens[static_cast<std::size_t>(std::clamp(role, 0, tw::kColorRoles - 1))];
}

tw::EditorZoom& windowEditorZoom() {
  static WindowZoom zoom;
  return zoom;
}

// Without a document the frame gets no link, binds no design commands and enters no editor list;
// openLayoutEditor makes such frames.
EditMDIChildWnd::EditMDIChildWnd(wxMDIParentFrame* parent, const wxString& title,
                                 DesignDocument* document, tw::Layout* layout)
    : wxMDIChildFrame(parent, wxID_ANY, title) {
  if (document != nullptr) {
    link_ = std::make_unique<DocumentLink>(*document);
    // The main frame shows the design menus while the design is open: a child window with
    // a menu bar of its own upsets the toolkit when another child becomes active.
    document->bindCommands(this);
    document->addEditor(this, layout);
  }
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    // The frame can be activated before its view is set, and while it is being destroyed, so the
    // pointer is tested at each event.
    if (view_ != nullptr) view_->controller().activated(event.GetActive());
    event.Skip();
  });
}

// The view goes first, while the document link it refers to is still here.
EditMDIChildWnd::~EditMDIChildWnd() {
  DestroyChildren();
  // DestroyChildren has deleted the view. The null keeps the handlers that look it up through the
  // frame from using a dead window.
  view_ = nullptr;
  if (auto* link = static_cast<DocumentLink*>(link_.get())) {
    if (DesignDocument* document = link->live()) document->removeEditor(this);
  }
}

void EditView::setMenuShower(MenuShower shower) { menuShower() = std::move(shower); }

// The controller receives this view in two roles, for drawing and for window services. viewFont_
// takes its height from the controller, so the controller has to be constructed first.
EditView::EditView(EditMDIChildWnd* frame, tw::ui::EditorDocument& document, tw::Layout* layout)
    : wxWindow(frame, wxID_ANY, wxDefaultPosition, childContentSize(frame),
               wxWANTS_CHARS | wxHSCROLL | wxVSCROLL | wxALWAYS_SHOW_SB |
                   wxFULL_REPAINT_ON_RESIZE),
      frame_(frame),
      layout_(layout),
      controller_(*this, *this, document),
      viewFont_(fontOfHeight(controller_.fontHeight())) {
  // onPaint covers the whole client area from the picture, so the toolkit is told not to erase the
  // background, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // A range of 1001 with a thumb of 1 gives scroll positions 0 to 1000.
  SetScrollbar(wxVERTICAL, 0, 1, 1001, false);
  SetScrollbar(wxHORIZONTAL, 0, 1, 1001, false);
  frame->setView(this);
  Bind(wxEVT_PAINT, &EditView::onPaint, this);
  Bind(wxEVT_SIZE, &EditView::onSize, this);
  for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                           wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                           wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                           wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &EditView::onScroll, this);
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK,
                           wxEVT_RIGHT_DOWN})
    Bind(type, &EditView::onMouse, this);
  Bind(wxEVT_KEY_DOWN, &EditView::onKeyDown, this);
  Bind(wxEVT_KEY_UP, &EditView::onKeyUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &EditView::onCaptureLost, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { print(true); }, wxID_PREVIEW);
  // Preview stays greyed until a paint has opened the editor, the same condition print tests.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(opened()); }, wxID_PREVIEW);
  bindCommands();
}

// Bound after the document's own bindings on the frame (which grey these commands in the
// design's other windows), so the editor's come first.
void EditView::bindCommands() {
  for (int command : tw::ui::editorCommands()) {
    const int id = toolkitId(command);
    // The handler holds the frame and asks it for the view at each event, because the bindings
    // belong to the frame and last longer than the view.
    frame_->Bind(wxEVT_MENU, [frame = frame_, command](wxCommandEvent&) {
      if (EditView* view = frame->view()) view->controller().runCommand(command);
    }, id);
    frame_->Bind(wxEVT_UPDATE_UI, [frame = frame_, command](wxUpdateUIEvent& e) {
      EditView* view = frame->view();
      e.Enable(view != nullptr && view->controller().commandEnabled(command));
      if (command == tw::ui::kEdContentsPalette) {
        const DesignDocument* document = wxGetApp().document();
        e.Check(document != nullptr && document->isPaletteVisible());
      }
    }, id);
  }
}

// The frame is gone by now (its children go last).
EditView::~EditView() {
  // The toolkit does not allow a window to be destroyed while it holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
  // Set before the release below, which then ends an open drawing without copying it to a window
  // that is being destroyed.
  closing_ = true;
  releaseDrawingContext();
}

// ---- events ------------------------------------------------------------------------------

void EditView::onPaint(wxPaintEvent&) {
  // A paint handler has to create this context even when it returns without drawing; otherwise the
  // area stays invalid and paint events keep coming.
  wxPaintDC dc(this);
  // The first paint opens the editor: the client size is the real one by then.
  openOnScreen();
  // A bitmap can be selected into only one memory context at a time, so a drawing still open on
  // the picture is finished before the paint selects it again.
  releaseDrawingContext();
  if (!opened()) return;
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // While drawing is off (a long operation runs) the window shows the picture it has; the
  // session draws every editor again when drawing comes back on.
  if (!drawingEnabled() && picture_.IsOk() && picture_.GetSize() == size) {
    present(dc);
    return;
  }
  // The bitmap has to match the client size exactly, as openDrawingContext refuses to draw on a
  // picture of another size.
  if (!picture_.IsOk() || picture_.GetSize() != size) picture_.Create(size);
  {
    // The block frees the bitmap from this context before present draws it on the window.
    wxMemoryDC memory(picture_);
    WxCanvas canvas(memory);
    attach(memory, canvas);
    controller_.drawAll();
    canvas.flush();
    detach();
  }
  // A drag in progress keeps its lines, and present puts them over the new picture. Without a drag
  // they are leftovers and are dropped.
  if (drawManager()->mouseState() != tw::kMouseDragging) feedback_.clear();
  present(dc);
  // Waits until the paint handler has returned, so that the activation does not run inside the
  // paint.
  CallAfter([this] { syncActivation(); });
}

// The fit needs the client size the window has on the screen.
bool EditView::openOnScreen() {
  // The controller is opened once, with the size of the first paint that has a visible, non-empty
  // window. Until then the answer is false and onPaint draws nothing.
  if (opened()) return true;
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0 || !IsShownOnScreen()) return false;
  ensureColorPens();
  controller_.open(layout_, size.x, size.y);
  return true;
}

// A new frame becomes the active child before its view can take the activation: the view
// catches up when it paints.
void EditView::syncActivation() {
  wxMDIParentFrame* parent = frame_->GetMDIParent();
  // The last test stops repeated paints from activating an editor that is the active one already.
  if (opened() && parent != nullptr && parent->GetActiveChild() == frame_ &&
      tw::DrawManager::activeEditor() != drawManager())
    controller_.activated(true);
}

// Before the first paint has opened the editor, sizes are the toolkit's provisional ones.
void EditView::onSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  if (opened()) controller_.resized(size.x, size.y);
  Refresh();
  event.Skip();
}

// Turns the toolkit's event type into the controller's scroll code, with kScrollEnd for a type not
// listed. The toolkit gives a meaningful position only with the two thumb events.
void EditView::onScroll(wxScrollWinEvent& event) {
  const wxEventType type = event.GetEventType();
  int code = tw::ui::kScrollEnd;
  if (type == wxEVT_SCROLLWIN_TOP) code = tw::ui::kScrollTop;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) code = tw::ui::kScrollBottom;
  else if (type == wxEVT_SCROLLWIN_LINEUP) code = tw::ui::kScrollLineUp;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = tw::ui::kScrollLineDown;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) code = tw::ui::kScrollPageUp;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = tw::ui::kScrollPageDown;
  else if (type == wxEVT_SCROLLWIN_THUMBTRACK) code = tw::ui::kScrollThumbTrack;
  else if (type == wxEVT_SCROLLWIN_THUMBRELEASE) code = tw::ui::kScrollThumbRelease;
  controller_.scrolled(event.GetOrientation() == wxHORIZONTAL, code, event.GetPosition());
}

void EditView::onMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  const int x = event.GetX(), y = event.GetY();
  if (type == wxEVT_LEFT_DOWN) {
    // A click gives the view the keyboard focus, so that the keys that follow arrive at onKeyDown.
    SetFocus();
    controller_.leftDown(event.ControlDown(), event.ShiftDown(), x, y);
  } else if (type == wxEVT_MOTION) {
    controller_.mouseMove(event.ControlDown(), event.ShiftDown(), x, y);
  } else if (type == wxEVT_LEFT_UP) {
    controller_.leftUp(event.ControlDown(), event.ShiftDown(), x, y);
  } else if (type == wxEVT_LEFT_DCLICK) {
    controller_.doubleClick(x, y);
  } else if (type == wxEVT_RIGHT_DOWN) {
    controller_.rightDown(x, y);
  }
}

namespace {

// The keys of the accelerator table the editor takes itself.
std::optional<tw::ui::AccelKey> accelKey(int code) {
  using K = tw::ui::AccelKey;
  // The toolkit gives the numeric pad's navigation keys codes of their own, so both codes of a key
  // are mapped to one AccelKey.
  switch (code) {
    case WXK_HOME: case WXK_NUMPAD_HOME: return K::Home;
    case WXK_END: case WXK_NUMPAD_END: return K::End;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return K::PageUp;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return K::PageDown;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return K::Left;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return K::Right;
    case WXK_UP: case WXK_NUMPAD_UP: return K::Up;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return K::Down;
    case WXK_ESCAPE: return K::Escape;
    default: return std::nullopt;
  }
}

}  // namespace

// The key's command runs as the frame's accelerators run theirs: through the editor frame's
// command handlers, and only while the rule that greys its menu item has it on.
bool EditView::acceleratorKey(int code, bool control, bool shift) {
  const std::optional<tw::ui::AccelKey> key = accelKey(code);
  const int command = key ? tw::ui::editorKeyCommand(*key, control, shift) : 0;
  if (command == 0) return false;
  const int id = toolkitId(command);
  if (commandEnabledAt(frame_, id)) {
    wxCommandEvent run(wxEVT_MENU, id);
    run.SetEventObject(this);
    frame_->HandleWindowEvent(run);
  }
  // The key counts as taken even when its command is greyed and nothing ran, so onKeyDown does not
  // hand it to the controller as an ordinary key.
  return true;
}

// Offers a key to the active child's editor when the focus may be elsewhere. A focused text field
// keeps its keys, since it needs Home, End and the arrows for editing. False leaves the key to the
// caller.
bool activeEditorAccelerator(wxMDIParentFrame* frame, const wxKeyEvent& event) {
  auto* editor = dynamic_cast<EditMDIChildWnd*>(frame->GetActiveChild());
  if (editor == nullptr || editor->view() == nullptr) return false;
  if (dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr) return false;
  return editor->view()->acceleratorKey(event.GetKeyCode(), event.ControlDown(),
                                        event.ShiftDown());
}

// An accelerator ends the handling. For other keys a true answer from the controller means the
// event goes on to the toolkit's own processing.
void EditView::onKeyDown(wxKeyEvent& event) {
  if (acceleratorKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown())) return;
  if (controller_.keyDown(event.GetKeyCode())) event.Skip();
}

void EditView::onKeyUp(wxKeyEvent& event) {
  if (controller_.keyUp(event.GetKeyCode())) event.Skip();
}

void EditView::onCaptureLost(wxMouseCaptureLostEvent&) { controller_.captureLost(); }

// ---- palette drops -----------------------------------------------------------------------

namespace {

tw::ui::DroppedItem droppedItem(const tw::ItemRef& item) {
  return tw::ui::DroppedItem{item.logicalObject(), item.instanceRef()};
}

}  // namespace

bool EditView::paletteDragMove(const tw::ItemRef& item, const wxPoint& point) {
  return controller_.paletteDragOver(droppedItem(item), point.x, point.y);
}

void EditView::paletteDrop(const tw::ItemRef& item, const wxPoint& point) {
  controller_.paletteDrop(droppedItem(item), point.x, point.y);
}

// ---- printing ----------------------------------------------------------------------------

wxPrintout* EditView::makePrintout() { return new EditPrintout(*this); }

// Preview and printing share the preparation: the controller gets a device name and can refuse,
// which ends the job before a printout is made. Nothing happens before the editor has opened.
void EditView::print(bool preview) {
  if (!opened()) return;
  wxString device = "None (Print Preview)";
  if (!preview) {
    device = wxPrintData().GetPrinterName();
    if (device.empty()) device = "Default printer";
  }
  if (!controller_.preparePrinting(tw::String(device.utf8_string().c_str()))) return;
  if (preview) {
    // The preview owns both printouts, the first for showing the page and the second for printing
    // from the preview window. Deleting a failed preview therefore deletes them too.
    auto* shown = new wxPrintPreview(makePrintout(), makePrintout());
    if (!shown->IsOk()) {
      delete shown;
      return;
    }
    // The frame takes over the preview object and deletes it when it closes, so the success path
    // has no delete.
    auto* window = new wxPreviewFrame(shown, wxGetTopLevelParent(this), frame_->GetTitle());
    window->Initialize();
    window->Show();
    return;
  }
  wxPrinter printer;
  std::unique_ptr<wxPrintout> printout(makePrintout());
  // wxPrinter does not take the printout over, so the unique_ptr frees it after the job. The false
  // argument leaves out the toolkit's print dialog.
  printer.Print(this, printout.get(), false);
}

// ---- DrawView ----------------------------------------------------------------------------

void EditView::setFontHeight(int height) {
  controller_.setFontHeight(height);
  // Kept for contexts attached later; one that is open now is changed at once below.
  viewFont_ = fontOfHeight(height);
  if (dc_ != nullptr) dc_->SetFont(viewFont_);
}

// Skips a role that is already selected, so currentPen_ has to agree with the pen in the open
// context. Without a context only the role is recorded.
void EditView::selectColor(int role) {
  if (role == currentPen_) return;
  if (dc_ != nullptr) {
    dc_->SetPen(colorPen(role));
    dc_->SetTextForeground(colorPen(role).GetColour());
  }
  currentPen_ = role;
}

void EditView::paintBackground() {
  if (dc_ == nullptr) return;
  const wxSize size = GetClientSize();
  dc_->SetBrush(wxBrush(colorPen(tw::kColorBackground).GetColour()));
  dc_->SetPen(*wxTRANSPARENT_PEN);
  dc_->DrawRectangle(0, 0, size.x, size.y);
  // Puts the pen back directly, because selectColor would skip a role that currentPen_ already
  // names.
  dc_->SetPen(colorPen(currentPen_));
}

// Brings a context to a known state before the manager draws on it, and ends an earlier attachment
// first. The context and the canvas belong to the caller and have to stay alive until detach.
void EditView::attach(wxDC& dc, WxCanvas& canvas) {
  if (dc_ != nullptr) detach();
  ensureColorPens();
  dc.SetPen(colorPen(tw::kColorBackground));
  currentPen_ = tw::kColorBackground;
  dc.SetFont(viewFont_);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc_ = &dc;
  if (tw::DrawManager* dm = drawManager()) dm->setCanvas(&canvas);
}

// Takes the canvas away from the manager before the caller destroys it. A second call finds no
// context and does nothing.
void EditView::detach() {
  if (dc_ == nullptr) return;
  if (tw::DrawManager* dm = drawManager()) dm->setCanvas(nullptr);
  dc_ = nullptr;
  currentPen_ = tw::kColorBackground;
}

// A window that is not on the screen, or whose picture no paint has drawn at its size yet,
// has nothing to draw on: the drawing waits for its next paint.
bool EditView::openDrawingContext() {
  if (!IsShownOnScreen() || !picture_.IsOk() || picture_.GetSize() != GetClientSize()) {
    Refresh();
    return false;
  }
  // Only one drawing is open on the picture at a time; an earlier one is finished and shown before
  // the new one starts.
  releaseDrawingContext();
  pictureDC_ = std::make_unique<wxMemoryDC>(picture_);
  pictureCanvas_ = std::make_unique<WxCanvas>(*pictureDC_);
  // A drag's old line is known to the new canvas this way: drawing it again in XOR mode removes
  // it, and drawing it at another place adds it there.
  seedFeedback(*pictureCanvas_, feedback_);
  attach(*pictureDC_, *pictureCanvas_);
  return true;
}

// Does nothing without an open picture drawing, so onPaint, openDrawingContext and the destructor
// can call it without asking first. Otherwise it ends the drawing, keeps the feedback of a running
// drag and shows the result.
void EditView::releaseDrawingContext() {
  if (!pictureCanvas_) return;
  pictureCanvas_->flush();
  detach();
  // Copied out before the canvas that holds the segments is destroyed below.
  std::map<tw::RecordingCanvas::Segment, int> segments = pictureCanvas_->xorSegments();
  // Feedback lives only while a drag does; what a finished drag leaves the repaint that
  // follows it takes away.
  tw::DrawManager* dm = drawManager();
  if (dm == nullptr || dm->mouseState() != tw::kMouseDragging) segments.clear();
  feedback_ = std::move(segments);
  // The canvas draws on the memory context, so it goes first. Dropping the context then frees the
  // bitmap for present.
  pictureCanvas_.reset();
  pictureDC_.reset();
  if (closing_ || !IsShownOnScreen()) return;
  wxClientDC window(this);
  present(window);
}

// The bitmap overwrites the whole client area, old feedback lines included, so the present
// segments are drawn again on top each time.
void EditView::present(wxDC& window) {
  window.DrawBitmap(picture_, 0, 0);
  if (feedback_.empty()) return;
  WxCanvas lines(window);
  seedFeedback(lines, feedback_);
  lines.drawXorSegments();
}

void EditView::setScrollPositions(int horizontal, int vertical) {
  SetScrollPos(wxHORIZONTAL, horizontal, true);
  SetScrollPos(wxVERTICAL, vertical, true);
}

void EditView::invalidate() { Refresh(); }

void EditView::showStatus(const tw::String& text) {
  wxGetApp().setStatusText(wxString::FromUTF8(text.c_str()));
}

// At once: the paint handler draws before this returns.
void EditView::drawLayoutNow() {
  // The background is not erased, as the picture covers it. Refresh only marks the window, and
  // Update makes the paint happen now.
  Refresh(false);
  Update();
}

// ---- EditorWindow ------------------------------------------------------------------------

void EditView::captureMouse() {
  // The toolkit treats a second capture by the same window, or a release without one, as an error,
  // hence the test here and in releaseMouse.
  if (!HasCapture()) CaptureMouse();
}

void EditView::releaseMouse() {
  if (HasCapture()) ReleaseMouse();
}

// Has to run before another cursor is shown, since the Saved case of showCursor restores the one
// stored here.
void EditView::rememberCursor() { savedCursor_ = GetCursor(); }

void EditView::showCursor(tw::ui::EditorCursor cursor) {
  switch (cursor) {
    case tw::ui::EditorCursor::Saved: SetCursor(savedCursor_); break;
    case tw::ui::EditorCursor::Drop: SetCursor(editorCursor(kDropCursorId)); break;
    case tw::ui::EditorCursor::NoDrop: SetCursor(editorCursor(kNoDropCursorId)); break;
    case tw::ui::EditorCursor::Zoom: SetCursor(editorCursor(kZoomCursorId)); break;
  }
}

// The toolkit counts busy cursors, so each begin needs one matching end.
void EditView::beginWaitCursor() { wxBeginBusyCursor(); }
void EditView::endWaitCursor() { wxEndBusyCursor(); }
void EditView::activateFrame() { frame_->Activate(); }

// Menu 145, "EditView Props Menu".
void EditView::showContextMenu(int x, int y) {
  wxMenu menu;
  const struct {
    int command;
    const char* text;
  } items[] = {{32806, "&Edit Layout"},       {0, nullptr},
               {32773, "&Route"},             {32779, "&Unroute"},
               {32790, "Route &Options..."},  {0, nullptr},
               {32816, "Cop&y Routing Here"}, {0, nullptr},
               {32778, "&Place"},             {32804, "Unpla&ce"},
               {32852, "Place Optio&ns..."},  {0, nullptr},
               {32844, "&Hierarchy Viewer"},  {32846, "Contents Pale&tte"},
               {0, nullptr},                  {32798, "&View Options..."},
               {32805, "Set &Colors..."}};
  for (const auto& item : items) {
    // An entry with command 0 stands for a separator and has no text.
    if (item.command == 0) menu.AppendSeparator();
    // The palette's item carries the document's check mark.
    else if (item.command == tw::ui::kEdContentsPalette)
      menu.AppendCheckItem(toolkitId(item.command), item.text);
    else menu.Append(toolkitId(item.command), item.text);
  }
  // The menu lives on this function's stack, so a menu shower has to be done with it before it
  // returns.
  if (menuShower()) menuShower()(*this, menu, wxPoint(x, y));
  else PopupMenu(&menu, x, y);
}

// Needs an opened editor and the program's document, which supplies the wizard slot. The leading
// :: in the call picks the free function, which this method's name would otherwise hide.
void EditView::startManualRouting(tw::PtrList& sources) {
  DesignDocument* document = wxGetApp().document();
  if (document == nullptr || drawManager() == nullptr) return;
  ::startManualRouting(this, *drawManager(), sources, document->routingWizardSlot());
}

// Yes and No with the question icon, captioned with the application's name.
bool EditView::askYesNo(const tw::String& question) {
  wxMessageDialog box(this, wxString::FromUTF8(question.c_str()),
                      tw::ui::uiText(tw::kMsgApplicationTitle), wxYES_NO | wxICON_QUESTION);
  // Closing the box in some other way than with Yes counts as No.
  return box.ShowModal() == wxID_YES;
}

// Print needs no handler. Other commands need one installed in their slot and an open document,
// the same conditions runWindowCommand tests again before it calls the handler.
bool EditView::hasWindowCommand(int command) const {
  if (command == tw::ui::kEdPrint) return true;
  const OptionalCommandHandlers::Handler* slot = optionalCommands().slotFor(command);
  return slot != nullptr && *slot && wxGetApp().document() != nullptr;
}

void EditView::runWindowCommand(int command) {
  if (command == tw::ui::kEdPrint) {
    print(false);
    return;
  }
  const OptionalCommandHandlers::Handler* slot = optionalCommands().slotFor(command);
  DesignDocument* document = wxGetApp().document();
  if (slot != nullptr && *slot && document != nullptr) (*slot)(*document);
}

bool EditView::choosePrintArea(int& area, const tw::String& printer) {
  return runPrintOptionsDialog(wxGetTopLevelParent(this), area,
                               wxString::FromUTF8(printer.c_str()));
}

namespace {

// The view fills its new frame, which shows as the active child.
void showEditorFrame(EditMDIChildWnd* frame, EditView* view) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  frame->SetSizer(sizer);
  // The view is in the sizer before the frame is shown, because the first paint opens the editor
  // at the client size it finds.
  frame->Show();
  frame->Activate();
}

}  // namespace

// Each call opens a new frame, even for a layout already shown. The frame has no link of its own,
// so the caller's document object has to outlive the view.
EditMDIChildWnd* openLayoutEditor(wxMDIParentFrame* parent, tw::ui::EditorDocument& document,
                                  tw::Layout* layout) {
  auto* frame = new EditMDIChildWnd(parent, wxString::FromUTF8(layout->describe().c_str()));
  showEditorFrame(frame, new EditView(frame, document, layout));
  return frame;
}

// Keeps to one editor for a layout within the document: one that is already open is restored if
// minimized and brought to the front.
wxMDIChildFrame* openDesignEditor(DesignDocument& document, tw::Layout* layout) {
  if (wxMDIChildFrame* open = document.editorOf(layout)) {
    open->Restore();
    open->Activate();
    return open;
  }
  auto* frame = new EditMDIChildWnd(wxGetApp().mainFrame(),
                                    wxString::FromUTF8(layout->describe().c_str()), &document,
                                    layout);
  // The link exists because a document was passed to the frame. The frame owns it and destroys the
  // view first, so the view's reference stays valid.
  showEditorFrame(frame, new EditView(frame, *frame->documentLink(), layout));
  return frame;
}
