// The layout editor window under a virtual display: an editor on a placed example, driven
// by real mouse and keys: how it opens on the placed contents, selection, a drag that moves a
// unit, the zoom box, the scroll bars, the context menu of the active editor, printing and
// closing.

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <map>
#include <string>
#include <vector>

#include "design/block.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "device/dpoint.h"
#include "device/phcoord.h"
#include "device/phobject.h"
#include "core/edcmds.h"
#include "editcell.h"
#include "editview.h"
#include "files/toplay.h"
#include "../support/netlists.h"
#include "guitest.h"
#include "listclick.h"
#include "mainfrm.h"
#include "rwizard.h"
#include "session/edsess.h"
#include "session/journal.h"
#include "wdesign.h"
#include "win11/core/itemref.h"

namespace {

using namespace tw::guitest;

struct TestDocument : tw::ui::EditorDocument {
  tw::Layout* currentLayout() const override { return current; }
  void setCurrentLayout(tw::Layout* layout) override { current = layout; }
  void showContentsPalette() override { ++palettes; }
  void showPalette(bool) override {}
  void checkRoutingWizard(tw::DrawManager*) override {}
  void refreshPalette() override {}
  tw::Layout* current = nullptr;
  int palettes = 0;
};

class EditViewGuiTest : public GuiTest {
protected:
  // The editors close before the design goes, as they do with their document.
  void TearDown() override {
    EditView::setMenuShower({});
    if (app_ != nullptr && app_->mainFrame() != nullptr) {
      for (EditMDIChildWnd* frame : childWindows<EditMDIChildWnd>()) delete frame;
    }
    GuiTest::TearDown();
  }

  // The two-level test netlist opened; its top layout, in an editor that has opened.
  EditView* editTwoLevelTop(tw::Layout*& top) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    top = nullptr;
    if (!start(settingsWithPart())) return nullptr;
    const std::filesystem::path netlist = dir_ / "twolevel.edn";
    std::ofstream(netlist) << tw::test::kTwoLevelNetlist;
    if (!app_->openDocument(netlist.string())) return nullptr;
    settle();
    top = tw::getEditSession()->findLayout(tw::String());
    if (top == nullptr) return nullptr;
    EditView* view = editLayout(top);
    return view != nullptr && view->opened() ? view : nullptr;
  }

  // The example netlist opened and placed; its top layout.
  tw::Layout* placedExample(const std::string& name) {
    dialogs_.expect("Tip of the Day", wxID_OK);
    // Placed only: the placer lets the router's warnings pop up.
    std::string settings = settingsWithPart();
    settings.replace(settings.find("RouteAfterPlace=1"), 17, "RouteAfterPlace=0");
    EXPECT_TRUE(start(settings));
    EXPECT_TRUE(app_->openDocument(exampleNetlist(name)));
    settle();
    tw::CommandSession* session = tw::getEditSession();
    tw::Layout* layout = session->currentLayout();
    EXPECT_NE(layout, nullptr);
    EXPECT_TRUE(session->place(layout));
    settle();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    return layout;
  }

  // "Edit Layout" of the design's document on the layout.
  EditView* editLayout(tw::Layout* layout) {
    DesignDocument* design = app_->document();
    EXPECT_NE(design, nullptr);
    design->setCurrentLayout(layout);
    auto* frame = dynamic_cast<EditMDIChildWnd*>(design->createEditorView());
    settle(400);
    return frame != nullptr ? frame->view() : nullptr;
  }
  // counter8 placed, in an editor of the document that has opened, the palette put away.
  EditView* editPlacedCounter(tw::Layout*& layout) {
    layout = placedExample("counter8");
    if (layout == nullptr) return nullptr;
    EditView* view = editLayout(layout);
    if (view == nullptr || !view->opened()) return nullptr;
    app_->document()->showPalette(false);
    return view;
  }
  // A second editor of the layout, outside the document.
  EditView* openEditor(tw::Layout* layout) {
    EditMDIChildWnd* frame = openLayoutEditor(app_->mainFrame(), document, layout);
    settle(400);
    return frame->view();
  }

  TestDocument document;
};

