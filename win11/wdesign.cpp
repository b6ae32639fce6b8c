/*
 * Keeps an open design on screen: a frame with the tree of its layouts, editors, a contents
 * palette, tool windows and a menu bar of its own, all coordinated by DesignDocument. A choice in
 * the tree goes to setCurrentLayout, which passes it to the cross-probe, the tree and the palette.
 * Menu commands go through runCommand, which asks isCommandEnabled first and then calls the edit
 * session or a handler from the shared optional table. Frame, tree and palette point back at the
 * document, so detach() must cut that link before the document takes them down. Closing runs in a
 * fixed order: windows first, then the menus, then the session's design.
 */
#include "wdesign.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "bbrowser.h"
#include "core/bbrowser.h"
#include "core/listord.h"
#include "core/frametab.h"
#include "core/services.h"
#include "core/wdesign.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "files/toplay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "tadialogs.h"
#include "toolapp.h"

namespace {

using namespace tw::ui;

// Looked up at each use and not kept, since the session may be absent; callers test for null
// unless runCommand has already done so for them.
tw::EditSession* session() { return tw::desktopSession(); }

// The design file a save under `path` writes, named as the session's save names it: NAME.des
// in the path's folder, NAME the file's name before its extension ("other" and "other.txt"
// both write other.des). Nothing for a name the save refuses, which it says itself.
std::optional<std::string> designFileOfSaveAs(const std::string& path) {
  const tw::String given = tw::normalizeSeparators(tw::String(path.c_str()));
  tw::String directory, name, written;
  // The order matters: the first two calls fill directory and name, which designFileName then
  // joins, and the first failure ends the chain with nothing returned.
  if (!tw::fullDirectoryName(given, directory) || !tw::namedFile(given, name) ||
      !tw::designFileName(directory, name, ".des", written))
    return std::nullopt;
  return written.str();
}

// The full path of the folder holding a file; the current folder for a file without one.
wxString folderOf(const std::string& file) {
  tw::String folder;
  // A failed or empty lookup falls back to the current folder too, so the result can go straight
  // to a file dialog.
  if (file.empty() || !tw::fullDirectoryName(tw::String(file.c_str()), folder) ||
      folder.isEmpty())
    return wxGetCwd();
  return wxString::FromUTF8(folder.str());
}

// The layout an item of the design tree carries.
class LayoutItemData : public wxTreeItemData {
public:
  // The tree deletes this object along with its item; the layout is merely pointed at and outlives
  // the item.
  explicit LayoutItemData(tw::Layout* layout) : layout(layout) {}
  tw::Layout* layout;
};

}  // namespace

// ---- the optional handlers -------------------------------------------------------------

const OptionalCommandHandlers::Handler* OptionalCommandHandlers::slotFor(int command) const {
  // Null means the command is not an optional one. A non-null result may still point at an empty
  // handler, so callers test both the pointer and the handler before they call it.
  switch (command) {
    case kDocBitweave: return &bitweave;
    case kDocDesignWizard: return &designWizard;
    case kDocTimingAnalyzer: return &timingAnalyzer;
    case kDocConstraintManager: return &constraintManager;
    case 32852: return &placeOptions;
    case 32790: return &routeOptions;
    case 32798: return &viewOptions;
    case 32805: return &setColors;
    case 57636: return &find;
    case 32813: return &routingWizard;
    case 57607: return &print;
    case 32826: return &crossProbe;
    case 32836: return &selectPart;
    default: return nullptr;
  }
}

// Built at the first call and shared by all documents, so handlers installed at start-up serve
// each design opened later.
OptionalCommandHandlers& optionalCommands() {
  static OptionalCommandHandlers table;
  return table;
}

// ---- the design window -----------------------------------------------------------------

DesignFrame::DesignFrame(wxMDIParentFrame* parent, DesignDocument& document)
    : wxMDIChildFrame(parent, wxID_ANY, document.title(), wxPoint(10, 10), wxSize(300, 350)),
      document_(&document) {
  view_ = new DesignView(this, document);
  document.bindCommands(this);
  // canCloseFrame is asked even when the close cannot be vetoed, so the saving still takes place;
  // its refusal counts only if CanVeto() allows it. Skip() lets the toolkit go on and destroy the
  // frame.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (document_ && !document_->canCloseFrame(this) && e.CanVeto()) {
      e.Veto();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    if (e.GetActive() && view_) view_->activated();
    e.Skip();
  });
}

