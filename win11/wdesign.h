#pragma once
// The open design as a document: the window-side anchor of the design that the one edit
// session holds. It opens, saves and closes through the session, keeps the current layout,
// the contents palette and the tool windows, knows the design window and the layout
// editors' windows, and answers the design-level commands of every design menu.
//
// Closing: an editor's window may always close and never closes the document; the design
// window's close asks to save (Cancel keeps every window), closes every editor with it and
// ends the document. The toolkit's modified mark is never used: the title carries a "*"
// while the session says the design has changes.

#include <wx/treectrl.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rwizard.h"

namespace tw {
class DrawManager;
class InstanceRef;
class Layout;
class Thing;
}  // namespace tw

namespace tw::ui {
class TimingReportHolder;
}

class ContentsPalette;
class DesignDocument;
class DesignView;
class TimingReportDialog;

// The handlers of commands whose dialogs live elsewhere in the program; an empty slot
// leaves its command greyed. The application fills the table once at start-up.
struct OptionalCommandHandlers {
  using Handler = std::function<void(DesignDocument&)>;
  // The document's commands.
  Handler bitweave;            // 32802
  Handler designWizard;        // 32829
  Handler timingAnalyzer;      // 32849
  Handler constraintManager;   // 32851
  // The layout editor's commands that open dialogs (the editor's window binds them).
  Handler placeOptions;        // 32852
  Handler routeOptions;        // 32790
  Handler viewOptions;         // 32798
  Handler setColors;           // 32805
  Handler find;                // 57636
  Handler routingWizard;       // 32813
  Handler print;               // 57607
  Handler crossProbe;          // 32826
  Handler selectPart;          // 32836
  // The New Layout and Change Layout dialogs of an instance: whether OK was pressed.
  std::function<bool(DesignDocument&, tw::InstanceRef*)> newLayout;
  std::function<bool(DesignDocument&, tw::InstanceRef*)> changeLayout;

  // The slot of a command id; null for a command that is not in the table.
  const Handler* slotFor(int command) const;
};
// The program's one table.
OptionalCommandHandlers& optionalCommands();

// The design window: the hierarchy tree of the document.
class DesignFrame : public wxMDIChildFrame {
public:
  DesignFrame(wxMDIParentFrame* parent, DesignDocument& document);
  ~DesignFrame() override;
  DesignView* view() const { return view_; }
  // Null once the document has let go of the window.
  DesignDocument* document() const { return document_; }
  // The document closes the window itself: the window forgets it.
  void detach();

private:
  DesignDocument* document_;
  DesignView* view_ = nullptr;
};

// The tree of the design's layouts, rooted at the top layout, each layout once under every
// layout whose instances use it; its selection is the document's current layout.
class DesignView : public wxTreeCtrl {
public:
  DesignView(wxWindow* parent, DesignDocument& document);
  // Empties the tree, fills it from the top layout, selects the current layout's item.
  void rebuild();
  // Re-sets every item's image from its layout's present state.
  void refreshImages();
  // Selects the first item (depth first) whose layout is the document's current layout.
  void selectCurrentLayoutItem();
  // The layout of an item; null for none.
  tw::Layout* layoutOf(const wxTreeItemId& item) const;
  // The first item of the layout; invalid when none.
  wxTreeItemId findLayout(tw::Layout* layout) const;
  // The view became active (its frame was activated): the active editor's pick ends, no
  // editor is active and the palette hides.
  void activated();
  void detach() { document_ = nullptr; }

protected:
  int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

private:
  void fillTree(tw::Layout* layout, const wxTreeItemId& parent);
  void onSelChanged(wxTreeEvent& event);
  void onActivated(wxTreeEvent& event);
  void onExpanding(wxTreeEvent& event);

  DesignDocument* document_;
  tw::Layout* top_ = nullptr;
  bool doubleClick_ = false;
  bool filling_ = false;
};

class DesignDocument {
public:
  explicit DesignDocument(wxMDIParentFrame* mainFrame);
  ~DesignDocument();
  DesignDocument(const DesignDocument&) = delete;
  DesignDocument& operator=(const DesignDocument&) = delete;

  // Opens the file through the session (a netlist is imported first); on success the
  // design window shows the hierarchy. False when the session failed (it reported why).
  bool open(const std::string& path);
  bool isOpened() const { return opened_; }

  // The title: the design file's name, "*" added while the design has changes.
  wxString title() const;
  // Every window of the document takes the title (not while a Save As is writing).
  void updateTitle();

  // ---- the current layout ----
  tw::Layout* currentLayout() const { return currentLayout_; }
  // A different layout: cross-probed, stored, selected in the design window; the palette
  // refilled.
  void setCurrentLayout(tw::Layout* layout);