TEST_F(EditViewGuiTest, AnEditorOnAPlacedExampleDragsAUnitZoomsAndScrolls) {
  tw::Layout* layout = placedExample("counter8");
  ASSERT_NE(layout, nullptr);
  EditView* view = openEditor(layout);
  ASSERT_NE(view, nullptr);

  ASSERT_TRUE(view->opened());
  tw::DrawManager* dm = view->drawManager();
  EXPECT_EQ(tw::DrawManager::activeEditor(), dm);
  EXPECT_EQ(document.current, layout);
  EXPECT_EQ(view->frame()->GetTitle(), wxString::FromUTF8(layout->describe().c_str()));
  saveScreenshot(view, "editor-placed");

  // A real click on a placed unit selects it; a drag two cells to the right moves it.
  tw::SFu* unit = movableUnit(layout);
  ASSERT_NE(unit, nullptr);
  const tw::Point from = cellOf(layout, unit);
  wxUIActionSimulator sim;
  sim.MouseMove(screenPointOf(view, from));
  settle(50);
  sim.MouseDown();
  settle(50);
  EXPECT_TRUE(layout->isSelected(unit));
  EXPECT_TRUE(view->HasCapture());
  sim.MouseMove(screenPointOf(view, from + tw::Point(1, 0)));
  settle(50);
  EXPECT_FALSE(view->feedback().empty()) << "the drag shows its frame";
  sim.MouseMove(screenPointOf(view, from + tw::Point(2, 0)));
  settle(50);
  sim.MouseUp();
  settle(300);
  EXPECT_FALSE(view->HasCapture());
  EXPECT_TRUE(view->feedback().empty());
  EXPECT_EQ(cellOf(layout, unit), from + tw::Point(2, 0));
  EXPECT_EQ(tw::getEditSession()->commandName().str(), "Manual Place");

  // A palette drop of an unplaced unit on the cell left free: placed in its own command and
  // journaled, so that the journal replays it.
  tw::SFu* dropped = nullptr;
  tw::TypedListIterator<tw::SFu> units = layout->block()->functionUnitIterator();
  for (tw::SFu* u = units.first(); u != nullptr && dropped == nullptr; u = units.next())
    if (u != unit && layout->isPlaced(u)) dropped = u;
  ASSERT_NE(dropped, nullptr);
  tw::CommandSession* session = tw::getEditSession();
  session->beginCommand(tw::String("Unplace"));
  ASSERT_TRUE(session->unplacePrimitive(layout, dropped));
  layout->deselect(unit);
  layout->select(dropped);
  const tw::ItemRef item(dropped, layout);
  const wxPoint onFrom = view->ScreenToClient(screenPointOf(view, from));
  EXPECT_TRUE(view->paletteDragMove(item, onFrom));
  view->paletteDrop(item, onFrom);
  settle(200);
  EXPECT_EQ(cellOf(layout, dropped), from);
  EXPECT_EQ(session->commandName().str(), "Drag and Drop Place");
  tw::closeJournal();
  const std::string journal = readFile(dir_ / "session.log");
  const std::string line = "," + std::to_string(from.x) + "," + std::to_string(from.y) + ");";
  const std::size_t last = journal.rfind("place(");
  ASSERT_NE(last, std::string::npos) << journal;
  EXPECT_NE(journal.find(line, last), std::string::npos) << journal.substr(last);

  // Z held: a box dragged over cells zooms to them; the key's release disarms it.
  view->SetFocus();
  settle(50);
  const tw::Point a = dm->visibleBox().lowerLeft() + tw::Point(3, 3);
  sim.KeyDown('z');
  settle(50);
  EXPECT_TRUE(dm->zoomBoxArmed());
  sim.MouseMove(screenPointOf(view, a));
  settle(50);
  sim.MouseDown();
  settle(50);
  sim.MouseMove(screenPointOf(view, a + tw::Point(1, 1)));
  settle(50);
  sim.MouseMove(screenPointOf(view, a + tw::Point(3, 2)));
  settle(50);
  sim.MouseUp();
  settle(200);
  sim.KeyUp('z');
  settle(100);
  EXPECT_FALSE(dm->zoomBoxArmed());
  EXPECT_EQ(dm->viewBox(), tw::Box(a.x, a.y, a.x + 3, a.y + 2));

  // The vertical bar's arrow moves one row; the thumb acts when it is let go.
  const tw::Box before = dm->visibleBox();
  wxScrollWinEvent lineUp(wxEVT_SCROLLWIN_LINEUP, 0, wxVERTICAL);
  view->GetEventHandler()->ProcessEvent(lineUp);
  EXPECT_EQ(dm->visibleBox().y1, before.y1 + 1);
  const tw::Box up = dm->visibleBox();
  wxScrollWinEvent track(wxEVT_SCROLLWIN_THUMBTRACK, 0, wxVERTICAL);
  view->GetEventHandler()->ProcessEvent(track);
  EXPECT_EQ(dm->visibleBox(), up);
  wxScrollWinEvent top(wxEVT_SCROLLWIN_THUMBRELEASE, 0, wxVERTICAL);
  view->GetEventHandler()->ProcessEvent(top);
  EXPECT_EQ(dm->visibleBox().y2 >= dm->maxRows() - 1, true);
  EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 0);
  settle();
  saveScreenshot(view, "editor-zoomed");
}