DesignFrame::~DesignFrame() {
  // The document is still set here only when the frame goes by itself; destroyDesignFrame detaches
  // first. The local copy is needed because detach() clears the member before the document is
  // told.
  if (DesignDocument* document = document_) {
    detach();
    document->designFrameGone();
  }
}

// From here on the frame's close handler asks nothing and the tree's handlers return early, so
// neither reaches the document while the windows wait to be deleted.
void DesignFrame::detach() {
  document_ = nullptr;
  if (view_) view_->detach();
}

// ---- the design tree -------------------------------------------------------------------

DesignView::DesignView(wxWindow* parent, DesignDocument& document)
    : wxTreeCtrl(parent, 100, wxDefaultPosition, childContentSize(parent),
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SIMPLE),
      document_(&document) {
  // The tree takes ownership of the image list.
  AssignImageList(makeTreeImageList());
  Bind(wxEVT_TREE_SEL_CHANGED, &DesignView::onSelChanged, this);
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &DesignView::onActivated, this);
  // Folding and unfolding share one handler, because a double click causes either one, depending
  // on the item's state.
  Bind(wxEVT_TREE_ITEM_COLLAPSING, &DesignView::onExpanding, this);
  Bind(wxEVT_TREE_ITEM_EXPANDING, &DesignView::onExpanding, this);
}

int DesignView::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) {
  // SortChildren calls this from fillTree; the order comes from the displayed texts alone, not
  // from the layouts behind them.
  return compareListTexts(GetItemText(a).utf8_string(), GetItemText(b).utf8_string());
}

tw::Layout* DesignView::layoutOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  // The cast relies on fillTree, which gives each item a LayoutItemData; other item data must not
  // be attached to this tree.
  auto* data = static_cast<LayoutItemData*>(GetItemData(item));
  return data ? data->layout : nullptr;
}

// Adds the layout's item, then recurses into its children. An invalid parent id stands for the
// root, so only the outermost call passes one.
void DesignView::fillTree(tw::Layout* layout, const wxTreeItemId& parent) {
  const wxString text = wxString::FromUTF8(layout->describe().c_str());
  const int image = layoutImageIndex(layout, top_);
  wxTreeItemId item = parent.IsOk()
                          ? AppendItem(parent, text, image, image, new LayoutItemData(layout))
                          : AddRoot(text, image, image, new LayoutItemData(layout));
  for (tw::Layout* child : designTreeChildren(layout)) fillTree(child, item);
  // Sorted once all children are in, and skipped for fewer than two.
  if (GetChildrenCount(item, false) > 1) SortChildren(item);
  // Only the root is unfolded, and only now, when it has children to show.
  if (!parent.IsOk()) Expand(item);
}

void DesignView::rebuild() {
  // Deleting and adding items can raise selection events; while filling_ is set, onSelChanged
  // drops them, so the document's current layout survives the rebuild.
  filling_ = true;
  DeleteAllItems();
  // Cleared with the items, so that without a design no pointer to a former top layout stays
  // behind.
  top_ = nullptr;
  if (tw::EditSession* s = session(); s && s->design()) {
    top_ = s->findLayout(tw::String());
    if (top_) fillTree(top_, wxTreeItemId());
  }
  filling_ = false;
  // Must follow the guarded part: it sets and clears filling_ itself, and called earlier it would
  // lift the guard too soon.
  selectCurrentLayoutItem();
  Refresh();
}

// Changes icons alone, so the selection and the folded state stay as they are, unlike after
// rebuild(). Items are visited from an explicit stack; their order is of no importance here.
void DesignView::refreshImages() {
  std::vector<wxTreeItemId> stack;
  if (GetRootItem().IsOk()) stack.push_back(GetRootItem());
  while (!stack.empty()) {
    const wxTreeItemId item = stack.back();
    stack.pop_back();
    const int image = layoutImageIndex(layoutOf(item), top_);
    if (GetItemImage(item) != image) {
      // Both icons are set because fillTree gave the item the same image for its normal and
      // selected state.
      SetItemImage(item, image, wxTreeItemIcon_Normal);
      SetItemImage(item, image, wxTreeItemIcon_Selected);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) {
      stack.push_back(c);
    }
  }
  Refresh();
}

