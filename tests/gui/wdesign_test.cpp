// The design document, its design window, the contents palette and the Hierarchy Viewer
// under a virtual display.

#include <wx/treectrl.h>

#include "bbrowser.h"
#include "core/bbrowser.h"
#include "core/wdesign.h"
#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "guitest.h"
#include "listbox.h"
#include "session/edsess.h"
#include "wdesign.h"

namespace tw::guitest {
namespace {

using namespace tw::ui;

// A top block with two instances of one block HALF (an inverter each), in series.
const char kTwoHalves[] = R"((edif t (edifVersion 2 0 0) (edifLevel 0)
  (external LIB
    (cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT))))))
  (library DESIGN
    (cell HALF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))
      (contents (instance U1 (viewRef V (cellRef INV (libraryRef LIB))))
        (net I (joined (portRef I) (portRef I (instanceRef U1))))
        (net O (joined (portRef O) (portRef O (instanceRef U1)))))))
    (cell TOP (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT)))
      (contents (instance H1 (viewRef V (cellRef HALF (libraryRef DESIGN))))
        (instance H2 (viewRef V (cellRef HALF (libraryRef DESIGN))))
        (net A (joined (portRef A) (portRef I (instanceRef H1))))
        (net M (joined (portRef O (instanceRef H1)) (portRef I (instanceRef H2))))
        (net Y (joined (portRef Y) (portRef O (instanceRef H2))))))))
  (design t (cellRef TOP (libraryRef DESIGN))))
)";

// A layout editor's window as far as the document knows one: registered while it lives,
// free to close.
class FakeEditor : public wxMDIChildFrame {
public:
  FakeEditor(wxMDIParentFrame* parent, DesignDocument& document, tw::Layout* layout)
      : wxMDIChildFrame(parent, wxID_ANY, "editor"), document_(document) {
    document.bindCommands(this);
    document.addEditor(this, layout);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (!document_.canCloseFrame(this) && e.CanVeto()) e.Veto();
      else e.Skip();
    });
  }
  ~FakeEditor() override { document_.removeEditor(this); }

private:
  DesignDocument& document_;
};

class DesignDocumentTest : public GuiTest {
protected:
  // Starts the program and opens the file as the design document.
  DesignDocument& openDesign(const std::string& path) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    EXPECT_TRUE(start(settingsWithPart()));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(app_->openDocument(path));
    settle();
    DesignDocument* document = app_->document();
    EXPECT_NE(document, nullptr);
    installEditors(*document);
    return *document;
  }

  void installEditors(DesignDocument& document) {
    document.editorOpener = [this](DesignDocument& doc, tw::Layout* layout) -> wxMDIChildFrame* {
      auto* frame = new FakeEditor(app_->mainFrame(), doc, layout);
      frame->Show();
      return frame;
    };
  }

  std::string twoHalvesNetlist() {
    const std::filesystem::path path = dir_ / "halves.edn";
    std::ofstream(path) << kTwoHalves;
    return path.string();
  }

  // The item of the design window's menus after an update.
  wxMenuItem* menuItem(int command) {
    wxMenuBar* menus = app_->mainFrame()->GetMenuBar();
    menus->UpdateMenus();
    return menus->FindItem(toolkitId(command));
  }

  std::vector<wxTreeItemId> children(wxTreeCtrl* tree, const wxTreeItemId& item) {
    std::vector<wxTreeItemId> out;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
         c = tree->GetNextChild(item, cookie)) {
      out.push_back(c);
    }
    return out;
  }
};

