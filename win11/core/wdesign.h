#pragma once
// The design document's logic without a toolkit: its commands, when each is enabled and
// what its menu item reads, the title of the design window and the state these are read
// from.

#include <string>

namespace tw {
class CommandSession;
class Layout;
}

namespace tw::ui {

// The commands the design document answers (the program's ids).
enum DocumentCommand : int {
  kDocSave = 57603,
  kDocSaveAs = 32843,
  kDocUndo = 57643,
  kDocRedo = 57644,
  kDocEditLayout = 32806,
  kDocDelayTable = 32801,
  kDocSdfTiming = 49462,
  kDocBitweave = 32802,
  kDocDesignWizard = 32829,
  kDocHierarchyViewer = 32844,
  kDocTimingAnalyzer = 32849,
  kDocConstraintManager = 32851,
  kDocContentsPalette = 32846,
};

// What the enable rules read.
struct DocumentState {
  bool designOpen = false;
  bool modified = false;       // the design or a block (CommandSession::isDesignModified)
  bool canUndo = false;
  bool canRedo = false;
  std::string commandName;     // the last command's
  bool currentLayout = false;  // the document has a current layout
  bool topLayout = false;      // the design has a top block with layouts
  bool paletteVisible = false;
};
// Read from the session; `current` is the document's current layout.
DocumentState documentStateOf(const CommandSession& session, const Layout* current,
                              bool paletteVisible);

// A menu item's state: enabled, its text when the rule sets one ("" leaves it), checked.
struct CommandUpdate {
  bool enabled = false;
  std::string text;
  bool checked = false;
};
// The rule of one of the document's commands. `handled` tells whether the command's
// handler exists: commands whose dialogs are not in the program stay greyed.
CommandUpdate documentCommandUpdate(int command, const DocumentState& state, bool handled);
// Whether the command is one the document answers.
bool isDocumentCommand(int command);

// The design window's title: the document's title with "*" while the design has changes.
std::string documentTitle(const std::string& fileTitle, bool modified);

}  // namespace tw::ui