// Depth-first search from the root, in the order shown on screen; an invalid id when the layout is
// null, the tree empty or nothing matches. Should several items carry the layout, the first one is
// returned.
wxTreeItemId DesignView::findLayout(tw::Layout* layout) const {
  if (layout == nullptr || !GetRootItem().IsOk()) return {};
  std::vector<wxTreeItemId> stack{GetRootItem()};
  while (!stack.empty()) {
    const wxTreeItemId item = stack.back();
    stack.pop_back();
    if (layoutOf(item) == layout) return item;
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) {
      children.push_back(c);
    }
    // Pushed in reverse so that the first child is popped first: for children A and B the stack
    // gets B, then A, and A's whole branch is searched before B.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return {};
}

void DesignView::selectCurrentLayoutItem() {
  if (!document_) return;
  const wxTreeItemId item = findLayout(document_->currentLayout());
  // Nothing to do when the item is already selected, which is the case when the change came from a
  // click in the tree.
  if (!item.IsOk() || GetSelection() == item) return;
  // Keeps the selection event of SelectItem from going back to setCurrentLayout.
  filling_ = true;
  SelectItem(item);
  filling_ = false;
  Update();
}

void DesignView::onSelChanged(wxTreeEvent& event) {
  // Passes on the user's own choices; selections made by the code arrive with filling_ set and
  // stop here.
  if (filling_ || !document_) return;
  if (tw::Layout* layout = layoutOf(event.GetItem())) document_->setCurrentLayout(layout);
}

// A double click (or Enter) opens an editor on the item's layout; the fold the toolkit
// makes of the same double click is refused.
void DesignView::onActivated(wxTreeEvent& event) {
  if (!document_) return;
  if (tw::Layout* layout = layoutOf(event.GetItem())) {
    // Stays set until onExpanding uses it up or the deferred call clears it, so a later, separate
    // fold is not refused.
    doubleClick_ = true;
    // The layout is made current before the command runs, because createEditorView opens an editor
    // on currentLayout_.
    document_->setCurrentLayout(layout);
    // Deferred until the tree has finished handling the click. The document may have detached by
    // then, so it is tested again.
    CallAfter([this] {
      doubleClick_ = false;
      if (document_) document_->runCommand(kDocEditLayout);
    });
  }
}

void DesignView::onExpanding(wxTreeEvent& event) {
  // The flag is used up by the first fold event, so one double click refuses one fold.
  if (doubleClick_) {
    doubleClick_ = false;
    event.Veto();
  }
}

void DesignView::activated() {
  if (!document_) return;
  // Coming back to the tree ends work in an editor: its pick is reset while it can still be
  // reached through the session, and then no editor is active.
  if (tw::EditSession* s = session(); s && s->activeEditor()) {
    s->activeEditor()->resetPick();
    s->setActiveEditor(nullptr);
  }
  // Hidden, not destroyed; showPalette(true) brings the same window back.
  document_->showPalette(false);
}

// ---- the document ----------------------------------------------------------------------

DesignDocument::DesignDocument(wxMDIParentFrame* mainFrame)
    : mainFrame_(mainFrame), timingReports_(std::make_unique<tw::ui::TimingReportHolder>()) {}

DesignDocument::~DesignDocument() {
  // Set first so that a closeDocument() reached during the teardown returns at once and does not
  // report a document that is already being destroyed. After an earlier closeDocument() the
  // editors, palette, frame and menus are gone and those steps do nothing.
  closing_ = true;
  closeToolWindows();
  destroyPalette();
  closeEditors();
  destroyDesignFrame();
  restoreMenus();
}

void DesignDocument::showDesignMenus() {
  // A non-null savedMenus_ means the design's bar is already in place; a second swap would save
  // that bar as the original one.
  if (!mainFrame_ || savedMenus_) return;
  // SetMenuBar does not delete the bar it replaces, so the document holds it from here until
  // restoreMenus.
  savedMenus_ = mainFrame_->GetMenuBar();
  mainFrame_->SetMenuBar(makeMenuBar());
  // The File menu's recent files.
  if (auto* frame = dynamic_cast<CMainFrame*>(mainFrame_.get())) frame->refreshRecentFiles();
}

