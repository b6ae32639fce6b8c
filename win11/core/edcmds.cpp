/*
 * Decides which editor commands exist, when each may run and what it does to the shown layout. A
 * key goes through editorKeyCommand to runCommand, which tests commandEnabled, sends paging
 * commands to the scroll handler and hands the rest to the session, the document, the draw manager
 * or the window. Drawing contexts, wait cursors and progress displays are opened and closed in
 * pairs around the calls that use them. Edit Layout is the exception to the enabled test, because
 * it explains a refusal itself.
 */
#include "core/edcmds.h"

#include <algorithm>

#include "core/bbrowser.h"
#include "core/editview.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "draw/drawmgr.h"
#include "foundation/msgids.h"
#include "foundation/progress.h"
#include "foundation/ptrlist.h"
#include "foundation/util.h"
#include "session/edsess.h"

namespace tw::ui {

// commandEnabled refuses an id that is not listed here, so a new command needs an entry as well as
// its case in runCommand.
const std::vector<int>& editorCommands() {
  static const std::vector<int> commands = {
      kEdPlace,        kEdUnplace,        kEdPlaceOptions,   kEdRoute,
      kEdUnroute,      kEdCheckRouting,   kEdCleanUp,        kEdRouteOptions,
      kEdRoutingWizard, kEdCopyRoutingHere, kEdDeselectAll,  kEdEscape,
      kEdFind,         kEdEditLayout,     kEdZoomIn,         kEdZoomOut,
      kEdZoomToDesign, kEdZoomToSelected, kEdRefresh,        kEdViewOptions,
      kEdSetColors,    kEdContentsPalette, kEdPrint,         kEdLineUp,
      kEdLineDown,     kEdLineLeft,       kEdLineRight,      kEdPageUp,
      kEdPageDown,     kEdPageLeft,       kEdPageRight,      kEdLeftmost,
      kEdRightmost,    kEdTop,            kEdBottom};
  return commands;
}

bool isEditorCommand(int command) {
  const std::vector<int>& all = editorCommands();
  return std::find(all.begin(), all.end(), command) != all.end();
}

// The line, page and end codes are shared by both bars: up is left, down is right.
std::optional<PagingScroll> pagingScroll(int command) {
  switch (command) {
    case kEdLineUp: return PagingScroll{false, kScrollLineUp};
    case kEdLineDown: return PagingScroll{false, kScrollLineDown};
    case kEdLineLeft: return PagingScroll{true, kScrollLineUp};
    case kEdLineRight: return PagingScroll{true, kScrollLineDown};
    case kEdPageUp: return PagingScroll{false, kScrollPageUp};
    case kEdPageDown: return PagingScroll{false, kScrollPageDown};
    case kEdPageLeft: return PagingScroll{true, kScrollPageUp};
    case kEdPageRight: return PagingScroll{true, kScrollPageDown};
    case kEdLeftmost: return PagingScroll{true, kScrollTop};
    case kEdRightmost: return PagingScroll{true, kScrollBottom};
    case kEdTop: return PagingScroll{false, kScrollTop};
    case kEdBottom: return PagingScroll{false, kScrollBottom};
    default: return std::nullopt;
  }
}

// The accelerator table also holds keys of other commands. The filter lets through just Escape and
// the paging commands, so a match for anything else gives 0 and is left to others.
int editorKeyCommand(AccelKey key, bool ctrl, bool shift) {
  for (const Accelerator& a : acceleratorTable()) {
    if (a.key == key && a.ctrl == ctrl && a.shift == shift &&
        (a.command == kEdEscape || pagingScroll(a.command).has_value()))
      return a.command;
  }
  return 0;
}

// Selected references to layouts A, A give A and Target; A, A, B stops at B with TooMany and a
// null target. The first flag, not a null target, marks the first selected reference, so the
// comparison starts with the second one.
EditLayoutChoice editLayoutTarget(const Layout& layout, Layout*& target) {
  target = nullptr;
  bool first = true;
  TypedListIterator<InstanceRef> references = layout.instanceIterator();
  for (InstanceRef* reference = references.first(); reference != nullptr;
       reference = references.next()) {
    if (!reference->isSelected()) continue;
    if (first) {
      target = reference->layout();
      first = false;
    } else if (reference->layout() != target) {
      target = nullptr;
      return EditLayoutChoice::TooMany;
    }
  }
  return target != nullptr ? EditLayoutChoice::Target : EditLayoutChoice::NoneSelected;
}

// ---- the controller's commands -----------------------------------------------------------

namespace {

// Ties the wait cursor to a scope, so that a break out of a case still ends it. It can't be
// copied, since a copy would end the cursor twice.
class WaitCursor {
public:
  explicit WaitCursor(EditorWindow& window) : window_(window) { window_.beginWaitCursor(); }
  ~WaitCursor() { window_.endWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  EditorWindow& window_;
};

// These commands are carried out by the window through runWindowCommand, so commandEnabled asks
// the window whether it has them.
bool isWindowCommand(int command) {
  switch (command) {
    case kEdPlaceOptions:
    case kEdRouteOptions:
    case kEdViewOptions:
    case kEdSetColors:
    case kEdFind:
    case kEdPrint:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The checks at the top guard the rest: without a draw manager or a layout there is nothing to
// count or to ask for a drag mode. Commands with no case of their own are enabled unless they
// belong to the window and it lacks them.
bool EditViewController::commandEnabled(int command) const {
  if (!drawManager_ || drawManager_->layout() == nullptr || !isEditorCommand(command))
    return false;
  const Layout* shown = drawManager_->layout();
  const int mode = drawManager_->dragMode();
  switch (command) {
    case kEdPlace:
      return shown->unplacedCount() + shown->unplacedInsideCount() > 0;
    case kEdRoute: {
      // Off only once a drawing has counted the unrouted connections and found none.
      int count = 0;
      return !(shown->unroutedCount(count) && count == 0);
    }
    case kEdRoutingWizard:
      return mode == kDragConnection || mode == kDragObject;
    case kEdCopyRoutingHere:
      return mode == kDragConnection || mode == kDragBoxSelect;
    case kEdEditLayout: {
      Layout* target = nullptr;
      // The same walk as in editLayout, so the item is enabled exactly when the command would open
      // a layout.
      return editLayoutTarget(*shown, target) == EditLayoutChoice::Target;
    }
    default:
      return !isWindowCommand(command) || window_.hasWindowCommand(command);
  }
}

// True means go ahead. The question appears only when the count is zero, because || stops at a
// non-empty selection, which then is acted on without asking.
bool EditViewController::askBeforeAll(int selectionMode, const char* question) {
  return drawManager_->layout()->countSelected(selectionMode) > 0 ||
         window_.askYesNo(String(question));
}

void EditViewController::editLayout() {
  Layout* shown = drawManager_->layout();
  Layout* target = nullptr;
  switch (editLayoutTarget(*shown, target)) {
    case EditLayoutChoice::Target:
      document_.editLayout(target);
      break;
    case EditLayoutChoice::NoneSelected:
      reportMessage(Severity::Warning, MessageModule::Editor, shown->describe(),
                    kMsgNoInstanceSelected);
      break;
    case EditLayoutChoice::TooMany:
      reportMessage(Severity::Warning, MessageModule::Editor, shown->describe(),
                    kMsgTooManyInstancesSelected);
      break;
  }
}

// The setting decides whether activating an editor brings the palette up.
void EditViewController::togglePalette() {
  if (document_.isPaletteVisible()) {
    document_.showPalette(false);
    setPaletteCreated(false);
  } else {
    document_.showContentsPalette();
    document_.showPalette(true);
    setPaletteCreated(true);
  }
}

// False means the command was refused and nothing ran. True means it was taken up, even when the
// user then answers No to a question or a zoom finds no desktop session.
bool EditViewController::runCommand(int command) {
  CommandSession* session = getEditSession();
  if (session == nullptr || !drawManager_ || drawManager_->layout() == nullptr) return false;
  // Greyed commands do nothing, except Edit Layout, whose own walk warns when the selection
  // gives no single layout.
  if (command != kEdEditLayout && !commandEnabled(command)) return false;
  if (const std::optional<PagingScroll> paging = pagingScroll(command)) {
    // While a drawing may be stopped, the keys leave the view where it is.
    if (messenger().abortEnabled()) return false;
    // Paging codes carry no thumb position, hence the 0.
    scrolled(paging->horizontal, paging->code, 0);
    return true;
  }
  Layout* shown = drawManager_->layout();
  DrawManager& editor = *drawManager_;
  EditSession* desktop = desktopSession();
  // A drawing context on the view for the length of the call.
  auto drawing = [this](auto call) {
    // The result must reach endDrawing, which closes a context only if this call opened it. A
    // context that was already open stays with its owner.
    const bool opened = beginDrawing();
    call();
    endDrawing(opened);
  };
  switch (command) {
    case kEdPlace:
      beginProgress(true);
      session->place(shown);
      endProgress();
      // Placing and unplacing refill the palette afterwards; the routing commands leave it as it
      // is.
      document_.refreshPalette();
      break;
    case kEdUnplace:
      if (!askBeforeAll(1, kUnplaceAllQuestion)) break;
      {
        // Declared after the question, so the user doesn't answer under a wait cursor. The block
        // ends it before the palette is refilled.
        WaitCursor wait(window_);
        drawing([&] { session->unplace(shown); });
      }
      document_.refreshPalette();
      break;
    case kEdRoute: {
      WaitCursor wait(window_);
      // Written out instead of using the drawing helper, because the progress display starts
      // inside the context and ends after it. The wait cursor goes last, when the block is left.
      const bool opened = beginDrawing();
      beginProgress(false);
      session->route(shown);
      endDrawing(opened);
      endProgress();
      break;
    }
    case kEdUnroute:
      if (!askBeforeAll(2, kUnrouteAllQuestion)) break;
      {
        WaitCursor wait(window_);
        drawing([&] { session->unroute(shown); });
      }
      break;
    case kEdCheckRouting: {
      WaitCursor wait(window_);
      drawing([&] { session->checkNets(shown); });
      break;
    }
    case kEdCleanUp:
      drawing([&] { session->cleanRouting(shown); });
      break;
    case kEdRoutingWizard: {
      // A wizard that is still open is closed before the picked sources are gathered for the new
      // start.
      document_.closeRoutingWizard();
      PtrList sources;
      editor.collectPickedSources(sources);
      window_.startManualRouting(sources);
      sources.clear();
      break;
    }
    case kEdCopyRoutingHere:
      // At the cell of the right press that opened the context menu.
      editor.copyRoutingHere(editor.cellAt(contextPoint_));
      break;
    case kEdEscape:
      // Escape has two uses: while a drawing may be stopped it asks for the stop and leaves the
      // selection alone; otherwise it falls through and deselects everything.
      if (messenger().abortEnabled()) {
        messenger().requestAbort();
        break;
      }
      [[fallthrough]];
    case kEdDeselectAll:
      drawing([&] { session->deselectAll(shown); });
      break;
    case kEdEditLayout:
      editLayout();
      break;
    case kEdZoomIn:
    case kEdZoomOut:
    case kEdZoomToDesign:
    case kEdZoomToSelected: {
      WaitCursor wait(window_);
      if (desktop == nullptr) break;
      if (command == kEdZoomIn) desktop->zoomIn(editor);
      else if (command == kEdZoomOut) desktop->zoomOut(editor);
      else if (command == kEdZoomToDesign) desktop->zoomToDesign(editor);
      else desktop->zoomToSelected(editor);
      break;
    }
    case kEdRefresh:
      view_.invalidate();
      break;
    case kEdContentsPalette:
      togglePalette();
      break;
    // The commands of isWindowCommand end up here. A listed command without a case would come here
    // too, without the hasWindowCommand test unless it is added there.
    default:
      window_.runWindowCommand(command);
      break;
  }
  return true;
}

// An editor key counts as used even when runCommand refuses it, for instance a paging key during a
// drawing. Only a key that has no editor command gives false.
bool EditViewController::commandKey(AccelKey key, bool ctrl, bool shift) {
  const int command = editorKeyCommand(key, ctrl, shift);
  if (command == 0) return false;
  runCommand(command);
  return true;
}

bool EditViewController::preparePrinting(const String& printer) {
  // Each print starts from the whole design, not from the area chosen last time; the window may
  // then change printArea_.
  printArea_ = kPrintDesign;
  return window_.choosePrintArea(printArea_, printer);
}

}  // namespace tw::ui
