/*
 * Turns the state of the open design into what its menu items and window title show.
 * documentStateOf copies what the rules need out of the session once, and documentCommandUpdate
 * then decides from that copy alone, so it needs neither a session nor a window. The copy does not
 * follow later changes and has to be taken anew before each round of updates.
 */
#include "core/wdesign.h"

#include "design/block.h"
#include "design/design.h"
#include "files/toplay.h"
#include "session/edsess.h"

namespace tw::ui {

DocumentState documentStateOf(const CommandSession& session, const Layout* current,
                              bool paletteVisible) {
  DocumentState s;
  const TopLayout* design = session.design();
  s.designOpen = design != nullptr;
  s.modified = session.isDesignModified();
  s.canUndo = session.canUndo();
  s.canRedo = session.canRedo();
  s.commandName = session.commandName().c_str();
  s.currentLayout = current != nullptr;
  // Without side effects: the top layout is found (or made) by the block itself, so a
  // block that can hold layouts is enough.
  s.topLayout = design != nullptr && dynamic_cast<const LayoutBlock*>(design->topBlock());
  s.paletteVisible = paletteVisible;
  return s;
}

// Holds the same ids as the cases of documentCommandUpdate. An id added only here would be
// answered but stay disabled.
bool isDocumentCommand(int command) {
  switch (command) {
    case kDocSave: case kDocSaveAs: case kDocUndo: case kDocRedo: case kDocEditLayout:
    case kDocDelayTable: case kDocSdfTiming: case kDocBitweave: case kDocDesignWizard:
    case kDocHierarchyViewer: case kDocTimingAnalyzer: case kDocConstraintManager:
    case kDocContentsPalette:
      return true;
    default:
      return false;
  }
}

CommandUpdate documentCommandUpdate(int command, const DocumentState& s, bool handled) {
  CommandUpdate u;
  switch (command) {
    case kDocSave: u.enabled = s.modified; break;
    case kDocSaveAs: case kDocDelayTable: case kDocSdfTiming: u.enabled = s.designOpen; break;
    case kDocUndo:
      u.enabled = s.canUndo;
      // The text is set even while the item is disabled; a commandName of "Move" gives "&Undo
      // Move".
      u.text = "&Undo " + s.commandName;
      break;
    case kDocRedo:
      u.enabled = s.canRedo;
      u.text = "&Redo " + s.commandName;
      break;
    case kDocEditLayout: u.enabled = s.currentLayout; break;
    case kDocHierarchyViewer: u.enabled = s.topLayout; break;
    case kDocBitweave: case kDocDesignWizard: u.enabled = s.designOpen && handled; break;
    case kDocTimingAnalyzer: case kDocConstraintManager:
      u.enabled = s.currentLayout && handled;
      break;
    case kDocContentsPalette:
      // The command is the layout editor's; the document only shows the check mark.
      u.enabled = handled;
      u.checked = s.paletteVisible;
      break;
    // An unknown id keeps the defaults: disabled, unchecked and no text.
    default: break;
  }
  return u;
}

// "adder" becomes "adder*" while modified.
std::string documentTitle(const std::string& fileTitle, bool modified) {
  return modified ? fileTitle + "*" : fileTitle;
}

}  // namespace tw::ui