void DesignDocument::restoreMenus() {
  if (!savedMenus_) return;
  wxMenuBar* saved = savedMenus_;
  // Cleared before the swap, so a repeated call finds nothing to restore.
  savedMenus_ = nullptr;
  // A frame on its way out deletes the menus it shows; the saved ones are this document's.
  if (!mainFrame_ || mainFrame_->IsBeingDeleted()) {
    delete saved;
    return;
  }
  // Taken before the swap, as GetMenuBar returns the restored bar afterwards. The design's bar is
  // deleted only once the frame no longer shows it.
  wxMenuBar* design = mainFrame_->GetMenuBar();
  mainFrame_->SetMenuBar(saved);
  delete design;
}

void DesignDocument::destroyPalette() {
  if (ContentsPalette* palette = palette_) {
    // Forgotten and detached before Destroy(), so nothing called during the teardown reaches the
    // palette through the document, or the document through the palette.
    palette_ = nullptr;
    palette->detach();
    palette->Destroy();
  }
}

void DesignDocument::destroyDesignFrame() {
  if (DesignFrame* frame = designFrame_) {
    designFrame_ = nullptr;
    // Without this the frame's destructor would call designFrameGone and with it closeDocument.
    frame->detach();
    frame->Destroy();
  }
}

bool DesignDocument::open(const std::string& path) {
  tw::EditSession* s = session();
  // The session's own opening: the desktop form would come back to the documents.
  if (!s || !s->tw::CommandSession::openFile(tw::String(path.c_str())) || !s->design()) {
    return false;
  }
  // Set only after the session has opened the design, so closeDocument closes the session's design
  // only for the document that opened it. An attempt refused because another design is open leaves
  // that one alone.
  opened_ = true;
  // There is no frame yet, so this only records the layout and tells the cross-probe; rebuild()
  // below selects its item in the tree.
  setCurrentLayout(s->findLayout(tw::String()));
  showDesignMenus();
  designFrame_ = new DesignFrame(mainFrame_, *this);
  designFrame_->view()->rebuild();
  designFrame_->Show();
  // The Design Wizard's check once the window is up.
  designFrame_->CallAfter([this] { runCommand(kDocDesignWizard); });
  return true;
}

wxString DesignDocument::title() const {
  tw::EditSession* s = session();
  // The plain word serves while no design is there to take a name from.
  if (!s || !s->design()) return "Design";
  const std::string name = std::string(s->design()->name().c_str()) + ".des";
  return wxString::FromUTF8(documentTitle(name, s->isDesignModified()));
}

void DesignDocument::updateTitle() {
  // onSaveAs holds the title while the session writes under a new name that may yet fail.
  if (titleHeld_) return;
  const wxString t = title();
  // Runs at each idle event, so the frame is touched only when the text differs.
  if (designFrame_ && designFrame_->GetTitle() != t) designFrame_->SetTitle(t);
}

void DesignDocument::setCurrentLayout(tw::Layout* layout) {
  // Ends the round trip between tree and document: a selection comes here, and setting the same
  // layout again has no further effect.
  if (layout == currentLayout_) return;
  wxGetApp().crossProbe().probeLayout(layout);
  currentLayout_ = layout;
  if (designFrame_) designFrame_->view()->selectCurrentLayoutItem();
  refreshPalette();
}

// ---- the palette ----

void DesignDocument::showContentsPalette() {
  // The window is made at the first call; later calls refill it and leave a hidden one hidden.
  if (!palette_) {
    // Made visible, as its template is.
    palette_ = new ContentsPalette(mainFrame_, *this);
    palette_->ShowWithoutActivating();
  }
  palette_->refill();
}

void DesignDocument::refreshPalette() {
  if (palette_) palette_->refill();
}

// The window is going by itself, so the pointer is just dropped; the next showContentsPalette
// makes a new one.
void DesignDocument::paletteClosed() { palette_ = nullptr; }

void DesignDocument::showPalette(bool show) {
  if (!palette_) return;
  if (show) palette_->ShowWithoutActivating();
  else palette_->Hide();
}

bool DesignDocument::isPaletteVisible() const { return palette_ && palette_->IsShown(); }

void DesignDocument::syncPaletteSelection(int kind, const tw::Thing* object) {
  if (palette_) palette_->syncSelection(kind, object);
}

// ---- views ----

DesignView* DesignDocument::designView() const {
  return designFrame_ ? designFrame_->view() : nullptr;
}

void DesignDocument::invalidateViews() {
  // The light update, for changed states: the tree keeps its items and gets new icons.
  updateTitle();
  if (DesignView* view = designView()) view->refreshImages();
  if (palette_) palette_->Refresh();
}

