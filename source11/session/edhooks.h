#pragma once
// What the desktop program's edit session asks of the windows, behind three interfaces that
// the program installs on the session (EditSession::setApplication, setProbe, setEditorZoom).
// Each base class is the form without windows: it shows nothing and answers as a program
// without documents, dialogs or editors does, so the session behaves as the windowless one
// until the desktop installs its own.

#include <optional>

#include "foundation/tstring.h"

namespace tw {

class DrawManager;
class Layout;
class PtrList;

// The application: its documents, tool windows, design views, wait cursor, dialogs and main
// window.
class EditorApplication {
public:
  virtual ~EditorApplication() = default;

  // Whether design documents hold the open design. The desktop's do: its document manager
  // opens a design (calling back CommandSession::openFile) and asks before one closes.
  // Without documents the session opens, saves and closes designs itself.
  virtual bool hasDocuments() const { return false; }
  // Opens the path as a document; true when one was opened.
  virtual bool openDocument(const String&) { return false; }
  // Asks every design document to save its changes and closes it; false when the user
  // refused.
  virtual bool closeAllDocuments() { return true; }
  // Makes the layout current in the open design document and opens an editor on it; false
  // when no design document is open.
  virtual bool openEditorWindow(Layout*) { return false; }
  // A close request to the frame of the first editor showing the layout.
  virtual void closeEditorWindow(Layout*) {}
  // The timing-report and routing-wizard windows of every design document.
  virtual void closeToolWindows() {}
  // The hierarchy-tree items and contents palettes of every design document: refreshed,
  // and repainted.
  virtual void updateDesignViews() {}
  virtual void invalidateDesignViews() {}
  virtual void showWaitCursor(bool) {}
  // Posts a close request to the main window; it is handled after the current command.
  virtual void postCloseRequest() {}
  // The modal Select Part dialog: true with the part on OK, false for any other answer;
  // nothing without a dialog (the session then offers the part list's parts as questions).
  virtual std::optional<bool> selectPart(String&) { return std::nullopt; }
  // The import-choices dialog on the DesignEntry list: whether the user confirmed (it sets
  // each entry's state); nothing without a dialog (the session's own choice holds).
  virtual std::optional<bool> confirmImportChoices(PtrList&) { return std::nullopt; }
};

// Cross-probing to the schematic editor. The session turns each probe into the names the
// schematic editor knows: the empty name clears it.
class SchematicProbe {
public:
  virtual ~SchematicProbe() = default;
  virtual void probeName(const String&) {}
  // Zooms the schematic editor's view with one of its two zoom methods (0 or 1).
  virtual void probeZoom(int) {}
};

// The zoom steps of a layout editor, which belong to its window.
class EditorZoom {
public:
  virtual ~EditorZoom() = default;
  virtual void zoomIn(DrawManager&) {}
  virtual void zoomOut(DrawManager&) {}
  virtual void zoomToDesign(DrawManager&) {}
  virtual void zoomToSelected(DrawManager&) {}
};

}  // namespace tw
