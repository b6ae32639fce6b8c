/*
 * Shows the design's structure in two windows and turns clicks there into changes of selection or
 * layout. In the palette, a list event leads to a deferred applySelection(), which brings the
 * active editor into line, while syncSelection() carries changes the other way. The viewer's tree
 * is filled one level at a time as items are unfolded. Each click there passes through choose(),
 * which stores the layout and instance that the button handlers act on. After a new or changed
 * layout the whole tree is rebuilt, and this drops that choice.
 */
#include "bbrowser.h"

#include "core/bbrowser.h"
#include "core/listord.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "foundation/util.h"
#include "listbox.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace {

using namespace tw::ui;

// What an item of the viewer carries: the root its layout, every other item its instance
// reference and the layout that reference is bound to.
class ViewerItemData : public wxTreeItemData {
public:
  ViewerItemData(tw::Layout* layout, tw::InstanceRef* reference)
      : layout(layout), reference(reference) {}
  tw::Layout* layout;
  tw::InstanceRef* reference;
  // Set once the children have been added, so unfolding the item again does not add them twice.
  bool filled = false;
};

}  // namespace

wxImageList* makeTreeImageList() {
  auto* images = new wxImageList(kTreeImageWidth, kTreeImageHeight, true,
                                 static_cast<int>(kTreeImageBitmaps.size()));
  for (int id : kTreeImageBitmaps) {
    wxBitmap bitmap = listPicture(id);
    // A picture that fails to load is replaced by a blank one of the same size. Skipping it would
    // shift the index of every later picture, and the tree items refer to pictures by index.
    if (!bitmap.IsOk()) bitmap = wxBitmap(kTreeImageWidth, kTreeImageHeight);
    images->Add(bitmap);
  }
  return images;
}

// ---- the contents palette ----------------------------------------------------------------

ContentsPalette::ContentsPalette(wxWindow* parent, DesignDocument& document)
    : wxDialog(parent, 185, "Contents", wxDefaultPosition, wxSize(220, 300),
               wxCAPTION | wxRESIZE_BORDER | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW |
                   wxFRAME_FLOAT_ON_PARENT),
      document_(&document) {
  list_ = new PaletteListBox(this, 138);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list_, 1, wxEXPAND);
  SetSizer(sizer);
  const PaletteRect r = readPaletteRect();
  // With no stored rectangle the default 220 x 300 stays. The stored one is applied before the
  // move and size handlers are bound, so restoring it does not write it back.
  if (!r.empty()) SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
  setPaletteCreated(true);
  list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
    e.Skip();
    // Deferred, so the list box finishes handling the skipped event before its selection is
    // compared with the editor's.
    CallAfter(&ContentsPalette::applySelection);
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    saveRect();
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    saveRect();
    e.Skip();
  });
  // The document is told here and the pointer cleared, so the destructor, which runs later through
  // Destroy(), does not tell it a second time.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    setPaletteCreated(false);
    if (document_) document_->paletteClosed();
    document_ = nullptr;
    Destroy();
  });
}

// Covers destruction without a close event. After a close or detach() the pointer is null and
// nothing is reported.
ContentsPalette::~ContentsPalette() {
  if (document_) document_->paletteClosed();
}

void ContentsPalette::saveRect() {
  if (!IsShown()) return;
  const wxRect r = GetScreenRect();
  // wxRect's right and bottom are the last pixels inside, while the stored ones lie one past them.
  // A window at left 100 and 220 wide has GetRight() 319 and stores 320, and the constructor gets
  // 320 - 100 = 220 back.
  writePaletteRect({r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1});
}

void ContentsPalette::refill() {
  if (!document_) return;
  // The list goes first because the title is read from its model.
  list_->refill(document_->currentLayout());
  SetTitle(wxString::FromUTF8(list_->model().title().c_str()));
}

void ContentsPalette::syncSelection(int kind, const tw::Thing* object) {
  if (tw::DrawManager::activeEditor() == nullptr) return;
  list_->syncSelection(kind, object);
}