void DesignDocument::updateViews() {
  updateTitle();
  // The full update: the tree is built anew, for layouts that were added, removed or renamed. The
  // palette is repainted here, not refilled.
  if (DesignView* view = designView()) view->rebuild();
  if (palette_) palette_->Refresh();
}

// ---- editors ----

wxMDIChildFrame* DesignDocument::createEditorView() {
  // The application sets editorOpener before open(); without it, or without a current layout, no
  // editor is made and null is returned.
  if (!currentLayout_ || !editorOpener) return nullptr;
  return editorOpener(*this, currentLayout_);
}

void DesignDocument::addEditor(wxMDIChildFrame* frame, tw::Layout* layout) {
  // The frame is noted with its layout for editorOf, canCloseFrame and closeEditors; each frame
  // must be taken out by removeEditor when it closes by itself.
  editors_.push_back({frame, layout});
}

void DesignDocument::removeEditor(wxMDIChildFrame* frame) {
  // An unknown frame changes nothing, so this may be called for one that closeEditors has already
  // taken off the list.
  std::erase_if(editors_, [frame](const Editor& e) { return e.frame == frame; });
}

wxMDIChildFrame* DesignDocument::editorOf(tw::Layout* layout) const {
  for (const Editor& e : editors_) {
    // With several editors on one layout, the one added first is returned.
    if (e.layout == layout) return e.frame;
  }
  return nullptr;
}

void DesignDocument::closeEditors() {
  while (!editors_.empty()) {
    wxMDIChildFrame* frame = editors_.front().frame;
    // Taken off the list before Destroy(), and the front is read afresh each round, so a
    // removeEditor call from the departing frame cannot upset the loop.
    editors_.erase(editors_.begin());
    frame->Destroy();
  }
}

// ---- tool windows ----

TimingReportDialog* DesignDocument::openTimingReport() {
  return currentLayout_ ? timingReports_->open(currentLayout_) : nullptr;
}

void DesignDocument::closeTimingReport() { timingReports_->close(); }

TimingReportDialog* DesignDocument::timingReport() const { return timingReports_->report(); }

void DesignDocument::checkRoutingWizard() {
  tw::EditSession* s = session();
  // Null is passed on when there is no session or no active editor.
  wizardSlot_.check(s ? s->activeEditor() : nullptr);
}

void DesignDocument::closeToolWindows() {
  closeTimingReport();
  closeRoutingWizard();
}

bool DesignDocument::newLayout(tw::InstanceRef* reference) {
  const auto& handler = optionalCommands().newLayout;
  // An empty handler counts as a refusal. The views are refreshed only after the handler reports
  // success.
  if (!handler || !handler(*this, reference)) return false;
  if (tw::EditSession* s = session()) s->refreshViews();
  return true;
}

bool DesignDocument::changeLayout(tw::InstanceRef* reference) {
  const auto& handler = optionalCommands().changeLayout;
  // Unlike newLayout, this leaves any refreshing of the views to the handler.
  return handler && handler(*this, reference);
}

// ---- closing ----

bool DesignDocument::saveModified() {
  tw::EditSession* s = session();
  // A false result stops the closing with all windows still in place. Without a session there is
  // nothing to save and the closing goes on.
  if (s && !s->save(false, nullptr)) return false;
  // More than a question: once the save is settled, the editors and the palette go at once, before
  // the frame itself closes.
  closeEditors();
  destroyPalette();
  return true;
}

bool DesignDocument::canCloseFrame(wxWindow* frame) {
  // An editor may close unasked, since the design stays open in its own window.
  if (std::any_of(editors_.begin(), editors_.end(),
                  [frame](const Editor& e) { return e.frame == frame; })) {
    return true;
  }
  // Only the document's editors and its design frame may ask; any other window is a programming
  // error.
  if (frame != designFrame_) TW_FATAL();
  // The document is already closing, so the question about saving is not put again.
  if (closing_) return true;
  return saveModified();
}

void DesignDocument::closeDocument() {
  // Taking down the windows can lead back here; the flag, which is not reset, makes the closing
  // run once.
  if (closing_) return;
  closing_ = true;
  const bool opened = opened_;
  opened_ = false;
  // The windows go before the session's design because the tree items, the editors and
  // currentLayout_ point at its layouts.
  closeToolWindows();
  closeEditors();
  destroyPalette();
  destroyDesignFrame();
  restoreMenus();
  if (opened) {
    if (tw::EditSession* s = session()) s->closeDesign();
  }
  // Must come last: the application moves this document to its holder of closed ones, which keeps
  // the object alive while its methods are still on the stack.
  wxGetApp().documentClosed(this);
}