TEST_F(EditViewGuiTest, TheContextMenuIsTheActiveEditorsAndPrintingLeavesTheEditorAsItWas) {
  tw::Layout* layout = placedExample("counter8");
  ASSERT_NE(layout, nullptr);
  EditView* first = editLayout(layout);
  EditView* second = openEditor(layout);
  ASSERT_TRUE(first->opened() && second->opened());
  EXPECT_EQ(tw::DrawManager::activeEditor(), second->drawManager());
  std::vector<std::string> labels;
  EditView* shownIn = nullptr;
  EditView::setMenuShower([&](EditView& view, wxMenu& menu, const wxPoint&) {
    shownIn = &view;
    for (const wxMenuItem* item : menu.GetMenuItems())
      labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  });
  // The palette and the splash window float over the editors: the click goes round them.
  ASSERT_TRUE(clickUncovered(second, wxMOUSE_BTN_RIGHT))
      << "the pointer never reached the editor";
  ASSERT_TRUE(settleUntil([&] { return shownIn != nullptr; })) << "no context menu";
  EXPECT_EQ(shownIn, second);
  const std::vector<std::string> menu145 = {
      "&Edit Layout", "-", "&Route", "&Unroute", "Route &Options...", "-", "Cop&y Routing Here",
      "-", "&Place", "Unpla&ce", "Place Optio&ns...", "-", "&Hierarchy Viewer",
      "Contents Pale&tte", "-", "&View Options...", "Set &Colors..."};
  EXPECT_EQ(labels, menu145);
  // The other editor is not the active one: its right button does nothing.
  shownIn = nullptr;
  wxMouseEvent right(wxEVT_RIGHT_DOWN);
  right.SetPosition(wxPoint(20, 20));
  first->GetEventHandler()->ProcessEvent(right);
  EXPECT_EQ(shownIn, nullptr);

  // The printout drawn on a bitmap: the contents on white lines; afterwards the screen
  // editor is active again with its font.
  const int font = second->fontHeight();
  wxBitmap page(800, 600, 24);
  {
    wxMemoryDC dc(page);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    std::unique_ptr<wxPrintout> printout(second->makePrintout());
    printout->SetDC(&dc);
    printout->OnPreparePrinting();
    printout->OnBeginPrinting();
    EXPECT_FALSE(tw::getEditSession()->drawingEnabled());
    EXPECT_TRUE(printout->OnPrintPage(1));
    printout->OnEndPrinting();
    dc.SelectObject(wxNullBitmap);
  }
  EXPECT_TRUE(tw::getEditSession()->drawingEnabled());
  EXPECT_EQ(second->fontHeight(), font);
  EXPECT_EQ(tw::DrawManager::activeEditor(), second->drawManager());
  EXPECT_EQ(tw::DrawManager::openEditors().size(), 2u);
  const std::filesystem::path png = std::filesystem::path(TW_TEST_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(png);
  EXPECT_TRUE(page.ConvertToImage().SaveFile((png / "editor-printout.png").string(),
                                             wxBITMAP_TYPE_PNG));

  // Closing an editor closes it alone: the design stays open and asks nothing.
  second->frame()->Close();
  settle();
  EXPECT_EQ(tw::DrawManager::openEditors().size(), 1u);
  EXPECT_TRUE(app_->designLoaded());
  first->frame()->Close();
  settle();
  EXPECT_TRUE(tw::DrawManager::openEditors().empty());
  EXPECT_EQ(app_->document()->editorOf(layout), nullptr);
  EXPECT_TRUE(app_->designLoaded());
  EXPECT_TRUE(dialogs_.done());
}

// ---- the editor's commands through the design menus --------------------------------------

void sendCommand(int command) {
  wxCommandEvent event(wxEVT_MENU, toolkitId(command));
  wxGetApp().mainFrame()->ProcessWindowEvent(event);
}

// Whether the main frame's menu item of the command is on, as the menu shows it when opened.
bool menuEnabled(int command) {
  CMainFrame* frame = wxGetApp().mainFrame();
  frame->DoMenuUpdates();
  return frame->GetMenuBar()->IsEnabled(toolkitId(command));
}

TEST_F(EditViewGuiTest, TheDesignMenusRunTheEditorsCommandsAndAskTheirQuestions) {
  tw::Layout* layout = nullptr;
  EditView* view = editPlacedCounter(layout);
  ASSERT_NE(view, nullptr);
  settle();
  tw::CommandSession* session = tw::getEditSession();

  // Placed down to the instances: Place greyed, in the menu and on the toolbar; nothing
  // picked: no Routing Wizard; no instance selected: no Edit Layout.
  EXPECT_FALSE(menuEnabled(tw::ui::kEdPlace));
  wxToolBar* tools = app_->mainFrame()->GetToolBar();
  tools->UpdateWindowUI();
  EXPECT_FALSE(tools->GetToolEnabled(toolkitId(tw::ui::kEdPlace)));
  EXPECT_TRUE(tools->GetToolEnabled(toolkitId(tw::ui::kEdUnplace)));
  for (int command : {int{tw::ui::kEdUnplace}, int{tw::ui::kEdRoute}, int{tw::ui::kEdUnroute},
                      int{tw::ui::kEdFind}, int{tw::ui::kEdZoomIn}, int{tw::ui::kEdDeselectAll},
                      int{tw::ui::kEdPlaceOptions}, int{tw::ui::kEdViewOptions},
                      int{tw::ui::kEdRefresh}, int{tw::ui::kEdPrint}})
    EXPECT_TRUE(menuEnabled(command)) << command;
  EXPECT_FALSE(menuEnabled(tw::ui::kEdRoutingWizard));
  EXPECT_FALSE(menuEnabled(tw::ui::kEdEditLayout));
  saveFrameScreenshot(app_->mainFrame(), "editor-menus");

  // The context menu's items follow the same rules, and its commands reach the editor from
  // the view.
  std::map<std::string, bool> contextItems;
  EditView::setMenuShower([&](EditView& shownIn, wxMenu& menu, const wxPoint&) {
    menu.UpdateUI(&shownIn);
    for (const wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSeparator()) contextItems[item->GetItemLabel().utf8_string()] = item->IsEnabled();
  });
  ASSERT_TRUE(clickUncovered(view, wxMOUSE_BTN_RIGHT))
      << "the pointer never reached the editor";
  ASSERT_TRUE(settleUntil([&] { return !contextItems.empty(); })) << "no context menu";
  EXPECT_FALSE(contextItems["&Place"]);
  EXPECT_FALSE(contextItems["Cop&y Routing Here"]);
  EXPECT_TRUE(contextItems["Unpla&ce"]);
  EXPECT_TRUE(contextItems["Contents Pale&tte"]);
  // (Activating the editor brought the palette up unless the setting said no.)
  const bool shown = app_->document()->isPaletteVisible();
  wxCommandEvent palette(wxEVT_MENU, toolkitId(tw::ui::kEdContentsPalette));
  view->ProcessWindowEvent(palette);
  EXPECT_EQ(app_->document()->isPaletteVisible(), !shown);
  EXPECT_EQ(tw::ui::contentsPaletteWanted(), !shown);
  view->ProcessWindowEvent(palette);
  EXPECT_EQ(app_->document()->isPaletteVisible(), shown);
  app_->document()->showPalette(false);
  settle();

  // Unplace with nothing selected asks: No keeps everything placed, Yes unplaces it all.
  dialogs_.expect("Morvel Quillon Nine", wxID_NO);
  sendCommand(tw::ui::kEdUnplace);
  EXPECT_EQ(layout->unplacedCount(), 0);
  dialogs_.expect("Morvel Quillon Nine", wxID_YES);
  sendCommand(tw::ui::kEdUnplace);
  settle();
  EXPECT_GT(layout->unplacedCount(), 0);
  EXPECT_EQ(session->commandName(), "Unplace");
  EXPECT_TRUE(menuEnabled(tw::ui::kEdPlace));
  sendCommand(tw::ui::kEdPlace);
  settle();
  EXPECT_EQ(layout->unplacedCount(), 0);
  EXPECT_EQ(session->commandName(), "Place");
  EXPECT_FALSE(menuEnabled(tw::ui::kEdPlace));

  // Unroute with no connection selected asks the same way.
  dialogs_.expect("Morvel Quillon Nine", wxID_NO);
  sendCommand(tw::ui::kEdUnroute);
  EXPECT_EQ(session->commandName(), "Place");
  dialogs_.expect("Morvel Quillon Nine", wxID_YES);
  sendCommand(tw::ui::kEdUnroute);
  EXPECT_EQ(session->commandName(), "Unroute");

  // Print asks for the area first, on the design; Cancel prints nothing.
  dialogs_.expect("Print Options", [](wxDialog* d) {
    auto* design = dynamic_cast<wxRadioButton*>(d->FindWindow(260));
    ASSERT_NE(design, nullptr);
    EXPECT_TRUE(design->GetValue());
    clickOn(d->FindWindow(wxID_CANCEL));
  });
  sendCommand(tw::ui::kEdPrint);
  settle();
  EXPECT_TRUE(dialogs_.done());
}

TEST_F(EditViewGuiTest, KeysPageAndEscapeAndTheWizardOpensFromADoubleClickOrTheMenu) {
  tw::Layout* layout = nullptr;
  EditView* view = editPlacedCounter(layout);
  ASSERT_NE(view, nullptr);
  tw::DrawManager* dm = view->drawManager();
  focus(view);
  wxUIActionSimulator sim;

  // Up: one row up; Ctrl+End (the frame's accelerator): the bottom row.
  const tw::Box before = dm->visibleBox();
  sim.Char(WXK_UP);
  settle(100);
  EXPECT_EQ(dm->visibleBox(), tw::Box(before.x1, before.y1 + 1, before.x2, before.y2 + 1));
  sim.Char(WXK_END, wxMOD_CONTROL);
  settle(100);
  EXPECT_EQ(dm->visibleBox().y1, -1);

  // Escape while the user may stop a long operation asks for the stop and keeps the
  // selection; otherwise it deselects everything.
  tw::SFu* unit = movableUnit(layout);
  ASSERT_NE(unit, nullptr);
  layout->select(unit);
  settle();
  tw::messenger().setAbortEnabled(true);
  sim.Char(WXK_ESCAPE);
  settle(50);
  EXPECT_TRUE(tw::messenger().abortRequested());
  EXPECT_TRUE(layout->isSelected(unit));
  tw::messenger().setAbortEnabled(false);
  sim.Char(WXK_ESCAPE);
  settle(100);
  EXPECT_FALSE(layout->isSelected(unit));

  // A double click on a unit opens the Routing Wizard on its output.
  tw::ui::RoutingWizardSlot& slot = app_->document()->routingWizardSlot();
  dm->setViewBox(tw::Box(0, 0, 20, 16));
  settle();
  sim.MouseMove(screenPointOf(view, cellOf(layout, unit)));
  settle(50);
  sim.MouseDblClick();
  settle(300);
  EXPECT_TRUE(slot.isOpen());
  EXPECT_EQ(tw::getEditSession()->commandName(), "Manual Routing");
  // The menu's Routing Wizard after a click on the unit: the wizard opens afresh.
  app_->document()->closeRoutingWizard();
  settle();
  EXPECT_FALSE(slot.isOpen());
  focus(view);
  sim.MouseClick();
  settle(100);
  ASSERT_TRUE(menuEnabled(tw::ui::kEdRoutingWizard));
  // The unit's outputs are offered first.
  dialogs_.expect("Routing Wizard", [](wxDialog* d) {
    auto* chooser = static_cast<RoutingWizardSourceDialog*>(d);
    EXPECT_GT(chooser->list()->GetCount(), 1u);
    clickEntry(chooser->list(), 0);
    clickOn(d->FindWindow(wxID_OK));
  });
  sendCommand(tw::ui::kEdRoutingWizard);
  settle(300);
  EXPECT_TRUE(slot.isOpen());
  int wizards = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<RoutingWizardDialog*>(w) != nullptr && w->IsShown()) ++wizards;
  EXPECT_EQ(wizards, 1);
  // The document's tool windows go with it.
  app_->document()->closeToolWindows();
  EXPECT_FALSE(slot.isOpen());
  EXPECT_TRUE(dialogs_.done());
}

