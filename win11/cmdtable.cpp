/*
 * Connects the design document's optional commands to the dialogs and application functions that
 * carry them out. installOptionalCommands stores one handler per command; nothing opens until a
 * handler is called, and the main frame, active editor and edit session are looked up at that
 * moment. Some handlers work on the document's current layout, some on the active editor, and the
 * last two take an instance reference and return whether the command went through.
 */
#include "cmdtable.h"

#include "bwdialogs.h"
#include "cdialogs.h"
#include "design/phlay.h"
#include "dialogs.h"
#include "draw/drawmgr.h"
#include "find.h"
#include "ldialogs.h"
#include "mainfrm.h"
#include "session/edsess.h"
#include "tadialogs.h"
#include "toolapp.h"
#include "wdesign.h"
#include "wizards.h"

namespace {

wxWindow* frame() { return wxGetApp().mainFrame(); }

// The editor commands act on the active editor; without one they do nothing.
template <class Action>
OptionalCommandHandlers::Handler onActiveEditor(Action action) {
  // The action is copied into the handler, which outlives this call. Asking for the active editor
  // on each run keeps a closed editor's pointer from being held.
  return [action](DesignDocument&) {
    if (tw::DrawManager* editor = tw::DrawManager::activeEditor()) action(*editor);
  };
}

}  // namespace

void installOptionalCommands() {
  OptionalCommandHandlers& table = optionalCommands();
  table.bitweave = [](DesignDocument& d) { tw::ui::bitweaveCommand(frame(), d.currentLayout()); };
  table.designWizard = [](DesignDocument&) { runDesignWizard(frame()); };
  table.timingAnalyzer = [](DesignDocument& d) {
    tw::ui::timingAnalyzerCommand(frame(), d.currentLayout(), d.timingReports());
  };
  table.constraintManager = [](DesignDocument& d) {
    runConstraintManager(frame(), d.currentLayout());
  };
  table.placeOptions =
      onActiveEditor([](tw::DrawManager& e) { runPlaceOptions(frame(), *e.layout()); });
  table.routeOptions =
      onActiveEditor([](tw::DrawManager& e) { runRouteOptions(frame(), *e.layout()); });
  table.viewOptions = onActiveEditor([](tw::DrawManager& e) { runViewOptions(frame(), e); });
  table.setColors = [](DesignDocument&) { runSetColors(frame()); };
  table.find = onActiveEditor([](tw::DrawManager& e) { runFindDialog(frame(), e); });
  table.crossProbe = [](DesignDocument&) { wxGetApp().onCrossProbe(); };
  table.selectPart = [](DesignDocument&) { wxGetApp().onSelectPart(); };
  table.newLayout = [](DesignDocument&, tw::InstanceRef* reference) {
    return runNewLayoutDialog(frame(), reference);
  };
  // The dialog fills in chosen only for use after it returns true, and a false result ends the
  // command before the session is touched.
  table.changeLayout = [](DesignDocument&, tw::InstanceRef* reference) {
    tw::String chosen;
    if (!runChangeLayoutDialog(frame(), reference, chosen)) return false;
    if (tw::CommandSession* session = tw::getEditSession()) session->newLayoutFromInstance(reference, chosen);
    return true;
  };
}