void DesignDocument::designFrameGone() {
  // Cleared first, so destroyDesignFrame does not destroy a frame that is already in its
  // destructor.
  designFrame_ = nullptr;
  closeDocument();
}

// ---- commands ----

wxMenuBar* DesignDocument::makeMenuBar() {
  // Builds a new bar at each call. The bar owns its menus, so the delete in restoreMenus frees
  // them all. Ids made by toolkitId() must match those bound in bindCommands, or the item would
  // reach no handler.
  auto* file = new wxMenu;
  file->Append(wxID_OPEN, "&Open...\tCtrl+O");
  file->Append(wxID_CLOSE, "&Close");
  file->Append(wxID_SAVE, "&Save\tCtrl+S");
  file->Append(toolkitId(kDocSaveAs), "Save &As...");
  file->AppendSeparator();
  file->Append(wxID_PRINT, "&Print...\tCtrl+P");
  file->AppendSeparator();
  file->Append(toolkitId(kCmdConvertAdh), "Con&vert ADH File...");
  file->AppendSeparator();
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit");
  auto* edit = new wxMenu;
  edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
  edit->Append(toolkitId(kDocRedo), "&Redo");
  edit->AppendSeparator();
  edit->Append(wxID_COPY, "&Copy\tCtrl+Insert");
  edit->Append(toolkitId(57636), "&Find...");
  edit->Append(toolkitId(32788), "&Deselect All");
  auto* view = new wxMenu;
  view->AppendCheckItem(toolkitId(kCmdViewToolbar), "&Toolbar");
  view->AppendCheckItem(toolkitId(kCmdViewStatusBar), "&Status Bar");
  view->AppendCheckItem(toolkitId(kCmdViewCommandLine), "&Command Line");
  view->AppendSeparator();
  view->Append(toolkitId(32794), "Zoom &In");
  view->Append(toolkitId(32795), "Zoom &Out");
  view->Append(toolkitId(32797), "Zoom to &Design");
  view->Append(toolkitId(32796), "Zoom to Se&lected");
  view->Append(toolkitId(kCmdRefresh), "Refresh\tF5");
  view->AppendSeparator();
  view->Append(toolkitId(32798), "&View Options...");
  view->Append(toolkitId(32805), "Set &Colors...");
  view->AppendCheckItem(toolkitId(kDocContentsPalette), "Conte&nts Palette");
  view->Append(toolkitId(kDocHierarchyViewer), "Hierarchy &Viewer");
  view->AppendSeparator();
  view->Append(toolkitId(kCmdCrossProbe), "Cross &Probe...");
  auto* layout = new wxMenu;
  layout->Append(toolkitId(kDocEditLayout), "&Edit Layout");
  layout->AppendSeparator();
  layout->Append(toolkitId(32778), "&Place");
  layout->Append(toolkitId(32804), "Unp&lace");
  layout->Append(toolkitId(32852), "Place Optio&ns...");
  layout->AppendSeparator();
  layout->Append(toolkitId(32773), "&Route");
  layout->Append(toolkitId(32779), "&Unroute");
  layout->Append(toolkitId(32784), "Chec&k Routing");
  layout->Append(toolkitId(32808), "&Clean Up");
  layout->Append(toolkitId(32790), "Route &Options...");
  layout->Append(toolkitId(32813), "Routing &Wizard...");
  auto* tools = new wxMenu;
  tools->Append(toolkitId(kDocDesignWizard), "&Design Wizard");
  tools->Append(toolkitId(kDocConstraintManager), "&Constraint Manager...");
  tools->Append(toolkitId(kDocTimingAnalyzer), "Timing Analy&zer...");
  tools->AppendSeparator();
  tools->Append(toolkitId(kDocDelayTable), "Delay &Table");
  tools->Append(toolkitId(kDocSdfTiming), "SDF Timing...");
  tools->Append(toolkitId(kDocBitweave), "&Bitweave...");
  auto* help = new wxMenu;
  help->Append(wxID_HELP_CONTENTS, "&Contents");
  help->Append(wxID_HELP_COMMANDS, "&Using Help");
  help->AppendSeparator();
  help->Append(wxID_ABOUT, "&About...");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(view, "&View");
  bar->Append(layout, "&Layout");
  bar->Append(tools, "&Tools");
  bar->Append(help, "&Help");
  return bar;
}