// The status line tells the cell and the item under the mouse, whatever is selected. A
// command chosen from a menu leaves it idle, as every menu does when it closes, so that
// Deselect All does not leave the picked unit named there; the next move over the editor
// writes the text of the point again.
TEST_F(EditViewGuiTest, TheStatusLineFollowsTheMouseAndGoesIdleAfterAMenuCommand) {
  tw::Layout* layout = nullptr;
  EditView* view = editPlacedCounter(layout);
  ASSERT_NE(view, nullptr);
  tw::SFu* unit = movableUnit(layout);
  ASSERT_NE(unit, nullptr);
  const wxPoint onUnit = screenPointOf(view, cellOf(layout, unit));
  const std::string name = unit->describe().str();
  wxStatusBar* bar = app_->mainFrame()->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  auto status = [bar] { return bar->GetStatusText(0).utf8_string(); };

  wxUIActionSimulator sim;
  sim.MouseMove(onUnit);
  settle(50);
  sim.MouseClick();
  settle(200);
  ASSERT_TRUE(layout->isSelected(unit));
  EXPECT_NE(status().find(name), std::string::npos) << status();

  focus(app_->mainFrame());
  sim.Char('e', wxMOD_ALT);
  settle(300);
  sim.Char('d');
  settle(300);
  EXPECT_EQ(layout->countSelected(1), 0);
  EXPECT_EQ(status(), "");

  // The mouse over the unit again: named again, selected or not.
  sim.MouseMove(onUnit + wxPoint(1, 0));
  settle(200);
  EXPECT_NE(status().find(name), std::string::npos) << status();
  EXPECT_FALSE(layout->isSelected(unit));
}