TEST_F(DesignDocumentTest, SaveUndoRedoEditLayoutAndClosing) {
  // The netlist's import leaves the design changed: saved, closed without a question, then
  // its design file opened unchanged.
  const std::string netlist = exampleNetlist("counter8");
  DesignDocument* document = &openDesign(netlist);
  EXPECT_EQ(app_->designWindow()->GetTitle(), "counter8.des*");
  document->showContentsPalette();
  settle();
  saveScreenshot(app_->designWindow(), "design-window-placed");
  saveScreenshot(document->palette(), "contents-palette-placed");
  EXPECT_TRUE(menuItem(kDocSave)->IsEnabled());
  ASSERT_TRUE(document->runCommand(kDocSave));
  EXPECT_FALSE(menuItem(kDocSave)->IsEnabled());
  ASSERT_TRUE(app_->closeDesign());
  EXPECT_FALSE(app_->designLoaded());
  ASSERT_TRUE(app_->openDocument((dir_ / "counter8.des").string()));
  settle();
  document = app_->document();
  ASSERT_NE(document, nullptr);
  installEditors(*document);
  EXPECT_EQ(app_->designWindow()->GetTitle(), "counter8.des");
  EXPECT_FALSE(menuItem(kDocSave)->IsEnabled());
  EXPECT_FALSE(menuItem(kDocUndo)->IsEnabled());
  EXPECT_TRUE(menuItem(kDocSaveAs)->IsEnabled());
  EXPECT_TRUE(menuItem(kDocHierarchyViewer)->IsEnabled());
  // The commands of the dialogs the program installs in the document's table are on.
  EXPECT_TRUE(menuItem(kDocBitweave)->IsEnabled());
  EXPECT_TRUE(menuItem(kDocTimingAnalyzer)->IsEnabled());

  // The Session Log and the design window take turns.
  app_->sessionLog()->Activate();
  settle();
  app_->designWindow()->Activate();
  settle();
  tw::EditSession* session = tw::desktopSession();
  session->setRouteAfterPlace(false);
  ASSERT_TRUE(session->place(document->currentLayout()));
  settle();
  EXPECT_TRUE(menuItem(kDocSave)->IsEnabled());
  EXPECT_TRUE(menuItem(kDocUndo)->IsEnabled());
  EXPECT_EQ(menuItem(kDocUndo)->GetItemLabel(), "&Undo Place");
  EXPECT_EQ(app_->designWindow()->GetTitle(), "counter8.des*");

  ASSERT_TRUE(document->runCommand(kDocUndo));
  EXPECT_FALSE(menuItem(kDocUndo)->IsEnabled());
  EXPECT_TRUE(menuItem(kDocRedo)->IsEnabled());
  EXPECT_EQ(menuItem(kDocRedo)->GetItemLabel(), "&Redo Place");

  // Edit Layout needs a current layout.
  tw::Layout* layout = document->currentLayout();
  document->setCurrentLayout(nullptr);
  EXPECT_FALSE(menuItem(kDocEditLayout)->IsEnabled());
  document->setCurrentLayout(layout);
  EXPECT_TRUE(menuItem(kDocEditLayout)->IsEnabled());

  // An editor's window closes without a question and leaves the design open.
  wxCommandEvent edit(wxEVT_MENU, toolkitId(kDocEditLayout));
  app_->designWindow()->GetEventHandler()->ProcessEvent(edit);
  ASSERT_EQ(document->editors().size(), 1u);
  document->editors().front().frame->Close();
  settle();
  EXPECT_TRUE(document->editors().empty());
  EXPECT_TRUE(app_->designLoaded());
  EXPECT_TRUE(dialogs_.done());

  // The design window asks; Cancel keeps every window, No closes them all.
  document->createEditorView();
  ASSERT_EQ(document->editors().size(), 1u);
  dialogs_.expect("Quillon Series Nine", wxID_CANCEL);
  app_->designWindow()->Close();
  settle();
  ASSERT_NE(app_->designWindow(), nullptr);
  EXPECT_EQ(document->editors().size(), 1u);
  EXPECT_EQ(childWindows<FakeEditor>().size(), 1u);
  dialogs_.expect("Quillon Series Nine", wxID_NO);
  app_->designWindow()->Close();
  settle();
  EXPECT_EQ(app_->document(), nullptr);
  EXPECT_FALSE(app_->designLoaded());
  EXPECT_TRUE(childWindows<FakeEditor>().empty());
  EXPECT_TRUE(childWindows<DesignFrame>().empty());
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(DesignDocumentTest, TreesOfTwoInstancesOfOneBlock) {
  DesignDocument& document = openDesign(twoHalvesNetlist());
  DesignView* view = document.designView();
  ASSERT_NE(view, nullptr);
  const wxTreeItemId root = view->GetRootItem();
  ASSERT_TRUE(root.IsOk());
  // One layout used twice: one child.
  const std::vector<wxTreeItemId> kids = children(view, root);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_TRUE(view->IsExpanded(root));
  // The block of one layout with unplaced items: image 0.
  EXPECT_EQ(view->GetItemImage(kids[0]), 0);
  tw::Layout* half = view->layoutOf(kids[0]);
  ASSERT_NE(half, nullptr);
  saveScreenshot(app_->designWindow(), "design-window");

  // A second layout of the block: the used one shows image 3 once the views are updated.
  half->block()->createLayout(true);
  document.updateViews();
  EXPECT_EQ(view->GetItemImage(children(view, view->GetRootItem())[0]), 3);

  // Selecting an item makes its layout current.
  view->SelectItem(children(view, view->GetRootItem())[0]);
  settle();
  EXPECT_EQ(document.currentLayout(), half);

  // A real double click on the root (which has children) opens an editor and leaves the
  // item expanded.
  focus(view);
  wxRect box;
  ASSERT_TRUE(view->GetBoundingRect(view->GetRootItem(), box, true));
  wxUIActionSimulator sim;
  sim.MouseMove(view->ClientToScreen(box.GetPosition() + wxPoint(box.width / 2, box.height / 2)));
  settle(50);
  sim.MouseDblClick();
  settle(400);
  EXPECT_EQ(document.editors().size(), 1u);
  EXPECT_EQ(document.currentLayout(), view->layoutOf(view->GetRootItem()));
  EXPECT_TRUE(view->IsExpanded(view->GetRootItem()));

  // The viewer: both instances, each its own item; the root leaves New and Change off.
  dialogs_.expect("Hierarchy Viewer", [&](wxDialog* dialog) {
    auto* viewer = dynamic_cast<HierarchyViewerDialog*>(dialog);
    ASSERT_NE(viewer, nullptr);
    wxTreeCtrl* tree = viewer->tree();
    const wxTreeItemId top = tree->GetRootItem();
    const std::vector<wxTreeItemId> instances = children(tree, top);
    EXPECT_EQ(instances.size(), 2u);
    EXPECT_FALSE(viewer->editButton()->IsEnabled());
    tree->SelectItem(instances[1]);
    tree->SelectItem(top);
    settle(50);
    EXPECT_TRUE(viewer->editButton()->IsEnabled());
    EXPECT_FALSE(viewer->newButton()->IsEnabled());
    EXPECT_FALSE(viewer->changeButton()->IsEnabled());
    tree->SelectItem(instances[0]);
    settle(50);
    EXPECT_TRUE(viewer->newButton()->IsEnabled());
    EXPECT_TRUE(viewer->changeButton()->IsEnabled());
    EXPECT_EQ(viewer->selectedLayout(), half);
    EXPECT_NE(viewer->selectedInstance(), nullptr);
    saveScreenshot(viewer, "hierarchy-viewer");
    // Edit Layout makes the instance's layout current, opens its editor and ends the dialog.
    clickOn(viewer->editButton());
  });
  ASSERT_TRUE(document.runCommand(kDocHierarchyViewer));
  settle();
  EXPECT_TRUE(dialogs_.done());
  EXPECT_EQ(document.currentLayout(), half);
  EXPECT_EQ(document.editors().size(), 2u);
}

TEST_F(DesignDocumentTest, ThePaletteListsTheLayoutAndFollowsTheEditorsSelection) {
  DesignDocument& document = openDesign(twoHalvesNetlist());
  tw::Layout* top = document.currentLayout();
  ASSERT_NE(top, nullptr);
  document.showContentsPalette();
  settle();
  ContentsPalette* palette = document.palette();
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(document.isPaletteVisible());
  EXPECT_EQ(palette->GetTitle(), "TOP Contents");
  EXPECT_EQ(tw::profileInt("Layout Contents", "Created", 7), 1);
  PaletteListBox* list = palette->list();
  // The two instances and the top's two IOBs and pads at least.
  ASSERT_GE(list->model().count(), 2);
  const int first = list->model().indexOf(top->instanceIterator().first());
  ASSERT_GE(first, 0);

  // An editor of the layout: the palette's selection selects in it, and its selection shows
  // in the palette.
  tw::DrawManager editor(top);
  tw::DrawManager::setActiveEditor(&editor);
  list->SetSelection(first);
  wxCommandEvent changed(wxEVT_LISTBOX, list->GetId());
  changed.SetEventObject(list);
  changed.SetInt(first);
  list->GetEventHandler()->ProcessEvent(changed);
  settle();
  tw::InstanceRef* reference = top->instanceIterator().first();
  EXPECT_TRUE(reference->isSelected());
  // The editor's deselection cross-probes the instance, which the palette follows.
  editor.deselectInstance(reference);
  settle();
  EXPECT_FALSE(list->IsSelected(static_cast<size_t>(first)));
  saveScreenshot(palette, "contents-palette");

  // The design window's activation hides it; the user's close forgets it and writes Created 0.
  app_->designWindow()->view()->activated();
  EXPECT_EQ(tw::DrawManager::activeEditor(), nullptr);
  EXPECT_FALSE(document.isPaletteVisible());
  document.showPalette(true);
  palette->Close();
  settle();
  EXPECT_EQ(document.palette(), nullptr);
  EXPECT_EQ(tw::profileInt("Layout Contents", "Created", 7), 0);
  EXPECT_FALSE(tw::ui::paletteCreated());
}

}  // namespace
}  // namespace tw::guitest