// Works from the same state and the same table as updateCommand, so an accelerator cannot run what
// the menu shows greyed.
bool DesignDocument::isCommandEnabled(int command) const {
  tw::EditSession* s = session();
  if (!s) return false;
  const DocumentState state = documentStateOf(*s, currentLayout_, isPaletteVisible());
  const OptionalCommandHandlers::Handler* slot = optionalCommands().slotFor(command);
  // The palette's toggle is the editor's command.
  const bool handled = command == kDocContentsPalette ? false : (!slot || *slot);
  return documentCommandUpdate(command, state, handled).enabled;
}

void DesignDocument::updateCommand(wxUpdateUIEvent& event, int command) const {
  tw::EditSession* s = session();
  if (!s) {
    event.Enable(false);
    return;
  }
  const DocumentState state = documentStateOf(*s, currentLayout_, isPaletteVisible());
  const OptionalCommandHandlers::Handler* slot = optionalCommands().slotFor(command);
  // A command without a slot counts as handled, as Save does; one with a slot counts only when its
  // handler is filled, so Bitweave without a handler is reported as not handled.
  const bool handled = !slot || *slot;
  const CommandUpdate u = documentCommandUpdate(command, state, handled);
  if (command == kDocContentsPalette) {
    // The check mark is the document's; the command and its enabling the editor's.
    event.Check(u.checked);
    event.Skip();
    return;
  }
  event.Enable(u.enabled);
  // An empty text means the menu item keeps its own.
  if (!u.text.empty()) event.SetText(wxString::FromUTF8(u.text));
}

bool DesignDocument::runCommand(int command) {
  // Also covers a missing session, which counts as disabled, so the session is used below without
  // a test. The result tells that the command was run, not that it succeeded: a cancelled Save As
  // returns true as well.
  if (!isCommandEnabled(command)) return false;
  tw::EditSession* s = session();
  switch (command) {
    case kDocSave: s->save(true, nullptr); break;
    case kDocSaveAs: onSaveAs(); break;
    // Undo and redo change the design behind the palette's back, so its list is filled again.
    case kDocUndo: s->undo(); refreshPalette(); break;
    case kDocRedo: s->redo(); refreshPalette(); break;
    case kDocEditLayout: createEditorView(); break;
    case kDocDelayTable: s->writeDelayTable(nullptr); break;
    case kDocSdfTiming: onSdfTiming(); break;
    case kDocHierarchyViewer: onHierarchyViewer(); break;
    default:
      if (const OptionalCommandHandlers::Handler* slot = optionalCommands().slotFor(command);
          slot && *slot) {
        (*slot)(*this);
        // The constraint manager's handler is the one after which the views are refreshed here;
        // the others must do so themselves if they need it.
        if (command == kDocConstraintManager) s->refreshViews();
      }
      break;
  }
  updateTitle();
  return true;
}

void DesignDocument::bindCommands(wxWindow* frame) {
  for (int command : {kDocSave, kDocSaveAs, kDocUndo, kDocRedo, kDocEditLayout, kDocDelayTable,
                      kDocSdfTiming, kDocBitweave, kDocDesignWizard, kDocHierarchyViewer,
                      kDocTimingAnalyzer, kDocConstraintManager}) {
    const int id = toolkitId(command);
    // The command is captured by value, as the loop variable is gone when the event arrives.
    frame->Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { runCommand(command); }, id);
    frame->Bind(wxEVT_UPDATE_UI,
                [this, command](wxUpdateUIEvent& e) { updateCommand(e, command); }, id);
  }
  frame->Bind(wxEVT_UPDATE_UI,
              [this](wxUpdateUIEvent& e) { updateCommand(e, kDocContentsPalette); },
              toolkitId(kDocContentsPalette));
  // Goes through Close(), so the frame's close handler still gets to ask about saving.
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { frame->Close(); }, wxID_CLOSE);
  // Commands of the layout editor's window, greyed in any other window of the document;
  // the editor's own bindings come first in its window.
  for (int command : {57607, 57636, 32788, 32794, 32795, 32796, 32797, int{kCmdRefresh}, 32798,
                      32805, int{kDocContentsPalette}, 32778, 32804, 32852, 32773, 32779, 32784,
                      32808, 32790, 32813}) {
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); },
                toolkitId(command));
  }
  // The title follows the session's modified state.
  frame->Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    updateTitle();
    e.Skip();
  });
}

