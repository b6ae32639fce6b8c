#pragma once
// The handlers of the built-in commands, one per command name. Each receives the call's
// argument expressions unevaluated, evaluates them once into an argument list, picks its
// arguments out by kind and calls the command session; it answers a value cell holding the
// result (UNDEF unless the command sets it). Refusals go to the Script window through
// reportCommandError: 1 for arguments that do not fit, 5 for no open design.

#include "script/scrval.h"

namespace tw {

class CommandSession;
class ExprNode;
class Layout;
class TopLayout;

// Design, files, lists and look-ups.
ScriptValue* builtinPrint(ExprNode* arguments);
ScriptValue* builtinOpen(ExprNode* arguments);
ScriptValue* builtinSave(ExprNode* arguments);
ScriptValue* builtinClose(ExprNode* arguments);
ScriptValue* builtinQuit(ExprNode* arguments);
ScriptValue* builtinUndo(ExprNode* arguments);
ScriptValue* builtinRedo(ExprNode* arguments);
ScriptValue* builtinOpenEditor(ExprNode* arguments);
ScriptValue* builtinCloseEditor(ExprNode* arguments);
ScriptValue* builtinChdir(ExprNode* arguments);
ScriptValue* builtinHelp(ExprNode* arguments);
ScriptValue* builtinFiles(ExprNode* arguments);
ScriptValue* builtinBlocklist(ExprNode* arguments);
ScriptValue* builtinNetlist(ExprNode* arguments);
ScriptValue* builtinPrimlist(ExprNode* arguments);
ScriptValue* builtinInstlist(ExprNode* arguments);
ScriptValue* builtinBlock(ExprNode* arguments);
ScriptValue* builtinLayout(ExprNode* arguments);
ScriptValue* builtinPrimitive(ExprNode* arguments);
ScriptValue* builtinNet(ExprNode* arguments);
ScriptValue* builtinInstance(ExprNode* arguments);

// Placement, routing, selection, constraints and outputs.
ScriptValue* builtinApr(ExprNode* arguments);
ScriptValue* builtinRoute(ExprNode* arguments);
ScriptValue* builtinUnroute(ExprNode* arguments);
ScriptValue* builtinCleanRouting(ExprNode* arguments);
ScriptValue* builtinPlace(ExprNode* arguments);
ScriptValue* builtinUnplace(ExprNode* arguments);
ScriptValue* builtinIsPlaced(ExprNode* arguments);
ScriptValue* builtinChecknets(ExprNode* arguments);
ScriptValue* builtinDeselectall(ExprNode* arguments);
ScriptValue* builtinDeselect(ExprNode* arguments);
ScriptValue* builtinSelect(ExprNode* arguments);
ScriptValue* builtinConstraint(ExprNode* arguments);
ScriptValue* builtinCreateConstraint(ExprNode* arguments);
ScriptValue* builtinSimplePlace(ExprNode* arguments);
ScriptValue* builtinPlaceOverlap(ExprNode* arguments);
ScriptValue* builtinWritebits(ExprNode* arguments);
ScriptValue* builtinShowbits(ExprNode* arguments);
ScriptValue* builtinDtb(ExprNode* arguments);
ScriptValue* builtinTrace(ExprNode* arguments);
ScriptValue* builtinFit(ExprNode* arguments);
ScriptValue* builtinBrowseDelays(ExprNode* arguments);
ScriptValue* builtinCrunch(ExprNode* arguments);
ScriptValue* builtinWriteTA(ExprNode* arguments);
ScriptValue* builtinWriteSDF(ExprNode* arguments);

// Configuration settings and preferences.
ScriptValue* builtinBusWidth(ExprNode* arguments);
ScriptValue* builtinSerialSpeed(ExprNode* arguments);
ScriptValue* builtinUseTTL(ExprNode* arguments);
ScriptValue* builtinEnableGCLK(ExprNode* arguments);
ScriptValue* builtinEnableSYM(ExprNode* arguments);
ScriptValue* builtinEnableRAL(ExprNode* arguments);
ScriptValue* builtinEnableZero(ExprNode* arguments);
ScriptValue* builtinWildCards(ExprNode* arguments);
ScriptValue* builtinGetPreference(ExprNode* arguments);
ScriptValue* builtinSetPreference(ExprNode* arguments);

// Shared by the handlers' files.
namespace handler {

// A new value cell holding UNDEF: every handler's result starts so.
ScriptValue* undefResult();
ScriptValue* numberResult(ScriptValue* result, bool outcome);
// The program's session; null when none is installed.
CommandSession* session();
// The open design; null when none is open (or no session).
TopLayout* openDesign();
// The layout a "[Layout]" argument stands for: the first layout-valued argument, else the
// session's current layout; null when neither exists.
Layout* layoutArgument(const ScriptValue& args);

}  // namespace handler

}  // namespace tw