// Works on the difference reported by the list's model, not on the whole selection. Deselections
// go first, then selections, and without an active editor nothing happens.
void ContentsPalette::applySelection() {
  tw::DrawManager* editor = tw::DrawManager::activeEditor();
  if (editor == nullptr) return;
  tw::ui::PaletteModel& model = list_->model();
  const SelectionChanges changes = model.selectionChanges();
  // The result tells whether this call opened the drawing; only then is it ended below.
  const bool drawing = editor->beginViewDrawing();
  auto apply = [&](int index, bool select) {
    // An entry is either an instance or a logical object; one that is neither is passed over.
    tw::ItemRef& item = model.item(index);
    if (tw::InstanceRef* reference = item.instanceRef()) {
      if (select) editor->selectInstance(reference);
      else editor->deselectInstance(reference);
    } else if (tw::SObject* object = item.logicalObject()) {
      if (select) editor->selectPrimitive(object);
      else editor->deselectPrimitive(object);
    }
  };
  for (int index : changes.deselect) apply(index, false);
  for (int index : changes.select) apply(index, true);
  if (drawing) editor->endViewDrawing();
}

// ---- the Hierarchy Viewer ----------------------------------------------------------------

class HierarchyViewerDialog::Tree : public wxTreeCtrl {
public:
  Tree(wxWindow* parent)
      : wxTreeCtrl(parent, kTreeId, wxDefaultPosition, wxSize(320, 280),
                   wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN) {}

protected:
  // SortChildren() calls this for each pair of siblings, so their order is that of
  // compareListTexts().
  int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override {
    return compareListTexts(GetItemText(a).utf8_string(), GetItemText(b).utf8_string());
  }
};

HierarchyViewerDialog::HierarchyViewerDialog(wxWindow* parent, DesignDocument& document)
    : wxDialog(parent, 187, "Hierarchy Viewer", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      document_(document) {
  tree_ = new Tree(this);
  edit_ = new wxButton(this, kEditLayoutId, "&Edit Layout");
  new_ = new wxButton(this, kNewLayoutId, "&New Layout");
  change_ = new wxButton(this, kChangeLayoutId, "Chan&ge Layout");
  auto* close = new wxButton(this, wxID_OK, "&Close");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (wxButton* b : {edit_, new_, change_, close, help}) buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(tree_, 1, wxEXPAND | wxALL, 8);
  top->Add(buttons, 0, wxTOP | wxRIGHT, 8);
  SetSizerAndFit(top);
  // AssignImageList() hands the list to the tree, which deletes it; SetImageList() would leave
  // that to the dialog.
  tree_->AssignImageList(makeTreeImageList());

  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &HierarchyViewerDialog::onSelChanged, this);
  tree_->Bind(wxEVT_TREE_ITEM_EXPANDING, &HierarchyViewerDialog::onExpanding, this);
  // Collapsing shares the handler because a double click on an unfolded item sends this event
  // instead of the expanding one.
  tree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, &HierarchyViewerDialog::onExpanding, this);
  // The toolkit's tree shows its root selected from the start without telling, and a press
  // on the item already selected tells nothing either: the press chooses it.
  tree_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    int flags = 0;
    const wxTreeItemId item = tree_->HitTest(e.GetPosition(), flags);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEM) && item == tree_->GetSelection())
      choose(item);
    e.Skip();
  });
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
    // A double click also folds or unfolds the item; the first such event opens the
    // editor instead.
    doubleClick_ = true;
    tree_->SelectItem(e.GetItem());
    choose(e.GetItem());
    // An item without children sends no fold event, so this deferred call opens the editor for it.
    // Whichever comes first clears doubleClick_, so one double click opens the editor once.
    CallAfter([this] {
      if (doubleClick_) {
        doubleClick_ = false;
        onEditLayout();
      }
    });
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onEditLayout(); }, kEditLayoutId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onNewLayout(); }, kNewLayoutId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onChangeLayout(); }, kChangeLayoutId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
  fill();
  CentreOnParent();
}

