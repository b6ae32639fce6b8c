#pragma once
// The windows that show the design's structure beside the design window: the contents
// palette (the current layout's items, its selection following the active editor's) and
// the Hierarchy Viewer (the full instance tree). Also the trees' shared image list.

#include <wx/imaglist.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

namespace tw {
class InstanceRef;
class Layout;
class Thing;
}  // namespace tw

class DesignDocument;
class PaletteListBox;

// The 26 tree pictures (16 x 15) in their fixed order; the caller owns the list.
wxImageList* makeTreeImageList();

// A modeless tool window listing what the current layout holds. The document owns it
// through one pointer; closing it by the user writes "Created" 0 and tells the document.
class ContentsPalette : public wxDialog {
public:
  ContentsPalette(wxWindow* parent, DesignDocument& document);
  ~ContentsPalette() override;

  PaletteListBox* list() const { return list_; }
  // The current layout's instances, function units, IOBs and pads; the title the block's
  // name and " Contents".
  void refill();
  // A selection changed elsewhere: the object's entry follows (only with an active editor).
  void syncSelection(int kind, const tw::Thing* object);
  // The user changed the list selection: the active editor selects and deselects to match.
  void applySelection();
  // The document lets go of the palette (it is destroyed by the document).
  void detach() { document_ = nullptr; }

private:
  void saveRect();

  PaletteListBox* list_ = nullptr;
  DesignDocument* document_;
};

// The modal instance tree of the design: edit, give a new or change the layout of an
// instance.
class HierarchyViewerDialog : public wxDialog {
public:
  enum Ids : int {
    kTreeId = 340,
    kEditLayoutId = 230,
    kNewLayoutId = 231,
    kChangeLayoutId = 232,
  };
  HierarchyViewerDialog(wxWindow* parent, DesignDocument& document);

  wxTreeCtrl* tree() const { return tree_; }
  wxButton* editButton() const { return edit_; }
  wxButton* newButton() const { return new_; }
  wxButton* changeButton() const { return change_; }
  // Empties and fills the tree, the three buttons disabled.
  void fill();
  tw::Layout* selectedLayout() const { return layout_; }
  tw::InstanceRef* selectedInstance() const { return instance_; }

private:
  class Tree;
  void fillInstances(tw::Layout* layout, const wxTreeItemId& parent);
  void fillChildren(const wxTreeItemId& item);
  void onSelChanged(wxTreeEvent& event);
  // The item becomes the selection the buttons act on.
  void choose(const wxTreeItemId& item);
  void onExpanding(wxTreeEvent& event);
  void onEditLayout();
  void onNewLayout();
  void onChangeLayout();

  DesignDocument& document_;
  wxTreeCtrl* tree_ = nullptr;
  wxButton* new_ = nullptr;
  wxButton* change_ = nullptr;
  wxButton* edit_ = nullptr;
  bool doubleClick_ = false;
  tw::Layout* layout_ = nullptr;
  tw::InstanceRef* instance_ = nullptr;
};