TEST_F(EditViewGuiTest, EditLayoutFromTheEditorOpensTheSelectedInstancesLayoutOnceOrWarns) {
  tw::Layout* top = nullptr;
  EditView* view = editTwoLevelTop(top);
  ASSERT_NE(view, nullptr);

  // Nothing selected: greyed, and the command sent to the frame does nothing. The editor's
  // handler, reached all the same, warns and opens nothing.
  auto warned = [this] {
    for (const std::string& line : logLines())
      if (line.find("No instance selected to edit.") != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(menuEnabled(tw::ui::kEdEditLayout));
  dialogs_.answerAlways("Quillon Series Nine", wxID_OK);
  sendCommand(tw::ui::kEdEditLayout);
  settle();
  EXPECT_FALSE(warned());
  view->controller().runCommand(tw::ui::kEdEditLayout);
  settle();
  EXPECT_TRUE(warned());
  EXPECT_EQ(childWindows<EditMDIChildWnd>().size(), 1u);

  // U1 and U2, both of SUB's one layout, selected: that layout opens once.
  tw::Layout* sub = nullptr;
  tw::TypedListIterator<tw::InstanceRef> references = top->instanceIterator();
  for (tw::InstanceRef* r = references.first(); r != nullptr; r = references.next()) {
    r->select();
    sub = r->resolveLayout(top);
  }
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub, top);
  EXPECT_TRUE(menuEnabled(tw::ui::kEdEditLayout));
  sendCommand(tw::ui::kEdEditLayout);
  settle(400);
  EXPECT_EQ(app_->document()->currentLayout(), sub);
  EXPECT_NE(app_->document()->editorOf(sub), nullptr);
  EXPECT_EQ(childWindows<EditMDIChildWnd>().size(), 2u);
  EXPECT_TRUE(dialogs_.done());
}

// Saving takes the copies of the placed instances' contents out of the parent's tiles; an
// editor open on the parent draws again afterwards from what is left, and again once the
// next command has put them back.
TEST_F(EditViewGuiTest, AnEditorOnAPlacedHierarchyDrawsOnAfterASave) {
  tw::Layout* top = nullptr;
  EditView* view = editTwoLevelTop(top);
  ASSERT_NE(view, nullptr);
  tw::CommandSession* session = tw::getEditSession();
  dialogs_.answerAlways("Quillon Series Nine", wxID_OK);
  int status = 0;
  session->apr(top, status);
  view->Refresh();
  settle(300);
  ASSERT_TRUE(session->save(true, nullptr));
  view->Refresh();
  settle(300);
  saveScreenshot(view, "editor-hierarchy-after-save");
  ASSERT_TRUE(session->route(top));
  view->Refresh();
  settle(300);
  EXPECT_FALSE(view->drawManager() == nullptr);
}

// An editor opens on the whole of the placed contents, fitted to the window it has on the
// screen, and on the lower-left corner of the die, rings included, when nothing is placed.
TEST_F(EditViewGuiTest, AnEditorOpensOnThePlacedContentsFittedToItsWindow) {
  dialogs_.expect("Tip of the Day", wxID_OK);
  ASSERT_TRUE(start(settingsWithPart() + "\n[Debug]\nPRCheck=0\n"));
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // counter8 as the headless driver placed and routed it.
  for (const char* file : {"counter8.des", "counter8.cfg"})
    std::filesystem::copy_file(std::filesystem::path(TW_TEST_SOURCE_DIR) / "tests/gui/data" / file,
                               dir_ / file);
  ASSERT_TRUE(app_->openDocument((dir_ / "counter8.des").string()));
  settle();
  tw::Layout* layout = tw::getEditSession()->findLayout(tw::String());
  ASSERT_NE(layout, nullptr);
  EditView* view = editLayout(layout);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->opened());
  saveScreenshot(view, "editor-opened");
  tw::DrawManager* dm = view->drawManager();
  tw::Box extent;
  ASSERT_TRUE(layout->contentsExtent(extent, true));
  // The contents' box, widened to the left and bottom rings where it starts at cell 0.
  tw::Box fitted = extent;
  if (fitted.x1 == 0) fitted.x1 = -1;
  if (fitted.y1 == 0) fitted.y1 = -1;
  EXPECT_EQ(dm->viewBox(), fitted);
  const tw::Box& shown = dm->visibleBox();
  EXPECT_TRUE(shown.x1 <= extent.x1 && shown.y1 <= extent.y1 && shown.x2 >= extent.x2 &&
              shown.y2 >= extent.y2)
      << "contents " << extent.text().str() << ", shown " << shown.text().str();
  // The scale is the largest at which the contents fit the client area the window has.
  const wxSize client = view->GetClientSize();
  const tw::Point a = tw::cellToDrawing(tw::Point(fitted.x1, fitted.y1));
  const tw::Point b = tw::cellToDrawing(tw::Point(fitted.x2 + 1, fitted.y2 + 1));
  EXPECT_EQ(dm->numerator(), std::min(client.x * 96 / (b.x - a.x), client.y * 96 / (b.y - a.y)));
  EXPECT_EQ(shown.upperRight(), tw::drawingToCell(dm->scalePoint(tw::Point(client.x, client.y))));
  // Both thumbs at the start of the shown rings: left, and the bottom of the vertical bar.
  EXPECT_EQ(view->GetScrollPos(wxHORIZONTAL), 0);
  EXPECT_EQ(view->GetScrollPos(wxVERTICAL), 1000);

  // Zoom to Design after a zoom in comes back to the same view.
  ASSERT_TRUE(dm->zoomIn());
  EXPECT_NE(dm->viewBox(), fitted);
  ASSERT_TRUE(dm->zoomToDesign());
  EXPECT_EQ(dm->viewBox(), fitted);

  // With nothing placed, a new editor shows cells -1 to 5 in both directions.
  ASSERT_TRUE(tw::getEditSession()->unplace(layout));
  EditView* empty = openEditor(layout);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(empty->opened());
  EXPECT_EQ(empty->drawManager()->viewBox(), tw::Box(-1, -1, 5, 5));
}

}  // namespace