void DesignDocument::bindApplicationCommands(wxWindow* mainFrame) {
  // Needs no document, so the application can call it once at start-up, before any design is open.
  for (int command : {kDocSave, kDocSaveAs, kDocUndo, kDocRedo, kDocEditLayout, kDocDelayTable,
                      kDocSdfTiming, kDocBitweave, kDocDesignWizard, kDocHierarchyViewer,
                      kDocTimingAnalyzer, kDocConstraintManager}) {
    // Reached only when the active window is none of the design's (the Session Log, a
    // Script window): the design's commands belong to its windows, so nothing here runs
    // them, not even an accelerator (Ctrl+S).
    mainFrame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); },
                    toolkitId(command));
  }
}

void DesignDocument::onSaveAs() {
  // The toolkit's own question would be about the name as typed, while the design file
  // written is NAME.des whatever extension was typed: the question here is about that file.
  // The dialog opens where the design is, not where the program started.
  const tw::TopLayout* design = session()->design();
  wxString directory = folderOf(design ? design->filePath().str() : std::string());
  wxString shown;
  std::string typed;
  // Left in three ways: a cancelled dialog or question returns with nothing saved, a free name or
  // a Yes goes on to the save, and a No asks for another name.
  for (;;) {
    // Opened without the toolkit's overwrite prompt, as the loop puts its own question about the
    // .des file.
    wxFileDialog dialog(mainFrame_, "Save As", directory, shown, "Designs (*.des)|*.des",
                        wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return;
    // The default extension for a name typed without one; a name that is only an extension
    // (".des") goes as it is, and the session refuses it as the script's save() does.
    typed = withDefaultExtension(dialog.GetPath().utf8_string(), "des");
    // Asked when anything but a folder stands there, a link among them; a folder there the
    // save refuses, and says so.
    const std::optional<std::string> written = designFileOfSaveAs(typed);
    // The overloads with an error code are used so that an unreadable path does not throw out of
    // the command.
    std::error_code error;
    if (!written ||
        std::filesystem::symlink_status(*written, error).type() ==
            std::filesystem::file_type::not_found ||
        std::filesystem::is_directory(*written, error))
      break;
    const int answer = tw::askUser(tw::kMsgReplaceDesignFile, tw::String(written->c_str()));
    if (answer == kAnswerYes) break;
    // Neither Yes nor No: the whole Save As is dropped.
    if (answer != kAnswerNo) return;
    // No: the dialog again, for another name, where the file asked about is. The chooser's
    // own folder is not that one when the name was typed with folders ("sa/other"), and a
    // Save there would write beside the program's start folder without a question.
    directory = folderOf(*written);
    // Only the last part is shown again, since directory already names the folder: "sa/other.des"
    // comes back as "other.des" in the folder sa.
    shown = wxString::FromUTF8(std::filesystem::path(typed).filename().string());
  }
  const tw::String fileName(typed.c_str());
  // The session names the design after the new file while it writes; the windows take the
  // name only once the design is saved under it (a report box of a failed save lets them
  // redraw meanwhile).
  titleHeld_ = true;
  // The name goes over as typed, with its default extension, and not as the checked path; the
  // session works out the .des file itself.
  const bool saved = session()->save(true, &fileName);
  titleHeld_ = false;
  updateTitle();
  if (saved) {
    // The path is read from the design after the save, so the list gets the file written and not
    // the typed name.
    wxGetApp().recentFiles().add(session()->design()->filePath().c_str());
    if (auto* frame = wxGetApp().mainFrame()) frame->refreshRecentFiles();
  }
}

void DesignDocument::onSdfTiming() {
  wxFileDialog dialog(mainFrame_, "Save SDF File As", "", "", "SDF Files (*.sdf)|*.sdf",
                      wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK) return;
  wxFileName name(dialog.GetPath());
  // Only a name without an extension gets one: "chip" becomes "chip.sdf", while "chip.txt" stays
  // as it is.
  if (!name.HasExt()) name.SetExt("sdf");
  const tw::String fileName(name.GetFullPath().utf8_string().c_str());
  session()->writeSdf(nullptr, &fileName);
}

void DesignDocument::onHierarchyViewer() {
  HierarchyViewerDialog dialog(mainFrame_, *this);
  dialog.ShowModal();
}