  // ---- the contents palette (owned; null while none exists) ----
  ContentsPalette* palette() const { return palette_; }
  void showContentsPalette();
  void refreshPalette();
  void paletteClosed();
  void showPalette(bool show);
  bool isPaletteVisible() const;
  void syncPaletteSelection(int kind, const tw::Thing* object);

  // ---- views ----
  void invalidateViews();
  void updateViews();
  DesignFrame* designFrame() const { return designFrame_; }
  DesignView* designView() const;

  // ---- the layout editors ----
  // Opens (or activates) an editor window on a layout; installed by the layout editor.
  // Returns the editor's frame, null when none was opened.
  std::function<wxMDIChildFrame*(DesignDocument&, tw::Layout*)> editorOpener;
  // "Edit Layout": an editor on the current layout through editorOpener.
  wxMDIChildFrame* createEditorView();
  // Each editor frame registers itself when made and deregisters when it goes.
  void addEditor(wxMDIChildFrame* frame, tw::Layout* layout);
  void removeEditor(wxMDIChildFrame* frame);
  struct Editor {
    wxMDIChildFrame* frame;
    tw::Layout* layout;
  };
  const std::vector<Editor>& editors() const { return editors_; }
  // The first editor window of the layout; null when none.
  wxMDIChildFrame* editorOf(tw::Layout* layout) const;
  // Destroys every editor window of the document.
  void closeEditors();

  // ---- the tool windows (owned through the pointers; each forgets itself when it closes) ----
  // The Timing Analyzer's report of the current layout: one per document, closed when a
  // command begins, by the next report and with the document.
  TimingReportDialog* openTimingReport();
  void closeTimingReport();
  TimingReportDialog* timingReport() const;
  tw::ui::TimingReportHolder& timingReports() { return *timingReports_; }
  // The one Routing Wizard of the design.
  tw::ui::RoutingWizardSlot& routingWizardSlot() { return wizardSlot_; }
  void closeRoutingWizard() { wizardSlot_.close(); }
  // Closes the wizard when a command ran since it opened or another editor is active.
  void checkRoutingWizard();
  void closeToolWindows();

  // New Layout / Change Layout of an instance (false while their dialogs are missing).
  bool newLayout(tw::InstanceRef* reference);
  bool changeLayout(tw::InstanceRef* reference);

  // ---- closing ----
  // Asks the session to save with the question; false when the user cancelled. Otherwise
  // every editor window and the palette go.
  bool saveModified();
  // Whether a frame of the document may close: an editor's always; the design window's
  // after saveModified. Any other frame is an internal failure.
  bool canCloseFrame(wxWindow* frame);
  // Ends the document: its windows go, the session closes the design when this document
  // opened it, and the application lets go of the document.
  void closeDocument();
  // The design window is being destroyed by the toolkit (the user closed it).
  void designFrameGone();

  // ---- commands ----
  // The design menus, which the main frame shows while the document is open. The document's
  // windows carry no menu bar of their own: the toolkit's tabbed MDI asserts when child menu
  // bars come and go. Menu events reach the active child first, so a window binds the
  // commands it answers on itself (bindCommands for the document's).
  static wxMenuBar* makeMenuBar();
  // The main frame's fallbacks, reached while none of the design's windows is active (the
  // Session Log, a Script window): the document's commands show greyed there. Bound once.
  static void bindApplicationCommands(wxWindow* mainFrame);
  // Binds the document's commands (and their update rules) on a frame of the document.
  void bindCommands(wxWindow* frame);
  // Runs a document command as its menu item would; false when greyed.
  bool runCommand(int command);
  bool isCommandEnabled(int command) const;

private:
  void onSave();
  void onSaveAs();
  void onSdfTiming();
  void onHierarchyViewer();
  void updateCommand(wxUpdateUIEvent& event, int command) const;
  void destroyPalette();
  void destroyDesignFrame();

  // The main frame's menus while the document is open (the frame shows the design menus).
  void showDesignMenus();
  void restoreMenus();

  wxWeakRef<wxMDIParentFrame> mainFrame_;
  wxMenuBar* savedMenus_ = nullptr;
  tw::Layout* currentLayout_ = nullptr;
  ContentsPalette* palette_ = nullptr;
  std::unique_ptr<tw::ui::TimingReportHolder> timingReports_;
  tw::ui::RoutingWizardSlot wizardSlot_;
  bool opened_ = false;
  bool closing_ = false;
  // While set, the windows keep their titles (during Save As).
  bool titleHeld_ = false;
  DesignFrame* designFrame_ = nullptr;
  std::vector<Editor> editors_;
};