void HierarchyViewerDialog::fill() {
  tree_->DeleteAllItems();
  layout_ = nullptr;
  instance_ = nullptr;
  if (tw::EditSession* s = tw::desktopSession(); s && s->design()) {
    // Without a session, a design or a top layout the tree stays empty.
    if (tw::Layout* top = s->findLayout(tw::String())) fillInstances(top, wxTreeItemId());
  }
  for (wxButton* b : {edit_, new_, change_}) b->Enable(false);
}

// An invalid parent means the root is still to be made; otherwise the layout's instances go under
// the existing item.
void HierarchyViewerDialog::fillInstances(tw::Layout* layout, const wxTreeItemId& parent) {
  wxTreeItemId item = parent;
  if (!parent.IsOk()) {
    const int image = layoutImageIndex(layout, layout);
    item = tree_->AddRoot(wxString::FromUTF8(layout->describe().c_str()), image, image,
                          new ViewerItemData(layout, nullptr));
  }
  static_cast<ViewerItemData*>(tree_->GetItemData(item))->filled = true;
  for (const auto& [reference, child] : viewerTreeChildren(layout)) {
    const int image = instanceImageIndex(reference);
    const wxTreeItemId sub =
        tree_->AppendItem(item, wxString::FromUTF8(reference->describe().c_str()), image,
                          image, new ViewerItemData(child, reference));
    // Its own children are filled when it is first unfolded.
    if (child && child->instanceIterator().first()) tree_->SetItemHasChildren(sub, true);
  }
  if (tree_->GetChildrenCount(item, false) > 1) tree_->SortChildren(item);
  // The expanding event this can send finds the root already marked as filled, so nothing is added
  // again.
  if (!parent.IsOk()) tree_->Expand(item);
}

// Harmless to repeat: an item already filled, or one whose reference has no layout, is left alone.
void HierarchyViewerDialog::fillChildren(const wxTreeItemId& item) {
  auto* data = static_cast<ViewerItemData*>(tree_->GetItemData(item));
  if (data && !data->filled && data->layout) fillInstances(data->layout, item);
}

void HierarchyViewerDialog::onExpanding(wxTreeEvent& event) {
  if (doubleClick_) {
    doubleClick_ = false;
    // The veto keeps the item folded or unfolded as it was, since the double click is spent on
    // opening the editor.
    event.Veto();
    onEditLayout();
    return;
  }
  if (event.GetEventType() == wxEVT_TREE_ITEM_EXPANDING) fillChildren(event.GetItem());
}

void HierarchyViewerDialog::onSelChanged(wxTreeEvent& event) { choose(event.GetItem()); }

// An invalid item leaves the earlier choice in place. The root has no instance, so instance_
// becomes null and the New and Change handlers do nothing for it.
void HierarchyViewerDialog::choose(const wxTreeItemId& item) {
  auto* data = item.IsOk() ? static_cast<ViewerItemData*>(tree_->GetItemData(item)) : nullptr;
  if (!data) return;
  const bool root = !tree_->GetItemParent(item).IsOk();
  const ViewerButtons buttons = viewerButtonsFor(root);
  instance_ = root ? nullptr : data->reference;
  // For an instance the layout is asked of the reference now, not taken from the one noted when
  // the item was made.
  layout_ = root ? data->layout : data->reference->layout();
  edit_->Enable(buttons.editLayout);
  new_->Enable(buttons.newLayout);
  change_->Enable(buttons.changeLayout);
}

void HierarchyViewerDialog::onEditLayout() {
  if (layout_) {
    document_.setCurrentLayout(layout_);
    document_.createEditorView();
  }
  // EndModal() is valid only while the dialog runs modally. The dialog closes even when the chosen
  // instance has no layout to edit.
  if (IsModal()) EndModal(wxID_OK);
}

void HierarchyViewerDialog::onNewLayout() {
  if (instance_ && document_.newLayout(instance_)) {
    // The rebuild clears instance_ and disables the buttons, so the user must choose an item
    // again. If the document reports false, tree and choice stay as they were.
    fill();
    document_.refreshPalette();
  }
}

void HierarchyViewerDialog::onChangeLayout() {
  if (instance_ && document_.changeLayout(instance_)) {
    fill();
    document_.refreshPalette();
  }
}
